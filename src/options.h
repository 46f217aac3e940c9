// What the program's arguments ask for: the dialogue, its answers given as options, the usage or
// the version.
#pragma once

#include <string>
#include <vector>

#include "core/period.h"

namespace rwpm {

enum class Request {
  kDialogue,    // no argument: the answers are typed or piped in
  kOptions,     // --start, --end, --rw and --out give the answers
  kHelp,        // --help or -h
  kVersion,     // --version
  kUsageError,  // arguments that ask for nothing the program does
};

/// A date as the dialogue asks for it.
struct DateAnswer {
  int Jahr = 0;
  int Monat = 0;
  int Tag = 0;
};

/// The dialogue's answers as the options give them.
struct OptionAnswers {
  DateAnswer start;        // --start
  DateAnswer end;          // --end, excluded
  std::string Pfad;        // --rw, ending with a directory separator
  std::string ZielPfad;    // --out, ending with a directory separator
  StretchUnit each = StretchUnit::kWhole;  // --each
};

/// What is wrong with the arguments: the argument (console bytes; empty when none is to blame)
/// and why (UTF-8).
struct UsageError {
  std::string argument;
  std::string reason;
};

struct Invocation {
  Request request = Request::kDialogue;
  OptionAnswers answers;  // for kOptions
  UsageError error;       // for kUsageError
};

/// What `arguments` (those after the program's name) ask for. --help, -h or --version anywhere
/// asks for that, the first of them. Else the four options --start YYYY-MM-DD, --end YYYY-MM-DD,
/// --rw DIR and --out DIR come together (each once, its value as the next argument or after
/// "="), with --each day|month|year beside them if at all; the end must be after the start,
/// and both dates must exist. A directory without a final separator gets one (on Windows "\" or
/// "/" counts). Any other argument, or a path that holds a line end or a Ctrl+Z (it could not be
/// an answer of the dialogue), is a usage error.
Invocation InvocationOf(const std::vector<std::string>& arguments);

/// The dialogue's eight answers for `answers`, one a line, as a script pipes them in: the dates
/// as numbers, year first, then the two paths.
std::string AnswerLines(const OptionAnswers& answers);

}  // namespace rwpm
