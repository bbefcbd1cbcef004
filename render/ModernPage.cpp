#include "render/ModernPage.h"

#include <QString>

#include <algorithm>
#include <cmath>

#include "render/DrawUtil.h"
#include "render/Glyphs.h"

namespace qh {

namespace {

constexpr int StaffHeight = 4 * StaffRowPixels;
constexpr int MiddleLineStep = 5;
constexpr int BarLineWidth = 2;

// Left of the measures: the clef ends at 85, the key signature's accidentals stand 12
// apart from 97 and reach 6 right of their anchors.
constexpr int ClefEnd = 85;
constexpr int KeyAccidentalReach = 6;
constexpr int AfterSignatures = 12;  // room between the signatures and the first measure
// The time signature's digits are centred this far right of where the key signature ends.
constexpr int TimeSignatureHalfWidth = 10;
constexpr int TimeSignatureGap = 8;
const QString TimeSignatureFont = QStringLiteral("DejaVu Serif");
constexpr int TimeSignaturePoints = 20;

// Room of a note along the line, besides its share of the stretch.
constexpr int MeasureLeftPad = 10;   // from the bar line to the first note's accidental or head
constexpr int MeasureRightPad = 12;  // from the last note's room to the bar line
constexpr int HeadHalfWidth = 8;
constexpr int HeadRoom = 2 * HeadHalfWidth;
constexpr int AccidentalRoom = 14;  // an accidental stands 15 left of the head's centre
constexpr int DotRoom = 10;
constexpr int FlagRoom = 10;             // a flag reaches 10 right of an up stem
constexpr int NoteGap = 6;               // the least white between two notes' rooms
constexpr int LedgerRoom = 6;            // ledger lines are 28 wide, the head 16
constexpr int FirstLedgerStepBelow = 0;  // steps 0..10 need no ledger line
constexpr int LastStepWithoutLedger = 10;
constexpr int EmptyMeasureRoom = 40;
constexpr double EmptyMeasureStretch = 5.656854249492381;  // a whole note's

constexpr int StemOffset = 7;  // the stem stands 7 right (up) or left (down) of the head's centre
constexpr int StemFromHead = 2;
constexpr int ThreeFlagsExtra = 8;           // three flags or beams need a longer stem
constexpr int MaxBeamRise = StaffRowPixels;  // one staff space
constexpr int BeamStub = 10;                 // a partial beam of a note whose neighbours have fewer beams

bool ValidTune(int tune) { return tune >= MinTune && tune <= MaxTune; }
int SectH(const TPageLayout& layout) { return std::max(1, layout.sectH); }

int LineOfMeasure(const TPageLayout& layout, int measure) { return (measure - 1) / SectH(layout); }

int BottomLineY(const TPageLayout& layout, int line) {
  return line * layout.LineHeight() + layout.RowsAboveStaff * StaffRowPixels + StaffHeight;
}

// The index of the first note of every measure of the page (-1 where a measure has none).
std::vector<int> MeasureFirsts(const TPageLayout& layout, std::span<const TScoreNote> notes) {
  const int measures = SectH(layout) * std::max(0, layout.sectV);
  std::vector<int> firsts(static_cast<std::size_t>(measures), -1);
  const int size = static_cast<int>(notes.size());
  for (int j = 0; j < size;) {
    const TScoreNote& note = notes[static_cast<std::size_t>(j)];
    if (note.Measure < 1 || note.Position != 1 || note.Count < 1) {
      ++j;
      continue;
    }
    if (note.Measure <= measures) firsts[static_cast<std::size_t>(note.Measure - 1)] = j;
    j += note.Count;
  }
  return firsts;
}

// Whether note i shows its accidental: the traditional rule, shown where its pitch text
// first occurs in the measure.
bool ShowsAccidental(std::span<const TScoreNote> notes, int i) {
  const TScoreNote& note = notes[static_cast<std::size_t>(i)];
  if (note.IsRest || note.Pitch.Accidental == AccNone) return false;
  for (int j = std::max(0, i - note.Position + 1); j < i; ++j)
    if (notes[static_cast<std::size_t>(j)].PitchText == note.PitchText) return false;
  return true;
}

int StepOf(const TScoreNote& note) { return note.IsRest ? MiddleLineStep : StaffStepOf(note.Pitch); }

int FlagCount(const TScoreNote& note) { return BeamCount(note); }

// An accidental's columns left of its note's centre, and how far it reaches above and below
// the centre of its line or space.
constexpr int AccidentalLeft = 20;
constexpr int AccidentalRight = 10;
constexpr int AccidentalClearance = 2;
std::pair<int, int> AccidentalExtent(int accidental) {
  switch (accidental) {
    case AccSharp: return {18, 18};
    case AccFlat: return {24, 6};
    case AccNatural: return {15, 15};
    default: return {0, 0};
  }
}

// The least stem length of a note with n flags or beams.
int StemLengthFor(int n) { return ModernStemLength + (n >= 3 ? ThreeFlagsExtra : 0); }

}  // namespace

int TModernGroup::EdgeY(int x) const {
  if (X1 == X0) return Y0;
  return Y0 + static_cast<int>(std::lround(static_cast<double>(Rise) * (x - X0) / (X1 - X0)));
}

int ModernLineOf(const TPageLayout& layout, int measure) { return measure >= 1 ? LineOfMeasure(layout, measure) : 0; }

int ModernLineStart(const TPageLayout& layout, int line) {
  int end = ClefEnd;
  const int accidentals = ValidTune(layout.tune) ? std::abs(layout.tune) : 0;
  if (accidentals > 0) end = KeySignatureX + (accidentals - 1) * KeySignatureSpacing + KeyAccidentalReach;
  if (line == 0) end += TimeSignatureGap + 2 * TimeSignatureHalfWidth;
  return end + AfterSignatures;
}

TModernGeometry ModernGeometry(const TPageLayout& layout, std::span<const TScoreNote> notes, int onlyLine) {
  TModernGeometry g;
  const int size = static_cast<int>(notes.size());
  const int sectH = SectH(layout);
  const int lines = std::max(0, layout.sectV);
  g.NoteX.assign(static_cast<std::size_t>(size), 0);
  g.Stems.assign(static_cast<std::size_t>(size), {});
  g.Beams.assign(static_cast<std::size_t>(size), {});
  g.MeasureStart.assign(static_cast<std::size_t>(sectH * lines), 0);
  g.MeasureEnd.assign(static_cast<std::size_t>(sectH * lines), 0);
  g.LineStart.assign(static_cast<std::size_t>(lines), 0);
  const std::vector<int> firsts = MeasureFirsts(layout, notes);

  // The lines laid out, and the notes on them: everything, or one line's.
  const bool oneLine = onlyLine >= 0;
  if (oneLine && onlyLine >= lines) return g;
  const int firstLine = oneLine ? onlyLine : 0, lastLine = oneLine ? onlyLine : lines - 1;
  int lo = oneLine ? size : 0, hi = oneLine ? 0 : size;
  if (oneLine)
    for (int m = onlyLine * sectH; m < (onlyLine + 1) * sectH; ++m) {
      const int first = firsts[static_cast<std::size_t>(m)];
      if (first < 0) continue;
      lo = std::min(lo, first);
      hi = std::max(hi, std::min(size, first + notes[static_cast<std::size_t>(first)].Count));
    }
  if (hi < lo) hi = lo;

  // Beam groups first: a beamed note needs no room for a flag.
  const std::vector<TBeamGroup> groups =
      BeamGroups(notes.subspan(static_cast<std::size_t>(lo), static_cast<std::size_t>(hi - lo)), layout.BeatsInSect,
                 layout.OneBeatLength);
  for (const TBeamGroup& group : groups) {
    const int index = static_cast<int>(g.Groups.size());
    g.Groups.push_back({{group.First + lo, group.Last + lo}, false, 0, 0, 0, 0});
    for (int j = group.First + lo; j <= group.Last + lo; ++j) g.Beams[static_cast<std::size_t>(j)].Group = index;
  }

  // The room of every note: fixed parts and a stretchable share.
  std::vector<int> accidentalRoom(static_cast<std::size_t>(size), 0);
  std::vector<double> fixed(static_cast<std::size_t>(size), 0), stretch(static_cast<std::size_t>(size), 0);
  for (int i = lo; i < hi; ++i) {
    const TScoreNote& note = notes[static_cast<std::size_t>(i)];
    const std::size_t k = static_cast<std::size_t>(i);
    // Ledger lines reach 6 further than the head on either side; an accidental covers the left one.
    const bool ledger = !note.IsRest && (StepOf(note) < FirstLedgerStepBelow || StepOf(note) > LastStepWithoutLedger);
    accidentalRoom[k] = ShowsAccidental(notes, i) ? AccidentalRoom : ledger ? LedgerRoom : 0;
    const bool flagged = !note.IsRest && FlagCount(note) > 0 && g.Beams[k].Group < 0;
    fixed[k] = accidentalRoom[k] + HeadRoom + (ledger ? LedgerRoom : 0) + (note.Dotted ? DotRoom : 0) +
               (flagged ? FlagRoom : 0) + NoteGap;
    stretch[k] = note.Length32 >= 1 && note.Length32 < static_cast<int>(SpacingWeight.size())
                     ? SpacingWeight[static_cast<std::size_t>(note.Length32)]
                     : 0;
  }

  for (int line = firstLine; line <= lastLine; ++line) {
    const int x0 = ModernLineStart(layout, line);
    const int x1 = layout.PageWidth - StaffRightMargin;
    g.LineStart[static_cast<std::size_t>(line)] = x0;
    // Each measure's fixed room and stretch.
    std::vector<double> measureFixed(static_cast<std::size_t>(sectH)), measureStretch(static_cast<std::size_t>(sectH));
    for (int c = 0; c < sectH; ++c) {
      const int first = firsts[static_cast<std::size_t>(line * sectH + c)];
      double f = MeasureLeftPad + MeasureRightPad, s = 0;
      if (first < 0) {
        f += EmptyMeasureRoom;
        s = EmptyMeasureStretch;
      } else {
        const int count = notes[static_cast<std::size_t>(first)].Count;
        for (int j = first; j < first + count && j < size; ++j) {
          f += fixed[static_cast<std::size_t>(j)];
          s += stretch[static_cast<std::size_t>(j)];
        }
      }
      measureFixed[static_cast<std::size_t>(c)] = f;
      measureStretch[static_cast<std::size_t>(c)] = s;
    }
    double totalFixed = 0, totalStretch = 0;
    for (int c = 0; c < sectH; ++c) {
      totalFixed += measureFixed[static_cast<std::size_t>(c)];
      totalStretch += measureStretch[static_cast<std::size_t>(c)];
    }
    const double available = x1 - x0;
    // With room to spare the stretch shares it out; a line too full shrinks every note's room.
    const double unit = available > totalFixed && totalStretch > 0 ? (available - totalFixed) / totalStretch : 0;
    const double shrink = available < totalFixed && totalFixed > 0 ? available / totalFixed : 1;
    double x = x0;
    for (int c = 0; c < sectH; ++c) {
      const std::size_t m = static_cast<std::size_t>(line * sectH + c);
      const double width =
          (measureFixed[static_cast<std::size_t>(c)] * shrink) + measureStretch[static_cast<std::size_t>(c)] * unit;
      g.MeasureStart[m] = static_cast<int>(std::lround(x));
      const double end = c == sectH - 1 ? x1 : x + width;
      g.MeasureEnd[m] = static_cast<int>(std::lround(end));
      const int first = firsts[m];
      if (first >= 0) {
        double noteX = x + MeasureLeftPad * shrink;
        const int count = notes[static_cast<std::size_t>(first)].Count;
        for (int j = first; j < first + count && j < size; ++j) {
          const std::size_t k = static_cast<std::size_t>(j);
          g.NoteX[k] = static_cast<int>(std::lround(noteX + (accidentalRoom[k] + HeadHalfWidth) * shrink));
          noteX += fixed[k] * shrink + stretch[k] * unit;
        }
      }
      x = end;
    }
  }

  // Stems of notes without a beam.
  for (int i = lo; i < hi; ++i) {
    const TScoreNote& note = notes[static_cast<std::size_t>(i)];
    TModernStem& stem = g.Stems[static_cast<std::size_t>(i)];
    if (note.IsRest || note.Denominator < 2 || note.Measure < 1) continue;
    const int b = BottomLineY(layout, LineOfMeasure(layout, note.Measure));
    const int step = StepOf(note);
    const int y = StaffStepY(b, step);
    const int middle = StaffStepY(b, MiddleLineStep);
    const int x = g.NoteX[static_cast<std::size_t>(i)];
    stem.Has = true;
    stem.Up = step < MiddleLineStep;
    stem.X = stem.Up ? x + StemOffset : x - StemOffset;
    stem.FromY = stem.Up ? y - StemFromHead : y + StemFromHead;
    const int length = StemLengthFor(FlagCount(note));
    // A note on ledger lines gets a stem that reaches the middle line.
    stem.ToY = stem.Up ? std::min(y - length, middle) : std::max(y + length, middle);
    stem.Flags = g.Beams[static_cast<std::size_t>(i)].Group < 0 ? FlagCount(note) : 0;
  }

  // Beamed groups: one direction, one sloped beam line the stems end on.
  for (TModernGroup& group : g.Groups) {
    const int first = group.Notes.First, last = group.Notes.Last;
    const TScoreNote& firstNote = notes[static_cast<std::size_t>(first)];
    const int b = BottomLineY(layout, LineOfMeasure(layout, firstNote.Measure));
    const int middle = StaffStepY(b, MiddleLineStep);
    int farthest = 0, farthestStep = MiddleLineStep, beams = 0;
    for (int j = first; j <= last; ++j) {
      const int step = StepOf(notes[static_cast<std::size_t>(j)]);
      beams = std::max(beams, FlagCount(notes[static_cast<std::size_t>(j)]));
      if (std::abs(step - MiddleLineStep) > farthest) {
        farthest = std::abs(step - MiddleLineStep);
        farthestStep = step;
      }
    }
    group.Up = farthestStep < MiddleLineStep;
    const int length = StemLengthFor(beams);
    const auto stemX = [&](int j) {
      return g.NoteX[static_cast<std::size_t>(j)] + (group.Up ? StemOffset : -StemOffset);
    };
    const auto headY = [&](int j) { return StaffStepY(b, StepOf(notes[static_cast<std::size_t>(j)])); };
    group.X0 = stemX(first);
    group.X1 = stemX(last);
    const int yFirst = headY(first), yLast = headY(last);
    // Flat when the group starts and ends on one pitch, or when an inner note stands out
    // beyond both ends towards the beam; else following the ends, at most one staff space.
    bool flat = yFirst == yLast;
    for (int j = first + 1; j < last && !flat; ++j) {
      const int y = headY(j);
      flat = group.Up ? y < std::min(yFirst, yLast) : y > std::max(yFirst, yLast);
    }
    group.Rise = flat ? 0 : std::clamp(yLast - yFirst, -MaxBeamRise, MaxBeamRise);
    // Shift the line until every stem is long enough (and reaches the middle line).
    group.Y0 = 0;
    bool firstPass = true;
    for (int j = first; j <= last; ++j) {
      const int y = headY(j);
      const int wanted = group.Up ? std::min(y - length, middle) : std::max(y + length, middle);
      TModernGroup probe = group;
      probe.Y0 = 0;
      const int offset = wanted - probe.EdgeY(stemX(j));
      if (firstPass || (group.Up ? offset < group.Y0 : offset > group.Y0)) group.Y0 = offset;
      firstPass = false;
    }
    // The beams also pass clear of the accidentals under (over) them.
    const int inner = BeamSpacing * (beams - 1) + BeamThickness + AccidentalClearance;
    for (int j = first; j <= last; ++j) {
      if (!ShowsAccidental(notes, j)) continue;
      const auto [above, below] = AccidentalExtent(notes[static_cast<std::size_t>(j)].Pitch.Accidental);
      const int y = headY(j);
      const int x = g.NoteX[static_cast<std::size_t>(j)];
      for (const int ax : {x - AccidentalLeft, x - AccidentalRight}) {
        if (ax < std::min(group.X0, group.X1) || ax > std::max(group.X0, group.X1)) continue;
        TModernGroup probe = group;
        probe.Y0 = 0;
        if (group.Up) group.Y0 = std::min(group.Y0, y - above - inner - probe.EdgeY(ax));
        else group.Y0 = std::max(group.Y0, y + below + inner - probe.EdgeY(ax));
      }
    }
    for (int j = first; j <= last; ++j) {
      TModernStem& stem = g.Stems[static_cast<std::size_t>(j)];
      stem.Up = group.Up;
      stem.X = stemX(j);
      stem.FromY = group.Up ? headY(j) - StemFromHead : headY(j) + StemFromHead;
      stem.ToY = group.EdgeY(stem.X);
      stem.Flags = 0;
    }
  }
  return g;
}

// ---------------------------------------------------------------- numbered notation

std::optional<TSpelledNumber> SpelledNumberedNote(const TScoreNote& note, int tune) {
  if (note.IsRest) return TSpelledNumber{};
  if (!ValidTune(tune)) return std::nullopt;
  const auto tonic = ParsePitch(KeyTonic[tune]);
  if (!tonic) return std::nullopt;
  const int noteStep = LetterIndex(QChar::fromLatin1(note.Pitch.Letter)) + 7 * note.Pitch.Octave;
  const int tonicStep = LetterIndex(QChar::fromLatin1(tonic->Letter)) + 7 * tonic->Octave;
  const int steps = noteStep - tonicStep;
  const int octave = steps >= 0 ? steps / 7 : -((-steps + 6) / 7);
  TSpelledNumber n;
  n.OctaveShift = octave;
  n.Degree = steps - 7 * octave + 1;
  // The letter as the key's scale has it, against the pitch as written.
  TPitch scale = note.Pitch;
  scale.Accidental = AccNone;
  n.Alter = PitchToMidi(note.Pitch, tune) - PitchToMidi(scale, tune);
  return n;
}

// ---------------------------------------------------------------- glyphs

void DrawModernFlags(TCanvas& canvas, int stemX, int stemEndY, bool up, int n, int colour) {
  // One flag as an outline leaving the stem and curving away from it, 8 pixels after the
  // previous one; drawn for an up stem and mirrored for a down stem.
  static constexpr QPoint Outline[] = {{0, 0},  {3, 3},  {8, 8},  {11, 13}, {11, 19}, {9, 23},
                                       {8, 19}, {9, 14}, {6, 10}, {2, 7},   {0, 6}};
  canvas.SetPen(colour, 1);
  canvas.SetBrush(colour, TBrushStyle::Solid);
  const int dir = up ? 1 : -1;
  for (int k = 0; k < n; ++k) {
    QPoint points[std::size(Outline)];
    for (std::size_t p = 0; p < std::size(Outline); ++p)
      points[p] = QPoint(stemX + Outline[p].x(), stemEndY + dir * (Outline[p].y() + k * BeamSpacing));
    canvas.Polygon(std::span<const QPoint>(points, std::size(points)));
  }
}

void DrawModernRest(TCanvas& canvas, int x, int b, int denominator, bool dotted, int colour) {
  ResetTransform(canvas);
  if (denominator >= 8 && denominator <= 32) {
    // Hooks down a stem slanting from upper right to lower left: each a ball with a flag
    // sweeping up to the stem.
    const int hooks = denominator == 8 ? 1 : denominator == 16 ? 2 : 3;
    const int topY = b - 33 - (hooks == 3 ? StaffRowPixels : 0);
    const int bottomY = b - 12 + (hooks >= 2 ? StaffRowPixels : 0);
    const auto stemXAt = [&](int y) { return x + 4 - (y - topY) * 6 / std::max(1, bottomY - topY); };
    for (int h = 0; h < hooks; ++h) {
      const int hy = topY + h * StaffRowPixels;  // where the hook meets the stem
      const int sx = stemXAt(hy);
      canvas.SetPen(colour, 1);
      canvas.SetBrush(colour, TBrushStyle::Solid);
      canvas.Ellipse(sx - 11, hy + 1, sx - 4, hy + 8);
      canvas.Polygon({{sx - 7, hy + 8}, {sx - 2, hy + 6}, {sx + 1, hy}, {sx, hy + 5}, {sx - 4, hy + 8}});
    }
    canvas.SetPen(colour, 2);
    canvas.Line(stemXAt(topY), topY, stemXAt(bottomY), bottomY);
    if (dotted) DrawRestDot(canvas, x + 12, topY + 3, colour);
    return;
  }
  switch (denominator) {
    case 2: DrawHalfRest(canvas, x, b, colour); break;
    case 4: DrawQuarterRest(canvas, x, b, colour); break;
    default: break;
  }
  if (dotted) DrawRestDot(canvas, x + 15, b - 30, colour);
}

void DrawTimeSignature(TCanvas& canvas, int beats, int unit, int x, int b) {
  canvas.SetFont(TimeSignatureFont, TimeSignaturePoints, true, ClBlack);
  canvas.SetBrush(ClWhite, TBrushStyle::Clear);
  // Each digit fills one half of the staff: its cell is placed so that the digit's middle
  // sits on the second (or fourth) line from the top.
  for (const auto& [number, middle] : {std::pair{beats, b - 36}, std::pair{unit, b - 12}}) {
    const QString text = QString::number(number);
    const int h = canvas.TextHeight(text);
    canvas.TextOut(x - canvas.TextWidth(text) / 2, middle - h / 2 - h / 20, text);
  }
  canvas.SetBrush(ClWhite, TBrushStyle::Solid);
}

// ---------------------------------------------------------------- the page

void DrawModernStaffPage(TCanvas& canvas, const TPageLayout& layout, const TModernGeometry& geometry) {
  const int lineHeight = layout.LineHeight();
  const int rowsAbove = layout.RowsAboveStaff * StaffRowPixels;
  const bool notation = layout.showNotation == 1;
  canvas.SetPen(ClBlack, 1);
  for (int k = 0; k < layout.sectV; ++k) DrawLineStart(canvas, layout, k);
  // The time signature on the first line only.
  if (layout.sectV > 0)
    DrawTimeSignature(canvas, layout.BeatsInSect, layout.OneBeatLength,
                      ModernLineStart(layout, 0) - AfterSignatures - TimeSignatureHalfWidth, rowsAbove + StaffHeight);
  DrawStaffLines(canvas, layout);
  canvas.SetPen(ClBlack, BarLineWidth);
  for (int k = 0; k < layout.sectV; ++k) {
    const int top = k * lineHeight;
    const int s = top + rowsAbove;
    const int b = s + StaffHeight;
    for (int c = 0; c < SectH(layout); ++c) {
      const std::size_t m = static_cast<std::size_t>(k * SectH(layout) + c);
      if (m >= geometry.MeasureEnd.size()) continue;
      // The last bar line closes the staff, like the traditional page's.
      const int x = c == SectH(layout) - 1 ? layout.PageWidth - StaffRightMargin : geometry.MeasureEnd[m];
      canvas.Line(x, s, x, b);
      if (notation || layout.TablatureBandHeight > 0)
        canvas.Line(x, b + layout.RowsBelowStaff * StaffRowPixels, x, top + lineHeight);
    }
  }
}

namespace {

// Note i's share of one beam (level 0 the primary): from half way to its left neighbour's
// stem to half way to its right neighbour's, where those neighbours have that beam too; a
// stub when neither has it.
void DrawBeamShare(TCanvas& canvas, const TModernGeometry& g, const TModernGroup& group,
                   std::span<const TScoreNote> notes, int i, int level, int colour) {
  const auto beamsOf = [&](int j) { return BeamCount(notes[static_cast<std::size_t>(j)]); };
  const auto stemX = [&](int j) { return g.Stems[static_cast<std::size_t>(j)].X; };
  if (beamsOf(i) <= level) return;
  const int first = group.Notes.First, last = group.Notes.Last;
  const bool leftShared = i > first && beamsOf(i - 1) > level;
  const bool rightShared = i < last && beamsOf(i + 1) > level;
  int from = stemX(i), to = stemX(i) + 1;
  if (leftShared) from = (stemX(i - 1) + stemX(i) + 1) / 2;
  if (rightShared) to = (stemX(i) + stemX(i + 1) + 1) / 2;
  if (!leftShared && !rightShared) {
    if (i == first) to = stemX(i) + BeamStub;
    else from = stemX(i) - BeamStub + 1;
  }
  if (to <= from) return;
  canvas.SetBrush(colour, TBrushStyle::Solid);
  // Runs of columns where the beam's edge has one height, each a filled box.
  const auto fill = [&](int left, int right, int edge) {
    const int outer = group.Up ? edge + level * BeamSpacing : edge - level * BeamSpacing;
    if (group.Up) canvas.FillRect(left, outer, right, outer + BeamThickness);
    else canvas.FillRect(left, outer - BeamThickness + 1, right, outer + 1);
  };
  int runStart = from, runEdge = group.EdgeY(from);
  for (int x = from + 1; x < to; ++x) {
    const int edge = group.EdgeY(x);
    if (edge == runEdge) continue;
    fill(runStart, x, runEdge);
    runStart = x;
    runEdge = edge;
  }
  fill(runStart, to, runEdge);
}

}  // namespace

void DrawModernScoreNote(TCanvas& canvas, const TPageLayout& layout, int colour, std::span<const TScoreNote> notes,
                         int i, const TModernGeometry& g) {
  if (i < 0 || i >= static_cast<int>(notes.size())) return;
  const TScoreNote& note = notes[static_cast<std::size_t>(i)];
  if (note.Measure < 1 || note.Measure > static_cast<int>(g.MeasureStart.size())) return;
  const int b = BottomLineY(layout, LineOfMeasure(layout, note.Measure));
  const int x = g.NoteX[static_cast<std::size_t>(i)];

  if (note.IsRest) {
    DrawModernRest(canvas, x, b, note.Denominator, note.Dotted, colour);
  } else {
    const int step = StepOf(note);
    const int y = StaffStepY(b, step);
    DrawLedgerLines(canvas, x, b, step);
    DrawNoteHead(canvas, x, y, note.Denominator > 2, colour);
    const TModernStem& stem = g.Stems[static_cast<std::size_t>(i)];
    if (stem.Has) {
      canvas.SetPen(colour, 1);
      // The stem meets the beam's outer edge: for a down stem that is the row above it.
      canvas.Line(stem.X, stem.FromY, stem.X, stem.Up ? stem.ToY : stem.ToY + 1);
      if (stem.Flags > 0) DrawModernFlags(canvas, stem.X, stem.ToY, stem.Up, stem.Flags, colour);
      const int group = g.Beams[static_cast<std::size_t>(i)].Group;
      if (group >= 0)
        for (int level = 0; level < BeamCount(note); ++level)
          DrawBeamShare(canvas, g, g.Groups[static_cast<std::size_t>(group)], notes, i, level, colour);
    }
    if (note.Dotted) DrawNoteDot(canvas, x, y, step % 2 != 0, colour);
    if (ShowsAccidental(notes, i)) {
      switch (note.Pitch.Accidental) {
        case AccSharp: DrawSharp(canvas, x - 15, y, colour); break;
        case AccFlat: DrawFlat(canvas, x - 15, y, colour); break;
        case AccNatural: DrawNatural(canvas, x - 15, y, colour); break;
        default: break;
      }
    }
  }

  if (layout.showNotation == 1) {
    if (const auto spelled = SpelledNumberedNote(note, layout.tune))
      DrawSpelledNumberedNote(canvas, colour, *spelled, note.IsRest, note.DurationText, x,
                              b + layout.RowsBelowStaff * StaffRowPixels + layout.NotationBandHeight);
  }
}

int ModernSymbolTop(const TPageLayout& layout, std::span<const TScoreNote> notes, int i, const TModernGeometry& g) {
  const TScoreNote& note = notes[static_cast<std::size_t>(i)];
  const int b = BottomLineY(layout, LineOfMeasure(layout, std::max(1, note.Measure)));
  if (note.IsRest) return StaffStepY(b, 9) - (note.Denominator == 32 ? StaffRowPixels : 0);
  const int y = StaffStepY(b, StepOf(note));
  int top = y - 4 * StaffStepPixels;  // a sharp or flat reaches this far above the head
  const TModernStem& stem = g.Stems[static_cast<std::size_t>(i)];
  if (stem.Has && stem.Up) top = std::min(top, stem.ToY);
  return top;
}

}  // namespace qh
