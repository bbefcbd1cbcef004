// The listening thread: frames reach the user-interface thread in stream order, a measure
// is graded once the stream holds it, and a session can end with a request pending.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include "ListeningTestUtil.h"
#include "listening/ListeningSession.h"
#include "listening/MicrophoneInput.h"

using namespace qh;

namespace {

bool WaitFor(const std::function<bool()>& done, int millis = 10000) {
  QDeadlineTimer deadline(millis);
  while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

const QStringList Measure{"c1,4", "e1,8", "e1,8", "g1,4", "a1,8", "g1,8"};

}  // namespace

TEST(ListeningSession, FramesArriveInOrderAndTheMeasureIsGraded) {
  const auto synth = SynthWithFont(QStringLiteral("MuseScore_General"));
  ASSERT_TRUE(synth);
  TPerformance p;
  p.Tokens = Measure;
  p.Click = false;
  p.BeatSpeed = 88;
  // Half a second of silence before the measure, and after it.
  auto events = TakeEvents(p);
  constexpr std::int64_t Lead = SynthSampleRate / 2;
  for (TTakeEvent& e : events) e.Frame += Lead;
  const TScoreTimelineSettings grid{.BeatMillis = static_cast<std::uint32_t>(PerformanceBeatMillis(p)), .BeatsInSect = 4,
                                    .BeatUnit = 4, .Tune = 0, .Click = false};
  const auto written = WrittenNotes(Measure, grid, SynthSampleRate);
  const std::int64_t length = ScoreTimeline(Measure, grid).End.count() * SynthSampleRate / 1000000;
  TAudioBuffer take;
  take.Samples = RenderTake(*synth, events, Lead + length + 2 * SynthSampleRate);

  TListeningSession session([take] { return std::make_unique<TBufferAudioInput>(take); });
  std::vector<std::int64_t> positions;
  std::vector<std::pair<int, TTakeGrade>> grades;
  QObject::connect(&session, &TListeningSession::PitchesHeard, [&](const std::vector<TPitchFrame>& frames) {
    for (const TPitchFrame& f : frames) positions.push_back(f.Position);
  });
  QObject::connect(&session, &TListeningSession::MeasureGraded,
                   [&](int tag, const TTakeGrade& grade) { grades.emplace_back(tag, grade); });
  session.GradeMeasureAt(7, written, Lead, length);
  ASSERT_FALSE(session.Start());
  EXPECT_TRUE(session.IsListening());
  ASSERT_TRUE(WaitFor([&] { return !grades.empty(); }));
  EXPECT_EQ(grades[0].first, 7);
  ASSERT_EQ(grades[0].second.Notes.size(), written.size());
  for (const TNoteGrade& g : grades[0].second.Notes) EXPECT_EQ(g.Mark, TNoteMark::Right);
  ASSERT_TRUE(WaitFor([&] { return positions.size() >= take.Samples.size() / 256 - 1; }));
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
  EXPECT_EQ(std::adjacent_find(positions.begin(), positions.end()), positions.end());
}

TEST(ListeningSession, EndsWithARequestPendingAndStartsAgainAfterAFailedStart) {
  int starts = 0;
  {
    TListeningSession session([&starts]() -> std::unique_ptr<TAudioInput> {
      if (starts++ == 0) return nullptr;  // no input the first time
      TAudioBuffer silence;
      silence.Samples.assign(4410, 0.0f);
      return std::make_unique<TBufferAudioInput>(silence);
    });
    const auto error = session.Start();
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, NoMicrophoneText.toString());
    EXPECT_FALSE(session.IsListening());
    EXPECT_FALSE(session.Start());
    session.GradeMeasure(1, {{0, 0, 100, 60}}, TMidiClock::now() + std::chrono::seconds(5), std::chrono::seconds(2));
  }
  EXPECT_EQ(starts, 2);
}

TEST(ListeningSession, CalibrationMeasuresTheDelayOfTheClicksHeardBack) {
  const auto synth = SynthWithFont(QStringLiteral("MuseScore_General"));
  ASSERT_TRUE(synth);
  TPerformance rests;
  rests.Tokens = QStringList{"0,1"};
  rests.BeatSpeed = 88;
  auto events = TakeEvents(rests);
  const auto played = ClickFrames(events);
  constexpr std::int64_t Delay = 52 * 441 / 10;
  for (TTakeEvent& e : events) e.Frame += Delay;
  TAudioBuffer take;
  take.Samples = RenderTake(*synth, events, played.back() + SynthSampleRate);
  TListeningSession session([take] { return std::make_unique<TBufferAudioInput>(take); });
  std::vector<std::optional<std::chrono::microseconds>> measured;
  QObject::connect(&session, &TListeningSession::LatencyMeasured,
                   [&](std::optional<std::chrono::microseconds> l) { measured.push_back(l); });
  session.CalibrateLatencyAt(played);
  ASSERT_FALSE(session.Start());
  ASSERT_TRUE(WaitFor([&] { return !measured.empty(); }));
  ASSERT_TRUE(measured[0]);
  EXPECT_NEAR(static_cast<double>(measured[0]->count()), 52000.0, 6000.0);
}
