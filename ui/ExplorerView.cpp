/*
 * A paint box for the explorer staff. Mouse moves become a hover (column and step) through
 * ColumnOfX and StepOfY, and changes are reported as PointedPitch; a click on a column reports the
 * pitch and key through NoteClicked. The setters store the layout, hole spellings and heard note,
 * and repaint only on a change. PaintStaff draws the heard note first; without one it draws the
 * hovered note, and otherwise the hole spellings.
 */
#include "ui/ExplorerView.h"

#include <QCoreApplication>

#include <cmath>

#include "harmonica/Harmonica.h"
#include "listening/TakeGrader.h"
#include "render/DrawUtil.h"
#include "render/Glyphs.h"
#include "score/PubUtil.h"
#include "ui/Hint.h"

namespace qh {

namespace {

QString ExplorerHint() {
  return QCoreApplication::translate("qh::TExplorerView", "|鼠标在五线谱上移动，右侧的口琴图中将显示音符对应的孔位");
}
// The blue of the heard note, packed by HarmonicaColor so that the canvas calls can take it.
constexpr int HeardNoteColor = HarmonicaColor(0, 130, 200);  // the heard note's blue, as on the diagram
constexpr int CentsTextTop = 2;
constexpr int CentsTextPoints = 9;
constexpr int HoleNoteSpacing = 35;  // between the spellings of a diagram cell

QString CentsText(double cents) {
  // Rounds to whole cents and prefixes only positive values with a plus: 12.6 gives "+13", -3.4
  // gives "-3", and 0.4 gives "0".
  const long rounded = std::lround(cents);
  return QCoreApplication::translate("qh::TExplorerView", "%1 音分")
      .arg(rounded > 0 ? QStringLiteral("+%1").arg(rounded) : QString::number(rounded));
}

}  // namespace

TExplorerView::TExplorerView(QWidget* parent) : TPaintBox(parent) {
  setObjectName(QStringLiteral("pbMusic2"));
  SetHint(*this, ExplorerHint());
  OnPaint = [this](TCanvas& canvas) { PaintStaff(canvas); };
  connect(this, &TPaintBox::MouseMove, this, &TExplorerView::Hover);
  connect(this, &TPaintBox::MouseLeave, this, [this] {
    // Leaving with no hover returns early, so an empty PointedPitch is not sent twice.
    if (!FHover) return;
    FHover.reset();
    emit PointedPitch({});
    Repaint();
  });
  connect(this, &TPaintBox::Click, this, [this](int x, int y) {
    // A click outside the four columns does nothing; the key sent is the layout's.
    if (const auto hover = HoverAt(x, y)) emit NoteClicked(PitchOf(*hover), FLayout.tune);
  });
}

void TExplorerView::SetLayout(const TPageLayout& layout) {
  FLayout = layout;
  Repaint();
}

void TExplorerView::SetHoleNotes(const QStringList& spellings) {
  // An identical list skips the repaint.
  if (spellings == FHoleNotes) return;
  FHoleNotes = spellings;
  Repaint();
}

void TExplorerView::SetHeard(std::optional<int> midi, double cents) {
  // Repaints only when the note changes or its rounded cents change, so 10.2 followed by 10.4
  // draws nothing new; with no note, cents are ignored.
  if (midi == FHeardMidi && (!midi || std::lround(cents) == std::lround(FHeardCents))) return;
  FHeardMidi = midi;
  FHeardCents = cents;
  Repaint();
}

void TExplorerView::ClearHover() {
  FHover.reset();
  // Also drops the hole spellings, but keeps the heard note and emits no PointedPitch.
  FHoleNotes.clear();
  Repaint();
}

std::optional<TExplorerView::THover> TExplorerView::HoverAt(int x, int y) const {
  const std::optional<int> column = ColumnOfX(FColumns, x);
  if (!column) return std::nullopt;
  // The step is measured from the bottom line of the current layout.
  return THover{*column, StepOfY(ExplorerBottomLineY(FLayout), y)};
}

QString TExplorerView::PitchOf(const THover& hover) { return AccidentalPrefix(hover.Column) + PitchAtStep(hover.Step); }

void TExplorerView::Hover(int x, int y) {
  const std::optional<THover> hover = HoverAt(x, y);
  // Moving within the same column and step emits nothing and does not repaint.
  if (hover == FHover) return;
  FHover = hover;
  emit PointedPitch(hover ? PitchOf(*hover) : QString());
  Repaint();
}

void TExplorerView::PaintStaff(TCanvas& canvas) const {
  canvas.SetPen(ClWhite, 1);
  canvas.SetBrush(ClWhite, TBrushStyle::Solid);
  // The whole box is cleared to white on each paint, since only one note or one set of notes is
  // drawn over the staff.
  canvas.FillRect(0, 0, width(), height());
  DrawExplorerStaff(canvas, FLayout, width());
  const int bottomLine = ExplorerBottomLineY(FLayout);
  // The heard note is always drawn at the first note's x, whatever column the mouse is in, and the
  // cents text is drawn above it.
  if (FHeardMidi) {
    // The heard note replaces what the mouse points at.
    DrawNoteSymbol(canvas, HeardNoteColor, MidiPitchText(*FHeardMidi, FLayout.tune) + QStringLiteral(",4"),
                   ExplorerFirstNoteX(), bottomLine, true, true);
    canvas.SetFont(QStringLiteral("SimSun"), CentsTextPoints, false, HeardNoteColor);
    canvas.SetBrush(ClWhite, TBrushStyle::Solid);
    canvas.TextOut(ExplorerFirstNoteX(), CentsTextTop, CentsText(FHeardCents));
    return;
  }
  if (FHover) {
    // The hovered pitch is drawn as a quarter note (",4") at its column's x.
    DrawNoteSymbol(canvas, FLayout.playingNoteColor, PitchOf(*FHover) + QStringLiteral(",4"),
                   ExplorerNoteX(FHover->Column), bottomLine, true, true);
    return;
  }
  // Each spelling is passed as a complete token, and the notes are placed 35 pixels apart starting
  // from the first note's x.
  for (int i = 0; i < FHoleNotes.size(); ++i)
    DrawNoteSymbol(canvas, FLayout.playingNoteColor, FHoleNotes[i], ExplorerFirstNoteX() + HoleNoteSpacing * i,
                   bottomLine, true, true);
}

}  // namespace qh
