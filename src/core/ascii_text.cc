/*
 * Reads the text of an ASCII grid step by step and checks it on the way. The order is ReadHeader
 * once, then for each row its values and EndRow, then EndGrid; all share the position in Bytes, so
 * a step begins where the last one stopped. The byte that ends a token is only peeked at and stays
 * for the next step. Text that is not the expected grid leaves through Refuse, a failed read or an
 * early end through IoCheck.
 */
#include "core/ascii_text.h"

#include <charconv>
#include <cmath>
#include <string>

#include "core/failure.h"
#include "core/product_grid.h"

namespace rwpm::ascii_text {

namespace {

[[noreturn]] void Refuse(const char* why) {
  EInOutError e(io_code::kAsciiGrid);
  e.Grund = why;
  throw e;
}

bool IsBlank(int c) { return c == ' ' || c == '\t'; }

void SkipBlanks(Bytes& text) {
  while (IsBlank(text.Peek())) text.Take();
}

// A line end, LF or CR LF, if one comes; a lone CR is none.
bool TakeLineEnd(Bytes& text) {
  if (text.Peek() == '\n') {
    text.Take();
    return true;
  }
  if (text.Peek() != '\r') return false;
  text.Take();
  if (text.Take() != '\n') Refuse("ein Wagenrücklauf ohne Zeilenvorschub");
  return true;
}

// The bytes up to the next blank or line end. The header ends with its sixth line, so the bytes
// ending within it leave the grid unread.
std::string Token(Bytes& text) {
  std::string token;
  for (int c = text.Peek(); c != kEnd && !IsBlank(c) && c != '\n' && c != '\r'; c = text.Peek()) {
    // Tested before the push, so a token stops at 65 bytes however long the text runs without a
    // blank.
    if (token.size() > 64) Refuse("ein Kopf mit einem zu langen Eintrag");
    token.push_back(static_cast<char>(text.Take()));
  }
  return token;
}

std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

double HeaderNumber(const std::string& value) {
  double number = 0;
  const char* const end = value.data() + value.size();
  const auto [ptr, ec] = std::from_chars(value.data(), end, number);
  // The whole token must be the number: "900x" stops before the end and is refused.
  if (ec != std::errc() || ptr != end || value.empty()) Refuse("ein Kopfwert, der keine Zahl ist");
  return number;
}

struct Header {
  double values[6] = {};
  bool seen[6] = {};
};

// The six keys, the corners also as the centres of the corner cells.
int KeyIndex(const std::string& key, bool& centre) {
  centre = false;
  const std::string k = Lower(key);
  if (k == "ncols") return 0;
  if (k == "nrows") return 1;
  if (k == "xllcorner") return 2;
  if (k == "yllcorner") return 3;
  if (k == "xllcenter") return centre = true, 2;
  if (k == "yllcenter") return centre = true, 3;
  if (k == "cellsize") return 4;
  if (k == "nodata_value") return 5;
  return -1;
}

// One value of a row: -1 or 0 to 65535, followed by a blank, a line end or the end.
uint32_t Value(Bytes& text) {
  const bool negative = text.Peek() == '-';
  if (negative) text.Take();
  uint32_t value = 0;
  int digits = 0;
  for (int c = text.Peek(); c >= '0' && c <= '9'; c = text.Peek()) {
    text.Take();
    // Digits past the limit are taken but no longer added, so the sum cannot overflow: 99999999
    // stays at 99999, still above 65535 for the check below.
    if (value <= 65535) value = value * 10 + static_cast<uint32_t>(c - '0');
    ++digits;
  }
  const int after = text.Peek();
  // A minus and then the end: the bytes were cut within a -1.
  if (digits == 0 && after == kEnd) IoCheck(io_code::kReadPastEnd);
  if (digits == 0 || !(after == kEnd || IsBlank(after) || after == '\n' || after == '\r')) {
    Refuse("ein Zellwert, der keine ganze Zahl ist");
  }
  if (negative) {
    // This refuses -0 as well as -2.
    if (value != 1) Refuse("ein Zellwert unter -1");
    return 0;
  }
  if (value > 65535) Refuse("ein Zellwert über 65535");
  return value;
}

}  // namespace

bool Bytes::Fill() {
  if (ended_) return false;
  IoCheck(in_.Read(data_, AsciiHourBuffer::kBytes, got_));
  at_ = 0;
  // A block that is not full is the last. If the bytes end exactly with a full block, the next
  // read gets 0 and returns false.
  ended_ = got_ < AsciiHourBuffer::kBytes;
  return got_ > 0;
}

void ReadHeader(Bytes& text) {
  Header header;
  for (int line = 0; line < 6; ++line) {
    SkipBlanks(text);
    const std::string key = Token(text);
    SkipBlanks(text);
    const std::string value = Token(text);
    SkipBlanks(text);
    // Comes before the line end is asked for, so a cut header is reported as cut, and even the
    // sixth line needs its line end.
    if (text.Peek() == kEnd) IoCheck(io_code::kReadPastEnd);
    if (!TakeLineEnd(text)) Refuse("eine Kopfzeile mit mehr als einem Schlüssel und Wert");
    bool centre = false;
    const int i = KeyIndex(key, centre);
    if (i < 0) Refuse("ein Kopf mit einem unbekannten Schlüssel");
    if (header.seen[i]) Refuse("ein Kopf, der einen Schlüssel zweimal nennt");
    // Six lines with no unknown and no repeated key mean that all six values are set.
    header.seen[i] = true;
    // A centre lies half a cell inside its corner: -522962 becomes -523462.
    header.values[i] = HeaderNumber(value) - (centre ? product_grid::kCellMetres / 2 : 0);
  }
  const double grid[6] = {product_grid::kColumns,    product_grid::kRows,
                          product_grid::kWestMetres, product_grid::kSouthMetres,
                          product_grid::kCellMetres, -1};
  const double tolerance[6] = {0, 0, 0.5, 0.5, 0, 0};
  for (int i = 0; i < 6; ++i) {
    // Written as a negated <= so that a NaN, which from_chars accepts, is refused too.
    if (!(std::fabs(header.values[i] - grid[i]) <= tolerance[i])) {
      Refuse("ein Kopf, der nicht das RW-Gitter nennt (900 x 900 Zellen zu 1000 m, NODATA -1)");
    }
  }
}

uint32_t NextValue(Bytes& text) {
  SkipBlanks(text);
  const int c = text.Peek();
  if (c == kEnd) IoCheck(io_code::kReadPastEnd);
  if (c == '\n' || c == '\r') Refuse("eine Zeile mit weniger als 900 Werten");
  return Value(text);
}

void EndRow(Bytes& text, int row) {
  const bool last = row == product_grid::kRows - 1;
  SkipBlanks(text);
  if (text.Peek() == kEnd) {
    // The last row may end without a line end.
    if (last) return;
    IoCheck(io_code::kReadPastEnd);
  }
  if (!TakeLineEnd(text)) Refuse("eine Zeile mit mehr als 900 Werten");
  // An end just after a line end means missing rows; one within a line, above, means cut bytes.
  if (text.Peek() == kEnd && !last) Refuse("weniger als 900 Zeilen");
}

void EndGrid(Bytes& text) {
  for (;;) {
    SkipBlanks(text);
    if (text.Peek() == kEnd) break;
    if (!TakeLineEnd(text)) Refuse("mehr als 900 Zeilen");
  }
}

}  // namespace rwpm::ascii_text
