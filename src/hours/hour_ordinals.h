// Where in an archive's order the files of its hours lie: the first ordinal of every name that an
// hour may be asked by, in a table of one size whatever the archive holds. Its other members,
// however many and however long their names, are passed over without keeping anything of them,
// so that an archive's count of members never costs memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rwpm {

class HourOrdinals {
 public:
  /// Whether the table holds each of `names` (an hour's names in the archive as HourPlaces gives
  /// them: <stem><DD><hh><mm>-dwd---bin and a suffix of "", ".gz", ".bz2", ".hdf5", with one
  /// stem, the product's or the climatology's prefix and the year's and month's digits). The
  /// first names given fix the stem; names of another form are never held.
  bool Holds(const std::vector<std::string>& names);
  /// Whether a stem is fixed, so that Note keeps the names of its hours.
  bool Fixed() const { return fixed_; }

  /// The member `name` lies at `ordinal`: kept when the name is one that the table holds and no
  /// smaller ordinal is kept for it.
  void Note(std::string_view name, uint64_t ordinal);
  /// The first ordinal noted for `name`, which the table holds; nothing when none was.
  std::optional<uint64_t> First(std::string_view name) const;

 private:
  // The name's place in the table, or nothing for a name of another form or stem.
  std::optional<size_t> Slot(std::string_view name) const;

  bool fixed_ = false;
  std::string stem_;
  std::vector<uint64_t> first_;  // by slot; empty until a name is noted (48 KB)
};

}  // namespace rwpm
