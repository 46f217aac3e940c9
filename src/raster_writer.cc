#include "raster_writer.h"

#include <charconv>
#include <cstring>
#include <memory>

#include "core/calendar.h"
#include "core/date_text.h"
#include "core/failure.h"
#include "platform/input_file.h"
#include "platform/output_file.h"
#include "platform/paths.h"

namespace rwpm {
namespace {

constexpr size_t kHeaderSize = sizeof product_grid::kAsciiHeader - 1;
static_assert(kHeaderSize == 93);

// A row of the largest totals: 20 digits and a space per cell, room for Decimal's 4 bytes too.
constexpr size_t kMaxRowBytes = SumGrid::kColumns * 21;
static_assert(kRasterChunk >= kHeaderSize + kMaxRowBytes);

// The decimal text of every value below 10,000, padded to four bytes, and its length. Most cells
// of a mean are below that, and a lookup writes them without branching on their length, which
// real rain makes unpredictable (bench/notes.md). 50 KB, built by the compiler.
struct SmallDecimals {
  static constexpr uint32_t kCount = 10000;
  char text[kCount][4];
  uint8_t length[kCount];

  constexpr SmallDecimals() : text(), length() {
    for (uint32_t v = 0; v < kCount; ++v) {
      const uint8_t n = v < 10 ? 1 : v < 100 ? 2 : v < 1000 ? 3 : 4;
      uint32_t rest = v;
      for (int i = n - 1; i >= 0; --i) {
        text[v][i] = static_cast<char>('0' + rest % 10);
        rest /= 10;
      }
      length[v] = n;
    }
  }
};
constexpr SmallDecimals kSmallDecimals;

// Writes `value` in decimal at `out` and returns the end of its digits. Writes up to 4 bytes
// even for a shorter value (the next value or the space overwrites the rest), so `end` must be at
// least 4 bytes on.
inline char* Decimal(char* out, char* end, uint64_t value) {
  if (value < SmallDecimals::kCount) {
    std::memcpy(out, kSmallDecimals.text[value], 4);
    return out + kSmallDecimals.length[value];
  }
  return std::to_chars(out, end, value).ptr;
}

// The truncated quotient of a total by the day count. Below 2^53 the total and the count are
// exact doubles, and the correctly rounded quotient lies less than half a unit in its last place
// from the true one, which is less than 1/day count from the next whole number above: truncating
// it gives the integer quotient. A double division is pipelined where a 64-bit integer division
// is not (bench/notes.md). Larger totals, which no archive reaches, are divided as integers.
inline uint64_t Quotient(uint64_t total, uint64_t divisor, double day_count) {
  constexpr uint64_t kExactDoubles = uint64_t{1} << 53;
  if (total < kExactDoubles) {
    return static_cast<uint64_t>(static_cast<double>(total) / day_count);
  }
  return total / divisor;
}

// The longest name the file system calls of the program's users accept (MAX_PATH less the NUL).
constexpr size_t kMaxNameDatei = 259;

}  // namespace

std::string ResultFileName(double datumZeitstart, double datumZeitende) {
  const std::string A_Jahr = YearText(YearOf(datumZeitstart));
  const std::string A_Monat = TwoDigits(MonthOf(datumZeitstart));
  const std::string A_Tag = TwoDigits(DayOf(datumZeitstart));
  const std::string E_Jahr = YearText(YearOf(datumZeitende));
  const std::string E_Monat = TwoDigits(MonthOf(datumZeitende));
  const std::string E_Tag = TwoDigits(DayOf(datumZeitende));
  return "Mittel_" + A_Jahr + A_Monat + A_Tag + "_" + E_Jahr + E_Monat + E_Tag + ".asc";
}

void FormatRaster(const SumGrid& Summe, int32_t AnzahlTage, const RasterSink& write) {
  std::unique_ptr<char[]> buffer(new char[kRasterChunk]);
  char* const begin = buffer.get();
  char* const end = begin + kRasterChunk;
  std::memcpy(begin, product_grid::kAsciiHeader, kHeaderSize);
  char* out = begin + kHeaderSize;

  // 0 / 0 at the first cell: the division of the count itself fails before any value exists.
  if (AnzahlTage == 0) throw EInvalidOp();
  // A negative count means an empty period: 0 divided by it is (negative) zero, truncated 0.
  const uint64_t divisor = AnzahlTage > 0 ? static_cast<uint64_t>(AnzahlTage) : 0;
  const double day_count = static_cast<double>(divisor);

  uint64_t row[SumGrid::kColumns];
  for (int y = SumGrid::kRows; y >= 1; --y) {
    if (static_cast<size_t>(end - out) < kMaxRowBytes) {
      IoCheck(write(begin, static_cast<size_t>(out - begin)));
      out = begin;
    }
    Summe.RowTotals(y, row);
    for (uint64_t& total : row) total = divisor != 0 ? Quotient(total, divisor, day_count) : 0;
    for (uint64_t value : row) {
      out = Decimal(out, end, value);
      *out++ = ' ';
    }
  }
  IoCheck(write(begin, static_cast<size_t>(out - begin)));
}

namespace {

// The length check and the opening of both files, as a write does them first: what fails here
// fails before anything is touched.
void OpenResult(const std::string& NameDatei, const std::string& NameProjektion, OutputFile& fi,
                OutputFile& prj) {
  // Counted as the system counts it; a longer name would be cut, so it is refused before anything.
  // The .prj's name is as long.
  if (PathLength(NameDatei) > kMaxNameDatei) {
    EInOutError too_long(io_code::kPathNotFound);
    too_long.Datei = NameDatei;
    too_long.Grund = "der Name ist länger als " + std::to_string(kMaxNameDatei) + " Zeichen";
    throw too_long;
  }
  // The result's name is judged first: where it may not be written, nothing is.
  ConcerningFile(NameDatei, [&] { IoCheck(fi.Open(NameDatei)); });
  ConcerningFile(NameProjektion, [&] { IoCheck(prj.OpenBeside(NameProjektion, fi)); });
}

std::string ProjectionName(const std::string& NameDatei) {
  return NameDatei.substr(0, NameDatei.size() - 4) + ".prj";
}

}  // namespace

void CheckResultPlace(const Period& period, const std::string& ZielPfad) {
  const std::string NameDatei =
      ZielPfad + ResultFileName(period.datumZeitstart, period.datumZeitende);
  OutputFile fi, prj;  // their temporary files go again as they go
  OpenResult(NameDatei, ProjectionName(NameDatei), fi, prj);
}

std::unique_ptr<PendingResult> WriteUncommitted(const SumGrid& Summe, const Period& period,
                                                const std::string& ZielPfad, Console& con) {
  std::unique_ptr<PendingResult> result(
      new PendingResult(ZielPfad + ResultFileName(period.datumZeitstart, period.datumZeitende)));
  const std::string& NameDatei = result->NameDatei_;
  con.Line("Ausgabe Mittel: ", Native{NameDatei});

  OutputFile& fi = result->fi_;
  OutputFile& prj = result->prj_;
  const std::string NameProjektion = ProjectionName(NameDatei);
  OpenResult(NameDatei, NameProjektion, fi, prj);
  ConcerningFile(NameProjektion,
                 [&] { IoCheck(prj.Write(kProjectionWkt, sizeof kProjectionWkt - 1)); });
  ConcerningFile(NameDatei, [&] {
    FormatRaster(Summe, period.AnzahlTage,
                 [&fi](const char* data, size_t size) { return fi.Write(data, size); });
  });
  return result;
}

WrittenResult PendingResult::Commit() {
  WrittenResult written{NameDatei_};
  ConcerningFile(NameDatei_, [&] {
    // Asked last, so that it tells what the commit replaces.
    written.replaced = FileExists(NameDatei_);
    IoCheck(CommitTogether({&prj_, &fi_}));
  });
  return written;
}

WrittenResult WriteResult(const SumGrid& Summe, const Period& period, const std::string& ZielPfad,
                          Console& con) {
  return WriteUncommitted(Summe, period, ZielPfad, con)->Commit();
}

}  // namespace rwpm
