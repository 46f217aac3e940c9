// Hours of the radar climatology (RADKLIM RW) through the built program: a day made from the real
// sample in every form the climatology comes in, and a period from climatology hours into HDF5
// hours, each result byte for byte the independent model's (tests/hdf5/period_model.py); and hours
// whose header names a grid the program can't place, failing the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/date_parts.h"
#include "support/grid_diff.h"
#include "support/program.h"
#include "support/python_model.h"
#include "support/real_day.h"
#include "support/rw_files.h"
#include "support/shell.h"
#include "support/temp_dir.h"

namespace rwpm {
namespace {

using test::Quoted;
using test::TwoDigits;

const char kHdf5Sample[] = RWPM_SAMPLE_DATA "/raa01-rw_10000-latest-dwd---bin.hdf5";

std::string Sample() {
  return test::RealRwFile("raa01-rw2017.002_10000-1712310850-dwd---bin");
}

// The climatology's and the product's name of an hour of December 2025 at minute 50.
std::string RadklimName(int day, int hour) {
  return "raa01-rw2017.002_10000-2512" + TwoDigits(day) + TwoDigits(hour) + "50-dwd---bin";
}
std::string ProductName(int day, int hour, int minute = 50) {
  return "raa01-rw_10000-2512" + TwoDigits(day) + TwoDigits(hour) + TwoDigits(minute) +
         "-dwd---bin";
}

// The sample with every cell's value multiplied by `factor` (at most 4095), its flag bits kept.
std::string Scaled(const std::string& sample, int factor) {
  std::string bytes = sample;
  for (size_t i = sample.find('\3') + 1; i + 1 < bytes.size(); i += 2) {
    const auto w = static_cast<uint16_t>(static_cast<uint8_t>(bytes[i]) |
                                         static_cast<uint8_t>(bytes[i + 1]) << 8);
    const auto value = static_cast<uint16_t>(std::min(4095, (w & 0xFFF) * factor));
    const auto scaled = static_cast<uint16_t>((w & 0xF000) | value);
    bytes[i] = static_cast<char>(scaled & 0xFF);
    bytes[i + 1] = static_cast<char>(scaled >> 8);
  }
  return bytes;
}

struct Outcome {
  std::string out, err, status;
};

// The program over December `from` to `to` of 2025 with the archive at `root`, in `dir`.
Outcome RunOver(const std::string& dir, int from, int to, const std::string& root,
            const std::string& out) {
  test::WriteFile(dir + "answers", test::Answers(2025, 12, from, 2025, 12, to, root, out));
  test::Shell("cd " + Quoted(dir) + " && " + Quoted(RWPM_PROGRAM) +
              " < answers > stdout 2> stderr; echo $? > status");
  return {test::ReadFile(dir + "stdout"), test::ReadFile(dir + "stderr"),
          test::ReadFile(dir + "status")};
}

// The result file of the model over the hours `files` (each one that counts) for `days` days.
std::string ModelResult(const std::string& python, const std::string& dir, int days,
                        const std::vector<std::string>& files) {
  std::vector<std::string> args = {std::to_string(days), dir + "model"};
  args.insert(args.end(), files.begin(), files.end());
  test::RunModel(python, "period_model.py", args);
  const std::string model = test::ReadFile(dir + "model");
  std::vector<int32_t> means(model.size() / 4);
  std::memcpy(means.data(), model.data(), means.size() * 4);
  return test::ResultFile(means);
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

// A run that ended normally: nothing on standard error, the walk's `lines`, the announcement of
// `result`, which holds `expected`.
void ExpectResult(const Outcome& r, const std::vector<std::string>& lines,
                  const std::string& result, const std::string& expected) {
  EXPECT_EQ(r.status, "0\n");
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find(" \r\n" + Lines(lines) + "Ausgabe Mittel: " + result + "\r\n"),
            std::string::npos)
      << r.out;
  EXPECT_TRUE(test::SameResult(expected, test::ReadFile(result)));
}

// A day of climatology hours made from the sample, each hour scaled by a factor of its own, in
// each form: the monthly archive (.tar.gz and .tar), the month's folder (plain, .gz, .bz2) and a
// flat folder of .gz files.
TEST(RadklimPeriod, EveryFormGivesTheModelsResult) {
  RWPM_NEED_PYTHON_MODELS(python);
  test::TempDir dir;
  const std::string S = dir.path() + "plain/", R = dir.path() + "rw/", out = dir.path() + "out/";
  const std::string sample = Sample();
  std::vector<std::string> staged;
  for (int h = 0; h < 24; ++h) {
    staged.push_back(S + RadklimName(1, h));
    test::WriteFile(staged.back(), Scaled(sample, h % 7 + 1));
  }
  const std::string expected = ModelResult(python, dir.path(), 1, staged);
  const auto in_month = [&](int h) {
    return R + "2025/12/" + RadklimName(1, h) + (h % 3 == 1 ? ".gz" : h % 3 == 2 ? ".bz2" : "");
  };
  const struct {
    const char* what;
    std::string command;  // with $S and $R set
    std::function<std::string(int)> line;
  } cases[] = {
      {"monthly tar.gz", "mkdir -p $R/2025 && cd $S && tar -czf $R/2025/RW2017.002_202512.tar.gz *",
       [&](int h) { return "/vsitar/" + R + "2025/RW2017.002_202512.tar.gz/" + RadklimName(1, h); }},
      {"monthly tar", "mkdir -p $R/2025 && cd $S && tar -cf $R/2025/RW2017.002_202512.tar *",
       [&](int h) { return "/vsitar/" + R + "2025/RW2017.002_202512.tar/" + RadklimName(1, h); }},
      {"the month's folder, plain, .gz and .bz2",
       "mkdir -p $R/2025/12 && cp $S/* $R/2025/12 && cd $R/2025/12 && "
       "for h in 01 04 07 10 13 16 19 22; do gzip *251201${h}50*; done && "
       "for h in 02 05 08 11 14 17 20 23; do bzip2 *251201${h}50*; done",
       in_month},
      {"a flat folder of .gz files", "mkdir -p $R && cp $S/* $R && gzip $R/*",
       [&](int h) { return R + RadklimName(1, h) + ".gz"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::Shell("rm -rf " + Quoted(R) + " " + Quoted(out) + " && mkdir -p " + Quoted(out));
    test::Shell("S=" + Quoted(S) + " R=" + Quoted(R.substr(0, R.size() - 1)) + " sh -c " +
                Quoted("set -e; " + c.command));
    std::vector<std::string> lines;
    for (int h = 0; h < 24; ++h) lines.push_back(c.line(h));
    ExpectResult(RunOver(dir.path(), 1, 2, R, out), lines, out + "Mittel_20251201_20251202.asc",
                 expected);
  }
}

// Two days: the first of climatology hours (in the month's folder, some under the product's
// name, the rest in the monthly archive), the second of HDF5 hours in the flat folder.
TEST(RadklimPeriod, FromClimatologyHoursIntoHdf5Hours) {
  RWPM_NEED_PYTHON_MODELS(python);
  test::TempDir dir;
  const std::string root = dir.path() + "rw/", month = root + "2025/12/", out = dir.path() + "out/";
  const std::string stage = dir.path() + "stage/";
  const std::string archive = root + "2025/RW2017.002_202512.tar.gz";
  const std::string sample = Sample();
  test::Shell("mkdir -p " + Quoted(month) + " " + Quoted(out) + " " + Quoted(stage));
  std::vector<std::string> lines, counted;
  for (int h = 0; h < 24; ++h) {
    const std::string bytes = Scaled(sample, h % 5 + 1);
    std::string path;
    if (h < 6) {
      path = month + RadklimName(1, h);
      lines.push_back(path);
    } else if (h < 10) {
      path = month + ProductName(1, h);  // a climatology hour under the product's name
      lines.push_back(path);
    } else {
      path = stage + RadklimName(1, h);
      lines.push_back("/vsitar/" + archive + "/" + RadklimName(1, h));
    }
    test::WriteFile(path, bytes);
    counted.push_back(path);
  }
  test::Shell("cd " + Quoted(stage) + " && tar -czf " + Quoted(archive) + " *");
  std::string hdf5_list;
  const char* edits[] = {"", "dataset1/data1/what@gain=f:0.2",
                         "data=np.where(d == 65535, d, np.roll(d, 37, axis=1))"};
  for (int h = 0; h < 24; ++h) {
    const std::string path = root + ProductName(2, h) + ".hdf5";
    hdf5_list += path + "\t202512" + "02" + TwoDigits(h) + "50";
    if (*edits[h % 3] != '\0') hdf5_list += std::string("\t") + edits[h % 3];
    hdf5_list += "\n";
    lines.push_back(path);
    counted.push_back(path);
  }
  test::WriteFile(dir.path() + "hours", hdf5_list);
  test::RunModel(python, "make_hour.py", {kHdf5Sample, "--many", dir.path() + "hours"});
  const std::string expected = ModelResult(python, dir.path(), 2, counted);

  ExpectResult(RunOver(dir.path(), 1, 3, root, out), lines, out + "Mittel_20251201_20251203.asc",
               expected);
}

// A header that names a grid the program can't place, or a climatology hour cut short, fails the
// run after the hour's line: one failure line, status 1, the older result intact, and on standard
// error one line with the file and the reason.
TEST(RadklimPeriod, HoursThatCannotBePlacedFailTheRun) {
  test::TempDir dir;
  const std::string root = dir.path() + "rw/", month = root + "2025/12/", out = dir.path() + "out/";
  const std::string result = out + "Mittel_20251201_20251202.asc";
  const std::string sample = Sample();
  const size_t gp = sample.find("GP1100x 900");
  ASSERT_NE(gp, std::string::npos);
  const auto regridded = [&](const char* token) {
    return sample.substr(0, gp) + token + sample.substr(gp + std::strlen(token));
  };
  const std::string other_grid = "EInOutError: E/A-Fehler 134";
  const std::string other_reason =
      "eine RW-Datei, deren Kopf ein Gitter nennt, das sich nicht auf das RW-Gitter legen lässt";
  const struct {
    const char* what;
    std::string bytes;
    bool in_archive;
    std::string failure, reason;
  } cases[] = {
      {"1200 x 1100", regridded("GP1200x1100"), false, other_grid, other_reason},
      {"460 x 460, in the monthly archive", regridded("GP 460x 460"), true, other_grid,
       other_reason},
      {"cut short", sample.substr(0, sample.size() - 1000), false,
       "EInOutError: Versuch hinter dem Dateiende zu lesen",
       "die Datei endet vor dem Ende ihrer Daten"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::Shell("rm -rf " + Quoted(root) + " && mkdir -p " + Quoted(month) + " " + Quoted(out));
    test::WriteFile(result, "older");
    std::vector<std::string> lines = {"Fehler in: " + month + ProductName(1, 0, 45)};
    const std::string hour1 = month + RadklimName(1, 1);
    const std::string hour2 = month + RadklimName(1, 2);
    test::WriteFile(hour1, sample);
    test::WriteFile(hour2, c.bytes);
    std::string concerned = hour2;
    if (c.in_archive) {
      concerned = root + "2025/RW2017.002_202512.tar";
      test::Shell("cd " + Quoted(month) + " && tar -cf " + Quoted(concerned) + " * && rm *");
      lines.push_back("/vsitar/" + concerned + "/" + RadklimName(1, 1));
      lines.push_back("/vsitar/" + concerned + "/" + RadklimName(1, 2));
    } else {
      lines.push_back(hour1);
      lines.push_back(hour2);
    }
    const Outcome r = RunOver(dir.path(), 1, 2, root, out);
    EXPECT_EQ(r.status, "1\n");
    EXPECT_EQ(r.err, "rw_period_mean: " + concerned + ": " + c.reason + "\n");
    EXPECT_TRUE(test::EndsWith(r.out, " \r\n" + Lines(lines) + c.failure + "\r\n")) << r.out;
    EXPECT_EQ(test::ReadFile(result), "older");
    EXPECT_EQ(test::ListDirectory(out), std::vector<std::string>{"Mittel_20251201_20251202.asc"});
  }
}

}  // namespace
}  // namespace rwpm
