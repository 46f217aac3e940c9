// Adding one hour of RW in ODIM_H5, the HDF5 format the weather service ships RW in since 2025,
// into the sum grid: its cells mapped onto the product grid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "core/byte_source.h"
#include "core/simd_loops.h"
#include "core/sum_grid.h"
#include "hdf5/file_image.h"
#include "hdf5/grid_map.h"
#include "hdf5/hour_limits.h"
#include "hdf5/odim_checks.h"

namespace rwpm {

/// A run's reader of HDF5 hours: the map between the grids, made for the first hour and kept
/// while the hours' grids stay the same, and the memory of one hour's cells. It puts the parts
/// together: the file image (file_image.h), the checks of its metadata (odim_checks.h), its
/// stored cells (stored_cells.h) and the adding of its words (band_adding.h).
class OdimHour {
 public:
  /// The limits of hour_limits.h.
  static constexpr size_t kMaxCells = kHourMaxCells;
  static constexpr size_t kPiece = kHourPiece;
  static constexpr size_t kMaxImage = kHourMaxImage;
  /// The most of an hour's file that a reader holds beside others: the real files are 160 KB,
  /// more for hours of much rain, well under this.
  static constexpr size_t kSmallImage = 1 << 20;
  /// What reading the one large hour at a time holds beyond a reader's room for a file (a large
  /// hour is one of more than kSmallImage, or whose cells are stored other than in the one
  /// deflated chunk of the real hours, which are held whole; each is read by one thread at a
  /// time): the file, a chunk as stored (at most the file), the hour's words, a chunk inflated by
  /// the library (at most the words), and the library's cache for them (1 MB), its buffers let
  /// go after it.
  static constexpr size_t kLargeHourMemory =
      2 * kMaxImage + 2 * (2 * kMaxCells) + (1 << 20) - kSmallImage;

  /// The map between the grids comes from `maps`, shared with other readers; from a store of
  /// this reader's own without it. The words are scanned and added with `loop`, which
  /// HasSimdLoop must have confirmed: the fastest, but where the tests and benchmarks pin one.
  explicit OdimHour(SharedGridMaps* maps = nullptr, SimdLoop loop = FastestSimdLoop());

  /// Reads and checks the RW hour in the ODIM_H5 file image `bytes` (`size` bytes); `end` is the
  /// hour that the file's name says (none: no hour, which no file states), whose end the file
  /// must state. Raises EInOutError:
  /// io_code::kReadPastEnd for a file cut short, kHdf5Damaged for one the library can't read (no
  /// HDF5 signature, a damaged structure or chunk) or that names another file (a link on the way
  /// to what is read that is not a hard one, cells stored in another file, a filter that the
  /// library lacks, which it would load); kHdf5NotRw when it is not RW as this reader adds it
  /// (larger than kMaxImage, Conventions not ODIM_H5, prodname not RW, quantity not ACRR, data
  /// not 2-D unsigned 16-bit of ysize x xsize, cells never written, gain and offset not whole
  /// 0.1 mm or nodata and undetect not whole numbers of 0 to 65535, a value above 65535); the
  /// refusals whose code does not tell why say it in EInOutError::Grund; kHdf5Grid for a grid
  /// that GridMap refuses or that is missing; kHdf5OtherHour when the file's end date and time
  /// are not `end`. After a failure there is no hour to add.
  void Read(const unsigned char* bytes, size_t size, const std::optional<HourStamp>& end);

  /// Read and then Add into Summe, in one: the usual hour, its cells one deflated chunk, is added
  /// band by band of its rows as they are inflated, without its words held (GridMap::Spans);
  /// a large hour's buffers are let go after it. Raises what Read raises; Summe may then hold
  /// part of the hour (the run fails with no result written). After it there is no hour to add:
  /// Words() and Add() mean nothing.
  void ReadAndAdd(const unsigned char* bytes, size_t size, const std::optional<HourStamp>& end,
                  SumGrid& Summe);

  /// ReadAndAdd of everything that `in` gives (at most kMaxImage: more fails with
  /// io_code::kHdf5NotRw once read that far); raises also the code of a failed read.
  void AddFrom(ByteSource& in, const std::optional<HourStamp>& end, SumGrid& Summe);

  /// The stored words of the hour that the last Read read, ysize x xsize from the northern row,
  /// and then the nodata word; how they become 0.1 mm. Meaningful after a Read that succeeded.
  const std::vector<uint16_t>& Words() const { return words_; }
  const OdimScaling& Scaling() const { return scaling_; }

  /// Adds the hour that Read read into Summe, one pass: every product cell adds the value of the
  /// file's cell that contains its centre (GridMap). Nothing when the last Read failed.
  void Add(SumGrid& Summe) const;

 private:
  // The library's part of Read: the checks, the grid, the map, and the stored cells into words_
  // or, for the usual layout, still deflated in chunk_ (true is returned then). Cells stored
  // otherwise are read holding large_.
  bool Open(const unsigned char* bytes, size_t size, const std::optional<HourStamp>& end);
  // A large hour's buffers let go (its words too unless `keep_words`), and large_ with them.
  void EndLarge(bool keep_words);
  struct LargeEnds;
  // The rest of Read: the cells inflated into words_ when Open left them `deflated`, and checked.
  void Finish(bool deflated);
  // The image that `in` gives into image_; returns its size.
  size_t ReadImage(ByteSource& in);

  std::unique_ptr<SharedGridMaps> own_maps_;
  SharedGridMaps* maps_;
  SimdLoop loop_;
  std::shared_ptr<const GridMap> map_;
  OdimGrid grid_;  // of the last hour opened
  OdimScaling scaling_;
  uint32_t most_ = 0;  // at least the largest value of words_ in 0.1 mm
  std::vector<uint16_t> words_;
  bool ready_ = false;  // the last Read succeeded
  std::vector<unsigned char> chunk_;  // the stored data, still compressed
  std::vector<unsigned char> image_;  // the file that AddFrom read
  std::vector<uint16_t> band_;  // the rows that ReadAndAdd inflated last
  hdf5::ImageAccess access_;
  std::unique_lock<std::mutex> large_;  // of all readers: held while a large hour is read
};

}  // namespace rwpm
