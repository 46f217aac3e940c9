#include "platform/paths.h"

namespace rwpm {

char DirectorySeparator() { return '/'; }

bool IsDirectorySeparator(char c) { return c == '/'; }

// The names are the bytes as typed; the kernel counts them so too.
size_t PathLength(const std::string& path) { return path.size(); }

}  // namespace rwpm
