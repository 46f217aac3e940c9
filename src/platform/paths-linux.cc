#include "platform/path_length.h"

namespace rwpm {

// The names are the bytes as typed; the kernel counts them so too.
size_t PathLength(const std::string& path) { return path.size(); }

}  // namespace rwpm
