// TNoteThread plays exactly one note or one silence on its own OS thread and then
// reports WM_NOTEDONE to a receiver on the user-interface thread.
//
// Timing: a note can be given its ideal onset (the ideal end of the previous note of
// the same run, or now at the start of a run). The thread then sends the note-on at that
// onset (at once when it has passed) and the note-off at onset + length, so the time the
// report takes to reach the window and start the next note never adds up along a run.
#pragma once

#include "playback/MidiUtil.h"

#include <QEvent>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

// The report of a finished note or silence (the platform's first user message 1024 plus 7).
inline constexpr int WM_NOTEDONE = 1031;

class TNoteDoneEvent : public QEvent {
 public:
  static constexpr QEvent::Type EventType = static_cast<QEvent::Type>(WM_NOTEDONE);
  TNoteDoneEvent(int playId, TMidiClock::time_point idealEnd)
      : QEvent(EventType), FPlayId(playId), FIdealEnd(idealEnd) {}
  // First parameter: the play id the thread was given.
  int PlayId() const { return FPlayId; }
  // Second parameter: always 0.
  int LParam() const { return 0; }
  // When the note ended by the tempo grid: the ideal onset of the next note of the run.
  TMidiClock::time_point IdealEnd() const { return FIdealEnd; }

 private:
  int FPlayId;
  TMidiClock::time_point FIdealEnd;
};

// Where note threads post their reports. The receiver disconnects it when it is destroyed
// (TNoteDoneLink does this), after which posts go nowhere.
class TNotifyTarget {
 public:
  explicit TNotifyTarget(QObject* receiver) : FReceiver(receiver) {}
  // Posts a TNoteDoneEvent to the receiver unless it has been disconnected. Reports to one
  // receiver arrive in the order they were posted.
  void Post(int playId, TMidiClock::time_point idealEnd);
  void Disconnect();

 private:
  std::mutex FLock;
  QObject* FReceiver;
};

// The `notifyWnd` of a note thread; null tells nobody.
using TNotifyWnd = std::shared_ptr<TNotifyTarget>;

// Held by a receiver as a member: its report target for note threads, disconnected when
// the receiver is destroyed, so that a thread finishing later is harmless.
class TNoteDoneLink {
 public:
  explicit TNoteDoneLink(QObject* receiver) : FTarget(std::make_shared<TNotifyTarget>(receiver)) {}
  ~TNoteDoneLink() { FTarget->Disconnect(); }
  TNoteDoneLink(const TNoteDoneLink&) = delete;
  TNoteDoneLink& operator=(const TNoteDoneLink&) = delete;
  const TNotifyWnd& Target() const { return FTarget; }

 private:
  TNotifyWnd FTarget;
};

class TNoteThread {
 public:
  using TOnset = std::optional<TMidiClock::time_point>;

  // Plays the pitch part and duration part of a note token (pitch "0" is a silence) under
  // the key signature `tune`, then reports `playId` to `notifyWnd`. Starts at once; the
  // thread ends by itself.
  static void Create(TMidiOutHandle midiOut, std::uint8_t channel, std::uint32_t beatMillis, int tune,
                     const QString& pitch, const QString& duration, std::uint8_t velocity,
                     TNotifyWnd notifyWnd, int playId, TOnset onset = std::nullopt);
  // The same with a length in whole notes instead of a duration text, no key signature.
  static void CreateLength(TMidiOutHandle midiOut, std::uint8_t channel, std::uint32_t beatMillis,
                           const QString& pitch, double length, std::uint8_t velocity, TNotifyWnd notifyWnd,
                           int playId, TOnset onset = std::nullopt);

  // Sounding time in milliseconds: the duration text's value in whole notes ("8." is 3/16),
  // or `length` when the text is empty, times 4 x beatMillis, a half rounded to even.
  // A duration text that is not a note value gives 0.
  static int NoteMillis(QStringView duration, double length, std::uint32_t beatMillis);
  int NoteMillis() const { return NoteMillis(FDuration, FLength, FBeatMillis); }
  // The MIDI note of the pitch under the key signature; empty for a silence or a pitch
  // text that does not parse (such a note sounds nothing but keeps its length).
  std::optional<int> MidiNote() const;

 private:
  TNoteThread(TMidiOutHandle midiOut, std::uint8_t channel, std::uint32_t beatMillis, const QString& pitch,
              std::uint8_t velocity, TNotifyWnd notifyWnd, int playId, TOnset onset);
  static void Start(TNoteThread thread);
  void Execute(class TPlayStop& stop) const;

  TMidiOutHandle FMidiOut;
  std::uint8_t FChannel = 0;
  std::uint32_t FBeatMillis = 0;
  QString FPitch;
  QString FDuration;
  double FLength = 0;
  std::uint8_t FVelocity = 0;
  TNotifyWnd FNotifyWnd;
  int FPlayId = 0;
  int FTune = 0;
  TOnset FOnset;
};
