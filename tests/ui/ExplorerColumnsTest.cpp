/*
 * Checks the layout arithmetic of the explorer: the column bounds InitExplorerColumns returns,
 * which column an x falls in, the x at which each column's note is drawn, the staff step of a y
 * and the accidental prefix of each column. The column bounds are read as half-open ranges, each
 * running from its own bound up to one pixel before the next bound.
 */
#include <gtest/gtest.h>

#include "ui/ExplorerColumns.h"

using namespace qh;

TEST(ExplorerColumns, ColumnBoundsAndTheNoteXOfEachColumn) {
  const TExplorerColumns columns = InitExplorerColumns();
  EXPECT_EQ(columns, (TExplorerColumns{85, 206, 241, 276, 311}));
  struct TCase {
    int X;
    std::optional<int> Column;
  };
  // Worked: x 85 and 205 fall in column 1 and x 206 starts column 2. The last bound, 311, closes
  // column 4, so 311 and anything left of 85, including negative x, belong to no column.
  const TCase cases[] = {{84, std::nullopt}, {85, 1},  {205, 1}, {206, 2}, {240, 2},
                         {241, 3},           {275, 3}, {276, 4}, {310, 4}, {311, std::nullopt},
                         {-5, std::nullopt}};
  for (const TCase& c : cases) EXPECT_EQ(ColumnOfX(columns, c.X), c.Column) << "x " << c.X;
  EXPECT_EQ(ExplorerNoteX(1), 194);
  EXPECT_EQ(ExplorerNoteX(2), 229);
  EXPECT_EQ(ExplorerNoteX(4), 299);
}

TEST(ExplorerColumns, StepsCountSixPixelsUpFromTheBottomLineTruncatingTowardZero) {
  const int bottom = 156;  // nine rows above the staff: 108 + 48
  struct TCase {
    int Y;
    int Step;
  };
  // Steps are (bottom - y) / 6 with integer truncation: y 151 gives 5 / 6 = 0, y 150 gives 1, y
  // 161 gives -5 / 6 = 0 rather than -1, and y 108 gives 48 / 6 = 8.
  const TCase cases[] = {{156, 0}, {151, 0}, {161, 0}, {150, 1}, {162, -1}, {144, 2}, {168, -2}, {108, 8}};
  for (const TCase& c : cases) EXPECT_EQ(StepOfY(bottom, c.Y), c.Step) << "y " << c.Y;
}

TEST(ExplorerColumns, AccidentalPrefixOfEachColumn) {
  EXPECT_EQ(AccidentalPrefix(1), QString());
  EXPECT_EQ(AccidentalPrefix(2), QStringLiteral("+"));
  EXPECT_EQ(AccidentalPrefix(3), QStringLiteral("-"));
  EXPECT_EQ(AccidentalPrefix(4), QStringLiteral("."));
}
