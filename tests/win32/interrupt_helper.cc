// Started at a console by console_win32.py: opens the result file given as its argument, writes a
// little, lists the directory, then presses Ctrl+C on its own console. The system's handling must
// end it there, after the program's handler has removed the temporary file.
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/output_file.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  rwpm::OutputFile fi;
  if (fi.Open(argv[1]) != 0 || fi.Write("partial", 7) != 0) {
    std::printf("could not open %s\r\n", argv[1]);
    return 2;
  }
  std::printf("writing\r\n");
  std::fflush(stdout);
  GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
  Sleep(10000);
  std::printf("not ended by Ctrl+C\r\n");
  return 3;
}
