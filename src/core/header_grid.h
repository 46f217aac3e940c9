// What an RW file's header says of the data area after it: the grid of its cell words, and where
// those cells lie on the sum grid, and the file's length.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/cell_words.h"
#include "core/product_grid.h"

namespace rwpm {

/// The product's own grid.
inline constexpr WordGrid kProductGrid{product_grid::kRows, product_grid::kColumns, 0, 0};

/// The grid of the radar climatology (RADKLIM RW): 1100 rows of 900 cells in the product's
/// projection and of its 1 km size, its south-west corner 80 km east and 100 km south of the
/// product grid's, so that its cells lie exactly on the product's.
inline constexpr WordGrid kRadklimGrid{1100, 900, -100, 80};

/// The header's fields that decide how its data area is read.
struct HeaderFields {
  /// The grid that the `GP` field names: the product's when there is no such field; nullptr for a
  /// grid other than the product's and the climatology's, a `GP` whose value is no grid, and a
  /// header with two `GP` fields.
  const WordGrid* grid = &kProductGrid;
  /// The `BY` field: the length of the whole file, header included, in bytes.
  std::optional<uint64_t> file_bytes;
};

/// Reads the fields of `header` (the bytes before its byte 3) as the composite format lays them
/// out: the product and its time ("RW" and 15 digits), then fields of a name in capitals and a
/// value, each known field's value of the length the format gives it (`SW` 9 characters, `MS` a
/// length of 3 and a text of that length, ...), so that a name within another field's value is no
/// field. A field of another vintage, unknown here, has a value up to the next capital. A `GP`
/// value is "<rows>x<columns>", each number padded with blanks or not.
HeaderFields ReadHeaderFields(std::string_view header);

}  // namespace rwpm
