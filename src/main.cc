#include <new>

#include "calendar.h"
#include "console.h"
#include "platform/clock.h"
#include "platform/regional.h"
#include "platform/startup.h"
#include "platform/std_streams.h"
#include "run.h"

int main() {
  using namespace rwpm;
  std::set_new_handler(OnNoMemory);
  InitPlatform();
  StdStreams streams;
  Console con(streams, ConsoleEncoding::FromUser());
  const RegionalSettings region = RegionalSettings::FromUser();
  return Run(con, region, DayValueOf(LocalNow()));
}
