// The real day of 18 October 2022 packed in every form the weather service distributes RW in:
// each run must name what it read on each hour's line and write the very result file of the
// plain tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/grid_diff.h"
#include "support/program.h"
#include "support/real_day.h"
#include "support/shell.h"
#include "support/temp_dir.h"

namespace rwpm {
namespace {

using test::Quoted;
using test::RealDayName;

// A form, packed from the plain files into the archive root `R`; each is a test of its own.
struct Form {
  const char* what;
  std::string command;  // with $S, $R, $O (the other file) and $D (the day's ASCII archive) set
  std::function<std::string(int)> line;  // of an hour
};

// The name of the day's ASCII grid of `hour`.
std::string AsciiName(int hour) {
  return "RW_20221018-" + std::string(hour < 10 ? "0" : "") + std::to_string(hour) + "50.asc";
}

std::vector<Form> Forms(const std::string& R) {
  return {
      {"each hour gzipped",
       "mkdir -p $R/2022/10 && for f in $S/*; do gzip -c $f > $R/2022/10/${f##*/}.gz; done",
       [&](int h) { return R + "2022/10/" + RealDayName(h) + ".gz"; }},
      {"each hour bzip2'd",
       "mkdir -p $R/2022/10 && for f in $S/*; do bzip2 -c $f > $R/2022/10/${f##*/}.bz2; done",
       [&](int h) { return R + "2022/10/" + RealDayName(h) + ".bz2"; }},
      {"one monthly tar", "mkdir -p $R/2022 && cd $S && tar -cf $R/2022/RW202210.tar *",
       [&](int h) { return "/vsitar/" + R + "2022/RW202210.tar/" + RealDayName(h); }},
      {"a monthly tar.gz of gzipped members",
       "mkdir -p $R/2022 $R/g && for f in $S/*; do gzip -c $f > $R/g/${f##*/}.gz; done && "
       "cd $R/g && tar -czf $R/2022/RW202210.tar.gz * && rm -r $R/g",
       [&](int h) {
         return "/vsitar/" + R + "2022/RW202210.tar.gz/" + RealDayName(h) + ".gz";
       }},
      {"daily tars inside a monthly tar",
       "mkdir -p $R/2022 $R/d && cd $S && tar -cf $R/d/RW-20221018.tar * && cd $R/d && "
       "tar -cf $R/2022/RW202210.tar * && rm -r $R/d",
       [&](int h) {
         return "/vsitar/{/vsitar/" + R + "2022/RW202210.tar/RW-20221018.tar}/" + RealDayName(h);
       }},
      {"a flat folder of .gz files, six an hour",
       "mkdir -p $R && for f in $S/*; do n=${f##*/}; b=${n%50-dwd---bin}; "
       "for m in 00 10 20 30 40; do gzip -c $O > $R/$b$m-dwd---bin.gz; done; "
       "gzip -c $f > $R/$n.gz; done",
       [&](int h) { return R + RealDayName(h) + ".gz"; }},
      {"ASCII grids in the month's folder",
       "mkdir -p $R/2022/10 && tar -xzf $D -C $R/2022/10",
       [&](int h) { return R + "2022/10/" + AsciiName(h); }},
      {"ASCII grids in the root", "mkdir -p $R && tar -xzf $D -C $R",
       [&](int h) { return R + AsciiName(h); }},
      {"the daily archive of ASCII grids in the month's folder",
       "mkdir -p $R/2022/10 && cp $D $R/2022/10/RW-20221018.tar.gz",
       [&](int h) { return "/vsitar/" + R + "2022/10/RW-20221018.tar.gz/" + AsciiName(h); }},
      {"the daily archive of ASCII grids in the root",
       "mkdir -p $R && cp $D $R/RW-20221018.tar.gz",
       [&](int h) { return "/vsitar/" + R + "RW-20221018.tar.gz/" + AsciiName(h); }},
      // The day before holds the same grids under their names: read by day, the month's tar
      // gives each hour from its own day's archive, which lies behind it.
      {"the month's plain tar of daily archives of ASCII grids",
       "mkdir -p $R/2022 $R/d && cp $D $R/d/RW-20221017.tar.gz && cp $D $R/d/RW-20221018.tar.gz && "
       "cp $D $R/d/RW-20221019.tar.gz && cd $R/d && tar -cf $R/2022/RW-202210.tar * && rm -r $R/d",
       [&](int h) {
         return "/vsitar/{/vsitar/" + R + "2022/RW-202210.tar/RW-20221018.tar.gz}/" + AsciiName(h);
       }},
  };
}

class RealDayForm : public testing::TestWithParam<size_t> {};

TEST_P(RealDayForm, GivesThePlainTreesResult) {
  test::TempDir dir;
  // The plain files in a folder of their own (S), packed by each case into the archive root (R).
  const std::string S = dir.path() + "plain/";
  const test::RealDay& day = test::TheRealDay();
  for (int hour = 0; hour < 24; ++hour) {
    test::WriteFile(S + RealDayName(hour), day.files[static_cast<size_t>(hour)]);
  }
  // For the flat folder: minutes 00 to 40 hold another hour's file, so that one of them taken
  // for minute 50 would show in the result.
  test::WriteFile(dir.path() + "other", day.files[7]);

  const std::string R = dir.path() + "rw/";
  {
    const Form c = Forms(R).at(GetParam());
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(R);
    test::Shell("S=" + Quoted(S.substr(0, S.size() - 1)) + " R=" + Quoted(R.substr(0, R.size() - 1)) +
                " O=" + Quoted(dir.path() + "other") +
                " D=" + Quoted(RWPM_SAMPLE_DATA "/RW-20221018-asc.tar.gz") + " sh -c " +
                Quoted("set -e; " + c.command));
    const std::string out = dir.path() + "out/";
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    const auto r = test::RunProgram(test::Answers(2022, 10, 18, 2022, 10, 19, R, out));
    std::string lines;
    for (int hour = 0; hour < 24; ++hour) lines += c.line(hour) + "\r\n";
    lines += "Ausgabe Mittel: " + out + "Mittel_20221018_20221019.asc\r\n";
    ASSERT_GE(r.out.size(), lines.size()) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - lines.size()), lines);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_TRUE(test::SameResult(test::RealDayResult(),
                                 test::ReadFile(out + "Mittel_20221018_20221019.asc")));
  }
}

INSTANTIATE_TEST_SUITE_P(RealDayForms, RealDayForm, testing::Range(size_t{0}, Forms("").size()),
                         [](const testing::TestParamInfo<size_t>& row) {
                           return test::CaseName(Forms("")[row.param].what);
                         });

}  // namespace
}  // namespace rwpm
