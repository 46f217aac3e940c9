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

namespace rwpm {

int32_t IoCodeFromSystemError(int error_number) {
  switch (error_number) {
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EISDIR: return 5;
    case EBADF: return 6;
    case ENOMEM: return 8;
    case EROFS: return 19;
    case EBUSY:
    case ETXTBSY: return 32;
    case EEXIST: return 80;
    case EINVAL: return 87;
    case EPIPE: return 109;
    case ENOSPC: return 112;
    case ENAMETOOLONG: return 206;
    case EFBIG: return 223;
    case ELOOP: return 1921;
    case EIO: return 1117;
    case EDQUOT: return 1295;
    default: return 10000 + error_number;
  }
}

int32_t IoCodeInvalidName() { return 123; }

}  // namespace rwpm
