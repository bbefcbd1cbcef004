// A score's performance as exact MIDI events on the tempo grid, written as a standard
// MIDI file or rendered offline through the embedded synthesizer into a WAV file.
//
// The performance is the demonstration of the whole score in one run: the notes on
// channel 0 at velocity 127 under the key signature, rests as time, and (when clicks are
// on) the metronome's note-70 clicks on channel 1 at velocity 99, one per beat of every
// measure. Timing comes from the tempo grid, not from sleeping threads.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace qh {

class TFluidSynth;

struct TPerformance {
  QStringList Tokens;   // the score's note tokens
  int BeatsInSect = 4;  // time signature: beats per measure
  int BeatUnit = 4;     // time signature: the beat's note value (2, 4 or 8)
  int Tune = 0;         // key signature applied to pitches without a sign, -7..7
  int BeatSpeed = 88;   // quarters per minute
  int Timbre = 22;      // General MIDI program of the score's channel
  bool Click = true;    // the metronome's clicks
};

// Resolution of the grid and of the MIDI file.
inline constexpr int TicksPerQuarter = 480;

struct TMidiEvent {
  std::int64_t Tick = 0;
  std::uint32_t Message = 0;  // packed short message (status in the lowest byte)
  friend bool operator==(const TMidiEvent&, const TMidiEvent&) = default;
};

// The performance's events in time order: the program changes of channels 0, 1 and 2 at
// tick 0, then notes and clicks; at one tick every note-off comes before any note-on.
std::vector<TMidiEvent> PerformanceEvents(const TPerformance& performance);
// The tick where the performance ends (the end of its last measure).
std::int64_t PerformanceEndTick(const TPerformance& performance);
// Milliseconds per quarter note of the performance (60000 div the tempo, as the program plays).
int PerformanceBeatMillis(const TPerformance& performance);

// A standard MIDI file (format 0, 480 ticks per quarter) holding the tempo, time and key
// signature and the performance's events.
QByteArray MidiFileBytes(const TPerformance& performance);

// Write the file whole or not at all. False (with a one-line reason) when it cannot be written.
bool WriteMidiFile(const TPerformance& performance, const QString& path, QString* error = nullptr);
// The performance rendered offline with `synth` as a WAV file (44.1 kHz, 16-bit stereo),
// plus a short tail for the last notes' release. Empty (with the reason) when the
// performance is too long for a WAV file.
std::optional<QByteArray> WavFileBytes(const TPerformance& performance, TFluidSynth& synth, QString* error = nullptr);
bool WriteWavFile(const TPerformance& performance, TFluidSynth& synth, const QString& path, QString* error = nullptr);

}  // namespace qh
