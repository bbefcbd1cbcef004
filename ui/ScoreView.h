// The score page in its white scroll box: the staves of the current score, the tablature
// band, the sounding token highlighted (with its tab symbol) and the listening mode's grade
// marks. Everything it shows is state it holds; every change paints the page anew from it.
#pragma once

#include <QScrollArea>

#include <map>
#include <optional>

#include "harmonica/Tablature.h"
#include "listening/TakeGrader.h"
#include "practice/StatusControl.h"
#include "render/PageLayout.h"
#include "score/Score.h"

namespace qh {

class TPaintBox;

// The colour of the band behind the looped measures (0x00BBGGRR): a light blue.
inline constexpr int LoopBandColor = 0xFFE8D0;

// The mark colours on the page (0x00BBGGRR).
int ListeningMarkColor(TNoteMark mark);
// The label above a graded note: nothing when right, the cents when out of tune ("+38"),
// "早" or "晚", the note played instead when wrong (spelt in the key, as the diagram spells
// it: "#f2"), "漏" when missed.
QString ListeningMarkLabel(const TNoteGrade& grade, int tune);

class TScoreView : public QScrollArea {
  Q_OBJECT

 public:
  explicit TScoreView(QWidget* parent = nullptr);

  // A new score on a new page layout (its rows, bands and colours), the tablature band's
  // symbols and label (empty: no band symbols). The page scrolls to its top; the highlight
  // and the marks go.
  void SetScore(TScorePtr score, const TPageLayout& layout, TTablature tablature, QString tablatureLabel);
  // New tab symbols for the same score (the harmonica's numbering or view changed).
  void SetTablature(TTablature tablature, QString tablatureLabel);
  // The sounding token (highlighted, its line scrolled into view together with the next
  // one when the view is tall enough), or none.
  void SetSounding(std::optional<int> token);
  // The grade marks to show (token -> grade).
  void SetMarks(const std::map<int, TNoteGrade>& marks);
  // The measures looped, drawn as a light band (none: no band).
  void SetLoop(std::optional<TMeasureRange> loop);
  const std::optional<TMeasureRange>& Loop() const { return FLoop; }

  const TPageLayout& Layout() const { return FLayout; }
  // The vertical range of the page: score lines x line height.
  int ScrollRange() const { return FScrollRange; }
  TPaintBox* Page() const { return FPage; }

 signals:
  // The left button was pressed on a measure of the score (with shift: `extend`).
  void MeasureClicked(int measure, bool extend);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Paint(class TCanvas& canvas) const;
  void LayoutPage();
  void ScrollTo(int token);

  TPaintBox* FPage = nullptr;
  TScorePtr FScore;
  TPageLayout FLayout;
  TTablature FTablature;
  QString FTablatureLabel;
  std::optional<int> FSounding;
  std::map<int, TNoteGrade> FMarks;
  std::optional<TMeasureRange> FLoop;
  int FScrollRange = 0;
};

}  // namespace qh
