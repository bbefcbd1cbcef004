// The window's listening mode without widgets: a repetition graded into marks, the results
// file and the status text; the live pitch; marks cleared by a new score or a replay.
#include <gtest/gtest.h>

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
class TBurstInput final : public TAudioInput {
 public:
  explicit TBurstInput(TAudioBuffer audio) : FAudio(std::move(audio)) {}
  int SampleRate() const override { return FAudio.SampleRate; }
  std::optional<QString> Start(TAudioSink sink) override {
    QTimer::singleShot(0, [this, sink] { TBufferAudioInput(FAudio).Start(sink); });
    return std::nullopt;
  }
  void Stop() override {}

 private:
  TAudioBuffer FAudio;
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
  // The stream's first sample lies about its length before now (it arrives in one burst).
  const TPlayInstant measureStart = TMidiClock::now() - total + std::chrono::seconds(1);
  control.ExpectRepetition(0, 4, measureStart, true);
  ASSERT_TRUE(WaitFor([&] { return !changed.empty(); }));
  ASSERT_EQ(control.Marks().size(), 4u);
  for (const auto& [token, grade] : control.Marks()) EXPECT_EQ(grade.Mark, TNoteMark::Right) << token;
  EXPECT_EQ(changed.back(), std::make_pair(0, 4));
  ASSERT_FALSE(status.isEmpty());
  EXPECT_EQ(status.last(), QStringLiteral("听音：音符正确 4/4，音准 4/4，节奏准 4/4"));
  EXPECT_TRUE(std::any_of(live.begin(), live.end(), [](const TLivePitch& l) { return l.Voiced && l.Nearest == 64; }));

  const TParsedResults results = ParseResultLines(ReadTextLines(ListeningResultsPath(folder.Path())).Lines);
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
