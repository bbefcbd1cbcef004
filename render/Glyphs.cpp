#include "render/Glyphs.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

#include "score/PubUtil.h"

namespace qh {

namespace {

// The note head is an ellipse turned so that its long axis rises 30 degrees to the right.
constexpr double HeadCos = 0.866;
constexpr double HeadSin = 0.5;

// Flags: the curved edge lies on a circle of radius 13 whose centre is 10 left of and 8
// below (above, for a down stem) the flag's tip.
constexpr int FlagRadius = 13;
constexpr int FlagCentreDx = 10;
constexpr int FlagCentreDy = 8;

constexpr int StemLength = 42;
constexpr int LongStemLength = 48;  // the stem of a note with three flags
constexpr int FlagSpacing = 8;
constexpr int CloseFlagSpacing = 6;  // three flags

// Distance of an accidental's anchor left of the note head's centre.
constexpr int AccidentalOffset = 15;

// Heights above the bottom line of the key signature's sharps (F C G D A E B) and flats
// (B E A D G C F).
constexpr std::array<int, 7> SharpHeights = {48, 30, 54, 36, 18, 42, 24};
constexpr std::array<int, 7> FlatHeights = {24, 42, 18, 36, 12, 30, 6};

// Staff steps from which ledger lines are needed: above the space over the top line and
// below the space under the bottom line.
constexpr int FirstLedgerAbove = 11;
constexpr int FirstLedgerBelow = -1;
constexpr int LedgerHalfWidth = 14;

// The middle line; lower notes take an up stem.
constexpr int MiddleLineStep = 5;

void UseColour(TCanvas& canvas, int colour, int penWidth = 1) {
  canvas.SetPen(colour, penWidth);
  canvas.SetBrush(colour, TBrushStyle::Solid);
}

// A filled ball with a tail from its bottom to its right side: the hooks of the eighth,
// sixteenth and thirty-second rests.
void DrawRestHook(TCanvas& canvas, int cx, int cy, int colour) {
  UseColour(canvas, colour);
  canvas.Ellipse(cx - 4, cy - 4, cx + 4, cy + 4);
  DrawQuarterArc(canvas, cx, cy + 4, cx + 6, cy, 1, colour);
}

void DrawHookedRest(TCanvas& canvas, std::initializer_list<QPoint> hooks, QPoint stemFrom, QPoint stemTo, int colour) {
  ResetTransform(canvas);
  for (const QPoint& h : hooks) DrawRestHook(canvas, h.x(), h.y(), colour);
  canvas.SetPen(colour, 2);
  canvas.Line(stemFrom.x(), stemFrom.y(), stemTo.x(), stemTo.y());
}

}  // namespace

// ---------------------------------------------------------------- primitives

void ResetTransform(TCanvas& canvas) { canvas.ResetTransform(); }

void DrawHalfArc(TCanvas& canvas, int x1, int y1, int x2, int y2, int r, int penWidth, int colour) {
  canvas.SetPen(colour, penWidth);
  if (x1 == x2) canvas.Arc(x1 - r, y1, x2 + r, y2, x1, y1, x2, y2);
  else if (y1 == y2) canvas.Arc(x1, y1 - r, x2, y2 + r, x1, y1, x2, y2);
}

void DrawQuarterArc(TCanvas& canvas, int x1, int y1, int x2, int y2, int penWidth, int colour) {
  if (x1 == x2 || y1 == y2) return;
  canvas.SetPen(colour, penWidth);
  const int a = std::abs(x1 - x2), b = std::abs(y1 - y2);
  // P2 up-left or down-right of P1: the centre lies level with P1, under (or over) P2;
  // down-left or up-right: level with P2, under (or over) P1.
  const bool sameSigns = (x2 < x1) == (y2 < y1);
  const int cx = sameSigns ? x2 : x1;
  const int cy = sameSigns ? y1 : y2;
  canvas.Arc(cx - a, cy - b, cx + a, cy + b, x1, y1, x2, y2);
}

QPoint DrawFlagCurveUp(TCanvas& canvas, int px, int py, int colour) {
  canvas.SetPen(colour, 1);
  const int cx = px - FlagCentreDx, cy = py + FlagCentreDy;
  const QPoint end(cx + FlagRadius, cy);
  canvas.Arc(cx - FlagRadius, cy - FlagRadius, cx + FlagRadius, cy + FlagRadius, end.x(), end.y(), px, py);
  return end;
}

QPoint DrawFlagCurveDown(TCanvas& canvas, int px, int py, int colour) {
  canvas.SetPen(colour, 1);
  const int cx = px - FlagCentreDx, cy = py - FlagCentreDy;
  const QPoint end(cx + FlagRadius, cy);
  canvas.Arc(cx - FlagRadius, cy - FlagRadius, cx + FlagRadius, cy + FlagRadius, px, py, end.x(), end.y());
  return end;
}

void FillBlock(TCanvas& canvas, int colour, int x1, int y1, int x2, int y2) {
  canvas.SetPen(colour, 1);
  if (std::abs(x1 - x2) > std::abs(y1 - y2)) {
    for (int y = y1; y <= y2; ++y) canvas.Line(x1, y, x2 + 1, y);
  } else {
    for (int x = x1; x <= x2; ++x) canvas.Line(x, y1, x, y2 + 1);
  }
}

// ---------------------------------------------------------------- glyphs

void DrawNoteHead(TCanvas& canvas, int x, int y, bool filled, int colour) {
  canvas.SetWorldTransform(HeadCos, -HeadSin, HeadSin, HeadCos, x, y);
  if (filled) {
    UseColour(canvas, colour);
    canvas.Ellipse(-8, -5, 8, 5);
  } else {
    canvas.SetPen(colour, 2);
    canvas.SetBrush(colour, TBrushStyle::Clear);
    canvas.Ellipse(-7, -4, 7, 4);
    canvas.SetBrushStyle(TBrushStyle::Solid);
  }
  canvas.ResetTransform();
}

void DrawStemUp(TCanvas& canvas, int x, int y, int colour) {
  canvas.SetPen(colour, 1);
  canvas.Line(x + 7, y - 2, x + 7, y - StemLength);
}

void DrawStemDown(TCanvas& canvas, int x, int y, int colour) {
  canvas.SetPen(colour, 1);
  canvas.Line(x - 7, y + 2, x - 7, y + StemLength);
}

void DrawFlagsUp(TCanvas& canvas, int x, int y, int n, int colour) {
  UseColour(canvas, colour);
  const int sx = x + 7;
  int start = y - StemLength, spacing = FlagSpacing;
  if (n == 3) {
    canvas.Line(sx, y - StemLength, sx, y - LongStemLength);
    start = y - LongStemLength;
    spacing = CloseFlagSpacing;
  }
  QPoint previous, end;
  for (int k = 0; k < n; ++k) {
    const int f = start + k * spacing;
    UseColour(canvas, colour);
    canvas.Polygon({{sx, f}, {sx, f + 6}, {x + 17, f + 12}});
    end = DrawFlagCurveUp(canvas, x + 17, f + 12, colour);
    if (k > 0) canvas.Line(previous.x(), previous.y(), end.x(), end.y());
    previous = end;
  }
  if (n > 0) DrawQuarterArc(canvas, x + 14, y - 6, end.x(), end.y(), 1, colour);
}

void DrawFlagsDown(TCanvas& canvas, int x, int y, int n, int colour) {
  UseColour(canvas, colour);
  const int sx = x - 7;
  int start = y + StemLength, spacing = FlagSpacing;
  if (n == 3) {
    canvas.Line(sx, y + StemLength, sx, y + LongStemLength);
    start = y + LongStemLength;
    spacing = CloseFlagSpacing;
  }
  QPoint previous, end;
  for (int k = 0; k < n; ++k) {
    const int f = start - k * spacing;
    UseColour(canvas, colour);
    canvas.Polygon({{sx, f}, {sx, f - 6}, {x + 3, f - 12}});
    end = DrawFlagCurveDown(canvas, x + 3, f - 12, colour);
    if (k > 0) canvas.Line(previous.x(), previous.y(), end.x(), end.y());
    previous = end;
  }
  if (n > 0) DrawQuarterArc(canvas, end.x(), end.y(), x, y + 7, 1, colour);
}

void DrawNoteDot(TCanvas& canvas, int x, int y, bool raised, int colour) {
  if (raised) y -= StaffStepPixels;
  UseColour(canvas, colour);
  canvas.Ellipse(x + 13, y - 2, x + 17, y + 2);
}

void DrawRestDot(TCanvas& canvas, int x, int y, int colour) {
  UseColour(canvas, colour);
  canvas.Ellipse(x - 2, y - 2, x + 2, y + 2);
}

void DrawSharp(TCanvas& canvas, int x, int y, int colour) {
  UseColour(canvas, colour, 2);
  canvas.Line(x - 5, y - 2, x + 5, y - 7);
  canvas.Line(x - 5, y + 7, x + 5, y + 2);
  canvas.SetPenWidth(1);
  canvas.Line(x - 3, y + 18, x - 3, y - 15);
  canvas.Line(x + 3, y + 15, x + 3, y - 18);
}

void DrawNatural(TCanvas& canvas, int x, int y, int colour) {
  UseColour(canvas, colour, 2);
  canvas.Line(x - 3, y - 3, x + 3, y - 6);
  canvas.Line(x - 3, y + 6, x + 3, y + 3);
  canvas.SetPenWidth(1);
  canvas.Line(x - 3, y + 6, x - 3, y - 15);
  canvas.Line(x + 3, y + 15, x + 3, y - 6);
}

void DrawFlat(TCanvas& canvas, int x, int y, int colour) {
  UseColour(canvas, colour);
  DrawHalfArc(canvas, x + 5, y - 2, x - 3, y - 2, 4, 2, colour);
  DrawQuarterArc(canvas, x - 3, y + 6, x + 5, y - 2, 1, colour);
  canvas.SetPen(colour, 1);
  canvas.Line(x - 3, y + 6, x - 3, y - 24);
}

void DrawHalfRest(TCanvas& canvas, int x, int b, int colour) {
  ResetTransform(canvas);
  UseColour(canvas, colour);
  canvas.Polygon({{x - 7, b - 30}, {x + 7, b - 30}, {x + 7, b - 24}, {x - 7, b - 24}});
}

void DrawQuarterRest(TCanvas& canvas, int x, int b, int colour) {
  ResetTransform(canvas);
  UseColour(canvas, colour);
  canvas.Polygon({{x, b - 24}, {x + 10, b - 34}, {x + 6, b - 38}, {x - 4, b - 28}});
  canvas.Polygon({{x + 6, b - 38}, {x + 2, b - 42}, {x + 4, b - 36}});
  canvas.Polygon({{x, b - 24}, {x + 10, b - 16}, {x + 2, b - 26}});
  canvas.Polygon({{x, b - 12}, {x + 4, b - 16}, {x, b - 20}, {x - 4, b - 16}});
  canvas.Polygon({{x + 4, b - 16}, {x + 10, b - 16}, {x, b - 20}});
  canvas.Polygon({{x, b - 12}, {x - 4, b - 16}, {x - 4, b - 12}});
  canvas.Polygon({{x, b - 12}, {x + 4, b - 6}, {x - 4, b - 12}});
}

void DrawEighthRest(TCanvas& canvas, int x, int b, int colour) {
  DrawHookedRest(canvas, {{x - 2, b - 30}}, {x, b - 12}, {x + 7, b - 33}, colour);
}

void DrawSixteenthRest(TCanvas& canvas, int x, int b, int colour) {
  DrawHookedRest(canvas, {{x - 4, b - 18}, {x, b - 30}}, {x - 2, b}, {x + 9, b - 33}, colour);
}

void DrawThirtySecondRest(TCanvas& canvas, int x, int b, int colour) {
  DrawHookedRest(canvas, {{x - 6, b - 18}, {x - 2, b - 30}, {x + 2, b - 42}}, {x - 4, b}, {x + 11, b - 45}, colour);
}

void DrawLedgerLines(TCanvas& canvas, int x, int b, int step) {
  canvas.SetPen(ClBlack, 1);
  for (int s = FirstLedgerAbove; s <= step; s += 2) {
    const int y = StaffStepY(b, s);
    canvas.Line(x - LedgerHalfWidth, y, x + LedgerHalfWidth, y);
  }
  for (int s = FirstLedgerBelow; s >= step; s -= 2) {
    const int y = StaffStepY(b, s);
    canvas.Line(x - LedgerHalfWidth, y, x + LedgerHalfWidth, y);
  }
}

// ---------------------------------------------------------------- key signatures

void DrawKeySignature(TCanvas& canvas, int tune, int x0, int b, int spacing) {
  if (tune > 0) DrawKeySharps(canvas, tune, x0, b, spacing);
  else if (tune < 0) DrawKeyFlats(canvas, -tune, x0, b, spacing);
}

void DrawKeySharps(TCanvas& canvas, int count, int x0, int b, int spacing) {
  const int n = std::min(count, static_cast<int>(SharpHeights.size()));
  for (int k = 0; k < n; ++k) DrawSharp(canvas, x0 + k * spacing, b - SharpHeights[k], ClBlack);
}

void DrawKeyFlats(TCanvas& canvas, int count, int x0, int b, int spacing) {
  const int n = std::min(std::abs(count), static_cast<int>(FlatHeights.size()));
  for (int k = 0; k < n; ++k) DrawFlat(canvas, x0 + k * spacing, b - FlatHeights[k], ClBlack);
}

// ---------------------------------------------------------------- note symbol

int NoteSymbolTop(const TNoteInfo& info, int b) {
  constexpr int HeadAndAccidental = 4 * StaffStepPixels;  // a sharp or flat reaches this far above the head
  if (!info.IsNote) return StaffStepY(b, 9);
  const int y = StaffStepY(b, info.StaffStep);
  const bool stemUp = info.Denominator >= 2 && info.StaffStep < MiddleLineStep;
  return std::min(y - HeadAndAccidental, stemUp ? y - LongStemLength : y);
}

namespace {

// Draws a parsed token's symbol shape by shape.
void DrawParsedSymbol(TCanvas& canvas, int colour, const TNoteInfo& info, int x, int b, bool withLedgerLines,
                      bool withAccidental, int flagReach = FlagReach) {
  const int length = info.Denominator;
  const int flags = length == 8 ? 1 : length == 16 ? 2 : length == 32 ? 3 : 0;

  if (info.IsNote) {
    const int step = info.StaffStep;
    if (withLedgerLines) DrawLedgerLines(canvas, x, b, step);
    const int y = StaffStepY(b, step);
    DrawNoteHead(canvas, x, y, length > 2, colour);
    if (length >= 2) {
      const bool shortFlags = flags > 0 && flagReach < FlagReach;
      if (step < MiddleLineStep) {
        DrawStemUp(canvas, x, y, colour);
        if (shortFlags) DrawShortFlags(canvas, x, y, true, flags, flagReach, colour);
        else if (flags > 0) DrawFlagsUp(canvas, x, y, flags, colour);
      } else {
        DrawStemDown(canvas, x, y, colour);
        if (shortFlags) DrawShortFlags(canvas, x, y, false, flags, flagReach, colour);
        else if (flags > 0) DrawFlagsDown(canvas, x, y, flags, colour);
      }
    }
    // Odd steps are lines: the dot moves up into the space above.
    if (info.Dotted) DrawNoteDot(canvas, x, y, step % 2 != 0, colour);
    if (withAccidental) {
      switch (info.Accidental) {
        case AccSharp: DrawSharp(canvas, x - AccidentalOffset, y, colour); break;
        case AccFlat: DrawFlat(canvas, x - AccidentalOffset, y, colour); break;
        case AccNatural: DrawNatural(canvas, x - AccidentalOffset, y, colour); break;
        default: break;
      }
    }
    return;
  }

  switch (length) {
    case 2: DrawHalfRest(canvas, x, b, colour); break;
    case 4: DrawQuarterRest(canvas, x, b, colour); break;
    case 8: DrawEighthRest(canvas, x, b, colour); break;
    case 16: DrawSixteenthRest(canvas, x, b, colour); break;
    case 32: DrawThirtySecondRest(canvas, x, b, colour); break;
    default: break;  // no whole-rest glyph
  }
  if (info.Dotted) DrawRestDot(canvas, x + 15, length == 32 ? b - 42 : b - 30, colour);
}

// Room round a symbol's anchor in its sprite: every glyph stays within 24 pixels sideways
// of the head (accidental, flags, dot) and 48 above or below the head (stems with three
// flags), the staff and its ledger lines; a little more is kept.
constexpr int SpriteSideMargin = 32;
constexpr int SpriteEndMargin = 56;
// Staff steps a sprite key can hold (the pitches a score uses lie well inside).
constexpr int SpriteStepBias = 128;

std::optional<quint64> SymbolKey(int colour, const TNoteInfo& info, bool withLedgerLines, bool withAccidental) {
  if (info.StaffStep <= -SpriteStepBias || info.StaffStep >= SpriteStepBias) return std::nullopt;
  const int accidental = !withAccidental                 ? 0
                         : info.Accidental == AccSharp   ? 1
                         : info.Accidental == AccFlat    ? 2
                         : info.Accidental == AccNatural ? 3
                                                         : 0;
  quint64 key = static_cast<quint32>(colour) & 0xFFFFFFu;
  key = (key << 8) | static_cast<quint64>(info.StaffStep + SpriteStepBias);
  key = (key << 2) | static_cast<quint64>(accidental);
  key = (key << 6) | static_cast<quint64>(info.Denominator & 0x3F);
  key = (key << 1) | (info.Dotted ? 1u : 0u);
  key = (key << 1) | (info.IsNote ? 1u : 0u);
  key = (key << 1) | (withLedgerLines ? 1u : 0u);
  return key;
}

}  // namespace

namespace {

void DrawSymbol(TCanvas& canvas, int colour, const TNoteInfo& info, int x, int b, bool withLedgerLines,
                bool withAccidental) {
  const auto key = canvas.CanUseSprites() ? SymbolKey(colour, info, withLedgerLines, withAccidental) : std::nullopt;
  if (!key) {
    DrawParsedSymbol(canvas, colour, info, x, b, withLedgerLines, withAccidental);
    return;
  }
  // A page repaint draws up to a thousand symbols, most of them alike: each distinct one
  // is drawn once and then copied.
  thread_local TSpriteCache cache;
  const TSprite& sprite = cache.Get(*key, [&] {
    const int head = info.IsNote ? StaffStepY(0, info.StaffStep) : 0;
    const int top = std::min(head, StaffStepY(0, FirstLedgerAbove)) - SpriteEndMargin;
    const int bottom = std::max(head, StaffStepY(0, FirstLedgerBelow)) + SpriteEndMargin;
    const QPoint anchor(SpriteSideMargin, -top);
    return MakeSprite(QSize(2 * SpriteSideMargin, bottom - top), anchor, [&](TCanvas& c) {
      DrawParsedSymbol(c, colour, info, anchor.x(), anchor.y(), withLedgerLines, withAccidental);
    });
  });
  canvas.DrawSprite(x, b, sprite);
}

}  // namespace

void DrawNoteSymbol(TCanvas& canvas, int colour, QStringView token, int x, int b, bool withLedgerLines,
                    bool withAccidental) {
  TNoteInfo info;
  if (ParseToken(token, info) != ParseOk) return;
  DrawSymbol(canvas, colour, info, x, b, withLedgerLines, withAccidental);
}

void DrawNoteSymbol(TCanvas& canvas, int colour, const TScoreNote& note, int x, int b, bool withLedgerLines,
                    bool withAccidental) {
  DrawSymbol(canvas, colour, ToNoteInfo(note), x, b, withLedgerLines, withAccidental);
}

void DrawNoteSymbol(TCanvas& canvas, int colour, const TScoreNote& note, int x, int b, bool withLedgerLines,
                    bool withAccidental, int flagReach) {
  if (flagReach >= FlagReach) {
    DrawSymbol(canvas, colour, ToNoteInfo(note), x, b, withLedgerLines, withAccidental);
    return;
  }
  // Rare: drawn shape by shape rather than kept as a sprite.
  DrawParsedSymbol(canvas, colour, ToNoteInfo(note), x, b, withLedgerLines, withAccidental, flagReach);
}

void DrawShortFlags(TCanvas& canvas, int x, int y, bool up, int n, int reach, int colour) {
  UseColour(canvas, colour);
  const int sx = up ? x + 7 : x - 7;
  const int dir = up ? 1 : -1;
  const int start = up ? y - (n == 3 ? LongStemLength : StemLength) : y + (n == 3 ? LongStemLength : StemLength);
  if (n == 3) canvas.Line(sx, up ? y - StemLength : y + StemLength, sx, start);
  const int spacing = n == 3 ? CloseFlagSpacing : FlagSpacing;
  // Each flag a wedge from the stem down (up) and to the right, as long as there is room.
  for (int k = 0; k < n; ++k) {
    const int f = start + dir * k * spacing;
    canvas.Polygon({{sx, f}, {sx + reach, f + dir * 8}, {sx + reach, f + dir * 11}, {sx, f + dir * 5}});
  }
}

}  // namespace qh
