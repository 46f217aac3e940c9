// The pieces of an ESRI ASCII hour's text (ascii_hour.h states its rules), each read as the
// plain reading does it, byte by byte: both the plain reading and the fast one take them, so that
// every value the fast one does not take itself, and every failure, is read the one way.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/ascii_hour.h"
#include "core/byte_source.h"

namespace rwpm::ascii_text {

constexpr int kEnd = -1;

/// The hour's bytes through the buffer: one at a time, or the run of them that the block holds
/// from here on (Here, Ahead, Skip) for a reader that takes several at once.
class Bytes {
 public:
  Bytes(ByteSource& in, AsciiHourBuffer& buffer) : in_(in), data_(buffer.data()) {}

  int Peek() {
    if (at_ == got_ && !Fill()) return kEnd;
    return data_[at_];
  }
  int Take() {
    const int c = Peek();
    if (c != kEnd) ++at_;
    return c;
  }
  const unsigned char* Here() const { return data_ + at_; }
  size_t Ahead() const { return got_ - at_; }
  void Skip(size_t n) { at_ += n; }

 private:
  bool Fill();

  ByteSource& in_;
  unsigned char* data_;
  size_t at_ = 0, got_ = 0;
  bool ended_ = false;
};

/// The six header lines; raises io_code::kAsciiGrid unless they name the product's grid.
void ReadHeader(Bytes& text);

/// The next value of a row, after the blanks before it: 0 for -1, else 0 to 65535. Raises
/// io_code::kReadPastEnd at the end of the bytes, io_code::kAsciiGrid at a line end (the row has
/// fewer values) or for a token that is no such value.
uint32_t NextValue(Bytes& text);

/// What follows the last value of row `row` (from 0): blanks, then a line end, or after the last
/// row also the end of the bytes.
void EndRow(Bytes& text, int row);

/// What follows the grid: nothing but blanks and line ends.
void EndGrid(Bytes& text);

}  // namespace rwpm::ascii_text
