// The loudness of the embedded synthesizer: a demonstration rendered offline at the default
// volume has its loudest notes near -12 dBFS on every voice of the options dialog, without
// clipping, and the volume scales it.
#include "PlaybackTestUtil.h"

#include "playback/FluidSynthOutput.h"
#include "playback/MidiExport.h"
#include "playback/MidiUtil.h"
#include "tests/common/Scores.h"
#include "tests/common/TestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace qh;

// The peak of both channels of a 16-bit WAV, in dB against full scale, and how many samples
// sit at full scale.
struct TPeak {
  double Dbfs = -200;
  int Clipped = 0;
};

TPeak PeakOf(const QByteArray& wav) {
  TPeak peak;
  int largest = 0;
  for (qsizetype at = 44; at + 1 < wav.size(); at += 2) {
    const auto sample =
        static_cast<std::int16_t>(static_cast<std::uint8_t>(wav[at]) | (static_cast<std::uint8_t>(wav[at + 1]) << 8));
    const int size = std::abs(static_cast<int>(sample));
    largest = std::max(largest, size);
    if (size >= 32767) ++peak.Clipped;
  }
  if (largest > 0) peak.Dbfs = 20 * std::log10(largest / 32768.0);
  return peak;
}

std::unique_ptr<TFluidSynth> ProgramSynth() {
  TTempProgramFolder folder;  // an empty module/ folder: the program's own search decides
  return CreateProgramSynth(folder.Path());
}

TPerformance Demonstration(int timbre) {
  TPerformance performance;
  performance.Tokens = EveryNoteValueScore(6);
  performance.Timbre = timbre;
  performance.BeatSpeed = 132;
  return performance;
}

TEST(SynthLevel, EveryVoicePeaksNearMinus12DbfsWithoutClipping) {
  // The voices of the options dialog: harmonica, piano, violin, guitar.
  for (const int timbre : {22, 0, 40, 25}) {
    SCOPED_TRACE(timbre);
    auto synth = ProgramSynth();
    ASSERT_TRUE(synth) << "no SoundFont found";
    const auto wav = WavFileBytes(Demonstration(timbre), *synth);
    ASSERT_TRUE(wav);
    const TPeak peak = PeakOf(*wav);
    EXPECT_GT(peak.Dbfs, -15.0);
    EXPECT_LT(peak.Dbfs, -8.5);
    EXPECT_EQ(peak.Clipped, 0);
  }
}

TEST(SynthLevel, VolumeScalesTheRenderedTake) {
  auto reference = ProgramSynth();
  ASSERT_TRUE(reference);
  const double calibrated = PeakOf(*WavFileBytes(Demonstration(HarmonicaProgram), *reference)).Dbfs;
  struct TCase {
    double Level;
    double ExpectedDb;  // against the calibrated level
  };
  for (const TCase c : {TCase{0.25, -12.04}, TCase{2.0, 6.02}, TCase{1.0, 0.0}}) {
    SCOPED_TRACE(c.Level);
    auto synth = ProgramSynth();
    synth->SetVolume(c.Level);
    const TPeak peak = PeakOf(*WavFileBytes(Demonstration(HarmonicaProgram), *synth));
    EXPECT_NEAR(peak.Dbfs - calibrated, c.ExpectedDb, 0.5);
    EXPECT_EQ(peak.Clipped, 0);
  }
  auto silent = ProgramSynth();
  silent->SetVolume(0);
  EXPECT_LT(PeakOf(*WavFileBytes(Demonstration(HarmonicaProgram), *silent)).Dbfs, -80);  // dither only
}

}  // namespace
