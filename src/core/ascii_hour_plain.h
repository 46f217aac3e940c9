// The plain reading of an ASCII hour (ascii_hour.h), a value at a time through the text's
// pieces (ascii_text.h): the reference that the fast reading is held to, in the tests and the
// fuzz target. Its result and its failures are AddAsciiHour's.
#pragma once

#include "core/ascii_hour.h"

namespace rwpm {

void AddAsciiHourPlain(ByteSource& in, SumGrid& Summe, AsciiHourBuffer& buffer);

}  // namespace rwpm
