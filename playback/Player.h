// TPlayer plays runs of timed events (notes, rests, pauses, metronome clicks) on the tempo
// grid. One scheduler thread, started with the player and living as long as it, walks every
// run: it waits for the next step's absolute deadline on the player's clock, so no event ever
// waits for the user-interface thread and starting a run starts no thread. What happened is
// reported back to that thread, in order, through Qt signals.
//
// A run's times are offsets from its origin, an absolute steady-clock time: the ideal
// onset of its first event. Handing a run the ideal end of the previous one (never "now"
// unless the run really starts now) keeps a chain of runs on one grid.
//
// Deciding and sending are apart: the scheduler decides what sounds when (every step with its
// instant on the grid) and hands each message to a TPlayerOutput with that instant, as early
// as the output asks (its look-ahead). The synthesizer's output plays it at that instant on
// its own sample clock, so that a late wake-up of this thread does not move the note; an
// output without a clock (the recording output of the tests) asks for no look-ahead and
// gets each message when its instant comes. Reports come on the grid either way; a stop or
// a withdrawal takes back what the output holds of that run.
#pragma once

#include "playback/MidiUtil.h"

#include <QObject>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace qh {

// Offsets on a run's grid: microseconds, so that every 32nd note of every tempo
// (125 x beatMillis microseconds) lies exactly on it.
using TPlayTime = std::chrono::microseconds;
using TPlayInstant = TMidiClock::time_point;
// Run ids count up from 1 and are never reused.
using TRunId = qint64;

// Where the scheduler reads the time and waits. Tests replace it with a clock they advance
// by hand.
class TPlayerClock {
 public:
  virtual ~TPlayerClock() = default;
  virtual TPlayInstant Now() const = 0;
  // Waits on `wake` (whose mutex `lock` holds) until `deadline` by this clock, or until
  // woken; TPlayInstant::max() (nothing is due) waits until woken. May return early; the
  // caller looks at Now() and its own state again.
  virtual void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, TPlayInstant deadline) = 0;
};

// The steady clock of the machine.
class TSteadyPlayerClock final : public TPlayerClock {
 public:
  TPlayInstant Now() const override { return TMidiClock::now(); }
  void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, TPlayInstant deadline) override {
    if (deadline == TPlayInstant::max()) wake.wait(lock);
    else wake.wait_until(lock, deadline);
  }
};

// Sends what the scheduler decided. Send and Withdraw are never called at once: the
// scheduler thread calls Send when the clock reaches a step's handing time, and Start,
// Append, WithdrawAfter, Stop, StopAll and the player's destructor call them under the
// scheduler's lock, so the messages of one key arrive in the order they were decided (a
// note's off after its on).
class TPlayerOutput {
 public:
  virtual ~TPlayerOutput() = default;
  // One short message of `run` and its instant on the grid. A step's message comes once the
  // player's clock has reached `due` minus LookAhead(), possibly later when the machine is
  // busy; steps of all runs come in the order of their instants, at one instant every
  // note-off before every note-on. A stop's note-offs come with the instant of the stop.
  // An output that plays on a clock of its own (the synthesizer's samples) places the
  // message at `due`, so that a late wake-up of the scheduler does not move the note.
  virtual void Send(std::uint32_t message, TPlayInstant due, TRunId run) = 0;
  // How long before its instant the output wants a message: zero (the default) for an
  // output that sends what it is handed at once.
  virtual TPlayTime LookAhead() const { return TPlayTime::zero(); }
  // Forgets the messages of `run` due at or after `from` that it holds and has not played
  // (a stop, a withdrawal); the player then sends the note-offs the sound still needs.
  virtual void Withdraw(TRunId /*run*/, TPlayInstant /*from*/) {}
  // From an instant on the grid to its sound leaving the speakers, as the audio layer tells.
  virtual TPlayTime Latency() const { return TPlayTime::zero(); }
};

// The program's output over a MIDI output: each message goes to `midiOut` with its instant
// (ShortMsgAt, the run as its source), as early as the output's LookAhead asks; an output
// without a clock of its own sends it the moment it is handed over. A null or closed handle
// sends nothing.
std::unique_ptr<TPlayerOutput> MakeDirectPlayerOutput(TMidiOutHandle midiOut);

enum class TPlayEventKind {
  Note,   // a sounding note (a score token, an explorer note, a note of the about tune)
  Rest,   // a score token that sounds nothing but lasts its length
  Pause,  // the silence between measures of practice mode two
  Click,  // a metronome click
};

inline constexpr int NoTag = -1;

struct TPlayEvent {
  TPlayEventKind Kind = TPlayEventKind::Note;
  TPlayTime Onset{};   // from the run's origin
  TPlayTime Length{};  // how long it sounds (or lasts, when silent)
  std::uint8_t Channel = ScoreChannel;
  // The MIDI note; empty for a note whose pitch does not parse: it sounds nothing but
  // keeps its length. Rests and pauses have none.
  std::optional<std::uint8_t> Key;
  std::uint8_t Velocity = ScoreVelocity;
  // Handed back in the reports (a score token's index). Events tagged NoTag (clicks) are
  // not reported.
  int Tag = NoTag;
  friend bool operator==(const TPlayEvent&, const TPlayEvent&) = default;
};

// A run's events (in any order) and where the run ends: at End or at the end of its last
// event, whichever is later.
struct TPlayTimeline {
  std::vector<TPlayEvent> Events;
  TPlayTime End{};
  // Adds `more` shifted by `at` (a metronome beside a pause, a measure at its boundary);
  // End becomes the later of the two ends.
  void Add(const TPlayTimeline& more, TPlayTime at = TPlayTime::zero());
  // Adds `more` where this timeline ends.
  void Then(const TPlayTimeline& more) { Add(more, End); }
};

// ---------------------------------------------------------------- timelines

// The note of every click (a high woodblock tone on the metronome channel), its length and
// the velocity the practice controller gives the clicks.
inline constexpr std::uint8_t ClickNote = 70;
inline constexpr int ClickMillis = 5;
inline constexpr std::uint8_t ClickVelocity = 99;

// The length of a 32nd note: 125 x beatMillis microseconds.
TPlayTime ThirtySecondLength(std::uint32_t beatMillis);
// From one click to the next: beatMillis x 4 / beatUnit milliseconds, on the grid (an
// eighth beat at 681 is 340.5 ms). Zero for a beat unit that is no note value.
TPlayTime ClickPeriod(std::uint32_t beatMillis, int beatUnit);

// Sounding time of a single note in milliseconds: the duration text's value in whole notes
// ("8." is 3/16) times 4 x beatMillis, a half rounded to even. A duration text that is not a
// note value gives 0.
int NoteMillis(QStringView duration, std::uint32_t beatMillis);

// One note (an explorer click, a note of the about tune) at offset 0: the pitch text under
// the key signature `tune`, "0" for a silence. Tagged `tag`.
TPlayTimeline NoteTimeline(std::uint8_t channel, std::uint32_t beatMillis, int tune, QStringView pitch,
                           QStringView duration, std::uint8_t velocity, int tag = NoTag);
// `beatCount` clicks, one every ClickPeriod; the run lasts to the end of the last beat.
TPlayTimeline MetronomeTimeline(std::uint8_t channel, std::uint32_t beatMillis, int beatCount, int beatUnit,
                                std::uint8_t velocity);

// A score as it is demonstrated and exported: the notes on ScoreChannel at ScoreVelocity
// under the key signature, rests as time, and (with Click) one click per beat of every
// measure on MetronomeChannel at ClickVelocity.
struct TScoreTimelineSettings {
  std::uint32_t BeatMillis = 681;
  int BeatsInSect = 4;  // time signature: beats per measure
  int BeatUnit = 4;     // time signature: the beat's note value (2, 4 or 8)
  int Tune = 0;         // key signature applied to pitches without a sign, -7..7
  bool Click = true;
};

// Tokens [first, last) of `tokens` (the end of the list when `last` is empty), from offset
// 0, each tagged with its index. The clicks cover every measure the tokens touch, counted
// from the first token's place in its measure; End is the end of the last of those
// measures. A token that does not parse lasts nothing and sounds nothing.
TPlayTimeline ScoreTimeline(const QStringList& tokens, const TScoreTimelineSettings& settings, int first = 0,
                            std::optional<int> last = std::nullopt);

// ---------------------------------------------------------------- TPlayer

// Lives on the user-interface thread; every call comes from that thread. Reports arrive as
// signals on that thread, in the order the scheduler made them. After Stop(run) no further
// report of that run arrives but its RunStopped.
class TPlayer : public QObject {
  Q_OBJECT

 public:
  // Plays through `midiOut` (MakeDirectPlayerOutput) on `clock` (the steady clock when null).
  explicit TPlayer(TMidiOutHandle midiOut, std::shared_ptr<TPlayerClock> clock = nullptr, QObject* parent = nullptr);
  // Plays through `output`; MidiOut() is then null.
  TPlayer(std::unique_ptr<TPlayerOutput> output, std::shared_ptr<TPlayerClock> clock, QObject* parent = nullptr);
  // Stops every run (sounding notes get their note-off) and joins the scheduler thread at
  // once, without waiting for any deadline.
  ~TPlayer() override;
  TPlayer(const TPlayer&) = delete;
  TPlayer& operator=(const TPlayer&) = delete;

  // Starts a run whose offsets count from `origin` (events whose time has passed are sent
  // at once). Returns its id.
  TRunId Start(TPlayTimeline timeline, TPlayInstant origin);
  // Adds events (offsets from the run's origin) and extends its end. False when the run has
  // ended or been stopped, or is unknown.
  bool Append(TRunId run, const TPlayTimeline& more);
  // Withdraws the events with an onset at or after `from` that have not started, and ends
  // the run at `from` (or the end of what remains, if later). False when the run has ended,
  // has been stopped or is unknown, or when an event at or after `from` has already
  // started (then nothing is withdrawn).
  bool WithdrawAfter(TRunId run, TPlayTime from);
  // Stops one run at once: its sounding notes get their note-off before this returns,
  // nothing more is sent, and of its reports still on their way only RunStopped arrives.
  // False when RunEnded has already been delivered or the run is unknown.
  bool Stop(TRunId run);
  void StopAll();
  // True from Start until the run has ended or been stopped.
  bool IsRunning(TRunId run) const;

  TPlayerClock& Clock() const { return *FClock; }
  // From a report's instant on the grid to its sound being heard, as the output tells now
  // (zero for an output without sound; it may change once the synthesizer has opened).
  TPlayTime OutputLatency() const;
  const TMidiOutHandle& MidiOut() const { return FMidiOut; }

 signals:
  // A reported event began: its tag, its ideal onset on the grid and when it was sent.
  void NoteStarted(qh::TRunId run, int tag, qh::TPlayInstant idealOnset, qh::TPlayInstant sent);
  // A reported event ended (the note-off has been sent).
  void NoteEnded(qh::TRunId run, int tag, qh::TPlayInstant idealEnd);
  // The run reached its end on the grid.
  void RunEnded(qh::TRunId run, qh::TPlayInstant idealEnd);
  // The run was stopped by Stop or StopAll.
  void RunStopped(qh::TRunId run);

 private:
  class TScheduler;
  struct TReport;
  void Deliver(const TReport& report);

  TMidiOutHandle FMidiOut;
  std::shared_ptr<TPlayerClock> FClock;
  TRunId FLastRun = 0;
  std::set<TRunId> FLive;                  // runs whose reports are still delivered
  std::unique_ptr<TScheduler> FScheduler;  // last: its thread starts when the rest exists
};

}  // namespace qh
