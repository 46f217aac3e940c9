/*
 * Builds RW files and ASCII grids in memory, zero except for the few cells a test names, and reads
 * the sample's real files.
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
  // The low byte goes first: 0x0102 in cell 0 gives the bytes 02 01. `words` may hold at most
  // kDataBytes / 2 entries.
  for (size_t i = 0; i < words.size(); ++i) {
    data[2 * i] = static_cast<char>(words[i] & 0xFF);
    data[2 * i + 1] = static_cast<char>(words[i] >> 8);
  }
  return bytes + data + std::string(trailer);
}

std::string MakeAsciiGrid(const std::vector<int>& first) {
  std::string text =
      "ncols 900\nnrows 900\nxllcorner -523462\nyllcorner -4658645\ncellsize 1000\n"
      "NODATA_value -1\n";
  std::string zero_row;
  for (int c = 0; c < 900; ++c) zero_row += c == 0 ? "0" : " 0";
  for (int r = 0; r < 899; ++r) text += zero_row + "\n";
  // Entries of `first` past column 900 are ignored.
  for (size_t c = 0; c < 900; ++c) {
    if (c > 0) text += ' ';
    text += std::to_string(c < first.size() ? first[c] : 0);
  }
  return text + "\n";
}

}  // namespace rwpm::test
