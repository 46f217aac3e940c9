/*
 * Finds where each day's archive lies in a month's tar by stepping from header to header and
 * seeking past the data between. A header has to pass its checks before its offset and size are
 * noted, and the first that fails drops the whole result, so a caller gets either all the days or
 * nothing.
 */
#include "hours/month_days.h"

#include <cstring>

namespace rwpm {

namespace {

constexpr size_t kBlock = 512;

// A header's field of octal digits (blanks and NULs around them), or nothing.
std::optional<uint64_t> Octal(const unsigned char* field, size_t length) {
  size_t i = 0;
  while (i < length && field[i] == ' ') ++i;
  uint64_t value = 0;
  size_t digits = 0;
  for (; i < length && field[i] >= '0' && field[i] <= '7'; ++i, ++digits) {
    // Below 2^60 the next step, times 8 plus at most 7, stays under 2^63, so the value can't wrap.
    if (value >> 60 != 0) return std::nullopt;
    value = value * 8 + (field[i] - '0');
  }
  for (; i < length; ++i) {
    if (field[i] != ' ' && field[i] != '\0') return std::nullopt;
  }
  if (digits == 0) return std::nullopt;
  return value;
}

// The header's checksum as tar reckons it: its bytes summed, the checksum field's as blanks.
bool ChecksumHolds(const unsigned char* header) {
  const std::optional<uint64_t> stated = Octal(header + 148, 8);
  uint64_t sum = 0;
  // The eight checksum bytes count as 8 * 32 = 256 whatever they hold, as a sum can't include
  // itself.
  for (size_t i = 0; i < kBlock; ++i) sum += (i >= 148 && i < 156) ? ' ' : header[i];
  return stated && *stated == sum;
}

std::string Field(const unsigned char* field, size_t length) {
  const void* nul = std::memchr(field, '\0', length);
  // A value that fills its field, such as a name of 100 bytes, has no NUL to end it.
  const size_t n =
      nul != nullptr ? static_cast<size_t>(static_cast<const unsigned char*>(nul) - field) : length;
  return std::string(reinterpret_cast<const char*>(field), n);
}

// Reads one header block; false when it did not come whole.
bool ReadBlock(ReadFile& file, unsigned char* block) {
  size_t got = 0;
  return file.Read(block, kBlock, got) == 0 && got == kBlock;
}

}  // namespace

const DayMember* MonthDays::Find(const std::string& name) const {
  for (const DayMember& day : days) {
    if (day.name == name) return &day;
  }
  return nullptr;
}

bool IsDayMemberName(const std::string& name) {
  constexpr std::string_view kPrefix = "RW-", kSuffix = ".tar.gz";
  if (name.size() != kPrefix.size() + 8 + kSuffix.size()) return false;
  if (name.compare(0, kPrefix.size(), kPrefix) != 0) return false;
  if (name.compare(kPrefix.size() + 8, kSuffix.size(), kSuffix) != 0) return false;
  for (size_t i = kPrefix.size(); i < kPrefix.size() + 8; ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  return true;
}

std::optional<MonthDays> ReadMonthDays(ReadFile& file) {
  if (file.Rewind() != 0) return std::nullopt;
  MonthDays month;
  unsigned char header[kBlock];
  uint64_t at = 0;
  for (;;) {
    if (!ReadBlock(file, header)) return std::nullopt;
    bool zero = true;
    for (const unsigned char byte : header) zero = zero && byte == 0;
    // The archive's end: a zero block (tar writes two; one is enough to end the reading).
    if (zero) break;
    if (std::memcmp(header + 257, "ustar", 5) != 0 || !ChecksumHolds(header)) return std::nullopt;
    const unsigned char type = header[156];
    if (type != '0' && type != '\0') return std::nullopt;
    const std::string prefix = Field(header + 345, 155);
    const std::string name = Field(header, 100);
    const std::optional<uint64_t> size = Octal(header + 124, 12);
    if (!prefix.empty() || !IsDayMemberName(name) || !size) return std::nullopt;
    // Tested before the push: 64 members pass, a 65th gives up the whole tar.
    if (month.days.size() == kMostDayMembers) return std::nullopt;
    month.days.push_back({name, at + kBlock, *size});
    // Data is padded to whole blocks: with at = 0 and a size of 1000 it starts at 512 and takes 2
    // blocks, so the next header is at 1536. Twelve octal digits keep a size under 2^36, so the
    // rounding can't overflow.
    at += kBlock + (*size + kBlock - 1) / kBlock * kBlock;
    if (file.SeekTo(at) != 0) return std::nullopt;
  }
  if (month.days.empty()) return std::nullopt;
  return month;
}

}  // namespace rwpm
