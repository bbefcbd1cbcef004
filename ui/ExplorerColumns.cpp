/*
 * Maps a pointer x on the explorer staff to one of four columns through fixed bounds, and a y to a
 * staff step. It also gives each column's accidental prefix and the x at which its note is drawn.
 */
#include "ui/ExplorerColumns.h"

#include "render/DrawUtil.h"

namespace qh {

TExplorerColumns InitExplorerColumns() {
  TExplorerColumns columns{};
  columns[0] = 85;
  // Column 1 spans 85 to 205 (121 pixels); columns 2 to 4 are 35 pixels each, ending before 311.
  for (int k = 1; k <= 4; ++k) columns[static_cast<std::size_t>(k)] = 171 + 35 * k;
  return columns;
}

std::optional<int> ColumnOfX(const TExplorerColumns& columns, int x) {
  for (std::size_t k = 1; k < columns.size(); ++k)
    if (x >= columns[k - 1] && x < columns[k]) return static_cast<int>(k);
  return std::nullopt;
}

// With the bottom line at y 100, y 94 gives 12 / 12 = 1 and y 88 gives 24 / 12 = 2.
int StepOfY(int bottomLineY, int y) { return (bottomLineY - y) * 2 / 12; }

QString AccidentalPrefix(int column) {
  switch (column) {
    case 2: return QStringLiteral("+");
    case 3: return QStringLiteral("-");
    case 4: return QStringLiteral(".");
    default: return {};
  }
}

// Columns are 35 pixels apart, so column 3 is drawn 70 pixels right of column 1.
int ExplorerNoteX(int column) { return ExplorerFirstNoteX() - 5 + 35 * (column - 1); }

}  // namespace qh
