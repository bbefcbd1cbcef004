/*
 * Builds a score's performance as tick-stamped MIDI events from the player's timeline, then turns
 * those events into a format-0 standard MIDI file or renders them through the synthesizer into a
 * 16-bit stereo WAV. PerformanceTimeline feeds PerformanceEvents, which both MidiFileBytes and
 * WavFileBytes consume, and PerformanceEndTick decides where each output ends. Both file writers
 * finish through WriteBytes. WavFileBytes drives the caller's synth in sequence, so the synth
 * keeps whatever state the performance leaves in it.
 */
#include "playback/MidiExport.h"

#include "playback/FluidSynthOutput.h"
#include "playback/MidiUtil.h"
#include "playback/Player.h"

#include <QSaveFile>

#include <algorithm>
#include <array>
#include <bit>

namespace qh {

namespace {

// Release and reverb after the last event of a WAV.
constexpr int WavTailMillis = 1000;
// Frames rendered per synth call; the sample buffer holds this many frames for every channel.
constexpr int WavChunkFrames = 4096;
constexpr int WavChannels = 2;
constexpr int WavBitsPerSample = 16;

// Rank of events that share a tick: program changes first, so notes sound with their voice, then
// note-offs before anything else, so a repeated key is released before it is struck again. The
// channel bits are masked off.
int EventOrder(std::uint32_t message) {
  switch (message & 0xF0) {
    case ProgramChangeStatus: return 0;
    case NoteOffStatus: return 1;
    default: return 2;
  }
}

// Writes the low `count` bytes, most significant first: 0x0A1B2C with count 3 gives 0A 1B 2C.
void AppendBigEndian(QByteArray& bytes, std::uint32_t value, int count) {
  for (int i = count - 1; i >= 0; --i) bytes.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// MIDI variable-length number: 7-bit groups, most significant first, with the high bit set on
// every group but the last. Groups are collected lowest first, then emitted in reverse. For
// example, 480 = 3 x 128 + 96 gives groups 0x60 and 0x03, written as 0x83 0x60. Ten groups cover
// all 64 bits.
void AppendVariableLength(QByteArray& bytes, std::uint64_t value) {
  std::array<char, 10> groups{};
  int n = 0;
  do {
    groups[n++] = static_cast<char>(value & 0x7F);
    value >>= 7;
  } while (value > 0);
  while (n-- > 0) bytes.append(static_cast<char>(groups[n] | (n > 0 ? 0x80 : 0)));
}

// Lowest byte first, as the RIFF header needs.
void AppendLittleEndian(QByteArray& bytes, std::uint32_t value, int count) {
  for (int i = 0; i < count; ++i) bytes.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Writes the whole file atomically: either all of it is there afterwards or nothing is.
bool WriteBytes(const QByteArray& bytes, const QString& path, QString* error) {
  QSaveFile file(path);
  // QSaveFile writes to a temporary file and only replaces the target on commit, so a failure at
  // any of the three steps leaves an existing file untouched.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    if (error) *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return false;
  }
  return true;
}

}  // namespace

int PerformanceBeatMillis(const TPerformance& performance) {
  constexpr int MillisPerMinute = 60000;
  // A tempo of zero or less falls back to the default of 88, and the division truncates: 60000 /
  // 88 = 681.
  return MillisPerMinute / (performance.BeatSpeed > 0 ? performance.BeatSpeed : TPerformance{}.BeatSpeed);
}

namespace {

// The performance on the player's timeline: exactly what a live run of the score plays.
TPlayTimeline PerformanceTimeline(const TPerformance& p) {
  // The same settings a live run uses, so the exported timing matches what the player schedules.
  const TScoreTimelineSettings settings{.BeatMillis = static_cast<std::uint32_t>(PerformanceBeatMillis(p)),
                                        .BeatsInSect = p.BeatsInSect,
                                        .BeatUnit = p.BeatUnit,
                                        .Tune = p.Tune,
                                        .Click = p.Click};
  return ScoreTimeline(p.Tokens, settings);
}

// A time of the timeline in ticks: microseconds x 480 / (beatMillis x 1000), a half rounded up.
std::int64_t TickOf(TPlayTime time, std::int64_t beatMillis) {
  const std::int64_t denominator = 2 * beatMillis * 1000;
  // The numerator is doubled and half the denominator is added, so the result rounds half up. A 5
  // ms click at 681 ms per quarter gives (5000 x 960 + 681000) / 1362000 = 4 ticks, where the
  // exact value is 3.52.
  return (time.count() * TicksPerQuarter * 2 + beatMillis * 1000) / denominator;
}

}  // namespace

std::int64_t PerformanceEndTick(const TPerformance& performance) {
  return TickOf(PerformanceTimeline(performance).End, PerformanceBeatMillis(performance));
}

std::vector<TMidiEvent> PerformanceEvents(const TPerformance& p) {
  // All three channels get their program at tick 0, even when no note uses them.
  std::vector<TMidiEvent> events{
      {0, PackShortMsg(ProgramChangeStatus + ScoreChannel, static_cast<std::uint8_t>(p.Timbre), 0)},
      {0, PackShortMsg(ProgramChangeStatus + MetronomeChannel, WoodblockProgram, 0)},
      {0, PackShortMsg(ProgramChangeStatus + ExplorerChannel, HarmonicaProgram, 0)},
  };
  const std::int64_t beatMillis = PerformanceBeatMillis(p);
  for (const TPlayEvent& e : PerformanceTimeline(p).Events) {
    // Events without a key (rests) only take up time on the timeline.
    if (!e.Key) continue;
    const std::int64_t on = TickOf(e.Onset, beatMillis);
    // A note that sounds at all (a click's 5 ms) lasts at least one tick.
    const std::int64_t off =
        std::max(on + (e.Length > TPlayTime::zero() ? 1 : 0), TickOf(e.Onset + e.Length, beatMillis));
    // The channel is added to the channel-0 status base, for example note-on on channel 1 gives
    // 0x91.
    const auto status = [&e](std::uint8_t base) { return static_cast<std::uint8_t>(base + e.Channel); };
    events.push_back({on, PackShortMsg(status(NoteOnStatus), *e.Key, e.Velocity)});
    events.push_back({off, PackShortMsg(status(NoteOffStatus), *e.Key, e.Velocity)});
  }
  // The sort is stable, so ties in tick and rank keep their insertion order: program changes stay
  // in channel order, and notes stay in timeline order.
  std::stable_sort(events.begin(), events.end(), [](const TMidiEvent& a, const TMidiEvent& b) {
    if (a.Tick != b.Tick) return a.Tick < b.Tick;
    return EventOrder(a.Message) < EventOrder(b.Message);
  });
  return events;
}

QByteArray MidiFileBytes(const TPerformance& p) {
  QByteArray track;
  // Tempo: microseconds per quarter, exactly the program's beatMillis.
  AppendVariableLength(track, 0);
  // Set Tempo meta event with a 3-byte value: 681 ms per quarter is written as 681000
  // microseconds.
  track.append("\xFF\x51\x03", 3);
  AppendBigEndian(track, static_cast<std::uint32_t>(PerformanceBeatMillis(p)) * 1000, 3);
  // Time signature: numerator, the denominator as a power of two, 24 MIDI clocks per
  // quarter scaled to the beat, eight 32nds per quarter.
  int denominatorPower = 0;
  while ((1 << denominatorPower) < p.BeatUnit) ++denominatorPower;
  AppendVariableLength(track, 0);
  track.append("\xFF\x58\x04", 3);
  // The denominator is written as a power of two, rounded up for other values: BeatUnit 8 gives 3.
  track.append(static_cast<char>(p.BeatsInSect));
  track.append(static_cast<char>(denominatorPower));
  // MIDI clocks per beat: 24 for a quarter, 12 for an eighth, 48 for a half. A beat unit of zero
  // or less falls back to 24.
  track.append(static_cast<char>(p.BeatUnit > 0 ? 96 / p.BeatUnit : 24));
  track.append(static_cast<char>(8));
  // Key signature: sharps (+) or flats (-), major.
  AppendVariableLength(track, 0);
  track.append("\xFF\x59\x02", 3);
  // The key is a signed byte, so a Tune of -2 is written as 0xFE.
  track.append(static_cast<char>(static_cast<std::int8_t>(p.Tune)));
  track.append(static_cast<char>(0));

  std::int64_t last = 0;
  for (const TMidiEvent& e : PerformanceEvents(p)) {
    // The events are sorted, so each delta from the previous event is zero or positive.
    AppendVariableLength(track, static_cast<std::uint64_t>(e.Tick - last));
    last = e.Tick;
    track.append(static_cast<char>(e.Message & 0xFF));
    track.append(static_cast<char>((e.Message >> 8) & 0x7F));
    // Program change carries one data byte; the other messages carry two. Data bytes are masked to
    // 7 bits.
    if ((e.Message & 0xF0) != ProgramChangeStatus) track.append(static_cast<char>((e.Message >> 16) & 0x7F));
  }
  // End of track falls at the end tick, or immediately when a note-off already lies past it.
  AppendVariableLength(track, static_cast<std::uint64_t>(std::max<std::int64_t>(0, PerformanceEndTick(p) - last)));
  track.append("\xFF\x2F\x00", 3);

  QByteArray file("MThd", 4);
  // Header chunk: length 6, format 0, one track, then the resolution in ticks per quarter.
  AppendBigEndian(file, 6, 4);
  AppendBigEndian(file, 0, 2);  // format 0: one track
  AppendBigEndian(file, 1, 2);
  AppendBigEndian(file, TicksPerQuarter, 2);
  file.append("MTrk", 4);
  AppendBigEndian(file, static_cast<std::uint32_t>(track.size()), 4);
  file.append(track);
  return file;
}

bool WriteMidiFile(const TPerformance& performance, const QString& path, QString* error) {
  return WriteBytes(MidiFileBytes(performance), path, error);
}

std::optional<QByteArray> WavFileBytes(const TPerformance& performance, TFluidSynth& synth, QString* error) {
  const std::int64_t beatMillis = PerformanceBeatMillis(performance);
  // Tick to frame on the grid: tick x beatMillis / 480 ms, 44.1 frames per ms, rounded.
  const auto frameOf = [beatMillis](std::int64_t tick) {
    // Tick to frame, rounded to nearest. At 681 ms per quarter and 44100 Hz, tick 480 gives 480 x
    // 681 x 44100 / 480000 = 30032 frames.
    const std::int64_t numerator = tick * beatMillis * SynthSampleRate;
    const std::int64_t denominator = std::int64_t{TicksPerQuarter} * 1000;
    return (numerator + denominator / 2) / denominator;
  };
  const auto events = PerformanceEvents(performance);
  // Rendering runs to the later of the end tick and the last event, so a note-off past the measure
  // end still sounds. The tail is then added on top.
  const std::int64_t endTick = std::max(PerformanceEndTick(performance), events.empty() ? 0 : events.back().Tick);
  const std::int64_t totalFrames = frameOf(endTick) + std::int64_t{WavTailMillis} * SynthSampleRate / 1000;
  constexpr int FrameBytes = WavChannels * WavBitsPerSample / 8;
  constexpr std::int64_t HeaderBytes = 44;
  const std::int64_t dataBytes = totalFrames * FrameBytes;
  // The RIFF size fields are 32-bit. Keeping the total below 2^31 also keeps the reserve and the
  // casts below within range.
  if (dataBytes > 0x7FFFFFFFLL - HeaderBytes) {
    if (error) *error = QStringLiteral("the performance is too long for a WAV file");
    return std::nullopt;
  }

  QByteArray bytes("RIFF", 4);
  bytes.reserve(static_cast<qsizetype>(HeaderBytes + dataBytes));
  // The RIFF size counts everything after its own 8 header bytes.
  AppendLittleEndian(bytes, static_cast<std::uint32_t>(HeaderBytes - 8 + dataBytes), 4);
  bytes.append("WAVEfmt ", 8);
  AppendLittleEndian(bytes, 16, 4);  // PCM format chunk
  // Format 1 is PCM. The next fields are the channels, the sample rate, the bytes per second and
  // the bytes per frame.
  AppendLittleEndian(bytes, 1, 2);
  AppendLittleEndian(bytes, WavChannels, 2);
  AppendLittleEndian(bytes, SynthSampleRate, 4);
  AppendLittleEndian(bytes, SynthSampleRate * FrameBytes, 4);
  AppendLittleEndian(bytes, FrameBytes, 2);
  AppendLittleEndian(bytes, WavBitsPerSample, 2);
  bytes.append("data", 4);
  AppendLittleEndian(bytes, static_cast<std::uint32_t>(dataBytes), 4);

  std::vector<std::int16_t> buffer(static_cast<std::size_t>(WavChunkFrames) * WavChannels);
  std::int64_t rendered = 0;
  // Advances the synth in chunks up to the target frame. It does nothing when the target is
  // already reached, as happens for several events at one frame.
  const auto renderUntil = [&](std::int64_t frame) {
    while (rendered < frame) {
      const int frames = static_cast<int>(std::min<std::int64_t>(WavChunkFrames, frame - rendered));
      synth.WriteS16(frames, buffer.data());
      static_assert(std::endian::native == std::endian::little, "WAV samples are little-endian");
      bytes.append(reinterpret_cast<const char*>(buffer.data()), qsizetype{frames} * FrameBytes);
      rendered += frames;
    }
  };
  // Each message is applied between renders, so it takes effect at its own frame. Events come in
  // tick order, so the target frames never go backwards.
  for (const TMidiEvent& e : events) {
    renderUntil(frameOf(e.Tick));
    synth.ShortMsg(e.Message);
  }
  // Renders the tail after the last event.
  renderUntil(totalFrames);
  return bytes;
}

bool WriteWavFile(const TPerformance& performance, TFluidSynth& synth, const QString& path, QString* error) {
  const auto bytes = WavFileBytes(performance, synth, error);
  if (!bytes) {
    // Prefixes the reason from WavFileBytes with the path, in the same form WriteBytes uses.
    if (error) *error = QStringLiteral("cannot write %1: %2").arg(path, *error);
    return false;
  }
  return WriteBytes(*bytes, path, error);
}

}  // namespace qh
