// The one place where Linux errno values become I/O codes.
//
// The program's users know the Windows codes of its messages, so errno values take the number of
// the Windows system error that means the same condition:
//
//   errno                     I/O code  condition
//   ENOENT                      2       no such file
//   ENOTDIR                     3       no such path (a component is not a directory)
//   EMFILE, ENFILE              4       too many open files
//   EACCES, EPERM, EISDIR       5       access denied (Windows denies opening a directory as a file)
//   EBADF                       6       invalid handle (a closed standard stream)
//   ENOMEM                      8       not enough memory
//   EROFS                      19       medium is write-protected
//   EBUSY, ETXTBSY             32       in use by another program
//   EEXIST                     80       file exists
//   EINVAL                     87       invalid parameter
//   EPIPE                     109       the pipe has been ended
//   ENOSPC                    112       disk full
//   ENAMETOOLONG              206       file name too long
//   EFBIG                     223       file too large for the file system (or the size limit)
//   ELOOP                    1921       too many levels of symbolic links
//   EIO                      1117       I/O device error
//   EDQUOT                   1295       disk quota exceeded
//   any other errno     10000 + errno   (the scheme Windows sockets use for errno values)
//
// So no errno without a Windows twin can print a message that names another condition: EIO is 5
// on Linux, but must never read "Dateizugriff verweigert".
#include "platform/os_error.h"

#include <cerrno>
#include <cstring>

namespace rwpm {

namespace {

struct Twin {
  int error_number;
  int32_t code;
};

// The table above. Where several errno values share a code, the first one's text is the one
// that SystemReason gives for the code.
constexpr Twin kTwins[] = {
    {ENOENT, 2},   {ENOTDIR, 3},  {EMFILE, 4},        {ENFILE, 4},   {EACCES, 5},
    {EPERM, 5},    {EISDIR, 5},   {EBADF, 6},         {ENOMEM, 8},   {EROFS, 19},
    {EBUSY, 32},   {ETXTBSY, 32}, {EEXIST, 80},       {EINVAL, 87},  {EPIPE, 109},
    {ENOSPC, 112}, {EFBIG, 223},  {ENAMETOOLONG, 206}, {ELOOP, 1921}, {EIO, 1117},
    {EDQUOT, 1295},
};
constexpr int32_t kOtherErrno = 10000;

}  // namespace

int32_t IoCodeFromSystemError(int error_number) {
  for (const Twin& twin : kTwins) {
    if (twin.error_number == error_number) return twin.code;
  }
  return kOtherErrno + error_number;
}

int32_t IoCodeInvalidName() { return 123; }

std::string SystemReason(int32_t code) {
  int error_number = code > kOtherErrno ? code - kOtherErrno : 0;
  for (const Twin& twin : kTwins) {
    if (twin.code == code) {
      error_number = twin.error_number;
      break;
    }
  }
  if (code == IoCodeInvalidName()) error_number = EINVAL;
  if (error_number == 0) return "";
  // In the language of the user's messages (LC_MESSAGES), in the locale's character set.
  char buffer[256];
  return strerror_r(error_number, buffer, sizeof buffer);
}

}  // namespace rwpm
