// The embedded synthesizer, rendered offline with the SoundFont the program would pick:
// the harmonica (program 22) must be in tune, because learners train their ear on it.
#include "playback/FluidSynthOutput.h"
#include "playback/MidiUtil.h"
#include "tests/common/TestUtil.h"

#include <fluidsynth.h>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace {

constexpr int LowestNote = 48;   // c
constexpr int HighestNote = 100;
constexpr double ToleranceCents = 10.0;
// The analysed window: 0.7 s from 150 ms after the onset (past the attack).
constexpr int SkipFrames = SynthSampleRate * 150 / 1000;
constexpr int WindowFrames = SynthSampleRate * 700 / 1000;
constexpr int FftSize = 1 << 16;  // zero-padded: bins of 0.67 Hz
constexpr int PitchBendCenter = 8192;

double EqualTemperament(double midiNote) { return 440.0 * std::pow(2.0, (midiNote - 69.0) / 12.0); }

void Fft(std::vector<std::complex<double>>& a) {
  const std::size_t n = a.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const double angle = -2 * std::numbers::pi / static_cast<double>(len);
    const std::complex<double> step(std::cos(angle), std::sin(angle));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> w(1);
      for (std::size_t k = 0; k < len / 2; ++k, w *= step) {
        const auto u = a[i + k];
        const auto v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
}

// The frequency of the strongest spectral peak inside one semitone around `expected`
// (a quarter tone either side), interpolated between bins; empty when the band's maximum
// lies on its edge (no peak inside) or the window is silent.
std::optional<double> PeakInBand(const std::vector<float>& samples, double expected) {
  double energy = 0;
  std::vector<std::complex<double>> spectrum(FftSize);
  for (int i = 0; i < WindowFrames; ++i) {
    const double hann = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / (WindowFrames - 1));
    spectrum[i] = samples[i] * hann;
    energy += double(samples[i]) * samples[i];
  }
  if (std::sqrt(energy / WindowFrames) < 1e-4) return std::nullopt;
  Fft(spectrum);
  const double binHz = double(SynthSampleRate) / FftSize;
  const int low = int(std::ceil(expected * std::pow(2.0, -0.5 / 12) / binHz));
  const int high = int(std::floor(expected * std::pow(2.0, 0.5 / 12) / binHz));
  int best = low;
  for (int k = low; k <= high; ++k)
    if (std::abs(spectrum[k]) > std::abs(spectrum[best])) best = k;
  if (best == low || best == high) return std::nullopt;
  // Parabola through the log magnitudes of the peak bin and its neighbours.
  const double a = std::log(std::abs(spectrum[best - 1]));
  const double b = std::log(std::abs(spectrum[best]));
  const double c = std::log(std::abs(spectrum[best + 1]));
  const double offset = 0.5 * (a - c) / (a - 2 * b + c);
  return (best + offset) * binHz;
}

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
    const double cents = 1200 * std::log2(*peak / expected);
    EXPECT_LE(std::abs(cents), ToleranceCents) << "note " << note << " is " << cents << " cents off with "
                                               << synth->SoundFont().toStdString();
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
      const double cents = 1200 * std::log2(*peak / expected);
      EXPECT_NEAR(cents, sign * BendCents, 6.0) << "note " << note;
    }
  }
}

}  // namespace
