#include "hours/hour_places.h"

#include <iterator>
#include <string_view>

#include "core/date_text.h"
#include "hours/month_days.h"
#include "platform/paths.h"

namespace rwpm {

namespace {

constexpr std::string_view kProductPrefix = "raa01-rw_10000-";
constexpr std::string_view kRadklimPrefix = "raa01-rw2017.002_10000-";
constexpr std::string_view kDayArchivePrefix = "RW-hdf5-";

// The minutes of an hour's files, in the order they count.
constexpr int kMinutes[] = {50, 45};

// The folders that places lie in.
enum class Folder { kMonth, kPfad, kYear };

// Which of the hour's names a form takes: the product's file, the climatology's, the ESRI ASCII
// grid's.
enum class Name { kProduct, kRadklim, kAscii };

// What an archive is named by, and what it holds of the hour: a month's archive is named by the
// year and month and holds the hour's file as it would lie in a folder (plain, .gz or .bz2, or
// the ASCII grid), a daily one by the name's day (six digits, or eight) and holds its HDF5 file
// or its ASCII grid.
enum class Archive { kNone, kOfMonth, kOfDay, kOfDate };

// One form of the hour's place: its file's name + `suffix` in `folder`, or for an archive
// `prefix` + what `archive` names it by + `suffix`. A month's plain tar that `by_day` may be read
// by its daily archives (MonthDays).
struct Form {
  HourStore store;
  Name name;
  Folder folder;
  Archive archive;
  const char* prefix;  // of an archive's name
  const char* suffix;
  bool by_day = false;
};

constexpr Name kP = Name::kProduct, kK = Name::kRadklim, kA = Name::kAscii;

// The lookup's order, as the head of hour_places.h tells it.
constexpr Form kForms[] = {
    {HourStore::kPlainFile, kP, Folder::kMonth, Archive::kNone, "", ""},
    {HourStore::kGzipFile, kP, Folder::kMonth, Archive::kNone, "", ".gz"},
    {HourStore::kBzip2File, kP, Folder::kMonth, Archive::kNone, "", ".bz2"},
    {HourStore::kMonthArchive, kP, Folder::kYear, Archive::kOfMonth, "RW", ".tar.gz"},
    {HourStore::kMonthArchive, kP, Folder::kYear, Archive::kOfMonth, "RW", ".tar"},
    {HourStore::kMonthArchive, kP, Folder::kYear, Archive::kOfMonth, "RW-", ".tar.gz"},
    {HourStore::kMonthArchive, kP, Folder::kYear, Archive::kOfMonth, "RW-", ".tar", true},
    {HourStore::kPlainFile, kP, Folder::kPfad, Archive::kNone, "", ""},
    {HourStore::kGzipFile, kP, Folder::kPfad, Archive::kNone, "", ".gz"},
    {HourStore::kBzip2File, kP, Folder::kPfad, Archive::kNone, "", ".bz2"},
    {HourStore::kPlainFile, kK, Folder::kMonth, Archive::kNone, "", ""},
    {HourStore::kGzipFile, kK, Folder::kMonth, Archive::kNone, "", ".gz"},
    {HourStore::kBzip2File, kK, Folder::kMonth, Archive::kNone, "", ".bz2"},
    {HourStore::kMonthArchive, kK, Folder::kYear, Archive::kOfMonth, "RW2017.002_", ".tar.gz"},
    {HourStore::kMonthArchive, kK, Folder::kYear, Archive::kOfMonth, "RW2017.002_", ".tar"},
    {HourStore::kPlainFile, kK, Folder::kPfad, Archive::kNone, "", ""},
    {HourStore::kGzipFile, kK, Folder::kPfad, Archive::kNone, "", ".gz"},
    {HourStore::kBzip2File, kK, Folder::kPfad, Archive::kNone, "", ".bz2"},
    {HourStore::kAsciiFile, kA, Folder::kMonth, Archive::kNone, "", ""},
    {HourStore::kAsciiDayArchive, kA, Folder::kMonth, Archive::kOfDate, "RW-", ".tar.gz"},
    {HourStore::kMonthArchive, kA, Folder::kYear, Archive::kOfMonth, "RW-", ".tar", true},
    {HourStore::kAsciiFile, kA, Folder::kPfad, Archive::kNone, "", ""},
    {HourStore::kAsciiDayArchive, kA, Folder::kPfad, Archive::kOfDate, "RW-", ".tar.gz"},
    {HourStore::kHdf5File, kP, Folder::kMonth, Archive::kNone, "", ".hdf5"},
    {HourStore::kHdf5File, kP, Folder::kPfad, Archive::kNone, "", ".hdf5"},
    {HourStore::kDayArchive, kP, Folder::kMonth, Archive::kOfDay, kDayArchivePrefix.data(),
     ".tar.gz"},
    {HourStore::kDayArchive, kP, Folder::kPfad, Archive::kOfDay, kDayArchivePrefix.data(),
     ".tar.gz"},
    {HourStore::kDayArchive, kP, Folder::kPfad, Archive::kOfDate, kDayArchivePrefix.data(),
     ".tar.gz"},
};

// A name from an archive's content as a line may show it: a control character could move the
// terminal's cursor, clear it, set its title or begin a line of its own, so each shows as "?".
std::string Shown(const std::string& name) {
  std::string shown = name;
  for (char& c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) c = '?';
  }
  return shown;
}

// The year in a file's name: its text from the 3rd character on, "16" for 2016, "9" for 999,
// nothing below 100.
std::string NameYear(const std::string& s_Jahr) {
  return s_Jahr.size() > 2 ? s_Jahr.substr(2, 2) : "";
}

// The day's digits in every name of its hours: the name's year, month and day.
std::string NameDay(const PeriodDay& day) {
  const std::string s_Jahr = YearText(day.year), s_Monat = TwoDigits(day.month),
                    s_Tag = TwoDigits(day.day);
  return NameYear(s_Jahr) + s_Monat + s_Tag;
}

// The name of the hour's file after `prefix`, the product's or the climatology's: the day's stem
// (DateiName_1 for the product's), the hour, the minute.
std::string RwName(std::string_view prefix, const HourStamp& stamp) {
  const std::string stem = std::string(prefix) + NameDay(stamp.day);
  const std::string s_Stunde = TwoDigits(stamp.hour);
  return stem + s_Stunde + TwoDigits(stamp.minute) + "-dwd---bin";
}

// The six digits of the daily archive of the hour's day: YYMMDD. A name's year below 1000 has
// fewer digits, and the six then run on into the hour's.
std::string DayArchiveDigits(const HourStamp& stamp) {
  std::string digits = NameDay(stamp.day) + TwoDigits(stamp.hour);
  digits.resize(6);
  return digits;
}

// The day's date as the ASCII grids and their archives are named: YYYYMMDD.
std::string DateDigits(const PeriodDay& day) {
  return YearText(day.year) + TwoDigits(day.month) + TwoDigits(day.day);
}

// The folder of the day's year: Pfad + year + the file system's separator.
std::string YearFolder(const HourPlace& place) {
  return place.Pfad + YearText(place.day.year) + DirectorySeparator();
}

}  // namespace

std::string RwFileName(const HourStamp& stamp) { return RwName(kProductPrefix, stamp); }

std::string AsciiFileName(const HourStamp& stamp) {
  return "RW_" + DateDigits(stamp.day) + "-" + TwoDigits(stamp.hour) + TwoDigits(stamp.minute) +
         ".asc";
}

std::string DayArchiveName(const PeriodDay& day) { return "RW-" + DateDigits(day) + ".tar.gz"; }

std::string MonthFolder(const HourPlace& place) {
  // The separator after the year and after the month is the file system's own.
  return YearFolder(place) + TwoDigits(place.day.month) + DirectorySeparator();
}

std::string MissingPath(const HourPlace& place, int i_Stunde) {
  return MonthFolder(place) + RwFileName({place.day, i_Stunde, kMinutes[1]});
}

std::string ArchiveLine(const std::string& archive, const std::string& within,
                        const std::string& member) {
  const std::string tar = "/vsitar/";
  // GDAL's braces around a path that lies itself in an archive.
  if (within.empty()) return tar + archive + "/" + Shown(member);
  return tar + "{" + tar + archive + "/" + Shown(within) + "}/" + Shown(member);
}

bool IsDayArchive(const std::string& path) {
  const size_t base = path.find_last_of("/\\") + 1;  // 0 when there is no folder
  return path.compare(base, kDayArchivePrefix.size(), kDayArchivePrefix) == 0 ||
         IsDayMemberName(path.substr(base));
}

bool HourPlaces::Next() {
  if (form_ == std::size(kForms)) {
    form_ = 0;
    ++minute_;
  }
  if (minute_ == std::size(kMinutes)) return false;
  if (form_ == 0) {
    current_.stamp = {place_.day, i_Stunde_, kMinutes[minute_]};
    name_ = RwFileName(current_.stamp);
    radklim_name_ = RwName(kRadklimPrefix, current_.stamp);
    ascii_name_ = AsciiFileName(current_.stamp);
    day_digits_ = DayArchiveDigits(current_.stamp);
  }
  const Form& form = kForms[form_++];
  const std::string& name =
      form.name == kK ? radklim_name_ : form.name == kA ? ascii_name_ : name_;
  current_.store = form.store;
  current_.radklim = form.name == kK;
  current_.kind = form.name == kA ? HourKind::kAsciiGrid : HourKind::kRwFile;
  current_.members.clear();
  current_.day_member.clear();
  switch (form.folder) {
    case Folder::kMonth:
      current_.path = MonthFolder(place_);
      break;
    case Folder::kPfad:
      current_.path = place_.Pfad;
      break;
    case Folder::kYear:
      current_.path = YearFolder(place_);
      break;
  }
  switch (form.archive) {
    case Archive::kNone:
      current_.path += name + form.suffix;
      break;
    case Archive::kOfDay:
    case Archive::kOfDate:
      current_.path += form.prefix +
                       (form.archive == Archive::kOfDay ? day_digits_ : DateDigits(place_.day)) +
                       form.suffix;
      current_.members = {form.name == kA ? name : name_ + ".hdf5"};
      break;
    case Archive::kOfMonth:
      current_.path += form.prefix + YearText(place_.day.year) + TwoDigits(place_.day.month) +
                       form.suffix;
      if (form.name == kA) {
        current_.members = {name};
      } else {
        current_.members = {name, name + ".gz", name + ".bz2"};
      }
      if (form.by_day) current_.day_member = DayArchiveName(place_.day);
      break;
  }
  return true;
}

}  // namespace rwpm
