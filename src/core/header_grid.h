// The grid of cell words that an RW file's header names, and where its cells lie on the sum grid.
#pragma once

#include <string_view>

#include "core/cell_words.h"
#include "core/sum_grid.h"

namespace rwpm {

/// The product's own grid.
inline constexpr WordGrid kProductGrid{SumGrid::kRows, SumGrid::kColumns, 0, 0};

/// The grid of the radar climatology (RADKLIM RW): 1100 rows of 900 cells in the product's
/// projection and of its 1 km size, its south-west corner 80 km east and 100 km south of the
/// product grid's, so that its cells lie exactly on the product's.
inline constexpr WordGrid kRadklimGrid{1100, 900, -100, 80};

/// The grid that `header` names by its first token "GP<rows>x<columns>", each number right-aligned
/// in four characters: the product grid when it has no such token, when the token's numbers don't
/// read, and for 900 x 900; the climatology's for 1100 x 900; nullptr for any other grid.
const WordGrid* HeaderGrid(std::string_view header);

}  // namespace rwpm
