// The program's diagnostics on standard error: what a run's console lines and result leave
// unsaid, each line starting with the program's name. Standard output stays the dialogue's.
#pragma once

#include <string>
#include <string_view>

#include "core/failure.h"
#include "platform/console_encoding.h"
#include "platform/std_streams.h"
#include "session/console.h"
#include "walk/walk.h"

namespace rwpm {

class Diagnostics {
 public:
  Diagnostics(DiagnosticIo& io, ConsoleEncoding encoding)
      : io_(io), encoding_(std::move(encoding)) {}

  /// What every line of the program's own on standard error begins with.
  static constexpr std::string_view kPrefix = "rw_period_mean: ";

  /// A line kPrefix and the pieces (program text in UTF-8, or Native bytes).
  template <typename... Pieces>
  void Line(const Pieces&... pieces) {
    std::string out;
    Append(out, kPrefix);
    (Append(out, pieces), ...);
    io_.WriteLine(out);
  }

 private:
  void Append(std::string& out, std::string_view utf8) const { encoding_.Append(out, utf8); }
  static void Append(std::string& out, Native native) { out.append(native.bytes); }

  DiagnosticIo& io_;
  ConsoleEncoding encoding_;
};

/// After a run that wrote its result: how many of the period's hours were found, when some were
/// missing; when none was, that nothing was found under the archive root `Pfad` as typed. Nothing for
/// a period of no hours or one whose every hour was found. Returns the exit status: 2 when not
/// one hour of the period was found (the result holds nothing but zeros), else 0.
int ReportHours(const HourCounts& hours, const std::string& Pfad, Diagnostics& diag);

/// ReportHours for one of several results of a run, the hours of its own stretch: each line
/// names the result file `NameDatei` first, so that a script tells which stretch it is of.
int ReportHours(const HourCounts& hours, const std::string& Pfad, const std::string& NameDatei,
                Diagnostics& diag);

/// After the failure line of `failure`: the file or folder it concerns and why, when the failure
/// names one.
void ReportFailedFile(const Exception& failure, Diagnostics& diag);

}  // namespace rwpm
