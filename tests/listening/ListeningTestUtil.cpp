#include "ListeningTestUtil.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "playback/MidiUtil.h"

namespace qh {

std::unique_ptr<TFluidSynth> SynthWithFont(const QString& name) {
  for (const QString& path : SoundFontCandidates(QString()))
    if (path.contains(name))
      if (auto synth = TFluidSynth::Create(path)) return synth;
  return nullptr;
}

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

std::vector<std::int64_t> ClickFrames(const std::vector<TTakeEvent>& events) {
  std::vector<std::int64_t> frames;
  for (const TTakeEvent& e : events)
    if ((e.Message & 0xFF) == (NoteOnStatus | MetronomeChannel)) frames.push_back(e.Frame);
  return frames;
}

std::uint32_t PitchBendMessage(std::uint8_t channel, double cents) {
  constexpr double BendCentre = 8192;
  constexpr double BendRangeCents = 200;
  const int value = std::clamp(static_cast<int>(std::lround(BendCentre + BendCentre * cents / BendRangeCents)), 0, 16383);
  return PackShortMsg(static_cast<std::uint8_t>(0xE0 | channel), static_cast<std::uint8_t>(value & 0x7F),
                      static_cast<std::uint8_t>(value >> 7));
}

std::vector<float> RenderTake(TFluidSynth& synth, std::vector<TTakeEvent> events, std::int64_t frames) {
  std::stable_sort(events.begin(), events.end(), [](const TTakeEvent& a, const TTakeEvent& b) { return a.Frame < b.Frame; });
  std::vector<float> out(static_cast<std::size_t>(frames));
  std::vector<float> left(4096), right(4096);
  std::int64_t rendered = 0;
  const auto renderUntil = [&](std::int64_t frame) {
    while (rendered < frame) {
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
    synth.ShortMsg(PackShortMsg(static_cast<std::uint8_t>(0xB0 | channel), 120, 0));
    synth.ShortMsg(PitchBendMessage(channel, 0));
  }
  return out;
}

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

std::unique_ptr<TNoteListener> ListenTo(const std::vector<float>& samples, const std::vector<std::int64_t>& clicks) {
  auto listener = std::make_unique<TNoteListener>(SynthSampleRate);
  for (std::int64_t click : clicks) listener->AddIgnoredClick(click);
  constexpr std::size_t Block = 2205;
  for (std::size_t at = 0; at < samples.size(); at += Block)
    listener->Feed(static_cast<std::int64_t>(at), samples.data() + at, std::min(Block, samples.size() - at));
  return listener;
}

void PrintTo(TNoteMark mark, std::ostream* out) { *out << NoteMarkName(mark).toStdString(); }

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
