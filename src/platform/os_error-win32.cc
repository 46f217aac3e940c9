// Windows system error codes are the program's I/O codes as they come: the messages were written
// for them (2 no such file, 3 no such path, 4 too many open files, 5 access denied, and the rest
// as "E/A-Fehler <code>", such as 32 for a file in use or 112 for a full disk).
#include "platform/os_error.h"

#include <windows.h>

namespace rwpm {

int32_t IoCodeFromSystemError(int error_number) {
  // A call that failed without setting its error still failed.
  return error_number != 0 ? static_cast<int32_t>(error_number) : ERROR_GEN_FAILURE;
}

int32_t IoCodeInvalidName() { return ERROR_INVALID_NAME; }

}  // namespace rwpm
