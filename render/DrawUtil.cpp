#include "render/DrawUtil.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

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

// Every duration of the grammar; the notation band's sprites are keyed by their index.
constexpr std::array<QStringView, 10> NotationDurations = {u"1", u"2", u"2.", u"4", u"4.", u"8", u"8.", u"16", u"16.", u"32"};

bool ValidTune(int tune) { return tune >= MinTune && tune <= MaxTune; }

int SectH() { return std::max(1, GlobalOption.sectH); }

// A token's pitch and duration parts as SplitToken gives them (both empty without a
// comma), as views into the token: the page splits every token on every paint.
struct TTokenParts {
  QStringView Pitch, Duration;
};
TTokenParts SplitTokenView(QStringView token) {
  const qsizetype comma = token.indexOf(QLatin1Char(','));
  if (comma < 0) return {};
  return {token.left(comma), token.mid(comma + 1)};
}

double DurationWeight(QStringView duration) {
  const auto length = DurationTo32nds(duration);
  if (!length || *length < 1 || *length >= static_cast<int>(SpacingWeight.size())) return 0;
  return SpacingWeight[static_cast<std::size_t>(*length)];
}

// The spacing weight of a token's duration. A full page asks for thirty thousand weights,
// so the duration texts of the grammar are recognised by their characters; anything else
// goes through DurationTo32nds.
double TokenWeight(QStringView token) {
  const QStringView d = SplitTokenView(token).Duration;
  const auto at = [&](qsizetype k) { return k < d.size() ? d[k].unicode() : u'\0'; };
  int length = 0;
  switch (d.size()) {
    case 1: length = at(0) == u'1' ? 32 : at(0) == u'2' ? 16 : at(0) == u'4' ? 8 : at(0) == u'8' ? 4 : 0; break;
    case 2:
      if (at(1) == u'.') length = at(0) == u'2' ? 24 : at(0) == u'4' ? 12 : at(0) == u'8' ? 6 : 0;
      else if (at(0) == u'1' && at(1) == u'6') length = 2;
      else if (at(0) == u'3' && at(1) == u'2') length = 1;
      break;
    case 3: length = at(0) == u'1' && at(1) == u'6' && at(2) == u'.' ? 3 : 0; break;
    default: break;
  }
  return length > 0 ? SpacingWeight[static_cast<std::size_t>(length)] : DurationWeight(d);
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
  const auto [pitch, duration] = SplitTokenView(token);

  // An accidental holds to the end of its measure: shown only where the pitch text first occurs.
  bool withAccidental = true;
  for (int j = std::max(0, i - position + 1); j < i; ++j)
    if (SplitTokenView(score[j]).Pitch == pitch) {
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

namespace {

void DrawNumberedNoteShapes(TCanvas& canvas, int colour, const TNumberedNote& numbered, QStringView d, int x, int y) {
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
