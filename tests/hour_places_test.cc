// The places of an hour and the lookup over them, on a tree in memory: the order in which they are
// looked at, which file counts when several are there, the line printed for each store, and that
// ProbeStore and HourLookup::Find agree on the store.
#include "hours/hour_places.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/failure.h"
#include "hours/hour_lookup.h"
#include "support/memory_files.h"
#include "support/rw_files.h"
#include "support/sum_totals.h"

namespace rwpm {
namespace {

using test::MemoryFiles;
using test::PackedMember;
using test::TarBytes;

const std::string Pfad = "/r/";
const PeriodDay kDay{2016, 6, 1};
const HourPlace kPlace{Pfad, kDay};

// Hour 0 of 1 June 2016 at `minute`; the climatology's name with `radklim`.
std::string Name(const char* minute, bool radklim = false) {
  return std::string(radklim ? "raa01-rw2017.002_10000-" : "raa01-rw_10000-") + "16060100" +
         minute + "-dwd---bin";
}

// An RW file holding `marker` in cell (1, 1).
std::string Hour(uint16_t marker) { return test::MakeRwFile("RW\3", {marker}); }

TEST(HourPlaces, NamesAndTheMissingLine) {
  EXPECT_EQ(RwFileName({kDay, 7, 45}), "raa01-rw_10000-1606010745-dwd---bin");
  EXPECT_EQ(MonthFolder(kPlace), "/r/2016/06/");
  EXPECT_EQ(MissingPath(kPlace, 23), "/r/2016/06/raa01-rw_10000-1606012345-dwd---bin");
  EXPECT_EQ(ArchiveLine("/a/RW201606.tar", "", "x"), "/vsitar//a/RW201606.tar/x");
  EXPECT_EQ(ArchiveLine("/a/RW201606.tar", "RW-20160601.tar.gz", "x"),
            "/vsitar/{/vsitar//a/RW201606.tar/RW-20160601.tar.gz}/x");
  // Names from an archive's content show control characters as "?"; the typed path stays.
  EXPECT_EQ(ArchiveLine("/a/\tRW201606.tar", "\x1b]0;T\x07\x1b[2J\r\nx\x7f.tar", "\x01y\xc3\xa4"),
            "/vsitar/{/vsitar//a/\tRW201606.tar/?]0;T??[2J??x?.tar}/?y\xc3\xa4");
  EXPECT_TRUE(IsDayArchive("/r/RW-hdf5-160601.tar.gz"));
  EXPECT_TRUE(IsDayArchive("RW-hdf5-160601.tar.gz"));
  EXPECT_FALSE(IsDayArchive("/r/2016/RW-201606.tar.gz"));
}

// The names of a year of fewer than four digits, as they have always been made: the name's year
// is the year's text from its 3rd character on (nothing below 100), and the daily archive's six
// digits run on into the hour's; the stated end has the year as it is.
TEST(HourPlaces, NamesOfShortYears) {
  const struct {
    PeriodDay day;
    const char* name;         // of hour 7 at minute 50
    const char* missing;      // of hour 7
    const char* day_archive;  // in Pfad, for hour 7
    const char* end;
  } cases[] = {
      {{2016, 6, 1}, "raa01-rw_10000-1606010750-dwd---bin",
       "/r/2016/06/raa01-rw_10000-1606010745-dwd---bin", "/r/RW-hdf5-160601.tar.gz",
       "201606010750"},
      {{999, 8, 3}, "raa01-rw_10000-908030750-dwd---bin",
       "/r/999/08/raa01-rw_10000-908030745-dwd---bin", "/r/RW-hdf5-908030.tar.gz",
       "99908030750"},
      {{99, 2, 27}, "raa01-rw_10000-02270750-dwd---bin",
       "/r/99/02/raa01-rw_10000-02270745-dwd---bin", "/r/RW-hdf5-022707.tar.gz", "9902270750"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HourPlace place{Pfad, c.day};
    EXPECT_EQ(RwFileName({c.day, 7, 50}), c.name);
    EXPECT_EQ(MissingPath(place, 7), c.missing);
    EXPECT_EQ(StatedEnd({c.day, 7, 50}), c.end);
    MemoryFiles files;
    EXPECT_EQ(ProbeStore(files, place, 7).store, HourStore::kNone);
    const std::vector<std::string> looks = files.TakeLooks();
    // The six-digit daily archive in Pfad is the last place of minute 50 but the eight-digit one.
    ASSERT_EQ(looks.size(), 56u);
    EXPECT_EQ(looks[26], c.day_archive);
  }
}

// A missing hour: every place is looked at once, in the lookup's order, minute 50's then 45's;
// the probe looks at the same.
TEST(HourPlaces, AMissingHourLooksAtEveryPlaceInOrder) {
  std::vector<std::string> expected;
  for (const char* minute : {"50", "45"}) {
    const std::string product = Name(minute), radklim = Name(minute, true);
    const std::vector<std::string> minute_places = {
        "/r/2016/06/" + product,
        "/r/2016/06/" + product + ".gz",
        "/r/2016/06/" + product + ".bz2",
        "/r/2016/RW201606.tar.gz",
        "/r/2016/RW201606.tar",
        "/r/2016/RW-201606.tar.gz",
        "/r/2016/RW-201606.tar",
        "/r/" + product,
        "/r/" + product + ".gz",
        "/r/" + product + ".bz2",
        "/r/2016/06/" + radklim,
        "/r/2016/06/" + radklim + ".gz",
        "/r/2016/06/" + radklim + ".bz2",
        "/r/2016/RW2017.002_201606.tar.gz",
        "/r/2016/RW2017.002_201606.tar",
        "/r/" + radklim,
        "/r/" + radklim + ".gz",
        "/r/" + radklim + ".bz2",
        "/r/2016/06/RW_20160601-00" + std::string(minute) + ".asc",
        "/r/2016/06/RW-20160601.tar.gz",
        "/r/2016/RW-201606.tar",
        "/r/RW_20160601-00" + std::string(minute) + ".asc",
        "/r/RW-20160601.tar.gz",
        "/r/2016/06/" + product + ".hdf5",
        "/r/" + product + ".hdf5",
        "/r/2016/06/RW-hdf5-160601.tar.gz",
        "/r/RW-hdf5-160601.tar.gz",
        "/r/RW-hdf5-20160601.tar.gz",
    };
    expected.insert(expected.end(), minute_places.begin(), minute_places.end());
  }
  MemoryFiles files;
  HourLookup lookup(files);
  EXPECT_FALSE(lookup.Find(kPlace, 0));
  EXPECT_EQ(files.TakeLooks(), expected);
  EXPECT_EQ(ProbeStore(files, kPlace, 0).store, HourStore::kNone);
  EXPECT_EQ(files.TakeLooks(), expected);
}

// A file of the hour, or an archive holding `members` (each the hour's file).
struct Placed {
  std::string path;
  std::vector<std::string> members = {};
  std::string daily = {};  // the members lie in this daily archive inside the archive
  bool other = false;      // no file but a directory
};

// A .gz archive is gzipped, any other plain.
std::string FilterOf(const std::string& path) {
  return path.size() > 3 && path.compare(path.size() - 3, 3, ".gz") == 0 ? "gzip" : "";
}

// Which place counts when several are there: the first in the lookup's order that is a regular
// file, an archive only when it holds the hour's file. Each file holds its own marker.
TEST(HourPlaces, TheFirstPlaceThatHoldsTheHourCounts) {
  const std::string m = "/r/2016/06/", y = "/r/2016/";
  const std::string n50 = Name("50"), n45 = Name("45"), k50 = Name("50", true);
  const struct {
    const char* what;
    std::vector<Placed> placed;
    std::string line;  // of the file that counts
    size_t winner;     // its index in `placed`
    HourStore store;   // as ProbeStore tells it
    bool radklim = false;
  } cases[] = {
      {"plain before .gz and the archive",
       {{m + n50 + ".gz"}, {y + "RW201606.tar", {n50}}, {m + n50}}, m + n50, 2,
       HourStore::kPlainFile},
      {".gz before .bz2", {{m + n50 + ".bz2"}, {m + n50 + ".gz"}}, m + n50 + ".gz", 1,
       HourStore::kGzipFile},
      {".bz2 before the month's archive", {{y + "RW201606.tar.gz", {n50}}, {m + n50 + ".bz2"}},
       m + n50 + ".bz2", 1, HourStore::kBzip2File},
      {".tar.gz before .tar", {{y + "RW201606.tar", {n50}}, {y + "RW201606.tar.gz", {n50}}},
       "/vsitar/" + y + "RW201606.tar.gz/" + n50, 1, HourStore::kMonthArchive},
      {"the archive's order among the names", {{y + "RW201606.tar", {n50 + ".bz2", n50}}},
       "/vsitar/" + y + "RW201606.tar/" + n50 + ".bz2", 0, HourStore::kMonthArchive},
      {"the year 2005's naming", {{"/r/" + n50}, {y + "RW-201606.tar", {n50}}},
       "/vsitar/" + y + "RW-201606.tar/" + n50, 1, HourStore::kMonthArchive},
      {"a daily tar in the month's archive",
       {{"/r/" + n50}, {y + "RW201606.tar", {n50 + ".gz"}, "RW-20160601.tar.gz"}},
       "/vsitar/{/vsitar/" + y + "RW201606.tar/RW-20160601.tar.gz}/" + n50 + ".gz", 1,
       HourStore::kMonthArchive},
      {"an archive without the hour: the flat folder",
       {{y + "RW201606.tar", {Name("40")}}, {"/r/" + n50}}, "/r/" + n50, 1,
       HourStore::kMonthArchive},
      {"a directory by the hour's name is no file",
       {{m + n50, {}, "", true}, {"/r/" + n50 + ".gz"}}, "/r/" + n50 + ".gz", 1,
       HourStore::kGzipFile},
      {"the product's flat folder before the climatology", {{m + k50}, {"/r/" + n50 + ".bz2"}},
       "/r/" + n50 + ".bz2", 1, HourStore::kBzip2File},
      {"the climatology's month archive",
       {{y + "RW2017.002_201606.tar", {k50}}, {"/r/" + k50}},
       "/vsitar/" + y + "RW2017.002_201606.tar/" + k50, 0, HourStore::kMonthArchive, true},
      {"the climatology's flat folder before HDF5", {{m + n50 + ".hdf5"}, {"/r/" + k50 + ".gz"}},
       "/r/" + k50 + ".gz", 1, HourStore::kGzipFile, true},
      {"HDF5 in the month's folder before Pfad", {{"/r/" + n50 + ".hdf5"}, {m + n50 + ".hdf5"}},
       m + n50 + ".hdf5", 1, HourStore::kHdf5File},
      {"the daily archive in the month's folder before Pfad's",
       {{"/r/RW-hdf5-160601.tar.gz", {n50 + ".hdf5"}},
        {m + "RW-hdf5-160601.tar.gz", {n50 + ".hdf5"}}},
       "/vsitar/" + m + "RW-hdf5-160601.tar.gz/" + n50 + ".hdf5", 1, HourStore::kDayArchive},
      {"minute 50 in the last place before minute 45 in the first",
       {{m + n45}, {"/r/RW-hdf5-160601.tar.gz", {n50 + ".hdf5"}}},
       "/vsitar//r/RW-hdf5-160601.tar.gz/" + n50 + ".hdf5", 1, HourStore::kDayArchive},
      {"minute 45", {{"/r/" + n45 + ".bz2"}}, "/r/" + n45 + ".bz2", 0, HourStore::kBzip2File},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFiles files;
    for (size_t i = 0; i < c.placed.size(); ++i) {
      const Placed& p = c.placed[i];
      const std::string hour = Hour(static_cast<uint16_t>(i + 1));
      if (p.other) {
        files.PutOther(p.path);
      } else if (p.members.empty()) {
        files.Put(p.path, hour);
      } else {
        std::vector<PackedMember> members;
        for (const std::string& name : p.members) members.push_back({name, hour});
        if (!p.daily.empty()) members = {{p.daily, TarBytes(members, "gzip")}};
        files.Put(p.path, TarBytes(members, FilterOf(p.path)));
      }
    }
    const HourProbe probe = ProbeStore(files, kPlace, 0);
    EXPECT_EQ(probe.store, c.store);
    EXPECT_EQ(probe.radklim, c.radklim);
    HourLookup lookup(files);
    const std::optional<FoundHour> found = lookup.Find(kPlace, 0);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->line, c.line);
    EXPECT_EQ(StatedEnd(found->stamp),
              c.line.find(n45) != std::string::npos ? "201606010045" : "201606010050");
    auto Summe = std::make_unique<SumGrid>();
    lookup.Add(*found, *Summe);
    lookup.CloseArchives();
    EXPECT_EQ(test::TotalAt(*Summe, 1, 1), c.winner + 1);
  }
}

// An archive that can't be opened or read while looking gives the hour the line of the member
// looked for, and Add raises its code.
TEST(HourPlaces, AnArchiveFailingWhileLookingFailsTheHour) {
  const std::string archive = "/r/2016/RW201606.tar.gz";
  const struct {
    const char* what;
    std::string bytes;
    int32_t open_failure;
    int32_t code;
  } cases[] = {
      {"no tar", "no tar at all, only words", 0, io_code::kFileCorrupt},
      {"cut gzip", TarBytes({{Name("50"), Hour(1)}}, "gzip").substr(0, 30), 0,
       io_code::kDataError},
      {"open refused", "", io_code::kAccessDenied, io_code::kAccessDenied},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFiles files;
    files.Put(archive, c.bytes);
    files.Put("/r/" + Name("50"), Hour(1));  // later in the order: never reached
    if (c.open_failure != 0) files.FailOpen(archive, c.open_failure);
    HourLookup lookup(files);
    const std::optional<FoundHour> found = lookup.Find(kPlace, 0);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->line, "/vsitar/" + archive + "/" + Name("50"));
    auto Summe = std::make_unique<SumGrid>();
    try {
      lookup.Add(*found, *Summe);
      ADD_FAILURE() << "no failure";
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.ErrorCode, c.code);
    }
  }
}

}  // namespace
}  // namespace rwpm
