// The dialogue's answers given as options: what they are read as, that a run given them prints
// and writes exactly what the same answers piped in do, the arguments refused as a usage error,
// and the result folder judged before the walk.
#include "options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/child_process.h"
#include "support/program.h"
#include "support/python_model.h"
#include "support/real_day.h"
#include "support/rw_files.h"
#include "support/shell.h"
#include "support/temp_dir.h"

namespace rwpm {
namespace {

using test::Quoted;
using test::ReadFile;

// The period and folders go in unchecked and unchanged, each value as an argument of its own after
// its option, so a case can pass a bad date or an empty folder through here. The `--name=value`
// form has to be written out by hand.
std::vector<std::string> Options(const std::string& start, const std::string& end,
                                 const std::string& rw, const std::string& out) {
  return {"--start", start, "--end", end, "--rw", rw, "--out", out};
}

// Parses in this process, without starting the program: InvocationOf turns the arguments into a
// request, and AnswerLines writes its answers as eight lines: year, month and day of the start,
// the same of the end, then the two folders. Numbers lose their leading zeros (08 becomes 8) and a
// folder without a final / gains one.
TEST(Options, ReadAsTheDialoguesAnswers) {
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    std::string answers;  // AnswerLines
    // kWhole is expected wherever a row gives no --each.
    StretchUnit each;
  } rows[] = {
      {"in the usage's order", Options("2014-08-03", "2014-08-11", "/a/rw/", "/a/out/"),
       "2014\n8\n3\n2014\n8\n11\n/a/rw/\n/a/out/\n", StretchUnit::kWhole},
      {"a folder without its final /", Options("2014-08-03", "2014-09-01", "rw", "out dir"),
       "2014\n8\n3\n2014\n9\n1\nrw/\nout dir/\n", StretchUnit::kWhole},
      {"any order, values after =, --each",
       {"--out=o/", "--each", "month", "--rw=r", "--end=2015-01-01", "--start", "2014-12-31"},
       "2014\n12\n31\n2015\n1\n1\nr/\no/\n", StretchUnit::kMonth},
      {"a leap day, --each day", [] {
         // A lambda called on the spot, since the row needs the vector from Options with two more
         // arguments appended inside an initializer.
         auto a = Options("2016-02-29", "2016-03-01", "r/", "o/");
         a.insert(a.end(), {"--each", "day"});
         return a;
       }(),
       "2016\n2\n29\n2016\n3\n1\nr/\no/\n", StretchUnit::kDay},
      {"a year below 1000, --each year", {"--each=year", "--start", "0014-08-03", "--end",
                                          "0015-08-03", "--rw", "r/", "--out", "o/"},
       "14\n8\n3\n15\n8\n3\nr/\no/\n", StretchUnit::kYear},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const Invocation call = InvocationOf(row.arguments);
    // Stops at a refused row, because the answers below mean something only for Request::kOptions;
    // the message shows what the parser objected to.
    ASSERT_EQ(call.request, Request::kOptions) << call.error.argument << ": " << call.error.reason;
    EXPECT_EQ(AnswerLines(call.answers), row.answers);
    EXPECT_EQ(call.answers.each, row.each);
  }
  // No arguments at all is not an error but the request for the dialogue.
  EXPECT_EQ(InvocationOf({}).request, Request::kDialogue);
}

// The real-day forms, packed into the archive root `R` from the plain hours in `S`.
struct Form {
  // Also the source of the test's name, and compared with "HDF5 hours" in the test to find the
  // form that needs Python, so that text must be changed in both places.
  const char* what;
  // Written YYYY-MM-DD with leading zeros, as the test cuts year, month and day out at fixed
  // positions. The end day itself is not part of the period.
  std::string start, end;  // the period
  // S and R both end in /, and R does not exist yet when this is called, so each form makes the
  // folders it fills. `work` is the test's own folder, for helper files that belong to neither.
  std::function<void(const std::string& S, const std::string& R, const std::string& work)> make;
};

// Building the list packs nothing; the work waits in the lambdas. That lets it be called while the
// suite is being instantiated, for the number of forms and their names, and again in the test.
std::vector<Form> Forms() {
  return {
      {"plain hours", "2022-10-18", "2022-10-19",
       [](const std::string& S, const std::string& R, const std::string&) {
         // The * stands outside the quotes so that the shell expands it, while the folder before
         // it stays protected.
         test::Shell("mkdir -p " + Quoted(R + "2022/10") + " && cp " + Quoted(S) + "* " +
                     Quoted(R + "2022/10/"));
       }},
      {"a monthly tar.gz", "2022-10-17", "2022-10-20",
       [](const std::string& S, const std::string& R, const std::string&) {
         // Changing into S first gives the archive bare file names without a folder in front. R is
         // used after the cd, so a relative one would be looked up from S.
         test::Shell("mkdir -p " + Quoted(R + "2022") + " && cd " + Quoted(S) + " && tar -czf " +
                     Quoted(R + "2022/RW202210.tar.gz") + " *");
       }},
      {"HDF5 hours", "2025-09-22", "2025-09-23",
       [](const std::string&, const std::string& R, const std::string& work) {
         // Dereferenced below without a check, which holds because the test passes
         // RWPM_NEED_PYTHON_MODELS for this form before it calls make.
         const auto python = test::PythonWithModels();
         std::string list;
         for (const char* hour : {"03", "04", "05"}) {
           // One line for each file to make: its path, a tab and the hour's end. For "03" that is
           // a name with 2509220350 and the end 202509220350, so name and content agree on the
           // hour.
           list += R + "2025/09/raa01-rw_10000-250922" + hour + "50-dwd---bin.hdf5\t20250922" +
                   hour + "50\n";
         }
         std::filesystem::create_directories(R + "2025/09");
         test::WriteFile(work + "hours", list);
         test::RunModel(*python, "make_hour.py",
                        {RWPM_SAMPLE_DATA "/raa01-rw_10000-latest-dwd---bin.hdf5", "--many",
                         work + "hours"});
       }},
  };
}

class OptionsAgainstTheDialogue : public testing::TestWithParam<size_t> {};

// Runs the program twice on one archive, first with the answers piped in and then with the
// options, and holds the second run to the first: output, diagnostics, exit status and both result
// files.
TEST_P(OptionsAgainstTheDialogue, SameOutputAndResult) {
  const Form form = Forms().at(GetParam());
  // Made a std::string so that the texts are compared and not two pointers.
  if (form.what == std::string("HDF5 hours")) {
    RWPM_NEED_PYTHON_MODELS(python);
  }
  test::TempDir dir;
  const std::string S = dir.path() + "plain/", R = dir.path() + "rw/", O = dir.path() + "out/";
  const test::RealDay& day = test::TheRealDay();
  // The plain hours are written for every form, though the HDF5 form leaves them unused and makes
  // its own.
  for (int hour = 0; hour < 24; ++hour) {
    test::WriteFile(S + test::RealDayName(hour), day.files[static_cast<size_t>(hour)]);
  }
  form.make(S, R, dir.path());
  std::filesystem::create_directories(O);
  // The result's name without its suffix: 2022-10-18 to 2022-10-19 gives Mittel_20221018_20221019.
  const std::string name = "Mittel_" + form.start.substr(0, 4) + form.start.substr(5, 2) +
                           form.start.substr(8) + "_" + form.end.substr(0, 4) +
                           form.end.substr(5, 2) + form.end.substr(8);

  // The `n` digits from position `at` as a number: for 2025-09-22, position 5 and length 2 give
  // "09" and so 9, the way the dialogue is answered.
  const auto number = [](const std::string& date, size_t at, size_t n) {
    return std::stoi(date.substr(at, n));
  };
  const auto piped = test::RunProgram(test::Answers(
      number(form.start, 0, 4), number(form.start, 5, 2), number(form.start, 8, 2),
      number(form.end, 0, 4), number(form.end, 5, 2), number(form.end, 8, 2), R, O));
  ASSERT_EQ(piped.exit_status, 0) << piped.out << piped.err;
  // Kept in memory because both runs must write to the same folder, whose path could otherwise
  // make their output differ. Emptying it next ensures that the files read at the end come from
  // the second run.
  const std::string asc = ReadFile(O + name + ".asc"), prj = ReadFile(O + name + ".prj");
  std::filesystem::remove_all(O);
  std::filesystem::create_directories(O);

  // The folders without their final separator; standard input that the dialogue would fail on.
  test::ProgramOptions options;
  // Cuts the final / from both folders; the program has to put it back for the output to match the
  // piped run.
  options.args = Options(form.start, form.end, R.substr(0, R.size() - 1), O.substr(0, O.size() - 1));
  const auto given = test::RunProgram("x\n", options);
  // The banner is left out of this comparison; only its beginning, up to the first two spaces, is
  // checked on the next line.
  EXPECT_EQ(test::AfterBanner(given.out), test::AfterBanner(piped.out));
  EXPECT_EQ(given.out.substr(0, given.out.find("  ")), "KALVENTOR");
  EXPECT_EQ(given.err, piped.err);
  EXPECT_EQ(given.exit_status, piped.exit_status);
  // Compared inside EXPECT_TRUE so that a difference does not print two whole grids.
  EXPECT_TRUE(ReadFile(O + name + ".asc") == asc) << "the results differ";
  EXPECT_EQ(ReadFile(O + name + ".prj"), prj);
}

INSTANTIATE_TEST_SUITE_P(Forms, OptionsAgainstTheDialogue,
                         testing::Range(size_t{0}, Forms().size()),
                         [](const testing::TestParamInfo<size_t>& row) {
                           // GoogleTest needs the names within a suite to be unique, so two forms
                           // must still differ after CaseName.
                           return test::CaseName(Forms()[row.param].what);
                         });

// Refused before anything is read or written: one line of what is wrong, one of the usage.
TEST(Options, UsageErrors) {
  // The second line of standard error, the same for each row and compared in full, so a change to
  // the program's usage text must be made here too.
  const std::string usage = "rw_period_mean: Aufruf: rw_period_mean --start JJJJ-MM-TT --end "
                            "JJJJ-MM-TT --rw ORDNER --out ORDNER [--each day|month|year]; mehr "
                            "mit --help\n";
  // Four valid options with something added, so that the addition is the only thing wrong.
  const auto with = [](std::vector<std::string> more) {
    std::vector<std::string> a = Options("2014-08-03", "2014-08-11", "rw/", "out/");
    a.insert(a.end(), more.begin(), more.end());
    return a;
  };
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    std::string line;  // the first line on standard error, after the program's name
  } rows[] = {
      {"an unknown option", {"--foo"}, "\"--foo\": unbekanntes Argument"},
      {"a short option other than -h", {"-v"}, "\"-v\": unbekanntes Argument"},
      {"a stray argument", with({"extra"}), "\"extra\": unbekanntes Argument"},
      {"a misspelt option beside the four", with({"--ech", "month"}),
       "\"--ech\": unbekanntes Argument"},
      {"an option without its value", {"--start", "2014-08-03", "--end"}, "\"--end\": ohne Wert"},
      {"the next option taken for a value", {"--rw", "--out", "o/"}, "\"--rw\": ohne Wert"},
      {"a repeated option", with({"--rw", "other/"}), "\"--rw\": mehr als einmal angegeben"},
      {"one of the four missing", {"--start", "2014-08-03", "--end", "2014-08-11", "--rw", "r/"},
       "--start, --end, --rw und --out kommen zusammen; es fehlt --out"},
      {"--each alone", {"--each", "month"},
       "--start, --end, --rw und --out kommen zusammen; es fehlt --start, --end, --rw, --out"},
      {"--each of a week", with({"--each", "week"}),
       "\"--each week\": erlaubt sind day, month und year"},
      {"a date that does not exist", Options("2014-02-30", "2014-03-01", "r/", "o/"),
       "\"--start 2014-02-30\": dieses Datum gibt es nicht"},
      {"29 February of a year that is no leap year", Options("1900-02-28", "1900-02-29", "r/", "o/"),
       "\"--end 1900-02-29\": dieses Datum gibt es nicht"},
      {"year 0", Options("0000-01-01", "2014-03-01", "r/", "o/"),
       "\"--start 0000-01-01\": dieses Datum gibt es nicht"},
      {"a date in the dialogue's order", Options("03.08.2014", "2014-08-11", "r/", "o/"),
       "\"--start 03.08.2014\": ein Datum hat die Form JJJJ-MM-TT"},
      {"a month of one digit", Options("2014-8-03", "2014-08-11", "r/", "o/"),
       "\"--start 2014-8-03\": ein Datum hat die Form JJJJ-MM-TT"},
      {"a two-digit year", Options("2014-08-03", "14-08-11", "r/", "o/"),
       "\"--end 14-08-11\": ein Datum hat die Form JJJJ-MM-TT"},
      {"a sign in the date", Options("2014-08-03", "2014-08-+1", "r/", "o/"),
       "\"--end 2014-08-+1\": ein Datum hat die Form JJJJ-MM-TT"},
      {"the end equal to the start", Options("2014-08-03", "2014-08-03", "r/", "o/"),
       "\"--end 2014-08-03\": das End-Datum muss nach dem Start-Datum liegen (es zählt selbst "
       "nicht mehr mit)"},
      {"the end before the start", Options("2014-08-03", "2013-08-04", "r/", "o/"),
       "\"--end 2013-08-04\": das End-Datum muss nach dem Start-Datum liegen (es zählt selbst "
       "nicht mehr mit)"},
      {"an empty folder", Options("2014-08-03", "2014-08-11", "", "o/"), "\"--rw \": ohne Ordner"},
      {"a folder with a line end", Options("2014-08-03", "2014-08-11", "r/", "o\n/"),
       "\"--out o\n/\": ein Ordner mit einem Zeilenende oder Strg+Z"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    test::TempDir dir;
    // An hour inside the period of most rows and of the piped answers, so that a run that wrongly
    // went ahead would have something to read and a result to leave behind.
    test::WriteFile(dir.path() + "rw/2014/08/raa01-rw_10000-1408030950-dwd---bin",
                    test::RealRwFile("raa01-rw_10000-1408030950-dwd---bin"));
    // The rows name either out/ or o/ as the result folder. Both exist, so a missing folder can't
    // be what stops the run.
    std::filesystem::create_directories(dir.path() + "out");
    std::filesystem::create_directories(dir.path() + "o");
    test::ProgramOptions options;
    options.args = row.arguments;
    // The folders in the rows are relative and are looked up from here.
    options.working_directory = dir.path();
    // Answers a dialogue would take and write a result for: none must be read.
    const auto r = test::RunProgram(test::Answers(2014, 8, 3, 2014, 8, 4, "rw/", ""), options);
    // 64 is EX_USAGE in sysexits.h, which keeps a wrong call apart from a run that failed with 1.
    EXPECT_EQ(r.exit_status, 64);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "rw_period_mean: " + row.line + "\n" + usage);
    EXPECT_TRUE(test::ListDirectory(dir.path() + "out").empty());
    EXPECT_TRUE(test::ListDirectory(dir.path() + "o").empty());
    // Nothing new beside the three folders either, such as a result written to the working
    // directory.
    EXPECT_EQ(test::ListDirectory(dir.path()), (std::vector<std::string>{"o", "out", "rw"}));
  }
}

// Given as options, a result folder that can't take the result fails before any hour is read,
// with the failure line and the diagnostic that the write would give at the end.
TEST(Options, ResultFolderJudgedBeforeTheWalk) {
  const struct {
    const char* what;
    std::string out;     // after the test's folder
    std::string last;    // the failure line
    std::string reason;  // after the result's path on standard error ("": the system's)
  } rows[] = {
      {"a missing folder", "none", "EInOutError: Ungültiger Dateiname - ",
       "ein Ordner des Pfads fehlt oder ist keiner"},
      {"a file in the folder's place", "file", "EInOutError: Ungültiger Dateiname - ",
       "ein Ordner des Pfads fehlt oder ist keiner"},
      {"a folder in the result's place", "taken", "EInOutError: Dateizugriff verweigert", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    test::TempDir dir;
    test::WriteFile(dir.path() + "rw/2014/08/raa01-rw_10000-1408030950-dwd---bin",
                    test::RealRwFile("raa01-rw_10000-1408030950-dwd---bin"));
    test::WriteFile(dir.path() + "file", "");
    // A folder with exactly the name the result would get; create_directories makes taken/ along
    // with it.
    std::filesystem::create_directories(dir.path() + "taken/Mittel_20140803_20140804.asc");
    test::ProgramOptions options;
    // 3 August is counted and 4 August is not, hence the one day in the expected output.
    options.args = Options("2014-08-03", "2014-08-04", dir.path() + "rw", dir.path() + row.out);
    const auto r = test::RunProgram("", options);
    // The dialogue's lines up to its closing blank line, then at once the failure line.
    EXPECT_TRUE(test::EndsWith(r.out, "Anzahl Tage: 1\r\n \r\n"
                                      "Daten-Pfad f\xc3\xbcr RW-Dateien (d:\\rw-format\\): "
                                      "Daten-Pfad f\xc3\xbcr Ergebnis-Datei (d:\\rw-format\\): "
                                      " \r\n" + row.last + "\r\n"))
        << r.out;
    EXPECT_EQ(r.exit_status, 1);
    // row.out has no final /, so the one before the file name is added here: "none" gives
    // none/Mittel_20140803_20140804.asc.
    const std::string prefix =
        "rw_period_mean: " + dir.path() + row.out + "/Mittel_20140803_20140804.asc: ";
    // The system's wording is not fixed here, so only the beginning of the line is checked; rfind
    // with position 0 finds the prefix nowhere but at the very start.
    if (row.reason.empty()) {
      EXPECT_EQ(r.err.rfind(prefix, 0), 0u) << r.err;
    } else {
      EXPECT_EQ(r.err, prefix + row.reason + "\n");
    }
    // The missing folder "none" must not have been created by the attempt.
    EXPECT_EQ(test::ListDirectory(dir.path()), (std::vector<std::string>{"file", "rw", "taken"}));
    EXPECT_EQ(test::ListDirectory(dir.path() + "taken"),
              (std::vector<std::string>{"Mittel_20140803_20140804.asc"}));
  }
}

// --each through the options: each result, its lines on standard output and its hours on standard
// error are those of a run given that stretch alone.
TEST(Options, EachStretchAsItsOwnRun) {
  // The stretches are the period cut at the unit's boundaries, the first and last shortened to
  // fit. Each end is the next start, as an end day is not counted: 2014-07-31 to 2014-08-12 by
  // month is the one day of July, then 1 to 11 August.
  const struct {
    const char* what;
    std::string unit, start, end;
    std::vector<std::pair<std::string, std::string>> stretches;
  } rows[] = {
      {"months, plain hours then a month's archive", "month", "2014-07-31", "2014-08-12",
       {{"2014-07-31", "2014-08-01"}, {"2014-08-01", "2014-08-12"}}},
      {"days in a month's archive", "day", "2014-08-02", "2014-08-05",
       {{"2014-08-02", "2014-08-03"}, {"2014-08-03", "2014-08-04"}, {"2014-08-04", "2014-08-05"}}},
      {"years, the first without an hour", "year", "2013-12-31", "2014-08-04",
       {{"2013-12-31", "2014-01-01"}, {"2014-01-01", "2014-08-04"}}},
  };
  const auto digits = [](const std::string& date) {
    return date.substr(0, 4) + date.substr(5, 2) + date.substr(8);
  };
  // What a run prints after the dialogue's last prompt and its blank line: its hours and its
  // results.
  const auto walked = [](const std::string& out) {
    // The two spaces before the line end are the prompt's own and the one on the blank line after
    // it: answers given as options are not echoed between them.
    const std::string prompt = "Ergebnis-Datei (d:\\rw-format\\):  \r\n";
    const size_t at = out.find(prompt);
    // Without the prompt the whole output is returned, so a run that stopped early shows up in the
    // comparison.
    return at == std::string::npos ? out : out.substr(at + prompt.size());
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    test::TempDir dir;
    const std::string R = dir.path() + "rw/", each = dir.path() + "each/";
    // The content is the sample hour of 10 August under a name of 31 July, which gives the July
    // stretch a plain hour to find.
    test::WriteFile(R + "2014/07/raa01-rw_10000-1407312050-dwd---bin",
                    test::RealRwFile("raa01-rw_10000-1408102050-dwd---bin"));
    // August comes only from this archive, with hours on the 3rd and the 10th, each gzipped inside
    // it. By day, 2 and 4 August are therefore stretches without an hour.
    test::Shell("mkdir -p " + Quoted(R + "2014") + " && tar -C " + Quoted(RWPM_SAMPLE_DATA) +
                " -czf " + Quoted(R + "2014/RW201408.tar.gz") +
                " raa01-rw_10000-1408030950-dwd---bin.gz raa01-rw_10000-1408102050-dwd---bin.gz");
    std::filesystem::create_directories(each);

    test::ProgramOptions options;
    options.args = Options(row.start, row.end, R, each);
    options.args.insert(options.args.end(), {"--each", row.unit});
    const auto all = test::RunProgram("", options);

    std::string out, err;
    // The status expected of the run with --each: 0 as soon as one stretch alone ends with 0,
    // otherwise 2.
    int status = 2;
    for (const auto& [start, end] : row.stretches) {
      const std::string alone = dir.path() + "alone-" + start + "/";
      std::filesystem::create_directories(alone);
      // Replaces all arguments, so the run for a single stretch has no --each.
      options.args = Options(start, end, R, alone);
      const auto one = test::RunProgram("", options);
      // 1 is a failed run and ends the test; a stretch without hours may end with another status.
      ASSERT_NE(one.exit_status, 1) << one.out << one.err;
      if (one.exit_status == 0) status = 0;
      std::string lines = walked(one.out);
      // The lone run names its own folder in its output; each mention is turned into the shared
      // folder. The search resumes at the replaced text, which can't match again because `each`
      // does not contain `alone`.
      for (size_t at = lines.find(alone); at != std::string::npos; at = lines.find(alone, at)) {
        lines.replace(at, alone.size(), each);
      }
      out += lines;
      // Each line of a stretch's hours names its result first.
      const std::string name = "Mittel_" + digits(start) + "_" + digits(end);
      for (size_t at = 0; at < one.err.size();) {
        const size_t line_end = one.err.find('\n', at) + 1;
        // 16 is the length of "rw_period_mean: ". The line is rebuilt with the result's path after
        // that prefix, and the rest is copied with its newline, as line_end lies one past it.
        err += "rw_period_mean: " + each + name + ".asc: " +
               one.err.substr(at + 16, line_end - at - 16);
        at = line_end;
      }
      for (const char* suffix : {".asc", ".prj"}) {
        EXPECT_TRUE(ReadFile(alone + name + suffix) == ReadFile(each + name + suffix))
            << name << suffix << " differs";
      }
    }
    // Lines by the hundred: only whether they are alike, and where they part.
    const std::string lines = walked(all.out);
    // The offset of the first difference, or the length of the shorter text if one is the
    // beginning of the other.
    const auto parts = static_cast<size_t>(
        std::mismatch(lines.begin(), lines.end(), out.begin(), out.end()).first - lines.begin());
    EXPECT_TRUE(lines == out) << "from: " << lines.substr(parts, 200) << "\nnot: "
                              << out.substr(std::min(parts, out.size()), 200);
    EXPECT_EQ(all.err, err);
    EXPECT_EQ(all.exit_status, status);
    // Two files for each stretch, .asc and .prj, and nothing else; a stretch without an hour has
    // its pair as well.
    EXPECT_EQ(test::ListDirectory(each).size(), 2 * row.stretches.size());
  }
}

}  // namespace
}  // namespace rwpm
