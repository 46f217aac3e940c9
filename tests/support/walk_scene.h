// Periods of 2016 made of hours in every form, and their walk, for the tests that hold the walk
// with threads to the walk on one thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "support/memory_files.h"

namespace rwpm::test {

/// What a walk left: its console output, the code of its failure (0 for none), every total.
struct Walked {
  std::string out;
  int32_t code = 0;
  std::vector<uint64_t> totals;
};

/// The walk of `days` days from `day`.`month`.2016 of the archive at `root` of `files`, with
/// `workers` threads as RunWalk takes them.
Walked Walk(const FileSystem& files, const std::string& root, int month, int day, int32_t days,
            int workers);
/// Walk on the disk.
Walked Walk(const std::string& root, int month, int day, int32_t days, int workers);

/// The hours of 2016 that a scenario makes under `root`, each file holding a marker of its own in
/// two cells: on the disk, or with `memory` in that tree, the same bytes (the archives packed by
/// libarchive in place of tar and gzip).
class Archive {
 public:
  explicit Archive(std::string root, MemoryFiles* memory = nullptr)
      : root_(std::move(root)), memory_(memory) {}

  static std::string Name(int month, int day, int hour, int minute = 50);
  const std::string& Root() const { return root_; }
  std::string Year() const { return root_ + "2016/"; }
  std::string Folder(int month) const;

  /// The hours of a day in the month's folder (or in `folder`), packed with `tool` ("", "gzip",
  /// "bzip2"); hours in `missing` have no file, those in `at_45` are stamped at minute 45.
  void Day(int month, int day, const std::string& tool, const std::vector<int>& missing = {},
           const std::vector<int>& at_45 = {}, std::string folder = "");
  /// RW2016<MM>.tar.gz of the month's days `from` to `to`, every hour a member, gzipped with
  /// `member_tool` when set.
  void MonthArchive(int month, int from, int to, const std::string& member_tool = "");
  /// The month's plain tar RW-2016<MM>.tar of the daily archives RW-2016<MM><DD>.tar.gz of days
  /// `from` to `to`, each holding the day's hours as ESRI ASCII grids RW_2016<MM><DD>-<hh>50.asc
  /// (hours in `missing` left out); the hour `damaged` (day `from`) gets a token that is no
  /// number in its last row.
  void AsciiMonth(int month, int from, int to, const std::vector<int>& missing = {},
                  int damaged = -1);
  /// The data center's daily archive of HDF5 hours RW-hdf5-16<MM><DD>.tar.gz in Root(), made with
  /// `python` from the real sample (tests/hdf5/make_hour.py, the cells rolled by a marker of the
  /// hour's own): `members` 24, each hour's file at minute 50, or 144, the ten-minute products
  /// 00 to 40 before it (copies of its bytes). Hours in `missing` have no file; the hour
  /// `damaged` has 8 bytes of its chunk (near the file's end) overwritten; the hour `other`
  /// (not 0) states the hour before as its own; `edit`, when set, is one more of make_hour.py's
  /// edits for every hour.
  void Hdf5Day(const std::string& python, int month, int day, int members,
               const std::vector<int>& missing = {}, int damaged = -1, int other = -1,
               const std::string& edit = "");
  /// Runs the shell `command` on `file`, named P in it; on the disk only, as are Hdf5Day's.
  void Change(const std::string& file, std::string command);
  /// Cuts the last `bytes` bytes off `file`, as `truncate -s -<bytes>` does.
  void Cut(const std::string& file, size_t bytes);

 private:
  // Writes each hour's file at its path (plus ".gz" or ".bz2" when packed with `tool`) on the
  // disk; in memory gives their paths and bytes to be put.
  std::vector<PackedMember> Write(const std::vector<std::string>& paths, const std::string& tool);

  std::string root_;
  MemoryFiles* memory_;
  int marker_ = 0;
};

}  // namespace rwpm::test
