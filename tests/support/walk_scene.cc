/*
 * Walks a period of 2016 and keeps what it left, and builds the archives for such walks. The
 * Archive methods make hour files, each marked from the shared counter marker_, and either put
 * them in the memory tree or write them to disk and pack them with shell tools. The month and HDF5
 * archives made on disk are gathered in root's "packing/" folder, which is removed once packed.
 * Paths are joined by plain concatenation, so root must end in "/".
 */
#include "support/walk_scene.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "core/calendar.h"
#include "core/failure.h"
#include "core/period.h"
#include "core/sum_grid.h"
#include "session/console.h"
#include "support/fake_console.h"
#include "support/python_model.h"
#include "support/rw_files.h"
#include "support/shell.h"
#include "support/sum_totals.h"
#include "support/temp_dir.h"
#include "walk/walk.h"

namespace rwpm::test {

Walked Walk(const FileSystem& files, const std::string& root, int month, int day, int32_t days,
            int workers) {
  FakeConsoleIo io{""};
  Console con{io, ConsoleEncoding::Utf8()};
  Period period;
  period.datumZeitstart =
      EncodeDate(2016, static_cast<uint16_t>(month), static_cast<uint16_t>(day));
  period.AnzahlTage = days;
  SumGrid Summe;
  Walked walked;
  // Only an EInOutError becomes a code; any other exception leaves Walk and reaches the test.
  try {
    RunWalk(period, root, Summe, con, files, workers);
  } catch (const EInOutError& e) {
    walked.code = e.ErrorCode;
  }
  // Read after the catch, so a failed walk still reports the output and the totals it had reached.
  walked.out = io.out;
  walked.totals = AllTotals(Summe);
  return walked;
}

Walked Walk(const std::string& root, int month, int day, int32_t days, int workers) {
  return Walk(DiskFiles(), root, month, day, days, workers);
}

// Name(3, 7, 5) gives raa01-rw_10000-1603070550-dwd---bin: year, month, day, hour and minute with
// two digits each.
std::string Archive::Name(int month, int day, int hour, int minute) {
  char name[64];
  std::snprintf(name, sizeof name, "raa01-rw_10000-16%02d%02d%02d%02d-dwd---bin", month, day, hour,
                minute);
  return name;
}

std::string Archive::Folder(int month) const {
  char folder[16];
  std::snprintf(folder, sizeof folder, "2016/%02d/", month);
  return root_ + folder;
}

void Archive::Day(int month, int day, const std::string& tool, const std::vector<int>& missing,
                  const std::vector<int>& at_45, std::string folder) {
  const auto has = [](const std::vector<int>& hours, int h) {
    return std::find(hours.begin(), hours.end(), h) != hours.end();
  };
  if (folder.empty()) folder = Folder(month);
  std::vector<std::string> files;
  for (int h = 0; h < 24; ++h) {
    // `missing` is asked first, so an hour in both lists gets no file.
    if (!has(missing, h)) files.push_back(folder + Name(month, day, h, has(at_45, h) ? 45 : 50));
  }
  // In memory the files are put here; on the disk Write wrote them and gives none.
  for (PackedMember& file : Write(files, tool)) memory_->Put(file.name, std::move(file.bytes));
}

void Archive::MonthArchive(int month, int from, int to, const std::string& member_tool) {
  const std::string work = root_ + "packing/";
  std::vector<std::string> files;
  for (int d = from; d <= to; ++d) {
    for (int h = 0; h < 24; ++h) files.push_back(work + Name(month, d, h));
  }
  char archive[32];
  std::snprintf(archive, sizeof archive, "RW2016%02d.tar.gz", month);
  if (memory_ != nullptr) {
    // Named as the members tar packs from the folder, in the order of their names.
    std::vector<PackedMember> members = Write(files, member_tool);
    // Without the folder the names are bare, as `ls` gives them to tar in the disk branch below.
    for (PackedMember& m : members) m.name.erase(0, work.size());
    std::sort(members.begin(), members.end(),
              [](const PackedMember& a, const PackedMember& b) { return a.name < b.name; });
    memory_->Put(Year() + archive, TarBytes(members, "gzip"));
    return;
  }
  Write(files, member_tool);
  // The shell changes into the packing folder before tar runs, so root has to be absolute. tar
  // takes whatever `ls` finds, so the folder must go afterwards, or a later archive would pack
  // these hours as well.
  Shell("mkdir -p " + Quoted(Year()) + " && cd " + Quoted(work) + " && tar -czf " +
        Quoted(Year() + archive) + " $(ls | sort) && rm -r " + Quoted(work));
}

void Archive::AsciiMonth(int month, int from, int to, const std::vector<int>& missing,
                         int damaged) {
  std::vector<PackedMember> days;
  for (int d = from; d <= to; ++d) {
    std::vector<PackedMember> hours;
    char date[16];
    std::snprintf(date, sizeof date, "2016%02d%02d", month, d);
    for (int h = 0; h < 24; ++h) {
      if (std::find(missing.begin(), missing.end(), h) != missing.end()) continue;
      // Counted after the test for missing hours, so an hour left out uses up no marker.
      ++marker_;
      std::string grid = MakeAsciiGrid({marker_ % 4096, -1, marker_ / 4096 + 1});
      // The grid ends in "0\n", so the character two from the end is the digit of the last cell;
      // with "x" there, all values before it still parse.
      if (d == from && h == damaged) grid.replace(grid.size() - 2, 1, "x");
      char name[32];
      std::snprintf(name, sizeof name, "RW_%s-%02d50.asc", date, h);
      hours.push_back({name, std::move(grid)});
    }
    // The inner daily archives are gzipped while the outer monthly tar stays plain.
    days.push_back({"RW-" + std::string(date) + ".tar.gz", TarBytes(hours, "gzip")});
  }
  char archive[32];
  std::snprintf(archive, sizeof archive, "RW-2016%02d.tar", month);
  if (memory_ != nullptr) {
    memory_->Put(Year() + archive, TarBytes(days));
    return;
  }
  std::filesystem::create_directories(Year());
  WriteFile(Year() + archive, TarBytes(days));
}

void Archive::Hdf5Day(const std::string& python, int month, int day, int members,
                      const std::vector<int>& missing, int damaged, int other,
                      const std::string& edit) {
  if (memory_ != nullptr) throw std::logic_error("HDF5 hours are made on the disk");
  const std::string work = root_ + "packing/";
  std::filesystem::create_directories(work);
  std::string hours, names;
  for (int h = 0; h < 24; ++h) {
    if (std::find(missing.begin(), missing.end(), h) != missing.end()) continue;
    char end[16];
    // With `other` 5, the file named for 05:50 states 04:50 inside. Hour 0 has no hour before it
    // on the same day, so it can't be chosen.
    std::snprintf(end, sizeof end, "2016%02d%02d%02d%02d", month, day, h == other ? h - 1 : h, 50);
    // One line per file for make_hour.py, its fields split by tabs: the path, the end time, the
    // roll of the cells by this hour's marker, then the optional extra edit.
    hours += work + Name(month, day, h) + ".hdf5\t" + end + "\tdata=np.roll(d, " +
             std::to_string(++marker_) + ", axis=1)" + (edit.empty() ? "" : "\t" + edit) + "\n";
    // For 144 members this lists minutes 0, 10, 20, 30, 40 and 50 of each hour; otherwise it
    // starts at 50 and runs once.
    for (int minute = members == 144 ? 0 : 50; minute <= 50; minute += 10) {
      names += " " + Name(month, day, h, minute) + ".hdf5";
    }
  }
  WriteFile(work + "hours", hours);
  RunModel(python, "make_hour.py", {RWPM_SAMPLE_DATA "/raa01-rw_10000-latest-dwd---bin.hdf5",
                                    "--many", work + "hours"});
  std::string copies;
  // An hour in `missing` has no file to copy; its cp fails quietly and the ";" lets the next one
  // run.
  for (int h = 0; h < 24 && members == 144; ++h) {
    for (int minute = 0; minute < 50; minute += 10) {
      copies += "cp " + Name(month, day, h) + ".hdf5 " + Name(month, day, h, minute) + ".hdf5 2>/dev/null; ";
    }
  }
  // Done before the copies are made in the last command, so with 144 members the damaged hour's
  // ten-minute files carry the same damage.
  if (damaged >= 0) {
    // The seek lands 50000 bytes before the end, and conv=notrunc keeps dd from cutting off what
    // follows the 8 bytes.
    Change(work + Name(month, day, damaged) + ".hdf5",
           "printf XXXXXXXX | dd of=P bs=1 seek=$(($(wc -c < P) - 50000)) conv=notrunc 2>/dev/null");
  }
  char archive[32];
  std::snprintf(archive, sizeof archive, "RW-hdf5-16%02d%02d.tar.gz", month, day);
  // "true" lets the group succeed after a failed cp and keeps it valid shell when there are no
  // copies. The "cd /" leaves the packing folder before it is removed.
  Shell("cd " + Quoted(work) + " && { " + copies + "true; } && tar -czf " + Quoted(root_ + archive) +
        names + " && cd / && rm -r " + Quoted(work));
}

void Archive::Change(const std::string& file, std::string command) {
  if (memory_ != nullptr) throw std::logic_error("a shell's change of a file in memory");
  // Each search resumes behind the inserted path, so a "P" within the path itself is not replaced
  // again. Every capital P of the command counts as the file, so it can't be used for anything
  // else there.
  for (size_t at = 0; (at = command.find('P', at)) != std::string::npos;) {
    command.replace(at, 1, Quoted(file));
    at += Quoted(file).size();
  }
  Shell(command);
}

void Archive::Cut(const std::string& file, size_t bytes) {
  if (memory_ == nullptr) {
    Change(file, "truncate -s -" + std::to_string(bytes) + " P");
    return;
  }
  std::string cut = memory_->Bytes(file);
  // The cut is capped at the file's size: asking for more leaves an empty file instead of wrapping
  // the unsigned length.
  cut.resize(cut.size() - std::min(bytes, cut.size()));
  memory_->Put(file, std::move(cut));
}

std::vector<PackedMember> Archive::Write(const std::vector<std::string>& paths,
                                         const std::string& tool) {
  std::vector<PackedMember> written;
  std::string names;
  for (const std::string& path : paths) {
    // Counted before the disk and memory branches part, so the same calls in the same order give
    // the same markers in both.
    ++marker_;
    // Marker 1 gives the cells 1, 0, 1 and marker 4097 gives 1, 0, 2: the remainder and the
    // quotient together tell the hours apart. The added 1 keeps the third cell above zero even
    // when the remainder is 0, as for marker 4096.
    std::string bytes = MakeRwFile("RW\3", {static_cast<uint16_t>(marker_ % 4096), 0,
                                            static_cast<uint16_t>(marker_ / 4096 + 1)});
    if (memory_ != nullptr) {
      // As gzip and bzip2 leave it: the file packed, under its name with their suffix.
      if (tool.empty()) {
        written.push_back({path, std::move(bytes)});
      } else {
        written.push_back({path + (tool == "gzip" ? ".gz" : ".bz2"), Packed(bytes, tool)});
      }
      continue;
    }
    std::filesystem::create_directories(path.substr(0, path.rfind('/')));
    WriteFile(path, bytes);
    names += " " + Quoted(path);
  }
  // One command packs all the files, replacing each with its suffixed form. In memory `names`
  // stays empty, so no shell runs.
  if (!tool.empty() && !names.empty()) Shell(tool + names);
  return written;
}

}  // namespace rwpm::test
