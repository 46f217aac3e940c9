#include "core/header_grid.h"

#include <array>

namespace rwpm {

namespace {

bool IsCapital(char c) { return c >= 'A' && c <= 'Z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The product ("RW"), the day, hour and minute, the station number and the month and year.
constexpr size_t kProductAndTime = 2 + 6 + 5 + 4;

size_t ProductAndTimeLength(std::string_view header) {
  if (header.size() < kProductAndTime || !IsCapital(header[0]) || !IsCapital(header[1])) return 0;
  for (size_t at = 2; at < kProductAndTime; ++at) {
    if (!IsDigit(header[at])) return 0;
  }
  return kProductAndTime;
}

// A number of digits after `at`, blanks before it allowed; advances `at` past it. -1 when there
// are no digits, or more than fit.
int64_t PaddedNumber(std::string_view text, size_t& at) {
  while (at < text.size() && text[at] == ' ') ++at;
  const size_t first = at;
  int64_t n = 0;
  for (; at < text.size() && IsDigit(text[at]); ++at) {
    if (at - first == 12) return -1;
    n = n * 10 + (text[at] - '0');
  }
  return at == first ? -1 : n;
}

// The grid of a GP value "<rows>x<columns>" at `at`; nullptr for any other text or grid.
const WordGrid* GridValue(std::string_view header, size_t& at) {
  const int64_t rows = PaddedNumber(header, at);
  if (rows < 0 || at == header.size() || header[at] != 'x') return nullptr;
  ++at;
  const int64_t columns = PaddedNumber(header, at);
  for (const WordGrid* grid : {&kProductGrid, &kRadklimGrid}) {
    if (rows == grid->rows && columns == grid->columns) return grid;
  }
  return nullptr;
}

// The known fields whose values are of a fixed length, the longer names first where one name
// begins another.
struct FixedField {
  std::string_view name;
  size_t value_length;
};
constexpr std::array<FixedField, 8> kFixedFields{{{"INT", 4},
                                                  {"VS", 2},
                                                  {"SW", 9},
                                                  {"PR", 5},
                                                  {"MF", 9},
                                                  {"VR", 8},
                                                  {"VV", 4},
                                                  {"U", 1}}};

// The fields whose value is a length in 3 characters and a text of that length.
constexpr std::array<std::string_view, 2> kTextFields{{"MS", "ST"}};

bool StartsWith(std::string_view text, size_t at, std::string_view name) {
  return text.substr(at, name.size()) == name;
}

}  // namespace

HeaderFields ReadHeaderFields(std::string_view header) {
  HeaderFields fields;
  bool grid_seen = false;
  size_t at = ProductAndTimeLength(header);
  while (at < header.size()) {
    if (!IsCapital(header[at])) {  // a blank or a value of a field not known here
      ++at;
      continue;
    }
    if (StartsWith(header, at, "GP")) {
      at += 2;
      fields.grid = grid_seen ? nullptr : GridValue(header, at);
      if (fields.grid == nullptr) return fields;
      grid_seen = true;
      continue;
    }
    if (StartsWith(header, at, "BY") && at + 2 < header.size() && IsDigit(header[at + 2])) {
      at += 2;
      const int64_t file_bytes = PaddedNumber(header, at);
      // More digits than fit are a length that no data area has.
      fields.file_bytes = file_bytes < 0 ? UINT64_MAX : static_cast<uint64_t>(file_bytes);
      continue;
    }
    bool known = false;
    for (const FixedField& field : kFixedFields) {
      if (StartsWith(header, at, field.name)) {
        at += field.name.size() + field.value_length;
        known = true;
        break;
      }
    }
    for (std::string_view name : kTextFields) {
      if (known || !StartsWith(header, at, name)) continue;
      const size_t length_at = at + name.size();
      const std::string_view length_field = header.substr(length_at, 3);
      size_t in_field = 0;
      const int64_t length = PaddedNumber(length_field, in_field);
      // A text whose length doesn't read ends what can be read as fields.
      if (length < 0 || in_field != length_field.size()) return fields;
      at = length_at + 3 + static_cast<size_t>(length);
      known = true;
    }
    if (known) continue;
    while (at < header.size() && IsCapital(header[at])) ++at;  // a name not known here
  }
  return fields;
}

}  // namespace rwpm
