// The forms in which an hour's file is found and read: plain, gzip or bzip2 (by content), in the
// month's folder or in a flat folder, through the walk with its console lines.
#include "hours/hour_lookup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/failure.h"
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
using test::TempDir;

// Hour 00 of 1 June 2016: each file made here holds a marker in cell (1, 1), so its total says
// which file was added.
class HourLookupTest : public testing::Test {
 protected:
  static std::string Name(int minute) {
    return "raa01-rw_10000-16060100" + std::to_string(minute) + "-dwd---bin";
  }
  // The radar climatology's name of the hour.
  static std::string Radklim(int minute) {
    return "raa01-rw2017.002_10000-16060100" + std::to_string(minute) + "-dwd---bin";
  }
  std::string Month() const { return root + "2016/06/"; }
  // Writes an RW file holding `marker` at `path`, packed with `tool` ("" for none; "gzip" and
  // "bzip2" add their suffix to the name).
  void Make(const std::string& path, uint16_t marker, const std::string& tool = "") {
    const std::string file = test::MakeRwFile("RW\3", {marker, 7});
    if (tool.empty()) return test::WriteFile(path, file);
    test::WriteFile(path + ".tmp", file);
    Shell(tool + " -c " + Quoted(path + ".tmp") + " > " +
          Quoted(path + (tool == "gzip" ? ".gz" : ".bz2")) + " && rm " + Quoted(path + ".tmp"));
  }
  // The first walk line and the code of a failure (0 for none).
  std::pair<std::string, int32_t> Hour0() {
    run->datumZeitstart = EncodeDate(2016, 6, 1);
    run->AnzahlTage = 1;
    run->Pfad = root;
    io.out.clear();
    int32_t code = 0;
    try {
      RunWalk(*run, con, DiskFiles());
    } catch (const EInOutError& e) {
      code = e.ErrorCode;
    }
    return {io.out.substr(0, io.out.find("\r\n")), code};
  }

  TempDir dir;
  const std::string root = dir.path();
  test::FakeConsoleIo io{""};
  Console con{io, ConsoleEncoding::Utf8()};
  std::unique_ptr<test::RunFields> run = std::make_unique<test::RunFields>();
};

// Which file counts when several forms of the hour are there: the first of the lookup's order.
TEST_F(HourLookupTest, TheFirstFormThatExistsCounts) {
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // path under root, tool
    std::string line;                                         // under root
  } cases[] = {
      {"plain before .gz", {{"2016/06/" + Name(50), ""}, {"2016/06/" + Name(50), "gzip"}},
       "2016/06/" + Name(50)},
      {".gz before .bz2", {{"2016/06/" + Name(50), "bzip2"}, {"2016/06/" + Name(50), "gzip"}},
       "2016/06/" + Name(50) + ".gz"},
      {".bz2", {{"2016/06/" + Name(50), "bzip2"}}, "2016/06/" + Name(50) + ".bz2"},
      {"month folder before flat folder", {{Name(50), ""}, {"2016/06/" + Name(50), "bzip2"}},
       "2016/06/" + Name(50) + ".bz2"},
      {"flat folder .gz", {{Name(50), "gzip"}, {Name(40), ""}}, Name(50) + ".gz"},
      {"flat folder minute 50 before month folder minute 45",
       {{Name(50), "bzip2"}, {"2016/06/" + Name(45), ""}}, Name(50) + ".bz2"},
      {"minute 45 .gz", {{"2016/06/" + Name(45), "gzip"}}, "2016/06/" + Name(45) + ".gz"},
      {"the product's flat folder before the climatology's month folder",
       {{"2016/06/" + Radklim(50), ""}, {Name(50), "gzip"}}, Name(50) + ".gz"},
      {"the climatology's .bz2", {{"2016/06/" + Radklim(50), "bzip2"}},
       "2016/06/" + Radklim(50) + ".bz2"},
      {"the climatology's flat folder", {{Radklim(50), "gzip"}}, Radklim(50) + ".gz"},
      {"the climatology's minute 50 before the product's minute 45",
       {{"2016/06/" + Name(45), ""}, {Radklim(50), ""}}, Radklim(50)},
      {"the climatology's minute 45", {{"2016/06/" + Radklim(45), ""}}, "2016/06/" + Radklim(45)},
      {"the climatology before HDF5",
       {{"2016/06/" + Name(50) + ".hdf5", ""}, {Radklim(50), "bzip2"}}, Radklim(50) + ".bz2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
      std::filesystem::remove_all(entry.path());
    }
    uint16_t marker = 1;
    uint16_t expected = 0;
    for (const auto& [path, tool] : c.files) {
      Make(root + path, marker, tool);
      const std::string made = path + (tool == "gzip" ? ".gz" : tool == "bzip2" ? ".bz2" : "");
      if (made == c.line) expected = marker;
      marker = static_cast<uint16_t>(marker * 2);
    }
    EXPECT_EQ(Hour0(), std::make_pair(root + c.line, 0));
    EXPECT_EQ(test::TotalAt(run->Summe, 1, 1), expected);
    EXPECT_EQ(test::TotalAt(run->Summe, 2, 1), 7u);
  }
}

// What the file holds decides how it is read, never its name; damaged or cut compressed data
// fails the hour after its line.
TEST_F(HourLookupTest, ContentDecides) {
  const std::string plain = Month() + Name(50);
  const std::string rw = test::MakeRwFile("RW\3", {5, 7});
  const struct {
    const char* what;
    std::string file;     // the name the hour is found under
    std::string command;  // makes it from the RW file written at `plain`, named P
    int32_t code;
  } cases[] = {
      {"plain name holding gzip data", plain, "gzip -c P > P.tmp && mv P.tmp P", 0},
      {"plain name holding bzip2 data", plain, "bzip2 -c P > P.tmp && mv P.tmp P", 0},
      {".gz name holding a plain file", plain + ".gz", "mv P P.gz", 0},
      {".bz2 name holding gzip data", plain + ".bz2", "gzip -c P > P.bz2 && rm P", 0},
      {"two gzip members, as appended", plain + ".gz",
       "head -c 1000 P | gzip -c > P.gz && tail -c +1001 P | gzip -c >> P.gz && rm P", 0},
      {"gzip data that ends with a whole RW file", plain + ".gz",
       "gzip -c P > P.gz && rm P", 0},
      {"truncated .gz", plain + ".gz", "gzip -c P | head -c 300 > P.gz && rm P",
       io_code::kDataError},
      {"corrupt .bz2", plain + ".bz2",
       "bzip2 -c P > P.bz2 && rm P && printf 'XXXX' | dd of=P.bz2 bs=1 seek=60 conv=notrunc "
       "2>/dev/null",
       io_code::kDataError},
      {"truncated .bz2", plain + ".bz2", "bzip2 -c P > P.bz2 && rm P && truncate -s -20 P.bz2",
       io_code::kDataError},
      {"gzip of a short RW file", plain + ".gz",
       "head -c 1000 P | gzip -c > P.gz && rm P", io_code::kReadPastEnd},
      {"HDF5 signature before RW bytes", plain,
       "printf '\\211HDF\\r\\n\\032\\n' > P.tmp && cat P >> P.tmp && mv P.tmp P",
       io_code::kHdf5Damaged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(root + "2016");
    test::WriteFile(plain, rw);
    std::string command = c.command;
    for (size_t at = 0; (at = command.find('P', at)) != std::string::npos;) {
      command.replace(at, 1, Quoted(plain));
      at += Quoted(plain).size();
    }
    Shell("cd / && " + command);
    const auto [line, code] = Hour0();
    EXPECT_EQ(line, c.file);
    EXPECT_EQ(code, c.code);
    if (c.code == 0) {
      EXPECT_EQ(test::TotalAt(run->Summe, 1, 1) + test::TotalAt(run->Summe, 2, 1), 12u);
    }
  }
}

}  // namespace
}  // namespace rwpm
