// The embedded synthesizer, rendered offline with the SoundFont the program would pick:
// the harmonica (program 22) must be in tune, because learners train their ear on it.
#include "PlaybackTestUtil.h"

#include "playback/FluidSynthOutput.h"
#include "playback/MidiUtil.h"
#include "tests/common/TestUtil.h"

#include <fluidsynth.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace qh;

constexpr int LowestNote = 48;  // c
constexpr int HighestNote = 100;
constexpr double ToleranceCents = 10.0;
// The analysed window: 0.7 s from 150 ms after the onset (past the attack).
constexpr int SkipFrames = SynthSampleRate * 150 / 1000;
constexpr int WindowFrames = SynthSampleRate * 700 / 1000;
constexpr int PitchBendCenter = 8192;

class TTuningRender {
 public:
  explicit TTuningRender(TFluidSynth& synth) : FSynth(synth) {
    // Reverb and chorus tails would carry one note into the next note's window.
    fluid_synth_reverb_on(synth.Synth(), -1, 0);
    fluid_synth_chorus_on(synth.Synth(), -1, 0);
    synth.ShortMsg(PackShortMsg(ProgramChangeStatus, HarmonicaProgram, 0));
  }

  // Renders `note` (with an optional pitch bend) and returns the mono analysis window.
  std::vector<float> Render(int note, int bend = PitchBendCenter) {
    FSynth.ShortMsg(PackShortMsg(0xE0, bend & 0x7F, bend >> 7));
    FSynth.ShortMsg(PackShortMsg(NoteOnStatus, static_cast<std::uint8_t>(note), 127));
    std::vector<float> left(SkipFrames), right(SkipFrames);
    FSynth.WriteFloat(SkipFrames, left.data(), right.data());
    left.assign(WindowFrames, 0);
    right.assign(WindowFrames, 0);
    FSynth.WriteFloat(WindowFrames, left.data(), right.data());
    FSynth.ShortMsg(PackShortMsg(NoteOffStatus, static_cast<std::uint8_t>(note), 127));
    FSynth.ShortMsg(PackShortMsg(0xB0, 120, 0));  // all sound off: the next note starts clean
    for (int i = 0; i < WindowFrames; ++i) left[i] += right[i];
    return left;
  }

 private:
  TFluidSynth& FSynth;
};

std::unique_ptr<TFluidSynth> ProgramSynth() {
  TTempProgramFolder folder;  // an empty module/ folder: the program's own search decides
  return CreateProgramSynth(folder.Path());
}

TEST(SynthTuning, HarmonicaIsInTuneFromCToE4) {
  const auto synth = ProgramSynth();
  ASSERT_NE(synth, nullptr) << "no General MIDI SoundFont loads (scripts/install-deps.sh installs one)";
  TTuningRender render(*synth);
  double worst = 0;
  for (int note = LowestNote; note <= HighestNote; ++note) {
    const double expected = EqualTemperament(note);
    const auto peak = PeakInBand(render.Render(note), expected);
    ASSERT_TRUE(peak.has_value()) << "note " << note << ": no fundamental near " << expected << " Hz";
    const double cents = CentsBetween(expected, *peak);
    EXPECT_LE(std::abs(cents), ToleranceCents)
        << "note " << note << " is " << cents << " cents off with " << synth->SoundFont().toStdString();
    worst = std::max(worst, std::abs(cents));
  }
  RecordProperty("worst_cents", std::to_string(worst));
  RecordProperty("soundfont", synth->SoundFont().toStdString());
}

TEST(SynthTuning, MeasurementSeesADetunedNote) {
  // The same measurement must catch a note that is off: bend by +30 and -30 cents (the
  // default bend range is two semitones either side).
  const auto synth = ProgramSynth();
  ASSERT_NE(synth, nullptr);
  TTuningRender render(*synth);
  constexpr double BendCents = 30.0;
  const int bendSteps = int(std::lround(PitchBendCenter * BendCents / 200.0));
  for (int note : {55, 72, 91}) {
    for (int sign : {1, -1}) {
      const double expected = EqualTemperament(note);
      const auto peak = PeakInBand(render.Render(note, PitchBendCenter + sign * bendSteps), expected);
      ASSERT_TRUE(peak.has_value()) << note;
      const double cents = CentsBetween(expected, *peak);
      EXPECT_NEAR(cents, sign * BendCents, 6.0) << "note " << note;
    }
  }
}

}  // namespace
