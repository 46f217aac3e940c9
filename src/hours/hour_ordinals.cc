/*
 * Turns an hour's file name into a fixed slot number by arithmetic on its digits, and keeps for
 * each slot the ordinal first noted there. Holds has to come first: it takes the month's stem from
 * the front name, and until a stem of that kind is fixed, Note drops such names. Note and First
 * then go through the same Slot, so a name is found again without its text being stored.
 */
#include "hours/hour_ordinals.h"

#include <limits>

namespace rwpm {

namespace {

constexpr std::string_view kEnd = "-dwd---bin";
constexpr std::string_view kAsciiEnd = ".asc";
constexpr std::string_view kSuffixes[] = {"", ".gz", ".bz2", ".hdf5"};
constexpr std::string_view kMinutes[] = {"50", "45"};
constexpr size_t kDays = 31, kHours = 24;
constexpr size_t kHourSlots = kDays * kHours * std::size(kMinutes);
constexpr size_t kBinarySlots = kHourSlots * std::size(kSuffixes);
// 31 * 24 * 2 = 1488 hour slots, times 4 suffixes = 5952 binary slots, and 1488 more for the ASCII
// names: 7440 in all.
constexpr size_t kSlots = kBinarySlots + kHourSlots;  // the ASCII names' after the binary ones'
constexpr uint64_t kNone = std::numeric_limits<uint64_t>::max();
// After an ASCII name's stem: <DD>-<hh><mm>.asc.
constexpr size_t kAsciiTail = 7 + kAsciiEnd.size();

// The two digits at `at` as a number, or nothing.
std::optional<size_t> TwoDigitsAt(std::string_view text, size_t at) {
  const auto digit = [&](size_t i) { return text[i] >= '0' && text[i] <= '9'; };
  if (text.size() < at + 2 || !digit(at) || !digit(at + 1)) return std::nullopt;
  return static_cast<size_t>(text[at] - '0') * 10 + static_cast<size_t>(text[at + 1] - '0');
}

// The place of `item` in `list`, or nothing.
template <size_t N>
std::optional<size_t> IndexOf(const std::string_view (&list)[N], std::string_view item) {
  for (size_t i = 0; i < N; ++i) {
    if (list[i] == item) return i;
  }
  return std::nullopt;
}

bool IsAsciiName(std::string_view name) {
  return name.size() >= kAsciiEnd.size() &&
         name.compare(name.size() - kAsciiEnd.size(), kAsciiEnd.size(), kAsciiEnd) == 0;
}

// The hour's slot among kHourSlots: its day, hour and minute after the stem (the day at `day`,
// the hour and minute at `hour`), or nothing.
std::optional<size_t> HourSlot(std::string_view name, size_t day_at, size_t hour_at) {
  const std::optional<size_t> day = TwoDigitsAt(name, day_at), hour = TwoDigitsAt(name, hour_at);
  if (!day || *day < 1 || *day > kDays || !hour || *hour >= kHours) return std::nullopt;
  // BinarySlot relies on this length: its compare at the end of the minute's digits would throw
  // std::out_of_range past the end of the name.
  if (name.size() < hour_at + 4) return std::nullopt;
  const std::optional<size_t> minute = IndexOf(kMinutes, name.substr(hour_at + 2, 2));
  if (!minute) return std::nullopt;
  // Day 01, hour 07, minute 45 gives (0 * 24 + 7) * 2 + 1 = 15.
  return ((*day - 1) * kHours + *hour) * std::size(kMinutes) + *minute;
}

}  // namespace

bool HourOrdinals::Holds(const std::vector<std::string>& names) {
  if (names.empty()) return false;
  const std::string& front = names.front();
  const size_t kind = IsAsciiName(front) ? 1 : 0;
  if (!stem_[kind]) {
    // The stem ends before the day's digits.
    size_t stem_end = std::string::npos;
    if (kind == 1) {
      if (front.size() >= kAsciiTail) stem_end = front.size() - kAsciiTail;
    } else {
      const size_t end = front.rfind(kEnd);
      // The six characters before the end are DDhhmm: "raa01-rw_10000-1606010745-dwd---bin" leaves
      // the stem "raa01-rw_10000-1606".
      if (end != std::string::npos && end >= 6) stem_end = end - 6;
    }
    if (stem_end == std::string::npos) return false;
    stem_[kind] = front.substr(0, stem_end);
    // Slot needs the stem in place to judge the name, so it is set on trial and taken back when
    // the front name has no valid day, hour, minute or suffix.
    if (!Slot(front)) {
      stem_[kind].reset();
      return false;
    }
  }
  for (const std::string& name : names) {
    // A false here leaves the stem fixed, and later calls are measured against it.
    if (KindOf(name) != (kind == 1 ? kAscii : kBinary)) return false;
  }
  return true;
}

unsigned HourOrdinals::KindOf(std::string_view name) const {
  if (AsciiSlot(name)) return kAscii;
  return BinarySlot(name) ? kBinary : 0u;
}

std::optional<size_t> HourOrdinals::BinarySlot(std::string_view name) const {
  const std::optional<std::string>& stem = stem_[0];
  if (!stem || name.compare(0, stem->size(), *stem) != 0) return std::nullopt;
  const size_t at = stem->size();
  const std::optional<size_t> hour = HourSlot(name, at, at + 2);
  if (!hour || name.compare(at + 6, kEnd.size(), kEnd) != 0) return std::nullopt;
  const std::optional<size_t> suffix = IndexOf(kSuffixes, name.substr(at + 6 + kEnd.size()));
  if (!suffix) return std::nullopt;
  // Hour slot 15 with ".gz" gives 15 * 4 + 1 = 61.
  return *hour * std::size(kSuffixes) + *suffix;
}

std::optional<size_t> HourOrdinals::AsciiSlot(std::string_view name) const {
  const std::optional<std::string>& stem = stem_[1];
  // The exact length makes the reads at fixed offsets below stay within the name.
  if (!stem || name.size() != stem->size() + kAsciiTail ||
      name.compare(0, stem->size(), *stem) != 0) {
    return std::nullopt;
  }
  const size_t at = stem->size();
  if (name[at + 2] != '-' || !IsAsciiName(name)) return std::nullopt;
  const std::optional<size_t> hour = HourSlot(name, at, at + 3);
  if (!hour) return std::nullopt;
  return kBinarySlots + *hour;
}

std::optional<size_t> HourOrdinals::Slot(std::string_view name) const {
  if (std::optional<size_t> slot = AsciiSlot(name)) return slot;
  return BinarySlot(name);
}

void HourOrdinals::Note(std::string_view name, uint64_t ordinal) {
  const std::optional<size_t> slot = Slot(name);
  if (!slot) return;
  if (first_.empty()) first_.assign(kSlots, kNone);
  // The first call for a slot wins, so ordinals must be noted in ascending order for the kept one
  // to be the smallest.
  if (first_[*slot] == kNone) first_[*slot] = ordinal;
}

std::optional<uint64_t> HourOrdinals::First(std::string_view name) const {
  const std::optional<size_t> slot = Slot(name);
  if (!slot || first_.empty() || first_[*slot] == kNone) return std::nullopt;
  return first_[*slot];
}

}  // namespace rwpm
