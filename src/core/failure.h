// The failures a run can meet. Each is raised where it happens and reported once, by Run, as
// "<ClassName>: <Message>". Class names and messages are part of the program's output.
#pragma once

#include <cstdint>
#include <new>
#include <string>

namespace rwpm {

class Exception {
 public:
  explicit Exception(std::string message) : Message(std::move(message)) {}
  virtual ~Exception() = default;
  /// The name of the object's own class, never that of a base.
  virtual const char* ClassName() const { return "Exception"; }

  std::string Message;  // UTF-8
};

/// A console or file operation failed; ErrorCode is the I/O code (see InOutMessage). The failure
/// line shows only the message; the file it concerns and why are told on standard error.
class EInOutError : public Exception {
 public:
  explicit EInOutError(int32_t code);
  const char* ClassName() const override { return "EInOutError"; }

  int32_t ErrorCode;
  std::string Datei;  // the file or folder concerned (as the run names it), or none
  std::string Grund;  // why, in UTF-8, where the code alone can't tell it; else the code's reason
};

class EConvertError : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "EConvertError"; }
};

/// The memory that the run needs can't be had (the standard library's std::bad_alloc).
class EOutOfMemory : public Exception {
 public:
  static constexpr char kClassName[] = "EOutOfMemory";
  static constexpr char kMessage[] = "Zu wenig Arbeitsspeicher";
  EOutOfMemory() : Exception(kMessage) {}
  const char* ClassName() const override { return kClassName; }
};

class EExternal : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "EExternal"; }
};

class EMathError : public EExternal {
 public:
  using EExternal::EExternal;
  const char* ClassName() const override { return "EMathError"; }
};

class EInvalidOp : public EMathError {
 public:
  EInvalidOp() : EMathError("Ungültige Gleitkommaoperation") {}
  const char* ClassName() const override { return "EInvalidOp"; }
};

class EZeroDivide : public EMathError {
 public:
  EZeroDivide() : EMathError("Gleitkommadivision durch Null") {}
  const char* ClassName() const override { return "EZeroDivide"; }
};

class EOverflow : public EMathError {
 public:
  EOverflow() : EMathError("Gleitkommaüberlauf") {}
  const char* ClassName() const override { return "EOverflow"; }
};

/// I/O codes of the program's own, beside the system codes of platform/os_error.h.
namespace io_code {
constexpr int32_t kOk = 0;
constexpr int32_t kFileNotFound = 2;
constexpr int32_t kPathNotFound = 3;  // also: a file name longer than 259 characters
constexpr int32_t kTooManyOpenFiles = 4;
constexpr int32_t kAccessDenied = 5;
constexpr int32_t kDataError = 23;     // compressed data that is damaged or cut short
constexpr int32_t kReadPastEnd = 100;
constexpr int32_t kOutOfMemory = 101;
constexpr int32_t kInvalidNumber = 106;
constexpr int32_t kFileCorrupt = 1392;  // an archive whose framing is damaged or cut short, or
                                        // that changed during the run
// An HDF5 hour that must not be added: the library can't read the file (a damaged structure or
// chunk, no HDF5 signature); its content is not RW as the program adds it (Conventions, product,
// quantity, data type and size, gain and offset); its grid is not one the program maps; its end
// time is not the hour its name says.
constexpr int32_t kHdf5Damaged = 130;
constexpr int32_t kHdf5NotRw = 131;
constexpr int32_t kHdf5Grid = 132;
constexpr int32_t kHdf5OtherHour = 133;
// A binary hour whose header names a grid that the program can't place on the product's (neither
// the product's 900 x 900 nor the climatology's 1100 x 900).
constexpr int32_t kBinaryGrid = 134;
// An hour kept as an ESRI ASCII grid whose header is not the product's grid, or whose values are
// not that grid's cells (core/ascii_hour.h).
constexpr int32_t kAsciiGrid = 135;
}  // namespace io_code

/// The German message for an I/O code; codes without a text of their own give "E/A-Fehler <code>".
std::string InOutMessage(int32_t code);

/// Why a file operation failed, in UTF-8, for the program's own codes and for "no such path";
/// nullptr for the other codes, whose reason the system tells (SystemReason).
const char* OwnReason(int32_t code);

/// Runs `step`; an EInOutError from it that names no file yet is given `Datei`, the file that the
/// caller knows it concerns. An inner step that knows better has named its own file already.
template <typename Step>
decltype(auto) ConcerningFile(const std::string& Datei, Step&& step) {
  try {
    return step();
  } catch (EInOutError& e) {
    if (e.Datei.empty()) e.Datei = Datei;
    throw;
  }
}

/// The I/O check that follows every console or file statement: raises EInOutError for a nonzero
/// code and does nothing for 0. A reader that found no memory (io_code::kOutOfMemory) raises
/// std::bad_alloc instead, as operator new would: a lack of memory is the same failure wherever
/// it is met, and a thread walking ahead leaves its segment to the run's thread for it.
inline void IoCheck(int32_t code) {
  if (code == io_code::kOutOfMemory) throw std::bad_alloc();
  if (code != io_code::kOk) throw EInOutError(code);
}

}  // namespace rwpm
