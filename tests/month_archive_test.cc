// Hours in a month's archive, through the walk: which file counts, members in any order, what is
// never used, and archives that are damaged or cut short; and an archive changed between two
// readings of it.
#include "hours/month_archive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/failure.h"
#include "hours/seen_archives.h"
#include "support/date_parts.h"
#include "support/fake_console.h"
#include "support/run_fields.h"
#include "support/rw_files.h"
#include "support/shell.h"
#include "support/sum_totals.h"
#include "support/temp_dir.h"
#include "walk/walk.h"

namespace rwpm {
namespace {

using test::Quoted;
using test::Shell;
using test::TarMember;

// Hours of 1 June 2016. The file of hour h at minute m holds 1 << h in cell (1, 1) and m in cell
// (2, 1), so the totals tell which files were added.
class MonthArchiveTest : public testing::Test {
 protected:
  std::string Name(int hour, int minute = 50) const {
    return prefix + "160601" + test::TwoDigits(hour) + std::to_string(minute) + "-dwd---bin";
  }
  // The file of an hour, written once into the staging folder; its path.
  std::string File(int hour, int minute = 50) {
    const std::string path = dir.path() + "files/" + Name(hour, minute);
    test::WriteFile(path, test::MakeRwFile("RW\3", {static_cast<uint16_t>(1u << hour),
                                                    static_cast<uint16_t>(minute)}));
    return path;
  }
  TarMember Member(int hour, int minute = 50) { return {Name(hour, minute), File(hour, minute), ""}; }
  // The month's archive, named as `archive_prefix` ("RW") names it: `suffix` ".tar" or ".tar.gz".
  std::string Archive(const char* suffix = ".tar") const {
    return root + "2016/" + archive_prefix + "201606" + suffix;
  }

  struct Walked {
    std::vector<std::string> lines;  // of hours 0 to `hours` - 1
    int32_t code = 0;                // of the failure, 0 for none
    std::string file;                // the file the failure names
    uint64_t hours_added = 0, minutes_added = 0;
  };
  Walked Walk(int hours) {
    run->datumZeitstart = EncodeDate(2016, 6, 1);
    run->AnzahlTage = 1;
    run->Pfad = root;
    io.out.clear();
    Walked w;
    try {
      RunWalk(*run, con, DiskFiles());
    } catch (const EInOutError& e) {
      w.code = e.ErrorCode;
      w.file = e.Datei;
    }
    for (size_t begin = 0, end; (end = io.out.find("\r\n", begin)) != std::string::npos &&
                                static_cast<int>(w.lines.size()) < hours;
         begin = end + 2) {
      w.lines.push_back(io.out.substr(begin, end - begin));
    }
    w.hours_added = test::TotalAt(run->Summe, 1, 1);
    w.minutes_added = test::TotalAt(run->Summe, 2, 1);
    return w;
  }
  std::string Member50(const std::string& archive, int hour) const {
    return "/vsitar/" + archive + "/" + Name(hour);
  }
  // Always the product's name.
  std::string Missing(int hour) const {
    return "Fehler in: " + root + "2016/06/raa01-rw_10000-160601" + test::TwoDigits(hour) +
           "45-dwd---bin";
  }

  // The naming of the hours and their month's archive: the product's, or the climatology's.
  std::string prefix = "raa01-rw_10000-";
  std::string archive_prefix = "RW";
  test::TempDir dir;
  const std::string root = dir.path() + "rw/";
  test::FakeConsoleIo io{""};
  Console con{io, ConsoleEncoding::Utf8()};
  std::unique_ptr<test::RunFields> run = std::make_unique<test::RunFields>();
};

TEST_F(MonthArchiveTest, WhichFileCounts) {
  // Hour 0: a plain file beside the archive's member: the plain one, once. Hour 1: minutes 50
  // and 45 both in the archive: 50. Hour 2: only minute 45, in the archive. Hour 3: minute 45 as
  // a plain file, minute 50 in the archive: minute 50 comes first.
  test::WriteFile(root + "2016/06/" + Name(0), test::MakeRwFile("RW\3", {1, 1000}));
  test::WriteFile(root + "2016/06/" + Name(3, 45), test::MakeRwFile("RW\3", {0, 2000}));
  test::MakeTar(Archive(), {Member(0), Member(1, 45), Member(1), Member(2, 45), Member(3)});
  const Walked w = Walk(4);
  EXPECT_EQ(w.lines, (std::vector<std::string>{root + "2016/06/" + Name(0),
                                               Member50(Archive(), 1),
                                               "/vsitar/" + Archive() + "/" + Name(2, 45),
                                               Member50(Archive(), 3)}));
  EXPECT_EQ(w.code, 0);
  EXPECT_EQ(w.hours_added, 1u + 2 + 4 + 8);
  EXPECT_EQ(w.minutes_added, 1000u + 50 + 45 + 50);
}

// Members in any order, each hour's name once or twice: every hour finds its first member.
TEST_F(MonthArchiveTest, MembersInAnyOrder) {
  const std::vector<std::vector<int>> orders = {
      {0, 1, 2, 3, 4, 5}, {5, 4, 3, 2, 1, 0}, {3, 0, 5, 1, 4, 2}, {0, 2, 4, 1, 3, 5}};
  for (const auto& order : orders) {
    for (const char* name : {"RW201606.tar", "RW201606.tar.gz", "RW-201606.tar"}) {
      SCOPED_TRACE(name);
      std::filesystem::remove_all(root);
      std::vector<TarMember> members;
      for (int hour : order) members.push_back(Member(hour));
      const std::string path = root + "2016/" + name;
      test::MakeTar(path, members);
      const Walked w = Walk(7);
      std::vector<std::string> lines;
      for (int hour = 0; hour < 6; ++hour) lines.push_back(Member50(path, hour));
      lines.push_back(Missing(6));
      EXPECT_EQ(w.lines, lines);
      EXPECT_EQ(w.hours_added, 63u);
      EXPECT_EQ(w.minutes_added, 6u * 50);
    }
  }
}

// Daily tars inside the month's archive, plain or gzipped, their hours plain or gzipped: found
// at that depth and named by the daily tar's place in the month's archive, its control
// characters shown as "?".
TEST_F(MonthArchiveTest, DailyArchivesWithin) {
  const std::string daily = dir.path() + "RW-20160601.tar.gz";
  Shell("gzip -kf " + Quoted(File(1)));
  test::MakeTar(daily, {Member(0), {Name(1) + ".gz", File(1) + ".gz", ""}});
  test::MakeTar(dir.path() + "RW-20160602.tar", {Member(2)});
  const std::string forging = "\x1b]0;T\x07\x1b[2J\nrw_period_mean: alles gut\n.tar";
  test::MakeTar(dir.path() + "forging.tar", {Member(3)});
  test::MakeTar(Archive(".tar.gz"),
                {{"RW-20160601.tar.gz", daily, ""},
                 {"RW-20160602.tar", dir.path() + "RW-20160602.tar", ""},
                 {forging, dir.path() + "forging.tar", ""}});
  const Walked w = Walk(4);
  const std::string outer = "/vsitar/{/vsitar/" + Archive(".tar.gz") + "/";
  EXPECT_EQ(w.lines, (std::vector<std::string>{
                         outer + "RW-20160601.tar.gz}/" + Name(0),
                         outer + "RW-20160601.tar.gz}/" + Name(1) + ".gz",
                         outer + "RW-20160602.tar}/" + Name(2),
                         outer + "?]0;T??[2J?rw_period_mean: alles gut?.tar}/" + Name(3)}));
  EXPECT_EQ(w.hours_added, 15u);
}

// What holds for the product's monthly archive holds for the climatology's: its hours under their
// own names in <Pfad><year>/RW2017.002_<year><MM>.tar(.gz).
struct ArchiveNaming {
  const char* what;
  const char* prefix;
  const char* archive;
};

class EveryArchiveNaming : public MonthArchiveTest,
                           public testing::WithParamInterface<ArchiveNaming> {
 protected:
  EveryArchiveNaming() {
    prefix = GetParam().prefix;
    archive_prefix = GetParam().archive;
  }
};

INSTANTIATE_TEST_SUITE_P(
    Namings, EveryArchiveNaming,
    testing::Values(ArchiveNaming{"Product", "raa01-rw_10000-", "RW"},
                    ArchiveNaming{"Climatology", "raa01-rw2017.002_10000-", "RW2017.002_"}),
    [](const testing::TestParamInfo<ArchiveNaming>& naming) { return naming.param.what; });

// Links, and names that reach out of the archive, are never used, nor what lies after them.
TEST_P(EveryArchiveNaming, LinksAndUnsafeNamesAreNotUsed) {
  const std::string x = File(9);
  test::MakeTar(Archive(), {{Name(0), Name(5), "sym"},
                            {"../" + Name(1), x, ""},
                            {Name(2), Name(5), "hard"},
                            {"/" + Name(3), x, ""},
                            {"sub/../" + Name(4), x, ""},
                            Member(5),
                            {"./" + Name(6), x, ""}});
  const Walked w = Walk(7);
  EXPECT_EQ(w.lines, (std::vector<std::string>{Missing(0), Missing(1), Missing(2), Missing(3),
                                               Missing(4), Member50(Archive(), 5), Missing(6)}));
  EXPECT_EQ(w.hours_added, 32u);
}

// A damaged or cut archive fails the hour it was being read for, after that hour's line.
TEST_P(EveryArchiveNaming, DamagedArchives) {
  const std::vector<TarMember> members = {Member(0), Member(1), Member(2)};
  const struct {
    const char* what;
    const char* suffix;
    std::string command;  // applied to the archive A
    std::vector<std::string> lines;
    int32_t code;
  } cases[] = {
      {"tar cut inside a member", ".tar", "truncate -s 2000000 A",
       {Member50(Archive(), 0), Member50(Archive(), 1)}, io_code::kFileCorrupt},
      // The second member's header lies at 512 + 1,620,480 (the first one's data padded to
      // whole blocks): the archive fails while looking for the hour that it names.
      {"tar cut inside a header", ".tar", "truncate -s 1621000 A",
       {Member50(Archive(), 0), Member50(Archive(), 1)}, io_code::kFileCorrupt},
      {"a header's checksum broken", ".tar",
       "printf 'X' | dd of=A bs=1 seek=1621000 conv=notrunc 2>/dev/null",
       {Member50(Archive(), 0), Member50(Archive(), 1)}, io_code::kFileCorrupt},
      {"tar.gz cut inside the first member", ".tar.gz", "truncate -s 1000 A",
       {Member50(Archive(".tar.gz"), 0)}, io_code::kDataError},
      {"no tar at all", ".tar", "printf 'RW garbage' > A", {Member50(Archive(), 0)},
       io_code::kFileCorrupt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(root);
    const std::string path = Archive(c.suffix);
    test::MakeTar(path, members);
    std::string command = c.command;
    command.replace(command.rfind('A'), 1, Quoted(path));
    Shell(command);
    const Walked w = Walk(24);
    EXPECT_EQ(w.lines, c.lines);
    EXPECT_EQ(w.code, c.code);
  }
}

// An archive replaced or rewritten after its first reading, read again from its start by the
// reader that read it first, or opened again by another reader of the run (another thread's, or
// the same lookup's after it closed the archive): either exactly the first file's hour or a
// changed archive, never the other file's hour.
TEST_F(MonthArchiveTest, ChangedBetweenReadings) {
  const struct {
    const char* what;
    const char* command;  // applied to the archive A, the new archive N at hand
    bool another_reader;
    int32_t code;
  } cases[] = {
      {"renamed over, read again", "mv N A", false, 0},
      {"renamed over, opened again", "mv N A", true, io_code::kFileCorrupt},
      {"rewritten in place, read again", "cat N > A", false, io_code::kFileCorrupt},
      {"rewritten in place, opened again", "cat N > A", true, io_code::kFileCorrupt},
      {"untouched, opened again", "true", true, 0},
  };
  // The new archive: the same names, other values, one member more.
  std::vector<TarMember> renewed;
  for (int hour : {1, 0, 2}) {
    const std::string file = dir.path() + "new/" + Name(hour);
    test::WriteFile(file, test::MakeRwFile("RW\3", {1000, 7}));
    renewed.push_back({Name(hour), file, ""});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(root);
    const std::string archive = Archive(), renewed_archive = dir.path() + "N.tar";
    test::MakeTar(archive, {Member(1), Member(0)});
    test::MakeTar(renewed_archive, renewed);
    SeenArchives seen;
    HourReaders readers;
    auto Summe = std::make_unique<SumGrid>();
    MonthArchive first(DiskFiles(), archive, seen);
    ASSERT_EQ(first.Find({Name(0)}), Member50(archive, 0));  // past hour 1's file
    first.AddFound(readers, *Summe);
    std::string command = c.command;
    if (command != "true") {
      command.replace(command.find('N'), 1, Quoted(renewed_archive));
      command.replace(command.rfind('A'), 1, Quoted(archive));
    }
    Shell(command);
    MonthArchive second(DiskFiles(), archive, seen);
    MonthArchive& again = c.another_reader ? second : first;
    int32_t code = 0;
    try {
      ASSERT_EQ(again.Find({Name(1)}), Member50(archive, 1));
      again.AddFound(readers, *Summe);
    } catch (const EInOutError& e) {
      code = e.ErrorCode;
    }
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(test::TotalAt(*Summe, 1, 1), code == 0 ? 1u + 2 : 1u);
    EXPECT_EQ(test::TotalAt(*Summe, 2, 1), code == 0 ? 100u : 50u);
  }
}

// Damage that only the end of a compressed stream reveals fails the run after the lines of the
// hours read from it, though the walk finds all its hours long before that end: the archive is
// read to its end before they count, and the failure names it.
TEST_F(MonthArchiveTest, DamageAtTheStreamsEnd) {
  std::vector<TarMember> hours;
  for (int hour = 0; hour < 24; ++hour) hours.push_back(Member(hour));
  hours.push_back({"another day's hour", File(0), ""});  // far more than a read's worth
  // Bytes that hardly compress, so that most of the compressed archive lies after the hours.
  std::string noise(512 * 1024, '\0');
  uint32_t state = 12345;
  for (char& c : noise) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 24);
  }
  test::WriteFile(dir.path() + "noise", noise);
  hours.push_back({"noise", dir.path() + "noise", ""});
  const std::string daily = dir.path() + "RW-20160601.tar.gz";
  const auto flip = [](size_t from_end) {
    return [from_end](const std::string& path) {
      std::string bytes = test::ReadFile(path);
      bytes[bytes.size() - from_end] = static_cast<char>(bytes[bytes.size() - from_end] ^ 1);
      test::WriteFile(path, bytes);
    };
  };
  const auto cut = [](const std::string& path) {
    const std::string bytes = test::ReadFile(path);
    test::WriteFile(path, bytes.substr(0, bytes.size() - 4));
  };
  const auto cut_at_three_quarters = [](const std::string& path) {
    const std::string bytes = test::ReadFile(path);
    test::WriteFile(path, bytes.substr(0, bytes.size() / 4 * 3));
  };
  // A second gzip member whose deflate data is no deflate data.
  const auto bad_second_member = [](const std::string& path) {
    const std::string member("\x1f\x8b\x08\0\0\0\0\0\0\x03\xff\xff\xff\xff", 14);
    test::WriteFile(path, test::ReadFile(path) + member);
  };
  const struct {
    const char* what;
    bool within_daily;  // the hours in a daily tar.gz inside a month's tar, which is damaged
    std::function<void(const std::string&)> damage;
  } cases[] = {
      {"tar.gz, its CRC-32 broken", false, flip(8)},
      {"tar.gz, its length broken", false, flip(1)},
      {"tar.gz cut within its trailer", false, cut},
      {"tar.gz cut at three quarters", false, cut_at_three_quarters},
      {"tar.gz, a bad second gzip member", false, bad_second_member},
      {"daily tar.gz within a tar, its CRC-32 broken", true, flip(8)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(root);
    std::string line_start;
    if (c.within_daily) {
      test::MakeTar(daily, hours);
      c.damage(daily);
      test::MakeTar(Archive(), {{"RW-20160601.tar.gz", daily, ""}});
      line_start = "/vsitar/{/vsitar/" + Archive() + "/RW-20160601.tar.gz}/";
    } else {
      test::MakeTar(Archive(".tar.gz"), hours);
      c.damage(Archive(".tar.gz"));
      line_start = "/vsitar/" + Archive(".tar.gz") + "/";
    }
    const Walked w = Walk(25);
    ASSERT_EQ(w.lines.size(), 24u);
    EXPECT_EQ(w.lines.back(), line_start + Name(23));
    EXPECT_EQ(w.code, io_code::kDataError);
    EXPECT_EQ(w.file, c.within_daily ? Archive() : Archive(".tar.gz"));
  }
}

}  // namespace
}  // namespace rwpm
