// ESRI ASCII hours through the built program: a period that spans binary, ASCII and HDF5 hours
// (one month's tar of daily archives serving binary and ASCII hours alike, the lookup's order
// where two forms of an hour are there) against the same period of binary files, and damaged
// grids, each failing the run after its hour's line with its reason and the older result kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/grid_diff.h"
#include "support/program.h"
#include "support/python_model.h"
#include "support/real_day.h"
#include "support/shell.h"
#include "support/temp_dir.h"

namespace rwpm {
namespace {

using test::Quoted;

std::string Two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }
std::string Binary(int day, int hour) {
  return "raa01-rw_10000-2210" + Two(day) + Two(hour) + "50-dwd---bin";
}
std::string Ascii(int day, int hour) { return "RW_202210" + Two(day) + "-" + Two(hour) + "50.asc"; }
const char kSampleDay[] = RWPM_SAMPLE_DATA "/RW-20221018-asc.tar.gz";

// 17 to 19 October 2022: the 17th binary (the real day's files), the 18th the real day's ASCII
// grids, both days as daily archives in one RW-202210.tar; the 19th three HDF5 hours. On the
// 18th hour 5 has a binary file of another hour besides (it counts), hour 6 an HDF5 file besides
// (the grid counts). The same period as binary files alone must give the same result.
TEST(AsciiForms, APeriodOfBinaryAsciiAndHdf5Hours) {
  RWPM_NEED_PYTHON_MODELS(python);
  test::TempDir dir;
  const test::RealDay& day = test::TheRealDay();
  const std::string make_hour =
      Quoted(python) + " " + Quoted(RWPM_SAMPLE_DATA "/../hdf5/make_hour.py") + " " +
      Quoted(RWPM_SAMPLE_DATA "/raa01-rw_10000-latest-dwd---bin.hdf5");
  const auto tree = [&](const std::string& R, bool ascii) {
    const std::string month = R + "2022/10/";
    std::filesystem::create_directories(month);
    for (int h = 0; h < 24; ++h) {
      const std::string& bytes = day.files[static_cast<size_t>(h)];
      test::WriteFile((ascii ? R + "d17/" : month) + Binary(17, h), bytes);
      if (!ascii) test::WriteFile(month + Binary(18, h), bytes);
    }
    test::WriteFile(month + Binary(18, 5), day.files[7]);
    for (int h = 0; h < 3; ++h) {
      test::Shell(make_hour + " " + Quoted(month + Binary(19, h) + ".hdf5") + " 2022101" + "9" +
                  Two(h) + "50");
    }
    if (!ascii) return;
    test::Shell(make_hour + " " + Quoted(month + Binary(18, 6) + ".hdf5") + " 202210180650");
    test::Shell("set -e; cd " + Quoted(R + "d17") + " && tar -czf ../RW-20221017.tar.gz * && cd " +
                Quoted(R) + " && cp " + Quoted(kSampleDay) +
                " RW-20221018.tar.gz && tar -cf 2022/RW-202210.tar RW-20221017.tar.gz "
                "RW-20221018.tar.gz && rm -r d17 RW-2022101?.tar.gz");
  };
  const std::string A = dir.path() + "ascii/", B = dir.path() + "binary/";
  tree(A, true);
  tree(B, false);
  const auto run = [&](const std::string& R) {
    const std::string out = R + "out/";
    std::filesystem::create_directories(out);
    return test::RunProgram(test::Answers(2022, 10, 17, 2022, 10, 20, R, out));
  };
  const auto a = run(A), b = run(B);
  std::string lines;
  const std::string in_tar = "/vsitar/{/vsitar/" + A + "2022/RW-202210.tar/RW-202210";
  for (int h = 0; h < 24; ++h) lines += in_tar + "17.tar.gz}/" + Binary(17, h) + "\r\n";
  for (int h = 0; h < 24; ++h) {
    lines += (h == 5 ? A + "2022/10/" + Binary(18, 5) : in_tar + "18.tar.gz}/" + Ascii(18, h)) +
             "\r\n";
  }
  for (int h = 0; h < 3; ++h) lines += A + "2022/10/" + Binary(19, h) + ".hdf5\r\n";
  EXPECT_NE(a.out.find(lines), std::string::npos) << a.out;
  EXPECT_EQ(a.exit_status, 0);
  EXPECT_EQ(b.exit_status, 0);
  EXPECT_TRUE(test::SameResult(test::ReadFile(B + "out/Mittel_20221017_20221020.asc"),
                               test::ReadFile(A + "out/Mittel_20221017_20221020.asc")));
}

// A damaged grid of hour 3 (or the daily archive in the month's tar): the hour's line, then the
// failure's; the reason on standard error, status 1, and the older result as it was.
TEST(AsciiForms, DamagedGridsFailTheRun) {
  const struct {
    const char* what;
    bool in_month_tar;   // the day's archive in RW-202210.tar, else the grids in the month's folder
    const char* change;  // shell commands on the hour's grid $G, or on the month's tar $T
    const char* failure;
    const char* reason;  // on standard error after the file's name
    int last_hour;       // of the hour's line before the failure
  } rows[] = {
      {"a token that is no number", false, "sed -i '300s/^-1 /x /' \"$G\"", "E/A-Fehler 135",
       "ein Zellwert, der keine ganze Zahl ist", 3},
      {"-2", false, "sed -i '300s/^-1 /-2 /' \"$G\"", "E/A-Fehler 135", "", 3},
      {"a fraction", false, "sed -i '300s/^-1 /0.5 /' \"$G\"", "E/A-Fehler 135", "", 3},
      {"a row missing", false, "sed -i '300d' \"$G\"", "E/A-Fehler 135", "", 3},
      {"another cell size", false, "sed -i 's/^cellsize .*/cellsize 999/' \"$G\"", "E/A-Fehler 135",
       "", 3},
      {"another NODATA value", false, "sed -i 's/^NODATA_value .*/NODATA_value -9999/' \"$G\"",
       "E/A-Fehler 135", "", 3},
      {"cut short", false, "truncate -s 900000 \"$G\"", "Versuch hinter dem Dateiende zu lesen",
       "die Datei endet vor dem Ende ihrer Daten", 3},
      // The damage at the daily archive's end is met while its first hour's binary names are
      // looked for in it (the binary forms come first), so that hour's line shows them.
      {"the daily archive's CRC in the month's tar", true,
       "python3 -c \"import sys; b = bytearray(open(sys.argv[1], 'rb').read()); "
       "n = int(b[124:136].strip(b' \\\\0'), 8); b[512 + n - 8] ^= 0xff; "
       "open(sys.argv[1], 'wb').write(b)\" \"$T\"",
       "E/A-Fehler 23", "komprimierte Daten beschädigt oder vor ihrem Ende abgeschnitten", 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    test::TempDir dir;
    const std::string R = dir.path() + "rw/", month = R + "2022/10/", out = dir.path() + "out/";
    const std::string T = R + "2022/RW-202210.tar";
    std::filesystem::create_directories(month);
    std::filesystem::create_directories(out);
    if (row.in_month_tar) {
      test::Shell("cd " + Quoted(R) + " && cp " + Quoted(kSampleDay) +
                  " RW-20221018.tar.gz && tar -cf " + Quoted(T) +
                  " RW-20221018.tar.gz && rm RW-20221018.tar.gz");
    } else {
      test::Shell("tar -xzf " + Quoted(kSampleDay) + " -C " + Quoted(month));
    }
    const std::string G = month + Ascii(18, 3);
    test::Shell("G=" + Quoted(G) + " T=" + Quoted(T) + " sh -c " + Quoted(row.change));
    const std::string result = out + "Mittel_20221018_20221019.asc";
    test::WriteFile(result, "older");
    const auto r = test::RunProgram(test::Answers(2022, 10, 18, 2022, 10, 19, R, out));
    const std::string line =
        row.in_month_tar ? "/vsitar/{/vsitar/" + T + "/RW-20221018.tar.gz}/" +
                               Binary(18, row.last_hour)
                         : month + Ascii(18, row.last_hour);
    EXPECT_TRUE(test::EndsWith(r.out, "\r\n" + line + "\r\nEInOutError: " + row.failure + "\r\n"))
        << r.out;
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(test::ReadFile(result), "older");
    const std::string named = "rw_period_mean: " + (row.in_month_tar ? T : G) + ": ";
    EXPECT_EQ(r.err.rfind(named, 0), 0u) << r.err;
    EXPECT_NE(r.err.find(row.reason), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
}

}  // namespace
}  // namespace rwpm
