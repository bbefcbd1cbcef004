// Helpers for the playback tests: a report receiver and waiting for play threads.
#pragma once

#include "playback/MidiOutput.h"
#include "playback/NoteThread.h"

#include <QByteArray>
#include <QObject>

#include <optional>
#include <span>
#include <vector>

// Records every WM_NOTEDONE it receives, in arrival order.
class TReportLog : public QObject {
 public:
  struct TReport {
    int PlayId;
    int LParam;
    TMidiClock::time_point IdealEnd;
    TMidiClock::time_point Arrived;
  };
  std::vector<TReport> Reports;
  const TNotifyWnd& Target() const { return FLink.Target(); }

 protected:
  void customEvent(QEvent* event) override;

 private:
  TNoteDoneLink FLink{this};
};

// Processes events until every play thread has ended and the posted reports are delivered.
// False when that takes longer than `timeoutMs`.
bool WaitForPlayThreads(int timeoutMs = 10000);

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
