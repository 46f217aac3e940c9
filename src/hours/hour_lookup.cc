#include "hours/hour_lookup.h"

#include "platform/input_file.h"
#include "platform/paths.h"

namespace rwpm {

std::string MonthFolder(const HourPlace& place) {
  // The separator after the year and after the month is the file system's own.
  return place.Pfad + place.s_Jahr + DirectorySeparator() + place.s_Monat + DirectorySeparator();
}

std::optional<FoundHour> HourLookup::FindInFolder(const std::string& folder,
                                                  const std::string& name) const {
  const std::string plain = folder + name;
  if (FileExists(plain)) return FoundHour{plain, plain};
  // Compressed copies are looked for only where they can be read; what they hold is told by
  // their content, not by these names.
  if (GzipSource::Available() && FileExists(plain + ".gz")) {
    return FoundHour{plain + ".gz", plain + ".gz"};
  }
  if (Bzip2Source::Available() && FileExists(plain + ".bz2")) {
    return FoundHour{plain + ".bz2", plain + ".bz2"};
  }
  return std::nullopt;
}

std::optional<FoundHour> HourLookup::Find(const HourPlace& place, const std::string& name) {
  if (auto found = FindInFolder(MonthFolder(place), name)) return found;
  return FindInFolder(place.Pfad, name);
}

void HourLookup::Add(const FoundHour& hour, SumGrid& Summe) {
  AddHourFile(hour.path, readers_, Summe);
}

}  // namespace rwpm
