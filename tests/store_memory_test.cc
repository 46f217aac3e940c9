// The memory that the table of stores gives each store's reader (ReadersMemory) held to what the
// reader really takes once it has read a real hour: the pages it touched, as the buffers are not
// zeroed and the threads' memory model counts what is resident. Each store is measured in a
// process of its own, set up as the program's (InitPlatform), after what the run's readers share
// was made by a lookup before it.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "hours/hour_lookup.h"
#include "hours/hour_stores.h"
#include "platform/startup.h"
#include "support/python_model.h"
#include "support/shell.h"
#include "support/temp_dir.h"

namespace rwpm {
namespace {

constexpr size_t kKiB = 1024;

size_t Resident() {
  std::ifstream statm("/proc/self/statm");
  size_t size = 0, pages = 0;
  statm >> size >> pages;
  return pages * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// What a lookup comes to hold, resident, by finding and adding hour `i_Stunde` of `place` (the
// lookup's archives left open, as between the hours of a walk), in a child process.
size_t ReaderResident(const HourPlace& place, int i_Stunde) {
  int pipe_ends[2];
  EXPECT_EQ(pipe(pipe_ends), 0);
  const pid_t child = fork();
  if (child == 0) {
    InitPlatform();
    SharedGridMaps maps;
    SumGrid Summe;
    {
      HourLookup first(DiskFiles(), &maps);
      first.Add(*first.Find(place, i_Stunde), Summe);
      first.CloseArchives();
    }
    GiveBackFreedMemory();
    const size_t before = Resident();
    HourLookup lookup(DiskFiles(), &maps);
    lookup.Add(*lookup.Find(place, i_Stunde), Summe);
    const size_t held = Resident() - before;
    const bool written = write(pipe_ends[1], &held, sizeof held) == sizeof held;
    _exit(written ? 0 : 1);
  }
  close(pipe_ends[1]);
  size_t held = 0;
  const bool read_whole = read(pipe_ends[0], &held, sizeof held) == sizeof held;
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(read_whole && WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return held;
}

struct StoreCase {
  const char* what;
  HourStore store;
  bool radklim;
  const char* make;  // shell commands in the root's folder, D the real data's folder
  PeriodDay day;
  int hour;
  bool hdf5;         // made with tests/hdf5/make_hour.py
  // How far the reader may take more than its figure: the figures are tuned (the threads they
  // allow were measured), and stay as they are until their threads are measured again. A month's
  // .tar.gz of .gz hours holds the archive's inflater and input beside its member's (2.4 MB
  // against 1.8).
  size_t beyond;
};

const StoreCase kCases[] = {
    {"a .gz hour of much rain", HourStore::kGzipFile, false,
     "mkdir -p 2014/08 && cp D/raa01-rw_10000-1408102050-dwd---bin.gz 2014/08/", {2014, 8, 10},
     20, false, 0},
    {"a .bz2 hour of little rain", HourStore::kBzip2File, false,
     "mkdir -p 2014/08 && gzip -dc D/raa01-rw_10000-1408030950-dwd---bin.gz | bzip2 > "
     "2014/08/raa01-rw_10000-1408030950-dwd---bin.bz2",
     {2014, 8, 3}, 9, false, 0},
    {"a .bz2 hour of much rain", HourStore::kBzip2File, false,
     "mkdir -p 2014/08 && gzip -dc D/raa01-rw_10000-1408102050-dwd---bin.gz | bzip2 > "
     "2014/08/raa01-rw_10000-1408102050-dwd---bin.bz2",
     {2014, 8, 10}, 20, false, 0},
    {"a month's .tar.gz of .gz hours", HourStore::kMonthArchive, false,
     "mkdir -p 2014 && cp D/raa01-rw_10000-1408*.gz . && tar -czf 2014/RW201408.tar.gz "
     "raa01-rw_10000-1408030950-dwd---bin.gz raa01-rw_10000-1408102050-dwd---bin.gz && rm *.gz",
     {2014, 8, 10}, 20, false, 1024 * kKiB},
    {"the climatology's .gz hour", HourStore::kGzipFile, true,
     "mkdir -p 2017/12 && cp D/raa01-rw2017.002_10000-1712310850-dwd---bin.gz 2017/12/",
     {2017, 12, 31}, 8, false, 0},
    {"an .hdf5 hour", HourStore::kHdf5File, false,
     "mkdir -p 2016/06 && P D/raa01-rw_10000-latest-dwd---bin.hdf5 "
     "2016/06/raa01-rw_10000-1606010350-dwd---bin.hdf5 201606010350",
     {2016, 6, 1}, 3, true, 0},
    {"a daily archive of HDF5 hours", HourStore::kDayArchive, false,
     "P D/raa01-rw_10000-latest-dwd---bin.hdf5 raa01-rw_10000-1606020450-dwd---bin.hdf5 "
     "201606020450 && tar -czf RW-hdf5-160602.tar.gz raa01-rw_10000-1606020450-dwd---bin.hdf5 && rm *.hdf5",
     {2016, 6, 2}, 4, true, 0},
    {"an ASCII grid", HourStore::kAsciiFile, false,
     "mkdir -p 2022/10 && tar -xzf D/RW-20221018-asc.tar.gz -C 2022/10 RW_20221018-0350.asc",
     {2022, 10, 18}, 3, false, 0},
    {"a daily archive of ASCII grids", HourStore::kAsciiDayArchive, false,
     "mkdir -p 2022/10 && cp D/RW-20221018-asc.tar.gz 2022/10/RW-20221018.tar.gz",
     {2022, 10, 18}, 3, false, 0},
    {"a daily archive in the month's plain tar", HourStore::kDaysOfMonth, false,
     "mkdir -p 2022 && cp D/RW-20221018-asc.tar.gz RW-20221018.tar.gz && "
     "tar -cf 2022/RW-202210.tar RW-20221018.tar.gz && rm RW-20221018.tar.gz",
     {2022, 10, 18}, 3, false, 0},
};

// `command` with D and P replaced by the real data's folder and make_hour.py's call.
std::string Command(std::string command, const std::string& python) {
  const std::string data = test::Quoted(RWPM_SAMPLE_DATA);
  const std::string make_hour =
      test::Quoted(python) + " " + test::Quoted(RWPM_SAMPLE_DATA "/../hdf5/make_hour.py");
  for (size_t at = 0; (at = command.find_first_of("DP", at)) != std::string::npos;) {
    const bool d = command[at] == 'D' && (at + 1 == command.size() || command[at + 1] == '/');
    const bool p = command[at] == 'P' && (at + 1 == command.size() || command[at + 1] == ' ');
    if (!d && !p) {
      ++at;
      continue;
    }
    const std::string& with = d ? data : make_hour;
    command.replace(at, 1, with);
    at += with.size();
  }
  return command;
}

TEST(StoreMemory, AReaderTakesNoMoreThanItsStoresFigure) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' shadow memory and redzones are pages the readers never touch";
#endif
  const std::optional<std::string> python = test::PythonWithModels();
  for (const StoreCase& c : kCases) {
    SCOPED_TRACE(c.what);
    if (c.hdf5 && !python) continue;
    test::TempDir dir;
    test::Shell("cd " + test::Quoted(dir.path()) + " && " + Command(c.make, python.value_or("")));
    const HourPlace place{dir.path(), c.day};
    const HourProbe probe = ProbeStore(DiskFiles(), place, c.hour);
    ASSERT_EQ(probe.store, c.store);
    ASSERT_EQ(probe.radklim, c.radklim);
    const size_t held = ReaderResident(place, c.hour);
    EXPECT_LE(held, ReadersMemory(probe) + c.beyond);
  }
}

}  // namespace
}  // namespace rwpm
