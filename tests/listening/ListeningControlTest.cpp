// The window's listening mode without widgets: a repetition graded into marks, the results
// file and the status text; the live pitch; marks cleared by a new score or a replay.
#include <gtest/gtest.h>

#include <atomic>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include "ListeningTestUtil.h"
#include "listening/ListeningControl.h"
#include "listening/ListeningResults.h"
#include "settings/TextFile.h"
#include "tests/common/TestUtil.h"

using namespace qh;

namespace {

bool WaitFor(const std::function<bool()>& done, int millis = 10000) {
  QDeadlineTimer deadline(millis);
  while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

// A recording handed over at once, just after the input started (as a burst of blocks).
// In one block, the stream's instants are known to within the burst's delay; in many, the
// later blocks arrive as late as the analysis of the earlier ones takes.
class TBurstInput final : public TAudioInput {
 public:
  explicit TBurstInput(TAudioBuffer audio, int blockSize = 2205) : FAudio(std::move(audio)), FBlockSize(blockSize) {}
  int SampleRate() const override { return FAudio.SampleRate; }
  std::optional<QString> Start(TAudioSink sink) override {
    QTimer::singleShot(0, [this, sink] { TBufferAudioInput(FAudio, FBlockSize).Start(sink); });
    return std::nullopt;
  }
  void Stop() override {}

 private:
  TAudioBuffer FAudio;
  int FBlockSize;
};

// A recording handed over in parts: the first at once when the input starts, each further
// one when the test asks (DeliverNext), so that what a request is served with is only the
// stream heard so far, as with a microphone. Each part is one block: a part handed over
// at once fixes the stream's instants to within the delay of its delivery.
class TSteppedInput final : public TAudioInput {
 public:
  TSteppedInput(TAudioBuffer audio, std::vector<std::int64_t> partEnds)
      : FAudio(std::move(audio)), FPartEnds(std::move(partEnds)) {}
  int SampleRate() const override { return FAudio.SampleRate; }
  std::optional<QString> Start(TAudioSink sink) override {
    FSink = std::move(sink);
    FContext = std::make_unique<QObject>();  // on the listening thread, as Start is
    DeliverNext();
    return std::nullopt;
  }
  void Stop() override { FContext.reset(); }
  // Safe from any thread once the input has started.
  void DeliverNext() {
    QMetaObject::invokeMethod(
        FContext.get(),
        [this] {
          if (FPart >= FPartEnds.size()) return;
          TAudioBlock block;
          block.Position = FDelivered;
          block.Samples.assign(FAudio.Samples.begin() + FDelivered, FAudio.Samples.begin() + FPartEnds[FPart]);
          FDelivered = FPartEnds[FPart++];
          FSink(block);
        },
        Qt::QueuedConnection);
  }

 private:
  TAudioBuffer FAudio;
  std::vector<std::int64_t> FPartEnds;
  std::size_t FPart = 0;
  std::int64_t FDelivered = 0;
  TAudioSink FSink;
  std::unique_ptr<QObject> FContext;
};

}  // namespace

TEST(ListeningControl, ARepetitionIsGradedIntoMarksTheResultsFileAndTheStatusBar) {
  const auto synth = SynthWithFont(QStringLiteral("MuseScore_General"));
  ASSERT_TRUE(synth);
  const QStringList tokens{"c1,4", "e1,8", "f1,8", "g1,2", "a1,1"};
  TPerformance p;
  p.Tokens = tokens.mid(0, 4);
  p.Click = false;
  auto events = TakeEvents(p);
  constexpr std::int64_t Lead = SynthSampleRate;
  for (TTakeEvent& e : events) e.Frame += Lead;
  TAudioBuffer take;
  take.Samples = RenderTake(*synth, events, Lead + 5 * SynthSampleRate);
  const TPlayTime total(static_cast<std::int64_t>(take.Samples.size()) * 1000000 / SynthSampleRate);

  TTempProgramFolder folder;
  TListeningControl control([take] { return std::make_unique<TBurstInput>(take); });
  TListeningScore score;
  score.ProgramFolder = folder.Path();
  score.Lesson = QStringLiteral("音阶");
  score.BeatSpeed = 88;
  score.Tokens = tokens;
  score.Holes = {"4", "5", "-5", "6", "-6"};
  score.Grid = {.BeatMillis = 681, .BeatsInSect = 4, .BeatUnit = 4, .Tune = 0, .Click = false};
  control.SetScore(score);
  QStringList status;
  std::vector<TLivePitch> live;
  std::vector<std::pair<int, int>> changed;
  QObject::connect(&control, &TListeningControl::StatusText, [&](const QString& s) { status << s; });
  QObject::connect(&control, &TListeningControl::LivePitch, [&](const TLivePitch& l) { live.push_back(l); });
  QObject::connect(&control, &TListeningControl::MarksChanged, [&](int a, int b) { changed.emplace_back(a, b); });

  ASSERT_TRUE(control.SetListening(true));
  // The stream's first sample lies about its length before now (it arrives in one burst);
  // the learner may begin 300 ms before the first note is heard.
  const TPlayInstant measureStart = TMidiClock::now() - total + std::chrono::milliseconds(700);
  control.ExpectRepetition(0, 4, measureStart, true);
  ASSERT_TRUE(WaitFor([&] { return !changed.empty(); }));
  ASSERT_EQ(control.Marks().size(), 4u);
  for (const auto& [token, grade] : control.Marks()) EXPECT_EQ(grade.Mark, TNoteMark::Right) << token;
  EXPECT_EQ(changed.back(), std::make_pair(0, 4));
  ASSERT_FALSE(status.isEmpty());
  EXPECT_EQ(status.last(), QStringLiteral("听音：音符正确 4/4，音准 4/4，节奏准 4/4"));
  EXPECT_TRUE(std::any_of(live.begin(), live.end(), [](const TLivePitch& l) { return l.Voiced && l.Nearest == 64; }));

  // The measure is appended on the listening thread.
  const auto read = [&] { return ParseResultLines(ReadTextLines(ListeningResultsPath(folder.Path())).Lines); };
  ASSERT_TRUE(WaitFor([&] { return !read().Measures.empty(); }));
  const TParsedResults results = read();
  ASSERT_EQ(results.Measures.size(), 1u);
  EXPECT_EQ(results.Measures[0].Lesson, QStringLiteral("音阶"));
  EXPECT_EQ(results.Measures[0].Measure, 0);
  ASSERT_EQ(results.Measures[0].Notes.size(), 4u);
  EXPECT_EQ(results.Measures[0].Notes[2], (TResultNote{"f1", "-5", "right", "f1", results.Measures[0].Notes[2].Cents,
                                                       results.Measures[0].Notes[2].TimingMillis}));

  // Played again, the measure's marks go; a new score clears everything.
  control.ClearMarks(0, 4);
  EXPECT_TRUE(control.Marks().empty());
  EXPECT_EQ(changed.size(), 2u);
  control.SetScore(score);
  EXPECT_EQ(control.RunSummary().Notes, 0);
  EXPECT_FALSE(control.SetListening(false));
  EXPECT_FALSE(control.IsListening());
}

TEST(ListeningControl, RunSummaryGivesSharesRoundedHalfUp) {
  const struct {
    TGradeSummary Summary;
    const char* Text;
  } cases[] = {
      {{.Notes = 8, .Right = 7, .InTune = 6, .OnTime = 8},
       "听音总结：音符正确 7/8（88%），音准 6/8（75%），节奏准 8/8（100%）"},
      {{.Notes = 3, .Right = 1, .InTune = 2, .OnTime = 0},
       "听音总结：音符正确 1/3（33%），音准 2/3（67%），节奏准 0/3（0%）"},
      {{.Notes = 200, .Right = 1, .InTune = 199, .OnTime = 3},
       "听音总结：音符正确 1/200（1%），音准 199/200（100%），节奏准 3/200（2%）"},
  };
  for (const auto& c : cases) EXPECT_EQ(RunSummaryText(c.Summary), QString::fromUtf8(c.Text));
}

namespace {

const QStringList TwoMeasures{"c1,4", "e1,8", "f1,8", "g1,2", "a1,1"};

// The learner plays the first measure from 1 s and again from 5 s (each time its notes
// last 2.8 s with their release); the input hears up to 4.6 s at once and the rest, to
// 9 s, when the test says (Input->DeliverNext).
struct TTwoTakes {
  TTempProgramFolder Folder;
  std::atomic<TSteppedInput*> Input = nullptr;  // made on the listening thread
  std::unique_ptr<TListeningControl> Control;
  QStringList Status;
  TPlayInstant Stream;  // the instant of the stream's first sample
  TListeningScore Score;

  explicit TTwoTakes(TFluidSynth& synth) {
    TPerformance p;
    p.Tokens = TwoMeasures.mid(0, 4);
    p.Click = false;
    auto events = TakeEvents(p);
    auto again = events;
    for (TTakeEvent& e : events) e.Frame += SynthSampleRate;
    for (TTakeEvent& e : again) e.Frame += 5 * SynthSampleRate;
    events.insert(events.end(), again.begin(), again.end());
    TAudioBuffer take;
    take.Samples = RenderTake(synth, events, 9 * SynthSampleRate);
    constexpr std::int64_t FirstPart = SynthSampleRate * 46 / 10;
    Control = std::make_unique<TListeningControl>([this, take] {
      auto made = std::make_unique<TSteppedInput>(take, std::vector<std::int64_t>{FirstPart, 9 * SynthSampleRate});
      Input = made.get();
      return made;
    });
    Score.ProgramFolder = Folder.Path();
    Score.Tokens = TwoMeasures;
    Score.Grid = {.BeatMillis = 681, .BeatsInSect = 4, .BeatUnit = 4, .Tune = 0, .Click = false};
    Control->SetScore(Score);
    QObject::connect(Control.get(), &TListeningControl::StatusText, [this](const QString& s) { Status << s; });
    // The microphone opens on the listening thread; the stream begins once it has.
    if (Control->SetListening(true) && WaitFor([this] { return Input.load() != nullptr; }))
      Stream = TMidiClock::now() - std::chrono::milliseconds(4600);
  }
  TPlayInstant At(int millis) const { return Stream + std::chrono::milliseconds(millis); }
  std::string Shown() const { return Status.join(u'|').toStdString(); }
};

const QString MeasureLine = QStringLiteral("听音：音符正确 4/4，音准 4/4，节奏准 4/4");
const QString SummaryLine = QStringLiteral("听音总结：音符正确 4/4（100%），音准 4/4（100%），节奏准 4/4（100%）");

}  // namespace

// Two runs and one between them that graded nothing: each summary comes once, after the
// run's last grade, with that run's totals; a repetition never begun counts for nothing.
TEST(ListeningControl, FinishRunSummarizesTheRunOnceEveryPendingGradeHasArrived) {
  const auto synth = SynthWithFont(QStringLiteral("MuseScore_General"));
  ASSERT_TRUE(synth);
  TTwoTakes t(*synth);
  ASSERT_TRUE(t.Control->IsListening());
  ASSERT_TRUE(t.Input.load());
  TListeningControl& control = *t.Control;
  const auto at = [&t](int millis) { return t.At(millis); };

  // The run ends while its grades are still to come: one measure played, one never begun
  // before the program sounded again.
  control.ExpectRepetition(0, 4, at(700), true);
  control.ExpectRepetition(4, 5, at(3900), true);
  control.EndRepetitions(at(4400));
  control.FinishRun();
  EXPECT_EQ(control.RunSummary().Notes, 0);  // the next run starts from nothing
  ASSERT_TRUE(WaitFor([&] { return !t.Status.isEmpty(); }));
  EXPECT_EQ(t.Shown(), MeasureLine.toStdString());  // the measure never begun is still open
  EXPECT_EQ(control.RunSummary().Notes, 0);         // the grade counted for the run it belongs to
  // A run in which the learner never played says nothing.
  control.ExpectRepetition(4, 5, at(4400), true);
  control.EndRepetitions(at(4500));
  control.FinishRun();
  EXPECT_EQ(t.Shown(), MeasureLine.toStdString());
  // A third run: its grade arrives before the run ends, and the summary comes at once.
  control.ExpectRepetition(0, 4, at(4600), true);
  t.Input.load()->DeliverNext();
  ASSERT_TRUE(WaitFor([&] { return t.Status.size() >= 3; })) << t.Shown();
  EXPECT_EQ(t.Shown(), QStringList({MeasureLine, SummaryLine, MeasureLine}).join(u'|').toStdString());
  control.FinishRun();
  EXPECT_EQ(t.Shown(), QStringList({MeasureLine, SummaryLine, MeasureLine, SummaryLine}).join(u'|').toStdString());
  EXPECT_EQ(control.Marks().size(), 4u);
  EXPECT_EQ(control.Marks().count(4), 0u);
  // The measures never begun are not on file (the appends run on the listening thread).
  const auto stored = [&] {
    return ParseResultLines(ReadTextLines(ListeningResultsPath(t.Folder.Path())).Lines).Measures.size();
  };
  WaitFor([&] { return stored() >= 2; }, 2000);
  EXPECT_EQ(stored(), 2u);
}

// Grades that can no longer arrive (listening turned off, a new score) do not hold a
// finished run's summary back: it comes at once with what was graded.
TEST(ListeningControl, AFinishedRunIsSummarizedAtOnceWhenItsPendingGradesAreAbandoned) {
  const auto synth = SynthWithFont(QStringLiteral("MuseScore_General"));
  ASSERT_TRUE(synth);
  for (const bool newScore : {false, true}) {
    SCOPED_TRACE(newScore ? "a new score" : "listening turned off");
    TTwoTakes t(*synth);
    ASSERT_TRUE(t.Control->IsListening());
    t.Control->ExpectRepetition(0, 4, t.At(700), true);
    t.Control->ExpectRepetition(4, 5, t.At(3900), true);  // waits for the rest of the stream
    t.Control->FinishRun();
    ASSERT_TRUE(WaitFor([&t] { return !t.Status.isEmpty(); }));
    EXPECT_EQ(t.Shown(), MeasureLine.toStdString());
    if (newScore) t.Control->SetScore(t.Score);
    else t.Control->SetListening(false);
    EXPECT_EQ(t.Shown(), QStringList({MeasureLine, SummaryLine}).join(u'|').toStdString());
  }
}

TEST(ListeningControl, LivePitchIsTheNearestNoteAndTheBendInCents) {
  TPitchFrame f;
  f.Voiced = f.Stable = true;
  f.Midi = 64.3;
  TLivePitch l = LivePitchOf(f, 0);
  EXPECT_EQ(l.Nearest, 64);
  EXPECT_NEAR(l.Cents, 30, 1e-9);
  f.Midi = 62.45;  // a draw bend half way, on a harmonica 20 cents sharp
  l = LivePitchOf(f, 20);
  EXPECT_EQ(l.Nearest, 62);
  EXPECT_NEAR(l.Cents, 25, 1e-9);
  f.Stable = false;
  EXPECT_FALSE(LivePitchOf(f, 0).Voiced);
}
