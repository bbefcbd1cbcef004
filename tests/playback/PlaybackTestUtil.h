// Helpers for the playback tests: a report log of the player and waiting for messages.
#pragma once

#include "playback/MidiOutput.h"
#include "playback/Player.h"

#include <QByteArray>
#include <QObject>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <vector>

namespace qh {

// A clock that stands still until the test moves it. The waiting scheduler looks at it
// again every fraction of a millisecond of real time.
class TManualPlayerClock final : public TPlayerClock {
 public:
  TManualPlayerClock() = default;
  TPlayInstant Now() const override;
  void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, TPlayInstant deadline) override;
  void AdvanceTo(TPlayInstant time);
  // Waits (real time) until the scheduler, after this call began, has gone to sleep towards
  // a deadline still ahead of the clock: everything due by now, and every change the test
  // made to the player before the call, has been dealt with. False after `timeoutMs`.
  bool WaitUntilIdle(int timeoutMs = 5000) const;

 private:
  struct TSleeper {
    TPlayInstant Deadline;
    std::uint64_t Since = 0;  // the number of the WaitUntil call
  };
  mutable std::mutex FLock;
  TPlayInstant FNow = TPlayInstant{} + std::chrono::hours(1);
  std::uint64_t FWaits = 0;
  std::optional<TSleeper> FSleeper;
};

// Records every report of a player, in arrival order.
class TPlayerLog : public QObject {
 public:
  enum TKind { Started, Ended, RunEnded, RunStopped };
  struct TReport {
    TKind Kind;
    TRunId Run;
    int Tag;
    TPlayInstant Ideal;
    TPlayInstant Sent;
    friend bool operator==(const TReport&, const TReport&) = default;
  };
  explicit TPlayerLog(TPlayer& player);
  std::vector<TReport> Reports;
  // The reports of one run, of one kind.
  std::vector<TReport> Of(TRunId run, TKind kind) const;
  // Processes events until `run` has ended or been stopped; false after `timeoutMs`.
  bool WaitForEnd(TRunId run, int timeoutMs = 10000);
};

// Waits until `recorder` holds at least `count` messages; false after `timeoutMs`.
bool WaitForMessages(const TRecordingMidiOutput& recorder, std::size_t count, int timeoutMs = 5000);

// Milliseconds from a to b as a double.
double MillisBetween(TMidiClock::time_point a, TMidiClock::time_point b);

// The recorded messages as packed words, for comparing whole sequences.
std::vector<std::uint32_t> Words(const std::vector<TRecordedMidiMessage>& messages);

// The sound of a 16-bit stereo WAV file as the program writes it (a 44-byte header, then
// little-endian frames), both channels mixed to one, full scale 1.0.
std::vector<float> WavMonoSamples(const QByteArray& wav);

// Frequency of a MIDI note in equal temperament (a1 = 440 Hz).
double EqualTemperament(double midiNote);

// Cents from `expected` to `frequency`.
double CentsBetween(double expected, double frequency);

// The frequency of the strongest spectral peak inside one semitone around `expected` (a
// quarter tone either side) in a Hann-windowed, zero-padded spectrum of `samples` (at most
// 65536 of them, 44.1 kHz), interpolated between bins. Empty when the band's maximum lies
// on its edge (no peak inside) or the window is silent.
std::optional<double> PeakInBand(std::span<const float> samples, double expected);

}  // namespace qh
