// TPlayer plays runs of timed events (notes, rests, pauses, metronome clicks) on the tempo
// grid. Every run is walked by a scheduler thread of its own that waits for each event's
// absolute deadline on the player's clock, so no event ever waits for the user-interface
// thread; what happened is reported back to that thread, in order, through Qt signals.
//
// A run's times are offsets from its origin, an absolute steady-clock time: the ideal
// onset of its first event. Handing a run the ideal end of the previous one (never "now"
// unless the run really starts now) keeps a chain of runs on one grid.
#pragma once

#include "playback/MidiUtil.h"

#include <QObject>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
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

// The classic number of the note-ended report (the platform's first user message plus 7);
// TPlayer::NoteEnded is that report.
inline constexpr int WM_NOTEDONE = 1031;

// Where the scheduler threads read the time and wait. Tests replace it with a clock they
// advance by hand.
class TPlayerClock {
 public:
  virtual ~TPlayerClock() = default;
  virtual TPlayInstant Now() const = 0;
  // Waits on `wake` (whose mutex `lock` holds) until `deadline` by this clock, or until
  // woken. May return early; the caller looks at Now() and its own state again.
  virtual void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                         TPlayInstant deadline) = 0;
};

// The steady clock of the machine.
class TSteadyPlayerClock final : public TPlayerClock {
 public:
  TPlayInstant Now() const override { return TMidiClock::now(); }
  void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, TPlayInstant deadline) override {
    wake.wait_until(lock, deadline);
  }
};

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
// ("8." is 3/16), or `length` when the text is empty, times 4 x beatMillis, a half rounded
// to even. A duration text that is not a note value gives 0.
int NoteMillis(QStringView duration, double length, std::uint32_t beatMillis);

// One note (an explorer click, a note of the about tune) at offset 0: the pitch text under
// the key signature `tune`, "0" for a silence. Tagged `tag`.
TPlayTimeline NoteTimeline(std::uint8_t channel, std::uint32_t beatMillis, int tune, QStringView pitch,
                           QStringView duration, std::uint8_t velocity, int tag = NoTag);
// A silence of `length` whole notes (the pause of practice mode two), tagged `tag`.
TPlayTimeline PauseTimeline(std::uint32_t beatMillis, double length, int tag = NoTag);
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
// signals on that thread, in the order the scheduler threads made them. After Stop(run) no
// further report of that run arrives but its RunStopped.
class TPlayer : public QObject {
  Q_OBJECT

 public:
  explicit TPlayer(TMidiOutHandle midiOut, std::shared_ptr<TPlayerClock> clock = nullptr, QObject* parent = nullptr);
  // Stops every run (sounding notes get their note-off) and joins its thread at once.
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
  const TMidiOutHandle& MidiOut() const { return FMidiOut; }

 signals:
  // A reported event began: its tag, its ideal onset on the grid and when it was sent.
  void NoteStarted(qh::TRunId run, int tag, qh::TPlayInstant idealOnset, qh::TPlayInstant sent);
  // A reported event ended (the note-off has been sent): the WM_NOTEDONE report.
  void NoteEnded(qh::TRunId run, int tag, qh::TPlayInstant idealEnd);
  // The run reached its end on the grid.
  void RunEnded(qh::TRunId run, qh::TPlayInstant idealEnd);
  // The run was stopped by Stop or StopAll.
  void RunStopped(qh::TRunId run);

 private:
  class TRun;
  struct TReport;
  void Deliver(const TReport& report);
  void Reap(TRunId run);

  TMidiOutHandle FMidiOut;
  std::shared_ptr<TPlayerClock> FClock;
  TRunId FLastRun = 0;
  std::map<TRunId, std::unique_ptr<TRun>> FRuns;
  std::set<TRunId> FLive;  // runs whose reports are still delivered
};

}  // namespace qh
