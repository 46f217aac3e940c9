// Operating-system error numbers as the program's I/O codes.
#pragma once

#include <cstdint>
#include <string>

namespace rwpm {

/// The I/O code that the user sees for a system error number of this platform (errno on Linux,
/// GetLastError() on Windows). Conditions that have a text of their own (no such file, no such
/// path, too many open files, access denied) get its code; everything else gets a code that can
/// only show as "E/A-Fehler <code>". Never 0.
int32_t IoCodeFromSystemError(int error_number);

/// The I/O code for an invalid file name (such as one holding a NUL character).
int32_t IoCodeInvalidName();

/// The system's own text for the condition of a system's I/O code, in the user's language and
/// the console's character set; "" for a code that no system condition has.
std::string SystemReason(int32_t code);

}  // namespace rwpm
