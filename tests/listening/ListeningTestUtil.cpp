/*
 * Builds synthetic harmonica takes for the listening tests and turns them into data the tests
 * check. TakeScores gives the scores, TakePerformance and TakeGrid derive a performance and its
 * grid, and TakeEvents turns the MIDI ticks into sample frames. MakeTake then edits those events
 * for a variant (breath dips, a left-out note, sharpness or vibrato), renders them with
 * RenderTake, and post-processes the audio with noise, a lead-in and a stereo layout. RenderTake
 * resets every channel when it finishes, so one synth can render take after take. ListenTo,
 * WavBytes and DescribeGrade feed, save and print the results.
 */
#include "ListeningTestUtil.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "playback/MidiUtil.h"
#include "score/PubUtil.h"

namespace qh {

namespace {

// FluidSynth's default gain against the program's calibrated one.
constexpr double TakeLevel = 0.2 / CalibratedSynthGain;

}  // namespace

// The first candidate path containing name that also creates a synth wins. When none does, the
// result is nullptr, which the tests assert against.
std::unique_ptr<TFluidSynth> SynthWithFont(const QString& name) {
  for (const QString& path : SoundFontCandidates(QString()))
    if (path.contains(name))
      if (auto synth = TFluidSynth::Create(path)) {
        // A take is a harmonica heard through a microphone, not the program's demonstration:
        // it stays at the level the takes were made at (FluidSynth's own gain of 0.2), where
        // the noise and click levels of these tests are set.
        synth->SetVolume(TakeLevel);
        return synth;
      }
  return nullptr;
}

// A tick becomes a frame as tick × beatMillis × rate / (TicksPerQuarter × 1000), so a beat counts
// as one quarter. Adding half the denominator before dividing rounds to the nearest frame instead
// of down.
std::vector<TTakeEvent> TakeEvents(const TPerformance& performance) {
  const std::int64_t beatMillis = PerformanceBeatMillis(performance);
  std::vector<TTakeEvent> events;
  for (const TMidiEvent& e : PerformanceEvents(performance)) {
    const std::int64_t numerator = e.Tick * beatMillis * SynthSampleRate;
    const std::int64_t denominator = std::int64_t{TicksPerQuarter} * 1000;
    events.push_back({(numerator + denominator / 2) / denominator, e.Message});
  }
  return events;
}

// The low byte of a packed message is its status. A note-on on the metronome channel is counted as
// a click.
std::vector<std::int64_t> ClickFrames(const std::vector<TTakeEvent>& events) {
  std::vector<std::int64_t> frames;
  for (const TTakeEvent& e : events)
    if ((e.Message & 0xFF) == (NoteOnStatus | MetronomeChannel)) frames.push_back(e.Frame);
  return frames;
}

// Treats ±200 cents as the full bend range around the centre 8192. For example, +50 cents gives
// 8192 + 8192 × 50 / 200 = 10240. +200 would give 16384, which the clamp turns into 16383. The
// 14-bit value is packed low 7 bits first.
std::uint32_t PitchBendMessage(std::uint8_t channel, double cents) {
  constexpr double BendCentre = 8192;
  constexpr double BendRangeCents = 200;
  const int value =
      std::clamp(static_cast<int>(std::lround(BendCentre + BendCentre * cents / BendRangeCents)), 0, 16383);
  return PackShortMsg(static_cast<std::uint8_t>(0xE0 | channel), static_cast<std::uint8_t>(value & 0x7F),
                      static_cast<std::uint8_t>(value >> 7));
}

// The stable sort keeps events on the same frame in their given order. Each event is sent only
// after audio up to its frame has been rendered, so it takes effect at that frame. Events past the
// end are sent after all audio is rendered, and the reset below clears their effect.
std::vector<float> RenderTake(TFluidSynth& synth, std::vector<TTakeEvent> events, std::int64_t frames) {
  std::stable_sort(events.begin(), events.end(),
                   [](const TTakeEvent& a, const TTakeEvent& b) { return a.Frame < b.Frame; });
  std::vector<float> out(static_cast<std::size_t>(frames));
  std::vector<float> left(4096), right(4096);
  std::int64_t rendered = 0;
  const auto renderUntil = [&](std::int64_t frame) {
    while (rendered < frame) {
      // Blocks are at most 4096 frames to fit the buffers, and the left and right outputs are
      // averaged into mono.
      const int n = static_cast<int>(std::min<std::int64_t>(4096, frame - rendered));
      synth.WriteFloat(n, left.data(), right.data());
      for (int i = 0; i < n; ++i) out[static_cast<std::size_t>(rendered + i)] = (left[i] + right[i]) / 2;
      rendered += n;
    }
  };
  for (const TTakeEvent& e : events) {
    renderUntil(std::min(e.Frame, frames));
    synth.ShortMsg(e.Message);
  }
  renderUntil(frames);
  // Everything off, so that the synthesizer can render the next take from silence.
  for (std::uint8_t channel = 0; channel < 16; ++channel) {
    // Controller 120 is MIDI's All Sound Off. With 121 and a centred bend it clears whatever the
    // events left behind.
    synth.ShortMsg(PackShortMsg(static_cast<std::uint8_t>(0xB0 | channel), 120, 0));
    synth.ShortMsg(PackShortMsg(static_cast<std::uint8_t>(0xB0 | channel), 121, 0));  // expression back to full
    synth.ShortMsg(PitchBendMessage(channel, 0));
  }
  return out;
}

// The signal level is measured only over 441-sample windows whose mean square is above 1e-5, so
// silence does not lower it. Noise RMS is that level divided by 10^(snr/20): at 20 dB it is a
// tenth. The fixed seed makes the noise repeatable.
void AddWhiteNoise(std::vector<float>& samples, double snrDb, unsigned seed) {
  // The sounding part: samples of 10 ms windows louder than -50 dBFS.
  constexpr std::size_t Window = 441;
  double energy = 0;
  std::size_t counted = 0;
  for (std::size_t at = 0; at + Window <= samples.size(); at += Window) {
    double e = 0;
    for (std::size_t i = at; i < at + Window; ++i) e += double{samples[i]} * samples[i];
    if (e / Window > 1e-5) {
      energy += e;
      counted += Window;
    }
  }
  const double signalRms = counted > 0 ? std::sqrt(energy / counted) : 0.0;
  const double noiseRms = signalRms / std::pow(10.0, snrDb / 20.0);
  std::mt19937 random(seed);
  std::normal_distribution<float> noise(0.0f, static_cast<float>(noiseRms));
  for (float& s : samples) s += noise(random);
}

// Clicks are registered before any audio arrives. The samples then go in blocks of 2205, each with
// its absolute position, and the last block holds whatever is left.
std::unique_ptr<TNoteListener> ListenTo(const std::vector<float>& samples, const std::vector<std::int64_t>& clicks) {
  auto listener = std::make_unique<TNoteListener>(SynthSampleRate);
  for (std::int64_t click : clicks) listener->AddIgnoredClick(click);
  constexpr std::size_t Block = 2205;
  for (std::size_t at = 0; at < samples.size(); at += Block)
    listener->Feed(static_cast<std::int64_t>(at), samples.data() + at, std::min(Block, samples.size() - at));
  return listener;
}

// Built once and shared. The first entry gives only a name and tokens. The others add their meter,
// key and tempo, which their names state.
const std::vector<TTakeScore>& TakeScores() {
  static const std::vector<TTakeScore> scores{
      {"4/4 legato repeats at 88",
       {"c1,4", "e1,8", "e1,8", "g1,4", "a1,8", "g1,8", "f1,8", "f1,8", "e1,4", "d1,4", "e1,8", "d1,8", "c1,4", "e1,4",
        "g1,4", "c2,4"}},
      {"3/4 in G at 120",
       {"g1,4", "f1,8", "g1,8", "a1,4", "b1,4", "b1,4", "a1,4", "d2,2", "b1,4", "g1,2", "d1,4"},
       3,
       4,
       1,
       120},
      {"2/4 in F at 66",
       {"f1,8", "a1,8", "c2,8", "b1,8", "a1,4", "g1,4", "f1,8", "f1,8", "f1,8", "g1,8", "a1,2"},
       2,
       4,
       -1,
       66},
      {"4/4 scale at 152",
       {"c1,8", "d1,8", "e1,8", "f1,8", "g1,8", "a1,8", "b1,8", "c2,8", "c2,8", "b1,8",
        "a1,8", "g1,8", "f1,8", "e1,8", "d1,8", "c1,8", "e1,4", "e1,4", "e1,4", "e1,4"},
       4,
       4,
       0,
       152},
      {"4/4 high d2 at 100",
       {"c2,4", "d2,4", "e2,4", "d2,8", "c2,8", "a1,4", "d2,4", "d2,4", "a1,4", "g1,2", "c2,2"},
       4,
       4,
       0,
       100},
      {"4/4 in six sharps at 76",
       {"f1,4", "g1,8", "a1,8", "b1,4", "c2,4", "d2,8", "c2,8", "b1,4", "a1,2", "g1,4", "e1,4", "f1,2", "f1,2"},
       4,
       4,
       6,
       76},
  };
  return scores;
}

// Harmonica timbre and no click, so a take's events carry no metronome notes.
TPerformance TakePerformance(const TTakeScore& score) {
  TPerformance p;
  p.Tokens = score.Tokens;
  p.BeatsInSect = score.BeatsInSect;
  p.BeatUnit = score.BeatUnit;
  p.Tune = score.Tune;
  p.BeatSpeed = score.BeatSpeed;
  p.Timbre = HarmonicaProgram;
  p.Click = false;
  return p;
}

// The grid is derived from the same performance that is rendered, so the written notes line up
// with the events.
TScoreTimelineSettings TakeGrid(const TPerformance& p) {
  return {.BeatMillis = static_cast<std::uint32_t>(PerformanceBeatMillis(p)),
          .BeatsInSect = p.BeatsInSect,
          .BeatUnit = p.BeatUnit,
          .Tune = p.Tune,
          .Click = p.Click};
}

// Finds the n-th note-on on the score channel, counting from 0, and the first later note-off with
// the same key. The result is nullopt when there are fewer notes or no matching note-off.
std::optional<std::pair<std::size_t, std::size_t>> NoteEventsAt(const std::vector<TTakeEvent>& events, int n) {
  const auto isOn = [](const TTakeEvent& e) { return (e.Message & 0xFF) == (NoteOnStatus | ScoreChannel); };
  int seen = 0;
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (!isOn(events[i]) || seen++ != n) continue;
    const std::uint32_t key = (events[i].Message >> 8) & 0x7F;
    for (std::size_t j = i + 1; j < events.size(); ++j)
      if ((events[j].Message & 0xFF) == (NoteOffStatus | ScoreChannel) && ((events[j].Message >> 8) & 0x7F) == key)
        return std::pair{i, j};
  }
  return std::nullopt;
}

// The steps run in a set order. Breath dips and bends are appended to the events, a note may be
// removed, the events are rendered, and then noise, the lead-in and the channel layout are
// applied. Expected starts all right and marks only the removed note as missed.
TMadeTake MakeTake(TFluidSynth& synth, const TTakeScore& score, const TTakeVariant& variant) {
  constexpr std::int64_t FramesPerMs = SynthSampleRate / 1000;
  constexpr std::uint8_t ExpressionController = 11;
  const TPerformance performance = TakePerformance(score);
  std::vector<TTakeEvent> events = TakeEvents(performance);
  const auto written = WrittenNotes(score.Tokens, TakeGrid(performance), SynthSampleRate);
  TMadeTake take;
  take.Expected.assign(written.size(), TNoteMark::Right);
  // The end of the performance in frames. Multiplying before dividing by TicksPerQuarter keeps the
  // integer division exact enough.
  const std::int64_t end =
      PerformanceEndTick(performance) * PerformanceBeatMillis(performance) * FramesPerMs / TicksPerQuarter;

  // Breath dips: the expression falls by BreathDipDb over 40 ms and comes back over 40 ms,
  // in the middle of every note of a quarter or longer (the level is 40 log10 of the value).
  if (variant.BreathDipDb > 0) {
    // The expression level is 40 log10 of the value, so a dip of D dB is 127 × 10^(−D/40). For
    // example, 6 dB gives 127 × 0.708 ≈ 90.
    const int low = static_cast<int>(std::lround(127 * std::pow(10.0, -variant.BreathDipDb / 40)));
    for (const TWrittenNote& w : written) {
      // Only notes of at least 300 ms get a dip.
      if (w.Length < 300 * FramesPerMs) continue;
      const std::int64_t middle = w.Onset + w.Length / 2;
      // Seventeen steps, every 5 ms from −40 to +40 ms. The depth is triangular, so the value is
      // low at the middle and back to 127 at ±40 ms.
      for (int ms = -40; ms <= 40; ms += 5) {
        const double depth = 1.0 - std::abs(ms) / 40.0;
        const int value = static_cast<int>(std::lround(127 - (127 - low) * depth));
        events.push_back(
            {middle + ms * FramesPerMs, PackShortMsg(static_cast<std::uint8_t>(0xB0 | ScoreChannel),
                                                     ExpressionController, static_cast<std::uint8_t>(value))});
      }
    }
  }
  if (variant.LeftOut) {
    // The note at index half the written count is removed, rounded down: for 16 notes it is index
    // 8. If it is not found, the take and Expected stay unchanged.
    const int n = static_cast<int>(written.size()) / 2;
    if (const auto note = NoteEventsAt(events, n)) {
      // The note-off is erased first because its index is higher, so the note-on's index stays
      // valid.
      events.erase(events.begin() + static_cast<std::ptrdiff_t>(note->second));
      events.erase(events.begin() + static_cast<std::ptrdiff_t>(note->first));
      take.Expected[static_cast<std::size_t>(n)] = TNoteMark::Missed;
    }
  }
  if (variant.SharpCents != 0 || variant.VibratoCents != 0) {
    // Without vibrato, the break leaves a single bend at frame 0, a constant sharpness. With
    // vibrato, a bend follows the sine every 5 ms until a second past the end.
    for (std::int64_t ms = 0; ms * FramesPerMs < end + 1000 * FramesPerMs; ms += 5) {
      const double vibrato =
          variant.VibratoCents * std::sin(2 * 3.14159265358979 * variant.VibratoHz * static_cast<double>(ms) / 1000);
      events.push_back({ms * FramesPerMs, PitchBendMessage(ScoreChannel, variant.SharpCents + vibrato)});
      if (variant.VibratoCents == 0) break;
    }
  }
  std::vector<float> mono = RenderTake(synth, events, end + 1000 * FramesPerMs);
  if (variant.NoiseSnrDb > 0) AddWhiteNoise(mono, variant.NoiseSnrDb, 7);
  // The silent lead-in is inserted after the noise, so it stays silent unless LeadInNoise adds
  // noise over the whole take. Every onset moves by LeadIn, which the take reports.
  take.LeadIn = static_cast<std::int64_t>(std::lround(variant.LeadInSeconds * SynthSampleRate));
  mono.insert(mono.begin(), static_cast<std::size_t>(take.LeadIn), 0.0f);
  if (variant.LeadInNoise) AddWhiteNoise(mono, 30.0, 11);
  switch (variant.Stereo) {
    case TStereo::Mono: take.Channels = {std::move(mono)}; break;
    // The second channel is the exact negative, so summing the two channels would cancel the
    // sound.
    case TStereo::OppositePolarity: {
      std::vector<float> inverted(mono.size());
      for (std::size_t i = 0; i < mono.size(); ++i) inverted[i] = -mono[i];
      take.Channels = {std::move(mono), std::move(inverted)};
      break;
    }
    case TStereo::SpacedPair: {
      // 0.6 ms further from the second microphone, and a little quieter there.
      constexpr std::size_t Delay = 26;
      std::vector<float> far(mono.size(), 0.0f);
      for (std::size_t i = Delay; i < mono.size(); ++i) far[i] = 0.8f * mono[i - Delay];
      take.Channels = {std::move(mono), std::move(far)};
      break;
    }
  }
  return take;
}

std::vector<std::pair<int, int>> MeasureTokens(const TTakeScore& score) {
  // Measure length in 32nds: for 3/4 it is 3 × 32 / 4 = 24. A measure closes when the running
  // position is a multiple of this length, or at the last token. The result is [first, end) index
  // pairs. A duration that does not parse counts as 0.
  const int measure32 = score.BeatsInSect * 32 / score.BeatUnit;
  std::vector<std::pair<int, int>> measures;
  int at = 0, first = 0;
  for (int i = 0; i < score.Tokens.size(); ++i) {
    QString pitch, duration;
    SplitToken(score.Tokens[i], pitch, duration);
    at += DurationTo32nds(duration).value_or(0);
    if (at % measure32 == 0 || i + 1 == score.Tokens.size()) {
      measures.emplace_back(first, i + 1);
      first = i + 1;
    }
  }
  return measures;
}

// 16-bit PCM, little-endian, with the channels interleaved frame by frame. Samples are clamped to
// [−1, 1], scaled by 32767 and rounded. The frame count is taken from the first channel. The
// header holds the RIFF size (36 + data), a 16-byte fmt chunk with format 1, the byte rate (rate ×
// channels × 2) and the block align (channels × 2).
QByteArray WavBytes(const std::vector<std::vector<float>>& channels) {
  const auto put = [](QByteArray& b, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  const auto count = static_cast<std::uint32_t>(channels.size());
  const std::size_t frames = channels.empty() ? 0 : channels[0].size();
  QByteArray data;
  data.reserve(static_cast<qsizetype>(frames * count * 2));
  for (std::size_t f = 0; f < frames; ++f)
    for (const auto& c : channels)
      put(data,
          static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(std::clamp(c[f], -1.0f, 1.0f) * 32767))), 2);
  QByteArray b("RIFF");
  put(b, static_cast<std::uint32_t>(36 + data.size()), 4);
  b.append("WAVEfmt ");
  put(b, 16, 4);
  put(b, 1, 2);
  put(b, count, 2);
  put(b, SynthSampleRate, 4);
  put(b, SynthSampleRate * count * 2, 4);
  put(b, count * 2, 2);
  put(b, 16, 2);
  b.append("data");
  put(b, static_cast<std::uint32_t>(data.size()), 4);
  b.append(data);
  return b;
}

// Lets gtest print a mark by its name in failure messages.
void PrintTo(TNoteMark mark, std::ostream* out) { *out << NoteMarkName(mark).toStdString(); }

// Sample positions are converted to milliseconds through the sample rate. A note that was not
// heard shows "-" in place of a pitch.
QString DescribeGrade(const TTakeGrade& grade, const std::vector<TDetectedNote>& heard) {
  QString text = QStringLiteral("tuning %1 cents, %2 extra\n").arg(grade.TuningCents, 0, 'f', 1).arg(grade.ExtraNotes);
  for (const TNoteGrade& g : grade.Notes)
    text += QStringLiteral("  written %1 at %2 ms: %3, heard %4, %5 cents, %6 ms\n")
                .arg(MidiPitchText(g.Written.Midi, 0))
                .arg(g.Written.Onset * 1000 / SynthSampleRate)
                .arg(NoteMarkName(g.Mark), g.Heard ? MidiPitchText(g.HeardMidi, 0) : QStringLiteral("-"))
                .arg(g.Cents, 0, 'f', 1)
                .arg(g.TimingMillis, 0, 'f', 1);
  text += QStringLiteral("heard:");
  for (const TDetectedNote& n : heard)
    text += QStringLiteral(" [%1..%2 ms %3]")
                .arg(n.Onset * 1000 / SynthSampleRate)
                .arg(n.End * 1000 / SynthSampleRate)
                .arg(n.Midi, 0, 'f', 2);
  return text;
}

}  // namespace qh
