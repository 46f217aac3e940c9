/*
 * Holds each path to the identity first noted: emplace leaves an existing entry alone, and a
 * differing one raises after unlocking.
 */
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

}  // namespace rwpm
