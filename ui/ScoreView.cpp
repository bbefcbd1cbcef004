/*
 * Draws the score page inside a scroll area. A TPaintBox page is the scrolled widget: it has the
 * viewport's width and at least the score's height, and Paint draws all of it from the state the
 * setters store. Each setter stores its part and repaints. SetScore also clears the highlight,
 * marks and loop, works out the scroll range and scrolls to the top. An event filter catches
 * clicks on the page and turns them into MeasureClicked signals.
 */
#include "ui/ScoreView.h"

#include <QCoreApplication>

#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <set>

#include "playback/MidiUtil.h"
#include "render/DrawUtil.h"
#include "render/GradeMarks.h"
#include "render/TablatureBand.h"
#include "ui/PaintBox.h"

namespace qh {

QString ListeningMarkLabel(const TNoteGrade& grade, int tune) {
  switch (grade.Mark) {
    case TNoteMark::Right: return {};
    case TNoteMark::OutOfTune: {
      const long cents = std::lround(grade.Cents);
      return cents > 0 ? QStringLiteral("+%1").arg(cents) : QString::number(cents);
    }
    case TNoteMark::Early: return QCoreApplication::translate("qh::TScoreView", "早");
    case TNoteMark::Late: return QCoreApplication::translate("qh::TScoreView", "晚");
    case TNoteMark::Wrong: {
      // Spelt as the diagram spells its cells: "#f2", "bb1".
      QString pitch = MidiPitchText(grade.HeardMidi, tune);
      if (pitch.startsWith(QLatin1Char('+'))) pitch[0] = QLatin1Char('#');
      else if (pitch.startsWith(QLatin1Char('-'))) pitch[0] = QLatin1Char('b');
      return pitch;
    }
    case TNoteMark::Missed: return QCoreApplication::translate("qh::TScoreView", "漏");
  }
  // Reached only for a value that is none of the named marks.
  return {};
}

int ListeningMarkColor(TNoteMark mark) {
  switch (mark) {
    case TNoteMark::Right: return 0x00A000;
    case TNoteMark::OutOfTune: return 0x0080FF;
    case TNoteMark::Early:
    case TNoteMark::Late: return 0xC000A0;  // purple, apart from the heard note's blue
    case TNoteMark::Wrong: return 0x0000E0;
    case TNoteMark::Missed: return 0x909090;
  }
  return ClBlack;
}

TScoreView::TScoreView(QWidget* parent) : QScrollArea(parent) {
  setObjectName(QStringLiteral("sbMusic"));
  setFrameShape(QFrame::NoFrame);
  // The page is not resized by the scroll area; LayoutPage sizes it, keeping its height at least
  // the score's range so the vertical bar can scroll it.
  setWidgetResizable(false);
  // There is no horizontal scrolling, because the page always takes the viewport's width.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
  viewport()->setPalette(palette);
  viewport()->setAutoFillBackground(true);
  FPage = new TPaintBox;
  FPage->setObjectName(QStringLiteral("pbMusic"));
  FPage->OnPaint = [this](TCanvas& canvas) { Paint(canvas); };
  // Routes the page's events through eventFilter, where clicks become measure signals.
  FPage->installEventFilter(this);
  setWidget(FPage);
}

bool TScoreView::eventFilter(QObject* watched, QEvent* event) {
  // Only left-button presses on the page count, and only while a score is loaded.
  if (watched == FPage && event->type() == QEvent::MouseButtonPress && FScore) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton) {
      // Uses a copy of the layout with the page's current width, as Paint does, so the hit test
      // matches what is drawn.
      TPageLayout layout = FLayout;
      layout.PageWidth = FPage->width();
      const QPoint at = mouse->position().toPoint();
      const std::optional<int> measure = MeasureAtPoint(layout, FScore->Notes, at.x(), at.y());
      // A measure past the last note's measure, such as blank space below the score, emits
      // nothing.
      if (measure && !FScore->Notes.empty() && *measure <= FScore->Notes.back().Measure)
        emit MeasureClicked(*measure, mouse->modifiers().testFlag(Qt::ShiftModifier));
    }
  }
  // The event always goes on to the base class, so the page still receives it.
  return QScrollArea::eventFilter(watched, event);
}

void TScoreView::SetLoop(std::optional<TMeasureRange> loop) {
  // An equal loop skips the repaint.
  if (loop == FLoop) return;
  FLoop = loop;
  FPage->Repaint();
}

void TScoreView::SetScore(TScorePtr score, const TPageLayout& layout, TTablature tablature, QString tablatureLabel) {
  FScore = std::move(score);
  FLayout = layout;
  FTablature = std::move(tablature);
  FTablatureLabel = std::move(tablatureLabel);
  FSounding.reset();
  FMarks.clear();
  FLoop.reset();
  // The page height is worked out before LayoutPage, which needs it.
  FScrollRange = FLayout.LineHeight() * FLayout.sectV;
  LayoutPage();
  // A new score always starts at the top of its page.
  verticalScrollBar()->setValue(0);
  FPage->Repaint();
}

void TScoreView::SetTablature(TTablature tablature, QString tablatureLabel) {
  FTablature = std::move(tablature);
  FTablatureLabel = std::move(tablatureLabel);
  FPage->Repaint();
}

void TScoreView::SetSounding(std::optional<int> token) {
  if (token == FSounding) return;
  FSounding = token;
  // Scrolls only for a token the score holds; another token is stored and repainted but never
  // highlighted.
  if (token && FScore && FScore->HasToken(*token)) ScrollTo(*token);
  FPage->Repaint();
}

void TScoreView::SetMarks(const std::map<int, TNoteGrade>& marks) {
  FMarks = marks;
  FPage->Repaint();
}

void TScoreView::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  // Keeps the page as wide as the viewport after each resize.
  LayoutPage();
}

void TScoreView::LayoutPage() {
  const QSize visible = viewport()->size();
  // The page is the larger of the score's range and the viewport, so a short score still fills the
  // white area.
  const QSize page(visible.width(), std::max(FScrollRange, visible.height()));
  if (FPage->size() != page) FPage->resize(page);
}

void TScoreView::ScrollTo(int token) {
  // The token's line in view, and the next line too when the view can show it.
  TPageLayout layout = FLayout;
  layout.PageWidth = FPage->width();
  verticalScrollBar()->setValue(
      ReadingScrollPosition(layout, FScore->Notes, token, viewport()->height(), FPage->height()));
}

// Draws in layers: white ground, staves, tablature band, loop band, grade marks, and the sounding
// note last so that it lies over everything.
void TScoreView::Paint(TCanvas& canvas) const {
  canvas.SetPen(ClWhite, 1);
  canvas.SetBrush(ClWhite, TBrushStyle::Solid);
  canvas.FillRect(0, 0, FPage->width(), FPage->height());
  TPageLayout layout = FLayout;
  layout.PageWidth = FPage->width();
  // Without a score an empty note list is used, so the staves and band are still painted.
  static const std::vector<TScoreNote> none;
  const std::vector<TScoreNote>& notes = FScore ? FScore->Notes : none;
  PaintScorePage(canvas, layout, notes);
  if (!FTablature.empty()) PaintTablature(canvas, layout, notes, FTablature, FTablatureLabel);
  if (!FScore) return;
  if (FLoop) DrawMeasureBand(canvas, layout, notes, FLoop->First, FLoop->Last, LoopBandColor);
  // The grade marks: the label strips of the marked measures first (they lie above every
  // symbol), then each marked note in its mark's colour with its label.
  std::set<int> measures;
  // Collects each measure that has at least one mark on a token the score holds; the set keeps
  // each measure once.
  for (const auto& [token, grade] : FMarks)
    if (FScore->HasToken(token)) measures.insert(notes[static_cast<std::size_t>(token)].Measure);
  for (int measure : measures) ClearGradeLabels(canvas, layout, notes, measure);
  // Redraws every note that is not a rest in a marked measure: unmarked notes in black, marked
  // ones in their mark's colour with its label.
  for (int token = 0; token < FScore->TokenCount(); ++token) {
    const TScoreNote& note = notes[static_cast<std::size_t>(token)];
    if (note.IsRest || !measures.contains(note.Measure)) continue;
    const auto mark = FMarks.find(token);
    if (mark == FMarks.end()) RedrawScoreNote(canvas, layout, notes, token, ClBlack);
    else
      DrawGradeMark(canvas, layout, notes, token, ListeningMarkColor(mark->second.Mark),
                    ListeningMarkLabel(mark->second, FScore->Tune));
  }
  // The sounding token over everything.
  if (FSounding && FScore->HasToken(*FSounding)) {
    // The highlight uses the layout's playing colour, and the tab symbol gets it too when there is
    // a band.
    RedrawScoreNote(canvas, layout, notes, *FSounding, FLayout.playingNoteColor);
    if (!FTablature.empty())
      DrawTablatureSymbol(canvas, layout, notes, FTablature, *FSounding, FLayout.playingNoteColor);
  }
}

}  // namespace qh
