// The program's diagnostics on standard error: what a run's console lines and result leave
// unsaid, each line starting with the program's name. Standard output stays the dialogue's.
#pragma once

#include <string>
#include <string_view>

#include "core/failure.h"
#include "dialogue.h"
#include "options.h"
#include "platform/console_encoding.h"
#include "platform/std_streams.h"
#include "raster_writer.h"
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
/// missing; when none was, that nothing was found under the archive root `Pfad` as typed.
/// Nothing for a period of no hours or one whose every hour was found. Returns the exit status: 2 when not
/// one hour of the period was found (the result holds nothing but zeros), else 0.
int ReportHours(const HourCounts& hours, const std::string& Pfad, Diagnostics& diag);

/// ReportHours for one of several results of a run, the hours of its own stretch: each line
/// names the result file `NameDatei` first, so that a script tells which stretch it is of.
int ReportHours(const HourCounts& hours, const std::string& Pfad, const std::string& NameDatei,
                Diagnostics& diag);

/// After a run that wrote its result: ReportHours, and what else makes the result other than meant:
/// an end date before the start (nothing averaged: status 2), a year below 1000 when no hour was
/// found (the year is taken as typed), and a result of nothing but zeros that replaced an older
/// file of its name. Returns the exit status: 2 when nothing was averaged, else 0.
int ReportResult(const RunRequest& request, const HourCounts& hours,
                 const WrittenResult& written, Diagnostics& diag);

/// After a result of nothing but zeros was written: that it replaced an older file of its name,
/// if it did.
void ReportZerosOverOlder(const WrittenResult& written, Diagnostics& diag);

/// After the dialogue: a path that is empty because the input ended before it.
void ReportEndedInput(const DialogueLog& log, Diagnostics& diag);

/// Before the walk of a dialogue's run: the result `NameDatei` whose folder is missing or no
/// folder, so that the run will fail when it writes.
void ReportMissingResultFolder(const std::string& NameDatei, Diagnostics& diag);

/// After the failure line of `failure`: the file or folder it concerns and why, when the failure
/// names one.
void ReportFailedFile(const Exception& failure, Diagnostics& diag);

/// After the failure line of a failure of the dialogue (`log` not done): the answer that failed
/// it, quoted with its prompt, or the impossible date with its numbers; nothing for a failure of
/// the console itself.
void ReportFailedAnswer(const Exception& failure, const DialogueLog& log, Diagnostics& diag);

/// Arguments that ask for nothing the program does: what is wrong, and how it is called.
void ReportUsageError(const UsageError& error, Diagnostics& diag);

}  // namespace rwpm
