/*
 * Lays out and paints the harmonica diagram. ArrangeHarmonica copies the model's cell sizes and
 * hole count into a THarmonicaLayout, and CellRect, HoleAt and every drawing function take their
 * positions from that one layout, so painting and hit testing must use the same layout.
 * PaintHarmonicaDiagram draws in a fixed order (frame, normal cells, shades, pointed, sounding
 * with the chosen cell, heard), and each layer overwrites the cells before it. DrawCell and
 * DrawShadedCell both fill through FillCell.
 */
#include "render/HarmonicaDiagram.h"

#include <QImage>
#include <QRect>

#include <QString>
#include <algorithm>
#include <cmath>

#include "harmonica/HarmonicaHelper.h"
#include "render/Glyphs.h"

namespace qh {

namespace {

constexpr int GridLineColor = HarmonicaColor(225, 225, 225);
// All text of the diagram.
const QString DiagramFontName = QStringLiteral("MS Sans Serif");
constexpr int DiagramFontPoints = 8;
constexpr int NeedleHeight = 3;  // the heard note's cents needle, in pixels
// Gap between the grid's last column of cells and the row captions (after the frame line).
constexpr int CaptionGap = 5;
// The grid moves this far left of centre to make room for the row captions.
constexpr int CaptionRoom = 10;

// A cell's fill and centred label in the given colours.
void FillCell(TCanvas& canvas, const THarmonica& harmonica, const THarmonicaLayout& layout, int row, int hole, int fill,
              int fontColor) {
  const QRect cell = layout.CellRect(row, hole);
  const QString label = harmonica.Label(row, hole);
  // The brush takes the fill colour, so a label's text background matches the cell.
  FillBlock(canvas, fill, cell.left(), cell.top(), cell.right(), cell.bottom());
  canvas.SetFontColor(fontColor);
  canvas.SetBrush(fill, TBrushStyle::Solid);
  if (label == EmptyCell) return;  // an empty cell keeps only its colour
  // The label is centred with the model's cell size, which ArrangeHarmonica copied into the
  // layout; integer halving drops an odd leftover pixel.
  const int dx = (harmonica.CellWidth() - canvas.TextWidth(label)) / 2;
  const int dy = (harmonica.CellHeight() - canvas.TextHeight(label)) / 2;
  canvas.TextOut(cell.left() + dx, cell.top() + dy, label);
}

// A needle along the cell's bottom edge: white from the middle to the tip at `cents`
// (-50 at the left edge, +50 at the right), a black mark at the middle.
void DrawCentsNeedle(TCanvas& canvas, const QRect& cell, double cents) {
  const int centre = cell.left() + cell.width() / 2;
  const int half = std::max(1, cell.width() / 2 - 1);
  // With a cell 30 wide, centre is left + 15 and half is 14; 25 cents gives a tip at centre + 7,
  // and -80 is clamped to -50, giving centre - 14. Half is at least 1, so a non-zero offset still
  // moves the tip on a very narrow cell.
  const int tip = centre + static_cast<int>(std::lround(std::clamp(cents, -50.0, 50.0) / 50.0 * half));
  const int top = cell.bottom() - NeedleHeight + 1;
  // The box is ordered with min and max so that a tip left of centre still forms a valid box; the
  // black mark is one row taller than the white bar, so it shows above it.
  FillBlock(canvas, ClWhite, std::min(centre, tip), top, std::max(centre, tip), cell.bottom());
  FillBlock(canvas, ClBlack, centre, top - 1, centre, cell.bottom());
}

}  // namespace

QRect THarmonicaLayout::CellRect(int row, int hole) const {
  // Each cell sits after one grid line. With LineWidth 1, CellWidth 20, Left 5 and hole 2: x1 = 21
  // * 2 + 5 + 1 = 48.
  const int x1 = (LineWidth + CellWidth) * hole + Left + LineWidth;
  const int y1 = (LineWidth + CellHeight) * row + Top + LineWidth;
  return QRect(QPoint(x1, y1), QPoint(x1 + CellWidth - 1, y1 + CellHeight - 1));
}

// This is the grid's last pixel (last cell, then its closing line) plus CaptionGap.
int THarmonicaLayout::CaptionLeft() const { return CellRect(0, HoleCount - 1).right() + LineWidth + CaptionGap; }

THarmonicaLayout ArrangeHarmonica(const THarmonica& harmonica, int width, int height) {
  THarmonicaLayout layout;
  layout.Width = width;
  layout.Height = height;
  layout.CellWidth = harmonica.CellWidth();
  layout.CellHeight = harmonica.CellHeight();
  layout.LineWidth = harmonica.LineWidth();
  layout.HoleCount = harmonica.HoleCount();
  layout.Rows = harmonica.LastRow() + 1;
  // Left is negative when the surface is narrower than GridWidth + 20; the grid then starts off
  // the surface.
  layout.Left = (width - layout.GridWidth()) / 2 - CaptionRoom;
  layout.Top = (height - layout.GridHeight()) / 2;
  return layout;
}

int HarmonicaDiagramMinWidth(const THarmonica& harmonica) {
  // The 1x1 image only gives a canvas on which to measure the captions in the diagram's font;
  // nothing is drawn on it.
  QImage scratch(1, 1, QImage::Format_RGB32);
  TCanvas canvas(scratch);
  canvas.SetFont(DiagramFontName, DiagramFontPoints, false, ClBlack);
  int captionWidth = 0;
  for (int row = 0; row <= harmonica.LastRow(); ++row)
    captionWidth = std::max(captionWidth, canvas.TextWidth(harmonica.RowCaption(row)));
  THarmonicaLayout grid;
  grid.CellWidth = harmonica.CellWidth();
  grid.LineWidth = harmonica.LineWidth();
  grid.HoleCount = harmonica.HoleCount();
  // The grid stands (width - grid) / 2 - CaptionRoom from the left edge, which must not be
  // negative; the captions begin CaptionGap after its last pixel and must end on the surface:
  // half the spare width covers CaptionRoom on the left and the captions less CaptionRoom on
  // the right.
  const int halfSpare = std::max(CaptionRoom, CaptionGap + captionWidth - CaptionRoom);
  // For example, GridWidth 200 and captions 30 wide give halfSpare = max(10, 25) = 25 and a width
  // of 250. There Left is 15, the grid's last pixel is 214, and the captions run from 219 to 248.
  return grid.GridWidth() + 2 * halfSpare;
}

std::optional<THarmonicaCell> HoleAt(const THarmonica& harmonica, const THarmonicaLayout& layout, int x, int y) {
  // dx and dy are measured from the first cell's top-left corner, past the first grid line.
  const int dx = x - layout.Left - layout.LineWidth;
  const int dy = y - layout.Top - layout.LineWidth;
  if (dx < 0 || x >= layout.Left + layout.GridWidth() || dy < 0 || y >= layout.Top + layout.GridHeight())
    return std::nullopt;
  // Within one period of cell plus line, offsets below CellWidth are inside a cell and the rest
  // are the line after it. With LineWidth 1 and CellWidth 20, dx 20 falls on a line, and dx 21 is
  // hole 1 at offset 0.
  if (dx % (layout.LineWidth + layout.CellWidth) >= layout.CellWidth ||
      dy % (layout.LineWidth + layout.CellHeight) >= layout.CellHeight)
    return std::nullopt;
  const THarmonicaCell cell{dy / (layout.LineWidth + layout.CellHeight), dx / (layout.LineWidth + layout.CellWidth)};
  if (!harmonica.IsCell(cell.Row, cell.Hole) || cell.Row == harmonica.NumberRow() ||
      harmonica.CellPitch(cell.Row, cell.Hole) == RestPitch)
    return std::nullopt;
  return cell;
}

void DrawFrame(TCanvas& canvas, const THarmonica& harmonica, const THarmonicaLayout& layout) {
  // The whole surface is cleared first because later fills only cover the grid lines and the
  // cells.
  canvas.SetPen(ClWhite, 1);
  canvas.SetBrush(ClWhite, TBrushStyle::Solid);
  canvas.Rectangle(0, 0, layout.Width, layout.Height);
  // DrawRowCaption and FillCell set only the font colour, so they rely on the font chosen here;
  // they must be called after DrawFrame.
  canvas.SetFont(DiagramFontName, DiagramFontPoints, false, ClBlack);
  const int left = layout.Left, top = layout.Top;
  const int lineWidth = layout.LineWidth;
  const int gridRight = left + layout.GridWidth() - 1;
  const int gridBottom = top + layout.GridHeight() - 1;
  // LastRow + 2 horizontal lines (one above each row and one below the last) and HoleCount + 1
  // vertical lines, each LineWidth thick.
  for (int i = 0; i <= harmonica.LastRow() + 1; ++i) {
    const int y = (lineWidth + harmonica.CellHeight()) * i + top;
    FillBlock(canvas, GridLineColor, left, y, gridRight, y + lineWidth - 1);
  }
  for (int j = 0; j <= harmonica.HoleCount(); ++j) {
    const int x = (lineWidth + harmonica.CellWidth()) * j + left;
    FillBlock(canvas, GridLineColor, x, top, x + lineWidth - 1, gridBottom);
  }
  for (int row = 0; row <= harmonica.LastRow(); ++row) DrawRowCaption(canvas, harmonica, layout, row);
}

void DrawCells(TCanvas& canvas, const THarmonica& harmonica, const THarmonicaLayout& layout) {
  for (int row = 0; row <= harmonica.LastRow(); ++row)
    for (int hole = 0; hole < harmonica.HoleCount(); ++hole) DrawCell(canvas, harmonica, layout, row, hole, CellNormal);
}

void DrawCell(TCanvas& canvas, const THarmonica& harmonica, const THarmonicaLayout& layout, int row, int hole,
              int state) {
  // The IsCell check skips positions the model has no cell for, so the state is ignored there.
  if (!harmonica.IsCell(row, hole)) return;
  FillCell(canvas, harmonica, layout, row, hole, harmonica.CellColor(row, state), harmonica.CellFontColor(row, state));
}

void DrawRowCaption(TCanvas& canvas, const THarmonica& harmonica, const THarmonicaLayout& layout, int row) {
  const QString caption = harmonica.RowCaption(row);
  if (caption.isEmpty()) return;
  canvas.SetFontColor(ClBlack);
  canvas.SetBrush(ClWhite, TBrushStyle::Solid);
  const int y =
      layout.CellRect(row, harmonica.HoleCount() - 1).top() + (harmonica.CellHeight() - canvas.TextHeight(caption)) / 2;
  canvas.TextOut(layout.CaptionLeft(), y, caption);
}

void MarkNote(TCanvas& canvas, const THarmonica& harmonica, const THarmonicaLayout& layout, QStringView pitch, int tune,
              int state) {
  // NoteCells can yield nothing (a rest or an unplayable note), and then nothing is drawn.
  for (const THarmonicaCell& cell : harmonica.NoteCells(pitch, tune))
    DrawCell(canvas, harmonica, layout, cell.Row, cell.Hole, state);
}

bool MarkHeardNote(TCanvas& canvas, const THarmonica& harmonica, const THarmonicaLayout& layout, int midi,
                   double cents) {
  const std::vector<THarmonicaCell> cells = harmonica.MidiCells(midi);
  for (const auto [row, hole] : cells) {
    DrawCell(canvas, harmonica, layout, row, hole, CellHeard);
    // The needle is drawn after the cell so that it lies over the fill and the label.
    DrawCentsNeedle(canvas, layout.CellRect(row, hole), cents);
  }
  return !cells.empty();
}

void DrawChosenCell(TCanvas& canvas, const THarmonica& harmonica, const THarmonicaLayout& layout, THarmonicaCell cell) {
  if (!harmonica.IsCell(cell.Row, cell.Hole) || cell.Row == harmonica.NumberRow()) return;
  DrawCell(canvas, harmonica, layout, cell.Row, cell.Hole, CellSounding);
  const QRect r = layout.CellRect(cell.Row, cell.Hole);
  // FillBlock includes both corners, so a width of 2 gives w = 1 and bands two pixels thick along
  // the four inner edges.
  const int w = ChosenCellFrameWidth - 1;
  FillBlock(canvas, ChosenCellFrameColor, r.left(), r.top(), r.right(), r.top() + w);
  FillBlock(canvas, ChosenCellFrameColor, r.left(), r.bottom() - w, r.right(), r.bottom());
  FillBlock(canvas, ChosenCellFrameColor, r.left(), r.top(), r.left() + w, r.bottom());
  FillBlock(canvas, ChosenCellFrameColor, r.right() - w, r.top(), r.right(), r.bottom());
}

void DrawShadedCell(TCanvas& canvas, const THarmonica& harmonica, const THarmonicaLayout& layout,
                    const THarmonicaCellShade& shade) {
  const auto [row, hole] = shade.Cell;
  if (!harmonica.IsCell(row, hole) || row == harmonica.NumberRow()) return;
  // The label of a shaded cell is always black, whatever the row's own font colours are.
  FillCell(canvas, harmonica, layout, row, hole, shade.Color, ClBlack);
  if (shade.Cents) DrawCentsNeedle(canvas, layout.CellRect(row, hole), *shade.Cents);
}

void PaintHarmonicaDiagram(TCanvas& canvas, const THarmonica& harmonica, const THarmonicaLayout& layout,
                           const THarmonicaDiagramState& state) {
  DrawFrame(canvas, harmonica, layout);
  DrawCells(canvas, harmonica, layout);
  for (const THarmonicaCellShade& shade : state.Shades) DrawShadedCell(canvas, harmonica, layout, shade);
  for (const THarmonicaCell& cell : state.Pointed)
    DrawCell(canvas, harmonica, layout, cell.Row, cell.Hole, CellPointed);
  // A chosen cell is drawn only while a pitch sounds; a Chosen cell with an empty SoundingPitch is
  // ignored.
  if (!state.SoundingPitch.isEmpty()) {
    MarkNote(canvas, harmonica, layout, state.SoundingPitch, state.Tune, CellSounding);
    if (state.Chosen) DrawChosenCell(canvas, harmonica, layout, *state.Chosen);
  }
  // The heard note is drawn last, over every other state; the answer of MarkHeardNote is not used
  // here.
  if (state.Heard) MarkHeardNote(canvas, harmonica, layout, state.Heard->Midi, state.Heard->Cents);
}

}  // namespace qh
