#include "render/PageLayout.h"

#include <QString>

#include <algorithm>

#include "score/PubUtil.h"

namespace qh {

namespace {

constexpr int StaffRows = 4;  // rows of a score line taken by the staff itself (its four spaces)
// Page width left of the first measure plus right of the last one (185 + 50).
constexpr int PageMargins = FirstMeasureX + StaffRightMargin;

// The highest and lowest pitches that fit in the usual rows above and below the staff.
constexpr QStringView HighestUsualPitch = u"e4";
constexpr QStringView LowestUsualPitch = u"c";
constexpr int ExtraRowsAbove = 11;
constexpr int ExtraRowsBelow = 10;

}  // namespace

int TPageLayout::LineHeight() const {
  return (RowsAboveStaff + RowsBelowStaff + StaffRows) * StaffRowPixels + NotationBandHeight + TablatureBandHeight;
}

int TPageLayout::NotationBandEnd() const { return LineHeight() - TablatureBandHeight; }

int TPageLayout::MeasureWidth() const { return (PageWidth - PageMargins) / std::max(1, sectH); }

QImage LoadClefGraphic() {
  static const QImage clef(QString::fromLatin1(ClefResource));
  return clef;
}

TPageLayout PageLayoutFromOption(const TGlobalOption& option, int pageWidth) {
  TPageLayout layout;
  layout.sectH = option.sectH;
  layout.sectV = option.sectV;
  layout.tune = option.tune;
  layout.showNotation = option.showNotation;
  layout.playingNoteColor = option.playingNoteColor;
  layout.PageWidth = pageWidth;
  layout.NotationBandHeight = option.showNotation == 1 ? NotationBandPixels : 0;
  layout.ClefGraphic = LoadClefGraphic();
  return layout;
}

void ApplyScoreStyle(TPageLayout& layout, int scoreStyle, int beatsInSect, int oneBeatLength) {
  layout.ScoreStyle = scoreStyle == ScoreStyleModern ? ScoreStyleModern : ScoreStyleTraditional;
  layout.BeatsInSect = beatsInSect;
  layout.OneBeatLength = oneBeatLength;
}

void ComputeStaffRows(TPageLayout& layout, QStringView pitch1, QStringView pitch2) {
  // A bound that does not read as a pitch asks for no extra rows: it counts as the middle line.
  const int middle = *DiatonicStep(u"b1");
  const int step1 = DiatonicStep(pitch1).value_or(middle);
  const int step2 = DiatonicStep(pitch2).value_or(middle);
  const bool firstIsHigher = pitch1 == pitch2 || step2 < step1;
  const int higher = firstIsHigher ? step1 : step2;
  const int lower = firstIsHigher ? step2 : step1;
  layout.RowsAboveStaff = higher > *DiatonicStep(HighestUsualPitch) ? ExtraRowsAbove : UsualRowsAbove;
  layout.RowsBelowStaff = lower < *DiatonicStep(LowestUsualPitch) ? ExtraRowsBelow : UsualRowsBelow;
}

}  // namespace qh
