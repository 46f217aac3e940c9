// RW composite files for tests: the real ones of the sample data (tests/data), and small made-up ones.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rwpm::test {

/// The bytes of a real RW file of the sample data (tests/data), as the build unpacked it; `name`
/// is given without ".gz".
std::string RealRwFile(const std::string& name);

/// An RW file: `header` (which should end with its first byte 3), a data area whose first cells
/// hold `words` and the rest 0, then `trailer`.
std::string MakeRwFile(std::string_view header, const std::vector<uint16_t>& words,
                       std::string_view trailer = "");

/// An ESRI ASCII grid of the product's header and LF line ends, whose southern row (row 1 of
/// the sums, the text's last) begins with `first` and every other value is 0.
std::string MakeAsciiGrid(const std::vector<int>& first);

}  // namespace rwpm::test
