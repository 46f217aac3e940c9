#include "hours/hour_lookup.h"

#include <algorithm>

#include "core/failure.h"

namespace rwpm {

namespace {

bool IsFile(const FileSystem& files, const std::string& path) {
  return files.Look(path) == PathKind::kRegular;
}

// The paths of the hour's daily archives, from the place `places` is at, the first of them, on.
std::vector<std::string> DayArchives(HourPlaces places) {
  std::vector<std::string> paths;
  do {
    paths.push_back(places->path);
  } while (places.Next() && places->store == HourStore::kDayArchive);
  return paths;
}

// Reads `archive` to its end: damage found there names the archive, since the walk's last line
// may be another file's by then.
void ReadToItsEnd(MonthArchive& archive) {
  ConcerningFile(archive.path(), [&] { archive.ReadToEnd(); });
}

}  // namespace

HourProbe ProbeStore(const FileSystem& files, const HourPlace& place, int i_Stunde) {
  for (HourPlaces at(place, i_Stunde); at.Next();) {
    if (IsFile(files, at->path)) return {at->store, at->radklim};
  }
  return {};
}

std::optional<FoundHour> HourLookup::Find(const HourPlace& place, int i_Stunde) {
  HourStore before = HourStore::kNone;
  for (HourPlaces at(place, i_Stunde); at.Next(); before = at->store) {
    std::optional<FoundHour> found;
    switch (at->store) {
      case HourStore::kMonthArchive:
        ToMonth(place);
        found = FindInArchive(*at);
        break;
      case HourStore::kDayArchive:
        if (before != HourStore::kDayArchive) DropOtherDays(DayArchives(at));
        found = FindInArchive(*at);
        break;
      default:
        if (IsFile(files_, at->path)) found = FoundHour{at->path, at->path};
        break;
    }
    if (found) {
      found->stamp = at->stamp;
      return found;
    }
  }
  return std::nullopt;
}

MonthArchive& HourLookup::Archive(const std::string& path) {
  for (const OpenArchive& open : archives_) {
    if (open.archive->path() == path) return *open.archive;
  }
  // A month has six candidates, of which one is met as a rule, and the HDF5 hours a daily archive
  // each: those of days gone by are closed, and read again only if an hour asks for them once
  // more.
  constexpr size_t kOpenArchives = 4;
  if (archives_.size() == kOpenArchives) {
    ReadToItsEnd(*archives_.front().archive);
    archives_.erase(archives_.begin());
  }
  archives_.push_back(
      {std::make_unique<MonthArchive>(files_, path, seen_, bzip2_archives_), opened_});
  ++opened_;
  return *archives_.back().archive;
}

void HourLookup::ToMonth(const HourPlace& place) {
  const std::string month = MonthFolder(place);
  if (month == archives_month_) return;
  CloseArchives();
  archives_month_ = month;
}

std::optional<FoundHour> HourLookup::FindInArchive(const PlaceOfHour& at) {
  if (!IsFile(files_, at.path)) return std::nullopt;
  MonthArchive& archive = Archive(at.path);
  try {
    if (auto line = archive.Find(at.members)) return FoundHour{*line, "", &archive};
  } catch (const EInOutError& e) {
    return FoundHour{ArchiveLine(at.path, "", at.members.front()), "", &archive, e.ErrorCode};
  }
  return std::nullopt;
}

void HourLookup::DropOtherDays(const std::vector<std::string>& day_archives) {
  // A walk asks for a day's hours together, the next day's after them: the daily archives of
  // other days are done with, and their buffers (0.7 MB each) go to the next day's. Like every
  // archive let go, each is read to its end first, so that its hours count only once checked.
  const auto other_day = [&day_archives](const OpenArchive& a) {
    const std::string& path = a.archive->path();
    return IsDayArchive(path) &&
           std::find(day_archives.begin(), day_archives.end(), path) == day_archives.end();
  };
  for (const OpenArchive& open : archives_) {
    if (other_day(open)) ReadToItsEnd(*open.archive);
  }
  archives_.erase(std::remove_if(archives_.begin(), archives_.end(), other_day), archives_.end());
}

void HourLookup::CloseArchives() {
  for (const OpenArchive& open : archives_) ReadToItsEnd(*open.archive);
  archives_.clear();
  archives_month_.clear();
}

bool HourLookup::ArchivesChecked(uint64_t mark) const {
  // Archives are closed only once read to their ends; those of the mark are all older.
  return std::all_of(archives_.begin(), archives_.end(),
                     [mark](const OpenArchive& open) { return open.number >= mark; });
}

void HourLookup::Add(const FoundHour& hour, SumGrid& Summe) {
  // The file that a failure concerns is the hour's, or the archive that holds it.
  ConcerningFile(hour.archive != nullptr ? hour.archive->path() : hour.path, [&] {
    IoCheck(hour.failure);
    if (hour.archive != nullptr) {
      hour.archive->AddFound(readers_, Summe, hour.stamp);
    } else {
      AddHourFile(files_, hour.path, readers_, Summe, hour.stamp);
    }
  });
}

}  // namespace rwpm
