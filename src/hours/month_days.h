// The daily archives of a month's plain tar, as the climate data center packs a month of the
// ESRI ASCII hours (and 2005 its binary hours): one RW-<YYYYMMDD>.tar.gz a day. The tar is not
// compressed, so where each day's archive lies is read from the members' headers alone, and a
// thread reads its day from there without the bytes of the days before it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace rwpm {

/// A daily archive in the month's tar: its name and where its bytes lie.
struct DayMember {
  std::string name;
  uint64_t offset = 0;
  uint64_t size = 0;
};

/// The days of one month's tar, in the tar's order.
struct MonthDays {
  std::vector<DayMember> days;

  /// The first member named `name`, or nothing.
  const DayMember* Find(const std::string& name) const;
};

/// At most this many members: a month has 31 days, and a tar of more is read as any other.
constexpr size_t kMostDayMembers = 64;

/// True for a name of the form RW-<YYYYMMDD>.tar.gz.
bool IsDayMemberName(const std::string& name);

/// The days of the tar that `file` is, from its headers (the file left wherever they were read):
/// nothing when it is no plain ustar archive, when a member is no regular file named as
/// IsDayMemberName says, when there are more than kMostDayMembers, or when a header is damaged,
/// cut short or fails to read. Such a file is read as every other month's archive is, which
/// reports what is wrong with it.
std::optional<MonthDays> ReadMonthDays(ReadFile& file);

}  // namespace rwpm
