// On Windows the standard streams convert at the boundary (std_streams-win32.cc): the program
// hands them UTF-8 and gets UTF-8 from them, whatever the console's code pages are. So the
// console's character set, as the rest of the program sees it, is UTF-8 on this platform, and
// typed paths (Native bytes) are UTF-8 too, which is what the file calls expect.
#include "platform/console_encoding.h"

namespace rwpm {

ConsoleEncoding ConsoleEncoding::FromUser() { return Utf8(); }

void ConsoleEncoding::Append(std::string& out, std::string_view utf8) const { out.append(utf8); }

}  // namespace rwpm
