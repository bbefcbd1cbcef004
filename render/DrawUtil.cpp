#include "render/DrawUtil.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "render/ModernPage.h"

namespace qh {

namespace {

constexpr int StaffLines = 5;
constexpr int StaffHeight = (StaffLines - 1) * StaffRowPixels;  // top to bottom line: 48
// Rows of a score line taken by the staff itself (its four spaces).
constexpr int StaffRows = StaffLines - 1;

// The clef picture is scaled into a box 30 wide reaching 15 pixels beyond the staff.
constexpr int ClefLeft = 55;
constexpr int ClefRight = 85;
constexpr int ClefOverhang = 15;

// The first symbol of a measure stands 36 right of its start; symbols spread over W - 48.
constexpr int FirstNoteOffset = 36;
constexpr int MeasureSpreadLess = 48;

constexpr int BarLineWidth = 2;

// Numbered notation.
const QString NotationFont = QStringLiteral("MS Sans Serif");
constexpr int DigitPoints = 12;
constexpr int SharpPoints = 9;
constexpr int KeyLabelPoints = 16;
constexpr int KeyLabelX = 55;
constexpr int KeyLabelAboveBandEnd = 19;
constexpr int DigitAboveBandEnd = 22;  // the digit's cell ends 22 above the band's bottom
constexpr int UnderlineHalfWidth = 5;
constexpr int RestZeroGap = 8;  // between the zeros of a modern half rest

// Explorer staff columns: the first drawn note stands at 199.
constexpr int ExplorerFirstNote = 199;

// Every duration of the grammar; the notation band's sprites are keyed by their index.
constexpr std::array<QStringView, 10> NotationDurations = {u"1", u"2",  u"2.", u"4",   u"4.",
                                                           u"8", u"8.", u"16", u"16.", u"32"};

bool ValidTune(int tune) { return tune >= MinTune && tune <= MaxTune; }

int SectH(const TPageLayout& layout) { return std::max(1, layout.sectH); }

// The spacing weight of a note: the square root of its length.
double NoteWeight(const TScoreNote& note) {
  if (note.Length32 < 1 || note.Length32 >= static_cast<int>(SpacingWeight.size())) return 0;
  return SpacingWeight[static_cast<std::size_t>(note.Length32)];
}

struct TBox {
  int Left, Top, Right, Bottom;  // inclusive
};

// An accidental's box, from its note's x and head's y.
constexpr int AccidentalLeft = 20;
constexpr int AccidentalRight = 10;
constexpr int AccidentalAbove = 24;
constexpr int AccidentalBelow = 18;
// The flags' box from the head's y: up to 48 above it on an up stem, down to 48 below on a
// down stem, starting 6 from the head; the stem is 7 right or left of the note's x.
constexpr int FlagLength = 48;
constexpr int FlagStart = 6;
constexpr int StemOffset = 7;

// Spacing a measure where flags meet an accidental: the last note may move right until
// it stands this far from the bar line; other notes come closer, but not below this gap.
constexpr int LastNoteMargin = 24;
constexpr int MinNoteGap = 24;

bool Touch(const TBox& a, const TBox& b) {
  return a.Left <= b.Right + 1 && b.Left <= a.Right + 1 && a.Top <= b.Bottom + 1 && b.Top <= a.Bottom + 1;
}

// The boxes a note's or rest's symbol covers on the traditional page.
std::vector<TBox> SymbolBoxes(const TScoreNote& note, int x, int b, bool withAccidental) {
  if (note.IsRest) return {{x - 10, b - 45, x + 12, b}};
  const int step = StaffStepOf(note.Pitch);
  const int y = StaffStepY(b, step);
  std::vector<TBox> boxes = {{x - 10, y - 7, x + 10, y + 7}};  // the turned head
  if (withAccidental && note.Pitch.Accidental != AccNone)
    boxes.push_back({x - AccidentalLeft, y - AccidentalAbove, x - AccidentalRight, y + AccidentalBelow});
  if (step >= 11) boxes.push_back({x - 14, StaffStepY(b, step), x + 14, StaffStepY(b, 11)});
  if (step <= -1) boxes.push_back({x - 14, StaffStepY(b, -1), x + 14, StaffStepY(b, step)});
  if (note.Denominator >= 2) {
    const bool up = step < 5;
    const int flags = note.Denominator >= 8 ? 1 : 0;
    if (up) boxes.push_back({x + 7, y - 48, x + 7 + flags * FlagReach, y});
    else boxes.push_back({x - 7, y, x - 7 + flags * FlagReach, y + 48});
  }
  return boxes;
}

// Whether note i draws its accidental: an accidental holds to the end of its measure, so
// it is shown only where the pitch text first occurs.
bool ShowsAccidental(std::span<const TScoreNote> notes, int i) {
  const TScoreNote& note = notes[static_cast<std::size_t>(i)];
  for (int j = std::max(0, i - note.Position + 1); j < i; ++j)
    if (notes[static_cast<std::size_t>(j)].PitchText == note.PitchText) return false;
  return true;
}

// The least distance from note i's x to the next note's x at which i's flags keep a pixel
// clear of the next note's accidental; 0 when they cannot meet (no flags, no accidental,
// or one above the other's reach).
int FlagAccidentalDistance(std::span<const TScoreNote> notes, int i, int b) {
  const TScoreNote& note = notes[static_cast<std::size_t>(i)];
  const TScoreNote& next = notes[static_cast<std::size_t>(i + 1)];
  if (note.IsRest || note.Denominator < 8 || next.IsRest || next.Pitch.Accidental == AccNone ||
      !ShowsAccidental(notes, i + 1))
    return 0;
  const int step = StaffStepOf(note.Pitch);
  const int y = StaffStepY(b, step);
  const bool up = step < 5;
  const int top = up ? y - FlagLength : y + FlagStart, bottom = up ? y - FlagStart : y + FlagLength;
  const int nextY = StaffStepY(b, StaffStepOf(next.Pitch));
  if (top > nextY + AccidentalBelow + 1 || nextY - AccidentalAbove > bottom + 1) return 0;
  // The flags end FlagReach right of the stem; the accidental starts AccidentalLeft left of
  // its note; a column between them.
  return (up ? StemOffset : -StemOffset) + FlagReach + AccidentalLeft + 2;
}

// Shares `amount` pixels out over `parts` in proportion to their sizes (none larger than
// its part, the rounding left over given one by one from the first).
std::vector<int> ShareOut(const std::vector<int>& parts, int amount) {
  std::vector<int> shares(parts.size(), 0);
  long long total = 0;
  for (const int part : parts) total += part;
  if (total <= 0 || amount <= 0) return shares;
  amount = static_cast<int>(std::min<long long>(amount, total));
  int given = 0;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    shares[k] = static_cast<int>(static_cast<long long>(parts[k]) * amount / total);
    given += shares[k];
  }
  for (std::size_t k = 0; given < amount; k = (k + 1) % parts.size())
    if (shares[k] < parts[k]) ++shares[k], ++given;
  return shares;
}

// The x of every note of the measure that starts at note `first` and has `count` notes on
// the traditional page. The notes stand where GetNoteX puts them; only in a measure where
// a note's flags would touch the next note's accidental are the two spaced apart: the
// notes after them move right into the room before the bar line and, when that is not
// enough, the other notes come closer together (never closer than MinNoteGap, never so
// close that other flags meet an accidental). What still cannot be kept apart is left to
// the short flags (FlagReachBeforeNext).
std::vector<int> TraditionalMeasureXs(std::span<const TScoreNote> notes, int first, int count,
                                      const TMeasureBounds& bounds) {
  std::vector<int> xs;
  if (count <= 0) return xs;
  xs.reserve(static_cast<std::size_t>(count));
  if (first < 0 || first + count > static_cast<int>(notes.size())) {
    for (int k = 0; k < count; ++k) xs.push_back(GetNoteX(notes, first + k, k + 1, count, bounds.XStart, bounds.XEnd));
    return xs;
  }
  // GetNoteX for every note at once: the same sums in the same order, so the same pixels.
  double total = 0;
  for (int k = 0; k < count; ++k) total += NoteWeight(notes[static_cast<std::size_t>(first + k)]);
  double before = 0;
  for (int k = 0; k < count; ++k) {
    const double share = total > 0 ? before / total : 0;
    xs.push_back(bounds.XStart + FirstNoteOffset +
                 static_cast<int>(std::nearbyint((bounds.XEnd - bounds.XStart - MeasureSpreadLess) * share)));
    before += NoteWeight(notes[static_cast<std::size_t>(first + k)]);
  }
  if (count < 2) return xs;

  const std::size_t gaps = static_cast<std::size_t>(count - 1);
  std::vector<int> gap(gaps), need(gaps), want(gaps);
  bool collision = false;
  int widening = 0;
  for (std::size_t k = 0; k < gaps; ++k) {
    gap[k] = xs[k + 1] - xs[k];
    need[k] = FlagAccidentalDistance(notes, first + static_cast<int>(k), bounds.BottomLineY);
    want[k] = std::max(gap[k], need[k]);
    widening += want[k] - gap[k];
    if (need[k] > gap[k]) collision = true;
  }
  if (!collision) return xs;

  const int room = std::max(0, bounds.XEnd - LastNoteMargin - xs.back());
  int excess = widening - room;
  if (excess > 0) {
    // The other gaps give what they can spare.
    std::vector<int> slack(gaps, 0);
    for (std::size_t k = 0; k < gaps; ++k)
      if (need[k] <= gap[k]) slack[k] = std::max(0, gap[k] - std::max(need[k], std::min(gap[k], MinNoteGap)));
    const std::vector<int> given = ShareOut(slack, excess);
    for (std::size_t k = 0; k < gaps; ++k) {
      want[k] -= given[k];
      excess -= given[k];
    }
  }
  if (excess > 0) {
    // Not room enough: the widened gaps give back the rest.
    std::vector<int> widened(gaps, 0);
    for (std::size_t k = 0; k < gaps; ++k) widened[k] = std::max(0, want[k] - gap[k]);
    const std::vector<int> back = ShareOut(widened, excess);
    for (std::size_t k = 0; k < gaps; ++k) want[k] -= back[k];
  }
  for (std::size_t k = 0; k < gaps; ++k) xs[k + 1] = xs[k] + want[k];
  return xs;
}

// How far right of its stem note i's flags may reach: all the way unless they would touch
// the next symbol of the measure; then they stop short of it (never shorter than 3).
int FlagReachBeforeNext(std::span<const TScoreNote> notes, int i, int x, const TMeasureBounds& bounds) {
  const TScoreNote& note = notes[static_cast<std::size_t>(i)];
  if (note.IsRest || note.Denominator < 8 || note.Position >= note.Count || i + 1 >= static_cast<int>(notes.size()))
    return FlagReach;
  const int b = bounds.BottomLineY;
  const int step = StaffStepOf(note.Pitch);
  const int y = StaffStepY(b, step);
  const bool up = step < 5;
  const int stemX = up ? x + StemOffset : x - StemOffset;
  const TBox flags = up ? TBox{stemX, y - FlagLength, stemX + FlagReach, y - FlagStart}
                        : TBox{stemX, y + FlagStart, stemX + FlagReach, y + FlagLength};
  const TScoreNote& next = notes[static_cast<std::size_t>(i + 1)];
  const int nextX = TraditionalNoteX(notes, i + 1, bounds);
  int reach = FlagReach;
  for (const TBox& box : SymbolBoxes(next, nextX, b, ShowsAccidental(notes, i + 1)))
    if (Touch(flags, box)) reach = std::min(reach, box.Left - 2 - stemX);
  return std::clamp(reach, 3, FlagReach);
}

}  // namespace

// ---------------------------------------------------------------- geometry

TMeasureBounds GetMeasureBounds(const TPageLayout& layout, int measure) {
  const int sectH = SectH(layout);
  int line = 0, column = 0;
  if (measure >= 1 && measure <= sectH * layout.sectV) {
    line = (measure - 1) / sectH;
    column = (measure - 1) % sectH;
  }
  const int w = layout.MeasureWidth();
  return {column * w + FirstMeasureX, (column + 1) * w + FirstMeasureX,
          line * layout.LineHeight() + layout.RowsAboveStaff * StaffRowPixels + StaffHeight};
}

int GetNoteX(std::span<const TScoreNote> notes, int i, int position, int count, int xStart, int xEnd) {
  const int first = i - position + 1;
  const int size = static_cast<int>(notes.size());
  double before = 0, total = 0;
  for (int j = first; j < first + count; ++j) {
    if (j < 0 || j >= size) continue;
    const double weight = NoteWeight(notes[static_cast<std::size_t>(j)]);
    total += weight;
    if (j < i) before += weight;
  }
  const double share = total > 0 ? before / total : 0;
  // Rounded to the nearest pixel, halves to even.
  return xStart + FirstNoteOffset + static_cast<int>(std::nearbyint((xEnd - xStart - MeasureSpreadLess) * share));
}

int TraditionalNoteX(std::span<const TScoreNote> notes, int i, const TMeasureBounds& bounds) {
  if (i < 0 || i >= static_cast<int>(notes.size())) return 0;
  const TScoreNote& note = notes[static_cast<std::size_t>(i)];
  const std::vector<int> xs = TraditionalMeasureXs(notes, i - note.Position + 1, note.Count, bounds);
  const int k = note.Position - 1;
  if (k < 0 || k >= static_cast<int>(xs.size()))
    return GetNoteX(notes, i, note.Position, note.Count, bounds.XStart, bounds.XEnd);
  return xs[static_cast<std::size_t>(k)];
}

TMeasureBounds ScoreMeasureBounds(const TPageLayout& layout, std::span<const TScoreNote> notes, int measure) {
  TMeasureBounds bounds = GetMeasureBounds(layout, measure);
  if (!layout.Modern()) return bounds;
  const int measures = std::max(1, layout.sectH) * std::max(0, layout.sectV);
  const int m = measure >= 1 && measure <= measures ? measure : 1;
  const TModernGeometry geometry = ModernGeometry(layout, notes, ModernLineOf(layout, m));
  if (geometry.MeasureStart.empty()) return bounds;
  bounds.XStart = geometry.MeasureStart[static_cast<std::size_t>(m - 1)];
  bounds.XEnd = geometry.MeasureEnd[static_cast<std::size_t>(m - 1)];
  return bounds;
}

int ScoreNoteX(const TPageLayout& layout, std::span<const TScoreNote> notes, int i) {
  if (i < 0 || i >= static_cast<int>(notes.size())) return 0;
  if (layout.Modern())
    return ModernGeometry(layout, notes, ModernLineOf(layout, notes[static_cast<std::size_t>(i)].Measure))
        .NoteX[static_cast<std::size_t>(i)];
  const TScoreNote& note = notes[static_cast<std::size_t>(i)];
  return TraditionalNoteX(notes, i, GetMeasureBounds(layout, note.Measure));
}

int ScoreSymbolTop(const TPageLayout& layout, std::span<const TScoreNote> notes, int i) {
  if (i < 0 || i >= static_cast<int>(notes.size())) return 0;
  if (layout.Modern())
    return ModernSymbolTop(
        layout, notes, i,
        ModernGeometry(layout, notes, ModernLineOf(layout, notes[static_cast<std::size_t>(i)].Measure)));
  const TScoreNote& note = notes[static_cast<std::size_t>(i)];
  return NoteSymbolTop(ToNoteInfo(note), GetMeasureBounds(layout, note.Measure).BottomLineY);
}

int ReadingScrollPosition(const TPageLayout& layout, std::span<const TScoreNote> notes, int token, int visible,
                          int pageHeight) {
  if (token < 0 || token >= static_cast<int>(notes.size())) return 0;
  const int measure = notes[static_cast<std::size_t>(token)].Measure;
  const int lineHeight = layout.LineHeight();
  const int bottomLine = GetMeasureBounds(layout, measure).BottomLineY;
  // The bottom of the line block plus one row.
  const int bottom = bottomLine + layout.RowsBelowStaff * StaffRowPixels + layout.NotationBandHeight +
                     layout.TablatureBandHeight + StaffRowPixels;
  // The highest thing the line draws: its top staff line or a symbol above it.
  const int sectH = SectH(layout);
  const int line = (measure - 1) / sectH;
  int top = bottomLine - StaffHeight;
  for (int i = 0; i < static_cast<int>(notes.size()); ++i) {
    const int m = notes[static_cast<std::size_t>(i)].Measure;
    if (m >= 1 && (m - 1) / sectH == line) top = std::min(top, ScoreSymbolTop(layout, notes, i));
  }
  top -= StaffRowPixels;
  int position = bottom - visible;
  if (bottom + lineHeight - top <= visible) position += lineHeight;
  return std::clamp(position, 0, std::max(0, pageHeight - visible));
}

void DrawMeasureBand(TCanvas& canvas, const TPageLayout& layout, std::span<const TScoreNote> notes, int first, int last,
                     int colour) {
  const int lineHeight = layout.LineHeight();
  const int measures = SectH(layout) * std::max(0, layout.sectV);
  for (int m = std::max(first, 1); m <= std::min(last, measures); ++m) {
    const TMeasureBounds bounds = ScoreMeasureBounds(layout, notes, m);
    const int line = (m - 1) / SectH(layout);
    canvas.TintRect(bounds.XStart, line * lineHeight, bounds.XEnd, (line + 1) * lineHeight, colour);
  }
}

std::optional<int> MeasureAtPoint(const TPageLayout& layout, std::span<const TScoreNote> notes, int x, int y) {
  const int lineHeight = layout.LineHeight();
  if (y < 0 || lineHeight <= 0) return std::nullopt;
  const int line = y / lineHeight;
  if (line >= layout.sectV) return std::nullopt;
  const int sectH = SectH(layout);
  std::optional<TModernGeometry> geometry;
  if (layout.Modern()) geometry = ModernGeometry(layout, notes, line);
  for (int c = 0; c < sectH; ++c) {
    const int measure = line * sectH + c + 1;
    int start = 0, end = 0;
    if (geometry) {
      start = geometry->MeasureStart[static_cast<std::size_t>(measure - 1)];
      end = geometry->MeasureEnd[static_cast<std::size_t>(measure - 1)];
    } else {
      const TMeasureBounds bounds = GetMeasureBounds(layout, measure);
      start = bounds.XStart;
      end = bounds.XEnd;
    }
    // The last measure of a line reaches its closing bar line.
    if (c == sectH - 1) end = std::max(end, layout.PageWidth - StaffRightMargin);
    if (x >= start && x < end) return measure;
  }
  return std::nullopt;
}

// ---------------------------------------------------------------- drawing

void DrawLineStart(TCanvas& canvas, const TPageLayout& layout, int line) {
  const int top = line * layout.LineHeight();
  const int s = top + layout.RowsAboveStaff * StaffRowPixels;
  const int b = s + StaffHeight;
  canvas.StretchDraw(ClefLeft, s - ClefOverhang, ClefRight, b + ClefOverhang, layout.ClefGraphic);
  if (ValidTune(layout.tune)) DrawKeySignature(canvas, layout.tune, KeySignatureX, b, KeySignatureSpacing);
  if (layout.showNotation == 1)
    DrawKeyLabel(canvas, layout.tune, KeyLabelX, top + layout.NotationBandEnd() - KeyLabelAboveBandEnd);
}

void DrawStaffLines(TCanvas& canvas, const TPageLayout& layout) {
  canvas.SetPen(ClBlack, 1);
  for (int k = 0; k < layout.sectV; ++k) {
    const int s = k * layout.LineHeight() + layout.RowsAboveStaff * StaffRowPixels;
    for (int j = 0; j < StaffLines; ++j)
      canvas.Line(StaffLeft, s + j * StaffRowPixels, layout.PageWidth - StaffRightMargin, s + j * StaffRowPixels);
  }
}

void DrawStaffPage(TCanvas& canvas, const TPageLayout& layout) {
  if (layout.Modern()) {
    DrawModernStaffPage(canvas, layout, ModernGeometry(layout, {}));
    return;
  }
  const int lineHeight = layout.LineHeight();
  const int rowsAbove = layout.RowsAboveStaff * StaffRowPixels;
  const bool notation = layout.showNotation == 1;
  canvas.SetPen(ClBlack, 1);
  for (int k = 0; k < layout.sectV; ++k) DrawLineStart(canvas, layout, k);
  DrawStaffLines(canvas, layout);

  canvas.SetPen(ClBlack, BarLineWidth);
  const int w = layout.MeasureWidth();
  for (int k = 0; k < layout.sectV; ++k) {
    const int top = k * lineHeight;
    const int s = top + rowsAbove;
    const int b = s + StaffHeight;
    for (int g = 0; g < SectH(layout); ++g) {
      const int x = layout.PageWidth - StaffRightMargin - g * w;
      canvas.Line(x, s, x, b);
      // Through the notation band and the tablature band, whichever are shown.
      if (notation || layout.TablatureBandHeight > 0)
        canvas.Line(x, b + layout.RowsBelowStaff * StaffRowPixels, x, top + lineHeight);
    }
  }
}

void DrawScoreNote(TCanvas& canvas, const TPageLayout& layout, int colour, std::span<const TScoreNote> notes, int i) {
  if (i < 0 || i >= static_cast<int>(notes.size())) return;
  if (layout.Modern()) {
    const int line = ModernLineOf(layout, notes[static_cast<std::size_t>(i)].Measure);
    DrawModernScoreNote(canvas, layout, colour, notes, i, ModernGeometry(layout, notes, line));
    return;
  }
  const TScoreNote& note = notes[static_cast<std::size_t>(i)];
  const TMeasureBounds bounds = GetMeasureBounds(layout, note.Measure);
  const int x = TraditionalNoteX(notes, i, bounds);
  DrawNoteSymbol(canvas, colour, note, x, bounds.BottomLineY, true, ShowsAccidental(notes, i),
                 FlagReachBeforeNext(notes, i, x, bounds));

  if (layout.showNotation == 1) {
    const auto numbered =
        note.IsRest ? std::optional<TNumberedNote>(TNumberedNote{}) : ToNumberedNote(note.Pitch, layout.tune);
    if (numbered)
      DrawNumberedNote(canvas, colour, *numbered, note.DurationText, x,
                       bounds.BottomLineY + layout.RowsBelowStaff * StaffRowPixels + layout.NotationBandHeight);
  }
}

void RedrawScoreNote(TCanvas& canvas, const TPageLayout& layout, std::span<const TScoreNote> notes, int i, int colour) {
  DrawScoreNote(canvas, layout, colour, notes, i);
}

void PaintScorePage(TCanvas& canvas, const TPageLayout& layout, std::span<const TScoreNote> notes) {
  if (layout.Modern()) {
    // The geometry of the whole page once, for the bar lines and every note.
    const TModernGeometry geometry = ModernGeometry(layout, notes);
    DrawModernStaffPage(canvas, layout, geometry);
    for (int i = 0; i < static_cast<int>(notes.size()); ++i)
      DrawModernScoreNote(canvas, layout, ClBlack, notes, i, geometry);
    return;
  }
  DrawStaffPage(canvas, layout);
  for (int i = 0; i < static_cast<int>(notes.size()); ++i) DrawScoreNote(canvas, layout, ClBlack, notes, i);
}

void DrawKeyLabel(TCanvas& canvas, int tune, int x, int baseY) {
  if (!ValidTune(tune)) return;
  canvas.SetPen(ClBlack, 1);
  canvas.SetFont(NotationFont, KeyLabelPoints, true, ClBlack);
  canvas.SetBrush(ClWhite, TBrushStyle::Solid);
  const QString label = KeyLabels[tune].toString();
  canvas.TextOut(x, baseY - canvas.TextHeight(label), label);
  canvas.SetFontBold(false);
}

namespace {

// One digit with its marks. `sign` is drawn small left of the digit ("#" on the traditional
// page); a modern half rest repeats its zero instead of drawing dashes.
void DrawDigitShapes(TCanvas& canvas, int colour, int octaveShift, int degree, const QString& sign, bool restZeros,
                     QStringView d, int x, int y) {
  canvas.SetPen(colour, 1);
  canvas.SetFont(NotationFont, DigitPoints, true, colour);
  const QString s = QString::number(degree);
  const int h = canvas.TextHeight(s);
  const int hw = canvas.TextWidth(s) / 2;
  const int h4 = h - 4;
  const int top = y - DigitAboveBandEnd - h;
  const int middle = top + h4 / 2;

  canvas.SetBrush(ClWhite, TBrushStyle::Solid);
  canvas.TextOut(x - hw, top, s);

  // One underline for an eighth, two for a sixteenth, three for a thirty-second.
  const bool eighthOrShorter = d == u"8" || d == u"8." || d == u"16" || d == u"16." || d == u"32";
  const bool sixteenthOrShorter = d == u"16" || d == u"16." || d == u"32";
  const bool thirtySecond = d == u"32";
  int underlines = 0;
  canvas.SetPen(colour, 1);
  for (const auto& [drawn, lineY] :
       {std::pair{eighthOrShorter, y - 23}, std::pair{sixteenthOrShorter, y - 20}, std::pair{thirtySecond, y - 17}}) {
    if (!drawn) continue;
    canvas.Line(x - UnderlineHalfWidth, lineY, x + UnderlineHalfWidth, lineY);
    ++underlines;
  }

  if (d == u"4." || d == u"8." || d == u"16.") DrawNumberedDot(canvas, colour, x + hw + 5, middle);

  if (restZeros && (d == u"2" || d == u"2.")) {
    // A rest is not lengthened by dashes: a half rest shows two zeros, a dotted one three.
    const int zeros = d == u"2" ? 1 : 2;
    for (int k = 1; k <= zeros; ++k) canvas.TextOut(x - hw + k * (2 * hw + RestZeroGap), top, s);
  } else if (d == u"2" || d == u"2.") {
    // A half note lasts as long as the digit and one dash, a dotted half one more dash.
    canvas.SetPen(colour, 1);
    canvas.Line(x + hw + 8, middle, x + hw + 18, middle);
    if (d == u"2.") canvas.Line(x + hw + 30, middle, x + hw + 40, middle);
  }

  for (int j = 1; j <= -octaveShift; ++j) DrawNumberedDot(canvas, colour, x, y - 26 + 3 * underlines + 4 * j);
  for (int j = 1; j <= octaveShift; ++j) DrawNumberedDot(canvas, colour, x, top - 4 * j);

  canvas.SetFont(NotationFont, SharpPoints, false, colour);
  canvas.SetBrush(ClWhite, TBrushStyle::Solid);
  if (!sign.isEmpty())
    canvas.TextOut(x - hw - 8 - (canvas.TextWidth(sign) - canvas.TextWidth(QStringLiteral("#"))), top - 3, sign);
}

void DrawNumberedNoteShapes(TCanvas& canvas, int colour, const TNumberedNote& numbered, QStringView d, int x, int y) {
  DrawDigitShapes(canvas, colour, numbered.OctaveShift, numbered.Degree,
                  numbered.Raised == 1 ? QStringLiteral("#") : QString(), false, d, x, y);
}

// A digit with its marks stays within 64 pixels left and 96 right of its x, 96 above the
// band's bottom and 64 below it, for octave shifts up to 8 either way.
constexpr int DigitSpriteLeft = 64, DigitSpriteRight = 96, DigitSpriteAbove = 96, DigitSpriteBelow = 64;
constexpr int MaxSpriteOctaveShift = 8;

std::optional<quint64> NumberedKey(int colour, const TNumberedNote& n, QStringView d) {
  const auto duration = std::find(NotationDurations.begin(), NotationDurations.end(), d);
  if (duration == NotationDurations.end() || std::abs(n.OctaveShift) > MaxSpriteOctaveShift || n.Degree < 0 ||
      n.Degree > 9 || (n.Raised != 0 && n.Raised != 1))
    return std::nullopt;
  quint64 key = static_cast<quint32>(colour) & 0xFFFFFFu;
  key = (key << 5) | static_cast<quint64>(n.OctaveShift + MaxSpriteOctaveShift);
  key = (key << 4) | static_cast<quint64>(n.Degree);
  key = (key << 1) | static_cast<quint64>(n.Raised);
  key = (key << 4) | static_cast<quint64>(duration - NotationDurations.begin());
  return key;
}

}  // namespace

void DrawNumberedNote(TCanvas& canvas, int colour, const TNumberedNote& numbered, QStringView d, int x, int y) {
  const auto key = canvas.CanUseSprites() ? NumberedKey(colour, numbered, d) : std::nullopt;
  if (!key) {
    DrawNumberedNoteShapes(canvas, colour, numbered, d, x, y);
    return;
  }
  // Drawn once per kind of digit, then copied (see DrawNoteSymbol).
  thread_local TSpriteCache cache;
  const TSprite& sprite = cache.Get(*key, [&] {
    const QPoint anchor(DigitSpriteLeft, DigitSpriteAbove);
    return MakeSprite(QSize(DigitSpriteLeft + DigitSpriteRight, DigitSpriteAbove + DigitSpriteBelow), anchor,
                      [&](TCanvas& c) { DrawNumberedNoteShapes(c, colour, numbered, d, anchor.x(), anchor.y()); });
  });
  canvas.DrawSprite(x, y, sprite);
}

void DrawSpelledNumberedNote(TCanvas& canvas, int colour, const TSpelledNumber& spelled, bool isRest, QStringView d,
                             int x, int bandBottom) {
  QString sign;
  for (int k = 0; k < std::abs(spelled.Alter); ++k) sign += spelled.Alter > 0 ? QLatin1Char('#') : QLatin1Char('b');
  DrawDigitShapes(canvas, colour, spelled.OctaveShift, spelled.Degree, sign, isRest, d, x, bandBottom);
}

void DrawNumberedDot(TCanvas& canvas, int colour, int x, int topY) {
  canvas.SetPen(colour, 1);
  canvas.SetBrush(colour, TBrushStyle::Solid);
  canvas.Ellipse(x - 2, topY, x + 2, topY + 2);
}

// ---------------------------------------------------------------- explorer staff

int ExplorerBottomLineY(const TPageLayout& layout) { return layout.RowsAboveStaff * StaffRowPixels + StaffHeight; }

int ExplorerFirstNoteX() { return ExplorerFirstNote; }

void DrawExplorerStaff(TCanvas& canvas, const TPageLayout& layout, int width) {
  canvas.SetPen(ClBlack, 1);
  const int rowsAbove = layout.RowsAboveStaff;
  const int s = rowsAbove * StaffRowPixels;
  canvas.StretchDraw(ClefLeft, s - ClefOverhang, ClefRight, s + StaffHeight + ClefOverhang, layout.ClefGraphic);
  const int rows = rowsAbove + layout.RowsBelowStaff + StaffRows;
  for (int i = 0; i <= rows; ++i) {
    const int y = StaffRowPixels * i;
    const bool staffLine = i >= rowsAbove && i < rowsAbove + StaffLines;
    canvas.SetPen(staffLine ? ClBlack : ClWhite, 1);
    canvas.Line(staffLine ? StaffLeft : ClefRight, y, width - ExplorerRightMargin, y);
  }
  if (ValidTune(layout.tune))
    DrawKeySignature(canvas, layout.tune, KeySignatureX, ExplorerBottomLineY(layout), KeySignatureSpacing);
}

void ClearExplorerNotes(TCanvas& canvas, const TPageLayout& layout, int width, int height) {
  const int right = width - ExplorerRightMargin;
  canvas.SetPen(ClWhite, 1);
  for (int y = 0; y < height; ++y)
    if (y % StaffRowPixels != 0) canvas.Line(ExplorerNoteAreaX, y, right, y);
  const int rowsAbove = layout.RowsAboveStaff;
  const int rows = rowsAbove + layout.RowsBelowStaff + StaffRows;
  for (int i = 0; i <= rows; ++i) {
    const bool staffLine = i >= rowsAbove && i < rowsAbove + StaffLines;
    canvas.SetPen(staffLine ? ClBlack : ClWhite, 1);
    canvas.Line(ExplorerNoteAreaX, i * StaffRowPixels, right, i * StaffRowPixels);
  }
}

}  // namespace qh
