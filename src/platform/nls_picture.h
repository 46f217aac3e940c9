// Date and time pictures as Windows' regional settings write them ("dd.MM.yyyy", "HH:mm:ss",
// "h:mm:ss tt"), rendered for any date from year 1 on. The system's own renderers refuse years
// before 1601, and the program must show dates from year 1. Only regional-win32.cc uses it; it
// makes no system call, so it is built on Linux too, where its tests run under the sanitizers.
#pragma once

#include <string>
#include <string_view>

#include "core/calendar.h"

namespace rwpm {

/// The region's words that a picture can ask for, in UTF-8.
struct NlsNames {
  std::string day[7];           // Sunday first
  std::string abbrev_day[7];    // Sunday first
  std::string month[12];        // January first
  std::string abbrev_month[12];
  std::string am, pm;           // the 12-hour clock's designators
  std::string era;              // "n. Chr."
};

/// Renders `picture`: d, dd (day), ddd, dddd (day names); M, MM (month), MMM, MMMM (month names);
/// y (year in the century), yy (two digits), yyyy (the whole year, at least four digits: 0999);
/// g, gg (era); h, hh (12-hour clock); H, HH (24-hour clock); m, mm; s, ss; t (the designator's
/// first character), tt (the designator). Text in single quotes stands as it is, '' inside them
/// for a quote; every other character stands as it is.
std::string RenderNlsPicture(std::string_view picture, const DateTimeParts& parts,
                             const NlsNames& names);

}  // namespace rwpm
