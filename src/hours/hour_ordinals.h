// Where in an archive's order the files of its hours lie: the first ordinal of every name that an
// hour may be asked by, in a table of one size whatever the archive holds. Its other members,
// however many and however long their names, are passed over without keeping anything of them,
// so that an archive's count of members never costs memory.
//
// An hour goes by names of two kinds: its binary file's (<stem><DD><hh><mm>-dwd---bin and a
// suffix of "", ".gz", ".bz2", ".hdf5") and its ESRI ASCII grid's (<stem><DD>-<hh><mm>.asc). One
// archive may be asked by both (a month's tar of daily archives holds either), so each kind has a
// stem of its own, fixed by the first names of that kind.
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
  /// The kinds of names, as bits.
  static constexpr unsigned kBinary = 1, kAscii = 2;

  /// Whether the table holds each of `names` (an hour's names in the archive as HourPlaces gives
  /// them, all of one kind, with one stem: the product's or the climatology's prefix and the
  /// year's and month's digits, or "RW_" and the year's and month's). The first names of a kind
  /// fix its stem; names of another form or stem are never held.
  bool Holds(const std::vector<std::string>& names);
  /// The kinds whose stem is fixed, so that Note keeps the names of their hours.
  unsigned Fixed() const { return (stem_[0] ? kBinary : 0u) | (stem_[1] ? kAscii : 0u); }
  /// The kind of a name that the table holds, 0 for any other.
  unsigned KindOf(std::string_view name) const;

  /// The member `name` lies at `ordinal`: kept when the name is one that the table holds and no
  /// smaller ordinal is kept for it.
  void Note(std::string_view name, uint64_t ordinal);
  /// The first ordinal noted for `name`, which the table holds; nothing when none was.
  std::optional<uint64_t> First(std::string_view name) const;

 private:
  // The name's place in the table, or nothing for a name of another form or stem.
  std::optional<size_t> Slot(std::string_view name) const;
  std::optional<size_t> BinarySlot(std::string_view name) const;
  std::optional<size_t> AsciiSlot(std::string_view name) const;

  std::optional<std::string> stem_[2];  // of the binary names, of the ASCII names
  std::vector<uint64_t> first_;         // by slot; empty until a name is noted (54 KB)
};

}  // namespace rwpm
