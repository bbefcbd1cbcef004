#include "render/TablatureBand.h"

#include <QRect>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "render/DrawUtil.h"
#include "render/Glyphs.h"
#include "render/HarmonicaDiagram.h"
#include "render/ModernPage.h"

namespace qh {

namespace {

const QString TablatureFont = QStringLiteral("MS Sans Serif");
constexpr int SymbolPoints = 10;
constexpr int LabelPoints = 8;
constexpr int LabelX = 55;
constexpr int LabelGap = 4;       // between the label and the first measure
constexpr int CrossHalfSize = 4;  // the cross spans 9 x 9 pixels around its centre
constexpr int CrossPenWidth = 2;
// More characters than ever fit left of the first measure: a longer label is cut to this
// before it is measured, so that a huge name costs no more than a short one.
constexpr qsizetype LabelCharsMeasured = 256;

// The first `count` characters of the text, never ending inside a surrogate pair.
QString LeftWhole(const QString& text, qsizetype count) {
  if (text.size() <= count) return text;
  if (text[count - 1].isHighSurrogate()) --count;
  return text.left(count);
}

bool BandShown(const TPageLayout& layout) { return layout.TablatureBandHeight > 0; }

// The left edge of note i's symbol (its text or its cross); none for a rest or a note
// without a symbol.
std::optional<int> SymbolLeft(TCanvas& canvas, const TPageLayout& layout, std::span<const TScoreNote> notes,
                              const TTablature& tablature, int i) {
  const TScoreNote& note = notes[static_cast<std::size_t>(i)];
  const TTabEntry& entry = tablature[static_cast<std::size_t>(i)];
  if (note.IsRest || note.Measure < 1 || entry.Symbol.isEmpty()) return std::nullopt;
  const int x = ScoreNoteX(layout, notes, i);
  if (entry.Unplayable) return x - CrossHalfSize;
  canvas.SetFont(TablatureFont, SymbolPoints, true, ClBlack);
  return x - canvas.TextWidth(entry.Symbol) / 2;
}

}  // namespace

int TablatureBandTop(const TPageLayout& layout, int line) {
  return line * layout.LineHeight() + layout.NotationBandEnd();
}

void DrawTablatureLabels(TCanvas& canvas, const TPageLayout& layout, std::span<const TScoreNote> notes,
                         const TTablature& tablature, const QString& label) {
  if (!BandShown(layout) || label.isEmpty()) return;
  // Where each line's first symbol begins (the symbols of a line stand left to right).
  std::vector<std::optional<int>> firstSymbolLeft(static_cast<std::size_t>(std::max(0, layout.sectV)));
  const int sectH = std::max(1, layout.sectH);
  for (int i = 0; i < static_cast<int>(notes.size()) && i < static_cast<int>(tablature.size()); ++i) {
    const TScoreNote& note = notes[static_cast<std::size_t>(i)];
    const int line = (note.Measure - 1) / sectH;
    if (note.Measure < 1 || line >= layout.sectV || firstSymbolLeft[static_cast<std::size_t>(line)]) continue;
    if (const std::optional<int> left = SymbolLeft(canvas, layout, notes, tablature, i))
      firstSymbolLeft[static_cast<std::size_t>(line)] = left;
  }
  canvas.SetFont(TablatureFont, LabelPoints, false, ClBlack);
  canvas.SetBrush(ClWhite, TBrushStyle::Solid);
  // The label is cut before it is measured, and measured once for each width it needs (the
  // modern page's first line, with its time signature, leaves more room than the others).
  const QString cut = LeftWhole(label, LabelCharsMeasured);
  std::map<int, QString> elided;
  for (int k = 0; k < layout.sectV; ++k) {
    const int lineStart = layout.Modern() ? ModernLineStart(layout, k) : FirstMeasureX;
    int right = lineStart - LabelGap;
    if (const std::optional<int> left = firstSymbolLeft[static_cast<std::size_t>(k)])
      right = std::min(right, *left - LabelGap);
    const int width = right - LabelX;
    if (width <= 0) continue;
    auto text = elided.find(width);
    if (text == elided.end()) text = elided.emplace(width, canvas.ElidedText(cut, width)).first;
    if (text->second.isEmpty()) continue;
    const int dy = (layout.TablatureBandHeight - canvas.TextHeight(text->second)) / 2;
    canvas.TextOut(LabelX, TablatureBandTop(layout, k) + dy, text->second);
  }
}

namespace {

// Note i's symbol centred on x.
void DrawSymbolAt(TCanvas& canvas, const TPageLayout& layout, std::span<const TScoreNote> notes,
                  const TTablature& tablature, int i, int colour, int x) {
  const TScoreNote& note = notes[static_cast<std::size_t>(i)];
  const TTabEntry& entry = tablature[static_cast<std::size_t>(i)];
  const TMeasureBounds bounds = GetMeasureBounds(layout, note.Measure);
  const int top = bounds.BottomLineY + layout.RowsBelowStaff * StaffRowPixels + layout.NotationBandHeight;
  const int middle = top + layout.TablatureBandHeight / 2;

  if (entry.Unplayable) {
    canvas.SetPen(colour == ClBlack ? NoCellMarkColor : colour, CrossPenWidth);
    canvas.Line(x - CrossHalfSize, middle - CrossHalfSize, x + CrossHalfSize + 1, middle + CrossHalfSize + 1);
    canvas.Line(x - CrossHalfSize, middle + CrossHalfSize, x + CrossHalfSize + 1, middle - CrossHalfSize - 1);
    return;
  }
  // A clear background: neighbouring symbols may touch, and a redraw must not wipe them.
  canvas.SetFont(TablatureFont, SymbolPoints, true, colour);
  canvas.SetBrush(ClWhite, TBrushStyle::Clear);
  const int width = canvas.TextWidth(entry.Symbol);
  const int height = canvas.TextHeight(entry.Symbol);
  canvas.TextOut(x - width / 2, top + (layout.TablatureBandHeight - height) / 2, entry.Symbol);
  canvas.SetBrush(ClWhite, TBrushStyle::Solid);
}

// True when note i has a symbol to draw.
bool HasSymbol(const TPageLayout& layout, std::span<const TScoreNote> notes, const TTablature& tablature, int i) {
  if (!BandShown(layout) || i < 0 || i >= static_cast<int>(notes.size()) || i >= static_cast<int>(tablature.size()))
    return false;
  const TScoreNote& note = notes[static_cast<std::size_t>(i)];
  return !note.IsRest && note.Measure >= 1 && !tablature[static_cast<std::size_t>(i)].Symbol.isEmpty();
}

}  // namespace

void DrawTablatureSymbol(TCanvas& canvas, const TPageLayout& layout, std::span<const TScoreNote> notes,
                         const TTablature& tablature, int i, int colour) {
  if (HasSymbol(layout, notes, tablature, i))
    DrawSymbolAt(canvas, layout, notes, tablature, i, colour, ScoreNoteX(layout, notes, i));
}

void PaintTablature(TCanvas& canvas, const TPageLayout& layout, std::span<const TScoreNote> notes,
                    const TTablature& tablature, const QString& label) {
  if (!BandShown(layout)) return;
  DrawTablatureLabels(canvas, layout, notes, tablature, label);
  // The modern page's note places are laid out once for the whole band.
  const std::optional<TModernGeometry> geometry =
      layout.Modern() ? std::optional(ModernGeometry(layout, notes)) : std::nullopt;
  for (int i = 0; i < static_cast<int>(notes.size()); ++i)
    if (HasSymbol(layout, notes, tablature, i))
      DrawSymbolAt(canvas, layout, notes, tablature, i, ClBlack,
                   geometry ? geometry->NoteX[static_cast<std::size_t>(i)] : ScoreNoteX(layout, notes, i));
}

}  // namespace qh
