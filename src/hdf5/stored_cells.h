// An HDF5 hour's data set of cells: how it is stored (its layout, its chunks, its filters, all
// in the hour's own bytes) and its words read out of it, the usual one deflated chunk left to be
// inflated once the library's lock is let go.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <hdf5.h>
#include <isa-l/igzip_lib.h>

#include "hdf5/grid_map.h"
#include "hdf5/handles.h"

namespace rwpm::hdf5 {

/// The data set of ysize x xsize unsigned 16-bit cells of `grid` in `file`; fails with
/// io_code::kHdf5NotRw when it is missing or not that.
Handle OpenData(hid_t file, const OdimGrid& grid);

/// How the cells are stored: the layout, the cells of a chunk (rows, columns), and whether the
/// chunks are little-endian words behind the deflate filter alone, which ISA-L inflates (several
/// times faster than the library's zlib: bench/notes-hdf5.md) and any other chunks the library
/// reads.
struct Layout {
  H5D_layout_t kind = H5D_LAYOUT_ERROR;
  hsize_t chunk[2] = {0, 0};
  bool deflated = false;
};

/// The layout of `data`, its cells checked to be the hour's own: io_code::kHdf5Damaged, with its
/// reason, for cells stored in another file (external or virtual storage) or behind a filter
/// that the library lacks (which it would load from a plugin); kHdf5Damaged for chunks larger
/// than an hour's grid.
Layout LayoutOf(hid_t data);

/// The usual layout: one deflated chunk of the whole grid, which is inflated without the words
/// of the whole hour held.
bool Usual(const Layout& layout, const OdimGrid& grid);

/// What an hour's stored data needs after the library's calls.
enum class Stored { kRead, kDeflated };

/// Every stored word into `words` (ysize x xsize of them and one more); the usual layout only
/// into `chunk`, to be inflated once the library's lock is let go (Stored::kDeflated). Fails with
/// io_code::kHdf5NotRw, its reason told, for cells never written, which the library would read
/// as its fill value, and kHdf5Damaged for a damaged index or chunk.
Stored ReadCells(hid_t data, const OdimGrid& grid, const Layout& layout,
                 std::vector<unsigned char>& chunk, std::vector<uint16_t>& words);

/// The rows of a chunk that a band holds at once: 32 KB, which stay in the processor's nearest
/// cache while they are checked and added.
constexpr size_t kBandBytes = 32 * 1024;

/// A deflated chunk, a zlib stream, inflated piece after piece by ISA-L, its Adler-32 checked at
/// the stream's end; fails with io_code::kHdf5Damaged for a damaged stream.
class ChunkInflater {
 public:
  /// Begins on `chunk`, which stays put until the inflater's end.
  explicit ChunkInflater(const std::vector<unsigned char>& chunk);
  /// The stream's next `bytes` bytes into `to`: all of them there.
  void Next(void* to, size_t bytes);
  /// The stream ended with the last byte taken.
  void End() const;

 private:
  inflate_state state_;
};

/// The zlib stream of `chunk` into the `bytes` bytes at `cells`, and nothing more.
void Inflate(const std::vector<unsigned char>& chunk, uint16_t* cells, size_t bytes);

}  // namespace rwpm::hdf5
