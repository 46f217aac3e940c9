#include "each_stretch.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

#include "core/calendar.h"
#include "raster_writer.h"
#include "walk/walk.h"
#include "walk/walk_hours.h"

namespace rwpm {

namespace {

// Every result waiting for its archives' check is covered on an interrupt.
static_assert(2 * kMostUncheckedEnds <= static_cast<size_t>(kMostUncommittedFiles));

// The day value of the first day of the stretch of `unit` after the one holding `day`.
double NextStretch(double day, StretchUnit unit) {
  const DateTimeParts date = DecodeDayValue(day);
  switch (unit) {
    case StretchUnit::kMonth:
      return day - (date.day - 1) + DaysInMonth(date.year, date.month);
    case StretchUnit::kYear:
      return day - date.day_of_year + (IsLeapYear(date.year) ? 366 : 365);
    case StretchUnit::kDay:
    case StretchUnit::kWhole:
      break;
  }
  return day + 1;
}

// A stretch of the period: its own period, as a run for it alone takes it, and the hour after
// its last, counted from hour 0 of the period's first day.
struct Stretch {
  Period period;
  size_t end_hour = 0;
};

// The stretches of `unit` in a period of at least one day, the first and the last cut at its
// start and end.
std::vector<Stretch> StretchesOf(const Period& period, StretchUnit unit) {
  std::vector<Stretch> stretches;
  double start = period.datumZeitstart;
  while (start < period.datumZeitende) {
    const double end = unit == StretchUnit::kWhole
                           ? period.datumZeitende
                           : std::min(NextStretch(start, unit), period.datumZeitende);
    const auto days = static_cast<int32_t>(end - start);
    const auto end_hour = static_cast<size_t>(end - period.datumZeitstart) * 24;
    stretches.push_back({{start, end, days}, end_hour});
    start = end;
  }
  return stretches;
}

// The results of the stretches: each written when its last hour is walked, under a temporary
// name, and put under its name with its hours reported once its archives are checked.
class StretchWriter final : public StretchResults {
 public:
  StretchWriter(const RunRequest& request, Console& con, Diagnostics& diag)
      : request_(request),
        con_(con),
        diag_(diag),
        stretches_(StretchesOf(request.period, request.each)) {}

  bool EndsAt(size_t hour) const override {
    return std::binary_search(stretches_.begin(), stretches_.end(), hour, ByEnd{});
  }

  void Walked(size_t hour, SumGrid& Summe, const HourCounts& counts) override {
    const Stretch& stretch = *std::lower_bound(stretches_.begin(), stretches_.end(), hour, ByEnd{});
    const HourCounts own{counts.Gefunden - before_.Gefunden, counts.Fehlend - before_.Fehlend};
    before_ = counts;
    waiting_.push_back(
        {WriteUncommitted(Summe, stretch.period, request_.ZielPfad, con_), own, hour});
    Summe.Clear();
  }

  void Checked(size_t hour) override {
    while (!waiting_.empty() && waiting_.front().end_hour <= hour) {
      Waiting& done = waiting_.front();
      const WrittenResult written = done.result->Commit();
      if (ReportHours(done.hours, request_.Pfad, written.NameDatei, diag_) == 2) {
        ReportZerosOverOlder(written, diag_);
      }
      waiting_.pop_front();
    }
  }

 private:
  struct ByEnd {
    bool operator()(const Stretch& a, size_t hour) const { return a.end_hour < hour; }
    bool operator()(size_t hour, const Stretch& a) const { return hour < a.end_hour; }
  };

  // A result written and waiting for its archives' check, with the hours of its stretch.
  struct Waiting {
    std::unique_ptr<PendingResult> result;
    HourCounts hours;
    size_t end_hour;
  };

  const RunRequest& request_;
  Console& con_;
  Diagnostics& diag_;
  const std::vector<Stretch> stretches_;
  HourCounts before_;  // the hours up to the last stretch written
  std::deque<Waiting> waiting_;
};

}  // namespace

Period FirstStretch(const Period& period, StretchUnit unit) {
  if (unit == StretchUnit::kWhole || period.AnzahlTage < 1) return period;
  const double end = std::min(NextStretch(period.datumZeitstart, unit), period.datumZeitende);
  return {period.datumZeitstart, end, static_cast<int32_t>(end - period.datumZeitstart)};
}

int RunEachStretch(const RunRequest& request, SumGrid& Summe, Console& con, Diagnostics& diag,
                   const FileSystem& files, int workers) {
  if (request.period.AnzahlTage < 1) {
    // No stretch: the one result that a run of the period writes.
    const HourCounts hours = RunWalk(request.period, request.Pfad, Summe, con, files, workers);
    WriteResult(Summe, request.period, request.ZielPfad, con);
    return ReportHours(hours, request.Pfad, diag);
  }
  StretchWriter results(request, con, diag);
  const HourCounts hours =
      RunWalk(request.period, request.Pfad, Summe, con, files, workers, &results);
  return hours.Gefunden == 0 && hours.Fehlend > 0 ? 2 : 0;
}

}  // namespace rwpm
