#include "hours/seen_archives.h"

#include "core/failure.h"

namespace rwpm {

void SeenArchives::Confirm(const std::string& path, const FileIdentity& identity) {
  bool same = true;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto seen = first_.emplace(path, identity);
    same = seen.first->second == identity;
  }
  if (!same) IoCheck(io_code::kFileCorrupt);
}

const MonthDays* SeenArchives::DaysOf(const FileSystem& files, const std::string& path) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto known = days_.find(path);
    if (known != days_.end()) return known->second ? &*known->second : nullptr;
  }
  // Read without the lock, so that the threads' other archives wait for no header; two threads
  // reading the same tar at once keep the first reading.
  std::unique_ptr<ReadFile> file;
  if (files.Open(path, file) != 0) return nullptr;
  FileIdentity identity;
  if (file->Identify(identity) != 0) return nullptr;
  Confirm(path, identity);
  std::optional<MonthDays> days = ReadMonthDays(*file);
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto kept = days_.emplace(path, std::move(days)).first;
  return kept->second ? &*kept->second : nullptr;
}

}  // namespace rwpm
