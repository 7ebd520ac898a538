#pragma once

#include <optional>

namespace dazz {

// Where a key moves the current cell of a grid of `count` cells laid out left to right,
// `columns` a row: the arrows by a cell or a row, Home and End to the first and the last;
// `current` itself where the move would leave the grid. None for any other key.
std::optional<int> gridCellAfterKey(int key, int current, int count, int columns);

} // namespace dazz
