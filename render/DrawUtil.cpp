#include "render/DrawUtil.h"

#include <QString>

#include <cmath>

int PageWidth = DefaultPageWidth;
QImage ClefGraphic;
int RowsAboveStaff = 9;
int RowsBelowStaff = 7;
int NotationBandHeight = 0;

namespace {

constexpr int StaffLines = 5;
constexpr int StaffHeight = (StaffLines - 1) * StaffRowPixels;  // top to bottom line: 48
// Rows of a score line taken by the staff itself (its four spaces).
constexpr int StaffRows = StaffLines - 1;

// The clef picture is scaled into a box 30 wide reaching 15 pixels beyond the staff.
constexpr int ClefLeft = 55;
constexpr int ClefRight = 85;
constexpr int ClefOverhang = 15;

// Page width left of the first measure plus right of the last one (185 + 50).
constexpr int PageMargins = FirstMeasureX + StaffRightMargin;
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

// The highest and lowest pitches that fit in the usual rows above and below the staff.
constexpr QStringView HighestUsualPitch = u"e4";
constexpr QStringView LowestUsualPitch = u"c";
constexpr int UsualRowsAbove = 9, ExtraRowsAbove = 11;
constexpr int UsualRowsBelow = 7, ExtraRowsBelow = 10;

// Explorer staff columns: the first drawn note stands at 199.
constexpr int ExplorerFirstNote = 199;

bool ValidTune(int tune) { return tune >= MinTune && tune <= MaxTune; }

int SectH() { return std::max(1, GlobalOption.sectH); }

double TokenWeight(const QString& token) {
  QString pitch, duration;
  if (SplitToken(token, pitch, duration)) return 0;
  const auto length = DurationTo32nds(duration);
  if (!length || *length < 1 || *length >= static_cast<int>(SpacingWeight.size())) return 0;
  return SpacingWeight[static_cast<std::size_t>(*length)];
}

QString PitchPart(const QString& token) {
  QString pitch, duration;
  SplitToken(token, pitch, duration);
  return pitch;
}

}  // namespace

// ---------------------------------------------------------------- layout values

bool LoadClefGraphic() {
  ClefGraphic = QImage(QString::fromLatin1(ClefResource));
  return !ClefGraphic.isNull();
}

int LineHeight() { return (RowsAboveStaff + RowsBelowStaff + StaffRows) * StaffRowPixels + NotationBandHeight; }

void ComputeStaffRows(QStringView pitch1, QStringView pitch2) {
  // A bound that does not read as a pitch asks for no extra rows: it counts as the middle line.
  const int middle = *DiatonicStep(u"b1");
  const int step1 = DiatonicStep(pitch1).value_or(middle);
  const int step2 = DiatonicStep(pitch2).value_or(middle);
  const bool firstIsHigher = pitch1 == pitch2 || step2 < step1;
  const int higher = firstIsHigher ? step1 : step2;
  const int lower = firstIsHigher ? step2 : step1;
  RowsAboveStaff = higher > *DiatonicStep(HighestUsualPitch) ? ExtraRowsAbove : UsualRowsAbove;
  RowsBelowStaff = lower < *DiatonicStep(LowestUsualPitch) ? ExtraRowsBelow : UsualRowsBelow;
}

int MeasureWidth() { return (PageWidth - PageMargins) / SectH(); }

// ---------------------------------------------------------------- geometry

TMeasureBounds GetMeasureBounds(int measure) {
  const int sectH = SectH();
  int line = 0, column = 0;
  if (measure >= 1 && measure <= sectH * GlobalOption.sectV) {
    line = (measure - 1) / sectH;
    column = (measure - 1) % sectH;
  }
  const int w = MeasureWidth();
  return {column * w + FirstMeasureX, (column + 1) * w + FirstMeasureX,
          line * LineHeight() + RowsAboveStaff * StaffRowPixels + StaffHeight};
}

int GetNoteX(const QStringList& score, int i, int position, int count, int xStart, int xEnd) {
  const int first = i - position + 1;
  double before = 0, total = 0;
  for (int j = first; j < first + count; ++j) {
    if (j < 0 || j >= score.size()) continue;
    const double weight = TokenWeight(score[j]);
    total += weight;
    if (j < i) before += weight;
  }
  const double share = total > 0 ? before / total : 0;
  // Rounded to the nearest pixel, halves to even.
  return xStart + FirstNoteOffset + static_cast<int>(std::nearbyint((xEnd - xStart - MeasureSpreadLess) * share));
}

// ---------------------------------------------------------------- drawing

void DrawStaffPage(TCanvas& canvas) {
  const TGlobalOption& option = GlobalOption;
  const int lineHeight = LineHeight();
  const bool notation = option.showNotation == 1;
  canvas.SetPen(ClBlack, 1);

  for (int k = 0; k < option.sectV; ++k) {
    const int top = k * lineHeight;
    const int s = top + RowsAboveStaff * StaffRowPixels;
    const int b = s + StaffHeight;
    canvas.StretchDraw(ClefLeft, s - ClefOverhang, ClefRight, b + ClefOverhang, ClefGraphic);
    if (ValidTune(option.tune)) DrawKeySignature(canvas, option.tune, KeySignatureX, b, KeySignatureSpacing);
    if (notation) DrawKeyLabel(canvas, KeyLabelX, top + lineHeight - KeyLabelAboveBandEnd);
  }

  canvas.SetPen(ClBlack, 1);
  for (int k = 0; k < option.sectV; ++k) {
    const int s = k * lineHeight + RowsAboveStaff * StaffRowPixels;
    for (int j = 0; j < StaffLines; ++j) canvas.Line(StaffLeft, s + j * StaffRowPixels, PageWidth - StaffRightMargin, s + j * StaffRowPixels);
  }

  canvas.SetPen(ClBlack, BarLineWidth);
  const int w = MeasureWidth();
  for (int k = 0; k < option.sectV; ++k) {
    const int top = k * lineHeight;
    const int s = top + RowsAboveStaff * StaffRowPixels;
    const int b = s + StaffHeight;
    for (int g = 0; g < SectH(); ++g) {
      const int x = PageWidth - StaffRightMargin - g * w;
      canvas.Line(x, s, x, b);
      if (notation) canvas.Line(x, b + RowsBelowStaff * StaffRowPixels, x, top + lineHeight);
    }
  }
}

void DrawScoreNote(TCanvas& canvas, int colour, const QStringList& score, int i, int measure, int position,
                   int count) {
  if (i < 0 || i >= score.size()) return;
  const TMeasureBounds bounds = GetMeasureBounds(measure);
  const int x = GetNoteX(score, i, position, count, bounds.XStart, bounds.XEnd);
  const QString& token = score[i];
  QString pitch, duration;
  SplitToken(token, pitch, duration);

  // An accidental holds to the end of its measure: shown only where the pitch text first occurs.
  bool withAccidental = true;
  for (int j = std::max(0, i - position + 1); j < i; ++j)
    if (PitchPart(score[j]) == pitch) {
      withAccidental = false;
      break;
    }
  DrawNoteSymbol(canvas, colour, token, x, bounds.BottomLineY, true, withAccidental);

  if (GlobalOption.showNotation == 1) {
    const auto numbered = ToNumberedNote(pitch, GlobalOption.tune);
    if (numbered)
      DrawNumberedNote(canvas, colour, *numbered, duration, x,
                       bounds.BottomLineY + RowsBelowStaff * StaffRowPixels + NotationBandHeight);
  }
}

void DrawKeyLabel(TCanvas& canvas, int x, int baseY) {
  if (!ValidTune(GlobalOption.tune)) return;
  canvas.SetPen(ClBlack, 1);
  canvas.SetFont(NotationFont, KeyLabelPoints, true, ClBlack);
  canvas.SetBrush(ClWhite, TBrushStyle::Solid);
  const QString label = KeyLabels[GlobalOption.tune].toString();
  canvas.TextOut(x, baseY - canvas.TextHeight(label), label);
  canvas.SetFontBold(false);
}

void DrawNumberedNote(TCanvas& canvas, int colour, const TNumberedNote& numbered, QStringView d, int x, int y) {
  canvas.SetPen(colour, 1);
  canvas.SetFont(NotationFont, DigitPoints, true, colour);
  const QString s = QString::number(numbered.Degree);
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
  for (const auto& [drawn, lineY] : {std::pair{eighthOrShorter, y - 23}, std::pair{sixteenthOrShorter, y - 20},
                                     std::pair{thirtySecond, y - 17}}) {
    if (!drawn) continue;
    canvas.Line(x - UnderlineHalfWidth, lineY, x + UnderlineHalfWidth, lineY);
    ++underlines;
  }

  if (d == u"4." || d == u"8." || d == u"16.") DrawNumberedDot(canvas, colour, x + hw + 5, middle);

  // A half note lasts as long as the digit and one dash, a dotted half one more dash.
  if (d == u"2" || d == u"2.") {
    canvas.SetPen(colour, 1);
    canvas.Line(x + hw + 8, middle, x + hw + 18, middle);
    if (d == u"2.") canvas.Line(x + hw + 30, middle, x + hw + 40, middle);
  }

  for (int j = 1; j <= -numbered.OctaveShift; ++j) DrawNumberedDot(canvas, colour, x, y - 26 + 3 * underlines + 4 * j);
  for (int j = 1; j <= numbered.OctaveShift; ++j) DrawNumberedDot(canvas, colour, x, top - 4 * j);

  canvas.SetFont(NotationFont, SharpPoints, false, colour);
  canvas.SetBrush(ClWhite, TBrushStyle::Solid);
  if (numbered.Raised == 1) canvas.TextOut(x - hw - 8, top - 3, QStringLiteral("#"));
}

void DrawNumberedDot(TCanvas& canvas, int colour, int x, int topY) {
  canvas.SetPen(colour, 1);
  canvas.SetBrush(colour, TBrushStyle::Solid);
  canvas.Ellipse(x - 2, topY, x + 2, topY + 2);
}

// ---------------------------------------------------------------- explorer staff

int ExplorerBottomLineY() { return RowsAboveStaff * StaffRowPixels + StaffHeight; }

int ExplorerFirstNoteX() { return ExplorerFirstNote; }

void DrawExplorerStaff(TCanvas& canvas, int width) {
  canvas.SetPen(ClBlack, 1);
  const int s = RowsAboveStaff * StaffRowPixels;
  canvas.StretchDraw(ClefLeft, s - ClefOverhang, ClefRight, s + StaffHeight + ClefOverhang, ClefGraphic);
  const int rows = RowsAboveStaff + RowsBelowStaff + StaffRows;
  for (int i = 0; i <= rows; ++i) {
    const int y = StaffRowPixels * i;
    const bool staffLine = i >= RowsAboveStaff && i < RowsAboveStaff + StaffLines;
    canvas.SetPen(staffLine ? ClBlack : ClWhite, 1);
    canvas.Line(staffLine ? StaffLeft : ClefRight, y, width - ExplorerRightMargin, y);
  }
  if (ValidTune(GlobalOption.tune))
    DrawKeySignature(canvas, GlobalOption.tune, KeySignatureX, ExplorerBottomLineY(), KeySignatureSpacing);
}

void ClearExplorerNotes(TCanvas& canvas, int width, int height) {
  const int right = width - ExplorerRightMargin;
  canvas.SetPen(ClWhite, 1);
  for (int y = 0; y < height; ++y)
    if (y % StaffRowPixels != 0) canvas.Line(ExplorerNoteAreaX, y, right, y);
  const int rows = RowsAboveStaff + RowsBelowStaff + StaffRows;
  for (int i = 0; i <= rows; ++i) {
    const bool staffLine = i >= RowsAboveStaff && i < RowsAboveStaff + StaffLines;
    canvas.SetPen(staffLine ? ClBlack : ClWhite, 1);
    canvas.Line(ExplorerNoteAreaX, i * StaffRowPixels, right, i * StaffRowPixels);
  }
}
