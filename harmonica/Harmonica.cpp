/*
 * Keeps a harmonica's pitches and cell texts in grids and answers which note a cell plays and
 * which cells play a note. CreateHarmonica calls SetHoleCount, fills FPitchRows, then calls
 * BuildGrids. BuildGrids copies the pitch rows into FPitchGrid and FLabelGrid and inserts the
 * number row at NumberRow. A view may then overwrite FLabelGrid. CellPitch and MidiCells read only
 * FPitchGrid, so labels never change a lookup. The colour helpers give every kind the same state
 * colours.
 */
#include "harmonica/Harmonica.h"

#include "harmonica/HarmonicaHelper.h"
#include "score/PubUtil.h"
#include "score/ScoreNote.h"

namespace qh {

namespace {

constexpr int Black = HarmonicaColor(0, 0, 0);
constexpr int White = HarmonicaColor(255, 255, 255);
constexpr int PointedFill = HarmonicaColor(255, 0, 0);     // red
constexpr int SoundingFill = HarmonicaColor(255, 128, 0);  // orange
constexpr int HeardFill = HarmonicaColor(0, 130, 200);     // blue

// A long chromatic numbered "from the c1 hole" counts its last twelve holes 1 to 12.
constexpr int ChromaticOctaveHoles = 12;

}  // namespace

// FHoleCount stays 0 until SetHoleCount, so IsCell rejects every cell until then.
THarmonica::THarmonica(int kind, int cellWidth, int cellHeight, int lineWidth)
    : FKind(kind), FCellWidth(cellWidth), FCellHeight(cellHeight), FLineWidth(lineWidth) {}

// Clearing before resizing drops old texts instead of keeping a prefix. Every row, including rows
// past the kind's count, gets holeCount empty strings, not "0".
void THarmonica::SetHoleCount(int holeCount) {
  FHoleCount = holeCount;
  for (THolePitchs& row : FPitchRows) {
    row.clear();
    row.resize(holeCount);
  }
}

// Hole 3 gives the third circled number. Hole 21, hole 0 and negative holes fall back to plain
// digits ("21").
QString LowHoleLabel(int hole) {
  return hole >= 1 && hole <= LowHoleLabelCount ? QString(QChar(0x2460 + hole - 1)) : QString::number(hole);
}

void THarmonica::BuildGrids(int chromaticStartc1) {
  const int numberRow = NumberRow();
  // Resetting all MaxDiagramRows rows keeps earlier contents out of rows past LastRow.
  for (std::size_t j = 0; j < FPitchGrid.size(); ++j) {
    FPitchGrid[j] = THolePitchs(FHoleCount);
    FLabelGrid[j] = THolePitchs(FHoleCount);
  }
  for (int j = 0; j <= LastRow(); ++j) {
    THolePitchs& pitchRow = FPitchGrid.at(static_cast<std::size_t>(j));
    if (j == numberRow) {
      // For example, a 16-hole chromatic with chromaticStartc1 1 gets firstOctaveHole 4. Indices
      // 0..3 get LowHoleLabel 1..4 and indices 4..15 get "1".."12". When fromC1 is false,
      // firstOctaveHole equals FHoleCount, so every hole is numbered k+1.
      const bool fromC1 = FKind == KindChromatic && FHoleCount > ChromaticOctaveHoles && chromaticStartc1 == 1;
      const int firstOctaveHole = fromC1 ? FHoleCount - ChromaticOctaveHoles : FHoleCount;
      for (int k = 0; k < FHoleCount; ++k)
        pitchRow[k] = k >= firstOctaveHole ? QString::number(k - firstOctaveHole + 1)
                      : fromC1             ? LowHoleLabel(k + 1)
                                           : QString::number(k + 1);
    } else {
      // Rows below the number row take the pitch row one index lower. On the Bruce, diagram row 5
      // is pitch row 4.
      pitchRow = FPitchRows.at(static_cast<std::size_t>(j < numberRow ? j : j - 1));
    }
    // The label row starts as a copy, so the number row shows hole numbers and the other rows show
    // pitches until a view replaces them.
    FLabelGrid.at(static_cast<std::size_t>(j)) = pitchRow;
  }
}

bool THarmonica::IsCell(int row, int hole) const {
  return row >= 0 && row <= LastRow() && hole >= 0 && hole < FHoleCount;
}

QString THarmonica::CellPitch(int row, int hole) const {
  // The number row holds hole numbers, not notes.
  if (!IsCell(row, hole) || row == NumberRow()) return RestPitch.toString();
  const QString& cell = FPitchGrid.at(static_cast<std::size_t>(row)).at(hole);
  // The "0" cell is a rest. Other cells are changed from cell spelling to token spelling.
  return cell == EmptyCell ? RestPitch.toString() : CellToToken(cell);
}

QString THarmonica::Label(int row, int hole) const {
  if (!IsCell(row, hole)) return {};
  return FLabelGrid.at(static_cast<std::size_t>(row)).at(hole);
}

// The note is compared as a MIDI number, not as text.
std::vector<THarmonicaCell> THarmonica::NoteCells(QStringView pitch, int tune) const {
  std::vector<THarmonicaCell> cells;
  if (pitch == RestPitch) return cells;
  const std::optional<int> midi = PitchTextToMidi(pitch, tune);
  return midi ? MidiCells(*midi) : cells;
}

std::vector<THarmonicaCell> THarmonica::MidiCells(int midi) const {
  std::vector<THarmonicaCell> cells;
  for (int row = 0; row <= LastRow(); ++row) {
    if (row == NumberRow()) continue;
    for (int hole = 0; hole < FHoleCount; ++hole) {
      const QString cellPitch = CellPitch(row, hole);
      // Cell text is converted with tune 0, so only the searched note's conversion carries the
      // key. The full scan gives row order, then hole order.
      if (cellPitch != RestPitch && PitchTextToMidi(cellPitch, 0) == midi) cells.push_back({row, hole});
    }
  }
  return cells;
}

int THarmonica::StateFontColor(int row, int state) const {
  // The number row is checked first, so it keeps white text in every state.
  if (row == NumberRow() || state == CellPointed || state == CellSounding || state == CellHeard) return White;
  return Black;
}

int THarmonica::StateCellColor(int row, int state, int normalFill) const {
  if (row == NumberRow()) return Black;
  if (state == CellPointed) return PointedFill;
  if (state == CellSounding) return SoundingFill;
  if (state == CellHeard) return HeardFill;
  return normalFill;
}

QString THarmonica::CaptionOf(std::span<const THarmonicaRowStyle> rows, int row) {
  // Rows outside the table, or negative rows, give an empty caption.
  if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) return {};
  return QString::fromLatin1(rows[static_cast<std::size_t>(row)].Caption);
}

int THarmonica::FillOf(std::span<const THarmonicaRowStyle> rows, int row) {
  // A row outside the table falls back to a white fill.
  if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) return White;
  return rows[static_cast<std::size_t>(row)].Fill;
}

}  // namespace qh
