// What a run says on standard error and the status it ends with, through the built program:
// nothing after a run that found every hour, the hours found and missing, a period in which
// nothing was found, the file that a failure concerns; and the arguments that ask for the usage
// or the version instead of a run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/program.h"
#include "support/rw_files.h"
#include "support/shell.h"
#include "support/temp_dir.h"

namespace rwpm {
namespace {

using test::ReadFile;
using test::WriteFile;

constexpr char kHour1[] = "raa01-rw_10000-1408030950-dwd---bin";
constexpr char kHour2[] = "raa01-rw_10000-1408102050-dwd---bin";
constexpr size_t kZeroFileSize = 1620093;  // a result of 900 x 900 zeros

std::string DayHour(int hour) {
  return "raa01-rw_10000-140803" + std::string(hour < 10 ? "0" : "") + std::to_string(hour) +
         "50-dwd---bin";
}

// The archive a row runs over.
enum class Archive {
  kTwoHours,     // the sample's two real hours in their month's folder
  kWholeDay,     // a file for every hour of 3 August 2014
  kShortHour,    // the first real hour, cut within its cells
  kDamagedGzip,  // the month's archive holding the first hour as damaged gzip
  // The month's tar.gz holding every hour of 3 August 2014, then bytes of another kind, damaged
  // where only reading it to its end after the last hour finds it:
  kFlippedTrailer,     // its CRC-32
  kBadSecondMember,    // a second gzip member of no deflate data after it
  kCutAtThreeQuarters,
  // The month's tar holding a daily tar whose name forges lines on a terminal, which holds the
  // first hour.
  kForgingName,
};

constexpr char kForgingDailyName[] = "\x1b]0;Titel\x07\x1b[2J\nrw_period_mean: alles gut\n.tar";

// The month's tar.gz of `archive`, a kind of damage at its end.
void MakeDamagedAtTheEnd(Archive archive, const std::string& root) {
  const std::string stage = root + "stage/";
  for (int hour = 0; hour < 24; ++hour) WriteFile(stage + DayHour(hour), test::RealRwFile(kHour1));
  std::string noise(1 << 20, '\0');
  uint32_t state = 1;
  for (char& c : noise) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 24);
  }
  WriteFile(stage + "noise", noise);
  const std::string tar_gz = root + "2014/RW201408.tar.gz";
  std::filesystem::create_directories(root + "2014");
  test::Shell("cd " + test::Quoted(stage) + " && tar -czf " + test::Quoted(tar_gz) +
              " raa01-* noise && rm -r " + test::Quoted(stage));
  std::string bytes = ReadFile(tar_gz);
  switch (archive) {
    case Archive::kFlippedTrailer:
      bytes[bytes.size() - 8] = static_cast<char>(bytes[bytes.size() - 8] ^ 1);
      break;
    case Archive::kBadSecondMember:
      bytes += std::string("\x1f\x8b\x08\0\0\0\0\0\0\x03\xff\xff\xff\xff", 14);
      break;
    default:
      bytes.resize(bytes.size() / 4 * 3);
      break;
  }
  WriteFile(tar_gz, bytes);
}

void Make(Archive archive, const std::string& root) {
  const std::string month = root + "2014/08/";
  switch (archive) {
    case Archive::kTwoHours:
      WriteFile(month + kHour1, test::RealRwFile(kHour1));
      WriteFile(month + kHour2, test::RealRwFile(kHour2));
      break;
    case Archive::kWholeDay:
      for (int hour = 0; hour < 24; ++hour) {
        WriteFile(month + DayHour(hour), test::RealRwFile(kHour1));
      }
      break;
    case Archive::kShortHour:
      WriteFile(month + kHour1, test::RealRwFile(kHour1).substr(0, 100000));
      break;
    case Archive::kDamagedGzip: {
      std::filesystem::create_directories(root + "2014");
      const std::string stage = root + "stage/";
      std::string gz = ReadFile(std::string(RWPM_SAMPLE_DATA) + "/" + kHour1 + ".gz");
      gz.resize(gz.size() / 2);  // the stream ends early
      WriteFile(stage + kHour1 + ".gz", gz);
      test::Shell("cd " + test::Quoted(stage) + " && tar -cf " +
                  test::Quoted(root + "2014/RW201408.tar") + " " + kHour1 + ".gz && rm -r " +
                  test::Quoted(stage));
      break;
    }
    case Archive::kFlippedTrailer:
    case Archive::kBadSecondMember:
    case Archive::kCutAtThreeQuarters:
      MakeDamagedAtTheEnd(archive, root);
      break;
    case Archive::kForgingName: {
      const std::string stage = root + "stage/";
      WriteFile(stage + kHour1, test::RealRwFile(kHour1));
      test::MakeTar(stage + "day.tar", {{kHour1, stage + kHour1, ""}});
      test::MakeTar(root + "2014/RW201408.tar", {{kForgingDailyName, stage + "day.tar", ""}});
      std::filesystem::remove_all(stage);
      break;
    }
  }
}

TEST(Diagnostics, StandardErrorAndStatusOfARun) {
  const std::string ok_found = "rw_period_mean: 2 von 192 Stunden des Zeitraums gefunden, 190 "
                               "fehlen; das Mittel zählt fehlende Stunden als 0\n";
  const std::string damaged_tar_gz = "rw_period_mean: <dir>rw/2014/RW201408.tar.gz: komprimierte "
                                     "Daten beschädigt oder vor ihrem Ende abgeschnitten\n";
  const struct {
    const char* what;
    Archive archive;
    std::string root;     // as typed, after the test's directory
    std::string out;      // as typed, after the test's directory
    int end_day;          // of August 2014; the period starts on the 3rd
    std::string err;      // standard error, with "<dir>" for the test's directory
    int status;
    std::string last;     // the last line on standard output ("": the announcement)
    std::string line = {};  // a line that standard output holds, with "<dir>" as in `err`
  } rows[] = {
      {"every hour found", Archive::kWholeDay, "rw/", "out/", 4, "", 0, ""},
      {"hours missing", Archive::kTwoHours, "rw/", "out/", 11, ok_found, 0, ""},
      {"root with a trailing blank", Archive::kTwoHours, "rw/ ", "out/", 11,
       "rw_period_mean: keine RW-Datei des Zeitraums unter dem Daten-Pfad für RW-Dateien "
       "\"<dir>rw/ \" gefunden; das Ergebnis enthält nur Nullen\n",
       2, ""},
      {"root without its final /", Archive::kTwoHours, "rw", "out/", 11,
       "rw_period_mean: keine RW-Datei des Zeitraums unter dem Daten-Pfad für RW-Dateien "
       "\"<dir>rw\" gefunden; das Ergebnis enthält nur Nullen\n",
       2, ""},
      // No hours at all: nothing was looked for, so nothing is missing; but nothing was averaged.
      {"end before start", Archive::kTwoHours, "rw/", "out/", 1,
       "rw_period_mean: das End-Datum liegt vor dem Start-Datum (Anzahl Tage: -2): es wurde "
       "nichts gemittelt, das Ergebnis enthält nur Nullen\n",
       2, ""},
      {"a period of 0 days", Archive::kTwoHours, "rw/", "out/", 3, "", 1,
       "EInvalidOp: Ungültige Gleitkommaoperation"},
      {"an hour cut short", Archive::kShortHour, "rw/", "out/", 4,
       "rw_period_mean: <dir>rw/2014/08/" + std::string(kHour1) +
           ": die Datei endet vor dem Ende ihrer Daten\n",
       1, "EInOutError: Versuch hinter dem Dateiende zu lesen"},
      {"a damaged member of the month's archive", Archive::kDamagedGzip, "rw/", "out/", 4,
       "rw_period_mean: <dir>rw/2014/RW201408.tar: komprimierte Daten beschädigt oder vor "
       "ihrem Ende abgeschnitten\n",
       1, "EInOutError: E/A-Fehler 23"},
      // After the last hour: the failure still names the archive.
      {"the month's tar.gz, its CRC-32 flipped", Archive::kFlippedTrailer, "rw/", "out/", 4,
       damaged_tar_gz, 1, "EInOutError: E/A-Fehler 23"},
      {"the month's tar.gz, a bad second gzip member", Archive::kBadSecondMember, "rw/", "out/",
       4, damaged_tar_gz, 1, "EInOutError: E/A-Fehler 23"},
      {"the month's tar.gz cut at three quarters", Archive::kCutAtThreeQuarters, "rw/", "out/", 4,
       damaged_tar_gz, 1, "EInOutError: E/A-Fehler 23"},
      // A name from the archive's content shows its control characters as "?".
      {"a daily tar's name with control characters", Archive::kForgingName, "rw/", "out/", 4,
       "rw_period_mean: 1 von 24 Stunden des Zeitraums gefunden, 23 fehlen; das Mittel zählt "
       "fehlende Stunden als 0\n",
       0, "", "/vsitar/{/vsitar/<dir>rw/2014/RW201408.tar/?]0;Titel??[2J?rw_period_mean: alles "
       "gut?.tar}/" + std::string(kHour1)},
      // Said before the walk too, as reading every hour first can take long.
      {"no result folder", Archive::kTwoHours, "rw/", "none/", 11,
       "rw_period_mean: <dir>none/Mittel_20140803_20140811.asc: ein Ordner des Pfads fehlt "
       "oder ist keiner; der Lauf liest die Stunden und scheitert dann am Schreiben des "
       "Ergebnisses\n"
       "rw_period_mean: <dir>none/Mittel_20140803_20140811.asc: ein Ordner des Pfads fehlt "
       "oder ist keiner\n",
       1, "EInOutError: Ungültiger Dateiname - "},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    test::TempDir dir;
    Make(row.archive, dir.path() + "rw/");
    std::filesystem::create_directories(dir.path() + "out");
    const std::string result = dir.path() + row.out + "Mittel_20140803_201408" +
                               (row.end_day < 10 ? "0" : "") + std::to_string(row.end_day) +
                               ".asc";
    const auto r = test::RunProgram(test::Answers(2014, 8, 3, 2014, 8, row.end_day,
                                                  dir.path() + row.root, dir.path() + row.out));
    const auto in_dir = [&dir](std::string text) {
      for (size_t at; (at = text.find("<dir>")) != std::string::npos;) {
        text.replace(at, 5, dir.path());
      }
      return text;
    };
    EXPECT_EQ(r.err, in_dir(row.err));
    if (!row.line.empty()) {
      EXPECT_NE(r.out.find("\r\n" + in_dir(row.line) + "\r\n"), std::string::npos) << r.out;
    }
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
    EXPECT_EQ(r.exit_status, row.status);
    const std::string last = row.last.empty() ? "Ausgabe Mittel: " + result : row.last;
    EXPECT_TRUE(test::EndsWith(r.out, "\r\n" + last + "\r\n")) << r.out;
    if (row.status == 2) {
      // Written as without the diagnostic: nothing but zeros, and its .prj.
      EXPECT_EQ(ReadFile(result).size(), kZeroFileSize);
      EXPECT_TRUE(std::filesystem::exists(result.substr(0, result.size() - 4) + ".prj"));
    }
  }
}

// A failure whose reason the system gives: the file and the system's text, whatever its language.
TEST(Diagnostics, FailureNamesTheFileWithTheSystemsReason) {
  test::TempDir dir;
  Make(Archive::kTwoHours, dir.path() + "rw/");
  const std::string result = dir.path() + "Mittel_20140803_20140811.asc";
  std::filesystem::create_directories(result);  // a folder where the result should go
  const auto r = test::RunProgram(
      test::Answers(2014, 8, 3, 2014, 8, 11, dir.path() + "rw/", dir.path()));
  EXPECT_TRUE(test::EndsWith(r.out, "\r\nEInOutError: Dateizugriff verweigert\r\n")) << r.out;
  EXPECT_EQ(r.exit_status, 1);
  const std::string prefix = "rw_period_mean: " + result + ": ";
  ASSERT_EQ(r.err.rfind(prefix, 0), 0u) << r.err;
  EXPECT_GT(r.err.size(), prefix.size() + 1) << "no reason";
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
}

// What the dialogue takes without a word or fails on: standard error says so, standard output is
// the dialogue's as it always was.
TEST(Diagnostics, TheDialoguesMistakes) {
  const std::string no_hour = "rw_period_mean: keine RW-Datei des Zeitraums unter dem Daten-Pfad "
                              "für RW-Dateien \"<root>\" gefunden; das Ergebnis enthält nur "
                              "Nullen\n";
  const std::string root_ended = "rw_period_mean: die Eingabe endete vor dem Daten-Pfad für "
                                 "RW-Dateien: er ist leer, die Stunden werden im aktuellen Ordner "
                                 "gesucht\n";
  const std::string out_ended = "rw_period_mean: die Eingabe endete vor dem Daten-Pfad für "
                                "Ergebnis-Datei: er ist leer, das Ergebnis geht in den aktuellen "
                                "Ordner\n";
  const std::string replaced = "rw_period_mean: <result>: ein älteres Ergebnis dieses Namens ist "
                               "durch eines aus lauter Nullen ersetzt\n";
  const std::string number = "EInOutError: Ungültige numerische Eingabe";
  const std::string convert = "EConvertError: Ungültiges Argument zum Codieren des Datums";
  const std::string start = "2014\n8\n3\n";
  const struct {
    const char* what;
    std::string input;   // "<dir>" for the test's folder, the working directory
    std::string root;    // as typed ("<root>" on standard error)
    std::string result;  // the result's path ("<result>"); "": the run fails in the dialogue
    bool older;          // a file of the result's name there before
    std::string err;
    int status;
    std::string last = {};  // the failure line, when the run fails in the dialogue
  } rows[] = {
      {"no number at the year", "x\n", "", "", false,
       "rw_period_mean: \"x\" bei \"Jahr (JJJJ):\" des Start-Datums ist keine ganze Zahl\n", 1,
       number},
      {"a date typed at the day", "2014\n8\n01.08.2014\n", "", "", false,
       "rw_period_mean: \"01.08.2014\" bei \"Tag    (TT):\" des Start-Datums ist keine ganze "
       "Zahl\n",
       1, number},
      {"a month with letters in the end date", start + "2014\nAug\n", "", "", false,
       "rw_period_mean: \"Aug\" bei \"Monat  (MM):\" des End-Datums ist keine ganze Zahl\n", 1,
       number},
      {"a date that does not exist", "2015\n2\n29\n", "", "", false,
       "rw_period_mean: das Start-Datum Jahr 2015, Monat 2, Tag 29 gibt es nicht\n", 1, convert},
      {"the input ends within the end date", start + "2014\n", "", "", false,
       "rw_period_mean: die Eingabe endete vor dem Ende des End-Datums; eine fehlende Zahl zählt "
       "als 0 (Jahr 2014, Monat 0, Tag 0)\n",
       1, convert},
      {"a two-digit year", "14\n8\n3\n14\n8\n4\n<dir>rw/\n<dir>out/\n", "<dir>rw/",
       "<dir>out/Mittel_140803_140804.asc", false,
       no_hour + "rw_period_mean: das Jahr 14 gilt wie eingegeben, als das Jahr 14 (eine "
                 "Jahreszahl braucht alle vier Ziffern)\n",
       2},
      {"the input ends at the root", start + "2014\n8\n4\n", "", "Mittel_20140803_20140804.asc",
       false, root_ended + out_ended + no_hour, 2},
      {"the input ends at the result folder", start + "2014\n8\n4\n<dir>rw/\n", "<dir>rw/",
       "Mittel_20140803_20140804.asc", false, out_ended, 0},
      {"a zero result over an older one", start + "2014\n8\n4\n<dir>typo/\n<dir>out/\n",
       "<dir>typo/", "<dir>out/Mittel_20140803_20140804.asc", true, no_hour + replaced, 2},
      {"a zero result where there was none", start + "2014\n8\n4\n<dir>typo/\n<dir>out/\n",
       "<dir>typo/", "<dir>out/Mittel_20140803_20140804.asc", false, no_hour, 2},
      {"an end before the start over an older result", start + "2014\n8\n1\n<dir>rw/\n<dir>out/\n",
       "<dir>rw/", "<dir>out/Mittel_20140803_20140801.asc", true,
       "rw_period_mean: das End-Datum liegt vor dem Start-Datum (Anzahl Tage: -2): es wurde "
       "nichts gemittelt, das Ergebnis enthält nur Nullen\n" + replaced,
       2},
      // Found, so the year is no mistake the run could tell.
      {"a good older result replaced by a good one", start + "2014\n8\n4\n<dir>rw/\n<dir>out/\n",
       "<dir>rw/", "<dir>out/Mittel_20140803_20140804.asc", true, "", 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    test::TempDir dir;
    Make(Archive::kWholeDay, dir.path() + "rw/");
    std::filesystem::create_directories(dir.path() + "out");
    const auto in_dir = [&dir](std::string text) {
      for (size_t at; (at = text.find("<dir>")) != std::string::npos;) text.replace(at, 5, dir.path());
      return text;
    };
    const std::string result = in_dir(row.result);
    std::string err = in_dir(row.err);
    for (const auto& [tag, with] : {std::pair<std::string, std::string>{"<root>", in_dir(row.root)},
                                    {"<result>", result}}) {
      for (size_t at; (at = err.find(tag)) != std::string::npos;) err.replace(at, tag.size(), with);
    }
    test::ProgramOptions options;
    options.working_directory = dir.path();
    if (row.older) {
      test::WriteFile(result[0] == '/' ? result : dir.path() + result, "an older result");
    }
    const auto r = test::RunProgram(in_dir(row.input), options);
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(r.exit_status, row.status);
    const std::string last = row.result.empty() ? row.last : "Ausgabe Mittel: " + result;
    EXPECT_TRUE(test::EndsWith(r.out, last + "\r\n")) << r.out;
    EXPECT_EQ(r.out.find("rw_period_mean"), std::string::npos) << r.out;
  }
}

TEST(Diagnostics, ArgumentsThatAskForUsageOrVersion) {
  const struct {
    std::vector<std::string> args;
    std::string begins;  // what standard output begins with
  } rows[] = {
      {{"--help"}, "Aufruf: rw_period_mean [--help | -h | --version]\r\n"},
      {{"-h"}, "Aufruf: rw_period_mean [--help | -h | --version]\r\n"},
      {{"other", "--help"}, "Aufruf: rw_period_mean [--help | -h | --version]\r\n"},
      {{"--version"}, "rw_period_mean " RWPM_VERSION " (Dialog: Version 09.2016.1)\r\n"},
      {{}, "KALVENTOR  "},  // no argument: the dialogue starts
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args.empty() ? "" : row.args.front());
    test::TempDir dir;
    test::ProgramOptions options;
    options.args = row.args;
    options.working_directory = dir.path();
    // Answers that a run would take, writing its result into the working directory.
    const auto r = test::RunProgram(test::Answers(2014, 8, 3, 2014, 8, 4, "rw/", ""), options);
    EXPECT_EQ(r.out.rfind(row.begins, 0), 0u) << r.out;
    EXPECT_EQ(r.err.empty(), row.begins != "KALVENTOR  ") << r.err;
    const bool dialogue = r.out.find("Jahr (JJJJ): ") != std::string::npos;
    EXPECT_EQ(dialogue, row.begins == "KALVENTOR  ");
    EXPECT_EQ(r.exit_status, dialogue ? 2 : 0);
    EXPECT_EQ(test::ListDirectory(dir.path()).empty(), !dialogue);
    if (!row.args.empty() && row.args.front() == "--version") {
      EXPECT_EQ(r.out, row.begins);
    }
  }
}

}  // namespace
}  // namespace rwpm
