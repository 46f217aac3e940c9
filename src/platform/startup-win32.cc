#include "platform/startup.h"

#include <windows.h>

namespace rwpm {

void InitPlatform() {
  // A path on a drive without a medium must fail with its error code, not stop the run with a
  // message box that a piped run never answers.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // Nothing else: a closed pipe on standard output is a failed write on Windows (no signal), the
  // standard streams are written through their handles (no C runtime text mode), and Ctrl+C keeps
  // the system's handling, which ends the process. The heap needs no limit of its arenas (the
  // C runtime's one heap serves every thread), nor the threads' stacks a size: Windows commits a
  // stack's pages only as they are used.
}

void GiveBackFreedMemory() {}

}  // namespace rwpm
