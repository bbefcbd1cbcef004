// Where the pointer is on the explorer staff: its column (plain, sharp, flat, natural) and
// its staff step.
#pragma once

#include <QString>

#include <array>
#include <optional>

namespace qh {

// Column bounds: column k runs from bound k - 1 (included) to bound k (excluded).
using TExplorerColumns = std::array<int, 5>;

// 85, then 171 + 35 k for k = 1 .. 4: 85, 206, 241, 276, 311.
TExplorerColumns InitExplorerColumns();
// The column 1 .. 4 that x lies in, if any.
std::optional<int> ColumnOfX(const TExplorerColumns& columns, int x);
// The staff step of a y: 0 on the bottom line, one more per 6 pixels upwards, the division
// truncating toward zero (so 5 pixels below and above the line both give 0).
int StepOfY(int bottomLineY, int y);
// "+" for the sharp column 2, "-" for the flat column 3, "." for the natural column 4,
// empty for the plain column 1.
QString AccidentalPrefix(int column);
// The x a column's note is drawn at: 199 - 5 + 35 x (column - 1).
int ExplorerNoteX(int column);

}  // namespace qh
