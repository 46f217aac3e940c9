#include "hours/hour_lookup.h"

#include <algorithm>
#include <string_view>

#include "core/failure.h"
#include "platform/input_file.h"
#include "platform/paths.h"

namespace rwpm {

namespace {

constexpr std::string_view kProductPrefix = "raa01-rw_10000-";
constexpr std::string_view kRadklimPrefix = "raa01-rw2017.002_10000-";

// The end of the hour that `name` says, YYYYMMDDhhmm: its year in full, then the month, day, hour
// and minute that follow the name's year ("raa01-rw_10000-" and the year from its 3rd digit).
std::string HourEnd(const HourPlace& place, const std::string& name) {
  const size_t name_year = place.s_Jahr.size() > 2 ? std::min<size_t>(2, place.s_Jahr.size() - 2) : 0;
  const size_t at = kProductPrefix.size() + name_year;
  return place.s_Jahr + (at < name.size() ? name.substr(at, 8) : std::string());
}

// The namings of an hour's binary files: the product's, then the climatology's.
enum class Naming { kProduct, kRadklim };
constexpr Naming kNamings[] = {Naming::kProduct, Naming::kRadklim};

// The name of the hour that `name` (the product's) names, as `naming` has it.
std::string NameOf(Naming naming, const std::string& name) {
  if (naming == Naming::kProduct) return name;
  return std::string(kRadklimPrefix) + name.substr(kProductPrefix.size());
}

// The month's archives of a naming, in the order they are looked in: in <Pfad><year>/,
// RW<year><MM>.tar.gz, .tar, then RW-<year><MM>.tar.gz, .tar (as the year 2005 is named); the
// climatology's RW2017.002_<year><MM>.tar.gz, .tar.
std::vector<std::string> MonthArchivePaths(const HourPlace& place, Naming naming) {
  const std::string year_folder = place.Pfad + place.s_Jahr + DirectorySeparator();
  const std::string month = place.s_Jahr + place.s_Monat;
  std::vector<std::string> prefixes = {"RW2017.002_"};
  if (naming == Naming::kProduct) prefixes = {"RW", "RW-"};
  std::vector<std::string> paths;
  for (const std::string& prefix : prefixes) {
    for (const char* suffix : {".tar.gz", ".tar"}) {
      paths.push_back(year_folder + prefix + month + suffix);
    }
  }
  return paths;
}

// The data center's daily archives of HDF5 hours for the day that `name` says (its YYMMDD), in
// the month's folder, then in Pfad.
std::vector<std::string> DayArchivePaths(const HourPlace& place, const std::string& name) {
  const std::string day = name.substr(kProductPrefix.size(), 6);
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

HourProbe ProbeStore(const HourPlace& place, const std::string& name) {
  const auto file_in = [](const std::string& folder, const std::string& file) {
    if (FileExists(folder + file)) return HourStore::kPlainFile;
    if (FileExists(folder + file + ".gz")) return HourStore::kGzipFile;
    if (FileExists(folder + file + ".bz2")) return HourStore::kBzip2File;
    return HourStore::kNone;
  };
  const auto any_exists = [](const std::vector<std::string>& paths) {
    return std::any_of(paths.begin(), paths.end(),
                       [](const std::string& p) { return FileExists(p); });
  };
  const std::string folder = MonthFolder(place);
  for (const Naming naming : kNamings) {
    const std::string file = NameOf(naming, name);
    const bool radklim = naming == Naming::kRadklim;
    HourStore store = file_in(folder, file);
    if (store != HourStore::kNone) return {store, radklim};
    if (any_exists(MonthArchivePaths(place, naming))) return {HourStore::kMonthArchive, radklim};
    store = file_in(place.Pfad, file);
    if (store != HourStore::kNone) return {store, radklim};
  }
  if (any_exists({folder + name + ".hdf5", place.Pfad + name + ".hdf5"})) {
    return {HourStore::kHdf5File};
  }
  if (any_exists(DayArchivePaths(place, name))) return {HourStore::kDayArchive};
  return {};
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
  // A month has six candidates, of which one is met as a rule, and the HDF5 hours a daily archive
  // each: those of days gone by are closed, and read again only if an hour asks for them once
  // more.
  constexpr size_t kOpenArchives = 4;
  if (archives_.size() == kOpenArchives) {
    archives_.front()->ReadToEnd();
    archives_.erase(archives_.begin());
  }
  archives_.push_back(std::make_unique<MonthArchive>(path, seen_));
  return *archives_.back();
}

std::optional<FoundHour> HourLookup::FindInArchives(const HourPlace& place,
                                                    const std::string& name,
                                                    const std::vector<std::string>& archives) {
  const std::string year_folder = place.Pfad + place.s_Jahr + DirectorySeparator();
  if (year_folder + place.s_Monat != archives_month_) {
    CloseArchives();
    archives_month_ = year_folder + place.s_Monat;
  }
  const std::vector<std::string> members = {name, name + ".gz", name + ".bz2"};
  for (const std::string& path : archives) {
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
  // other days are done with, and their buffers (0.7 MB each) go to the next day's. Like every
  // archive let go, each is read to its end first, so that its hours count only once checked.
  const auto other_day = [&day_archives](const std::unique_ptr<MonthArchive>& a) {
    const std::string& path = a->path();
    return IsDayArchive(path) &&
           std::find(day_archives.begin(), day_archives.end(), path) == day_archives.end();
  };
  for (const auto& archive : archives_) {
    if (other_day(archive)) archive->ReadToEnd();
  }
  archives_.erase(std::remove_if(archives_.begin(), archives_.end(), other_day), archives_.end());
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

std::optional<FoundHour> HourLookup::FindBinary(const HourPlace& place, const std::string& name,
                                                const std::vector<std::string>& archives) {
  std::optional<FoundHour> found = FindInFolder(MonthFolder(place), name);
  if (!found) found = FindInArchives(place, name, archives);
  if (!found) found = FindInFolder(place.Pfad, name);
  return found;
}

std::optional<FoundHour> HourLookup::Find(const HourPlace& place, const std::string& name) {
  std::optional<FoundHour> found;
  for (const Naming naming : kNamings) {
    found = FindBinary(place, NameOf(naming, name), MonthArchivePaths(place, naming));
    if (found) break;
  }
  if (!found) found = FindHdf5(place, name);
  if (found) found->end = HourEnd(place, name);
  return found;
}

void HourLookup::CloseArchives() {
  for (const auto& archive : archives_) archive->ReadToEnd();
  archives_.clear();
  archives_month_.clear();
}

void HourLookup::Add(const FoundHour& hour, SumGrid& Summe) {
  // The file that a failure concerns is the hour's, or the archive that holds it.
  ConcerningFile(hour.archive != nullptr ? hour.archive->path() : hour.path, [&] {
    IoCheck(hour.failure);
    if (hour.archive != nullptr) {
      hour.archive->AddFound(readers_, Summe, hour.end);
    } else {
      AddHourFile(hour.path, readers_, Summe, hour.end);
    }
  });
}

}  // namespace rwpm
