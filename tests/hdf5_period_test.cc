// A period of several days that mixes binary hours and HDF5 hours (made from the real sample with
// the HDF5 library: shifted and scaled data, the hour's attributes rewritten to its name), through
// the built program: its lines, an empty standard error, and the result read back by GDAL equal
// to an independent model (numpy, pyproj and h5py: tests/hdf5/period_model.py); and an HDF5 hour
// that must not be added, failing the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "support/gdal_reader.h"
#include "support/program.h"
#include "support/python_model.h"
#include "support/rw_files.h"
#include "support/shell.h"
#include "support/temp_dir.h"

namespace rwpm {
namespace {

using test::Quoted;

const char kSample[] = RWPM_SAMPLE_DATA "/raa01-rw_10000-latest-dwd---bin.hdf5";

std::string Two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

std::string Name(int day, int hour, int minute) {
  return "raa01-rw_10000-2512" + Two(day) + Two(hour) + Two(minute) + "-dwd---bin";
}

std::string End(int day, int hour, int minute) {
  return "202512" + Two(day) + Two(hour) + Two(minute);
}

TEST(Hdf5Period, BinaryAndHdf5HoursAgainstTheModel) {
  RWPM_NEED_PYTHON_MODELS(python);
  test::TempDir dir;
  const std::string root = dir.path() + "rw/", month = root + "2025/12/", out = dir.path() + "out/";
  const std::string binary_a = test::RealRwFile("raa01-rw_10000-1408030950-dwd---bin");
  const std::string binary_b = test::RealRwFile("raa01-rw_10000-1408102050-dwd---bin");
  test::WriteFile(out + "keep", "");

  std::vector<std::string> lines;   // the walk's lines, in order
  std::vector<std::string> counts;  // the files that must be added
  std::string hdf5_list;            // the HDF5 hours for make_hour.py --many
  const auto binary = [&](const std::string& path, const std::string& bytes) {
    test::WriteFile(path, bytes);
    lines.push_back(path);
    counts.push_back(path);
  };
  // An HDF5 hour made from the sample for the hour's end `end`, at `path`.
  const auto hdf5 = [&](const std::string& path, const std::string& end,
                        const std::vector<std::string>& edits, bool counted = true) {
    hdf5_list += path + "\t" + end;
    for (const std::string& e : edits) hdf5_list += "\t" + e;
    hdf5_list += "\n";
    if (!counted) return;
    lines.push_back(path);
    counts.push_back(path);
  };
  const auto missing = [&](int day, int hour) {
    lines.push_back("Fehler in: " + month + Name(day, hour, 45));
  };
  const std::vector<std::vector<std::string>> variants = {
      {},
      {"dataset1/data1/what@gain=f:0.2"},
      {"data=np.where(d == 65535, d, np.roll(d, 37, axis=1))"},
      {"data=np.where(d == 65535, d, d * 3 + 1)", "dataset1/data1/what@offset=f:0.4"},
      {"layout=contiguous", "data=np.where(d == 65535, d, np.roll(d, -5, axis=0))"},
      {"layout=chunks:128:128", "dataset1/data1/what@undetect=f:2"},
  };

  // 1 December: binary in the month's folder, then HDF5 there and in the flat folder.
  for (int h = 0; h < 6; ++h) binary(month + Name(1, h, 50), binary_a);
  test::WriteFile(month + Name(1, 6, 50) + ".tmp", binary_b);
  test::Shell("gzip -c " + Quoted(month + Name(1, 6, 50) + ".tmp") + " > " +
              Quoted(month + Name(1, 6, 50) + ".gz") + " && rm " +
              Quoted(month + Name(1, 6, 50) + ".tmp"));
  lines.push_back(month + Name(1, 6, 50) + ".gz");
  counts.push_back(month + Name(1, 6, 50) + ".gz");
  for (int h = 7; h < 12; ++h) {
    hdf5(month + Name(1, h, 50) + ".hdf5", End(1, h, 50), variants[static_cast<size_t>(h - 6)]);
  }
  // Both forms of hour 12: the binary one in the flat folder comes first.
  binary(root + Name(1, 12, 50), binary_b);
  hdf5(month + Name(1, 12, 50) + ".hdf5", End(1, 12, 50), {}, false);
  hdf5(root + Name(1, 13, 45) + ".hdf5", End(1, 13, 45), variants[2]);
  // Content decides: HDF5 under the plain name, a binary file under the HDF5 name.
  hdf5(month + Name(1, 14, 50), End(1, 14, 50), variants[1]);
  binary(root + Name(1, 15, 50) + ".hdf5", binary_a);
  for (int h = 16; h < 24; ++h) missing(1, h);
  // 2 December: every hour HDF5 in the flat folder.
  for (int h = 0; h < 24; ++h) {
    hdf5(root + Name(2, h, 50) + ".hdf5", End(2, h, 50), variants[static_cast<size_t>(h) % 6]);
  }
  // 3 December: binary, then the data center's daily archives of HDF5 hours (each hour's files
  // at minutes 00 and 50; hour 18 in both, of which the month's folder's counts), then nothing.
  for (int h = 0; h < 12; ++h) binary(month + Name(3, h, h % 2 ? 45 : 50), h % 3 ? binary_a : binary_b);
  const std::string stage = dir.path() + "stage/", flat_stage = dir.path() + "flat-stage/";
  std::string flat_members, month_members;
  for (int h = 12; h < 19; ++h) {
    const bool in_month = h >= 18;
    std::string& members = in_month ? month_members : flat_members;
    const std::string& where = in_month ? stage : flat_stage;
    const std::string archive = (in_month ? month : root) + "RW-hdf5-251203.tar.gz";
    hdf5(where + Name(3, h, 0) + ".hdf5", End(3, h, 0), variants[1], false);
    hdf5(where + Name(3, h, 50) + ".hdf5", End(3, h, 50), variants[static_cast<size_t>(h) % 6],
         false);
    lines.push_back("/vsitar/" + archive + "/" + Name(3, h, 50) + ".hdf5");
    counts.push_back(where + Name(3, h, 50) + ".hdf5");
    members += " " + Name(3, h, 0) + ".hdf5 " + Name(3, h, 50) + ".hdf5";
  }
  hdf5(flat_stage + Name(3, 18, 50) + ".hdf5", End(3, 18, 50), variants[3], false);
  flat_members += " " + Name(3, 18, 50) + ".hdf5";
  for (int h = 19; h < 24; ++h) missing(3, h);

  test::WriteFile(dir.path() + "hours", hdf5_list);
  test::Shell("mkdir -p " + Quoted(stage) + " " + Quoted(flat_stage));
  test::RunModel(python, "make_hour.py", {kSample, "--many", dir.path() + "hours"});
  test::Shell("cd " + Quoted(stage) + " && tar -czf " + Quoted(month + "RW-hdf5-251203.tar.gz") +
              month_members);
  test::Shell("cd " + Quoted(flat_stage) + " && tar -czf " + Quoted(root + "RW-hdf5-251203.tar.gz") +
              flat_members);
  // The model before the run: the program must not have touched what it reads.
  std::vector<std::string> model_args = {"3", dir.path() + "model"};
  model_args.insert(model_args.end(), counts.begin(), counts.end());
  test::RunModel(python, "period_model.py", model_args);

  test::WriteFile(dir.path() + "answers", test::Answers(2025, 12, 1, 2025, 12, 4, root, out));
  test::Shell("cd " + Quoted(dir.path()) + " && " + Quoted(RWPM_PROGRAM) +
              " < answers > stdout 2> stderr; echo $? > status");
  EXPECT_EQ(test::ReadFile(dir.path() + "status"), "0\n");
  // The period's missing hours are counted there, and nothing else is said.
  EXPECT_EQ(test::ReadFile(dir.path() + "stderr"),
            "rw_period_mean: 59 von 72 Stunden des Zeitraums gefunden, 13 fehlen; das Mittel "
            "zählt fehlende Stunden als 0\n");
  const std::string stdout_text = test::ReadFile(dir.path() + "stdout");
  std::string walk;
  for (const std::string& l : lines) walk += l + "\r\n";
  const std::string result = out + "Mittel_20251201_20251204.asc";
  EXPECT_NE(stdout_text.find(" \r\n" + walk + "Ausgabe Mittel: " + result + "\r\n"),
            std::string::npos)
      << stdout_text;

  const auto gdal = test::PythonWithGdal();
  if (!gdal) {
    if (test::GdalRequired()) FAIL() << "no python3 with GDAL";
    GTEST_SKIP() << "no python3 with GDAL";
  }
  const test::GdalGrid grid = test::ReadWithGdal(*gdal, result);
  const std::string model = test::ReadFile(dir.path() + "model");
  ASSERT_EQ(grid.values.size(), 900u * 900);
  ASSERT_EQ(model.size(), 4u * 900 * 900);
  size_t nonzero = 0;
  for (size_t i = 0; i < grid.values.size(); ++i) {
    int32_t expected;
    std::memcpy(&expected, model.data() + 4 * i, sizeof expected);
    ASSERT_EQ(grid.values[i], expected) << "row " << i / 900 << " from the north, column " << i % 900;
    nonzero += expected != 0;
  }
  EXPECT_GT(nonzero, 100000u);
}


// An HDF5 hour that must not be added fails the run after its line, like a damaged file: one
// failure line, status 1, no result (an older one intact), and on standard error the file.
TEST(Hdf5Period, RefusedHourFailsTheRun) {
  RWPM_NEED_PYTHON_MODELS(python);
  test::TempDir dir;
  const std::string root = dir.path() + "rw/", month = root + "2025/12/", out = dir.path() + "out/";
  const std::string result = out + "Mittel_20251201_20251202.asc";
  const struct {
    const char* what;
    std::string end;  // the end the file states
    std::string cut;  // "": whole; else the size to cut it to
    const char* failure;
  } cases[] = {
      {"another hour", End(1, 2, 45), "", "EInOutError: E/A-Fehler 133"},
      {"cut short", End(1, 2, 50), "100000", "EInOutError: Versuch hinter dem Dateiende zu lesen"},
      {"its chunk damaged", End(1, 2, 50), "damage", "EInOutError: E/A-Fehler 130"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::Shell("rm -rf " + Quoted(root) + " && mkdir -p " + Quoted(month));
    test::WriteFile(month + Name(1, 1, 50), test::RealRwFile("raa01-rw_10000-1408030950-dwd---bin"));
    const std::string hour = month + Name(1, 2, 50) + ".hdf5";
    test::RunModel(python, "make_hour.py", {kSample, hour, c.end});
    if (c.cut == "damage") {
      test::Shell("printf 'XXXXXXXX' | dd of=" + Quoted(hour) +
                  " bs=1 seek=100000 conv=notrunc 2>/dev/null");
    } else if (!c.cut.empty()) {
      test::Shell("truncate -s " + c.cut + " " + Quoted(hour));
    }
    test::WriteFile(result, "older");
    test::WriteFile(dir.path() + "answers", test::Answers(2025, 12, 1, 2025, 12, 2, root, out));
    test::Shell("cd " + Quoted(dir.path()) + " && " + Quoted(RWPM_PROGRAM) +
                " < answers > stdout 2> stderr; echo $? > status");
    EXPECT_EQ(test::ReadFile(dir.path() + "status"), "1\n");
    // One line, naming the refused hour.
    const std::string stderr_text = test::ReadFile(dir.path() + "stderr");
    EXPECT_EQ(stderr_text.rfind("rw_period_mean: " + hour + ": ", 0), 0u) << stderr_text;
    EXPECT_EQ(std::count(stderr_text.begin(), stderr_text.end(), '\n'), 1) << stderr_text;
    const std::string expected = "Fehler in: " + month + Name(1, 0, 45) + "\r\n" + month +
                                 Name(1, 1, 50) + "\r\n" + hour + "\r\n" + c.failure + "\r\n";
    const std::string stdout_text = test::ReadFile(dir.path() + "stdout");
    EXPECT_EQ(stdout_text.substr(stdout_text.size() - std::min(stdout_text.size(), expected.size())),
              expected);
    EXPECT_EQ(test::ReadFile(result), "older");
  }
}

// An hour is read from its own bytes only, on disk or in a daily archive: one that names another
// file for its cells, or a filter that the library would look for in a plugin folder, fails the
// run as a file the program can't read, with its reason, and reads, opens or loads nothing else
// (a FIFO would hang the run; the plugin would leave its mark). A file larger than an hour stored
// raw is refused before it is read whole.
TEST(Hdf5Period, HourReadFromItsOwnBytesOnly) {
  RWPM_NEED_PYTHON_MODELS(python);
  test::TempDir dir;
  const std::string root = dir.path() + "rw/", month = root + "2025/12/", out = dir.path() + "out/";
  const std::string result = out + "Mittel_20251201_20251202.asc";
  const std::string fifo = dir.path() + "fifo", mark = dir.path() + "plugin-loaded";
  const std::string cells = dir.path() + "cells";
  const std::string hour = month + Name(1, 2, 50) + ".hdf5";
  const std::string day = month + "RW-hdf5-251201.tar.gz";
  test::Shell("mkfifo " + Quoted(fifo));
  const struct {
    const char* what;
    std::string edit;
    bool archived;
    const char* failure;
    const char* grund;
  } cases[] = {
      {"cells in /etc/passwd", "external=/etc/passwd", false, "130", "in einer anderen Datei"},
      {"cells in a FIFO", "external=" + fifo, false, "130", "in einer anderen Datei"},
      {"in a daily archive, cells on the disk", "external=" + cells, true, "130",
       "in einer anderen Datei"},
      {"a filter from a plugin", "filter=32123", false, "130", "Filter"},
      {"38 MB", "extra=38", false, "131", "größer als eine RW-Stunde"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::Shell("rm -rf " + Quoted(root) + " " + Quoted(mark) + " && mkdir -p " + Quoted(month));
    test::WriteFile(month + Name(1, 1, 50),
                    test::RealRwFile("raa01-rw_10000-1408030950-dwd---bin"));
    test::RunModel(python, "make_hour.py", {kSample, hour, End(1, 2, 50), c.edit});
    std::string shown = hour;
    if (c.archived) {
      test::Shell("cd " + Quoted(month) + " && tar -czf " + Quoted(day) + " " +
                  Quoted(Name(1, 2, 50) + ".hdf5") + " && rm " + Quoted(hour));
      shown = day;
    }
    test::WriteFile(result, "older");
    test::WriteFile(dir.path() + "answers", test::Answers(2025, 12, 1, 2025, 12, 2, root, out));
    test::Shell("cd " + Quoted(dir.path()) + " && HDF5_PLUGIN_PATH=" + Quoted(RWPM_PLUGIN_DIR) +
                " RWPM_PLUGIN_MARK=" + Quoted(mark) + " timeout 60 " + Quoted(RWPM_PROGRAM) +
                " < answers > stdout 2> stderr; echo $? > status");
    EXPECT_EQ(test::ReadFile(dir.path() + "status"), "1\n");
    const std::string stderr_text = test::ReadFile(dir.path() + "stderr");
    EXPECT_EQ(stderr_text.rfind("rw_period_mean: " + shown + ": ", 0), 0u) << stderr_text;
    EXPECT_NE(stderr_text.find(c.grund), std::string::npos) << stderr_text;
    EXPECT_TRUE(test::EndsWith(test::ReadFile(dir.path() + "stdout"),
                               std::string("EInOutError: E/A-Fehler ") + c.failure + "\r\n"));
    EXPECT_TRUE(test::ReadFile(result) == "older") << "a result was written";
    EXPECT_FALSE(std::ifstream(mark).good()) << "the plugin was loaded";
  }
}

}  // namespace
}  // namespace rwpm
