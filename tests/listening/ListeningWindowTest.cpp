// The listening mode in the real window, offscreen: the toggle with no sound server (it
// sits after the practice-mode buttons, stays off and says so, and changes nothing on file);
// with an input that plays in real time, the heard note live on the explorer staff and the
// diagram, and practice mode two grading the learner's repetition in the pause.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <atomic>
#include <cmath>
#include <functional>
#include <string>

#include "listening/ListeningResults.h"
#include "listening/MicrophoneInput.h"
#include "listening/ScheduledAudioInput.h"
#include "session/PracticeSession.h"
#include "settings/ExtraOptions.h"
#include "tests/common/TestUtil.h"
#include "tests/ui/MainFormFixture.h"
#include "ui/ExplorerView.h"
#include "ui/HarmonicaView.h"
#include "ui/ListeningView.h"
#include "ui/PaintBox.h"
#include "ui/ScoreView.h"

using namespace qh;

namespace {

constexpr int Rate = 44100;
// The input delivers its sound this late (the latency on file for the grading tests).
constexpr std::chrono::milliseconds InputLag{200};

void NoSoundServer() {
  qputenv("PULSE_SERVER", "unix:/nonexistent/quibra-test/native");
  qputenv("PULSE_RUNTIME_PATH", "/nonexistent/quibra-test");
}

void AddTone(std::vector<float>& samples, std::int64_t at, std::int64_t length, double midi) {
  AddReedTone(samples, Rate, at, length, midi);
}

// The input the window makes, kept for the test (the window owns it on its listening thread).
// The input the listening thread makes; the window thread waits for it (the microphone opens
// without the window waiting).
struct TInputHandle {
  std::atomic<TScheduledAudioInput*> Input = nullptr;
  TListeningSession::TInputFactory Factory() {
    return [this] {
      auto input = std::make_unique<TScheduledAudioInput>(Rate, InputLag);
      Input = input.get();
      return input;
    };
  }
  bool Made() {
    return ProcessEventsUntil([&] { return Input.load() != nullptr; }, 5000);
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
  ASSERT_TRUE(ProcessEventsUntil([&] { return window.StatusPanel->text() == NoMicrophoneText(); }));
  EXPECT_FALSE(toggle->isChecked());
  EXPECT_EQ(program.ReadBytes("storage/optionex.dat"), optionsBefore);
}

TEST(ListeningWindow, ARememberedToggleStaysRememberedWhenTheMicrophoneIsGone) {
  NoSoundServer();
  TMainFormFixture program;
  program.WriteBytes("storage/optionex.dat", "showTablature:0\r\nlistening:1\r\n");
  TfrmMain& window = program.Start();
  // The toggle is restored once the start-up is over; the failed start must not turn the
  // remembered choice off.
  ASSERT_TRUE(ProcessEventsUntil([&] { return window.StatusPanel->text() == NoMicrophoneText(); }));
  EXPECT_FALSE(window.Listening()->btnListen->isChecked());
  program.Quit();
  EXPECT_TRUE(program.ReadBytes("storage/optionex.dat").contains("listening:1\r\n"));
}

// After a failed attempt (no microphone yet), a successful one takes the failure's notice
// off the status bar.
TEST(ListeningWindow, ASuccessfulStartClearsTheNoticeOfAFailedOne) {
  TMainFormFixture program;
  std::atomic<int> attempts = 0;
  program.SetListeningInput([&attempts]() -> std::unique_ptr<TAudioInput> {
    if (attempts++ == 0) return nullptr;
    return std::make_unique<TScheduledAudioInput>(Rate, InputLag);
  });
  TfrmMain& window = program.Start();
  QToolButton* toggle = window.Listening()->btnListen;
  toggle->click();
  ASSERT_TRUE(ProcessEventsUntil([&] { return window.StatusPanel->text() == NoMicrophoneText(); }));
  EXPECT_FALSE(toggle->isChecked());
  toggle->click();
  ASSERT_TRUE(ProcessEventsUntil([&] {
    return attempts == 2 && program.Session().IsListening() && toggle->isChecked() &&
           window.StatusPanel->text().isEmpty();
  }));
  EXPECT_TRUE(program.ReadBytes("storage/optionex.dat").contains("listening:1\r\n"));
}

// The heard note lights its cells with the needle and stands on the explorer staff; when the
// sound stops both go and the diagram is as it was.
TEST(ListeningWindow, TheHeardNoteShowsLiveOnTheDiagramAndTheExplorerStaff) {
  TMainFormFixture program;
  program.WriteOptions({{QStringLiteral("harmonica"), QStringLiteral("布鲁斯-10孔-C调")}});
  TInputHandle input;
  program.SetListeningInput(input.Factory());
  TfrmMain& window = program.Start();
  const THarmonica* harmonica = window.State().CurrentHarmonica.get();
  ASSERT_TRUE(harmonica);
  const QImage diagramBefore = window.pbHarmonica->Image();
  bool running = false;
  QObject::connect(&program.Session(), &TPracticeSession::ListeningChanged, [&](bool on) { running = on; });
  window.Listening()->btnListen->click();
  ASSERT_TRUE(window.Listening()->btnListen->isChecked());
  ASSERT_TRUE(ProcessEventsUntil([&] { return running; })) << "the microphone never ran";

  std::vector<float> tone(Rate * 8 / 10, 0.0F);
  AddTone(tone, 0, static_cast<std::int64_t>(tone.size()), 67.2);  // g1, 20 cents sharp
  input.Input.load()->Put(TMidiClock::now() + std::chrono::milliseconds(100), tone);
  ASSERT_TRUE(ProcessEventsUntil([&] { return window.pbMusic2->Heard() == 67; }, 10000));
  const QImage diagram = window.pbHarmonica->Image();
  int inCells = 0;
  for (const auto [row, hole] : harmonica->MidiCells(67)) {
    const QRect cell = window.pbHarmonica->Layout().CellRect(row, hole);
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

  ASSERT_TRUE(ProcessEventsUntil([&] { return !window.pbMusic2->Heard(); }, 10000));
  EXPECT_EQ(window.pbHarmonica->Image(), diagramBefore);
  EXPECT_EQ(CountColor(window.pbMusic2->Image(), HeardBlue), 0);
}

// A window in a practice mode with listening on (the input 200 ms late, the calibrated
// latency on file saying so) and the metronome off, and the first measure of its score.
class TListeningPractice {
 public:
  explicit TListeningPractice(TTrainMode trainMode) {
    Program.WriteOptions({{QStringLiteral("trainMode"), QString::number(TrainModeCode(trainMode))},
                          {QStringLiteral("metronomeEnable"), QStringLiteral("0")}});
    Program.WriteBytes("storage/optionex.dat", "listening:1\r\nlisteningLatency:200\r\n");
    Program.SetListeningInput(Input.Factory());
    Window = &Program.Start();
  }

  // Waits for the microphone and takes the first measure of the score.
  bool Ready() {
    if (!ProcessEventsUntil([&] { return Window->Listening()->btnListen->isChecked(); }, 5000) || !Input.Made())
      return false;
    const TScorePtr score = Window->Score();
    if (!score || !score->HasToken(0)) return false;
    const int last = score->MeasureRange(0).second;
    const TScoreTimelineSettings grid = ScoreGrid(*score);
    Written = WrittenNotes(score->Tokens, grid, Rate, 0, last);
    Measure = ScoreTimeline(score->Tokens, grid, 0, last).End;
    return !Written.empty();
  }

  // The learner's repetition from the measure's first beat: every written note in its place,
  // 90 % of its length, at the pitch `midi` gives it.
  std::vector<float> Take(const std::function<double(const TWrittenNote&)>& midi) const {
    std::vector<float> take(static_cast<std::size_t>(Written.back().Onset + Written.back().Length + Rate / 10), 0.0F);
    for (const TWrittenNote& w : Written) AddTone(take, w.Onset, w.Length * 9 / 10, midi(w));
    return take;
  }

  // Starts the demonstration; the learner plays `take` `delay` after its first measure ends
  // (the first beat of mode two's pause), and the grade of every note is waited for.
  bool PlayAndGrade(const std::vector<float>& take, std::chrono::milliseconds delay) {
    // The first report of the run is the first token's: the demonstration's first beat.
    QObject::connect(&Program.Session().Player(), &TPlayer::NoteStarted, Window,
                     [this, take, delay](TRunId, int, TPlayInstant onset, TPlayInstant) {
                       if (!std::exchange(FPut, true)) Input.Input.load()->Put(onset + Measure + delay, take);
                     });
    Window->btnPlayClick();
    return ProcessEventsUntil(
        [&] {
          const auto& marks = Program.Session().Marks();
          return std::ranges::all_of(Written, [&](const TWrittenNote& w) { return marks.contains(w.Tag); });
        },
        30000);
  }

  const TNoteGrade& Grade(const TWrittenNote& w) const { return Program.Session().Marks().at(w.Tag); }

  TMainFormFixture Program;
  TInputHandle Input;
  TfrmMain* Window = nullptr;
  std::vector<TWrittenNote> Written;
  TPlayTime Measure{};

 private:
  bool FPut = false;
};

std::string Describe(const TNoteGrade& grade) {
  return "token " + std::to_string(grade.Written.Tag) + " written " + std::to_string(grade.Written.Midi) + ": " +
         NoteMarkName(grade.Mark).toStdString() + ", heard " + std::to_string(grade.HeardMidi) + " " +
         std::to_string(grade.Cents) + " cents " + std::to_string(grade.TimingMillis) + " ms";
}

// Practice mode two end to end: the learner repeats the first measure in the pause, on the
// beat, the first note a semitone too high. That note is marked wrong (red on the page),
// every other right (green), the status bar counts them, results.dat has the measure, and
// stopping gives the run's summary.
TEST(ListeningWindow, ModeTwoGradesTheRepetitionInThePause) {
  TListeningPractice practice(TTrainMode::Auto2);
  ASSERT_TRUE(practice.Ready());
  const int wrongTag = practice.Written[0].Tag;
  const auto take = practice.Take([&](const TWrittenNote& w) { return w.Midi + (w.Tag == wrongTag ? 1 : 0); });
  ASSERT_TRUE(practice.PlayAndGrade(take, std::chrono::milliseconds(0)));
  for (const TWrittenNote& w : practice.Written)
    EXPECT_EQ(practice.Grade(w).Mark, w.Tag == wrongTag ? TNoteMark::Wrong : TNoteMark::Right)
        << Describe(practice.Grade(w));
  TfrmMain& window = *practice.Window;
  const int n = static_cast<int>(practice.Written.size());
  EXPECT_TRUE(window.StatusPanel->text().startsWith(QStringLiteral("听音：音符正确 %1/%2").arg(n - 1).arg(n)))
      << window.StatusPanel->text().toStdString();
  EXPECT_GT(CountColor(window.pbMusic->Image(), qRgb(0xE0, 0, 0)), 0);         // the wrong note
  EXPECT_EQ(CountColor(window.pbMusic->Image(), qRgb(0, 160, 0)) > 0, n > 1);  // the right ones
  EXPECT_TRUE(ProcessEventsUntil([&] { return !practice.Program.ReadBytes("storage/results.dat").isEmpty(); }));
  window.btnStopClick();
  ASSERT_TRUE(
      ProcessEventsUntil([&] { return window.StatusPanel->text().startsWith(QStringLiteral("听音总结")); }, 5000))
      << window.StatusPanel->text().toStdString();
  EXPECT_TRUE(window.StatusPanel->text().startsWith(QStringLiteral("听音总结：音符正确 %1/%2（").arg(n - 1).arg(n)));
}

// A stop in mode two's pause: the learner never got to play the measure, so nothing is
// graded, stored or counted.
TEST(ListeningWindow, AStopInModeTwosPauseGradesNothing) {
  TListeningPractice practice(TTrainMode::Auto2);
  ASSERT_TRUE(practice.Ready());
  TfrmMain& window = *practice.Window;
  TPracticeSession& session = practice.Program.Session();
  const int last = session.Score()->MeasureRange(0).second - 1;
  bool stopped = false;
  QObject::connect(&session, &TPracticeSession::TokenShown, &window, [&](int token, bool sounding) {
    if (token == last && !sounding && !std::exchange(stopped, true)) window.btnStopClick();
  });
  window.btnPlayClick();
  ASSERT_TRUE(ProcessEventsUntil([&] { return stopped && window.btnPlay->isEnabled(); }, 30000));
  // Longer than a grade of the measure would take to come.
  ProcessEventsUntil([] { return false; }, 1500);
  EXPECT_TRUE(session.Marks().empty());
  EXPECT_TRUE(practice.Program.ReadBytes("storage/results.dat").isEmpty());
  EXPECT_FALSE(window.StatusPanel->text().startsWith(QStringLiteral("听音")))
      << window.StatusPanel->text().toStdString();
}

// Practice mode one: after the measure's demonstration the learner takes a second before
// playing; the timing counts from the first note, so every note is right.
TEST(ListeningWindow, ModeOneGradesARepetitionThatStartsLate) {
  TListeningPractice practice(TTrainMode::Manual);
  ASSERT_TRUE(practice.Ready());
  ASSERT_TRUE(practice.PlayAndGrade(practice.Take([](const TWrittenNote& w) { return w.Midi; }),
                                    std::chrono::milliseconds(1000)));
  for (const TWrittenNote& w : practice.Written)
    EXPECT_EQ(practice.Grade(w).Mark, TNoteMark::Right) << Describe(practice.Grade(w));
}

// The calibration from the listening menu: the program's clicks come back through the room
// 150 ms late, on top of the input's own 200 ms; the latency measured is stored and the
// microphone, off before, is off again. Without a sound coming back it fails and keeps the old value.
TEST(ListeningWindow, TheCalibrationMeasuresTheLatencyAndStoresIt) {
  for (const bool echo : {true, false}) {
    SCOPED_TRACE(echo ? "clicks heard" : "silence");
    TMainFormFixture program;
    program.WriteBytes("storage/optionex.dat", "listening:0\r\nlisteningLatency:40\r\n");
    TInputHandle input;
    program.SetListeningInput(input.Factory());
    TfrmMain& window = program.Start();
    TListeningView& view = *window.Listening();
    EXPECT_EQ(view.btnListen->menu(), view.pmListen);
    view.miCalibrate->trigger();
    ASSERT_TRUE(input.Made());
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
        if (echo) input.Input.load()->Put(m.Time + std::chrono::milliseconds(150), click);
      }
      return !window.StatusPanel->text().startsWith(QStringLiteral("正在校准延迟"));
    };
    ASSERT_TRUE(ProcessEventsUntil(done, 20000));
    EXPECT_EQ(clicks, TPracticeSession::CalibrationClicks);
    EXPECT_FALSE(view.btnListen->isChecked());
    EXPECT_FALSE(program.Session().IsListening());
    const QByteArray file = program.ReadBytes("storage/optionex.dat");
    if (echo) {
      EXPECT_NEAR(window.State().ExtraOptions.listeningLatency, InputLag.count() + 150, 15)
          << window.StatusPanel->text().toStdString();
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

TEST(ListeningWindow, MarkLabelsNameWhatWasWrong) {
  const auto grade = [](TNoteMark mark, int heardMidi = 0, double cents = 0) {
    TNoteGrade g;
    g.Mark = mark;
    g.HeardMidi = heardMidi;
    g.Cents = cents;
    return g;
  };
  const struct {
    TNoteGrade Grade;
    int Tune;
    QString Label;
  } cases[] = {
      {grade(TNoteMark::Right, 67), 0, ""},
      {grade(TNoteMark::OutOfTune, 67, 38.4), 0, "+38"},
      {grade(TNoteMark::OutOfTune, 67, -31.6), 0, "-32"},
      {grade(TNoteMark::Early), 0, "早"},
      {grade(TNoteMark::Late), 0, "晚"},
      {grade(TNoteMark::Wrong, 78), 0, "#f2"},   // sharps in C and sharp keys
      {grade(TNoteMark::Wrong, 70), -2, "bb1"},  // flats in flat keys
      {grade(TNoteMark::Wrong, 72), 0, "c2"},
      {grade(TNoteMark::Missed), 0, "漏"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ListeningMarkLabel(c.Grade, c.Tune), c.Label)
        << NoteMarkName(c.Grade.Mark).toStdString() << " " << c.Tune;
}

// Turning the microphone off during a calibration ends it: its clicks stop, no result comes,
// and the next calibration runs.
TEST(ListeningWindow, TurningListeningOffEndsACalibration) {
  TMainFormFixture program;
  TInputHandle input;
  program.SetListeningInput(input.Factory());
  TfrmMain& window = program.Start();
  TListeningView& view = *window.Listening();
  view.btnListen->click();
  ASSERT_TRUE(view.btnListen->isChecked());
  view.miCalibrate->trigger();
  EXPECT_TRUE(window.StatusPanel->text().startsWith(QStringLiteral("正在校准延迟")));
  view.btnListen->click();
  EXPECT_FALSE(program.Session().IsListening());
  window.StatusPanel->clear();
  ProcessEventsUntil([] { return false; }, 500);
  EXPECT_TRUE(window.StatusPanel->text().isEmpty()) << window.StatusPanel->text().toStdString();
  view.miCalibrate->trigger();
  EXPECT_TRUE(window.StatusPanel->text().startsWith(QStringLiteral("正在校准延迟")));
}

// The tuning the listening measures is stored with the harmonica it was measured on: a
// restart with that harmonica starts from it, a restart with another from nothing.
TEST(ListeningWindow, AStoredTuningIsUsedAfterARestartForTheSameHarmonicaOnly) {
  NoSoundServer();
  TMainFormFixture program;
  const QString first = QStringLiteral("半音阶-16孔-C调"), other = QStringLiteral("布鲁斯-10孔-C调");
  program.WriteOptions({{QStringLiteral("harmonica"), first}});
  TfrmMain& window = program.Start();
  EXPECT_FALSE(program.Session().Listening().TuningCents());  // nothing stored yet
  emit program.Session().Listening().TuningMeasured(27.6);
  const auto onFile = [&program] {
    TExtraOptions options;
    LoadExtraOptions(options, program.Path(QStringLiteral(".")));
    return std::pair{options.listeningTuning, options.listeningTuningHarmonica};
  };
  EXPECT_EQ(onFile(), std::pair(28, first));
  EXPECT_EQ(window.State().ExtraOptions.listeningTuning, 28);
  program.Quit();

  program.Start();
  ASSERT_TRUE(ProcessEventsUntil([&] { return program.Session().Listening().TuningCents().has_value(); }, 5000));
  EXPECT_EQ(*program.Session().Listening().TuningCents(), 28.0);
  program.Quit();

  program.WriteOptions({{QStringLiteral("harmonica"), other}});
  program.Start();
  EXPECT_EQ(program.Window().State().GlobalOption.harmonica, other);
  ProcessEventsUntil([] { return false; }, 300);  // the start-up's last steps
  EXPECT_FALSE(program.Session().Listening().TuningCents());
  // The other harmonica's own tuning replaces the first's on file.
  emit program.Session().Listening().TuningMeasured(-12.2);
  EXPECT_EQ(onFile(), std::pair(-12, other));
}
