// The archives that a run has opened, each as the file it was when the run first opened it: the
// walk may read an archive again from its start, on another thread or after closing it, and must
// never mix the hours of one file with those of another put under the same name meanwhile.
#pragma once

#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/input_file.h"

namespace rwpm {

class SeenArchives {
 public:
  /// Notes the archive at `path` as `identity` the first time; raises EInOutError
  /// io_code::kFileCorrupt (a changed archive) when it was another file, or the same file otherwise
  /// written, before. Safe to call from every thread of the walk.
  void Confirm(const std::string& path, const FileIdentity& identity);

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, FileIdentity> first_;
};

}  // namespace rwpm
