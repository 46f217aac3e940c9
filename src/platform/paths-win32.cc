#include "platform/paths.h"

#include "platform/win32_text.h"

namespace rwpm {

char DirectorySeparator() { return '\\'; }

bool IsDirectorySeparator(char c) { return c == '\\' || c == '/'; }

// The file calls count UTF-16 characters. Text that is not UTF-8 can't be a name at all and is
// refused later as an invalid name; its bytes stand in for its length here.
size_t PathLength(const std::string& path) {
  std::wstring wide;
  return win32::Utf8ToWide(path, wide) ? wide.size() : path.size();
}

}  // namespace rwpm
