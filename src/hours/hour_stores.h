// The stores that an hour's file may be kept in, and what each asks of a walk that reads its
// hours on threads: the memory of its reader, what the readers of a run share, how many threads
// can be kept busy on it, and how the plan of a walk cuts its days. A store is a row of kStores
// (hour_stores.cc) and a reader (HourLookup::Find); the names it goes by are rows of kForms
// (hour_places.cc).
#pragma once

#include <cstddef>
#include <limits>

namespace rwpm {

/// Where an hour's file is kept, as far as the names that exist tell before anything is read.
enum class HourStore {
  kNone,          // no file of the hour
  kPlainFile,     // a file of the hour's name in the month's folder or in Pfad
  kGzipFile,      // a file of its own named .gz
  kBzip2File,     // ... named .bz2
  kHdf5File,      // ... named .hdf5
  kMonthArchive,  // the month's archive
  kDayArchive,    // the daily archive of HDF5 hours
  kAsciiFile,     // an ESRI ASCII grid of its own (.asc)
  kAsciiDayArchive,  // the daily archive of ASCII grids
  kDaysOfMonth,   // a daily archive in the month's plain tar of daily archives (MonthDays)
};

/// What an hour's name says its file holds once inflated: an RW file (or an HDF5 hour, told by
/// its first bytes), or the text of an ESRI ASCII grid (AddAsciiHour).
enum class HourKind { kRwFile, kAsciiGrid };

/// Where an hour's file is kept, and whether it goes by the climatology's name, whose files hold
/// its larger grid.
struct HourProbe {
  HourStore store = HourStore::kNone;
  bool radklim = false;
};

/// How the plan of a walk cuts the days of a store into what one thread walks as a whole.
enum class StoreCut {
  kOnMain,  // the day on the run's own thread, in order, as the disk gives plain files best
  kMonth,   // the days of a month in a row one segment, as its archive is read once from its start
  kDay,     // the day one segment
  kHourly,  // an hour a segment
};

/// No bound on a store's threads but the run's own.
constexpr int kAnyWorkers = std::numeric_limits<int>::max();

/// What a store asks of a walk.
struct StoreNeeds {
  HourStore store;
  size_t readers;      // what a lookup keeps of its readers from hour to hour, for the product's
                       // grid (ReadersMemory adds the climatology's larger one)
  size_t shared;       // what the lookups of a run share
  int most_workers;    // the threads that can be kept busy on its hours
  StoreCut cut;
  bool bzip2 = false;  // `readers` has room for a stream compressed with bzip2
};

/// The row of `store`.
const StoreNeeds& NeedsOf(HourStore store);

/// What a lookup keeps of its readers from hour to hour for hours of `probe`'s store: for the
/// threads' memory model of a walk.
size_t ReadersMemory(HourProbe probe);

/// What the lookups of a run share for hours of `store`.
size_t SharedReadersMemory(HourStore store);

}  // namespace rwpm
