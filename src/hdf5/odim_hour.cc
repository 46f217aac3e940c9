#include "hdf5/odim_hour.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>

#include "core/failure.h"
#include "hdf5/band_adding.h"
#include "hdf5/handles.h"
#include "hdf5/library_lock.h"
#include "hdf5/stored_cells.h"
#include "platform/startup.h"

namespace rwpm {

namespace {

// An hour's file is 160 KB; one of more than OdimHour::kSmallImage (stored raw, or in small
// chunks, up to kMaxImage), and one whose cells are held whole (any layout but the one deflated
// chunk), is read by one thread at a time, so that threads reading such hours side by side hold
// one, not one each (OdimHour::kLargeHourMemory). Its buffers are let go after it.
std::mutex& LargeHourLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

OdimHour::OdimHour(SharedGridMaps* maps, SimdLoop loop)
    : own_maps_(maps == nullptr ? std::make_unique<SharedGridMaps>() : nullptr),
      maps_(maps == nullptr ? own_maps_.get() : maps),
      loop_(loop),
      large_(LargeHourLock(), std::defer_lock) {}

bool OdimHour::Open(const unsigned char* bytes, size_t size, const std::optional<HourStamp>& end) {
  hdf5::Stored stored = hdf5::Stored::kRead;
  for (;;) {
    {
      // Declared first, so that the library's identifiers are closed while it is held.
      const std::lock_guard<SpinThenSleepMutex> library(LibraryLock());
      const hdf5::Handle file = hdf5::OpenImage(
          bytes, size, "hour-" + std::to_string(reinterpret_cast<uintptr_t>(this)), access_);
      const hdf5::OdimHeader header = hdf5::CheckOdim(file.get(), end);
      scaling_ = header.scaling;
      grid_ = header.grid;
      const hdf5::Handle data = hdf5::OpenData(file.get(), grid_);
      const hdf5::Layout layout = hdf5::LayoutOf(data.get());
      if (large_.owns_lock() || hdf5::Usual(layout, grid_)) {
        stored = hdf5::ReadCells(data.get(), grid_, layout, chunk_, words_);
        break;
      }
    }
    // Its cells are held whole: read as a large hour, the file opened again once its turn came
    // (taken without the library's lock, which the large hour being read needs).
    large_.lock();
  }
  // The map takes none of the library, and another thread may be making it for all.
  map_ = maps_->For(grid_);
  return stored == hdf5::Stored::kDeflated;
}

void OdimHour::Finish(bool deflated) {
  const auto cells = static_cast<size_t>(grid_.xsize * grid_.ysize);
  if (deflated) {
    words_.resize(cells + 1);
    hdf5::Inflate(chunk_, words_.data(), cells * 2);
  }
  // What the map gives for a centre outside the grid: a word that adds nothing.
  words_[cells] = scaling_.nodata;
  most_ = hdf5::MostAdded(loop_, scaling_, words_.data(), cells);
  hdf5::RequireFits(most_);
  ready_ = true;
}

void OdimHour::EndLarge(bool keep_words) {
  if (!large_.owns_lock()) return;
  std::vector<unsigned char>().swap(image_);
  std::vector<unsigned char>().swap(chunk_);
  if (!keep_words) std::vector<uint16_t>().swap(words_);
  {
    const std::lock_guard<SpinThenSleepMutex> library(LibraryLock());
    H5garbage_collect();
  }
  // The library's thousands of small blocks for a file in small chunks stay in the heap of each
  // thread that read such an hour (bench/notes-hdf5.md).
  GiveBackFreedMemory();
  large_.unlock();
}

// Ends a large hour when the reading that began it ends, however it ends.
struct OdimHour::LargeEnds {
  OdimHour& hour;
  bool keep_words;
  ~LargeEnds() { hour.EndLarge(keep_words); }
};

void OdimHour::Read(const unsigned char* bytes, size_t size, const std::optional<HourStamp>& end) {
  // The words stay for Words(): Read is for those who look at them; the run adds with AddFrom.
  const LargeEnds ends{*this, true};
  ready_ = false;
  Finish(Open(bytes, size, end));
}

void OdimHour::ReadAndAdd(const unsigned char* bytes, size_t size, const std::optional<HourStamp>& end,
                          SumGrid& Summe) {
  const LargeEnds ends{*this, false};
  ready_ = false;
  const bool deflated = Open(bytes, size, end);
  if (!deflated || map_->Spans().empty()) {
    Finish(deflated);
    Add(Summe);
    ready_ = false;
    return;
  }
  // The pass is begun with the last hour's largest value, as hours of a period are alike: so
  // that the counters are measured before the pass, rather than folded in it.
  const auto guess = static_cast<uint16_t>(std::min<uint32_t>(most_, UINT16_MAX));
  most_ = hdf5::InflateAndAdd(loop_, chunk_, grid_, scaling_, map_->Spans(), band_, Summe, guess);
}

size_t OdimHour::ReadImage(ByteSource& in) {
  // Read piece by piece into room for kSmallImage, kept from hour to hour, and once the file is
  // larger into room for the largest, as a large hour: its pages are taken only as they are read
  // (a vector grown as it goes held the old and the new copy), and at most one byte past it.
  image_.reserve(kSmallImage);
  size_t have = 0;
  for (;;) {
    if (have == kSmallImage && !large_.owns_lock()) {
      large_.lock();
      image_.reserve(kMaxImage + 1);
    }
    const size_t room = large_.owns_lock() ? kMaxImage + 1 : kSmallImage;
    const size_t piece = std::min(kPiece, room - have);
    image_.resize(have + piece);
    size_t got = 0;
    IoCheck(in.Read(image_.data() + have, piece, got));
    have += got;
    if (have > kMaxImage) hdf5::RefuseTooLarge();
    if (got < piece) return have;
  }
}

void OdimHour::AddFrom(ByteSource& in, const std::optional<HourStamp>& end, SumGrid& Summe) {
  ready_ = false;
  const LargeEnds ends{*this, true};
  const size_t size = ReadImage(in);
  ReadAndAdd(image_.data(), size, end, Summe);
}

void OdimHour::Add(SumGrid& Summe) const {
  if (!ready_) return;
  hdf5::AddThroughMap(scaling_, map_->Cells().data(), words_.data(),
                      static_cast<uint16_t>(most_), Summe);
}

}  // namespace rwpm
