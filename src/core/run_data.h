// Everything a run learns and computes, in one place that Run makes and hands to each phase.
#pragma once

#include <cstdint>
#include <string>

#include "core/sum_grid.h"

namespace rwpm {

struct RunData {
  // Dialogue.
  double datumZeit = 0;  // the clock at the start, for the banner
  uint16_t Jahr = 0, Monat = 0, Tag = 0;
  double datumZeitstart = 0;  // first day of the period
  double datumZeitende = 0;   // the period stops before this day
  int32_t AnzahlTage = 0;     // may be zero or negative
  std::string Pfad;           // archive root, as typed (bytes of the console's character set)
  std::string ZielPfad;       // result directory, as typed

  // Walk.
  SumGrid Summe;
  int64_t Gefunden = 0;  // hours of the period whose file was added
  int64_t Fehlend = 0;   // hours without a file
};

}  // namespace rwpm
