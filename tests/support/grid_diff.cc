/*
 * Turns a mismatch between two grids into one short message, after a plain comparison has let
 * equal ones pass. SameTotals and SameResult share CellDifference and give it the function that
 * turns a cell's index into a column and row, since totals start in the south and result texts in
 * the north. SameResult first cuts both texts into header, cells and remainder, then compares each
 * part by itself.
 */
#include "support/grid_diff.h"

#include <algorithm>
#include <sstream>
#include <string_view>

#include "core/sum_grid.h"

namespace rwpm::test {

namespace {

// The most lines that Cut takes as header; a text with fewer line breaks gives fewer.
constexpr size_t kHeaderLines = 6;

struct Place {
  size_t x, y;
};

constexpr auto kColumns = static_cast<size_t>(SumGrid::kColumns);
constexpr auto kRows = static_cast<size_t>(SumGrid::kRows);

// The place of cell i of the totals (row 1 first) and of a result's text (row 900 first).
Place FromSouth(size_t i) { return {i % kColumns + 1, i / kColumns + 1}; }
// With 900 columns and 900 rows, cell 901 is column 2 of row 899 here, and column 2 of row 2 in
// FromSouth.
Place FromNorth(size_t i) { return {i % kColumns + 1, kRows - i / kColumns}; }

// How many of the cells both grids have differ, and the first of them; then the numbers of cells
// when those differ. Empty when the cells are alike.
template <typename T>
std::string CellDifference(const std::vector<T>& expected, const std::vector<T>& actual,
                           Place (*place)(size_t)) {
  std::ostringstream out;
  // Just the cells both sides have are compared, so a shorter grid is not read past its end. A
  // cell missing in the middle shifts those after it, which can make many of them count as
  // different.
  const size_t common = std::min(expected.size(), actual.size());
  size_t differ = 0, first = common;
  for (size_t i = 0; i < common; ++i) {
    if (expected[i] == actual[i]) continue;
    if (differ++ == 0) first = i;
  }
  if (differ > 0) {
    const Place at = place(first);
    out << differ << " of " << common << " cells differ, the first at column " << at.x << ", row "
        << at.y << ": expected " << expected[first] << ", got " << actual[first];
  }
  if (expected.size() != actual.size()) {
    if (differ > 0) out << "; ";
    out << "expected " << expected.size() << " cells, got " << actual.size();
  }
  return out.str();
}

// A result file's text cut into its header lines, its cells and what follows the last space.
struct ResultParts {
  // These views point into the text given to Cut, which must outlive them.
  std::vector<std::string_view> header, cells;
  std::string_view rest;
};

ResultParts Cut(std::string_view text) {
  ResultParts parts;
  size_t pos = 0;
  // Stops after the header's lines or when no line break is left; `pos` then stands at the first
  // character not yet taken.
  for (size_t end; parts.header.size() < kHeaderLines &&
                   (end = text.find("\r\n", pos)) != std::string_view::npos;
       pos = end + 2) {
    parts.header.push_back(text.substr(pos, end - pos));
  }
  // A space ends each cell, so "1 2 \r\n" gives the cells "1" and "2" and leaves "\r\n" as the
  // rest.
  for (size_t end; (end = text.find(' ', pos)) != std::string_view::npos; pos = end + 1) {
    parts.cells.push_back(text.substr(pos, end - pos));
  }
  parts.rest = text.substr(pos);
  return parts;
}

}  // namespace

::testing::AssertionResult SameTotals(const std::vector<uint64_t>& expected,
                                      const std::vector<uint64_t>& actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << CellDifference(expected, actual, FromSouth);
}

::testing::AssertionResult SameResult(const std::string& expected, const std::string& actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  const ResultParts e = Cut(expected), a = Cut(actual);
  std::vector<std::string> found;
  if (e.header != a.header) {
    const size_t lines = std::max(e.header.size(), a.header.size());
    for (size_t i = 0; i < lines; ++i) {
      const std::string_view ei = i < e.header.size() ? e.header[i] : "(none)";
      const std::string_view ai = i < a.header.size() ? a.header[i] : "(none)";
      if (ei == ai) continue;
      std::ostringstream line;
      line << "header line " << i + 1 << ": expected \"" << ei << "\", got \"" << ai << '"';
      found.push_back(line.str());
      // One header line is enough for the message; a missing line would otherwise make the later
      // ones differ as well.
      break;
    }
  }
  // The cells are compared as text, so "0" and "0.0" count as different.
  const std::string cells = CellDifference(e.cells, a.cells, FromNorth);
  if (!cells.empty()) found.push_back(cells);
  if (e.rest != a.rest) {
    std::ostringstream line;
    line << "after the last cell: expected \"" << e.rest << "\", got \"" << a.rest << '"';
    found.push_back(line.str());
  }
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  // The parts joined with their separators give back the whole text, so unequal texts differ in at
  // least one part and the message is never empty.
  for (size_t i = 0; i < found.size(); ++i) failure << (i > 0 ? "; " : "") << found[i];
  return failure;
}

}  // namespace rwpm::test
