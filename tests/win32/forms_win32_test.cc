// The input forms in the Windows build: the real day packed every way, its ESRI ASCII grids
// included, and the cases of which file counts and of damaged files, as the Linux tests have them
// (real_day_forms_test, month_archive_test, hour_lookup_test, ascii_forms_test). The forms are
// made on the build host by make_forms.py.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/date_parts.h"
#include "support/grid_diff.h"
#include "support/program.h"
#include "support/temp_dir.h"
#include "support/win32_files.h"

namespace rwpm {
namespace {

using test::Answers;
using test::RunProgram;

const std::string kForms = RWPM_TEST_DATA "/forms/";

using test::TwoDigits;

struct Walked {
  std::vector<std::string> lines;  // the walk's, up to the line after the last hour
  int exit_status = -1;
  std::string result;  // the result file, if one was written
};

// A run over the day of the given date with the archive at `root`; `hours` walk lines are kept,
// and the line after them (the announcement or the failure).
Walked RunOver(const std::string& root, int y, int m, int d, int hours) {
  test::TempDir out;
  const auto r = RunProgram(Answers(y, m, d, y, m, d + 1, root, out.path()));
  Walked run;
  run.exit_status = r.exit_status;
  std::vector<std::string> all;
  for (size_t at = 0, end; (end = r.out.find("\r\n", at)) != std::string::npos; at = end + 2) {
    all.push_back(r.out.substr(at, end - at));
  }
  // The walk's lines follow the line of the path prompts.
  size_t first = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i].find("Daten-Pfad") != std::string::npos) first = i + 1;
  }
  for (size_t i = first; i < all.size() && static_cast<int>(run.lines.size()) <= hours; ++i) {
    run.lines.push_back(all[i]);
  }
  const std::string name = "Mittel_" + std::to_string(y) + TwoDigits(m) + TwoDigits(d) + "_" +
                           std::to_string(y) + TwoDigits(m) + TwoDigits(d + 1) + ".asc";
  try {
    run.result = test::ReadFile(out.path() + name);
  } catch (const std::exception&) {
  }
  return run;
}

// A form of a day's hours under base/<form>/, and the line of each hour (0 to 23) under its root.
struct Form {
  const char* form;
  std::function<std::string(const std::string&, int)> line;  // of the root and an hour
};

// Each form's run over the day of the given date: its lines, and the result `expected`.
void ExpectEveryForm(const std::string& base, int y, int m, int d, const std::vector<Form>& forms,
                     const std::string& expected) {
  for (const Form& c : forms) {
    SCOPED_TRACE(c.form);
    const std::string root = base + c.form + "/";
    const Walked run = RunOver(root, y, m, d, 24);
    std::vector<std::string> lines;
    for (int h = 0; h < 24; ++h) lines.push_back(c.line(root, h));
    ASSERT_GE(run.lines.size(), 24u);
    EXPECT_EQ(std::vector<std::string>(run.lines.begin(), run.lines.begin() + 24), lines);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_TRUE(test::SameResult(expected, run.result));
  }
}

TEST(WindowsForms, TheRealDayInEveryFormGivesThePlainTreesResult) {
  const std::string base = kForms + "realday/";
  const Walked plain = RunOver(base + "plain/", 2022, 10, 18, 24);
  ASSERT_EQ(plain.exit_status, 0);
  ASSERT_FALSE(plain.result.empty());
  auto name = [](int h) { return "raa01-rw_10000-221018" + TwoDigits(h) + "50-dwd---bin"; };
  auto grid = [](int h) { return "RW_20221018-" + TwoDigits(h) + "50.asc"; };
  const std::vector<Form> cases = {
      {"gz", [&](const std::string& r, int h) { return r + "2022\\10\\" + name(h) + ".gz"; }},
      {"bz2", [&](const std::string& r, int h) { return r + "2022\\10\\" + name(h) + ".bz2"; }},
      {"tar", [&](const std::string& r, int h) { return "/vsitar/" + r + "2022\\RW202210.tar/" + name(h); }},
      {"targz",
       [&](const std::string& r, int h) { return "/vsitar/" + r + "2022\\RW202210.tar.gz/" + name(h) + ".gz"; }},
      {"daily",
       [&](const std::string& r, int h) {
         return "/vsitar/{/vsitar/" + r + "2022\\RW202210.tar/RW-20221018.tar}/" + name(h);
       }},
      {"flat", [&](const std::string& r, int h) { return r + name(h) + ".gz"; }},
      // The same hours as the ESRI ASCII grids they were made from.
      {"asc_month", [&](const std::string& r, int h) { return r + "2022\\10\\" + grid(h); }},
      {"asc_root", [&](const std::string& r, int h) { return r + grid(h); }},
      {"asc_daily",
       [&](const std::string& r, int h) {
         return "/vsitar/" + r + "2022\\10\\RW-20221018.tar.gz/" + grid(h);
       }},
      {"asc_daily_root",
       [&](const std::string& r, int h) { return "/vsitar/" + r + "RW-20221018.tar.gz/" + grid(h); }},
      {"asc_month_tar",
       [&](const std::string& r, int h) {
         return "/vsitar/{/vsitar/" + r + "2022\\RW-202210.tar/RW-20221018.tar.gz}/" + grid(h);
       }},
  };
  ExpectEveryForm(base, 2022, 10, 18, cases, plain.result);
}

TEST(WindowsForms, WhichFileCountsAndDamagedFiles) {
  auto name = [](int h, int m) {
    return "raa01-rw_10000-160601" + TwoDigits(h) + TwoDigits(m) + "-dwd---bin";
  };
  auto missing = [&](const std::string& r, int h) { return "Fehler in: " + r + "2016\\06\\" + name(h, 45); };
  auto member = [&](const std::string& r, const char* archive, int h, int m) {
    return "/vsitar/" + r + "2016\\" + archive + "/" + name(h, m);
  };
  // A member of the climatology's monthly archive, at minute 50.
  auto radklim = [&](const std::string& r, const char* suffix, int h) {
    return "/vsitar/" + r + "2016\\RW2017.002_201606" + suffix + "/raa01-rw2017.002_10000-160601" +
           TwoDigits(h) + "50-dwd---bin";
  };
  const std::string corrupt = "EInOutError: E/A-Fehler 1392";
  const std::string data_error = "EInOutError: E/A-Fehler 23";
  const struct {
    const char* what;
    std::function<std::vector<std::string>(const std::string&)> lines;  // hours 0 to 6, then one
    int status;
  } cases[] = {
      {"counts",
       [&](const std::string& r) {
         return std::vector<std::string>{r + "2016\\06\\" + name(0, 50), member(r, "RW201606.tar", 1, 50),
                                         member(r, "RW201606.tar", 2, 45), missing(r, 3),
                                         missing(r, 4), missing(r, 5), missing(r, 6), missing(r, 7)};
       },
       0},
      {"reversed",
       [&](const std::string& r) {
         std::vector<std::string> l;
         for (int h = 0; h < 6; ++h) l.push_back(member(r, "RW201606.tar.gz", h, 50));
         l.push_back(missing(r, 6));
         l.push_back(missing(r, 7));
         return l;
       },
       0},
      {"unsafe",
       [&](const std::string& r) {
         return std::vector<std::string>{missing(r, 0), missing(r, 1), missing(r, 2), missing(r, 3),
                                         missing(r, 4), member(r, "RW201606.tar", 5, 50),
                                         missing(r, 6), missing(r, 7)};
       },
       0},
      {"truncated_gz",
       [&](const std::string& r) {
         return std::vector<std::string>{r + "2016\\06\\" + name(0, 50) + ".gz", data_error};
       },
       1},
      {"corrupt_bz2",
       [&](const std::string& r) {
         return std::vector<std::string>{r + "2016\\06\\" + name(0, 50) + ".bz2", data_error};
       },
       1},
      {"cut_tar",
       [&](const std::string& r) {
         return std::vector<std::string>{member(r, "RW201606.tar", 0, 50),
                                         member(r, "RW201606.tar", 1, 50), corrupt};
       },
       1},
      {"unsafe_radklim",
       [&](const std::string& r) {
         return std::vector<std::string>{missing(r, 0), missing(r, 1), missing(r, 2), missing(r, 3),
                                         missing(r, 4), radklim(r, ".tar", 5), missing(r, 6),
                                         missing(r, 7)};
       },
       0},
      {"cut_tar_radklim",
       [&](const std::string& r) {
         return std::vector<std::string>{radklim(r, ".tar", 0), radklim(r, ".tar", 1), corrupt};
       },
       1},
      {"cut_targz_radklim",
       [&](const std::string& r) {
         return std::vector<std::string>{radklim(r, ".tar.gz", 0), data_error};
       },
       1},
      {"asc_token",
       [&](const std::string& r) {
         return std::vector<std::string>{r + "2016\\06\\RW_20160601-0050.asc",
                                         "EInOutError: E/A-Fehler 135"};
       },
       1},
      {"asc_cut",
       [&](const std::string& r) {
         return std::vector<std::string>{r + "2016\\06\\RW_20160601-0050.asc",
                                         "EInOutError: Versuch hinter dem Dateiende zu lesen"};
       },
       1},
      {"gzip_in_plain_name",
       [&](const std::string& r) {
         return std::vector<std::string>{r + "2016\\06\\" + name(0, 50), missing(r, 1), missing(r, 2),
                                         missing(r, 3), missing(r, 4), missing(r, 5), missing(r, 6),
                                         missing(r, 7)};
       },
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string root = kForms + "edge/" + c.what + "/";
    const std::vector<std::string> expected = c.lines(root);
    Walked run = RunOver(root, 2016, 6, 1, static_cast<int>(expected.size()) - 1);
    run.lines.resize(std::min(run.lines.size(), expected.size()));
    EXPECT_EQ(run.lines, expected);
    EXPECT_EQ(run.exit_status, c.status);
  }
}

}  // namespace
}  // namespace rwpm

namespace rwpm {
namespace {

// The sum of a result file's values.
uint64_t SumOfValues(const std::string& result) {
  size_t at = 0;
  for (int line = 0; line < 6; ++line) at = result.find('\n', at) + 1;
  uint64_t sum = 0;
  while (at < result.size()) {
    const size_t end = result.find(' ', at);
    sum += std::stoull(result.substr(at, end - at));
    at = end + 1;
  }
  return sum;
}

// A day of the climatology's hours, in each form: the lines name what was read, every result is
// the month folder's, whose total is the real hour's 690,823 tenths through the offset times the
// hours' factors (1 to 7, 1 to 7, 1 to 7, 1, 2, 3: 90). A header that names another grid fails.
TEST(WindowsForms, ClimatologyHoursInEveryForm) {
  const std::string base = kForms + "radklim/";
  auto name = [](int h) { return "raa01-rw2017.002_10000-251201" + TwoDigits(h) + "50-dwd---bin"; };
  const Walked plain = RunOver(base + "plain/", 2025, 12, 1, 24);
  ASSERT_EQ(plain.exit_status, 0);
  ASSERT_FALSE(plain.result.empty());
  EXPECT_EQ(SumOfValues(plain.result), 90u * 690823);
  const std::vector<Form> cases = {
      {"plain", [&](const std::string& r, int h) { return r + "2025\\12\\" + name(h); }},
      {"mixed",
       [&](const std::string& r, int h) {
         return r + "2025\\12\\" + name(h) + (h % 3 == 1 ? ".gz" : h % 3 == 2 ? ".bz2" : "");
       }},
      {"targz",
       [&](const std::string& r, int h) {
         return "/vsitar/" + r + "2025\\RW2017.002_202512.tar.gz/" + name(h);
       }},
      {"flat", [&](const std::string& r, int h) { return r + name(h) + ".gz"; }},
  };
  ExpectEveryForm(base, 2025, 12, 1, cases, plain.result);
  for (const char* grid : {"grid_1200x1100", "grid_460x460"}) {
    SCOPED_TRACE(grid);
    const std::string root = base + grid + "/";
    Walked run = RunOver(root, 2025, 12, 1, 2);
    run.lines.resize(std::min<size_t>(run.lines.size(), 3));
    EXPECT_EQ(run.lines, (std::vector<std::string>{
                             "Fehler in: " + root + "2025\\12\\raa01-rw_10000-2512010045-dwd---bin",
                             root + "2025\\12\\" + name(1), "EInOutError: E/A-Fehler 134"}));
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_TRUE(run.result.empty());
  }
}

}  // namespace
}  // namespace rwpm
