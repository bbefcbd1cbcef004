// The model of one harmonica: the pitch every hole gives for every action, laid
// out in the rows of the diagram with the row of hole numbers between the blow
// side and the draw side, the text each diagram cell shows, and the look of its
// kind (cell size, row captions, cell colours). Where the cells lie on a surface
// is render/HarmonicaDiagram's layout, which also paints and hit-tests it.
//
// It answers which note a cell plays (CellPitch) and which cells play a note
// (NoteCells). The three kinds are the subclasses THarmonicaChromatic,
// THarmonicaBruce and THarmonicaTremolo; CreateHarmonica (HarmonicaHelper) builds
// them from the definition file.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>
#include <span>
#include <vector>

namespace qh {

// The texts of one row, one entry per hole (hole 1 at index 0).
using THolePitchs = QStringList;

// States a diagram cell is drawn in.
// Numbered from the c1 hole, the holes below c1 of a long chromatic are spelt with circled
// numbers (①, ②, ...), so that the low c (①) and c1 (1) never read alike in the diagram or
// the tablature: one character per hole as the other numbers, never taken for a draw ("-")
// or a bend ("'"), and found in the program's Chinese fonts.
inline constexpr int LowHoleLabelCount = 20;  // ① .. ⑳
QString LowHoleLabel(int hole);

inline constexpr int CellNormal = 0;
inline constexpr int CellPointed = 1;   // under the mouse, or the note under the mouse on the staff
inline constexpr int CellSounding = 2;  // the note being demonstrated
inline constexpr int CellHeard = 3;     // the note the listening mode hears the learner play

// A colour as the data files write it: 0x00BBGGRR, red in the low byte.
constexpr int HarmonicaColor(int red, int green, int blue) { return red | (green << 8) | (blue << 16); }

// The caption and normal-state fill of one diagram row of a kind.
struct THarmonicaRowStyle {
  const char* Caption;  // empty for the number row
  int Fill;
};

// A diagram cell: row 0..LastRow, hole from 0.
struct THarmonicaCell {
  int Row = -1;
  int Hole = -1;
  friend bool operator==(const THarmonicaCell&, const THarmonicaCell&) = default;
};

class THarmonica {
 public:
  // Pitch rows a block may have (the ten-hole blues has the most) and diagram rows
  // (those plus the number row).
  static constexpr int MaxPitchRows = 9;
  static constexpr int MaxDiagramRows = MaxPitchRows + 1;

  virtual ~THarmonica() = default;
  THarmonica(const THarmonica&) = delete;
  THarmonica& operator=(const THarmonica&) = delete;

  // Index of the diagram's last row (rows are 0..LastRow).
  virtual int LastRow() const = 0;
  // Index of the hole-number row.
  virtual int NumberRow() const = 0;
  // Text and fill colour (0x00BBGGRR) of the cells of a diagram row in a state.
  virtual int CellFontColor(int row, int state) const = 0;
  virtual int CellColor(int row, int state) const = 0;
  // The caption right of a diagram row; empty for the number row.
  virtual QString RowCaption(int row) const = 0;

  // Fills the pitch and label grids from the pitch rows. With `chromaticStartc1`
  // 1 a chromatic of more than 12 holes numbers its last twelve holes 1 to 12 and the
  // holes before them with LowHoleLabel.
  void BuildGrids(int chromaticStartc1);

  // The pitch of a diagram cell as the pitch part of a note token ("+c1" for the
  // cell "#c1"), or "0" when the cell has no note. View labels never affect it.
  QString CellPitch(int row, int hole) const;

  // Every cell that plays the note of a pitch text (token syntax) in the key
  // `tune`, in row order then hole order. None for a rest or a note out of range.
  std::vector<THarmonicaCell> NoteCells(QStringView pitch, int tune) const;
  // Every cell that plays the MIDI note, in the same order.
  std::vector<THarmonicaCell> MidiCells(int midi) const;

  // ---- reading the model

  const QString& Name() const { return FName; }
  int Kind() const { return FKind; }
  int HoleCount() const { return FHoleCount; }
  int CellWidth() const { return FCellWidth; }
  int CellHeight() const { return FCellHeight; }
  int LineWidth() const { return FLineWidth; }
  // Whether a row and hole lie in the diagram's grid.
  bool IsCell(int row, int hole) const;
  // The text a diagram cell shows ("" outside the grid).
  QString Label(int row, int hole) const;
  const THolePitchs& PitchRow(int index) const { return FPitchRows.at(static_cast<std::size_t>(index)); }

  // ---- for CreateHarmonica

  void SetName(const QString& name) { FName = name; }
  // Sets H and gives every pitch row H empty cells.
  void SetHoleCount(int holeCount);
  THolePitchs& PitchRowRef(int index) { return FPitchRows.at(static_cast<std::size_t>(index)); }
  THolePitchs& LabelRowRef(int row) { return FLabelGrid.at(static_cast<std::size_t>(row)); }

 protected:
  THarmonica(int kind, int cellWidth, int cellHeight, int lineWidth);

  // The colours every kind shares: the number row is white on black in every
  // state; other rows are white on red (pointed) or orange (sounding), and in the
  // normal state black on the row's own fill.
  int StateFontColor(int row, int state) const;
  int StateCellColor(int row, int state, int normalFill) const;
  // A row's caption and normal fill from a kind's table (empty and white outside it).
  static QString CaptionOf(std::span<const THarmonicaRowStyle> rows, int row);
  static int FillOf(std::span<const THarmonicaRowStyle> rows, int row);

  std::array<THolePitchs, MaxPitchRows> FPitchRows;
  std::array<THolePitchs, MaxDiagramRows> FPitchGrid;
  std::array<THolePitchs, MaxDiagramRows> FLabelGrid;
  QString FName;
  int FHoleCount = 0;
  int FKind = 0;
  int FCellWidth = 0;
  int FCellHeight = 0;
  int FLineWidth = 0;
};

}  // namespace qh
