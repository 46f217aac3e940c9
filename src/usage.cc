/*
 * Writes the German usage text and the version line to the console and turns the outcome into an
 * exit status. Both printing functions hand their output as a lambda to one shared helper, which
 * runs it at once and maps a failed write to a status. No state is kept between calls; the text is
 * fixed except for the directory separator and the version values.
 */
#include "usage.h"

#include <string>
#include <string_view>

#include "dialogue.h"
#include "platform/paths.h"

namespace rwpm {

namespace {

// Runs the printing `print`; a console that can't be written makes the status 1, as after a
// failed run, with nothing more to say.
template <typename Print>
int Printed(Print&& print) {
  // Only EInOutError becomes a status; an exception of another type passes through to the caller.
  // Lines written before the failure stay written, and the rest of `print` is skipped.
  try {
    print();
  } catch (const EInOutError&) {
    return 1;
  }
  return 0;
}

}  // namespace

int PrintUsage(Console& con) {
  // A one-character string, so that it can be spliced between the literals below: with "/" the
  // first archive form reads <JJJJ>/<MM>/raa01-rw_10000-... The lambda may capture it by reference
  // because Printed runs the lambda before this function returns.
  const std::string s(1, DirectorySeparator());
  return Printed([&] {
    con.Line("Aufruf: rw_period_mean [--help | -h | --version]");
    con.Line("        rw_period_mean --start JJJJ-MM-TT --end JJJJ-MM-TT");
    con.Line("                       --rw ORDNER --out ORDNER [--each day|month|year]");
    con.Line("");
    con.Line("Bildet aus den stündlichen RADOLAN-RW-Dateien eines Zeitraums ganzer Tage die");
    con.Line("mittlere Tagessumme je Zelle und schreibt sie als ESRI-ASCII-Raster.");
    con.Line("");
    con.Line("Gefragt wird nacheinander (die Antworten können auch über die Standardeingabe");
    con.Line("kommen, eine je Zeile):");
    con.Line("  Start-Datum: Jahr, Monat, Tag");
    con.Line("  End-Datum:   Jahr, Monat, Tag (der End-Tag selbst zählt nicht mehr mit)");
    con.Line("  Daten-Pfad für RW-Dateien:     die Wurzel des Archivs, mit \"", s, "\" am Ende");
    con.Line("  Daten-Pfad für Ergebnis-Datei: der Ordner des Ergebnisses, mit \"", s,
             "\" am Ende");
    con.Line("");
    con.Line("Für Skripte geben Optionen die Antworten; dann wird nichts eingelesen, und die");
    con.Line("Ausgabe ist dieselbe:");
    con.Line("  --start JJJJ-MM-TT     Start-Datum");
    con.Line("  --end JJJJ-MM-TT       End-Datum (muss nach dem Start-Datum liegen)");
    con.Line("  --rw ORDNER            Daten-Pfad für RW-Dateien");
    con.Line("  --out ORDNER           Daten-Pfad für Ergebnis-Datei, vorab geprüft");
    con.Line("  --each day|month|year  ein Ergebnis je Tag, Monat oder Jahr des Zeitraums");
    con.Line("Die vier gehören zusammen; einem ORDNER ohne \"", s,
             "\" am Ende wird es angehängt.");
    con.Line("");
    // The order of the forms below carries meaning, as the text promises that the first one
    // present counts: a new form belongs at its rank in the lookup, not simply at the end.
    con.Line("Je Stunde zählt die erste vorhandene Form unter der Wurzel:");
    con.Line("  <JJJJ>", s, "<MM>", s, "raa01-rw_10000-<JJMMTThhmm>-dwd---bin, auch .gz, .bz2");
    con.Line("  <JJJJ>", s, "RW<JJJJ><MM>.tar.gz oder .tar (Monatsarchiv)");
    con.Line("  raa01-rw_10000-<JJMMTThhmm>-dwd---bin direkt in der Wurzel, auch .gz, .bz2");
    con.Line("  dasselbe für RADKLIM: raa01-rw2017.002_10000-<JJMMTThhmm>-dwd---bin,");
    con.Line("    Monatsarchiv <JJJJ>", s, "RW2017.002_<JJJJ><MM>.tar.gz oder .tar");
    con.Line("  ESRI-ASCII: <JJJJ>", s, "<MM>", s, "RW_<JJJJMMTT>-<hhmm>.asc, Tagesarchiv");
    con.Line("    RW-<JJJJMMTT>.tar.gz dort, Monats-tar <JJJJ>", s,
             "RW-<JJJJ><MM>.tar der Tagesarchive,");
    con.Line("    dann .asc und Tagesarchiv direkt in der Wurzel");
    con.Line("  dieselben Namen mit .hdf5, und Tagesarchive RW-hdf5-<JJMMTT>.tar.gz");
    con.Line("");
    con.Line("Ergebnis: Mittel_<JJJJMMTT>_<JJJJMMTT>.asc im Ergebnis-Ordner, 900 x 900 Zellen zu");
    con.Line("1 km in 0,1 mm je Tag; fehlende Stunden und markierte Zellen zählen als 0.");
    con.Line("Daneben die .prj mit dem Koordinatensystem.");
    con.Line("");
    // These statuses are literals within the text: the 64 repeats kUsageStatus and the 1 covers
    // what Printed returns on failure, so a change of either value must be made here too.
    con.Line("Exit-Status: 0 Ergebnis geschrieben; 1 Fehler, kein neues Ergebnis;");
    con.Line("2 Ergebnis geschrieben, aber nichts gemittelt (keine Stunde des Zeitraums");
    con.Line("gefunden oder das End-Datum vor dem Start-Datum); 64 falsche Argumente, nichts");
    con.Line("getan.");
    con.Line("");
    con.Line("Ausführlich: man rw_period_mean und README.md.");
  });
}

int PrintVersion(Console& con) {
  return Printed([&] {
    // The program's version and the dialogue's are separate values, so raising one leaves the
    // other unchanged in this line.
    con.Line("rw_period_mean ", RWPM_VERSION, " (Dialog: Version ", kDialogueVersion, ")");
  });
}

}  // namespace rwpm
