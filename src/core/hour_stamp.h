// A day of the period and an hour of it as numbers, as the calendar gives them: what the names,
// folders and printed lines of an hour are made of (hours/hour_places), one place that makes
// them, so that nothing needs to be read back out of a name.
#pragma once

#include <string>

namespace rwpm {

/// A day of the period.
struct PeriodDay {
  int year = 0;   // 1 to 9999
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
};

/// The hour of a file's name: its day, the hour (0 to 23) and the minute its file is stamped at
/// (50, 45). For an HDF5 hour it is also the end that the file must state.
struct HourStamp {
  PeriodDay day;
  int hour = 0;
  int minute = 0;
};

/// The end of the hour `stamp` as an HDF5 hour states it, YYYYMMDDhhmm (the year's text as
/// typed, without leading zeros): what the HDF5 reader compares the file's end with.
std::string StatedEnd(const HourStamp& stamp);

}  // namespace rwpm
