#include "render/HarmonicaDiagram.h"

#include <QRect>

#include <algorithm>
#include <cmath>
#include <QString>

#include "harmonica/HarmonicaHelper.h"
#include "render/Glyphs.h"

namespace qh {

namespace {

constexpr int GridLineColor = HarmonicaColor(225, 225, 225);
// All text of the diagram.
const QString DiagramFontName = QStringLiteral("MS Sans Serif");
constexpr int DiagramFontPoints = 8;
constexpr int NeedleHeight = 3;  // the heard note's cents needle, in pixels

}  // namespace

void DrawFrame(TCanvas& canvas, THarmonica& harmonica, int width, int height) {
  canvas.SetPen(ClWhite, 1);
  canvas.SetBrush(ClWhite, TBrushStyle::Solid);
  canvas.Rectangle(0, 0, width, height);
  canvas.SetFont(DiagramFontName, DiagramFontPoints, false, ClBlack);
  harmonica.Arrange(width, height);
  const int left = harmonica.Left(), top = harmonica.Top();
  const int lineWidth = harmonica.LineWidth();
  const int gridRight = left + harmonica.GridWidth() - 1;
  const int gridBottom = top + harmonica.GridHeight() - 1;
  for (int i = 0; i <= harmonica.LastRow() + 1; ++i) {
    const int y = (lineWidth + harmonica.CellHeight()) * i + top;
    FillBlock(canvas, GridLineColor, left, y, gridRight, y + lineWidth - 1);
  }
  for (int j = 0; j <= harmonica.HoleCount(); ++j) {
    const int x = (lineWidth + harmonica.CellWidth()) * j + left;
    FillBlock(canvas, GridLineColor, x, top, x + lineWidth - 1, gridBottom);
  }
  for (int row = 0; row <= harmonica.LastRow(); ++row) DrawRowCaption(canvas, harmonica, row);
}

void DrawCells(TCanvas& canvas, const THarmonica& harmonica) {
  for (int row = 0; row <= harmonica.LastRow(); ++row)
    for (int hole = 0; hole < harmonica.HoleCount(); ++hole) DrawCell(canvas, harmonica, row, hole, CellNormal);
}

void DrawCell(TCanvas& canvas, const THarmonica& harmonica, int row, int hole, int state) {
  if (!harmonica.IsCell(row, hole)) return;
  const int fill = harmonica.CellColor(row, state);
  const QRect cell = harmonica.CellRect(row, hole);
  const QString label = harmonica.Label(row, hole);
  FillBlock(canvas, fill, cell.left(), cell.top(), cell.right(), cell.bottom());
  canvas.SetFontColor(harmonica.CellFontColor(row, state));
  canvas.SetBrush(fill, TBrushStyle::Solid);
  if (label == EmptyCell) return;  // an empty cell keeps only its colour
  const int dx = (harmonica.CellWidth() - canvas.TextWidth(label)) / 2;
  const int dy = (harmonica.CellHeight() - canvas.TextHeight(label)) / 2;
  canvas.TextOut(cell.left() + dx, cell.top() + dy, label);
}

void DrawRowCaption(TCanvas& canvas, const THarmonica& harmonica, int row) {
  const QString caption = harmonica.RowCaption(row);
  if (caption.isEmpty()) return;
  canvas.SetFontColor(ClBlack);
  canvas.SetBrush(ClWhite, TBrushStyle::Solid);
  const int y = harmonica.CellRect(row, harmonica.HoleCount() - 1).top() +
                (harmonica.CellHeight() - canvas.TextHeight(caption)) / 2;
  canvas.TextOut(harmonica.CaptionLeft(), y, caption);
}

void MarkNote(TCanvas& canvas, const THarmonica& harmonica, QStringView pitch, int tune, int state) {
  for (const THarmonicaCell& cell : harmonica.NoteCells(pitch, tune))
    DrawCell(canvas, harmonica, cell.Row, cell.Hole, state);
}

bool MarkHeardNote(TCanvas& canvas, const THarmonica& harmonica, int midi, double cents) {
  const std::vector<THarmonicaCell> cells = harmonica.MidiCells(midi);
  for (const auto [row, hole] : cells) {
    DrawCell(canvas, harmonica, row, hole, CellHeard);
    const QRect cell = harmonica.CellRect(row, hole);
    const int centre = cell.left() + cell.width() / 2;
    const int half = std::max(1, cell.width() / 2 - 1);
    const int tip = centre + static_cast<int>(std::lround(std::clamp(cents, -50.0, 50.0) / 50.0 * half));
    const int top = cell.bottom() - NeedleHeight + 1;
    FillBlock(canvas, ClWhite, std::min(centre, tip), top, std::max(centre, tip), cell.bottom());
    FillBlock(canvas, ClBlack, centre, top - 1, centre, cell.bottom());
  }
  return !cells.empty();
}

}  // namespace qh
