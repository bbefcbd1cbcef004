/*
 * Describes the chromatic kind: five diagram rows, with the two blow actions above the number row
 * at index 2 and the two draw actions below it. Rows is indexed by diagram row, and its blank
 * entry must stay at HoleNumberRow.
 */
#include "harmonica/HarmonicaChromatic.h"

#include "harmonica/HarmonicaHelper.h"

namespace qh {

namespace {

constexpr int CellPixels = 25;
constexpr int GridLinePixels = 2;
constexpr int LastDiagramRow = 4;
constexpr int HoleNumberRow = 2;

constexpr THarmonicaRowStyle Rows[] = {
    {"Blow & Press", HarmonicaColor(255, 223, 191)},
    {"Blow", HarmonicaColor(255, 233, 210)},
    {"", HarmonicaColor(0, 0, 0)},
    {"Draw", HarmonicaColor(255, 255, 191)},
    {"Draw & Press", HarmonicaColor(255, 255, 121)},
};

}  // namespace

// The same CellPixels value is passed for width and height, so cells are square.
THarmonicaChromatic::THarmonicaChromatic() : THarmonica(KindChromatic, CellPixels, CellPixels, GridLinePixels) {}

int THarmonicaChromatic::LastRow() const { return LastDiagramRow; }
int THarmonicaChromatic::NumberRow() const { return HoleNumberRow; }
int THarmonicaChromatic::CellFontColor(int row, int state) const { return StateFontColor(row, state); }
// The state decides the fill first. The table's fill shows only in the normal state.
int THarmonicaChromatic::CellColor(int row, int state) const { return StateCellColor(row, state, FillOf(Rows, row)); }
QString THarmonicaChromatic::RowCaption(int row) const { return CaptionOf(Rows, row); }

}  // namespace qh
