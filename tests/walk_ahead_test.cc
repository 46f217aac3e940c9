// The walk with threads against the walk on one thread: for periods that mix every form of hour,
// missing hours and failing ones, the same console output, the same failure and the same totals,
// however many threads walk ahead.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "calendar.h"
#include "failure.h"
#include "support/fake_console.h"
#include "support/rw_files.h"
#include "support/shell.h"
#include "support/sum_totals.h"
#include "support/temp_dir.h"
#include "walk.h"

namespace rwpm {
namespace {

using test::Quoted;
using test::Shell;

// What a walk left: its console output, the code of its failure (0 for none), every total.
struct Walked {
  std::string out;
  int32_t code = 0;
  std::vector<uint64_t> totals;
};

Walked Walk(const std::string& root, int month, int day, int32_t days, int workers) {
  test::FakeConsoleIo io{""};
  Console con{io, ConsoleEncoding::Utf8()};
  auto run = std::make_unique<RunData>();
  run->datumZeitstart = EncodeDate(2016, static_cast<uint16_t>(month), static_cast<uint16_t>(day));
  run->AnzahlTage = days;
  run->Pfad = root;
  Walked walked;
  try {
    RunWalk(*run, con, workers);
  } catch (const EInOutError& e) {
    walked.code = e.ErrorCode;
  }
  walked.out = io.out;
  walked.totals = test::AllTotals(run->Summe);
  return walked;
}

// The hours of 2016 that a scenario makes, each holding a marker of its own in two cells.
class Archive {
 public:
  explicit Archive(std::string root) : root_(std::move(root)) {}

  static std::string Name(int month, int day, int hour, int minute = 50) {
    char name[64];
    std::snprintf(name, sizeof name, "raa01-rw_10000-16%02d%02d%02d%02d-dwd---bin", month, day,
                  hour, minute);
    return name;
  }
  const std::string& Root() const { return root_; }
  std::string Year() const { return root_ + "2016/"; }
  std::string Folder(int month) const {
    char folder[16];
    std::snprintf(folder, sizeof folder, "2016/%02d/", month);
    return root_ + folder;
  }
  // The hours of a day in the month's folder (or in `folder`), packed with `tool` ("", "gzip",
  // "bzip2"); hours in `missing` have no file, those in `at_45` are stamped at minute 45.
  void Day(int month, int day, const std::string& tool, const std::vector<int>& missing = {},
           const std::vector<int>& at_45 = {}, std::string folder = "") {
    if (folder.empty()) folder = Folder(month);
    std::vector<std::string> files;
    for (int h = 0; h < 24; ++h) {
      if (!Has(missing, h)) files.push_back(folder + Name(month, day, h, Has(at_45, h) ? 45 : 50));
    }
    Write(files, tool);
  }
  // RW2016<MM>.tar.gz of the month's days `from` to `to`, every hour a member, gzipped with
  // `member_tool` when set.
  void MonthArchive(int month, int from, int to, const std::string& member_tool = "") {
    const std::string work = root_ + "packing/";
    std::vector<std::string> files;
    for (int d = from; d <= to; ++d) {
      for (int h = 0; h < 24; ++h) files.push_back(work + Name(month, d, h));
    }
    Write(files, member_tool);
    char archive[32];
    std::snprintf(archive, sizeof archive, "2016/RW2016%02d.tar.gz", month);
    Shell("mkdir -p " + Quoted(Year()) + " && cd " + Quoted(work) + " && tar -czf " +
          Quoted(root_ + archive) + " $(ls | sort) && rm -r " + Quoted(work));
  }
  // Runs `command` on the file of that hour, named P in it.
  void Change(const std::string& file, std::string command) {
    for (size_t at = 0; (at = command.find('P', at)) != std::string::npos;) {
      command.replace(at, 1, Quoted(file));
      at += Quoted(file).size();
    }
    Shell(command);
  }

 private:
  static bool Has(const std::vector<int>& hours, int h) {
    for (int x : hours) {
      if (x == h) return true;
    }
    return false;
  }
  void Write(const std::vector<std::string>& paths, const std::string& tool) {
    std::string names;
    for (const std::string& path : paths) {
      ++marker_;
      std::filesystem::create_directories(path.substr(0, path.rfind('/')));
      test::WriteFile(path, test::MakeRwFile("RW\3", {static_cast<uint16_t>(marker_ % 4096), 0,
                                                     static_cast<uint16_t>(marker_ / 4096 + 1)}));
      names += " " + Quoted(path);
    }
    if (!tool.empty() && !names.empty()) Shell(tool + names);
  }

  std::string root_;
  int marker_ = 0;
};

TEST(WalkAhead, ThreadsChangeNothing) {
  const struct {
    const char* what;
    int month, day, days;
    std::function<void(Archive&)> make;
    int32_t code;       // the failure of the walk, 0 for none
    const char* shows;  // a line that must be among the walk's
  } cases[] = {
      {"every form: plain, .gz, .bz2, a month's archive, a flat folder, missing hours", 6, 28, 6,
       [](Archive& a) {
         a.Day(6, 28, "", {3});
         a.Day(6, 29, "gzip", {0, 5, 23}, {7, 8});
         a.Day(6, 30, "bzip2", {}, {0});
         a.MonthArchive(7, 1, 2, "gzip");
         a.Day(7, 3, "gzip", {}, {}, a.Root());
       },
       0, "/vsitar/"},
      {"a .gz hour cut short fails after its line, the hours after it walked ahead", 6, 1, 2,
       [](Archive& a) {
         a.Day(6, 1, "gzip");
         a.Day(6, 2, "gzip");
         a.Change(a.Folder(6) + Archive::Name(6, 1, 9) + ".gz",
                  "gzip -dc P | head -c 3000 | gzip > P.x && mv P.x P");
       },
       io_code::kReadPastEnd, "0950-dwd---bin.gz\r\nEnd"},
      {"damaged gzip data in an hour of the second day", 6, 1, 3,
       [](Archive& a) {
         a.Day(6, 1, "bzip2");
         a.Day(6, 2, "gzip");
         a.Day(6, 3, "gzip");
         a.Change(a.Folder(6) + Archive::Name(6, 2, 13) + ".gz", "truncate -s -30 P");
       },
       io_code::kDataError, "1350-dwd---bin.gz\r\nEnd"},
      {"a month's archive cut short, the next month's read ahead", 7, 30, 4,
       [](Archive& a) {
         a.MonthArchive(7, 30, 31);
         a.MonthArchive(8, 1, 2);
         a.Change(a.Year() + "RW201607.tar.gz", "truncate -s 50000 P");
       },
       io_code::kDataError, "/vsitar/"},
      {"a month's archive with its last hour first and one missing", 9, 1, 2,
       [](Archive& a) {
         a.MonthArchive(9, 1, 2);
         a.Change(a.Year() + "RW201609.tar.gz",
                  "d=$(mktemp -d) && cd $d && tar -xzf P && rm " +
                      Archive::Name(9, 1, 4) +
                      " && tar -czf P $(ls | sort | tail -n 1) $(ls | sort | head -n -1)"
                      " && rm -r $d");
       },
       0, "Fehler in: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    Archive archive(dir.path());
    c.make(archive);
    const Walked alone = Walk(dir.path(), c.month, c.day, c.days, 1);
    ASSERT_EQ(alone.code, c.code);
    ASSERT_NE((alone.out + "End").find(c.shows), std::string::npos) << alone.out;
    for (int workers : {2, 8, 0}) {
      SCOPED_TRACE(std::to_string(workers) + " threads");
      const Walked ahead = Walk(dir.path(), c.month, c.day, c.days, workers);
      EXPECT_EQ(ahead.out, alone.out);
      EXPECT_EQ(ahead.code, alone.code);
      EXPECT_TRUE(ahead.totals == alone.totals);
    }
  }
}

}  // namespace
}  // namespace rwpm
