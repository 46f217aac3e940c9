#include "support/rw_files.h"

#include <cstdio>
#include <stdexcept>

#include "cell_words.h"

namespace rwpm::test {

std::string RealRwFile(const std::string& name) {
  const std::string command = "gzip -dc '" RWPM_SAMPLE_DATA "/" + name + ".gz'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("popen " + command);
  std::string bytes;
  char chunk[65536];
  for (size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) bytes.append(chunk, n);
  if (pclose(pipe) != 0 || bytes.empty()) throw std::runtime_error("failed: " + command);
  return bytes;
}

std::string MakeRwFile(std::string_view header, const std::vector<uint16_t>& words,
                       std::string_view trailer) {
  std::string bytes(header);
  std::string data(kDataBytes, '\0');
  for (size_t i = 0; i < words.size(); ++i) {
    data[2 * i] = static_cast<char>(words[i] & 0xFF);
    data[2 * i + 1] = static_cast<char>(words[i] >> 8);
  }
  return bytes + data + std::string(trailer);
}

}  // namespace rwpm::test
