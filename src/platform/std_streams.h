// Standard input and output. On Linux the bytes pass as they are; on Windows the program's UTF-8
// is converted to and from the console's code pages (std_streams-win32.cc).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace rwpm {

/// The console's two streams, as the dialogue sees them. Tests put a fake in their place.
class ConsoleIo {
 public:
  virtual ~ConsoleIo() = default;
  /// Writes all bytes; returns 0 or the I/O code of the failure.
  virtual int32_t Write(std::string_view bytes) = 0;
  /// Reads up to `capacity` bytes into `buffer`; sets `got` to 0 at the end of input. Returns 0 or
  /// the I/O code of the failure.
  virtual int32_t Read(char* buffer, size_t capacity, size_t& got) = 0;
};

/// The process's standard input and standard output.
class StdStreams final : public ConsoleIo {
 public:
  int32_t Write(std::string_view bytes) override;
  int32_t Read(char* buffer, size_t capacity, size_t& got) override;

  /// Writes ASCII bytes to standard output as they are, without converting them and without
  /// allocating memory: for a process that has none left. A failure is not reported.
  static void WriteUnconverted(std::string_view ascii);
};

/// Where the program's diagnostics go, line by line. Tests put a fake in its place.
class DiagnosticIo {
 public:
  virtual ~DiagnosticIo() = default;
  /// Writes `bytes` (in the console's character set) and the platform's line end. A failure is
  /// not reported: nothing is left to report it to.
  virtual void WriteLine(std::string_view bytes) = 0;
};

/// The process's standard error, converted as standard output is.
class StdError final : public DiagnosticIo {
 public:
  void WriteLine(std::string_view bytes) override;
  /// Writes a line of ASCII bytes and the platform's line end to standard error as they are,
  /// without allocating memory: for a process that has none left. A failure is not reported.
  static void WriteLineUnconverted(std::string_view ascii);
};

}  // namespace rwpm
