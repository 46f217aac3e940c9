/*
 * Reads the header, then adds each value to its counter as soon as it is read, so a failure midway
 * leaves the earlier cells added and EndPass uncalled.
 */
#include "core/ascii_hour_plain.h"

#include <cstdint>

#include "core/ascii_text.h"

namespace rwpm {

void AddAsciiHourPlain(ByteSource& in, SumGrid& Summe, AsciiHourBuffer& buffer) {
  ascii_text::Bytes text(in, buffer);
  ascii_text::ReadHeader(text);
  uint16_t most = 0;
  uint16_t* const counters = Summe.BeginPass(most);
  for (int row = 0; row < SumGrid::kRows; ++row) {
    // The text's first row is the northern one, the counters' the southern one.
    uint16_t* const cells =
        counters + static_cast<size_t>(SumGrid::kRows - 1 - row) * SumGrid::kColumns;
    for (int column = 0; column < SumGrid::kColumns; ++column) {
      const uint32_t value = ascii_text::NextValue(text);
      // Raised before the addition: the values 0, 7, 3, 12 raise the pass twice, to 7 and to 12.
      if (value > most) {
        most = static_cast<uint16_t>(value);
        Summe.RaisePass(most);
      }
      cells[column] = static_cast<uint16_t>(cells[column] + value);
    }
    ascii_text::EndRow(text, row);
  }
  Summe.EndPass(most);
  ascii_text::EndGrid(text);
}

}  // namespace rwpm
