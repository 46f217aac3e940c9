#include "hours/hour_ordinals.h"

#include <limits>

namespace rwpm {

namespace {

constexpr std::string_view kEnd = "-dwd---bin";
constexpr std::string_view kSuffixes[] = {"", ".gz", ".bz2", ".hdf5"};
constexpr std::string_view kMinutes[] = {"50", "45"};
constexpr size_t kDays = 31, kHours = 24;
constexpr size_t kSlots = kDays * kHours * std::size(kMinutes) * std::size(kSuffixes);
constexpr uint64_t kNone = std::numeric_limits<uint64_t>::max();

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

}  // namespace

bool HourOrdinals::Holds(const std::vector<std::string>& names) {
  if (!fixed_ && !names.empty()) {
    // The stem ends before the day's digits: <DD><hh><mm> and kEnd follow it.
    const size_t end = names.front().rfind(kEnd);
    if (end == std::string::npos || end < 6) return false;
    stem_ = names.front().substr(0, end - 6);
    fixed_ = true;
    if (!Slot(names.front())) {
      fixed_ = false;
      return false;
    }
  }
  for (const std::string& name : names) {
    if (!Slot(name)) return false;
  }
  return fixed_;
}

std::optional<size_t> HourOrdinals::Slot(std::string_view name) const {
  if (!fixed_ || name.compare(0, stem_.size(), stem_) != 0) return std::nullopt;
  const size_t at = stem_.size();
  const std::optional<size_t> day = TwoDigitsAt(name, at), hour = TwoDigitsAt(name, at + 2);
  if (!day || *day < 1 || *day > kDays || !hour || *hour >= kHours) return std::nullopt;
  const std::optional<size_t> minute = IndexOf(kMinutes, name.substr(at + 4, 2));
  if (!minute || name.compare(at + 6, kEnd.size(), kEnd) != 0) return std::nullopt;
  const std::optional<size_t> suffix = IndexOf(kSuffixes, name.substr(at + 6 + kEnd.size()));
  if (!suffix) return std::nullopt;
  return ((((*day - 1) * kHours + *hour) * std::size(kMinutes) + *minute) *
          std::size(kSuffixes)) + *suffix;
}

void HourOrdinals::Note(std::string_view name, uint64_t ordinal) {
  const std::optional<size_t> slot = Slot(name);
  if (!slot) return;
  if (first_.empty()) first_.assign(kSlots, kNone);
  if (first_[*slot] == kNone) first_[*slot] = ordinal;
}

std::optional<uint64_t> HourOrdinals::First(std::string_view name) const {
  const std::optional<size_t> slot = Slot(name);
  if (!slot || first_.empty() || first_[*slot] == kNone) return std::nullopt;
  return first_[*slot];
}

}  // namespace rwpm
