// The listening mode in the real window, offscreen: the toggle with no sound server (it
// sits after the practice-mode buttons, stays off and says so, and changes nothing on file);
// with an input that plays in real time, the heard note live on the explorer staff and the
// diagram, and practice mode two grading the learner's repetition in the pause.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <cmath>
#include <mutex>
#include <numbers>

#include "listening/MicrophoneInput.h"
#include "listening/ListeningResults.h"
#include "tests/common/TestUtil.h"
#include "tests/ui/MainFormFixture.h"
#include "ui/ListeningView.h"
#include "ui/PaintBox.h"

using namespace qh;

namespace {

constexpr int Rate = 44100;

void NoSoundServer() {
  qputenv("PULSE_SERVER", "unix:/nonexistent/quibra-test/native");
  qputenv("PULSE_RUNTIME_PATH", "/nonexistent/quibra-test");
}

// A reed-like tone: five harmonics, 10 ms attack and release.
void AddTone(std::vector<float>& samples, std::int64_t at, std::int64_t length, double midi, float level = 0.3F) {
  const double f = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
  const std::int64_t ramp = Rate / 100;
  for (std::int64_t i = 0; i < length; ++i) {
    const std::int64_t n = at + i;
    if (n < 0 || n >= static_cast<std::int64_t>(samples.size())) continue;
    const double envelope = std::min({1.0, static_cast<double>(i) / ramp, static_cast<double>(length - i) / ramp});
    double v = 0;
    for (int h = 1; h <= 5; ++h) v += std::sin(2 * std::numbers::pi * f * h * i / Rate) / h;
    samples[static_cast<std::size_t>(n)] += static_cast<float>(level * envelope * v / 2);
  }
}

// A microphone stand-in that delivers 20 ms blocks in real time, `Lag` behind the sound (as
// a sound card does), silence unless the test has put sound at an instant of the steady clock.
class TPacedInput final : public TAudioInput {
 public:
  static constexpr std::chrono::milliseconds Lag{200};
  int SampleRate() const override { return Rate; }
  std::optional<QString> Start(TAudioSink sink) override {
    FSink = std::move(sink);
    FStart = TMidiClock::now();
    FTimer = std::make_unique<QTimer>();
    FTimer->setTimerType(Qt::PreciseTimer);
    QObject::connect(FTimer.get(), &QTimer::timeout, [this] { Deliver(); });
    FTimer->start(Rate / 50 * 1000 / Rate);
    return std::nullopt;
  }
  void Stop() override { FTimer.reset(); }
  // Sound that begins at `when`.
  void Put(TPlayInstant when, const std::vector<float>& sound) {
    const std::lock_guard lock(FMutex);
    const auto at = std::chrono::duration_cast<std::chrono::microseconds>(when - FStart).count() * Rate / 1000000;
    for (std::size_t i = 0; i < sound.size(); ++i) FSound[at + static_cast<std::int64_t>(i)] += sound[i];
  }

 private:
  void Deliver() {
    const auto heard = std::chrono::duration_cast<std::chrono::microseconds>(TMidiClock::now() - FStart - Lag).count();
    const std::int64_t until = std::max<std::int64_t>(0, heard) * Rate / 1000000;
    while (FPosition + Block <= until) {
      TAudioBlock block{FPosition, std::vector<float>(Block, 0.0F)};
      {
        const std::lock_guard lock(FMutex);
        for (auto it = FSound.lower_bound(FPosition); it != FSound.end() && it->first < FPosition + Block;)
          block.Samples[static_cast<std::size_t>(it->first - FPosition)] = it->second, it = FSound.erase(it);
      }
      FPosition += Block;
      FSink(block);
    }
  }
  static constexpr std::int64_t Block = Rate / 50;
  TAudioSink FSink;
  TPlayInstant FStart;
  std::unique_ptr<QTimer> FTimer;
  std::int64_t FPosition = 0;
  std::mutex FMutex;
  std::map<std::int64_t, float> FSound;
};

// The input the window makes, kept for the test (the window owns it on its listening thread).
struct TPacedInputHandle {
  TPacedInput* Input = nullptr;
  std::mutex Mutex;
  TListeningSession::TInputFactory Factory() {
    return [this] {
      auto input = std::make_unique<TPacedInput>();
      const std::lock_guard lock(Mutex);
      Input = input.get();
      return input;
    };
  }
};

const QRgb HeardBlue = qRgb(0, 130, 200);

}  // namespace

TEST(ListeningWindow, TheToggleFollowsThePracticeModesAndStaysOffWithoutAMicrophone) {
  NoSoundServer();
  TMainFormFixture program;
  TfrmMain& window = program.Start();
  ASSERT_TRUE(window.Listening());
  QToolButton* toggle = window.Listening()->btnListen;
  ASSERT_TRUE(toggle);
  const QList<QAction*> actions = window.ToolBar1->actions();
  int modeAt = -1, toggleAt = -1;
  for (int i = 0; i < actions.size(); ++i) {
    if (window.ToolBar1->widgetForAction(actions[i]) == window.btnModeAuto1) modeAt = i;
    if (window.ToolBar1->widgetForAction(actions[i]) == toggle) toggleAt = i;
  }
  EXPECT_EQ(toggleAt, modeAt + 1);
  EXPECT_FALSE(toggle->toolTip().isEmpty());
  EXPECT_FALSE(toggle->icon().isNull());

  const QByteArray optionsBefore = program.ReadBytes("storage/optionex.dat");
  toggle->click();
  EXPECT_FALSE(toggle->isChecked());
  EXPECT_EQ(window.StatusPanel->text(), NoMicrophoneText.toString());
  EXPECT_EQ(program.ReadBytes("storage/optionex.dat"), optionsBefore);
}

TEST(ListeningWindow, ARememberedToggleStaysRememberedWhenTheMicrophoneIsGone) {
  NoSoundServer();
  TMainFormFixture program;
  program.WriteBytes("storage/optionex.dat", "showTablature:0\r\nlistening:1\r\n");
  TfrmMain& window = program.Start();
  // The toggle is restored once the start-up is over; the failed start must not turn the
  // remembered choice off.
  QCoreApplication::processEvents();
  EXPECT_FALSE(window.Listening()->btnListen->isChecked());
  program.Quit();
  EXPECT_TRUE(program.ReadBytes("storage/optionex.dat").contains("listening:1\r\n"));
}

// The heard note lights its cells with the needle and stands on the explorer staff; when the
// sound stops both go and the diagram is as it was.
TEST(ListeningWindow, TheHeardNoteShowsLiveOnTheDiagramAndTheExplorerStaff) {
  TMainFormFixture program;
  program.WriteOptions({{QStringLiteral("harmonica"), QStringLiteral("布鲁斯-10孔-C调")}});
  TPacedInputHandle input;
  program.SetListeningInput(input.Factory());
  TfrmMain& window = program.Start();
  const THarmonica* harmonica = window.State().CurrentHarmonica.get();
  ASSERT_TRUE(harmonica);
  const QImage diagramBefore = window.pbHarmonica->Image();
  window.Listening()->btnListen->click();
  ASSERT_TRUE(window.Listening()->btnListen->isChecked());
  ASSERT_TRUE(input.Input);

  std::vector<float> tone(Rate * 8 / 10, 0.0F);
  AddTone(tone, 0, static_cast<std::int64_t>(tone.size()), 67.2);  // g1, 20 cents sharp
  input.Input->Put(TMidiClock::now() + std::chrono::milliseconds(100), tone);
  ASSERT_TRUE(ProcessEventsUntil([&] { return window.HeardNote() == 67; }, 10000));
  const QImage diagram = window.pbHarmonica->Image();
  int inCells = 0;
  for (const auto [row, hole] : harmonica->MidiCells(67)) {
    const QRect cell = harmonica->CellRect(row, hole);
    const int blue = CountColor(diagram, HeardBlue, cell);
    EXPECT_GT(blue, 0);
    inCells += blue;
    // The needle leans right of the centre: the note is sharp.
    const int centre = cell.left() + cell.width() / 2;
    EXPECT_EQ(diagram.pixel(centre + 2, cell.bottom()), qRgb(255, 255, 255));
    EXPECT_NE(diagram.pixel(centre - 2, cell.bottom()), qRgb(255, 255, 255));
  }
  EXPECT_GT(inCells, 0);
  EXPECT_EQ(CountColor(diagram, HeardBlue), inCells);
  EXPECT_GT(CountColor(window.pbMusic2->Image(), HeardBlue), 0);

  ASSERT_TRUE(ProcessEventsUntil([&] { return !window.HeardNote(); }, 10000));
  EXPECT_EQ(window.pbHarmonica->Image(), diagramBefore);
  EXPECT_EQ(CountColor(window.pbMusic2->Image(), HeardBlue), 0);
}

// Practice mode two end to end: the learner repeats the first measure in the pause, on the
// beat, through an input 200 ms late (the calibrated latency on file says so), the first note
// a semitone too high. That note is marked wrong (red on the page), every other right
// (green), the status bar counts them and results.dat has the measure.
TEST(ListeningWindow, ModeTwoGradesTheRepetitionInThePause) {
  TMainFormFixture program;
  program.WriteOptions({{QStringLiteral("trainMode"), QStringLiteral("2")},
                        {QStringLiteral("metronomeEnable"), QStringLiteral("0")}});
  program.WriteBytes("storage/optionex.dat", "listening:1\r\nlisteningLatency:200\r\n");
  TPacedInputHandle input;
  program.SetListeningInput(input.Factory());
  TfrmMain& window = program.Start();
  ASSERT_TRUE(ProcessEventsUntil([&] { return window.Listening()->btnListen->isChecked(); }, 5000));
  ASSERT_TRUE(input.Input);
  const TNotesGenerator* generator = window.GetGenerator();
  ASSERT_TRUE(generator);
  const auto& notes = generator->GetScoreNotes();
  int last = 0;  // one past the first measure
  while (last < static_cast<int>(notes.size()) && notes[static_cast<std::size_t>(last)].Measure == notes[0].Measure) ++last;
  const TScoreTimelineSettings grid{.BeatMillis = static_cast<std::uint32_t>(window.Options().beatMillis),
                                    .BeatsInSect = generator->GetBeatsInSect(), .BeatUnit = generator->GetOneBeatLength(),
                                    .Tune = window.Options().tune, .Click = false};
  const std::vector<TWrittenNote> written = WrittenNotes(generator->GetNotes(), grid, Rate, 0, last);
  ASSERT_FALSE(written.empty());
  std::vector<float> take(static_cast<std::size_t>(written.back().Onset + written.back().Length + Rate / 10), 0.0F);
  for (const TWrittenNote& w : written) AddTone(take, w.Onset, w.Length * 9 / 10, w.Midi + (w.Tag == written[0].Tag ? 1 : 0));

  // The learner starts on the first beat of the pause: a measure after the demonstration's first beat.
  const TPlayTime measure = ScoreTimeline(generator->GetNotes(), grid, 0, last).End;
  bool put = false;
  QObject::connect(window.GetPlayer(), &TPlayer::NoteStarted, [&](TRunId, int, TPlayInstant idealOnset, TPlayInstant) {
    if (!std::exchange(put, true)) input.Input->Put(idealOnset + measure, take);
  });
  window.btnPlayClick();
  const auto graded = [&] {
    const auto& marks = window.Listening()->Control().Marks();
    return std::ranges::all_of(written, [&](const TWrittenNote& w) { return marks.contains(w.Tag); });
  };
  ASSERT_TRUE(ProcessEventsUntil(graded, 30000));
  for (const TWrittenNote& w : written) {
    const TNoteGrade& grade = window.Listening()->Control().Marks().at(w.Tag);
    EXPECT_EQ(grade.Mark, w.Tag == written[0].Tag ? TNoteMark::Wrong : TNoteMark::Right) << "token " << w.Tag << " " << NoteMarkName(grade.Mark).toStdString()
                                            << " " << grade.TimingMillis << " ms " << grade.Cents << " cents, written "
                                            << w.Midi << " heard " << grade.HeardMidi;
  }
  const int n = static_cast<int>(written.size());
  EXPECT_TRUE(window.StatusPanel->text().startsWith(QStringLiteral("听音：音符正确 %1/%2").arg(n - 1).arg(n)))
      << window.StatusPanel->text().toStdString();
  EXPECT_GT(CountColor(window.pbMusic->Image(), qRgb(0xE0, 0, 0)), 0);  // the wrong note's head
  EXPECT_EQ(CountColor(window.pbMusic->Image(), qRgb(0, 160, 0)) > 0, n > 1);  // the right ones
  EXPECT_FALSE(program.ReadBytes("storage/results.dat").isEmpty());
  // Stopping ends the run: its summary in shares.
  window.btnStopClick();
  ASSERT_TRUE(ProcessEventsUntil([&] { return window.StatusPanel->text().startsWith(QStringLiteral("听音总结")); }, 5000))
      << window.StatusPanel->text().toStdString();
  EXPECT_TRUE(window.StatusPanel->text().startsWith(QStringLiteral("听音总结：音符正确 %1/%2（").arg(n - 1).arg(n)));
}

// Practice mode one: after the measure's demonstration the learner takes a second before
// playing; the timing counts from the first note, so every note is right.
TEST(ListeningWindow, ModeOneGradesARepetitionThatStartsLate) {
  TMainFormFixture program;
  program.WriteOptions({{QStringLiteral("trainMode"), QStringLiteral("0")},
                        {QStringLiteral("metronomeEnable"), QStringLiteral("0")}});
  program.WriteBytes("storage/optionex.dat", "listening:1\r\nlisteningLatency:200\r\n");
  TPacedInputHandle input;
  program.SetListeningInput(input.Factory());
  TfrmMain& window = program.Start();
  ASSERT_TRUE(ProcessEventsUntil([&] { return window.Listening()->btnListen->isChecked(); }, 5000));
  const TNotesGenerator* generator = window.GetGenerator();
  ASSERT_TRUE(generator);
  const auto& notes = generator->GetScoreNotes();
  int last = 0;
  while (last < static_cast<int>(notes.size()) && notes[static_cast<std::size_t>(last)].Measure == notes[0].Measure) ++last;
  const TScoreTimelineSettings grid{.BeatMillis = static_cast<std::uint32_t>(window.Options().beatMillis),
                                    .BeatsInSect = generator->GetBeatsInSect(), .BeatUnit = generator->GetOneBeatLength(),
                                    .Tune = window.Options().tune, .Click = false};
  const std::vector<TWrittenNote> written = WrittenNotes(generator->GetNotes(), grid, Rate, 0, last);
  ASSERT_FALSE(written.empty());
  std::vector<float> take(static_cast<std::size_t>(written.back().Onset + written.back().Length + Rate / 10), 0.0F);
  for (const TWrittenNote& w : written) AddTone(take, w.Onset - written[0].Onset, w.Length * 9 / 10, w.Midi);
  const TPlayTime measure = ScoreTimeline(generator->GetNotes(), grid, 0, last).End;
  bool put = false;
  QObject::connect(window.GetPlayer(), &TPlayer::NoteStarted, [&](TRunId, int, TPlayInstant idealOnset, TPlayInstant) {
    if (!std::exchange(put, true)) input.Input->Put(idealOnset + measure + std::chrono::milliseconds(1000), take);
  });
  window.btnPlayClick();
  const auto graded = [&] {
    const auto& marks = window.Listening()->Control().Marks();
    return std::ranges::all_of(written, [&](const TWrittenNote& w) { return marks.contains(w.Tag); });
  };
  ASSERT_TRUE(ProcessEventsUntil(graded, 30000));
  for (const TWrittenNote& w : written) {
    const TNoteGrade& grade = window.Listening()->Control().Marks().at(w.Tag);
    EXPECT_EQ(grade.Mark, TNoteMark::Right) << "token " << w.Tag << " " << NoteMarkName(grade.Mark).toStdString() << " "
                                            << grade.TimingMillis << " ms " << grade.Cents << " cents";
  }
}

// The calibration from the listening menu: the program's clicks come back through the room
// 150 ms late, on top of the input's own 200 ms; the latency measured is stored and the
// microphone, off before, is off again. Without a sound coming back it fails and keeps the old value.
TEST(ListeningWindow, TheCalibrationMeasuresTheLatencyAndStoresIt) {
  for (const bool echo : {true, false}) {
    SCOPED_TRACE(echo ? "clicks heard" : "silence");
    TMainFormFixture program;
    program.WriteBytes("storage/optionex.dat", "listening:0\r\nlisteningLatency:40\r\n");
    TPacedInputHandle input;
    program.SetListeningInput(input.Factory());
    TfrmMain& window = program.Start();
    TListeningView& view = *window.Listening();
    EXPECT_EQ(view.btnListen->menu(), view.pmListen);
    view.miCalibrate->trigger();
    ASSERT_TRUE(input.Input);
    EXPECT_TRUE(window.StatusPanel->text().startsWith(QStringLiteral("正在校准延迟")));

    std::vector<float> click(Rate / 25, 0.0F);
    for (std::size_t i = 0; i < click.size(); ++i)
      click[i] = static_cast<float>(0.5 * std::exp(-static_cast<double>(i) / (Rate / 200)) * std::sin(0.13 * i) *
                                    ((i * 7919) % 13 < 6 ? 1 : -1));
    std::size_t seen = 0;
    int clicks = 0;
    const auto done = [&] {
      const auto messages = program.Midi()->Messages();
      for (; seen < messages.size(); ++seen) {
        const TRecordedMidiMessage& m = messages[seen];
        if (m.Status() != (0x90 | MetronomeChannel) || m.Data2() == 0) continue;
        ++clicks;
        if (echo) input.Input->Put(m.Time + std::chrono::milliseconds(150), click);
      }
      return !window.StatusPanel->text().startsWith(QStringLiteral("正在校准延迟"));
    };
    ASSERT_TRUE(ProcessEventsUntil(done, 20000));
    EXPECT_EQ(clicks, TListeningView::CalibrationClicks);
    EXPECT_FALSE(view.btnListen->isChecked());
    EXPECT_FALSE(view.Control().IsListening());
    const QByteArray file = program.ReadBytes("storage/optionex.dat");
    if (echo) {
      EXPECT_NEAR(window.State().ExtraOptions.listeningLatency, 350, 15) << window.StatusPanel->text().toStdString();
      EXPECT_TRUE(file.contains(QByteArray("listeningLatency:") +
                                QByteArray::number(window.State().ExtraOptions.listeningLatency) + "\r\n"));
      EXPECT_TRUE(window.StatusPanel->text().startsWith(QStringLiteral("延迟校准完成")));
    } else {
      EXPECT_EQ(window.State().ExtraOptions.listeningLatency, 40);
      EXPECT_TRUE(file.contains("listeningLatency:40\r\n"));
      EXPECT_TRUE(window.StatusPanel->text().startsWith(QStringLiteral("延迟校准没有成功")));
    }
  }
}
