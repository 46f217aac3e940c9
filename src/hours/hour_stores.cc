#include "hours/hour_stores.h"

#include <iterator>

#include "core/ascii_hour.h"
#include "core/rw_file.h"
#include "hdf5/odim_hour.h"
#include "streams/decompressing_source.h"
#include "streams/tar_reader.h"

namespace rwpm {

namespace {

constexpr size_t kKiB = 1024;
constexpr size_t kPage = 4096;

constexpr size_t RoundUp(size_t n, size_t unit) { return (n + unit - 1) / unit * unit; }

// The buffers are not zeroed, so a reader holds the pages that its hours touch. Of the RW buffer
// (RwFileBuffer) a product's hour touches the first read, up to kDataBytes + 1 bytes, and the
// rest of its data area that follows it; the climatology's hour its larger data area beyond.
constexpr size_t kRwRead = RoundUp(kDataBytes + 1, kPage);
constexpr size_t kRadklimRead = RoundUp(kRadklimGrid.Bytes() - kDataBytes, kKiB);

// A compressed stream's input (DecompressingSource), a tar's block (TarReader).
constexpr size_t kInput = DecompressingSource::kInputBytes;
constexpr size_t kTarBlock = TarReader::kBlockBytes;

// What the libraries hold beside those buffers, measured with the real hours: ISA-L's inflater
// (its state is 85 KiB) with the file's peek and the program's own objects; libbz2's block
// table at its largest (900,000 entries of 4 bytes: an hour of much rain fills it) and its
// state; libarchive's state and the members' inflater;
// for an HDF5 hour its band of inflated rows and the library's own memory for a file (beside its
// piece of the file, which kHdf5File holds).
constexpr size_t kGzipMeasured = 208 * kKiB;
constexpr size_t kBzip2Measured = 3584 * kKiB;
constexpr size_t kMonthArchiveMeasured = 144 * kKiB;
constexpr size_t kHdf5Measured = 1536 * kKiB;
constexpr size_t kDayArchiveMeasured = 824 * kKiB;
// An ASCII grid's reader: the block its text is read through (AsciiHourBuffer), with the file's
// peek and the program's own objects; in a daily archive, beside the archive's input and block,
// ISA-L's inflater and libarchive's state.
constexpr size_t kAsciiRead = AsciiHourBuffer::kBytes;
constexpr size_t kAsciiFileMeasured = 96 * kKiB;
constexpr size_t kAsciiDayMeasured = 320 * kKiB;

// An HDF5 hour's file: the real ones fit in a piece (OdimHour::kPiece), and a reader keeps room
// for one up to OdimHour::kSmallImage, as threads read them side by side.
constexpr size_t kHdf5File = OdimHour::kSmallImage;

// What the HDF5 hours' readers share: the map between the grids (3.2 MB) and the library's own
// state, measured, and the one large hour that is read at a time (OdimHour::kLargeHourMemory).
constexpr size_t kHdf5Shared = 6 * 1024 * kKiB + OdimHour::kLargeHourMemory;

// A .gz hour is unpacked in a fraction of the time the run's thread takes to add its sums and
// print its line: more threads than a few only wait for it, their sums in flight costing memory
// traffic. A .bz2 hour takes long, and a thread that has walked one waits for room for the next
// while an older hour is still being walked: fewer threads, with more hours in flight each, wait
// less. The counts are measured (bench/notes.md).
constexpr int kGzipWorkers = 8;
constexpr int kBzip2Workers = 6;

// In the order of HourStore.
constexpr StoreNeeds kStores[] = {
    {HourStore::kNone, 0, 0, kAnyWorkers, StoreCut::kOnMain},
    {HourStore::kPlainFile, 0, 0, kAnyWorkers, StoreCut::kOnMain},
    {HourStore::kGzipFile, kRwRead + kInput + kGzipMeasured, 0, kGzipWorkers, StoreCut::kHourly},
    {HourStore::kBzip2File, kRwRead + kInput + kBzip2Measured, 0, kBzip2Workers,
     StoreCut::kHourly, true},
    {HourStore::kHdf5File, kHdf5File + kHdf5Measured, kHdf5Shared, kAnyWorkers, StoreCut::kHourly},
    {HourStore::kMonthArchive, kRwRead + kTarBlock + kMonthArchiveMeasured, 0, kAnyWorkers,
     StoreCut::kMonth},
    {HourStore::kDayArchive, kInput + kTarBlock + kHdf5File + kDayArchiveMeasured, kHdf5Shared,
     kAnyWorkers, StoreCut::kDay},
    {HourStore::kAsciiFile, kAsciiRead + kAsciiFileMeasured, 0, kAnyWorkers, StoreCut::kHourly},
    {HourStore::kAsciiDayArchive, kInput + kTarBlock + kAsciiRead + kAsciiDayMeasured, 0,
     kAnyWorkers, StoreCut::kDay},
    // A day of the month's tar may hold binary hours (2005), whose RW buffer it has room for too.
    {HourStore::kDaysOfMonth, kRwRead + kInput + kTarBlock + kAsciiRead + kAsciiDayMeasured, 0,
     kAnyWorkers, StoreCut::kDay},
};

constexpr bool InOrder() {
  for (size_t i = 0; i < std::size(kStores); ++i) {
    if (static_cast<size_t>(kStores[i].store) != i) return false;
  }
  return true;
}
static_assert(InOrder(), "kStores must list every store in the order of HourStore");

}  // namespace

const StoreNeeds& NeedsOf(HourStore store) { return kStores[static_cast<size_t>(store)]; }

size_t ReadersMemory(HourProbe probe) {
  // The climatology's hours are RW files (no form names an HDF5 one): the RW buffer of a reader
  // holds their larger grid. Plain files have no reader on a thread.
  const size_t readers = NeedsOf(probe.store).readers;
  return readers + (probe.radklim && readers > 0 ? kRadklimRead : 0);
}

size_t SharedReadersMemory(HourStore store) { return NeedsOf(store).shared; }

}  // namespace rwpm
