// The performance on the tempo grid, the MIDI file and the WAV rendering.
#include "PlaybackTestUtil.h"

#include "playback/FluidSynthOutput.h"
#include "playback/MidiExport.h"
#include "tests/common/TestUtil.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace qh;

// Two eighths, a quarter rest and a half make 4 quarters, which is 1920 ticks at 480 per quarter.
// At 681 ms per quarter, 5 ms is 5 x 480 / 681, about 3.5 ticks, and it comes out as 4.
TPerformance OneMeasure() {
  TPerformance p;
  p.Tokens = {"c1,8", "c1,8", "0,4", "f1,2"};
  p.Tune = 1;
  p.BeatSpeed = 88;  // 681 ms per quarter: a click of 5 ms is 4 ticks
  p.Timbre = 40;
  return p;
}

TEST(MidiExport, EventsLieOnTheGridNoteOffFirstAtOneInstant) {
  // Each message packs the status in its low byte, then the key, then the velocity. For example,
  // 0x007F3C90 is a note-on on channel 0 for key 60 at velocity 127, and 0x00634691 is a click on
  // channel 1, key 70, velocity 99. Each note-off repeats its note-on's velocity. The eighths take
  // 240 ticks each, and the half note runs from 960 to 1920.
  const std::vector<TMidiEvent> expected{
      {0, 0x000028C0},    {0, 0x000073C1},    {0, 0x000016C2},    // programs: violin, woodblock, harmonica
      {0, 0x007F3C90},    {0, 0x00634691},                        // c1 and the first click
      {4, 0x00634681},                                            // the click lasts 5 ms
      {240, 0x007F3C80},  {240, 0x007F3C90},                      // the same key again: off, then on
      {480, 0x007F3C80},  {480, 0x00634691},  {484, 0x00634681},  // the rest is only time
      {960, 0x007F4290},  {960, 0x00634691},  {964, 0x00634681},  // f1 is f sharp in G
      {1440, 0x00634691}, {1444, 0x00634681}, {1920, 0x007F4280},
  };
  EXPECT_EQ(PerformanceEvents(OneMeasure()), expected);
  EXPECT_EQ(PerformanceEndTick(OneMeasure()), 1920);
}

TEST(MidiExport, ClicksFollowTheTimeSignatureAndCanBeOff) {
  struct TCase {
    int Beats, Unit, Speed;
    bool Click;
    QStringList Tokens;
    int Clicks;
    std::int64_t BeatTicks, EndTick;
  };
  // In 6/8 the beat is an eighth of 240 ticks, and two dotted quarters take 1440 ticks. In 3/4,
  // 1440 + 480 = 1920 ticks are filled up to two measures of 1440, which gives 2880. In 2/2 a
  // whole note is two beats of 960.
  const TCase cases[] = {
      {6, 8, 208, true, {"c1,4.", "d1,4."}, 6, 240, 1440},
      {3, 4, 40, true, {"c1,2.", "d1,4"}, 6, 480, 2880},  // the last measure is filled up
      {2, 2, 132, true, {"c1,1"}, 2, 960, 1920},
      {4, 4, 88, false, {"c1,1"}, 0, 480, 1920},
  };
  for (const auto& c : cases) {
    TPerformance p;
    p.Tokens = c.Tokens;
    p.BeatsInSect = c.Beats;
    p.BeatUnit = c.Unit;
    p.BeatSpeed = c.Speed;
    p.Click = c.Click;
    std::vector<std::int64_t> clickTicks;
    for (const auto& e : PerformanceEvents(p))
      if (e.Message == 0x00634691) clickTicks.push_back(e.Tick);
    ASSERT_EQ(clickTicks.size(), static_cast<std::size_t>(c.Clicks)) << c.Beats << "/" << c.Unit;
    // Click i must fall at i beats from tick 0.
    for (std::size_t i = 0; i < clickTicks.size(); ++i) EXPECT_EQ(clickTicks[i], std::int64_t(i) * c.BeatTicks);
    EXPECT_EQ(PerformanceEndTick(p), c.EndTick) << c.Beats << "/" << c.Unit;
  }
}

// A reader for the one-track files the export writes.
struct TReadMidi {
  // Every field starts at a value no test expects, so a missing event shows up as a mismatch.
  // Sharps starts at 99 because -1 is a valid key signature of one flat.
  int Format = -1, Tracks = -1, Division = -1;
  int Tempo = -1, Numerator = -1, DenominatorPower = -1, ClocksPerClick = -1, Sharps = 99;
  std::vector<TMidiEvent> Events;
  std::int64_t EndOfTrack = -1;
};

// Parses one header chunk and one track chunk. Every event must carry its own status byte. Any
// header mismatch returns the defaults.
TReadMidi ReadMidi(const QByteArray& bytes) {
  TReadMidi r;
  const auto u8 = [&](qsizetype i) { return static_cast<std::uint8_t>(bytes.at(i)); };
  const auto be = [&](qsizetype i, int n) {
    std::uint32_t v = 0;
    for (int k = 0; k < n; ++k) v = v << 8 | u8(i + k);
    return v;
  };
  // The header chunk "MThd" has length 6, with format, tracks and division at bytes 8, 10 and 12.
  // The track chunk "MTrk" follows at byte 14, with its length at byte 18 and its events from byte
  // 22.
  if (bytes.left(4) != "MThd" || be(4, 4) != 6 || bytes.mid(14, 4) != "MTrk") return r;
  r.Format = int(be(8, 2)), r.Tracks = int(be(10, 2)), r.Division = int(be(12, 2));
  const qsizetype end = 22 + be(18, 4);
  // The track length must end exactly at the end of the file, so a wrong length or trailing bytes
  // leave only the header fields filled.
  if (end != bytes.size()) return r;
  qsizetype i = 22;
  std::int64_t tick = 0;
  while (i < end) {
    std::uint64_t delta = 0;
    std::uint8_t b;
    // A delta time is a variable-length number with 7 bits per byte, where a set high bit means
    // another byte follows. So 0x83 0x60 gives 3 << 7 | 0x60 = 480.
    do {
      b = u8(i++);
      delta = delta << 7 | (b & 0x7F);
    } while (b & 0x80);
    tick += std::int64_t(delta);
    const std::uint8_t status = u8(i++);
    // Meta events handled here: 0x51 is the tempo in microseconds per quarter, 0x58 the time
    // signature as numerator, denominator power of two and MIDI clocks per click, 0x59 the key
    // signature as a signed count of sharps, and 0x2F the end of the track.
    if (status == 0xFF) {
      const std::uint8_t type = u8(i++);
      const int length = u8(i++);
      if (type == 0x51) r.Tempo = int(be(i, 3));
      if (type == 0x58) r.Numerator = u8(i), r.DenominatorPower = u8(i + 1), r.ClocksPerClick = u8(i + 2);
      if (type == 0x59) r.Sharps = static_cast<std::int8_t>(u8(i));
      if (type == 0x2F) r.EndOfTrack = tick;
      i += length;
    } else if ((status & 0xF0) == 0xC0) {
      r.Events.push_back({tick, std::uint32_t(status) | std::uint32_t(u8(i)) << 8});
      i += 1;
    } else {
      r.Events.push_back({tick, std::uint32_t(status) | std::uint32_t(u8(i)) << 8 | std::uint32_t(u8(i + 1)) << 16});
      i += 2;
    }
  }
  return r;
}

TEST(MidiExport, MidiFileHoldsTheEventsTempoAndSignatures) {
  TPerformance p = OneMeasure();
  p.Tune = -3;
  p.BeatsInSect = 2;
  p.Tokens = {"c1,8", "c1,8", "0,4", "f1,2"};
  const TReadMidi r = ReadMidi(MidiFileBytes(p));
  EXPECT_EQ(r.Format, 0);
  EXPECT_EQ(r.Tracks, 1);
  EXPECT_EQ(r.Division, 480);
  // 681000 microseconds per quarter is 681 ms.
  EXPECT_EQ(r.Tempo, 681000);  // the program's own 681 ms per quarter at 88
  EXPECT_EQ(r.Numerator, 2);
  EXPECT_EQ(r.DenominatorPower, 2);
  EXPECT_EQ(r.ClocksPerClick, 24);  // a click every quarter, 24 MIDI clocks each
  EXPECT_EQ(r.Sharps, -3);
  EXPECT_EQ(r.Events, PerformanceEvents(p));
  EXPECT_EQ(r.EndOfTrack, 1920);
}

TEST(MidiExport, MidiFileTimeSignatureFollowsTheBeatUnit) {
  struct TCase {
    int Beats, Unit, Power, Clocks;
  };
  // The denominator power is the exponent of the unit (8 = 2^3), and the clocks per click are 96 /
  // unit: 96 / 8 = 12, 96 / 2 = 48, 96 / 4 = 24.
  for (const TCase c : {TCase{6, 8, 3, 12}, TCase{2, 2, 1, 48}, TCase{3, 4, 2, 24}}) {
    TPerformance p = OneMeasure();
    p.BeatsInSect = c.Beats;
    p.BeatUnit = c.Unit;
    const TReadMidi r = ReadMidi(MidiFileBytes(p));
    EXPECT_EQ(r.Numerator, c.Beats) << c.Beats << "/" << c.Unit;
    EXPECT_EQ(r.DenominatorPower, c.Power) << c.Beats << "/" << c.Unit;
    EXPECT_EQ(r.ClocksPerClick, c.Clocks) << c.Beats << "/" << c.Unit;
    EXPECT_EQ(r.Events, PerformanceEvents(p)) << c.Beats << "/" << c.Unit;
  }
}

TEST(MidiExport, UnwritableFileLeavesNothing) {
  TTempProgramFolder folder;
  // The folder "missing" is never created, so both writes must fail and leave no file behind.
  const QString midi = folder.File("missing/score.mid");
  const QString wav = folder.File("missing/score.wav");
  QString error;
  EXPECT_FALSE(WriteMidiFile(OneMeasure(), midi, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(QFile::exists(midi));
  const auto synth = CreateProgramSynth(folder.Path());
  ASSERT_NE(synth, nullptr);
  error.clear();
  EXPECT_FALSE(WriteWavFile(OneMeasure(), *synth, wav, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(QFile::exists(wav));

  // Into an existing folder the write succeeds, and the file holds exactly MidiFileBytes.
  ASSERT_TRUE(WriteMidiFile(OneMeasure(), folder.File("score.mid"), &error)) << error.toStdString();
  EXPECT_EQ(folder.ReadBytes("score.mid"), MidiFileBytes(OneMeasure()));
}

TEST(MidiExport, WavSoundsEveryNoteInTuneAtItsPlace) {
  TTempProgramFolder folder;
  const auto synth = CreateProgramSynth(folder.Path());
  ASSERT_NE(synth, nullptr);
  TPerformance p;
  p.Tokens = {"c1,4", "e1,4", "0,4", "b1,4"};
  p.Tune = -1;        // b1 is b flat
  p.BeatSpeed = 108;  // 555 ms per quarter
  p.Timbre = 22;
  p.Click = false;
  ASSERT_TRUE(WriteWavFile(p, *synth, folder.File("score.wav")));
  const QByteArray bytes = folder.ReadBytes("score.wav");
  const auto le = [&](qsizetype i, int n) {
    std::uint32_t v = 0;
    for (int k = n - 1; k >= 0; --k) v = v << 8 | static_cast<std::uint8_t>(bytes.at(i + k));
    return v;
  };
  ASSERT_GE(bytes.size(), 44);
  EXPECT_EQ(bytes.left(4), "RIFF");
  // The RIFF size counts everything after its own field, which is the file size minus 8.
  EXPECT_EQ(le(4, 4), std::uint32_t(bytes.size() - 8));
  EXPECT_EQ(bytes.mid(8, 8), "WAVEfmt ");
  EXPECT_EQ(le(20, 2), 1u);  // PCM
  EXPECT_EQ(le(22, 2), 2u);  // stereo
  EXPECT_EQ(le(24, 4), 44100u);
  EXPECT_EQ(le(34, 2), 16u);
  EXPECT_EQ(bytes.mid(36, 4), "data");
  // Four quarters of 555 ms (97902 frames) and a one-second tail.
  constexpr int Frames = 97902 + 44100;
  // A 16-bit stereo frame is 4 bytes, and the header before the data is 44 bytes.
  ASSERT_EQ(le(40, 4), std::uint32_t(Frames * 4));
  ASSERT_EQ(bytes.size(), 44 + Frames * 4);

  const std::vector<float> mono = WavMonoSamples(bytes);
  ASSERT_EQ(mono.size(), static_cast<std::size_t>(Frames));
  const auto rms = [&](int from, int count) {
    double sum = 0;
    for (int f = from; f < from + count; ++f) sum += double(mono[f]) * mono[f];
    return std::sqrt(sum / count);
  };
  // 555 ms at 44.1 kHz is 24475.5 frames. Rounding it up shifts window i by at most 2 frames,
  // which is small against the 100 ms skip.
  constexpr int Quarter = 24476;              // 555 ms at 44.1 kHz
  constexpr int Skip = 4410, Window = 17640;  // 100 ms in, 400 ms long
  const int notes[] = {60, 64, 0, 70};
  // The first note's window serves as the loudness reference for the rest and the tail.
  const double sounding = rms(Skip, Window);
  for (int i = 0; i < 4; ++i) {
    const std::span<const float> window(mono.data() + i * Quarter + Skip, Window);
    if (notes[i] == 0) {
      // The rest is (nearly) silent: the previous note has ended, releasing only.
      EXPECT_LT(rms(i * Quarter + Skip, Window), sounding / 10) << "rest";
      continue;
    }
    // Each sounding note must show a peak for its equal-tempered frequency that lies within 10
    // cents of it.
    const auto peak = PeakInBand(window, EqualTemperament(notes[i]));
    ASSERT_TRUE(peak.has_value()) << "note " << notes[i];
    EXPECT_LE(std::abs(CentsBetween(EqualTemperament(notes[i]), *peak)), 10.0) << "note " << notes[i];
  }
  // Before the first note-on at frame 0 there is nothing to hear; the tail dies away.
  EXPECT_LT(rms(Frames - 4410, 4410), sounding / 100);
}

}  // namespace
