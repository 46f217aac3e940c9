/*
 * Supplies RW file bytes, read from the unpacked sample data or assembled from parts.
 */
#include "support/rw_files.h"

#include "core/cell_words.h"
#include "support/temp_dir.h"

namespace rwpm::test {

std::string RealRwFile(const std::string& name) { return ReadFile(RWPM_TEST_DATA "/" + name); }

std::string MakeRwFile(std::string_view header, const std::vector<uint16_t>& words,
                       std::string_view trailer) {
  std::string bytes(header);
  std::string data(kDataBytes, '\0');
  for (size_t i = 0; i < words.size(); ++i) {
    // Low byte first: 0x29C4 is stored as C4 29. `words` may hold at most kDataBytes / 2 entries.
    data[2 * i] = static_cast<char>(words[i] & 0xFF);
    data[2 * i + 1] = static_cast<char>(words[i] >> 8);
  }
  return bytes + data + std::string(trailer);
}

}  // namespace rwpm::test
