// The whole dialogue fed arbitrary standard input, its transcript held to one written from the
// rules of the dialogue: every prompt and line, each number and path, the dates, the day count,
// and the one failure line where the run ends.
//
// Input: byte 0 gives the size of the chunks standard input hands out (low 7 bits, plus 1) and, in
// its top bit, whether the read at the end of the input fails; byte 1's low 6 bits name the write
// from which on standard output fails (0: none); the rest is standard input.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/failure.h"
#include "core/period.h"
#include "dialogue.h"
#include "mismatch.h"
#include "platform/regional.h"
#include "reference.h"
#include "session/console.h"
#include "support/fake_console.h"

namespace {

using namespace rwpm;
using namespace rwpm::fuzz;

constexpr double kNow = 42725.58691;  // 21.12.2016 14:05:09

struct Transcript {
  std::vector<std::string> writes;  // one per console statement, the failure line included
  int status = 0;
  double start = 0, end = 0;
  int32_t days = 0;
  std::string pfad, ziel_pfad;
};

// What the dialogue must do with `input`, statement by statement.
Transcript Expected(std::string_view input, int32_t read_error, const RegionalSettings& region) {
  Transcript t;
  ReferenceInput in(input, read_error);
  auto line = [&](const std::string& text) { t.writes.push_back(text + "\r\n"); };
  auto fail = [&](const std::string& text) {
    line(text);
    t.status = 1;
  };
  auto io_failure = [&](int32_t code) {
    fail(code == kInvalidNumber ? "EInOutError: Ungültige numerische Eingabe"
                                : "EInOutError: E/A-Fehler " + std::to_string(code));
  };
  // Three numbers, then the date; false when the run has ended.
  auto date = [&](double& value) {
    int parts[3];
    const char* prompts[3] = {"Jahr (JJJJ): ", "Monat  (MM): ", "Tag    (TT): "};
    for (int i = 0; i < 3; ++i) {
      t.writes.push_back(prompts[i]);
      const auto r = in.ReadNumber();
      if (r.code != 0) {
        io_failure(r.code);
        return false;
      }
      parts[i] = r.number;
    }
    const auto encoded = ReferenceEncodeDate(parts[0], parts[1], parts[2]);
    if (!encoded) {
      fail("EConvertError: Ungültiges Argument zum Codieren des Datums");
      return false;
    }
    value = *encoded;
    return true;
  };
  auto path = [&](const char* prompt, std::string& value) {
    t.writes.push_back(prompt);
    const auto r = in.ReadPath();
    if (r.code != 0) {
      io_failure(r.code);
      return false;
    }
    value = r.path;
    return true;
  };

  line("KALVENTOR  " + DateToStr(kNow, region) + "  " + TimeToStr(kNow, region));
  line("Mittelwertbildung von 1h-RADOLAN RW binär Dateien");
  line("Ausgabe in ASCII Format für ArcGIS Raster  (Version: 09.2016.1)");
  line(" ");
  line("Ab welchem Start-Datum (TT.MM.JJJJ) möchten Sie den Mittelwert bilden?");
  line(" ");
  if (!date(t.start)) return t;
  line(" ");
  line("Bis zu welchem End-Datum (TT.MM.JJJJ) möchten Sie den Mittelwert bilden?");
  line(" ");
  if (!date(t.end)) return t;
  t.days = static_cast<int32_t>(t.end - t.start);
  line("Betrachteter Zeitraum:");
  line("  von Datum: " + DateToStr(t.start, region));
  line("  bis Datum: " + DateToStr(t.end, region));
  line("Anzahl Tage: " + std::to_string(t.days));
  line(" ");
  if (!path("Daten-Pfad für RW-Dateien (d:\\rw-format\\): ", t.pfad)) return t;
  if (!path("Daten-Pfad für Ergebnis-Datei (d:\\rw-format\\): ", t.ziel_pfad)) return t;
  line(" ");
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t chunk = 1 + (data[0] & 0x7F);
  const int32_t read_error = (data[0] & 0x80) ? kDeviceError : 0;
  const size_t failing_write = data[1] & 0x3F;
  const std::string_view input(reinterpret_cast<const char*>(data) + 2, size - 2);

  static const RegionalSettings region = RegionalSettings::FromUser();
  RunRequest run;
  run.period.datumZeitstart = run.period.datumZeitende = -1;
  run.period.AnzahlTage = -1;
  run.Pfad = run.ZielPfad = "unset";

  test::FakeConsoleIo io(std::string(input), chunk);
  io.read_error = read_error;
  if (failing_write != 0) {
    io.write_error = kBrokenPipe;  // as on a closed pipe
    io.failing_write = failing_write;
  }
  Console con(io, ConsoleEncoding::Utf8());
  int status = 0;
  try {
    run = RunDialogue(con, region, kNow);
  } catch (const Exception& E) {
    con.WriteFailureLine(E.ClassName(), E.Message);
    status = 1;
  }

  // A failed write ends the run right there; the failure line then fails in turn.
  Transcript t = Expected(input, read_error, region);
  if (failing_write != 0 && failing_write <= t.writes.size()) {
    t.writes.resize(failing_write - 1);
    t.status = 1;
  }
  std::string expected;
  for (const auto& w : t.writes) expected += w;
  if (io.out != expected) Mismatch("transcript", expected, io.out);
  if (status != t.status) Mismatch("status", std::to_string(t.status), std::to_string(status));
  if (status == 0) {
    const Period& period = run.period;
    if (period.datumZeitstart != t.start || period.datumZeitende != t.end ||
        period.AnzahlTage != t.days || run.Pfad != t.pfad || run.ZielPfad != t.ziel_pfad) {
      Mismatch("values", t.pfad + " | " + t.ziel_pfad, run.Pfad + " | " + run.ZielPfad);
    }
  }
  return 0;
}
