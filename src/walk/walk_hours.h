// The hours of the period, one after the other: each hour's RW file looked up in the archive,
// its line told, and the file added into a sum grid.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "core/hour_stamp.h"
#include "core/sum_grid.h"
#include "hours/hour_lookup.h"

namespace rwpm {

/// The days of `AnzahlTage` (none when below 1) from the day value `datumZeitstart` on.
std::vector<PeriodDay> WalkDays(double datumZeitstart, int32_t AnzahlTage);

/// What the walk tells of each hour: the line of the file that was read, or, for an hour without
/// a file, the path of the minute-45 file in the month's folder.
class HourLines {
 public:
  virtual ~HourLines() = default;
  virtual void Found(const std::string& line) = 0;
  virtual void Missing(const std::string& DateiName) = 0;
};

/// What stays the same from one stretch of a walk to the next: the days under `Pfad`, the lookup
/// that finds their hours, who is told of each hour, and what stops the walk (none: it never
/// stops early).
struct HourWalk {
  const std::string& Pfad;
  const std::vector<PeriodDay>& days;
  HourLookup& hours;
  HourLines& lines;
  const std::atomic<bool>* stop;
};

/// A stretch of the period's hours: from `first` up to `last` (exclusive), counted from hour 0 of
/// the first day.
struct HourStretch {
  size_t first = 0, last = 0;
};

/// The hours of `stretch`, in order: each hour's file as `walk.hours` finds it under `walk.Pfad`
/// (HourLookup::Find), told to `walk.lines` and then added into Summe; an hour without a file is
/// told as missing. Stops before the next hour when `walk.stop` is set (false is returned then).
/// The archives that the hours came from are read to their ends and checked before it returns
/// (HourLookup::CloseArchives). Raises what HourLookup::Add and HourLookup::CloseArchives raise
/// and what `walk.lines` raises.
bool WalkHours(const HourWalk& walk, HourStretch stretch, SumGrid& Summe);

}  // namespace rwpm
