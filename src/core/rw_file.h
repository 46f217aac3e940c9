// Adding the bytes of one hourly RW composite file into the sum grid.
#pragma once

#include <memory>
#include <new>

#include "core/byte_source.h"
#include "core/cell_words.h"
#include "core/header_grid.h"
#include "core/sum_grid.h"

namespace rwpm {

/// The memory that every RW file of a run is read into, allocated once and reused. Its pages are
/// touched only as far as the files reach.
class RwFileBuffer {
 public:
  RwFileBuffer();
  unsigned char* data() { return bytes_.get(); }

  /// Room for a read of a product's data area and a byte 3 while the header's end is unknown,
  /// followed by the rest of the largest data area (the climatology's) that starts right after
  /// the last byte of that read.
  static constexpr size_t kCapacity = kDataBytes + 1 + kRadklimGrid.Bytes();

 private:
  static constexpr size_t kAlignment = 4096;  // a page
  struct Free {
    void operator()(unsigned char* p) const { ::operator delete[](p, std::align_val_t{kAlignment}); }
  };
  std::unique_ptr<unsigned char[], Free> bytes_;
};

/// Adds the usable cells of the RW file that `f` holds into Summe. The file is a header of any
/// bytes up to and including the first byte 3, then the data area of cell words (cell_words.h) of
/// the grid that the header's fields name (ReadHeaderFields, on the header's first kDataBytes + 1
/// bytes); nothing after the data area is read. Raises EInOutError: io_code::kReadPastEnd when the
/// bytes end before their byte 3 (nothing is added) or within the data area (the cells before the
/// word where they end have been added); kBinaryGrid for a grid that the program can't place, or
/// a file length (`BY`) that leaves other than the grid's data area after the header (nothing is
/// added); the code of a failed read.
void AddRwFile(ByteSource& f, SumGrid& Summe, RwFileBuffer& buffer);

}  // namespace rwpm
