// Regional formats from the user's settings: the short date picture (LOCALE_SSHORTDATE) and the
// long time picture (LOCALE_STIMEFORMAT), with the user's own changes to them, rendered by
// RenderNlsPicture, since GetDateFormatEx refuses the years before 1601 that the program shows.
#include "platform/regional.h"

#include <windows.h>

#include "platform/nls_picture.h"
#include "platform/win32_text.h"

namespace rwpm {
namespace {

std::string UserValue(LCTYPE type) {
  wchar_t buf[256];
  const int n = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, buf, 256);
  return n > 1 ? win32::WideToUtf8(std::wstring_view(buf, static_cast<size_t>(n - 1))) : "";
}

std::string UserEra() {
  wchar_t buf[80];
  const int n = GetCalendarInfoEx(LOCALE_NAME_USER_DEFAULT, CAL_GREGORIAN, nullptr,
                                  CAL_SERASTRING, buf, 80, nullptr);
  return n > 1 ? win32::WideToUtf8(std::wstring_view(buf, static_cast<size_t>(n - 1))) : "";
}

NlsNames UserNames() {
  NlsNames n;
  for (int i = 0; i < 7; ++i) {
    // The system counts the days from Monday, the program from Sunday.
    const int from_monday = (i + 6) % 7;
    n.day[i] = UserValue(static_cast<LCTYPE>(LOCALE_SDAYNAME1 + from_monday));
    n.abbrev_day[i] = UserValue(static_cast<LCTYPE>(LOCALE_SABBREVDAYNAME1 + from_monday));
  }
  for (int i = 0; i < 12; ++i) {
    n.month[i] = UserValue(static_cast<LCTYPE>(LOCALE_SMONTHNAME1 + i));
    n.abbrev_month[i] = UserValue(static_cast<LCTYPE>(LOCALE_SABBREVMONTHNAME1 + i));
  }
  n.am = UserValue(LOCALE_S1159);
  n.pm = UserValue(LOCALE_S2359);
  n.era = UserEra();
  return n;
}

}  // namespace

struct RegionalSettings::Names {
  NlsNames nls;
};

RegionalSettings RegionalSettings::FromUser() {
  std::string short_date = UserValue(LOCALE_SSHORTDATE);
  std::string long_time = UserValue(LOCALE_STIMEFORMAT);
  // Without settings the system's neutral pictures stand in.
  if (short_date.empty()) short_date = "MM/dd/yyyy";
  if (long_time.empty()) long_time = "HH:mm:ss";
  return RegionalSettings(short_date, long_time, std::make_shared<const Names>(Names{UserNames()}));
}

std::string RegionalSettings::FormatDate(const DateTimeParts& parts) const {
  return RenderNlsPicture(ShortDateFormat, parts, names_->nls);
}

std::string RegionalSettings::FormatTime(const DateTimeParts& parts) const {
  return RenderNlsPicture(LongTimeFormat, parts, names_->nls);
}

}  // namespace rwpm
