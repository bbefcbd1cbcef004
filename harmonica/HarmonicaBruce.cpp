/*
 * Describes the ten-hole blues kind: ten diagram rows with four blow-side rows, the number row at
 * index 4 and five draw-side rows. The nine pitch rows match KindRowCount for KindBruce. Rows is
 * indexed by diagram row, so its order must match the diagram's order, with the blank caption at
 * HoleNumberRow.
 */
#include "harmonica/HarmonicaBruce.h"

#include "harmonica/HarmonicaHelper.h"

namespace qh {

namespace {

constexpr int CellPixelsWide = 30;
constexpr int CellPixelsHigh = 16;
constexpr int GridLinePixels = 2;
// LastDiagramRow 9 gives rows 0..9, which is nine pitch rows plus the number row, the most
// MaxDiagramRows allows.
constexpr int LastDiagramRow = 9;
constexpr int HoleNumberRow = 4;

constexpr THarmonicaRowStyle Rows[] = {
    {"Overblow", HarmonicaColor(255, 216, 176)},
    {"Blow Bend2", HarmonicaColor(255, 223, 191)},
    {"Blow Bend1", HarmonicaColor(255, 233, 210)},
    {"Blow", HarmonicaColor(255, 238, 221)},
    {"", HarmonicaColor(0, 0, 0)},
    {"Draw", HarmonicaColor(255, 255, 210)},
    {"Draw Bend1", HarmonicaColor(255, 255, 191)},
    {"Draw Bend2", HarmonicaColor(255, 255, 164)},
    {"Draw Bend3", HarmonicaColor(255, 255, 121)},
    {"Overdraw", HarmonicaColor(255, 255, 74)},
};

}  // namespace

THarmonicaBruce::THarmonicaBruce() : THarmonica(KindBruce, CellPixelsWide, CellPixelsHigh, GridLinePixels) {}

int THarmonicaBruce::LastRow() const { return LastDiagramRow; }
int THarmonicaBruce::NumberRow() const { return HoleNumberRow; }
int THarmonicaBruce::CellFontColor(int row, int state) const { return StateFontColor(row, state); }
// The state decides the fill first. The table's fill shows only in the normal state.
int THarmonicaBruce::CellColor(int row, int state) const { return StateCellColor(row, state, FillOf(Rows, row)); }
QString THarmonicaBruce::RowCaption(int row) const { return CaptionOf(Rows, row); }

}  // namespace qh
