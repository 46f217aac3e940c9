#include "hours/hour_lookup.h"

#include <algorithm>

#include "core/failure.h"

namespace rwpm {

namespace {

bool IsFile(const FileSystem& files, const std::string& path) {
  return files.Look(path) == PathKind::kRegular;
}

// The key that a lookup holds an archive by: its path, and for a daily archive read alone out of
// it the day's name (`day_name`, "" for none) after a NUL, which no path holds.
std::string ArchiveKey(const std::string& path, const std::string& day_name) {
  return day_name.empty() ? path : path + '\0' + day_name;
}

bool IsDailyStore(HourStore store) {
  return store == HourStore::kDayArchive || store == HourStore::kAsciiDayArchive;
}

// The keys of every daily archive that hour `i_Stunde` of `place` may lie in.
std::vector<std::string> DayArchives(const HourPlace& place, int i_Stunde) {
  std::vector<std::string> keys;
  for (HourPlaces at(place, i_Stunde); at.Next();) {
    if (IsDailyStore(at->store)) keys.push_back(at->path);
    if (!at->day_member.empty()) keys.push_back(ArchiveKey(at->path, at->day_member));
  }
  return keys;
}

// Reads `archive` to its end: damage found there names the archive, since the walk's last line
// may be another file's by then.
void ReadToItsEnd(MonthArchive& archive) {
  ConcerningFile(archive.path(), [&] { archive.ReadToEnd(); });
}

}  // namespace

HourProbe ProbeStore(const FileSystem& files, const HourPlace& place, int i_Stunde,
                     SeenArchives* seen) {
  SeenArchives own_seen;
  SeenArchives& archives = seen != nullptr ? *seen : own_seen;
  for (HourPlaces at(place, i_Stunde); at.Next();) {
    if (!IsFile(files, at->path)) continue;
    if (at->day_member.empty()) return {at->store, at->radklim};
    const MonthDays* days = nullptr;
    try {
      days = archives.DaysOf(files, at->path);
    } catch (const EInOutError&) {
      // Changed since it was first read: the lookup reports it as the month's archive.
    }
    if (days == nullptr) return {at->store, at->radklim};
    if (days->Find(at->day_member) != nullptr) return {HourStore::kDaysOfMonth, false};
  }
  return {};
}

std::optional<FoundHour> HourLookup::Find(const HourPlace& place, int i_Stunde) {
  bool days_dropped = false;
  // A walk asks for a day's hours together, the next day's after them: the daily archives of
  // other days are done with once one of this day's may be read.
  const auto drop_other_days = [&] {
    if (!days_dropped) DropOtherDays(DayArchives(place, i_Stunde));
    days_dropped = true;
  };
  for (HourPlaces at(place, i_Stunde); at.Next();) {
    std::optional<FoundHour> found;
    switch (at->store) {
      case HourStore::kMonthArchive:
        ToMonth(place);
        if (at->day_member.empty()) {
          found = FindInArchive(*at);
        } else {
          drop_other_days();
          found = FindInDays(*at);
        }
        break;
      case HourStore::kDayArchive:
      case HourStore::kAsciiDayArchive:
        drop_other_days();
        found = FindInArchive(*at);
        break;
      default:
        if (IsFile(files_, at->path)) found = FoundHour{at->path, at->path};
        break;
    }
    if (found) {
      found->stamp = at->stamp;
      found->kind = at->kind;
      return found;
    }
  }
  return std::nullopt;
}

MonthArchive& HourLookup::Archive(const std::string& path, const DayMember* day) {
  const std::string key = ArchiveKey(path, day != nullptr ? day->name : std::string());
  for (const HeldArchive& held : archives_) {
    if (held.key == key) return *held.archive;
  }
  // A month has six candidates, of which one is met as a rule, and the HDF5 hours a daily archive
  // each: those of days gone by are closed, and read again only if an hour asks for them once
  // more.
  constexpr size_t kOpenArchives = 4;
  if (archives_.size() == kOpenArchives) {
    ReadToItsEnd(*archives_.front().archive);
    archives_.erase(archives_.begin());
  }
  std::unique_ptr<MonthArchive> archive =
      day != nullptr ? std::make_unique<MonthArchive>(files_, path, seen_, *day, bzip2_archives_)
                     : std::make_unique<MonthArchive>(files_, path, seen_, bzip2_archives_);
  const bool daily = day != nullptr || IsDayArchive(path);
  archives_.push_back(HeldArchive{key, daily, std::move(archive), opened_});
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
  return FindIn(Archive(at.path), at);
}

std::optional<FoundHour> HourLookup::FindInDays(const PlaceOfHour& at) {
  if (!IsFile(files_, at.path)) return std::nullopt;
  const MonthDays* days = nullptr;
  try {
    days = seen_.DaysOf(files_, at.path);
  } catch (const EInOutError& e) {
    return FoundHour{ArchiveLine(at.path, "", at.members.front()), at.path, nullptr, e.ErrorCode};
  }
  if (days == nullptr) return FindIn(Archive(at.path), at);
  const DayMember* day = days->Find(at.day_member);
  if (day == nullptr) return std::nullopt;
  return FindIn(Archive(at.path, day), at);
}

std::optional<FoundHour> HourLookup::FindIn(MonthArchive& archive, const PlaceOfHour& at) {
  try {
    if (auto line = archive.Find(at.members)) return FoundHour{*line, "", &archive};
  } catch (const EInOutError& e) {
    const std::string within = archive.day() ? archive.day()->name : "";
    return FoundHour{ArchiveLine(at.path, within, at.members.front()), "", &archive, e.ErrorCode};
  }
  return std::nullopt;
}

void HourLookup::DropOtherDays(const std::vector<std::string>& day_archives) {
  // The daily archives of other days are done with, and their buffers (0.7 MB each) go to the
  // next day's. Like every archive let go, each is read to its end first, so that its hours count
  // only once checked.
  const auto other_day = [&day_archives](const HeldArchive& held) {
    return held.daily &&
           std::find(day_archives.begin(), day_archives.end(), held.key) == day_archives.end();
  };
  for (const HeldArchive& held : archives_) {
    if (other_day(held)) ReadToItsEnd(*held.archive);
  }
  archives_.erase(std::remove_if(archives_.begin(), archives_.end(), other_day), archives_.end());
}

void HourLookup::CloseArchives() {
  for (const HeldArchive& held : archives_) ReadToItsEnd(*held.archive);
  archives_.clear();
  archives_month_.clear();
}

bool HourLookup::ArchivesChecked(uint64_t mark) const {
  // Archives are closed only once read to their ends; those of the mark are all older.
  return std::all_of(archives_.begin(), archives_.end(),
                     [mark](const HeldArchive& held) { return held.number >= mark; });
}

void HourLookup::Add(const FoundHour& hour, SumGrid& Summe) {
  // The file that a failure concerns is the hour's, or the archive that holds it.
  ConcerningFile(hour.archive != nullptr ? hour.archive->path() : hour.path, [&] {
    IoCheck(hour.failure);
    if (hour.archive != nullptr) {
      hour.archive->AddFound(readers_, Summe, hour.stamp, hour.kind);
    } else {
      AddHourFile(files_, hour.path, readers_, Summe, hour.stamp, hour.kind);
    }
  });
}

}  // namespace rwpm
