// The time of a period's results over the same hours: the mean of the whole period, or one
// result for each day, month or year of it in one walk (RunEachStretch), as bench/each_month.py
// compares them. Prints the seconds the walk and the writing took.
//
//   each_stretch_time ROOT/ OUT/ YYYY-MM-DD DAYS whole|day|month|year
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/calendar.h"
#include "core/failure.h"
#include "diagnostics.h"
#include "each_stretch.h"
#include "raster_writer.h"
#include "support/fake_console.h"
#include "walk/walk.h"

namespace {

class Discarded final : public rwpm::DiagnosticIo {
 public:
  void WriteLine(std::string_view) override {}
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: each_stretch_time ROOT/ OUT/ YYYY-MM-DD DAYS whole|day|month|year\n");
    return 64;
  }
  const std::string unit = argv[5];
  rwpm::RunRequest request;
  request.Pfad = argv[1];
  request.ZielPfad = argv[2];
  int y = 0, m = 0, d = 0;
  std::sscanf(argv[3], "%d-%d-%d", &y, &m, &d);
  request.period.datumZeitstart = rwpm::EncodeDate(static_cast<uint16_t>(y),
                                                   static_cast<uint16_t>(m),
                                                   static_cast<uint16_t>(d));
  request.period.AnzahlTage = std::atoi(argv[4]);
  request.period.datumZeitende = request.period.datumZeitstart + request.period.AnzahlTage;
  request.each = unit == "day"     ? rwpm::StretchUnit::kDay
                 : unit == "month" ? rwpm::StretchUnit::kMonth
                 : unit == "year"  ? rwpm::StretchUnit::kYear
                                   : rwpm::StretchUnit::kWhole;
  rwpm::test::FakeConsoleIo io{""};
  rwpm::Console con{io, rwpm::ConsoleEncoding::Utf8()};
  Discarded err;
  rwpm::Diagnostics diag{err, rwpm::ConsoleEncoding::Utf8()};
  rwpm::SumGrid Summe;
  const auto start = std::chrono::steady_clock::now();
  try {
    if (request.each == rwpm::StretchUnit::kWhole) {
      rwpm::RunWalk(request.period, request.Pfad, Summe, con, rwpm::DiskFiles());
      rwpm::WriteResult(Summe, request.period, request.ZielPfad, con);
    } else {
      rwpm::RunEachStretch(request, Summe, con, diag, rwpm::DiskFiles());
    }
  } catch (const rwpm::Exception& e) {
    std::fprintf(stderr, "%s: %s\n", e.ClassName(), e.Message.c_str());
    return 1;
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("%.3f\n", took.count());
  return 0;
}
