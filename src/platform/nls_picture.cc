/*
 * Turns a date picture into text in one pass from left to right, copying quoted text and other
 * characters and replacing each run of one field letter as a whole. The run's length picks the
 * form: a bare number, a padded one or a name from the caller's tables. Nothing is kept between
 * calls.
 */
#include "platform/nls_picture.h"

#include <cstdio>

namespace rwpm {
namespace {

std::string Number(int value, int width) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%0*d", width, value);
  return digits;
}

// The designator's first character, which may take more than one byte in UTF-8.
std::string FirstCharacter(const std::string& text) {
  if (text.empty()) return text;
  // Bytes of the form 10xxxxxx continue a character, so the cut never splits one.
  size_t end = 1;
  while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  return text.substr(0, end);
}

std::string Field(char letter, size_t count, const DateTimeParts& p, const NlsNames& names) {
  const int width = count >= 2 ? 2 : 1;
  switch (letter) {
    case 'd':
      if (count <= 2) return Number(p.day, width);
      // The double modulo keeps the index within 0 to 6 even for a negative day: -1 gives 6,
      // Saturday.
      return (count == 3 ? names.abbrev_day : names.day)[(p.day_of_week % 7 + 7) % 7];
    case 'M':
      if (count <= 2) return Number(p.month, width);
      return (count == 3 ? names.abbrev_month : names.month)[(p.month - 1 + 12) % 12];
    case 'y':
      if (count <= 2) return Number(p.year % 100, width);
      return Number(p.year, 4);
    case 'g': return names.era;
    // Hours 0 and 12 both show as 12, and 13 as 1.
    case 'h': return Number(p.hour % 12 == 0 ? 12 : p.hour % 12, width);
    case 'H': return Number(p.hour, width);
    case 'm': return Number(p.minute, width);
    case 's': return Number(p.second, width);
    case 't': {
      const std::string& designator = p.hour < 12 ? names.am : names.pm;
      return count == 1 ? FirstCharacter(designator) : designator;
    }
    default: return std::string(count, letter);
  }
}

// A letter accepted here needs its case in Field, whose default writes the run out unchanged.
bool IsField(char c) {
  return c == 'd' || c == 'M' || c == 'y' || c == 'g' || c == 'h' || c == 'H' || c == 'm' ||
         c == 's' || c == 't';
}

}  // namespace

std::string RenderNlsPicture(std::string_view picture, const DateTimeParts& parts,
                             const NlsNames& names) {
  std::string out;
  for (size_t i = 0; i < picture.size();) {
    const char c = picture[i];
    if (c == '\'') {
      // Quoted text, up to the closing quote or the end; '' is a quote.
      for (++i; i < picture.size(); ++i) {
        if (picture[i] != '\'') {
          out += picture[i];
        } else if (i + 1 < picture.size() && picture[i + 1] == '\'') {
          out += '\'';
          ++i;
        } else {
          // Steps past the closing quote, which would otherwise open a new quotation. A lone ''
          // outside quotes thus yields nothing, and '''' one quote.
          ++i;
          break;
        }
      }
      continue;
    }
    if (!IsField(c)) {
      out += c;
      ++i;
      continue;
    }
    // Longer runs stay one field: ddddd gives the full day name once.
    size_t count = 1;
    while (i + count < picture.size() && picture[i + count] == c) ++count;
    out += Field(c, count, parts, names);
    i += count;
  }
  return out;
}

}  // namespace rwpm
