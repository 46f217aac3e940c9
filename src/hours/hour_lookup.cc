#include "hours/hour_lookup.h"

#include <algorithm>

#include "failure.h"
#include "platform/input_file.h"
#include "platform/paths.h"

namespace rwpm {

namespace {

// The end of the hour that `name` says, YYYYMMDDhhmm: its year in full, then the month, day, hour
// and minute that follow the name's year ("raa01-rw_10000-" and the year from its 3rd digit).
std::string HourEnd(const HourPlace& place, const std::string& name) {
  const size_t name_year = place.s_Jahr.size() > 2 ? std::min<size_t>(2, place.s_Jahr.size() - 2) : 0;
  const size_t at = std::string("raa01-rw_10000-").size() + name_year;
  return place.s_Jahr + (at < name.size() ? name.substr(at, 8) : std::string());
}

// The month's archives, in the order they are looked in: <Pfad><year>/RW<year><MM>.tar.gz, .tar,
// then RW-<year><MM>.tar.gz, .tar (as the year 2005 is named).
std::vector<std::string> MonthArchivePaths(const HourPlace& place) {
  const std::string year_folder = place.Pfad + place.s_Jahr + DirectorySeparator();
  const std::string month = place.s_Jahr + place.s_Monat;
  std::vector<std::string> paths;
  for (const char* prefix : {"RW", "RW-"}) {
    for (const char* suffix : {".tar.gz", ".tar"}) {
      paths.push_back(year_folder + prefix + month + suffix);
    }
  }
  return paths;
}

// The data center's daily archives of HDF5 hours for the day that `name` says (its YYMMDD), in
// the month's folder, then in Pfad.
std::vector<std::string> DayArchivePaths(const HourPlace& place, const std::string& name) {
  const std::string day = name.substr(std::string("raa01-rw_10000-").size(), 6);
  std::vector<std::string> paths;
  for (const std::string& folder : {MonthFolder(place), place.Pfad}) {
    paths.push_back(folder + "RW-hdf5-" + day + ".tar.gz");
  }
  return paths;
}

// True for the path of a daily archive of HDF5 hours (a month's archive is RW<year><MM>...).
bool IsDayArchive(const std::string& path) {
  const size_t base = path.find_last_of("/\\") + 1;  // 0 when there is no folder
  return path.compare(base, 8, "RW-hdf5-") == 0;
}

}  // namespace

HourStore ProbeStore(const HourPlace& place, const std::string& name) {
  const auto file_in = [&name](const std::string& folder) {
    if (FileExists(folder + name)) return HourStore::kPlainFile;
    if (FileExists(folder + name + ".gz")) return HourStore::kGzipFile;
    if (FileExists(folder + name + ".bz2")) return HourStore::kBzip2File;
    return HourStore::kNone;
  };
  const auto any_exists = [](const std::vector<std::string>& paths) {
    return std::any_of(paths.begin(), paths.end(),
                       [](const std::string& p) { return FileExists(p); });
  };
  const std::string folder = MonthFolder(place);
  HourStore store = file_in(folder);
  if (store != HourStore::kNone) return store;
  if (any_exists(MonthArchivePaths(place))) return HourStore::kMonthArchive;
  store = file_in(place.Pfad);
  if (store != HourStore::kNone) return store;
  if (any_exists({folder + name + ".hdf5", place.Pfad + name + ".hdf5"})) {
    return HourStore::kHdf5File;
  }
  if (any_exists(DayArchivePaths(place, name))) return HourStore::kDayArchive;
  return HourStore::kNone;
}

std::string MonthFolder(const HourPlace& place) {
  // The separator after the year and after the month is the file system's own.
  return place.Pfad + place.s_Jahr + DirectorySeparator() + place.s_Monat + DirectorySeparator();
}

std::optional<FoundHour> HourLookup::FindInFolder(const std::string& folder,
                                                  const std::string& name) const {
  const std::string plain = folder + name;
  if (FileExists(plain)) return FoundHour{plain, plain};
  // What the compressed copies hold is told by their content, not by these names.
  for (const char* suffix : {".gz", ".bz2"}) {
    if (FileExists(plain + suffix)) return FoundHour{plain + suffix, plain + suffix};
  }
  return std::nullopt;
}

MonthArchive& HourLookup::Archive(const std::string& path) {
  for (const auto& archive : archives_) {
    if (archive->path() == path) return *archive;
  }
  // A month has four candidates, and the HDF5 hours a daily archive each: those of days gone by
  // are closed, and read again only if an hour asks for them once more.
  constexpr size_t kOpenArchives = 4;
  if (archives_.size() == kOpenArchives) archives_.erase(archives_.begin());
  archives_.push_back(std::make_unique<MonthArchive>(path));
  return *archives_.back();
}

std::optional<FoundHour> HourLookup::FindInArchives(const HourPlace& place,
                                                    const std::string& name) {
  const std::string year_folder = place.Pfad + place.s_Jahr + DirectorySeparator();
  if (year_folder + place.s_Monat != archives_month_) {
    archives_.clear();
    archives_month_ = year_folder + place.s_Monat;
  }
  const std::vector<std::string> members = {name, name + ".gz", name + ".bz2"};
  for (const std::string& path : MonthArchivePaths(place)) {
    if (auto found = FindInArchive(path, members)) return found;
  }
  return std::nullopt;
}

std::optional<FoundHour> HourLookup::FindInArchive(const std::string& path,
                                                   const std::vector<std::string>& members) {
  if (!FileExists(path)) return std::nullopt;
  MonthArchive& archive = Archive(path);
  try {
    if (auto line = archive.Find(members)) return FoundHour{*line, "", &archive};
  } catch (const EInOutError& e) {
    return FoundHour{"/vsitar/" + path + "/" + members.front(), "", &archive, e.ErrorCode};
  }
  return std::nullopt;
}

void HourLookup::DropOtherDays(const std::vector<std::string>& day_archives) {
  // A walk asks for a day's hours together, the next day's after them: the daily archives of
  // other days are done with, and their buffers (0.7 MB each) go to the next day's.
  archives_.erase(std::remove_if(archives_.begin(), archives_.end(),
                                 [&day_archives](const std::unique_ptr<MonthArchive>& a) {
                                   const std::string& path = a->path();
                                   return IsDayArchive(path) &&
                                          std::find(day_archives.begin(), day_archives.end(),
                                                    path) == day_archives.end();
                                 }),
                  archives_.end());
}

std::optional<FoundHour> HourLookup::FindHdf5(const HourPlace& place, const std::string& name) {
  const std::string hdf5 = name + ".hdf5";
  for (const std::string& folder : {MonthFolder(place), place.Pfad}) {
    if (FileExists(folder + hdf5)) return FoundHour{folder + hdf5, folder + hdf5};
  }
  const std::vector<std::string> day_archives = DayArchivePaths(place, name);
  DropOtherDays(day_archives);
  for (const std::string& path : day_archives) {
    if (auto found = FindInArchive(path, {hdf5})) return found;
  }
  return std::nullopt;
}

std::optional<FoundHour> HourLookup::Find(const HourPlace& place, const std::string& name) {
  std::optional<FoundHour> found = FindInFolder(MonthFolder(place), name);
  if (!found) found = FindInArchives(place, name);
  if (!found) found = FindInFolder(place.Pfad, name);
  if (!found) found = FindHdf5(place, name);
  if (found) found->end = HourEnd(place, name);
  return found;
}

void HourLookup::Add(const FoundHour& hour, SumGrid& Summe) {
  IoCheck(hour.failure);
  if (hour.archive != nullptr) {
    hour.archive->AddFound(readers_, Summe, hour.end);
  } else {
    AddHourFile(hour.path, readers_, Summe, hour.end);
  }
}

}  // namespace rwpm
