// Process start-up of the platform.
#pragma once

namespace rwpm {

/// Takes the user's regional settings into force and sets up the standard streams, so that a
/// console write that fails, or a file write past the size limit, reports an error instead of
/// ending the process.
void InitPlatform();

}  // namespace rwpm
