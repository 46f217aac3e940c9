/*
 * Sets up the process, answers a help or version request at once, and otherwise hands the console,
 * diagnostics, regional settings and today's day value to Run, whose result is the exit code.
 */
#include <new>

#include "core/calendar.h"
#include "diagnostics.h"
#include "platform/clock.h"
#include "platform/regional.h"
#include "platform/startup.h"
#include "platform/std_streams.h"
#include "run.h"
#include "session/console.h"
#include "usage.h"

int main(int argc, char** argv) {
  using namespace rwpm;
  // Set first, so that an allocation failing in the setup below already reaches OnNoMemory.
  std::set_new_handler(OnNoMemory);
  InitPlatform();
  StdStreams streams;
  Console con(streams, ConsoleEncoding::FromUser());
  switch (RequestOf(argc, argv)) {
    case Request::kHelp:
      return PrintUsage(con);
    case Request::kVersion:
      return PrintVersion(con);
    case Request::kRun:
      break;
  }
  StdError errors;
  Diagnostics diag(errors, ConsoleEncoding::FromUser());
  const RegionalSettings region = RegionalSettings::FromUser();
  return Run(con, diag, region, DayValueOf(LocalNow()));
}
