// Regional formats from the LC_TIME locale: the short date format is D_FMT, the long time format
// T_FMT (which a 12-hour locale such as en_US gives as %r, its AM/PM form).
#include "platform/regional.h"

#include <langinfo.h>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace rwpm {

namespace {

std::tm ToTm(const DateTimeParts& p) {
  std::tm tm{};
  tm.tm_year = p.year - 1900;
  tm.tm_mon = p.month - 1;
  tm.tm_mday = p.day;
  tm.tm_hour = p.hour;
  tm.tm_min = p.minute;
  tm.tm_sec = p.second;
  tm.tm_wday = p.day_of_week;
  tm.tm_yday = p.day_of_year;
  tm.tm_isdst = -1;
  return tm;
}

std::string FormatOne(const char* directive, const std::tm& tm) {
  char buf[256];
  const size_t n = std::strftime(buf, sizeof buf, directive, &tm);
  return std::string(buf, n);
}

// strftime, but a plain %Y always has four digits, as a region's "yyyy" has: year 999 of the
// short date is 0999, not 999.
std::string Render(const std::string& format, const DateTimeParts& parts) {
  const std::tm tm = ToTm(parts);
  std::string out;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%' || i + 1 == format.size()) {
      out += format[i];
      continue;
    }
    // A directive: flags, width and an E/O modifier before its conversion character.
    size_t end = i + 1;
    while (end < format.size() && std::strchr("_-0^#", format[end]) != nullptr) ++end;
    while (end < format.size() && format[end] >= '0' && format[end] <= '9') ++end;
    if (end < format.size() && (format[end] == 'E' || format[end] == 'O')) ++end;
    if (end == format.size()) {
      out.append(format, i, std::string::npos);
      break;
    }
    const std::string directive = format.substr(i, end - i + 1);
    if (directive == "%Y") {
      char year[8];
      std::snprintf(year, sizeof year, "%04d", parts.year);
      out += year;
    } else {
      out += FormatOne(directive.c_str(), tm);
    }
    i = end;
  }
  return out;
}

}  // namespace

RegionalSettings RegionalSettings::FromUser() {
  std::string time_format = nl_langinfo(T_FMT);
  if (time_format.empty()) time_format = nl_langinfo(T_FMT_AMPM);
  return RegionalSettings(nl_langinfo(D_FMT), time_format, nullptr);
}

std::string RegionalSettings::FormatDate(const DateTimeParts& parts) const {
  return Render(ShortDateFormat, parts);
}

std::string RegionalSettings::FormatTime(const DateTimeParts& parts) const {
  return Render(LongTimeFormat, parts);
}

}  // namespace rwpm
