#include "core/header_grid.h"

namespace rwpm {

namespace {

constexpr size_t kNumberWidth = 4;

// A number right-aligned in kNumberWidth characters: blanks, then at least one digit; -1 when the
// characters are not that.
int PaddedNumber(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && text[at] == ' ') ++at;
  if (at == text.size()) return -1;
  int n = 0;
  for (; at < text.size(); ++at) {
    if (text[at] < '0' || text[at] > '9') return -1;
    n = n * 10 + (text[at] - '0');
  }
  return n;
}

}  // namespace

const WordGrid* HeaderGrid(std::string_view header) {
  const size_t at = header.find("GP");
  // "GP", the rows, "x", the columns.
  constexpr size_t kToken = 2 + kNumberWidth + 1 + kNumberWidth;
  if (at == std::string_view::npos || header.size() - at < kToken) return &kProductGrid;
  const std::string_view token = header.substr(at + 2, kToken - 2);
  const int rows = PaddedNumber(token.substr(0, kNumberWidth));
  const int columns = PaddedNumber(token.substr(kNumberWidth + 1));
  if (token[kNumberWidth] != 'x' || rows < 0 || columns < 0) return &kProductGrid;
  for (const WordGrid* grid : {&kProductGrid, &kRadklimGrid}) {
    if (rows == grid->rows && columns == grid->columns) return grid;
  }
  return nullptr;
}

}  // namespace rwpm
