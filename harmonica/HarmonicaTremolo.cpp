/*
 * Describes the tremolo diagram to the THarmonica base: three rows of 22-pixel cells with 2-pixel
 * grid lines, the blow row on top, the hole-number row in the middle and the draw row at the
 * bottom. Each row's caption and fill come from Rows, and cell colours follow the shared state
 * helpers.
 */
#include "harmonica/HarmonicaTremolo.h"

#include "harmonica/HarmonicaHelper.h"

namespace qh {

namespace {

constexpr int CellPixels = 22;
constexpr int GridLinePixels = 2;
constexpr int LastDiagramRow = 2;
constexpr int HoleNumberRow = 1;

// One entry per diagram row; the number row's entry has no caption.
constexpr THarmonicaRowStyle Rows[] = {
    {"Blow", HarmonicaColor(255, 233, 210)},
    {"", HarmonicaColor(0, 0, 0)},
    {"Draw", HarmonicaColor(255, 255, 191)},
};

}  // namespace

THarmonicaTremolo::THarmonicaTremolo() : THarmonica(KindTremolo, CellPixels, CellPixels, GridLinePixels) {}

int THarmonicaTremolo::LastRow() const { return LastDiagramRow; }
int THarmonicaTremolo::NumberRow() const { return HoleNumberRow; }
int THarmonicaTremolo::CellFontColor(int row, int state) const { return StateFontColor(row, state); }
int THarmonicaTremolo::CellColor(int row, int state) const { return StateCellColor(row, state, FillOf(Rows, row)); }
QString THarmonicaTremolo::RowCaption(int row) const { return CaptionOf(Rows, row); }

}  // namespace qh
