// The archives that a run has opened, each as the file it was when the run first opened it: the
// walk may read an archive again from its start, on another thread or after closing it, and must
// never mix the hours of one file with those of another put under the same name meanwhile.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "hours/month_days.h"
#include "platform/file_system.h"
#include "platform/input_file.h"

namespace rwpm {

class SeenArchives {
 public:
  /// Notes the archive at `path` as `identity` the first time; raises EInOutError
  /// io_code::kFileCorrupt (a changed archive) when it was another file, or the same file otherwise
  /// written, before. Safe to call from every thread of the walk.
  void Confirm(const std::string& path, const FileIdentity& identity);

  /// The days of the month's tar at `path` of `files` (ReadMonthDays), read once for the run from
  /// the file that Confirm holds it to; nothing when it is no tar of days or can't be opened (the
  /// month's archive is then read as any other, which reports why). Raises what Confirm raises.
  /// Safe to call from every thread of the walk; what it gives lasts as long as this.
  const MonthDays* DaysOf(const FileSystem& files, const std::string& path);

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, FileIdentity> first_;
  std::unordered_map<std::string, std::optional<MonthDays>> days_;
};

}  // namespace rwpm
