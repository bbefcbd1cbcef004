/*
 * Finds where a measure's grade labels go and draws them there. GradeLabelStrip places one strip
 * per measure above the highest symbol of that measure's notes. ClearGradeLabels paints that strip
 * white, and DrawGradeMark redraws a note in its mark's colour and centres its label in the same
 * strip. Because clearing and drawing both go through GradeLabelStrip, clearing a measure's strip
 * removes every label drawn there before.
 */
#include "render/GradeMarks.h"

#include "render/DrawUtil.h"
#include "render/Glyphs.h"

#include <algorithm>

namespace qh {

namespace {

const QString LabelFont = QStringLiteral("SimSun");
constexpr int StaffHeight = 4 * StaffRowPixels;  // top to bottom staff line

}  // namespace

QRect GradeLabelStrip(const TPageLayout& layout, std::span<const TScoreNote> notes, int measure) {
  const TMeasureBounds bounds = ScoreMeasureBounds(layout, notes, measure);
  const int topLine = bounds.BottomLineY - StaffHeight;
  // The strip's bottom starts half a staff row above the top line. Any note of the measure whose
  // symbol top, less 2, is higher pulls it up, so the strip ends 2 pixels above the highest
  // symbol.
  int bottom = topLine - StaffRowPixels / 2;
  for (int i = 0; i < static_cast<int>(notes.size()); ++i) {
    if (notes[static_cast<std::size_t>(i)].Measure != measure) continue;
    bottom = std::min(bottom, ScoreSymbolTop(layout, notes, i) - 2);
  }
  // Never above the score line's own rows.
  const int lineTop = topLine - layout.RowsAboveStaff * StaffRowPixels + 1;
  const int top = std::max(lineTop, bottom - GradeLabelHeight);
  // The left edge is XStart + 1 and the width is XEnd - XStart - 1, so the strip's last column is
  // XEnd - 1 and both bar lines stay unpainted.
  return {bounds.XStart + 1, top, bounds.XEnd - bounds.XStart - 1, GradeLabelHeight};
}

void ClearGradeLabels(TCanvas& canvas, const TPageLayout& layout, std::span<const TScoreNote> notes, int measure) {
  const QRect strip = GradeLabelStrip(layout, notes, measure);
  FillBlock(canvas, ClWhite, strip.left(), strip.top(), strip.right(), strip.bottom());
}

void DrawGradeMark(TCanvas& canvas, const TPageLayout& layout, std::span<const TScoreNote> notes, int i, int colour,
                   const QString& label) {
  if (i < 0 || i >= static_cast<int>(notes.size())) return;
  DrawScoreNote(canvas, layout, colour, notes, i);
  if (label.isEmpty()) return;
  const TScoreNote& note = notes[static_cast<std::size_t>(i)];
  const int x = ScoreNoteX(layout, notes, i);
  const QRect strip = GradeLabelStrip(layout, notes, note.Measure);
  canvas.SetFont(LabelFont, GradeLabelPoints, false, colour);
  canvas.SetBrush(ClWhite, TBrushStyle::Solid);
  canvas.TextOut(x - canvas.TextWidth(label) / 2, strip.top(), label);
}

}  // namespace qh
