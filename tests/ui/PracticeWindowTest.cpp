// The practice controller in the real window: keys, buttons, the highlight on the page and
// the diagram, and the demonstration reaching the recording output.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QToolButton>

#include <algorithm>

#include "tests/common/TestUtil.h"
#include "tests/ui/MainFormFixture.h"
#include "ui/HarmonicaView.h"
#include "ui/PaintBox.h"

using namespace qh;

namespace {

// Pixels of a colour of the data files (0x00BBGGRR) in an image.
int CountColour(const QImage& image, int colour) {
  return CountColor(image, qRgb(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
}

// Note-ons of the score's channel.
std::vector<TRecordedMidiMessage> ScoreNoteOns(const TRecordingMidiOutput& midi) {
  std::vector<TRecordedMidiMessage> on;
  for (const auto& m : midi.Messages())
    if (m.Status() == NoteOnStatus && m.Data2() > 0) on.push_back(m);
  return on;
}

// Sounding tokens of measure `measure` of the window's score.
int NotesInMeasure(const TfrmMain& window, int measure) {
  const auto& notes = window.Score()->Notes;
  return static_cast<int>(std::count_if(notes.begin(), notes.end(),
                                        [&](const TScoreNote& n) { return n.Measure == measure && !n.IsRest; }));
}

void SendKey(QWidget& target, QEvent::Type type, int key) {
  QKeyEvent event(type, key, Qt::NoModifier, key == Qt::Key_Space ? QStringLiteral(" ") : QString());
  QApplication::sendEvent(&target, &event);
}

TEST(PracticeWindow, SpaceOnAFocusedToolButtonPlaysOneMeasureAndNeverClicksTheButton) {
  TMainFormFixture program;
  program.WriteOptions(
      {{QStringLiteral("trainMode"), QStringLiteral("0")}, {QStringLiteral("beatSpeed"), QStringLiteral("208")}});
  TfrmMain& window = program.Start();
  window.btnFirst->setFocus();
  int firstClicks = 0;
  QObject::connect(window.btnFirst, &QToolButton::clicked, [&] { ++firstClicks; });

  SendKey(*window.btnFirst, QEvent::KeyPress, Qt::Key_Space);
  SendKey(*window.btnFirst, QEvent::KeyRelease, Qt::Key_Space);
  EXPECT_EQ(firstClicks, 0) << "the focused button must not take the space itself";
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
  program.WriteOptions(
      {{QStringLiteral("trainMode"), QStringLiteral("1")}, {QStringLiteral("beatSpeed"), QStringLiteral("208")}});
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
  ASSERT_EQ(CountColour(window.pbMusic->Image(), colour), 0);
  const QImage diagramBefore = window.pbHarmonica->Image();

  window.btnNextClick();
  ASSERT_TRUE(ProcessEventsUntil([&] { return CountColour(window.pbMusic->Image(), colour) > 0; }))
      << "the first token was never highlighted";
  const auto first = window.Score()->Notes.front();
  if (!first.IsRest && window.State().CurrentHarmonica) {
    EXPECT_NE(window.pbHarmonica->Image(), diagramBefore) << "its cells are marked as sounding";
  }

  window.btnModeAuto1Click();  // a mode switch ends the run and repaints without highlight
  ProcessEventsUntil([] { return false; }, 800);
  EXPECT_EQ(CountColour(window.pbMusic->Image(), colour), 0);
  EXPECT_EQ(window.pbHarmonica->Image(), diagramBefore);
}

}  // namespace
