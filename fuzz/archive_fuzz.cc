// The hour lookup and its readers fed arbitrary bytes as an hour's file or as a month's archive,
// each cell held to a plain decoding (Radar_Unit_1's bit strings) of what the system's own tools
// unpack: GNU tar for the member, gzip and bzip2 for compressed content.
//
// Input: bit 0 of byte 0 says whether the rest is the month's archive (RW201606.tar) or the
// hour's file itself (named .gz, whatever it holds). The day is walked with two threads, which
// take both forms, as a run on more than one processor walks them. Whatever the tools and the program make of the bytes, the program must end
// with a result or a failure of its vocabulary, never a crash, a sanitizer's report or a hang.
// Where the tools unpack the hour completely the program must agree with them exactly; where a
// tool fails part way, only the cells that its output covers are compared, since the program
// reads no further than the RW file goes (tar's reading of the framing may also differ from
// libarchive's: a damaged archive may fail in one and not the other).
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/cell_words.h"
#include "core/failure.h"
#include "core/radar_unit_1.h"
#include "core/period.h"
#include "core/sum_grid.h"
#include "hours/hour_lookup.h"
#include "mismatch.h"
#include "streams/content.h"
#include "support/fake_console.h"
#include "walk/walk.h"

namespace {

using namespace rwpm;
using namespace rwpm::fuzz;

const char kName[] = "raa01-rw_10000-1606010050-dwd---bin";

struct Unpacked {
  std::string bytes;
  bool ok = false;  // the tool ended with status 0
};

std::string Quoted(const std::string& text) {
  std::string q = "'";
  for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

Unpacked Run(const std::string& command) {
  Unpacked u;
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) std::abort();
  char chunk[65536];
  for (size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) u.bytes.append(chunk, n);
  u.ok = pclose(pipe) == 0;
  return u;
}

void Write(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) std::abort();
}

// The content of a file or member as the tools give it: inflated once when it is gzip or bzip2.
Unpacked Decompressed(const Unpacked& raw, const std::string& scratch) {
  const auto* head = reinterpret_cast<const unsigned char*>(raw.bytes.data());
  const Content content = DetectContent(head, raw.bytes.size());
  if (content != Content::kGzip && content != Content::kBzip2) return raw;
  Write(scratch, head, raw.bytes.size());
  Unpacked u = Run((content == Content::kGzip ? "gzip -dc " : "bzip2 -dc ") + Quoted(scratch));
  u.ok = u.ok && raw.ok;
  return u;
}

#define RWPM_NO_COVERAGE __attribute__((no_sanitize("coverage")))

// The first cell among the first `words` whose total differs from the bit-string value of its
// word in `file` from `begin` on, or SumGrid::kCells.
RWPM_NO_COVERAGE size_t FirstDifference(const SumGrid& Summe, const std::string& file,
                                        size_t begin, size_t words) {
  std::vector<uint64_t> row(SumGrid::kColumns);
  for (size_t i = 0; i < words; ++i) {
    if (i % SumGrid::kColumns == 0) Summe.RowTotals(static_cast<int>(i / SumGrid::kColumns) + 1, row.data());
    const auto r1 = static_cast<uint8_t>(file[begin + 2 * i]);
    const auto r2 = static_cast<uint8_t>(file[begin + 2 * i + 1]);
    if (row[i % SumGrid::kColumns] != static_cast<uint64_t>(Radar_Unit_1::BitStringCellValue(r1, r2))) {
      return i;
    }
  }
  return SumGrid::kCells;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const std::string root = [] {
    char dir[] = "/tmp/rwpm-archive-fuzz-XXXXXX";
    if (mkdtemp(dir) == nullptr) std::abort();
    const std::string r = std::string(dir) + "/";
    mkdir((r + "2016").c_str(), 0755);
    mkdir((r + "2016/06").c_str(), 0755);
    return r;
  }();

  const bool archive = data[0] & 1;
  const std::string archive_path = root + "2016/RW201606.tar";
  const std::string file_path = root + "2016/06/" + kName + ".gz";
  unlink(archive_path.c_str());
  unlink(file_path.c_str());
  Write(archive ? archive_path : file_path, data + 1, size - 1);

  // The program: the walk of the day, hour 0 the only one that may be there.
  const auto sums = std::make_unique<SumGrid>();
  Period period;
  period.datumZeitstart = EncodeDate(2016, 6, 1);
  period.AnzahlTage = 1;
  test::FakeConsoleIo io("");
  Console con(io, ConsoleEncoding::Utf8());
  int32_t code = 0;
  try {
    RunWalk(period, root, *sums, con, DiskFiles(), 2);
  } catch (const EInOutError& e) {
    code = e.ErrorCode;
  }
  const SumGrid* const Summe = sums.get();
  const std::string line = io.out.substr(0, io.out.find("\r\n"));
  const bool found = line.rfind("Fehler in: ", 0) != 0;
  // An archive that also holds a later hour of the day adds that hour's cells too.
  size_t lines = 0, missing = 0;
  for (size_t at = 0; (at = io.out.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
  for (size_t at = 0; (at = io.out.find("Fehler in: ", at)) != std::string::npos; ++at) ++missing;
  const bool only_hour_0 = lines - missing == (found ? 1 : 0);
  for (int32_t known : {0, 23, 100, 101, 130, 131, 132, 133, 1392}) {
    if (code == known) break;
    if (known == 1392) Mismatch("code", "one of the vocabulary", std::to_string(code));
  }
  if (!archive && !found) Mismatch("found", "the hour's file", "nothing");
  if (!found || !only_hour_0 || (code != 0 && code != io_code::kReadPastEnd)) return 0;

  // The tools: the member that the line names (not one inside a daily tar), then its content.
  Unpacked raw;
  if (archive) {
    const std::string prefix = "/vsitar/" + archive_path + "/";
    if (line.compare(0, prefix.size(), prefix) != 0) return 0;
    raw = Run("tar -xOf " + Quoted(archive_path) + " --occurrence=1 -- " +
              Quoted(line.substr(prefix.size())));
  } else {
    raw.bytes.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
    raw.ok = true;
  }
  const Unpacked rw = Decompressed(raw, root + "member");
  const auto* head = reinterpret_cast<const unsigned char*>(rw.bytes.data());
  if (DetectContent(head, rw.bytes.size()) == Content::kHdf5) return 0;

  // The plain decoding: a header up to the first byte 3, then whole words as far as they go.
  const size_t header = rw.bytes.find('\x03');
  const size_t words =
      header == std::string::npos ? 0 : std::min(rw.bytes.size() - header - 1, kDataBytes) / 2;
  const bool complete = words == SumGrid::kCells;
  if (rw.ok) {
    const int32_t expected = complete ? 0 : io_code::kReadPastEnd;
    if (code != expected) Mismatch("code", std::to_string(expected), std::to_string(code));
  } else if (complete && code != 0) {
    Mismatch("code", "0 (the tool unpacked a whole RW file before failing)", std::to_string(code));
  }
  const size_t i = FirstDifference(*Summe, rw.bytes, header + 1, words);
  if (i != SumGrid::kCells) Mismatch(("cell " + std::to_string(i)).c_str(), "the tool's", "other");
  return 0;
}
