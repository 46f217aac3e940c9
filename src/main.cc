/*
 * Sets up the platform and the streams, turns the arguments into a request, and either answers
 * that at once or starts the run. Requests for help or the version and usage errors return before
 * the regional settings and the clock are read. Given and typed answers both end in the same call
 * of Run, with `mode` telling them apart.
 */
#include <new>

#include "core/calendar.h"
#include "diagnostics.h"
#include "options.h"
#include "platform/arguments.h"
#include "platform/clock.h"
#include "platform/regional.h"
#include "platform/startup.h"
#include "platform/std_streams.h"
#include "run.h"
#include "session/console.h"
#include "session/given_answers.h"
#include "usage.h"

int main(int argc, char** argv) {
  using namespace rwpm;
  std::set_new_handler(OnNoMemory);
  InitPlatform();
  StdStreams streams;
  StdError errors;
  Diagnostics diag(errors, ConsoleEncoding::FromUser());
  const Invocation call = InvocationOf(ProgramArguments(argc, argv));
  // The options' answers go through the very dialogue that typed ones do: the same lines, the same
  // checks, nothing read from standard input.
  GivenAnswers given(streams, AnswerLines(call.answers));
  RunMode mode;
  mode.answers_given = call.request == Request::kOptions;
  mode.each = call.answers.each;
  // The cast gives both branches one type; `given` and `streams` are declared earlier and so
  // outlive `con`.
  Console con(mode.answers_given ? static_cast<ConsoleIo&>(given) : streams,
              ConsoleEncoding::FromUser());
  switch (call.request) {
    case Request::kHelp:
      return PrintUsage(con);
    case Request::kVersion:
      return PrintVersion(con);
    case Request::kUsageError:
      ReportUsageError(call.error, diag);
      return kUsageStatus;
    case Request::kOptions:
    case Request::kDialogue:
      break;
  }
  const RegionalSettings region = RegionalSettings::FromUser();
  return Run(con, diag, region, DayValueOf(LocalNow()), mode);
}
