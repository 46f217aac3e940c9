#include <memory>

#include "calendar.h"
#include "console.h"
#include "platform/clock.h"
#include "platform/regional.h"
#include "platform/startup.h"
#include "platform/std_streams.h"
#include "run.h"
#include "run_data.h"

int main() {
  using namespace rwpm;
  InitPlatform();
  StdStreams streams;
  Console con(streams, ConsoleEncoding::FromUser());
  const RegionalSettings region = RegionalSettings::FromUser();
  auto run = std::make_unique<RunData>();
  return Run(*run, con, region, DayValueOf(LocalNow()));
}
