// The walk with threads against the walk on one thread: for periods that mix every form of hour,
// missing hours and failing ones, the same console output, the same failure and the same totals,
// however many threads walk ahead.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/failure.h"
#include "support/case_name.h"
#include "support/grid_diff.h"
#include "support/python_model.h"
#include "support/temp_dir.h"
#include "support/walk_scene.h"

namespace rwpm {
namespace {

using test::Archive;
using test::Walk;
using test::Walked;

// The walk of `days` days from `day`.`month`. on one thread fails with `code` (0: none) and
// shows `shows` (its output and "End"); on 2, 8 and every processor's threads it is the same.
void HoldsToOneThread(const std::string& root, int month, int day, int days, int32_t code,
                      const char* shows) {
  const Walked alone = Walk(root, month, day, days, 1);
  ASSERT_EQ(alone.code, code);
  ASSERT_NE((alone.out + "End").find(shows), std::string::npos) << alone.out;
  for (int workers : {2, 8, 0}) {
    SCOPED_TRACE(std::to_string(workers) + " threads");
    const Walked ahead = Walk(root, month, day, days, workers);
    EXPECT_EQ(ahead.out, alone.out);
    EXPECT_EQ(ahead.code, alone.code);
    EXPECT_TRUE(test::SameTotals(alone.totals, ahead.totals));
  }
}

// The hours a scene makes and the period walked over them; each scene is a test of its own.
struct Scene {
  const char* what;
  int month, day, days;
  std::function<void(Archive&)> make;
  int32_t code;       // the failure of the walk, 0 for none
  const char* shows;  // a line that must be among the walk's
};

std::vector<Scene> Scenes() {
  return {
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
      {"a month's archive opened on two threads, its days parted by a day of plain files", 7, 1, 3,
       [](Archive& a) {
         a.MonthArchive(7, 1, 3);
         a.Day(7, 2, "");
       },
       0, "/vsitar/"},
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
      {"a month's plain tar of daily archives of ASCII grids, read a day a thread", 5, 30, 5,
       [](Archive& a) {
         a.AsciiMonth(5, 30, 31, {4});
         a.AsciiMonth(6, 1, 3, {0, 23});
       },
       0, "/vsitar/{/vsitar/"},
      {"an ASCII grid refused in the month's tar fails after its line, the days after it "
       "walked ahead", 6, 1, 4,
       [](Archive& a) { a.AsciiMonth(6, 1, 4, {}, 7); },
       io_code::kAsciiGrid, "RW_20160601-0750.asc\r\nEnd"},
      {"damaged gzip data in a daily archive of the month's tar", 6, 1, 3,
       [](Archive& a) {
         a.AsciiMonth(6, 1, 3);
         // The CRC of the second day's gzip stream, in its last 8 bytes, turned over.
         a.Change(a.Year() + "RW-201606.tar",
                  "python3 -c \"import sys; b = bytearray(open(sys.argv[1], 'rb').read()); "
                  "h = b.index(b'RW-20160602.tar.gz'); n = int(b[h + 124:h + 136].strip(b' \\\\0'), 8); "
                  "b[h + 512 + n - 8] ^= 0xff; open(sys.argv[1], 'wb').write(b)\" P");
       },
       io_code::kDataError, "End"},
  };
}

class WalkAheadScene : public testing::TestWithParam<size_t> {};

TEST_P(WalkAheadScene, ThreadsChangeNothing) {
  const Scene c = Scenes().at(GetParam());
  SCOPED_TRACE(c.what);
  test::TempDir dir;
  Archive archive(dir.path());
  c.make(archive);
  HoldsToOneThread(dir.path(), c.month, c.day, c.days, c.code, c.shows);
}

INSTANTIATE_TEST_SUITE_P(WalkAhead, WalkAheadScene, testing::Range(size_t{0}, Scenes().size()),
                         [](const testing::TestParamInfo<size_t>& row) {
                           return test::CaseName(Scenes()[row.param].what);
                         });

// The data center's daily archives of HDF5 hours, each day a segment of its own, from 1 March;
// made with `python`.
struct Hdf5Scene {
  const char* what;
  int days;
  std::function<void(Archive&)> make;
  int32_t code;
  const char* shows;
};

std::vector<Hdf5Scene> Hdf5Scenes(const std::string& python) {
  return {
      {"24 and 144 members a day, missing hours", 3,
       [&python](Archive& a) {
         a.Hdf5Day(python, 3, 1, 24, {0, 7, 23});
         a.Hdf5Day(python, 3, 2, 144, {12});
         a.Hdf5Day(python, 3, 3, 24);
       },
       0, "Fehler in: "},
      {"a damaged member fails after its line, the day after it walked ahead", 3,
       [&python](Archive& a) {
         a.Hdf5Day(python, 3, 1, 144);
         a.Hdf5Day(python, 3, 2, 24, {}, 9);
         a.Hdf5Day(python, 3, 3, 24);
       },
       io_code::kHdf5Damaged, "0950-dwd---bin.hdf5\r\nEnd"},
      {"a member of another hour", 2,
       [&python](Archive& a) {
         a.Hdf5Day(python, 3, 1, 24, {2});
         a.Hdf5Day(python, 3, 2, 144, {}, -1, 20);
       },
       io_code::kHdf5OtherHour, "2050-dwd---bin.hdf5\r\nEnd"},
      {"a daily archive whose stream is damaged after its last hour fails before the next day",
       2,
       [&python](Archive& a) {
         a.Hdf5Day(python, 3, 1, 24);
         a.Hdf5Day(python, 3, 2, 24);
         // Behind the hours a member large enough that reading them never reaches the stream's
         // end, whose length is then broken.
         a.Change(a.Root() + "RW-hdf5-160301.tar.gz",
                  "d=$(mktemp -d) && tar -xzf P -C $d && head -c 4000000 /dev/urandom >$d/zz && "
                  "(cd $d && tar -cf - $(ls | sort)) | gzip -1 >P && rm -r $d && "
                  "printf XXXX | dd of=P bs=1 seek=$(($(wc -c <P) - 4)) conv=notrunc 2>/dev/null");
       },
       io_code::kDataError, "2350-dwd---bin.hdf5\r\nEnd"},
      {"hours stored raw, 2.6 MB each, which threads read one at a time", 2,
       [&python](Archive& a) {
         a.Hdf5Day(python, 3, 1, 24, {5}, -1, -1, "layout=contiguous");
         a.Hdf5Day(python, 3, 2, 24, {}, -1, 15, "layout=contiguous");
       },
       io_code::kHdf5OtherHour, "1550-dwd---bin.hdf5\r\nEnd"},
  };
}

class DailyHdf5Archives : public testing::TestWithParam<size_t> {};

TEST_P(DailyHdf5Archives, ThreadsChangeNothing) {
  RWPM_NEED_PYTHON_MODELS(python);
  const Hdf5Scene c = Hdf5Scenes(python).at(GetParam());
  SCOPED_TRACE(c.what);
  test::TempDir dir;
  Archive archive(dir.path());
  c.make(archive);
  HoldsToOneThread(dir.path(), 3, 1, c.days, c.code, c.shows);
}

INSTANTIATE_TEST_SUITE_P(WalkAhead, DailyHdf5Archives,
                         testing::Range(size_t{0}, Hdf5Scenes("").size()),
                         [](const testing::TestParamInfo<size_t>& row) {
                           return test::CaseName(Hdf5Scenes("")[row.param].what);
                         });

}  // namespace
}  // namespace rwpm
