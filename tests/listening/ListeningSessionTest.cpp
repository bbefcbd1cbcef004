// The listening thread: frames reach the user-interface thread in stream order, a measure
// is graded once the stream holds it, and a session can end with a request pending.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include "ListeningTestUtil.h"
#include "listening/ListeningSession.h"
#include "listening/MicrophoneInput.h"
#include "tests/common/TestUtil.h"

using namespace qh;

namespace {

// Pumps the event loop in 10 ms slices until the condition holds or the deadline passes. Signals
// sent from the listening thread reach the lambdas connected below only while events are processed
// here. The final call to done() lets a condition met in the last slice still count.
bool WaitFor(const std::function<bool()>& done, int millis = 10000) {
  QDeadlineTimer deadline(millis);
  while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

const QStringList Measure{"c1,4", "e1,8", "e1,8", "g1,4", "a1,8", "g1,8"};

}  // namespace

// The rendered measure sits between half a second of silence and a two-second tail. The test
// expects exactly one grade, with every note right, and pitch frames whose positions strictly
// increase.
TEST(ListeningSession, FramesArriveInOrderAndTheMeasureIsGraded) {
  const auto synth = SynthWithFont(QStringLiteral("MuseScore_General"));
  ASSERT_TRUE(synth);
  TPerformance p;
  p.Tokens = Measure;
  p.Click = false;
  p.BeatSpeed = 88;
  // Half a second of silence before the measure, and after it.
  auto events = TakeEvents(p);
  // Shifting every event by Lead moves the sounding notes but not the written onsets. That is why
  // the request below starts its window at Lead.
  constexpr std::int64_t Lead = SynthSampleRate / 2;
  for (TTakeEvent& e : events) e.Frame += Lead;
  // The same grid feeds both WrittenNotes and ScoreTimeline, so the written onsets match the
  // rendered events: 4/4, no transposition, no click, and a beat length taken from the tempo.
  const TScoreTimelineSettings grid{.BeatMillis = static_cast<std::uint32_t>(PerformanceBeatMillis(p)),
                                    .BeatsInSect = 4,
                                    .BeatUnit = 4,
                                    .Tune = 0,
                                    .Click = false};
  const auto written = WrittenNotes(Measure, grid, SynthSampleRate);
  // The timeline's end, counted here in microseconds, is converted to samples. The division by
  // 1000000 comes last so no precision is lost to integer division.
  const std::int64_t length = ScoreTimeline(Measure, grid).End.count() * SynthSampleRate / 1000000;
  TAudioBuffer take;
  // The take is the lead, then the measure, then two seconds of tail, so the whole measure window
  // is inside the stream.
  take.Samples = RenderTake(*synth, events, Lead + length + 2 * SynthSampleRate);

  // Capturing take by value gives the factory its own copy, and each input it makes is built from
  // that copy.
  TListeningSession session([take] { return std::make_unique<TBufferAudioInput>(take); });
  std::vector<std::int64_t> positions;
  std::vector<std::pair<int, TTakeGrade>> grades;
  QObject::connect(&session, &TListeningSession::PitchesHeard, [&](const std::vector<TPitchFrame>& frames) {
    for (const TPitchFrame& f : frames) positions.push_back(f.Position);
  });
  QObject::connect(&session, &TListeningSession::MeasureGraded,
                   [&](int tag, const TTakeGrade& grade) { grades.emplace_back(tag, grade); });
  // The request is made before Start, so it is already pending when the first samples arrive.
  session.GradeMeasureAt(7, written, Lead, length);
  session.Start();
  EXPECT_TRUE(session.IsListening());
  ASSERT_TRUE(WaitFor([&] { return !grades.empty(); }));
  EXPECT_EQ(grades[0].first, 7);
  ASSERT_EQ(grades[0].second.Notes.size(), written.size());
  for (const TNoteGrade& g : grades[0].second.Notes) EXPECT_EQ(g.Mark, TNoteMark::Right);
  // The wait expects roughly one frame per 256 samples of the take, less one.
  ASSERT_TRUE(WaitFor([&] { return positions.size() >= take.Samples.size() / 256 - 1; }));
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
  // Together with is_sorted, this means no position repeats, so no frame was delivered twice.
  EXPECT_EQ(std::adjacent_find(positions.begin(), positions.end()), positions.end());
}

// The factory returns no input on its first call, so the first Start fails. The second Start
// succeeds. The session is then destroyed with a request still pending, and the factory must have
// run exactly twice.
TEST(ListeningSession, EndsWithARequestPendingAndStartsAgainAfterAFailedStart) {
  int starts = 0;
  {
    // Post-increment makes the first call see 0, and starts counts every call.
    TListeningSession session([&starts]() -> std::unique_ptr<TAudioInput> {
      if (starts++ == 0) return nullptr;  // no input the first time
      TAudioBuffer silence;
      silence.Samples.assign(4410, 0.0f);
      return std::make_unique<TBufferAudioInput>(silence);
    });
    std::vector<std::optional<QString>> answers;
    QObject::connect(&session, &TListeningSession::Started, [&](std::optional<QString> e) { answers.push_back(e); });
    session.Start();
    EXPECT_TRUE(session.IsListening()) << "starting, without waiting for the input";
    ASSERT_TRUE(ProcessEventsUntil([&] { return !answers.empty(); }));
    ASSERT_TRUE(answers[0]);
    EXPECT_EQ(*answers[0], NoMicrophoneText());
    EXPECT_FALSE(session.IsListening());
    session.Start();
    ASSERT_TRUE(ProcessEventsUntil([&] { return answers.size() == 2; }));
    EXPECT_FALSE(answers[1]);
    EXPECT_TRUE(session.IsListening());
    // The request is timed 5 s ahead on the MIDI clock with a 2 s window, so it is still waiting
    // when the block closes and the session is destroyed.
    session.GradeMeasure(1, {{0, 0, 100, 60}}, TMidiClock::now() + std::chrono::seconds(5), std::chrono::seconds(2));
  }
  EXPECT_EQ(starts, 2);
}

// A single rest measure with clicks is rendered with every event delayed. Calibration must report
// that delay, within 6 ms.
TEST(ListeningSession, CalibrationMeasuresTheDelayOfTheClicksHeardBack) {
  const auto synth = SynthWithFont(QStringLiteral("MuseScore_General"));
  ASSERT_TRUE(synth);
  TPerformance rests;
  rests.Tokens = QStringList{"0,1"};
  rests.BeatSpeed = 88;
  auto events = TakeEvents(rests);
  // The click frames are taken before the shift, so played holds the times the clicks were sent
  // and the shift is the latency to be found.
  const auto played = ClickFrames(events);
  // 52 * 441 = 22932, and 22932 / 10 = 2293 frames. The expectation below treats this as 52 ms.
  constexpr std::int64_t Delay = 52 * 441 / 10;
  for (TTakeEvent& e : events) e.Frame += Delay;
  TAudioBuffer take;
  // SynthSampleRate samples past the last click is one second of tail for the last click to be
  // heard.
  take.Samples = RenderTake(*synth, events, played.back() + SynthSampleRate);
  TListeningSession session([take] { return std::make_unique<TBufferAudioInput>(take); });
  std::vector<std::optional<std::chrono::microseconds>> measured;
  QObject::connect(&session, &TListeningSession::LatencyMeasured,
                   [&](std::optional<std::chrono::microseconds> l) { measured.push_back(l); });
  session.CalibrateLatencyAt(played);
  session.Start();
  ASSERT_TRUE(WaitFor([&] { return !measured.empty(); }));
  ASSERT_TRUE(measured[0]);
  EXPECT_NEAR(static_cast<double>(measured[0]->count()), 52000.0, 6000.0);
}

// Practice mode one: the program demonstrates the measure, the learner waits 1.2 s and
// repeats it. Requests timed from the learner's first note, ended where the program
// sounds again, and requests on the grid, which end there too.
namespace {

// Samples per millisecond, used to write stream positions in milliseconds.
constexpr std::int64_t Ms = SynthSampleRate / 1000;

struct TModeOneTake {
  TAudioBuffer Audio;
  std::vector<TWrittenNote> Written;
  std::int64_t Length = 0;        // of the measure
  std::int64_t DemoEnd = 0;       // the learner may begin here
  std::int64_t LearnerStart = 0;  // and begins here
};

// The static local renders the take once, and every case and test that asks for it shares it. Only
// the synth passed on the first call is used.
const TModeOneTake& ModeOneTake(TFluidSynth& synth) {
  static const TModeOneTake take = [&synth] {
    TModeOneTake t;
    TPerformance p;
    p.Tokens = Measure;
    p.Click = false;
    p.BeatSpeed = 88;
    const TScoreTimelineSettings grid{.BeatMillis = static_cast<std::uint32_t>(PerformanceBeatMillis(p)),
                                      .BeatsInSect = 4,
                                      .BeatUnit = 4,
                                      .Tune = 0,
                                      .Click = false};
    t.Written = WrittenNotes(Measure, grid, SynthSampleRate);
    t.Length = ScoreTimeline(Measure, grid).End.count() * SynthSampleRate / 1000000;
    // The demonstration starts at frame 0, so it ends after exactly one measure length.
    t.DemoEnd = t.Length;
    t.LearnerStart = t.DemoEnd + 1200 * Ms;
    auto events = TakeEvents(p);  // the demonstration
    // The learner's repetition is the same events again, shifted to start 1200 ms after the
    // demonstration.
    auto learner = TakeEvents(p);
    for (TTakeEvent& e : learner) e.Frame += t.LearnerStart;
    events.insert(events.end(), learner.begin(), learner.end());
    // Silence after the repetition, long enough for a request to give up waiting.
    t.Audio.Samples = RenderTake(synth, events, t.LearnerStart + t.Length + 11500 * Ms);
    return t;
  }();
  return take;
}

// FromFirstNote times the window from the learner's first heard note rather than from Start on the
// grid.
struct TModeOneRequest {
  int Tag;
  std::int64_t Start;  // stream position
  bool FromFirstNote;
};

struct TModeOneCase {
  const char* Name;
  std::vector<TModeOneRequest> Requests;
  std::optional<std::int64_t> EndAt;   // EndRepetitionsAt after the requests
  std::vector<TModeOneRequest> Later;  // requests made after it
  std::int64_t Heard;                  // samples of the take the input delivers
  // Per tag in order of arrival: the marks, or nothing when the request is dropped.
  std::vector<std::pair<int, std::optional<std::vector<TNoteMark>>>> Expected;
};

constexpr auto R = TNoteMark::Right;
constexpr auto M = TNoteMark::Missed;
const std::vector<TNoteMark> AllRight(6, R);

}  // namespace

// Each case sets the requests, an optional cut, and how much of the take the input delivers. It
// checks the order of grades and drops by tag.
TEST(ListeningSession, ModeOneRepetitionIsTimedFromTheLearnersFirstNoteAndEndsWhereTheProgramSoundsAgain) {
  const auto synth = SynthWithFont(QStringLiteral("MuseScore_General"));
  ASSERT_TRUE(synth);
  const TModeOneTake& t = ModeOneTake(*synth);
  const std::int64_t learnerEnd = t.LearnerStart + t.Length;
  // Two seconds past the learner's end is enough stream for every case that only needs the
  // repetition.
  const std::int64_t afterRepetition = t.LearnerStart + t.Length + 2000 * Ms;
  // Onset of the fourth written note (g1, on the third beat) in the learner's repetition.
  const std::int64_t fourth = t.LearnerStart + t.Written[3].Onset;
  const std::int64_t all = static_cast<std::int64_t>(t.Audio.Samples.size());
  const std::vector<TModeOneCase> cases{
      {"a late start is graded with the whole measure",
       {{1, t.DemoEnd, true}},
       std::nullopt,
       {},
       afterRepetition,
       {{1, AllRight}}},
      {"closed before any note: dropped, and the next measure's request still works",
       {{1, t.DemoEnd, true}},
       t.LearnerStart - 200 * Ms,
       {{2, t.LearnerStart - 200 * Ms, true}},
       afterRepetition,
       {{1, std::nullopt}, {2, AllRight}}},
      {"cut at the next demonstration: nothing after it is taken",
       {{1, t.DemoEnd, true}},
       fourth - 60 * Ms,
       {},
       afterRepetition,
       {{1, std::vector<TNoteMark>{R, R, R, M, M, M}}}},
      {"a request on the grid is cut at the next demonstration too",
       {{1, t.LearnerStart, false}},
       fourth - 60 * Ms,
       {},
       afterRepetition,
       {{1, std::vector<TNoteMark>{R, R, R, M, M, M}}}},
      {"a request on the grid keeps its window up to the cut",
       {{1, t.LearnerStart, false}},
       learnerEnd + 30 * Ms,
       {},
       afterRepetition,
       {{1, AllRight}}},
      {"nothing played for ten seconds: dropped",
       {{1, learnerEnd + 500 * Ms, true}},
       std::nullopt,
       {},
       all,
       {{1, std::nullopt}}},
  };
  for (const TModeOneCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_LE(c.Heard, all);
    TAudioBuffer heard;
    // The input delivers only the first Heard samples of the shared take.
    heard.Samples.assign(t.Audio.Samples.begin(), t.Audio.Samples.begin() + c.Heard);
    TListeningSession session([heard] { return std::make_unique<TBufferAudioInput>(heard); });
    std::vector<std::pair<int, std::optional<std::vector<TNoteMark>>>> outcomes;
    std::vector<TTakeGrade> grades;
    QObject::connect(&session, &TListeningSession::MeasureGraded, [&](int tag, const TTakeGrade& grade) {
      std::vector<TNoteMark> marks;
      for (const TNoteGrade& g : grade.Notes) marks.push_back(g.Mark);
      outcomes.emplace_back(tag, marks);
      grades.push_back(grade);
    });
    QObject::connect(&session, &TListeningSession::MeasureDropped,
                     [&](int tag) { outcomes.emplace_back(tag, std::nullopt); });
    for (const TModeOneRequest& r : c.Requests)
      session.GradeMeasureAt(r.Tag, t.Written, r.Start, t.Length, r.FromFirstNote);
    // The order matters: requests first, then the cut, then the later requests. The second case
    // relies on a request made after the cut still being graded.
    if (c.EndAt) session.EndRepetitionsAt(*c.EndAt);
    for (const TModeOneRequest& r : c.Later)
      session.GradeMeasureAt(r.Tag, t.Written, r.Start, t.Length, r.FromFirstNote);
    session.Start();
    // The wait is for the expected count only. The comparison then checks order, tags and marks
    // together.
    ASSERT_TRUE(WaitFor([&] { return outcomes.size() >= c.Expected.size(); }));
    EXPECT_EQ(outcomes, c.Expected);
    for (const TTakeGrade& grade : grades) {
      EXPECT_EQ(grade.ExtraNotes, 0);  // the demonstration is never taken for the learner's playing
      for (const TNoteGrade& g : grade.Notes) {
        if (g.Mark == R) {
          // Right notes must be within 30 ms of their written onset.
          EXPECT_LT(std::abs(g.TimingMillis), 30.0) << g.Written.Tag;
        }
      }
    }
  }
}
