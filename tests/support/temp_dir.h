// A fresh directory per test, removed with everything in it afterwards.
#pragma once

#include <string>

namespace rwpm::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  /// The directory's path with a trailing "/", ready to be typed as a path answer.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

/// Writes `bytes` to `path`, creating missing parent directories.
void WriteFile(const std::string& path, const std::string& bytes);
/// The whole content of `path`; throws when it cannot be read.
std::string ReadFile(const std::string& path);

}  // namespace rwpm::test
