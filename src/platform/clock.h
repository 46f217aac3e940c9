// The system clock.
#pragma once

#include "core/calendar.h"

namespace rwpm {

/// The local date and time of day (Now), to the millisecond.
DateTimeParts LocalNow();

}  // namespace rwpm
