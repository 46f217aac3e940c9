#include "support/real_day.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "support/date_parts.h"
#include "support/shell.h"
#include "support/temp_dir.h"

namespace rwpm::test {

namespace {

constexpr int kSize = 900;
constexpr uint16_t kNoDataWord = 0x29C4;  // flag bits set: the program leaves the cell out

// An hourly ESRI ASCII grid of the sample data (tests/data): six header lines, then 900 rows from the north,
// values in the RW product's raw units, -1 for no data.
std::vector<int> ReadAsciiGrid(const std::string& path) {
  const std::string text = ReadFile(path);
  size_t pos = 0;
  for (int line = 0; line < 6; ++line) pos = text.find('\n', pos) + 1;
  std::vector<int> values;
  values.reserve(static_cast<size_t>(kSize) * kSize);
  const char* p = text.data() + pos;
  const char* const end = text.data() + text.size();
  while (p < end) {
    while (p < end && (*p == ' ' || *p == '\n' || *p == '\r')) ++p;
    if (p == end) break;
    int v = 0;
    const auto r = std::from_chars(p, end, v);
    if (r.ec != std::errc()) throw std::runtime_error("bad value in " + path);
    values.push_back(v);
    p = r.ptr;
  }
  if (values.size() != static_cast<size_t>(kSize) * kSize) throw std::runtime_error(path);
  return values;
}

// The RW file of a grid: a text header ending in byte 3, then the rows from the south, each cell
// a little-endian word.
std::string RwFileOf(const std::vector<int>& grid, const std::string& hour) {
  // BY: the file's length, this header of 72 bytes and its byte 3 included.
  std::string bytes = "RW18" + hour + "10000" + "1022BY1620073VS 3SW   2.28.1PR E-01INT  60GP 900x 900MS 0<>";
  bytes += '\x03';
  if (bytes.size() != 73) std::abort();
  for (int row = kSize - 1; row >= 0; --row) {
    for (int col = 0; col < kSize; ++col) {
      const int v = grid[static_cast<size_t>(row) * kSize + static_cast<size_t>(col)];
      const uint16_t word = v < 0 ? kNoDataWord : static_cast<uint16_t>(v);
      bytes += static_cast<char>(word & 0xff);
      bytes += static_cast<char>(word >> 8);
    }
  }
  return bytes;
}


RealDay MakeRealDay() {
  TempDir dir;
  Shell("tar xzf " + Quoted(RWPM_SAMPLE_DATA "/RW-20221018-asc.tar.gz") + " -C " +
        Quoted(dir.path()));
  RealDay day;
  day.sum.assign(static_cast<size_t>(kSize) * kSize, 0);
  for (int hour = 0; hour < 24; ++hour) {
    const std::string hh = TwoDigits(hour);
    const auto grid = ReadAsciiGrid(dir.path() + "RW_20221018-" + hh + "50.asc");
    for (size_t i = 0; i < grid.size(); ++i) day.sum[i] += grid[i] < 0 ? 0 : grid[i];
    day.files.push_back(RwFileOf(grid, hh + "50"));
  }
  return day;
}

}  // namespace

const RealDay& TheRealDay() {
  static const RealDay day = MakeRealDay();
  return day;
}

std::string RealDayName(int hour, int minute) {
  return "raa01-rw_10000-221018" + TwoDigits(hour) + TwoDigits(minute) + "-dwd---bin";
}

std::string RealDayResult() { return ResultFile(TheRealDay().sum); }

}  // namespace rwpm::test
