#include "hdf5/stored_cells.h"

#include <algorithm>
#include <cstring>

#include "core/failure.h"
#include "hdf5/hour_limits.h"
#include "hdf5/refusal.h"

namespace rwpm::hdf5 {

namespace {

// An hour is read from its own bytes only: the library reads cells stored in files that a data
// set names, and loads filters from plugin folders.
constexpr char kOtherCells[] =
    "eine HDF5-Datei, deren Zellen in einer anderen Datei liegen (externe oder virtuelle "
    "Speicherung)";
constexpr char kUnknownFilter[] =
    "eine HDF5-Datei, deren Zellen ein Filter speichert, den die HDF5-Bibliothek nicht eingebaut "
    "hat";
constexpr char kUnwritten[] = "eine HDF5-Datei, deren Zellen nicht alle geschrieben sind";

constexpr double kMaxCells = kHourMaxCells;

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr bool kLittleEndian = true;
#else
constexpr bool kLittleEndian = false;
#endif

// The cells, as the data set's creation list `create` says, are stored in the hour itself, and
// only behind the library's own filters: none is loaded from elsewhere. Returns whether deflate
// is their one filter.
bool CheckOwnCells(hid_t create) {
  if (H5Pget_layout(create) == H5D_VIRTUAL || H5Pget_external_count(create) != 0) {
    Refuse(io_code::kHdf5Damaged, kOtherCells);
  }
  const int filters = H5Pget_nfilters(create);
  Require(filters >= 0, io_code::kHdf5Damaged);
  bool only_deflate = filters == 1;
  for (int i = 0; i < filters; ++i) {
    unsigned flags = 0, filter_config = 0;
    size_t n = 0;
    const H5Z_filter_t filter = H5Pget_filter2(create, static_cast<unsigned>(i), &flags, &n,
                                               nullptr, 0, nullptr, &filter_config);
    if (filter < 0 || H5Zfilter_avail(filter) <= 0) Refuse(io_code::kHdf5Damaged, kUnknownFilter);
    only_deflate = only_deflate && filter == H5Z_FILTER_DEFLATE;
  }
  return only_deflate;
}

// Each chunk as stored, place by place, into `bytes` and then `take(row, column, mask)`, every
// one found by its place as a read finds it: one look-up in the index each (the library's
// listing of chunks by number walks the index up to the chunk on every call, which made small
// chunks cost the square of their number). Places without a chunk, whose cells a read would give
// as the fill value, were never written (or their index damaged): the hour has no values there.
// An index with more chunks than there are places is damaged; a chunk stored without its filter
// must hold the whole chunk (a damaged mask would have the library take compressed bytes for the
// cells).
template <typename Take>
void EachChunk(hid_t data, const OdimGrid& grid, const Layout& layout,
               std::vector<unsigned char>& bytes, Take take) {
  const auto rows = static_cast<hsize_t>(grid.ysize), columns = static_cast<hsize_t>(grid.xsize);
  const hsize_t* const chunk = layout.chunk;
  const hsize_t expected = (rows + chunk[0] - 1) / chunk[0] * ((columns + chunk[1] - 1) / chunk[1]);
  Handle space(H5Dget_space(data), H5Sclose);
  hsize_t chunks = 0;
  Require(space.ok() && H5Dget_num_chunks(data, space.get(), &chunks) >= 0 && chunks <= expected,
          io_code::kHdf5Damaged);
  if (chunks < expected) Refuse(io_code::kHdf5NotRw, kUnwritten);
  const hsize_t whole = 2 * chunk[0] * chunk[1];
  for (hsize_t row = 0; row < rows; row += chunk[0]) {
    for (hsize_t column = 0; column < columns; column += chunk[1]) {
      const hsize_t origin[2] = {row, column};
      hsize_t stored = 0;
      Require(H5Dget_chunk_storage_size(data, origin, &stored) >= 0 && stored > 0 &&
                  stored <= kHourMaxImage,
              io_code::kHdf5Damaged);
      bytes.resize(stored);
      uint32_t mask = 0;
      Require(H5Dread_chunk(data, H5P_DEFAULT, origin, &mask, bytes.data()) >= 0 &&
                  (mask == 0 || stored == whole),
              io_code::kHdf5Damaged);
      take(row, column, mask);
    }
  }
}

// The deflated chunks inflated one by one into `cells`, each a band of its rows at a time: a
// chunk may be nearly the whole grid, whose copy would double the words held. A chunk's cells
// beyond the grid's edge are stored too, and dropped.
void ReadDeflatedChunks(hid_t data, const OdimGrid& grid, const Layout& layout,
                        std::vector<unsigned char>& chunk, uint16_t* cells) {
  const auto rows = static_cast<size_t>(grid.ysize), columns = static_cast<size_t>(grid.xsize);
  const auto chunk_rows = static_cast<size_t>(layout.chunk[0]);
  const auto chunk_columns = static_cast<size_t>(layout.chunk[1]);
  const size_t band_rows =
      std::min(chunk_rows, std::max<size_t>(1, kBandBytes / 2 / chunk_columns));
  std::vector<uint16_t> band(band_rows * chunk_columns);
  EachChunk(data, grid, layout, chunk, [&](hsize_t row, hsize_t column, uint32_t mask) {
    const auto top = static_cast<size_t>(row), left = static_cast<size_t>(column);
    const size_t width = std::min(chunk_columns, columns - left);
    // The `n` rows from the chunk's row `r` at `from` into their place in the grid.
    const auto place = [&](size_t r, size_t n, const unsigned char* from) {
      for (size_t i = 0; i < n && top + r + i < rows; ++i) {
        std::memcpy(cells + (top + r + i) * columns + left, from + i * chunk_columns * 2,
                    width * 2);
      }
    };
    if (mask != 0) {
      // Stored without its filter: the whole chunk (EachChunk made sure).
      place(0, chunk_rows, chunk.data());
      return;
    }
    ChunkInflater inflater(chunk);
    for (size_t r = 0; r < chunk_rows; r += band_rows) {
      const size_t n = std::min(band_rows, chunk_rows - r);
      inflater.Next(band.data(), n * chunk_columns * 2);
      place(r, n, reinterpret_cast<const unsigned char*>(band.data()));
    }
    inflater.End();
  });
}

// The library's own read, a band of chunk rows at a time: its read of a whole data set keeps a
// few kilobytes for each of its chunks at once, which small chunks make a lot
// (bench/notes-hdf5.md).
void LibraryRead(hid_t data, const OdimGrid& grid, const Layout& layout, uint16_t* cells) {
  constexpr hsize_t kChunksABand = 1024;
  const auto rows = static_cast<hsize_t>(grid.ysize), columns = static_cast<hsize_t>(grid.xsize);
  hsize_t band = rows;
  if (layout.kind == H5D_CHUNKED) {
    const hsize_t across = (columns + layout.chunk[1] - 1) / layout.chunk[1];
    band = layout.chunk[0] * std::max<hsize_t>(1, kChunksABand / across);
  }
  Handle space(H5Dget_space(data), H5Sclose);
  Require(space.ok(), io_code::kHdf5Damaged);
  for (hsize_t row = 0; row < rows; row += band) {
    const hsize_t start[2] = {row, 0}, count[2] = {std::min(band, rows - row), columns};
    Handle memory(H5Screate_simple(2, count, nullptr), H5Sclose);
    Require(memory.ok() &&
                H5Sselect_hyperslab(space.get(), H5S_SELECT_SET, start, nullptr, count,
                                    nullptr) >= 0 &&
                H5Dread(data, H5T_NATIVE_UINT16, memory.get(), space.get(), H5P_DEFAULT,
                        cells + row * columns) >= 0,
            io_code::kHdf5Damaged);
  }
}

}  // namespace

Handle OpenData(hid_t file, const OdimGrid& grid) {
  Handle data(H5Dopen2(file, "/dataset1/data1/data", H5P_DEFAULT), H5Dclose);
  Require(data.ok(), io_code::kHdf5NotRw);
  Handle type(H5Dget_type(data.get()), H5Tclose);
  Require(type.ok() && H5Tget_class(type.get()) == H5T_INTEGER && H5Tget_size(type.get()) == 2 &&
              H5Tget_sign(type.get()) == H5T_SGN_NONE,
          io_code::kHdf5NotRw);
  Handle space(H5Dget_space(data.get()), H5Sclose);
  hsize_t dims[2] = {0, 0};
  Require(space.ok() && H5Sget_simple_extent_ndims(space.get()) == 2 &&
              H5Sget_simple_extent_dims(space.get(), dims, nullptr) == 2 &&
              static_cast<double>(dims[0]) == grid.ysize &&
              static_cast<double>(dims[1]) == grid.xsize,
          io_code::kHdf5NotRw);
  return data;
}

Layout LayoutOf(hid_t data) {
  Handle create(H5Dget_create_plist(data), H5Pclose);
  Handle type(H5Dget_type(data), H5Tclose);
  Require(create.ok() && type.ok(), io_code::kHdf5Damaged);
  const bool only_deflate = CheckOwnCells(create.get());
  Layout layout;
  layout.kind = H5Pget_layout(create.get());
  if (layout.kind != H5D_CHUNKED) return layout;
  hsize_t* const chunk = layout.chunk;
  Require(H5Pget_chunk(create.get(), 2, chunk) == 2 && chunk[0] > 0 && chunk[1] > 0 &&
              static_cast<double>(chunk[0]) <= kMaxCells &&
              static_cast<double>(chunk[1]) <= kMaxCells / static_cast<double>(chunk[0]),
          io_code::kHdf5Damaged);
  layout.deflated =
      kLittleEndian && H5Tget_order(type.get()) == H5T_ORDER_LE && only_deflate;
  return layout;
}

bool Usual(const Layout& layout, const OdimGrid& grid) {
  return layout.kind == H5D_CHUNKED && layout.deflated &&
         static_cast<double>(layout.chunk[0]) == grid.ysize &&
         static_cast<double>(layout.chunk[1]) == grid.xsize;
}

Stored ReadCells(hid_t data, const OdimGrid& grid, const Layout& layout,
                 std::vector<unsigned char>& chunk, std::vector<uint16_t>& words) {
  const auto cells = static_cast<size_t>(grid.xsize * grid.ysize);
  const size_t bytes = cells * 2;
  const auto all = [&] {
    words.resize(cells + 1);
    return words.data();
  };
  if (layout.kind != H5D_CHUNKED) {
    // Cells never written (or whose address is damaged) the library would quietly read as its
    // fill value.
    H5D_space_status_t status = H5D_SPACE_STATUS_ERROR;
    Require(H5Dget_space_status(data, &status) >= 0, io_code::kHdf5Damaged);
    if (status == H5D_SPACE_STATUS_NOT_ALLOCATED) Refuse(io_code::kHdf5NotRw, kUnwritten);
    Require(H5Dget_storage_size(data) == bytes, io_code::kHdf5Damaged);
  } else if (!layout.deflated) {
    EachChunk(data, grid, layout, chunk, [](hsize_t, hsize_t, uint32_t) {});
  } else if (Usual(layout, grid)) {
    uint32_t skipped = 0;
    EachChunk(data, grid, layout, chunk, [&](hsize_t, hsize_t, uint32_t mask) { skipped = mask; });
    if (skipped == 0) return Stored::kDeflated;
    std::memcpy(all(), chunk.data(), bytes);
    return Stored::kRead;
  } else {
    ReadDeflatedChunks(data, grid, layout, chunk, all());
    return Stored::kRead;
  }
  LibraryRead(data, grid, layout, all());
  return Stored::kRead;
}

ChunkInflater::ChunkInflater(const std::vector<unsigned char>& chunk) {
  isal_inflate_init(&state_);
  state_.crc_flag = ISAL_ZLIB;
  state_.next_in = const_cast<uint8_t*>(chunk.data());
  state_.avail_in = static_cast<uint32_t>(chunk.size());
}

void ChunkInflater::Next(void* to, size_t bytes) {
  state_.next_out = static_cast<uint8_t*>(to);
  state_.avail_out = static_cast<uint32_t>(bytes);
  Require(isal_inflate(&state_) == ISAL_DECOMP_OK && state_.avail_out == 0,
          io_code::kHdf5Damaged);
}

void ChunkInflater::End() const {
  Require(state_.block_state == ISAL_BLOCK_FINISH, io_code::kHdf5Damaged);
}

void Inflate(const std::vector<unsigned char>& chunk, uint16_t* cells, size_t bytes) {
  ChunkInflater inflater(chunk);
  inflater.Next(cells, bytes);
  inflater.End();
}

}  // namespace rwpm::hdf5
