// The analysis on its own: silence and noise are not notes, the stream's blocking does not
// change what is heard, other sample rates work, and the program's own clicks are masked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "ListeningTestUtil.h"
#include "playback/MidiUtil.h"

using namespace qh;

namespace {

std::vector<float> Sine(int rate, double hz, double seconds, double amplitude = 0.3) {
  std::vector<float> s(static_cast<std::size_t>(rate * seconds));
  for (std::size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate));
  return s;
}

}  // namespace

TEST(NoteListener, SilenceAndNoiseAloneAreNeverNotes) {
  std::vector<float> quiet(SynthSampleRate * 2, 0.0f);
  // White noise as loud as a played note (-20 dBFS RMS).
  std::vector<float> noisy = quiet;
  std::mt19937 random(3);
  std::normal_distribution<float> noise(0.0f, 0.1f);
  for (float& s : noisy) s = noise(random);
  for (const auto* samples : {&quiet, &noisy}) {
    const auto listener = ListenTo(*samples);
    EXPECT_TRUE(listener->Notes(0, listener->Position()).empty());
    for (const TPitchFrame& f : listener->Frames()) EXPECT_FALSE(f.Voiced) << f.Position;
  }
}

TEST(NoteListener, BlockingGapsAndOverlapsDoNotChangeWhatIsHeard) {
  const std::vector<float> tone = Sine(SynthSampleRate, 440.0, 1.0);
  const auto whole = ListenTo(tone);
  // The same stream in uneven blocks, some sent twice in part.
  TNoteListener uneven(SynthSampleRate);
  std::size_t at = 0;
  for (std::size_t size : {1u, 300u, 4096u, 7u, 2205u}) {
    uneven.Feed(static_cast<std::int64_t>(at), tone.data() + at, size);
    at += size;
    uneven.Feed(static_cast<std::int64_t>(at - 5), tone.data() + at - 5, 5);  // already heard
  }
  uneven.Feed(static_cast<std::int64_t>(at), tone.data() + at, tone.size() - at);
  ASSERT_EQ(uneven.Frames().size(), whole->Frames().size());
  for (std::size_t i = 0; i < whole->Frames().size(); ++i) {
    EXPECT_EQ(uneven.Frames()[i].Position, whole->Frames()[i].Position);
    EXPECT_DOUBLE_EQ(uneven.Frames()[i].Midi, whole->Frames()[i].Midi);
  }
  // A gap in the stream is heard as silence at its place: the tone after it is dated right.
  TNoteListener gapped(SynthSampleRate);
  gapped.Feed(0, tone.data(), 22050);
  gapped.Feed(44100, tone.data(), 22050);
  const auto notes = gapped.Notes(0, gapped.Position());
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_NEAR(static_cast<double>(notes[1].Onset), 44100.0, 441.0 * 30);
  EXPECT_NEAR(notes[1].Midi, 69.0, 0.05);
}

TEST(NoteListener, TheHarmonicasWholeRangeIsHeard) {
  for (int midi : {45, 48, 60, 72, 84, 96, 100}) {
    SCOPED_TRACE(midi);
    std::vector<float> samples(SynthSampleRate / 4, 0.0f);
    const auto tone = Sine(SynthSampleRate, 440.0 * std::pow(2.0, (midi - 69) / 12.0), 0.5);
    samples.insert(samples.end(), tone.begin(), tone.end());
    samples.resize(samples.size() + SynthSampleRate / 4, 0.0f);
    const auto listener = ListenTo(samples);
    const auto notes = listener->Notes(0, listener->Position());
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NEAR(notes[0].Midi, midi, 0.05);
  }
}

TEST(NoteListener, OtherSampleRatesHearTheSamePitch) {
  for (int rate : {16000, 22050, 48000, 96000}) {
    SCOPED_TRACE(rate);
    TNoteListener listener(rate);
    std::vector<float> samples(static_cast<std::size_t>(rate / 2), 0.0f);
    const auto tone = Sine(rate, 329.63, 0.8);  // e1
    samples.insert(samples.end(), tone.begin(), tone.end());
    samples.resize(samples.size() + static_cast<std::size_t>(rate / 2), 0.0f);
    listener.Feed(0, samples.data(), samples.size());
    const auto notes = listener.Notes(0, listener.Position());
    ASSERT_EQ(notes.size(), 1u) << notes[1].Onset;
    EXPECT_NEAR(notes[0].Midi, 64.0, 0.05);
    EXPECT_NEAR(static_cast<double>(notes[0].Onset) / rate, 0.5, 0.03);
    EXPECT_NEAR(static_cast<double>(notes[0].End) / rate, 1.3, 0.06);
  }
}

// A click of the program's own is pitched and sharp: heard alone it would be a note; under
// a registered click it is nothing, and a note held through the click stays one note.
TEST(NoteListener, TheProgramsOwnClicksAreNotNotes) {
  constexpr int Rate = SynthSampleRate;
  std::vector<float> samples(Rate * 2, 0.0f);
  const auto burst = [&](std::size_t at, double hz, double seconds, double decay) {
    for (std::size_t i = 0; i < static_cast<std::size_t>(Rate * seconds); ++i)
      samples[at + i] += static_cast<float>(0.5 * std::exp(-decay * static_cast<double>(i) / Rate) *
                                            std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / Rate));
  };
  burst(Rate / 4, 830.6, 0.09, 20.0);      // a woodblock-like click at MIDI 80, 90 ms
  burst(Rate, 440.0, 0.8, 0.0);            // a held a1 ...
  burst(Rate * 5 / 4, 830.6, 0.09, 20.0);  // ... with a click in its middle
  const std::vector<std::int64_t> clicks{Rate / 4, Rate * 5 / 4};
  const auto unmasked = ListenTo(samples);
  const auto heard = unmasked->Notes(0, unmasked->Position());
  EXPECT_TRUE(
      std::any_of(heard.begin(), heard.end(), [](const TDetectedNote& n) { return std::abs(n.Midi - 80) < 0.5; }));
  const auto masked = ListenTo(samples, clicks);
  auto notes = masked->Notes(0, masked->Position());
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NEAR(notes[0].Midi, 69.0, 0.05);
  EXPECT_NEAR(static_cast<double>(notes[0].Onset), Rate, Rate * 0.02);
  // Registering the clicks after their sound was analysed masks it as well.
  auto late = ListenTo(samples);
  for (std::int64_t click : clicks) late->AddIgnoredClick(click);
  notes = late->Notes(0, late->Position());
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NEAR(notes[0].Midi, 69.0, 0.05);
}

// The window segments the last seconds again after every block while the learner plays;
// what it hears then is what one look at the whole take hears, vibrato notes included
// (their body pitch is kept from one look to the next), and a click registered late is
// heard as if it had been known from the start.
TEST(NoteListener, LookingAgainAndAgainHearsWhatOneLookHears) {
  constexpr int Rate = SynthSampleRate;
  std::vector<float> samples;
  double phase = 0;
  const auto tone = [&](double hz, double seconds, double vibratoCents, double amplitude = 0.3) {
    for (int i = 0; i < static_cast<int>(Rate * seconds); ++i) {
      const double t = static_cast<double>(i) / Rate;
      phase += 2 * std::numbers::pi * hz * std::pow(2.0, vibratoCents * std::sin(2 * std::numbers::pi * 6 * t) / 1200) /
               Rate;
      samples.push_back(static_cast<float>(amplitude * std::sin(phase)));
    }
  };
  tone(440.0, 0.6, 0, 0.4);  // the loudest
  tone(493.9, 0.7, 50);      // legato into a vibrato note
  tone(0, 0.2, 0);
  tone(523.3, 0.9, 40);
  tone(0, 0.3, 0);
  const std::int64_t click = Rate * 9 / 10;        // in the middle of the vibrato note ...
  const std::int64_t registered = Rate * 16 / 10;  // ... registered once it has ended
  const auto once = ListenTo(samples, {click});
  const auto expected = once->Notes(0, once->Position());
  ASSERT_EQ(expected.size(), 3u);
  TNoteListener looking(Rate);
  constexpr std::size_t Block = 768;
  for (std::size_t at = 0; at < samples.size(); at += Block) {
    looking.Feed(static_cast<std::int64_t>(at), samples.data() + at, std::min(Block, samples.size() - at));
    looking.Notes(0, looking.Position());
    if (at <= static_cast<std::size_t>(registered) && at + Block > static_cast<std::size_t>(registered))
      looking.AddIgnoredClick(click);
  }
  const auto heard = looking.Notes(0, looking.Position());
  ASSERT_EQ(heard.size(), expected.size());
  for (std::size_t n = 0; n < heard.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(heard[n].Onset, expected[n].Onset);
    EXPECT_EQ(heard[n].End, expected[n].End);
    EXPECT_DOUBLE_EQ(heard[n].Midi, expected[n].Midi);
  }
}

// A vibrato held into the next note, played legato: two notes, each at the centre of its
// vibrato, the second starting where the pitch steps. (A step up taken near the bottom of
// a 7 Hz swing of 60 cents still leaves a short note between the two: not among these.)
TEST(NoteListener, AVibratoSwingTowardTheNextNoteIsNoNoteOfItsOwn) {
  constexpr int Rate = SynthSampleRate;
  struct TCase {
    double Cents, Hz, Step;
  };
  for (const TCase c : {TCase{60, 7, 3}, TCase{60, 4, 3}, TCase{50, 6, -3}, TCase{60, 7, 2}, TCase{60, 4, -2}}) {
    for (const double phase : {0.0, 0.25, 0.5}) {
      SCOPED_TRACE(testing::Message() << c.Cents << " cents at " << c.Hz << " Hz, step " << c.Step << ", phase "
                                      << phase);
      constexpr double First = 64, Change = 0.7, Length = 1.4;
      std::vector<float> samples;
      double angle = 0;
      for (int i = 0; i < static_cast<int>(Rate * Length); ++i) {
        const double t = static_cast<double>(i) / Rate;
        const double midi =
            (t < Change ? First : First + c.Step) + c.Cents / 100 * std::sin(2 * std::numbers::pi * (c.Hz * t + phase));
        angle += 2 * std::numbers::pi * 440.0 * std::pow(2.0, (midi - 69) / 12) / Rate;
        samples.push_back(static_cast<float>(0.3 * std::sin(angle)));
      }
      samples.resize(samples.size() + Rate / 5, 0.0f);
      const auto listener = ListenTo(samples);
      const auto notes = listener->Notes(0, listener->Position());
      ASSERT_EQ(notes.size(), 2u);
      EXPECT_NEAR(notes[0].Midi, First, 0.15);
      EXPECT_NEAR(notes[1].Midi, First + c.Step, 0.15);
      EXPECT_NEAR(static_cast<double>(notes[1].Onset) / Rate, Change, 0.04);
    }
  }
}

TEST(NoteListener, TuningOffsetIsTheMedianDeviationWithinItsLimit) {
  const auto notes = [](std::initializer_list<double> pitches) {
    std::vector<TDetectedNote> n;
    for (double p : pitches) n.push_back({0, 1, p});
    return n;
  };
  EXPECT_EQ(TuningOffsetCents(notes({60.2, 62.2})), 0.0);                        // too few to tell
  EXPECT_NEAR(TuningOffsetCents(notes({60.12, 62.1, 64.08, 64.6})), 9.0, 1e-9);  // one note 40 cents flat of the rest
  EXPECT_NEAR(TuningOffsetCents(notes({59.7, 61.7, 63.72})), -30.0, 1e-9);
  EXPECT_NEAR(TuningOffsetCents(notes({60.42, 62.42, 64.42})), MaxTuningCents, 1e-9);
}

// The calibration hears the metronome's own clicks played back 37 ms late, with a stray
// onset between them and one click lost.
TEST(NoteListener, LatencyIsTheMedianDelayOfTheClicksHeardBack) {
  const auto synth = SynthWithFont(QStringLiteral("MuseScore_General"));
  ASSERT_TRUE(synth);
  TPerformance rests;
  rests.Tokens = QStringList{"0,1", "0,1"};
  rests.BeatSpeed = 88;
  auto events = TakeEvents(rests);
  const auto played = ClickFrames(events);
  ASSERT_EQ(played.size(), 8u);
  constexpr std::int64_t Delay = 37 * 441 / 10;
  for (TTakeEvent& e : events) e.Frame += Delay;
  std::erase_if(events, [&](const TTakeEvent& e) { return e.Frame == played[5] + Delay; });  // lost
  auto samples = RenderTake(*synth, events, played.back() + SynthSampleRate);
  const auto listener = ListenTo(samples);
  std::vector<std::int64_t> onsets = listener->Onsets();
  onsets.push_back(played[2] + SynthSampleRate / 5);  // something else heard
  std::sort(onsets.begin(), onsets.end());
  const auto latency = EstimateLatency(played, onsets, SynthSampleRate);
  ASSERT_TRUE(latency);
  EXPECT_NEAR(static_cast<double>(*latency) / 44.1, 37.0, 6.0);
  // Nothing heard, or clicks that disagree, give no estimate.
  EXPECT_FALSE(EstimateLatency(played, {}, SynthSampleRate));
  EXPECT_FALSE(
      EstimateLatency({0, 44100, 88200, 132300}, {441, 44100 + 8820, 88200 + 2000, 132300 + 13000}, SynthSampleRate));
}
