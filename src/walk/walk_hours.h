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

/// The ends of the calendar stretches that a run writes a result for (a day, a month, a year of
/// its period), where the walk hands on its sums. Hours are counted from hour 0 of the period's
/// first day; a stretch ending before hour h has its last hour at h - 1.
class StretchEnds {
 public:
  /// Whether a stretch ends before hour `hour`. Asked from every thread of a walk at once.
  virtual bool EndsAt(size_t hour) const = 0;
  /// The stretch ending before `hour` is walked: its hours' lines are told and the sums it
  /// handed on are all in Summe (which may then be cleared: the next stretch starts from
  /// nothing). Its archives may still be unchecked.
  virtual void Walked(size_t hour, SumGrid& Summe) = 0;
  /// Every stretch ending before `hour` or earlier has its archives read to their ends and
  /// checked: its hours count.
  virtual void Checked(size_t hour) = 0;

 protected:
  ~StretchEnds() = default;
};

/// Stretches walked whose archives are unchecked, at most: beyond them the walk reads its archives
/// to their ends (a month of days over a month's archive never gets there). Their results wait in
/// temporary files, two each, which must all be removed on an interrupt.
constexpr size_t kMostUncheckedEnds = 32;

/// What stays the same from one stretch of a walk to the next: the days under `Pfad`, the lookup
/// that finds their hours, who is told of each hour, what stops the walk (none: it never stops
/// early) and where it hands on its sums (none: all go into the one sum grid).
struct HourWalk {
  const std::string& Pfad;
  const std::vector<PeriodDay>& days;
  HourLookup& hours;
  HourLines& lines;
  const std::atomic<bool>* stop;
  StretchEnds* ends;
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
/// (HourLookup::CloseArchives). With `walk.ends`, after each hour before which a stretch ends
/// (and at the last only after the archives are checked), Summe is handed on (Walked), and each
/// stretch's end is told as Checked as soon as the archives opened before it are checked; every
/// one is at the end. Raises what HourLookup::Add and HourLookup::CloseArchives raise and what
/// `walk.lines` and `walk.ends` raise.
bool WalkHours(const HourWalk& walk, HourStretch stretch, SumGrid& Summe);

}  // namespace rwpm
