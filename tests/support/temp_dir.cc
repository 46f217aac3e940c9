/*
 * Creates a uniquely named directory for a test and removes it in the destructor, and reads and
 * writes whole files in binary mode, so that "\r\n" and zero bytes survive unchanged.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace rwpm::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "rwpm-test-XXXXXX").string();
  // mkdtemp replaces the X's in the string itself, so `pattern` holds the real name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = pattern + "/";
}

TempDir::~TempDir() {
  // A destructor must not throw, so errors go to `ec` and are dropped.
  std::error_code ec;
  // Tests may leave read-only parts behind; make them removable first.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // A directory gets its permissions while the iterator stands on it, before increment tries to
    // open it.
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(path_, ec);
}

void WriteFile(const std::string& path, const std::string& bytes) {
  const auto parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace rwpm::test
