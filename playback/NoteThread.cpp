/*
 * Plays one note or one silence on a play thread and then reports it to the user-interface thread.
 * Create and CreateLength fill a TNoteThread and hand it to StartPlayThread together with a shared
 * TPlayStop. Execute works out the sounding time with NoteMillis and waits until the onset. It
 * then sends the note-on, waits until the end, sends the note-off and posts the ideal end through
 * TNotifyTarget. A stop request cuts either wait short and suppresses the report.
 */
#include "playback/NoteThread.h"

#include "playback/PlayThread.h"
#include "score/PubUtil.h"

#include <QCoreApplication>

#include <chrono>
#include <cmath>
#include <utility>

void TNotifyTarget::Post(int playId, TMidiClock::time_point idealEnd) {
  // The lock keeps Disconnect from clearing FReceiver between the check and the post, so no event
  // reaches a destroyed receiver.
  std::lock_guard lock(FLock);
  if (FReceiver) QCoreApplication::postEvent(FReceiver, new TNoteDoneEvent(playId, idealEnd));
}

void TNotifyTarget::Disconnect() {
  std::lock_guard lock(FLock);
  FReceiver = nullptr;
}

namespace {

// Rounds to the nearest integer, a half to the even neighbour (340.5 -> 340, 85.5 -> 86).
double RoundHalfEven(double value) {
  const double floor = std::floor(value);
  const double fraction = value - floor;
  if (fraction > 0.5) return floor + 1;
  if (fraction < 0.5) return floor;
  return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

const QString RestPitch = QStringLiteral("0");

}  // namespace

TNoteThread::TNoteThread(TMidiOutHandle midiOut, std::uint8_t channel, std::uint32_t beatMillis,
                         const QString& pitch, std::uint8_t velocity, TNotifyWnd notifyWnd, int playId, TOnset onset)
    : FMidiOut(std::move(midiOut)),
      FChannel(channel),
      FBeatMillis(beatMillis),
      FPitch(pitch),
      FVelocity(velocity),
      FNotifyWnd(std::move(notifyWnd)),
      FPlayId(playId),
      FOnset(onset) {}

void TNoteThread::Create(TMidiOutHandle midiOut, std::uint8_t channel, std::uint32_t beatMillis, int tune,
                         const QString& pitch, const QString& duration, std::uint8_t velocity,
                         TNotifyWnd notifyWnd, int playId, TOnset onset) {
  TNoteThread thread(std::move(midiOut), channel, beatMillis, pitch, velocity, std::move(notifyWnd), playId, onset);
  // Only Create sets a duration text; CreateLength leaves FDuration empty, so NoteMillis falls
  // back to FLength.
  thread.FTune = tune;
  thread.FDuration = duration;
  Start(std::move(thread));
}

void TNoteThread::CreateLength(TMidiOutHandle midiOut, std::uint8_t channel, std::uint32_t beatMillis,
                               const QString& pitch, double length, std::uint8_t velocity,
                               TNotifyWnd notifyWnd, int playId, TOnset onset) {
  TNoteThread thread(std::move(midiOut), channel, beatMillis, pitch, velocity, std::move(notifyWnd), playId, onset);
  thread.FLength = length;
  Start(std::move(thread));
}

void TNoteThread::Start(TNoteThread thread) {
  // Every field is set before the thread runs; the thread owns its copy and frees it at its end.
  auto stop = std::make_shared<TPlayStop>();
  // The body waits on the same TPlayStop that StopPlayThreads requests, so quitting wakes it at
  // once.
  StartPlayThread(stop, [thread = std::move(thread), stop]() { thread.Execute(*stop); });
}

int TNoteThread::NoteMillis(QStringView duration, double length, std::uint32_t beatMillis) {
  double wholeNotes = length;
  if (!duration.isEmpty()) {
    const bool dotted = duration.endsWith(u'.');
    bool ok = false;
    // Example: "8." is chopped to "8", so n=8 and the value is 1/8 + 0.5/8 = 0.1875 whole notes.
    const int n = (dotted ? duration.chopped(1) : duration).toInt(&ok);
    if (!ok || n <= 0) return 0;
    wholeNotes = dotted ? 1.0 / n + 0.5 / n : 1.0 / n;
  }
  constexpr double QuartersPerWhole = 4.0;
  // At beatMillis 500 that gives 0.1875 × 4 × 500 = 375 ms; an empty text with length 0.25 gives
  // 500 ms.
  return static_cast<int>(RoundHalfEven(wholeNotes * QuartersPerWhole * beatMillis));
}

std::optional<int> TNoteThread::MidiNote() const {
  if (FPitch == RestPitch) return std::nullopt;
  return PitchTextToMidi(FPitch, FTune);
}

void TNoteThread::Execute(TPlayStop& stop) const {
  const auto onset = FOnset.value_or(TMidiClock::now());
  // The end is measured from the ideal onset, not from when the note-on was actually sent, so
  // lateness does not stretch the grid.
  const auto end = onset + std::chrono::milliseconds(NoteMillis());
  if (const auto note = MidiNote()) {
    const auto key = static_cast<std::uint8_t>(*note);
    if (!stop.WaitUntil(onset)) return;
    MidiNoteOn(FMidiOut, FChannel, key, FVelocity);
    const bool sounded = stop.WaitUntil(end);
    // The note-off is sent even after a stop so that the key does not keep sounding.
    MidiNoteOff(FMidiOut, FChannel, key, FVelocity);
    if (!sounded) return;  // the program is quitting: nobody waits for the report
  } else if (!stop.WaitUntil(end)) {
    return;
  }
  // The ideal end is reported so that it can serve as the onset of the next note.
  if (FNotifyWnd) FNotifyWnd->Post(FPlayId, end);
}
