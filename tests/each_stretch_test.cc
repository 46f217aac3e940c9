// A result for each day, month or year of the period in one walk, against the runs over each
// stretch alone: the same result files byte for byte, the same lines on standard output one run
// after the other, what standard error says of each stretch's hours; a failure that keeps the
// results committed before it and writes none after; each archive read once; and the same with
// any number of threads.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/failure.h"
#include "diagnostics.h"
#include "each_stretch.h"
#include "raster_writer.h"
#include "support/case_name.h"
#include "support/fake_console.h"
#include "support/memory_files.h"
#include "support/python_model.h"
#include "support/rw_files.h"
#include "support/temp_dir.h"
#include "support/walk_scene.h"
#include "walk/walk.h"

namespace rwpm {
namespace {

namespace fs = std::filesystem;

// Standard error in memory.
class FakeDiagnosticIo final : public DiagnosticIo {
 public:
  void WriteLine(std::string_view bytes) override { text.append(bytes).append("\n"); }
  std::string text;
};

// The files of a folder, by name, with their bytes.
std::map<std::string, std::string> FolderFiles(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    files[entry.path().filename().string()] = test::ReadFile(entry.path().string());
  }
  return files;
}

// What a run left: standard output and error, its status or the code of its failure, and the
// files of its result folder.
struct Ran {
  std::string out, err;
  int status = 0;
  int32_t code = 0;  // of the failure that ended it, 0 for none
  std::map<std::string, std::string> results;
};

// Counts the opens of every path (the walk's reads of a file begin with one).
class CountedFiles final : public FileSystem {
 public:
  explicit CountedFiles(const FileSystem& files) : files_(files) {}
  PathKind Look(const std::string& path) const override { return files_.Look(path); }
  int32_t Open(const std::string& path, std::unique_ptr<ReadFile>& file) const override {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      ++opens_[path];
    }
    return files_.Open(path, file);
  }
  int Opens(const std::string& path) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto it = opens_.find(path);
    return it == opens_.end() ? 0 : it->second;
  }

 private:
  const FileSystem& files_;
  mutable std::mutex mutex_;
  mutable std::map<std::string, int> opens_;
};

RunRequest Request(const std::string& Pfad, const std::string& ZielPfad, double start, double end,
                   StretchUnit each) {
  RunRequest request;
  request.period = {start, end, static_cast<int32_t>(end - start)};
  request.Pfad = Pfad;
  request.ZielPfad = ZielPfad;
  request.each = each;
  return request;
}

// RunEachStretch of `request` with `workers` threads, into its result folder (made empty first,
// but for `older`, files put there before).
Ran RunEach(const RunRequest& request, const FileSystem& files, int workers,
            const std::map<std::string, std::string>& older = {}) {
  fs::remove_all(request.ZielPfad);
  fs::create_directories(request.ZielPfad);
  for (const auto& [name, bytes] : older) test::WriteFile(request.ZielPfad + name, bytes);
  test::FakeConsoleIo io{""};
  Console con{io, ConsoleEncoding::Utf8()};
  FakeDiagnosticIo err;
  Diagnostics diag{err, ConsoleEncoding::Utf8()};
  Ran ran;
  SumGrid Summe;
  try {
    ran.status = RunEachStretch(request, Summe, con, diag, files, workers);
  } catch (const EInOutError& e) {
    ran.code = e.ErrorCode;
  }
  ran.out = io.out;
  ran.err = err.text;
  ran.results = FolderFiles(request.ZielPfad);
  return ran;
}

// The run over each stretch alone, one after the other, on one thread, as a script of single
// runs would make them, into the same folder; up to the first that fails.
Ran RunAlone(const RunRequest& request, const std::vector<double>& starts, const FileSystem& files,
             const std::map<std::string, std::string>& older = {}) {
  fs::remove_all(request.ZielPfad);
  fs::create_directories(request.ZielPfad);
  for (const auto& [name, bytes] : older) test::WriteFile(request.ZielPfad + name, bytes);
  Ran ran;
  for (size_t s = 0; s < starts.size(); ++s) {
    const double end = s + 1 < starts.size() ? starts[s + 1] : request.period.datumZeitende;
    const Period period{starts[s], end, static_cast<int32_t>(end - starts[s])};
    test::FakeConsoleIo io{""};
    Console con{io, ConsoleEncoding::Utf8()};
    SumGrid Summe;
    try {
      RunWalk(period, request.Pfad, Summe, con, files, 1);
      WriteResult(Summe, period, request.ZielPfad, con);
    } catch (const EInOutError& e) {
      ran.code = e.ErrorCode;
    }
    ran.out += io.out;
    if (ran.code != 0) break;
  }
  ran.results = FolderFiles(request.ZielPfad);
  return ran;
}

double Day(int year, int month, int day) {
  return EncodeDate(static_cast<uint16_t>(year), static_cast<uint16_t>(month),
                    static_cast<uint16_t>(day));
}

std::string Digits(int value, int width) {
  char text[8];
  std::snprintf(text, sizeof text, "%0*d", width, value);
  return text;
}

// Hours of any dates in a tree in memory: plain, .gz, in the month's archive; each file a real
// RW file or one of a marker of its own, so that every stretch's result differs.
class Hours {
 public:
  static constexpr const char* kRoot = "/rw/";

  static std::string Name(double day, int hour) {
    const DateTimeParts d = DecodeDayValue(day);
    return "raa01-rw_10000-" + Digits(d.year % 100, 2) + Digits(d.month, 2) + Digits(d.day, 2) +
           Digits(hour, 2) + "50-dwd---bin";
  }
  static std::string Year(double day) {
    return std::string(kRoot) + Digits(DecodeDayValue(day).year, 4) + "/";
  }
  static std::string Folder(double day) {
    return Year(day) + Digits(DecodeDayValue(day).month, 2) + "/";
  }
  static std::string MonthArchivePath(double day) {
    const DateTimeParts d = DecodeDayValue(day);
    return Year(day) + "RW" + Digits(d.year, 4) + Digits(d.month, 2) + ".tar.gz";
  }

  // The days from `from` up to `to`, their hours packed with `tool` ("", "gzip"); no file for
  // the hours in `missing`.
  void Files(double from, double to, const std::string& tool, const std::vector<int>& missing = {}) {
    for (double day = from; day < to; ++day) {
      for (int h = 0; h < 24; ++h) {
        if (std::find(missing.begin(), missing.end(), h) != missing.end()) continue;
        const std::string path = Folder(day) + Name(day, h);
        if (tool.empty()) {
          files.Put(path, Bytes());
        } else {
          files.Put(path + ".gz", test::Packed(Bytes(), tool));
        }
      }
    }
  }
  // The month's archive of the days from `from` up to `to`, all of one month.
  void MonthArchive(double from, double to) {
    std::vector<test::PackedMember> members;
    for (double day = from; day < to; ++day) {
      for (int h = 0; h < 24; ++h) members.push_back({Name(day, h), Bytes()});
    }
    files.Put(MonthArchivePath(from), test::TarBytes(members, "gzip"));
  }

  test::MemoryFiles files;

 private:
  std::string Bytes() {
    ++marker_;
    if (marker_ % 7 == 0) return test::RealRwFile("raa01-rw_10000-1408030950-dwd---bin");
    if (marker_ % 7 == 3) return test::RealRwFile("raa01-rw_10000-1408102050-dwd---bin");
    return test::MakeRwFile("RW\3", {static_cast<uint16_t>(marker_ % 4096), 0,
                                     static_cast<uint16_t>(marker_ / 4096 + 1)});
  }
  int marker_ = 0;
};

// A period, the stretches it is cut into (their first days), the hours made for it, and what the
// run ends with.
struct Stretches {
  const char* what;
  StretchUnit each;
  double start, end;
  std::vector<double> starts;
  std::function<void(Hours&)> make;
  int status;     // of the run with `each`, when it ends without a failure
  int32_t code;   // its failure, 0 for none
  std::vector<std::string> said;  // what standard error holds, in order, each a part of a line
  // Standard output is that of the runs alone: but where a month's archive fails its check, whose
  // days were announced as the walk went on, while a run of its first day alone fails there.
  bool lines_alone = true;
};

std::vector<Stretches> StretchTable() {
  return {
      {"months from mid month across a year, plain, gz, month archives, missing hours",
       StretchUnit::kMonth, Day(2015, 11, 29), Day(2016, 2, 3),
       {Day(2015, 11, 29), Day(2015, 12, 1), Day(2016, 1, 1), Day(2016, 2, 1)},
       [](Hours& h) {
         h.Files(Day(2015, 11, 29), Day(2015, 11, 30), "", {4});
         h.Files(Day(2015, 12, 1), Day(2015, 12, 2), "gzip");
         h.MonthArchive(Day(2015, 12, 30), Day(2016, 1, 1));
         h.MonthArchive(Day(2016, 1, 1), Day(2016, 1, 2));
         h.Files(Day(2016, 2, 2), Day(2016, 2, 3), "", {0, 23});
       },
       0, 0,
       {"/out/Mittel_20151129_20151201.asc: 23 von 48 Stunden",
        "/out/Mittel_20151201_20160101.asc: 72 von 744", "/out/Mittel_20160101_20160201.asc: 24 von 744",
        "/out/Mittel_20160201_20160203.asc: 22 von 48"}},
      {"days over a leap day, a month's archive ending on it", StretchUnit::kDay,
       Day(2016, 2, 27), Day(2016, 3, 2),
       {Day(2016, 2, 27), Day(2016, 2, 28), Day(2016, 2, 29), Day(2016, 3, 1)},
       [](Hours& h) {
         h.MonthArchive(Day(2016, 2, 27), Day(2016, 3, 1));
         h.Files(Day(2016, 3, 1), Day(2016, 3, 2), "gzip");
       },
       0, 0, {}},
      {"days of a month, some in its archive, and days without a file", StretchUnit::kDay,
       Day(2016, 4, 27), Day(2016, 5, 2),
       {Day(2016, 4, 27), Day(2016, 4, 28), Day(2016, 4, 29), Day(2016, 4, 30), Day(2016, 5, 1)},
       [](Hours& h) { h.MonthArchive(Day(2016, 4, 27), Day(2016, 4, 30)); }, 0, 0,
       {"/out/Mittel_20160430_20160501.asc: keine RW-Datei",
        "/out/Mittel_20160501_20160502.asc: keine RW-Datei"}},
      {"years across a year's end", StretchUnit::kYear, Day(2015, 12, 30), Day(2016, 1, 3),
       {Day(2015, 12, 30), Day(2016, 1, 1)},
       [](Hours& h) {
         h.MonthArchive(Day(2015, 12, 30), Day(2016, 1, 1));
         h.Files(Day(2016, 1, 1), Day(2016, 1, 3), "gzip", {5});
       },
       0, 0, {"/out/Mittel_20160101_20160103.asc: 46 von 48"}},
      {"months none of whose hours has a file", StretchUnit::kMonth, Day(2016, 1, 30),
       Day(2016, 2, 2), {Day(2016, 1, 30), Day(2016, 2, 1)}, [](Hours&) {}, 2, 0,
       {"/out/Mittel_20160130_20160201.asc: keine RW-Datei",
        "/out/Mittel_20160201_20160202.asc: keine RW-Datei"}},
      {"a damaged hour in the second month", StretchUnit::kMonth, Day(2016, 1, 30),
       Day(2016, 3, 2), {Day(2016, 1, 30), Day(2016, 2, 1), Day(2016, 3, 1)},
       [](Hours& h) {
         h.Files(Day(2016, 1, 30), Day(2016, 2, 1), "gzip");
         h.MonthArchive(Day(2016, 2, 9), Day(2016, 2, 11));
         h.Files(Day(2016, 3, 1), Day(2016, 3, 2), "");
         // A plain file, which counts before the archive's member, cut short within its cells.
         h.files.Put(Hours::Folder(Day(2016, 2, 10)) + Hours::Name(Day(2016, 2, 10), 7),
                     test::MakeRwFile("RW\3", {}).substr(0, 5000));
       },
       0, io_code::kReadPastEnd, {}},
      {"the second month's archive damaged at its end", StretchUnit::kMonth, Day(2016, 1, 30),
       Day(2016, 3, 2), {Day(2016, 1, 30), Day(2016, 2, 1), Day(2016, 3, 1)},
       [](Hours& h) {
         h.Files(Day(2016, 1, 30), Day(2016, 2, 1), "");
         h.MonthArchive(Day(2016, 2, 1), Day(2016, 2, 3));
         h.Files(Day(2016, 3, 1), Day(2016, 3, 2), "gzip");
         std::string damaged = h.files.Bytes(Hours::MonthArchivePath(Day(2016, 2, 1)));
         damaged[damaged.size() - 6] ^= 0x55;  // the stream's CRC-32
         h.files.Put(Hours::MonthArchivePath(Day(2016, 2, 1)), damaged);
       },
       0, io_code::kDataError, {}},
      {"days of a month's archive damaged at its end", StretchUnit::kDay, Day(2016, 1, 31),
       Day(2016, 2, 4), {Day(2016, 1, 31), Day(2016, 2, 1), Day(2016, 2, 2), Day(2016, 2, 3)},
       [](Hours& h) {
         h.Files(Day(2016, 1, 31), Day(2016, 2, 1), "gzip");
         h.MonthArchive(Day(2016, 2, 1), Day(2016, 2, 4));
         std::string damaged = h.files.Bytes(Hours::MonthArchivePath(Day(2016, 2, 1)));
         damaged[damaged.size() - 6] ^= 0x55;
         h.files.Put(Hours::MonthArchivePath(Day(2016, 2, 1)), damaged);
       },
       0, io_code::kDataError, {}, false},
  };
}

class EachStretch : public testing::TestWithParam<size_t> {};

// Each result as its run alone writes it, the lines of those runs one after the other, and a
// failure that leaves the results before it whole and an older one of the failed stretch as it
// was; on one thread and on many.
TEST_P(EachStretch, AsTheRunsOfEachStretchAlone) {
  const Stretches c = StretchTable().at(GetParam());
  SCOPED_TRACE(c.what);
  test::TempDir dir;
  Hours hours;
  hours.files.KeepLooks(false);
  c.make(hours);
  const std::string out = dir.path() + "out/";
  const RunRequest request = Request(Hours::kRoot, out, c.start, c.end, c.each);
  // An older result of every stretch, which a failure must leave as it was.
  std::map<std::string, std::string> older;
  for (size_t s = 0; s < c.starts.size(); ++s) {
    const double end = s + 1 < c.starts.size() ? c.starts[s + 1] : c.end;
    older[ResultFileName(c.starts[s], end)] = "older";
  }
  const Ran alone = RunAlone(request, c.starts, hours.files, c.code != 0 ? older : decltype(older){});
  ASSERT_EQ(alone.code, c.code);
  for (int workers : {1, 2, 0}) {
    SCOPED_TRACE(std::to_string(workers) + " threads");
    const Ran each = RunEach(request, hours.files, workers, c.code != 0 ? older : decltype(older){});
    EXPECT_EQ(each.code, c.code);
    if (c.code == 0) {
      EXPECT_EQ(each.status, c.status);
    }
    if (c.lines_alone) {
      EXPECT_EQ(each.out, alone.out);
    }
    // The same files: the results committed before a failure, the older files of the rest.
    ASSERT_EQ(each.results.size(), alone.results.size());
    for (const auto& [name, bytes] : alone.results) {
      SCOPED_TRACE(name);
      ASSERT_EQ(each.results.count(name), 1u);
      EXPECT_TRUE(each.results.at(name) == bytes) << each.results.at(name).size() << " bytes";
    }
    size_t at = 0;
    for (const std::string& part : c.said) {
      at = each.err.find("rw_period_mean: " + dir.path().substr(0, dir.path().size() - 1) + part, at);
      EXPECT_NE(at, std::string::npos) << part << "\n" << each.err;
      if (at == std::string::npos) break;
    }
    if (c.said.empty()) {
      EXPECT_EQ(each.err, "");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Periods, EachStretch, testing::Range(size_t{0}, StretchTable().size()),
                         [](const testing::TestParamInfo<size_t>& row) {
                           return test::CaseName(StretchTable()[row.param].what);
                         });

// A result for each day of a month's archive, whose stream is read once, as for the month's mean:
// the day's results wait for its check, not a reading of their own.
TEST(EachStretch, DaysOfAMonthsArchiveReadItOnce) {
  test::TempDir dir;
  Hours hours;
  hours.MonthArchive(Day(2016, 6, 1), Day(2016, 6, 5));
  hours.files.Put(Hours::Folder(Day(2016, 6, 5)) + Hours::Name(Day(2016, 6, 5), 3), test::MakeRwFile("RW\3", {7}));
  const std::string archive = Hours::MonthArchivePath(Day(2016, 6, 1));
  for (int workers : {1, 0}) {
    SCOPED_TRACE(std::to_string(workers) + " threads");
    const CountedFiles files(hours.files);
    const Ran each = RunEach(Request(Hours::kRoot, dir.path() + "out/", Day(2016, 6, 1),
                                     Day(2016, 6, 7), StretchUnit::kDay),
                             files, workers);
    EXPECT_EQ(each.code, 0);
    EXPECT_EQ(each.results.size(), 12u);  // six days, each a result and its .prj
    EXPECT_EQ(files.Opens(archive), 1);
  }
}

// HDF5 hours in the data center's daily archives beside binary hours: each month's and each day's
// result as its run alone writes it.
TEST(EachStretch, Hdf5DaysAsTheirRunsAlone) {
  RWPM_NEED_PYTHON_MODELS(python);
  test::TempDir dir;
  test::Archive archive(dir.path() + "rw/");
  archive.Hdf5Day(python, 2, 28, 24, {4});
  archive.Hdf5Day(python, 2, 29, 144);
  archive.Day(3, 1, "bzip2", {}, {6});
  archive.Hdf5Day(python, 3, 2, 24);
  const double start = Day(2016, 2, 28), end = Day(2016, 3, 3);
  const struct {
    StretchUnit each;
    std::vector<double> starts;
  } rows[] = {{StretchUnit::kMonth, {start, Day(2016, 3, 1)}},
              {StretchUnit::kDay, {start, start + 1, start + 2, start + 3}}};
  for (const auto& row : rows) {
    const RunRequest request = Request(archive.Root(), dir.path() + "out/", start, end, row.each);
    const Ran alone = RunAlone(request, row.starts, DiskFiles());
    ASSERT_EQ(alone.code, 0);
    ASSERT_EQ(alone.results.size(), 2 * row.starts.size());
    for (int workers : {1, 0}) {
      SCOPED_TRACE(std::to_string(row.starts.size()) + " stretches, " + std::to_string(workers) +
                   " threads");
      const Ran each = RunEach(request, DiskFiles(), workers);
      EXPECT_EQ(each.code, 0);
      EXPECT_EQ(each.out, alone.out);
      EXPECT_TRUE(each.results == alone.results);
    }
  }
}

}  // namespace
}  // namespace rwpm
