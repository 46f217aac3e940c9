/*
 * Turns the argument list into one request, and the answers in it into the lines that the dialogue
 * reads. InvocationOf first looks for a request for help or the version, then collects the raw
 * text of each option, and only once the required ones are all there converts and checks them. The
 * first fault found ends the work through Refused, so answers marked as kOptions have passed every
 * check here.
 */
#include "options.h"

#include <cstddef>
#include <optional>
#include <string_view>

#include "core/calendar.h"
#include "core/failure.h"
#include "platform/paths.h"

namespace rwpm {

namespace {

// The options that take a value, in the order the usage text names them.
enum Option { kStart, kEnd, kRw, kOut, kEach, kOptionCount };
// In the order of Option, since OptionNamed casts the index found here to the enum.
constexpr std::string_view kOptionNames[kOptionCount] = {"--start", "--end", "--rw", "--out",
                                                         "--each"};

std::optional<Option> OptionNamed(std::string_view name) {
  for (int o = 0; o < kOptionCount; ++o) {
    if (kOptionNames[o] == name) return static_cast<Option>(o);
  }
  return std::nullopt;
}

Invocation Refused(std::string argument, std::string reason) {
  Invocation call;
  call.request = Request::kUsageError;
  call.error = {std::move(argument), std::move(reason)};
  return call;
}

// Empty text is refused too, so that NumberOf gets at least one digit.
bool IsDigits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return !text.empty();
}

// Checks nothing itself: it relies on IsDigits and on DateOf's fixed widths, at most four digits,
// which keep the value far from overflow.
int NumberOf(std::string_view digits) {
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

// YYYY-MM-DD, digits only; whether the date exists is judged apart.
std::optional<DateAnswer> DateOf(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const std::string_view year = text.substr(0, 4), month = text.substr(5, 2), day = text.substr(8);
  if (!IsDigits(year) || !IsDigits(month) || !IsDigits(day)) return std::nullopt;
  return DateAnswer{NumberOf(year), NumberOf(month), NumberOf(day)};
}

// EncodeDate is the judge of whether a date exists, and its exception becomes an empty result. The
// casts lose nothing, as DateOf yields 0 to 9999.
std::optional<double> DayValueOf(const DateAnswer& date) {
  try {
    return EncodeDate(static_cast<uint16_t>(date.Jahr), static_cast<uint16_t>(date.Monat),
                      static_cast<uint16_t>(date.Tag));
  } catch (const EConvertError&) {
    return std::nullopt;
  }
}

// A line end would end the answer early and a Ctrl+Z the input: the dialogue could not be given
// this path.
bool IsAnswerable(std::string_view path) {
  return path.find_first_of("\r\n\x1a") == std::string_view::npos;
}

// `path` must not be empty, as back() needs a last character; InvocationOf refuses an empty one
// before it calls this.
std::string AsDirectory(std::string path) {
  if (!IsDirectorySeparator(path.back())) path += DirectorySeparator();
  return path;
}

}  // namespace

Invocation InvocationOf(const std::vector<std::string>& arguments) {
  // A pass of its own, ahead of all checks, so that help is given even beside faulty arguments, or
  // where the word stands as an option's value, as in "--rw -h".
  for (const std::string& argument : arguments) {
    if (argument == "--help" || argument == "-h") return Invocation{Request::kHelp, {}, {}};
    if (argument == "--version") return Invocation{Request::kVersion, {}, {}};
  }
  if (arguments.empty()) return Invocation{};

  std::optional<std::string> values[kOptionCount];
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // The first "=" splits, so "--rw=a=b" gives the value "a=b". Without one, `equals` is npos and
    // substr takes the whole argument as the name.
    const size_t equals = argument.find('=');
    const std::optional<Option> option = OptionNamed(std::string_view(argument).substr(0, equals));
    if (!option) return Refused(argument, "unbekanntes Argument");
    std::string value;
    if (equals != std::string::npos) {
      value = argument.substr(equals + 1);
    } else if (i + 1 < arguments.size() && arguments[i + 1].rfind("--", 0) != 0) {
      value = arguments[++i];
    } else {
      return Refused(argument, "ohne Wert");
    }
    // An empty value, as from "--rw=", counts as given here and is refused further down.
    if (values[*option]) return Refused(argument, "mehr als einmal angegeben");
    values[*option] = std::move(value);
  }

  std::string missing;
  // kEach is left out: without it the answers keep StretchUnit::kWhole. All the missing names are
  // gathered for one message.
  for (Option o : {kStart, kEnd, kRw, kOut}) {
    if (values[o]) continue;
    if (!missing.empty()) missing += ", ";
    missing += kOptionNames[o];
  }
  if (!missing.empty()) {
    return Refused("", "--start, --end, --rw und --out kommen zusammen; es fehlt " + missing);
  }

  Invocation call;
  call.request = Request::kOptions;
  OptionAnswers& answers = call.answers;
  if (const std::optional<std::string>& each = values[kEach]) {
    if (*each == "day") {
      answers.each = StretchUnit::kDay;
    } else if (*each == "month") {
      answers.each = StretchUnit::kMonth;
    } else if (*each == "year") {
      answers.each = StretchUnit::kYear;
    } else {
      return Refused("--each " + *each, "erlaubt sind day, month und year");
    }
  }
  // Indexed by kStart and kEnd, which must therefore stay the first two of Option.
  double day_values[2] = {};
  for (Option o : {kStart, kEnd}) {
    const std::string shown = std::string(kOptionNames[o]) + " " + *values[o];
    const std::optional<DateAnswer> date = DateOf(*values[o]);
    if (!date) return Refused(shown, "ein Datum hat die Form JJJJ-MM-TT");
    const std::optional<double> day_value = DayValueOf(*date);
    if (!day_value) return Refused(shown, "dieses Datum gibt es nicht");
    (o == kStart ? answers.start : answers.end) = *date;
    day_values[o] = *day_value;
  }
  // Equal dates are refused as well, since with the end excluded they would leave no day;
  // 2005-06-01 to 2005-06-02 is one day.
  if (day_values[kEnd] <= day_values[kStart]) {
    return Refused(
        "--end " + *values[kEnd],
        "das End-Datum muss nach dem Start-Datum liegen (es zählt selbst nicht mehr mit)");
  }
  for (Option o : {kRw, kOut}) {
    const std::string& path = *values[o];
    const std::string shown = std::string(kOptionNames[o]) + " " + path;
    if (path.empty()) return Refused(shown, "ohne Ordner");
    if (!IsAnswerable(path)) return Refused(shown, "ein Ordner mit einem Zeilenende oder Strg+Z");
    (o == kRw ? answers.Pfad : answers.ZielPfad) = AsDirectory(path);
  }
  return call;
}

std::string AnswerLines(const OptionAnswers& answers) {
  std::string lines;
  for (const DateAnswer& date : {answers.start, answers.end}) {
    for (int number : {date.Jahr, date.Monat, date.Tag}) lines += std::to_string(number) + "\n";
  }
  return lines + answers.Pfad + "\n" + answers.ZielPfad + "\n";
}

}  // namespace rwpm
