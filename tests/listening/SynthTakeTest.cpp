// Grading of takes rendered by the offline synthesizer on the harmonica voice: a faithful
// take, a wrong note, a sharp note, a late note and a dropped note, each clean, in white
// noise at 20 dB SNR, with the metronome's clicks mixed in, and with both.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>

#include <algorithm>
#include <functional>
#include <map>

#include "ListeningTestUtil.h"
#include "listening/ListeningSession.h"
#include "listening/RecordingGrader.h"
#include "playback/MidiUtil.h"

using namespace qh;

namespace {

constexpr std::int64_t FramesPerMs = SynthSampleRate / 1000;

// One measure of 4/4 at 88 with a repeated note played legato (the hard case for onsets).
const QStringList Measure{"c1,4", "e1,8", "e1,8", "g1,4", "a1,8", "g1,8"};

TPerformance MeasurePerformance(const QStringList& tokens, bool click) {
  TPerformance p;
  p.Tokens = tokens;
  p.BeatSpeed = 88;
  p.Timbre = HarmonicaProgram;
  p.Click = click;
  return p;
}

// The note-on and note-off of the score's n-th note.
struct TNoteEvents {
  std::size_t On, Off;
};
TNoteEvents NoteAt(const std::vector<TTakeEvent>& events, int n) {
  const auto isOn = [](const TTakeEvent& e) { return (e.Message & 0xFF) == (NoteOnStatus | ScoreChannel); };
  int seen = 0;
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (!isOn(events[i]) || seen++ != n) continue;
    const std::uint32_t key = (events[i].Message >> 8) & 0x7F;
    for (std::size_t j = i + 1; j < events.size(); ++j)
      if ((events[j].Message & 0xFF) == (NoteOffStatus | ScoreChannel) && ((events[j].Message >> 8) & 0x7F) == key)
        return {i, j};
  }
  ADD_FAILURE() << "no note " << n;
  return {0, 0};
}

void ShiftKey(std::vector<TTakeEvent>& events, int n, int semitones) {
  const TNoteEvents note = NoteAt(events, n);
  for (std::size_t i : {note.On, note.Off}) events[i].Message += static_cast<std::uint32_t>(semitones) << 8;
}

struct TTakeCase {
  const char* Name;
  std::function<void(std::vector<TTakeEvent>&)> Change;
  std::vector<TNoteMark> Expected;
};

constexpr auto R = TNoteMark::Right;

const std::vector<TTakeCase> TakeCases{
    {"faithful", [](auto&) {}, {R, R, R, R, R, R}},
    {"a semitone off", [](auto& e) { ShiftKey(e, 3, 1); }, {R, R, R, TNoteMark::Wrong, R, R}},
    {"40 cents sharp",
     [](auto& e) {
       const TNoteEvents note = NoteAt(e, 0);
       const std::int64_t on = e[note.On].Frame, off = e[note.Off].Frame;
       e.insert(e.begin() + static_cast<std::ptrdiff_t>(note.On), {on, PitchBendMessage(ScoreChannel, 40)});
       e.push_back({off, PitchBendMessage(ScoreChannel, 0)});
     },
     {TNoteMark::OutOfTune, R, R, R, R, R}},
    {"150 ms late", [](auto& e) { e[NoteAt(e, 3).On].Frame += 150 * FramesPerMs; }, {R, R, R, TNoteMark::Late, R, R}},
    {"a note dropped",
     [](auto& e) {
       const TNoteEvents note = NoteAt(e, 4);
       e.erase(e.begin() + static_cast<std::ptrdiff_t>(note.Off));
       e.erase(e.begin() + static_cast<std::ptrdiff_t>(note.On));
     },
     {R, R, R, R, TNoteMark::Missed, R}},
};

struct TCondition {
  const char* Name;
  bool Noise;
  bool Clicks;
};
const TCondition Conditions[] = {
    {"clean", false, false}, {"noise 20 dB", true, false}, {"clicks", false, true}, {"noise and clicks", true, true}};

struct TGraded {
  TTakeGrade Grade;
  std::vector<TDetectedNote> Heard;
};

TGraded GradeRendered(TFluidSynth& synth, const QStringList& tokens, const TCondition& condition,
                      const std::function<void(std::vector<TTakeEvent>&)>& change) {
  const TPerformance performance = MeasurePerformance(tokens, condition.Clicks);
  std::vector<TTakeEvent> events = TakeEvents(performance);
  change(events);
  const std::int64_t length =
      PerformanceEndTick(performance) * PerformanceBeatMillis(performance) * FramesPerMs / TicksPerQuarter +
      400 * FramesPerMs;
  std::vector<float> samples = RenderTake(synth, events, length);
  if (condition.Noise) AddWhiteNoise(samples, 20.0, 7);
  const auto listener = ListenTo(samples, condition.Clicks ? ClickFrames(events) : std::vector<std::int64_t>{});
  TGraded graded;
  graded.Heard = listener->Notes(0, listener->Position());
  const auto written = WrittenNotes(tokens, TakeGrid(performance), SynthSampleRate);
  graded.Grade =
      GradeTake(written, graded.Heard, TGradeSettings{.SampleRate = SynthSampleRate, .TuningCents = std::nullopt});
  return graded;
}

std::vector<TNoteMark> MarksOf(const TTakeGrade& grade) {
  std::vector<TNoteMark> marks;
  for (const TNoteGrade& g : grade.Notes) marks.push_back(g.Mark);
  return marks;
}

}  // namespace

TEST(SynthTake, EachChangeIsMarkedOnItsNoteInNoiseAndUnderClicks) {
  const auto synth = SynthWithFont(QStringLiteral("MuseScore_General"));
  ASSERT_TRUE(synth) << "the MuseScore_General SoundFont is not installed";
  for (const TCondition& condition : Conditions) {
    for (const TTakeCase& c : TakeCases) {
      SCOPED_TRACE(std::string(c.Name) + ", " + condition.Name);
      const TGraded graded = GradeRendered(*synth, Measure, condition, c.Change);
      EXPECT_EQ(MarksOf(graded.Grade), c.Expected) << DescribeGrade(graded.Grade, graded.Heard).toStdString();
      EXPECT_EQ(graded.Grade.ExtraNotes, 0) << DescribeGrade(graded.Grade, graded.Heard).toStdString();
    }
  }
}

TEST(SynthTake, FaithfulTakeIsInTuneAndOnTimeAndTheWrongNoteIsNamed) {
  const auto synth = SynthWithFont(QStringLiteral("MuseScore_General"));
  ASSERT_TRUE(synth);
  const TGraded faithful = GradeRendered(*synth, Measure, Conditions[0], TakeCases[0].Change);
  const TGradeSummary summary = SummarizeGrades(faithful.Grade.Notes);
  EXPECT_EQ(summary.InTune, 6) << DescribeGrade(faithful.Grade, faithful.Heard).toStdString();
  EXPECT_EQ(summary.OnTime, 6) << DescribeGrade(faithful.Grade, faithful.Heard).toStdString();
  // Onsets are dated well within the on-time tolerance.
  for (const TNoteGrade& g : faithful.Grade.Notes) EXPECT_LT(std::abs(g.TimingMillis), 15.0) << g.Written.Tag;
  EXPECT_LT(std::abs(faithful.Grade.TuningCents), 5.0);

  const TGraded wrong = GradeRendered(*synth, Measure, Conditions[0], TakeCases[1].Change);
  ASSERT_EQ(wrong.Grade.Notes.size(), 6u);
  EXPECT_EQ(MidiPitchText(wrong.Grade.Notes[3].HeardMidi, 0), "+g1");
  EXPECT_NEAR(wrong.Grade.Notes[3].Cents, 100.0, 15.0);

  const TGraded late = GradeRendered(*synth, Measure, Conditions[0], TakeCases[3].Change);
  ASSERT_EQ(late.Grade.Notes.size(), 6u);
  EXPECT_NEAR(late.Grade.Notes[3].TimingMillis, 150.0, 15.0) << DescribeGrade(late.Grade, late.Heard).toStdString();

  const TGraded sharp = GradeRendered(*synth, Measure, Conditions[0], TakeCases[2].Change);
  ASSERT_EQ(sharp.Grade.Notes.size(), 6u);
  EXPECT_NEAR(sharp.Grade.Notes[0].Cents, 40.0, 8.0) << DescribeGrade(sharp.Grade, sharp.Heard).toStdString();
}

// TimGM6mb's harmonica has a strong second harmonic around b1..+c2 (yin alone jumps an
// octave there) and is about 30 cents flat from f1 up: the octave check and the tuning
// offset together grade a faithful take right.
TEST(SynthTake, OctaveProneFlatHarmonicaIsGradedRight) {
  const auto synth = SynthWithFont(QStringLiteral("TimGM6mb"));
  ASSERT_TRUE(synth) << "the TimGM6mb SoundFont is not installed";
  const QStringList tokens{"g1,4", "a1,8", "b1,8", "c2,4", "+c2,8", "b1,8"};
  for (const TCondition& condition : {Conditions[0], Conditions[3]}) {
    SCOPED_TRACE(condition.Name);
    const TGraded graded = GradeRendered(*synth, tokens, condition, [](auto&) {});
    EXPECT_EQ(MarksOf(graded.Grade), std::vector<TNoteMark>(6, R))
        << DescribeGrade(graded.Grade, graded.Heard).toStdString();
    EXPECT_LT(graded.Grade.TuningCents, -10.0);
  }
}

// A draw bend: a held a1 glides down 200 cents over 300 ms and stays there.
TEST(SynthTake, BendGlideIsTrackedFrameByFrame) {
  const auto synth = SynthWithFont(QStringLiteral("MuseScore_General"));
  ASSERT_TRUE(synth);
  constexpr int Key = 69;
  constexpr std::int64_t GlideStart = 500, GlideMillis = 300, End = 1400;
  std::vector<TTakeEvent> events{{0, PackShortMsg(ProgramChangeStatus | ScoreChannel, HarmonicaProgram, 0)},
                                 {0, PackShortMsg(NoteOnStatus | ScoreChannel, Key, ScoreVelocity)},
                                 {End * FramesPerMs, PackShortMsg(NoteOffStatus | ScoreChannel, Key, 0)}};
  const auto bendAt = [&](double ms) { return -200.0 * std::clamp((ms - GlideStart) / GlideMillis, 0.0, 1.0); };
  for (std::int64_t ms = GlideStart; ms <= GlideStart + GlideMillis; ms += 2)
    events.push_back({ms * FramesPerMs, PitchBendMessage(ScoreChannel, bendAt(static_cast<double>(ms)))});
  const auto samples = RenderTake(*synth, events, (End + 200) * FramesPerMs);
  const auto listener = ListenTo(samples);
  int frames = 0, voiced = 0;
  double worst = 0;
  for (const TPitchFrame& f : listener->Frames()) {
    const double ms = static_cast<double>(f.Position) / FramesPerMs;
    if (ms < GlideStart - 50 || ms > End - 100) continue;
    ++frames;
    if (!f.Voiced) continue;
    ++voiced;
    worst = std::max(worst, std::abs((f.Midi - Key) * 100 - bendAt(ms)));
  }
  EXPECT_GT(voiced, frames * 9 / 10);
  EXPECT_LT(worst, 20.0);
}

// Recordings as learners make them (a note left out, lead-ins, stereo, vibrato, a sharp
// harmonica), graded as quibra-sheet grades them (a WAV file, its
// clearest channel, the take found after its lead-in): every mark is the teacher's.
TEST(SynthTake, RecordingsWithLeadInsStereoAndLeftOutNotesAreMarkedAsATeacherWould) {
  const auto synth = SynthWithFont(QStringLiteral("MuseScore_General"));
  ASSERT_TRUE(synth);
  struct TCase {
    std::size_t Score;
    TTakeVariant Variant;
    // Besides the marks: at most this many extra notes and, with none allowed, the first
    // beat found within 20 ms. A fast, deep vibrato can still be heard as an extra note
    // where a note ends, and dates the first note later.
    int MaxExtra = 0;
  };
  const TCase cases[] = {
      {0, {.Name = "note left out", .LeftOut = true}},
      {0, {.Name = "lead-in 2 s of noise", .LeadInSeconds = 2.0, .LeadInNoise = true}},
      {2, {.Name = "lead-in 0.5 s, note left out", .LeftOut = true, .LeadInSeconds = 0.5}},
      {4, {.Name = "note left out, high notes", .LeftOut = true}},
      {4, {.Name = "opposite polarity", .Stereo = TStereo::OppositePolarity}},
      {4, {.Name = "spaced pair", .Stereo = TStereo::SpacedPair}},
      {4, {.Name = "lead-in 2 s of noise, high notes", .LeadInSeconds = 2.0, .LeadInNoise = true}},
      {1, {.Name = "vibrato 50 cents at 6 Hz", .VibratoCents = 50, .VibratoHz = 6}, 1},
      {4, {.Name = "vibrato 60 cents at 4 Hz", .VibratoCents = 60, .VibratoHz = 4}},
      {0, {.Name = "vibrato 60 cents at 7 Hz", .VibratoCents = 60, .VibratoHz = 7}, 1},
      {2, {.Name = "30 cents sharp", .SharpCents = 30}},
  };
  for (const TCase& c : cases) {
    const TTakeScore& score = TakeScores()[c.Score];
    SCOPED_TRACE(std::string(c.Variant.Name) + " / " + score.Name);
    const TMadeTake take = MakeTake(*synth, score, c.Variant);
    auto device = std::make_unique<QBuffer>();
    device->setData(WavBytes(take.Channels));
    ASSERT_TRUE(device->open(QIODevice::ReadOnly));
    QString error;
    const auto recording = TWavRecording::Open(std::move(device), error);
    ASSERT_TRUE(recording) << error.toStdString();
    const TRecordingGrade graded = GradeRecording(*recording, {score.Tokens, TakeGrid(TakePerformance(score)), false});
    ASSERT_TRUE(graded.Grade) << graded.Error.toStdString();
    EXPECT_EQ(MarksOf(*graded.Grade), take.Expected) << DescribeGrade(*graded.Grade, {}).toStdString();
    EXPECT_LE(graded.Grade->ExtraNotes, c.MaxExtra);
    if (c.MaxExtra > 0) continue;
    EXPECT_NEAR(static_cast<double>(graded.FirstBeat - take.LeadIn) * 1000 / SynthSampleRate, 0.0, 20.0);
  }
}

// A harmonica tuned 30 cents sharp, in 2/4: each measure of two quarters is graded on the
// listening thread as the window grades it, with the tuning carried from measure to measure.
TEST(SynthTake, SharpHarmonicaInShortMeasuresIsJudgedWithTheTuningOfTheRun) {
  const auto synth = SynthWithFont(QStringLiteral("MuseScore_General"));
  ASSERT_TRUE(synth);
  const TTakeScore score{"2/4 quarters", {"c1,4", "e1,4", "g1,4", "e1,4", "d1,4", "f1,4", "e1,4", "c1,4"}, 2, 4, 0, 88};
  const TMadeTake take = MakeTake(*synth, score, {.Name = "30 cents sharp", .SharpCents = 30});
  const TScoreTimelineSettings grid = TakeGrid(TakePerformance(score));
  TAudioBuffer buffer{SynthSampleRate, take.Channels[0]};
  TListeningSession session([buffer] { return std::make_unique<TBufferAudioInput>(buffer); });
  std::map<int, TTakeGrade> grades;
  QObject::connect(&session, &TListeningSession::MeasureGraded, [&](int tag, const TTakeGrade& g) { grades[tag] = g; });
  const auto measures = MeasureTokens(score);
  ASSERT_EQ(measures.size(), 4u);
  const auto samples = [](TPlayTime t) {
    return (static_cast<std::int64_t>(t.count()) * SynthSampleRate + 500000) / 1000000;
  };
  for (std::size_t m = 0; m < measures.size(); ++m) {
    const auto [first, last] = measures[m];
    session.GradeMeasureAt(static_cast<int>(m), WrittenNotes(score.Tokens, grid, SynthSampleRate, first, last),
                           samples(ScoreTimeline(score.Tokens, grid, 0, first).End),
                           samples(ScoreTimeline(score.Tokens, grid, first, last).End));
  }
  session.Start();
  QDeadlineTimer deadline(20000);
  while (grades.size() < measures.size() && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  ASSERT_EQ(grades.size(), measures.size());
  // The first measure has two notes only: the tuning is not known yet there.
  for (std::size_t m = 1; m < measures.size(); ++m) {
    SCOPED_TRACE(m);
    EXPECT_NEAR(grades[static_cast<int>(m)].TuningCents, 30.0, 6.0);
    for (const TNoteGrade& g : grades[static_cast<int>(m)].Notes)
      EXPECT_EQ(g.Mark, R) << DescribeGrade(grades[static_cast<int>(m)], {}).toStdString();
  }
}

TEST(TuningTracker, CarriesTheRunAndFallsBackToThePrior) {
  const auto notes = [](std::initializer_list<double> cents) {
    std::vector<TDetectedNote> n;
    for (double c : cents) n.push_back({0, 1, 60 + c / 100});
    return n;
  };
  TTuningTracker tracker;
  EXPECT_EQ(tracker.Estimate(notes({30, 28})), 0.0);  // two notes: not enough
  tracker.Reset(25.0);
  EXPECT_EQ(tracker.Estimate(notes({30, 28})), 25.0);  // the prior until three are heard
  tracker.Add(notes({30, 28}));
  EXPECT_NEAR(tracker.Estimate(notes({31})), 30.0, 1e-9);
  tracker.Add(notes({31}));
  EXPECT_NEAR(*tracker.Current(), 30.0, 1e-9);
  tracker.Reset(std::nullopt);
  EXPECT_FALSE(tracker.Current());
  tracker.Reset(80.0);
  EXPECT_EQ(*tracker.Current(), MaxTuningCents);
}

namespace {

// Silence of any length that only counts what is read of it.
class TCountingSilence final : public TRecording {
 public:
  explicit TCountingSilence(std::int64_t frames) : FFrames(frames) {}
  int SampleRate() const override { return SynthSampleRate; }
  int Channels() const override { return 2; }
  std::int64_t Frames() const override { return FFrames; }
  bool Read(std::int64_t from, std::int64_t count, std::vector<std::vector<float>>& channels, QString&) override {
    const std::int64_t n = std::max<std::int64_t>(0, std::min(count, FFrames - from));
    channels.assign(2, std::vector<float>(static_cast<std::size_t>(n), 0.0f));
    FramesRead += n;
    LargestRead = std::max(LargestRead, n);
    return true;
  }
  std::int64_t FramesRead = 0;   // frames read in all
  std::int64_t LargestRead = 0;  // the most frames of one read

 private:
  std::int64_t FFrames;
};

}  // namespace

// A recording is read in pieces and only around the take, however long the recorder ran; one
// longer than the limit, or an empty one, is refused before anything is read.
TEST(RecordingGrade, ALongRecordingIsReadOnlyAroundTheTakeAndOneOverTheLimitIsRefused) {
  const TRecordingTake take{Measure, TakeGrid(MeasurePerformance(Measure, false)), false};
  const std::int64_t minute = std::int64_t{SynthSampleRate} * 60;

  TCountingSilence longest(minute * MaxRecordingMinutes);
  const TRecordingGrade graded = GradeRecording(longest, take);
  EXPECT_TRUE(graded.Error.isEmpty()) << graded.Error.toStdString();
  EXPECT_GT(longest.FramesRead, 0);
  EXPECT_LT(longest.FramesRead, minute / 2) << "only the part around the take is read, not the hour";
  EXPECT_LT(longest.LargestRead, minute / 4);

  struct TCase {
    std::int64_t Frames;
    const char* Error;
  };
  for (const TCase& c : {TCase{minute * MaxRecordingMinutes + 1, "at most 60 minutes"}, TCase{0, "empty"}}) {
    TCountingSilence refused(c.Frames);
    const TRecordingGrade result = GradeRecording(refused, take);
    EXPECT_FALSE(result.Grade.has_value()) << c.Frames;
    EXPECT_TRUE(result.Error.contains(QLatin1String(c.Error))) << result.Error.toStdString();
    EXPECT_EQ(refused.FramesRead, 0) << c.Frames;
  }
}
