// The practice controller in the real window: keys, buttons, the highlight on the page and
// the diagram, and the demonstration reaching the recording output.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <algorithm>

#include "render/DrawUtil.h"
#include "tests/common/TestUtil.h"
#include "tests/ui/DialogTestUtil.h"
#include "tests/ui/MainFormFixture.h"
#include "ui/HarmonicaView.h"
#include "ui/OptionDialog.h"
#include "ui/PaintBox.h"
#include "ui/ScoreView.h"

using namespace qh;

namespace {

// Pixels of a colour of the data files (0x00BBGGRR) in an image.
int CountColour(const QImage& image, int colour) {
  // The data files store colours as 0x00BBGGRR, so the low byte is red and the third byte is blue;
  // they are unpacked into qRgb's red, green, blue order. For example, 0x0000FF becomes pure red.
  return CountColor(image, qRgb(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
}

// Note-ons of the score's channel.
std::vector<TRecordedMidiMessage> ScoreNoteOns(const TRecordingMidiOutput& midi) {
  // Only note-ons with a velocity above zero count. A MIDI note-on with velocity 0 ends a note, so
  // counting it would double each sounded token.
  std::vector<TRecordedMidiMessage> on;
  for (const auto& m : midi.Messages())
    if (m.Status() == NoteOnStatus && m.Data2() > 0) on.push_back(m);
  return on;
}

// Sounding tokens of measure `measure` of the window's score.
int NotesInMeasure(const TfrmMain& window, int measure) {
  // Counts the tokens whose Measure matches and skips rests, because rests send no note-on. This
  // keeps the count comparable with ScoreNoteOns.
  const auto& notes = window.Score()->Notes;
  return static_cast<int>(std::count_if(notes.begin(), notes.end(),
                                        [&](const TScoreNote& n) { return n.Measure == measure && !n.IsRest; }));
}

// Space carries the text " " and other keys carry no text. sendEvent delivers the event
// synchronously, so its effects are visible as soon as the call returns.
void SendKey(QWidget& target, QEvent::Type type, int key) {
  QKeyEvent event(type, key, Qt::NoModifier, key == Qt::Key_Space ? QStringLiteral(" ") : QString());
  QApplication::sendEvent(&target, &event);
}

TEST(PracticeWindow, SpaceOnAFocusedToolButtonPlaysOneMeasureAndNeverClicksTheButton) {
  TMainFormFixture program;
  // Training mode 0 at 208 beats per minute keeps the measure short, so waiting for it to end
  // stays quick.
  program.WriteOptions(
      {{QStringLiteral("trainMode"), QStringLiteral("0")}, {QStringLiteral("beatSpeed"), QStringLiteral("208")}});
  TfrmMain& window = program.Start();
  window.btnFirst->setFocus();
  int firstClicks = 0;
  // Counts any click the focused button might take from the space. The test expects none.
  QObject::connect(window.btnFirst, &QToolButton::clicked, [&] { ++firstClicks; });

  SendKey(*window.btnFirst, QEvent::KeyPress, Qt::Key_Space);
  SendKey(*window.btnFirst, QEvent::KeyRelease, Qt::Key_Space);
  EXPECT_EQ(firstClicks, 0) << "the focused button must not take the space itself";
  // The Next button is disabled while a measure sounds, so its re-enabling marks the end of the
  // measure.
  EXPECT_FALSE(window.btnNext->isEnabled()) << "playing";
  ASSERT_TRUE(ProcessEventsUntil([&] { return window.btnNext->isEnabled(); })) << "measure 1 never ended";
  EXPECT_TRUE(window.btnCurrent->isEnabled());
  EXPECT_EQ(static_cast<int>(ScoreNoteOns(*program.Midi()).size()), NotesInMeasure(window, 1));

  // Enter replays the same measure.
  program.Midi()->Clear();
  SendKey(*window.btnFirst, QEvent::KeyPress, Qt::Key_Return);
  SendKey(*window.btnFirst, QEvent::KeyRelease, Qt::Key_Return);
  ASSERT_TRUE(ProcessEventsUntil([&] { return window.btnNext->isEnabled(); }));
  EXPECT_EQ(static_cast<int>(ScoreNoteOns(*program.Midi()).size()), NotesInMeasure(window, 1));
  EXPECT_EQ(firstClicks, 0);
}

TEST(PracticeWindow, ASpaceQueuedWhileTheFirstNoteStartsNeverStartsASecondChain) {
  TMainFormFixture program;
  // Mode 1 plays on through measures, so only the queued space can stop the run after measure 1.
  program.WriteOptions(
      {{QStringLiteral("trainMode"), QStringLiteral("1")}, {QStringLiteral("beatSpeed"), QStringLiteral("208")}});
  // The first note starts with the command: no count-in before it.
  program.WriteBytes(QStringLiteral("storage/optionex.dat"), "countIn:0\r\n");
  TfrmMain& window = program.Start();
  // The space waits in the queue while the play command starts the first note.
  QApplication::postEvent(&window, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " "));
  window.btnPlay->click();
  ASSERT_TRUE(ProcessEventsUntil([&] { return window.btnPlay->isEnabled(); })) << "the paused run never came to rest";
  // The queued space paused the one run after its first measure; no token sounded twice.
  const int measure1 = NotesInMeasure(window, 1);
  const auto on = ScoreNoteOns(*program.Midi());
  EXPECT_EQ(static_cast<int>(on.size()), measure1);
  EXPECT_TRUE(window.btnStop->isEnabled()) << "paused, not idle";
  const auto& notes = window.Score()->Notes;
  // This is the index of the first token of measure 2, where the paused session should wait. If no
  // token had measure 2, it would equal the number of notes.
  const int measure2 = static_cast<int>(
      std::find_if(notes.begin(), notes.end(), [](const TScoreNote& n) { return n.Measure == 2; }) - notes.begin());
  EXPECT_EQ(program.Session().CurrentNote(), measure2) << "waiting at the start of measure 2";
}

TEST(PracticeWindow, TheSoundingTokenIsHighlightedOnThePageAndTheDiagramAndRestoredAfter) {
  TMainFormFixture program;
  program.WriteOptions(
      {{QStringLiteral("trainMode"), QStringLiteral("0")}, {QStringLiteral("beatSpeed"), QStringLiteral("40")}});
  TfrmMain& window = program.Start();
  const int colour = window.Options().playingNoteColor;
  // Before anything plays, the page holds no pixel of the playing colour.
  ASSERT_EQ(CountColour(window.pbMusic->Image(), colour), 0);
  const QImage diagramBefore = window.pbHarmonica->Image();

  window.btnNextClick();
  ASSERT_TRUE(ProcessEventsUntil([&] { return CountColour(window.pbMusic->Image(), colour) > 0; }))
      << "the first token was never highlighted";
  const auto first = window.Score()->Notes.front();
  // A rest sounds no cells, and without a harmonica there is no diagram to mark. Either case skips
  // the diagram check.
  if (!first.IsRest && window.State().CurrentHarmonica) {
    EXPECT_NE(window.pbHarmonica->Image(), diagramBefore) << "its cells are marked as sounding";
  }

  window.btnModeAuto1Click();  // a mode switch ends the run and repaints without highlight
  // The predicate never holds, so events simply run until the 800 limit passes, letting the stop
  // and repaint finish.
  ProcessEventsUntil([] { return false; }, 800);
  EXPECT_EQ(CountColour(window.pbMusic->Image(), colour), 0);
  EXPECT_EQ(window.pbHarmonica->Image(), diagramBefore);
}

// ---------------------------------------------------------------- looping, tempo, reading ahead

// The page's layout at the page's width.
TPageLayout PageOf(const TfrmMain& window) {
  TPageLayout layout = window.PageLayout();
  // The page is laid out at the paint box's real width, so measure positions match what was drawn.
  layout.PageWidth = window.pbMusic->width();
  return layout;
}

// A point on measure `measure` of the page, between its staff lines.
QPoint PointIn(const TfrmMain& window, int measure) {
  const TMeasureBounds bounds = ScoreMeasureBounds(PageOf(window), window.Score()->Notes, measure);
  // The point sits halfway across the measure and two staff rows above its bottom line, which
  // places it inside the staff.
  return {(bounds.XStart + bounds.XEnd) / 2, bounds.BottomLineY - 2 * StaffRowPixels};
}

// The keys of the sounding notes of measures `measures` of the window's score, in order.
std::vector<int> KeysOf(const TfrmMain& window, std::initializer_list<int> measures) {
  std::vector<int> keys;
  for (const int measure : measures)
    for (const TScoreNote& n : window.Score()->Notes)
      if (n.Measure == measure && !n.IsRest) keys.push_back(PitchToMidi(n.Pitch, window.Score()->Tune));
  return keys;
}

TEST(PracticeWindow, AClickAndAShiftClickLoopMeasuresDrawnAsABandEscClears) {
  TMainFormFixture program;
  program.WriteOptions(
      {{QStringLiteral("trainMode"), QStringLiteral("1")}, {QStringLiteral("beatSpeed"), QStringLiteral("208")}});
  TfrmMain& window = program.Start();
  // The loop uses measures 2 and 3, so the score needs at least three.
  ASSERT_GE(window.Score()->Notes.back().Measure, 3);
  EXPECT_EQ(CountColour(window.pbMusic->Image(), LoopBandColor), 0);

  QTest::mouseClick(window.pbMusic, Qt::LeftButton, {}, PointIn(window, 2));
  // A plain click loops the single clicked measure. A shift-click then extends the range to the
  // clicked measure.
  EXPECT_EQ(program.Session().Loop(), std::optional<TMeasureRange>(TMeasureRange{2, 2}));
  QTest::mouseClick(window.pbMusic, Qt::LeftButton, Qt::ShiftModifier, PointIn(window, 3));
  EXPECT_EQ(program.Session().Loop(), std::optional<TMeasureRange>(TMeasureRange{2, 3}));
  // The band spans measures 2 and 3 of the first line.
  const TPageLayout page = PageOf(window);
  // The loop colour is unpacked the same way as in CountColour.
  const auto band = ColorBounds(window.pbMusic->Image(),
                                qRgb(LoopBandColor & 0xFF, (LoopBandColor >> 8) & 0xFF, (LoopBandColor >> 16) & 0xFF));
  ASSERT_TRUE(band.has_value());
  EXPECT_EQ(band->left(), ScoreMeasureBounds(page, window.Score()->Notes, 2).XStart);
  // QRect's right() and bottom() are inclusive, hence XEnd - 1 and LineHeight() - 1. With top() at
  // 0, the band covers the whole first line.
  EXPECT_EQ(band->right(), ScoreMeasureBounds(page, window.Score()->Notes, 3).XEnd - 1);
  EXPECT_EQ(band->top(), 0);
  EXPECT_EQ(band->bottom(), page.LineHeight() - 1);

  // Mode three plays measures 2 and 3 and then measure 2 again, until stopped.
  std::vector<int> expected = KeysOf(window, {2, 3, 2});
  window.btnPlay->click();
  // Waits until at least as many notes have sounded as one pass through 2, 3, 2 needs.
  ASSERT_TRUE(ProcessEventsUntil([&] { return ScoreNoteOns(*program.Midi()).size() >= expected.size(); }));
  window.btnStop->click();
  ASSERT_TRUE(ProcessEventsUntil([&] { return window.btnPlay->isEnabled(); }));
  std::vector<int> keys;
  for (const auto& m : ScoreNoteOns(*program.Midi())) keys.push_back(m.Data1());
  // More notes may sound before the stop takes effect, so only the first expected.size() keys are
  // compared.
  keys.resize(std::min(keys.size(), expected.size()));
  EXPECT_EQ(keys, expected);

  // Esc goes to the window itself, not to a child widget.
  SendKey(window, QEvent::KeyPress, Qt::Key_Escape);
  SendKey(window, QEvent::KeyRelease, Qt::Key_Escape);
  EXPECT_FALSE(program.Session().Loop().has_value());
  EXPECT_EQ(CountColour(window.pbMusic->Image(), LoopBandColor), 0);
  EXPECT_EQ(program.Session().CurrentNote(), 0) << "the whole score again";
}

TEST(PracticeWindow, TheToolBarTempoChangesTheScoresTempoAndStaysInStepWithTheDialog) {
  TMainFormFixture program;
  program.WriteOptions(
      {{QStringLiteral("trainMode"), QStringLiteral("1")}, {QStringLiteral("beatSpeed"), QStringLiteral("208")}});
  TfrmMain& window = program.Start();
  // The tool bar starts on the item for 208 written to the options.
  EXPECT_EQ(window.cmbTempo->count(), 12);
  EXPECT_EQ(window.cmbTempo->currentText(), QStringLiteral("最急板 (1/4 = 208)"));
  const TScorePtr before = window.Score();

  PickItem(window.cmbTempo, QStringLiteral("中板 (1/4 = 88)"));
  ASSERT_NE(window.Score(), nullptr);
  EXPECT_EQ(window.Score()->BeatSpeed, 88);
  // Only the tempo changes: the tokens are unchanged, and the session holds the same score pointer
  // as the window.
  EXPECT_EQ(window.Score()->Tokens, before->Tokens) << "the same score";
  EXPECT_EQ(program.Session().Score(), window.Score());
  EXPECT_EQ(window.Options().beatSpeed, 88);
  // 681 equals 60000 / 88 under integer division.
  EXPECT_EQ(window.Options().beatMillis, 681);
  // The new tempo is saved to the options file with CRLF endings.
  EXPECT_TRUE(program.ReadBytes(QStringLiteral("storage/option.dat")).contains("beatSpeed:88\r\n"));

  // The handler is registered before the dialog opens, because its modal loop blocks
  // btnOptionClick until OK is pressed.
  OnModal<TDlgOption>([](TDlgOption* dialog) {
    EXPECT_EQ(dialog->cmbBeatSpeed->currentText(), QStringLiteral("中板 (1/4 = 88)"));
    PickItem(dialog->cmbBeatSpeed, QStringLiteral("慢板 (1/4 = 52)"));
    dialog->btnOk->click();
  });
  window.btnOptionClick();
  // The dialog's choice flows back into the tool bar and the score.
  EXPECT_EQ(window.cmbTempo->currentText(), QStringLiteral("慢板 (1/4 = 52)"));
  EXPECT_EQ(window.Score()->BeatSpeed, 52);
}

// A view ten pixels short of two whole lines, tall enough for the first line's staff and
// the second line: the second line is in view while the first line plays.
TEST(PracticeWindow, WhilePlayingThePageShowsTheNextLineWhenTheViewCanHoldIt) {
  TMainFormFixture program;
  program.WriteOptions({{QStringLiteral("trainMode"), QStringLiteral("0")},
                        {QStringLiteral("sectV"), QStringLiteral("3")},
                        {QStringLiteral("beatSpeed"), QStringLiteral("208")}});
  TfrmMain& window = program.Start();
  const TPageLayout page = PageOf(window);
  // The target height is two full lines less 10 pixels.
  const int wanted = 2 * page.LineHeight() - 10;
  QWidget* view = window.sbMusic->viewport();
  // Window chrome around the viewport makes the first resize inexact, so the difference is
  // reapplied up to five times.
  for (int attempt = 0; attempt < 5 && view->height() != wanted; ++attempt) {
    window.resize(window.width(), window.height() + wanted - view->height());
    QApplication::processEvents();
  }
  ASSERT_EQ(view->height(), wanted);
  window.btnNextClick();
  ASSERT_TRUE(
      ProcessEventsUntil([&] { return CountColour(window.pbMusic->Image(), window.Options().playingNoteColor) > 0; }));
  const int top = window.sbMusic->verticalScrollBar()->value();
  // The top staff line lies four staff rows above the bottom line.
  const int staffTop = GetMeasureBounds(page, 1).BottomLineY - 4 * StaffRowPixels;
  // The view must begin at least one row above the sounding line's staff.
  EXPECT_LE(top, staffTop - StaffRowPixels) << "the sounding line's staff in view";
  // The view's lower edge must reach the end of the second line.
  EXPECT_GE(top + view->height(), 2 * page.LineHeight()) << "the next line in view";
}

}  // namespace
