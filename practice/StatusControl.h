// The practice controller: the decisions of the three practice modes, the transport
// buttons, and a demonstration that keeps the tempo grid from its first note to its last.
//
// The controller decides what comes after each note exactly as the modes say (a pause or a
// stop takes effect when the sounding note ends; a measure that has begun is finished), but
// it makes each decision ahead of time and queues its sounds at their ideal onsets, so that
// no note ever waits for the window thread. When a pause or stop arrives while decisions are
// queued, the queued sounds that have not begun are withdrawn and decided again under the
// new command; the sounds that have begun stand, as they would have under the report chain.
//
// It owns no threads, timers or widgets: it asks TPracticeHost to queue sounds and
// metronomes and to set the buttons, and the host hands the reports back by calling
// SoundStarted and SoundEnded on the window thread. Tests replace the host and deliver the
// reports themselves.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <vector>

#include "score/Score.h"
#include "settings/Option.h"

namespace qh {

using TPracticeClock = std::chrono::steady_clock;
using TPracticeTime = TPracticeClock::time_point;
// Lengths on the grid, in microseconds: every 32nd note of every tempo (125 x beatMillis
// microseconds) and every pause lies exactly on it, so a run never drifts from its clicks.
using TPracticeLength = std::chrono::microseconds;

// The values of TransportCommand: the last transport button pressed.
inline constexpr int CommandNone = 0;
inline constexpr int CommandPlay = 1;
inline constexpr int CommandPause = 2;
inline constexpr int CommandStop = 3;

// Enabled states of the six transport buttons.
struct TTransportButtons {
  bool btnPlay = false;
  bool btnPause = false;
  bool btnStop = false;
  bool btnFirst = false;
  bool btnCurrent = false;
  bool btnNext = false;
  friend bool operator==(const TTransportButtons&, const TTransportButtons&) = default;
};

// One sound the controller queues: a score token (note or rest) or the pause of mode two.
struct TPracticeSound {
  int Id = 0;                // handed back in the reports
  int Token = -1;            // the score token, or -1 for a pause
  TPracticeTime Onset;       // its ideal onset on the grid
  TPracticeLength Length{};  // how long it lasts
  TPracticeTime End() const { return Onset + Length; }
  bool IsPause() const { return Token < 0; }
};

class TPracticeHost {
 public:
  virtual ~TPracticeHost() = default;
  virtual TPracticeTime Now() const = 0;
  // Plays the sound at its onset and reports its start and end (SoundStarted, SoundEnded).
  virtual void QueueSound(const TPracticeSound& sound) = 0;
  // Takes back every queued sound with an onset at or after `from`; false (and nothing taken
  // back) when one of them has already begun.
  virtual bool WithdrawSounds(TPracticeTime from) = 0;
  // Clicks `beats` beats of `beatUnit` from `onset`; the answer identifies the metronome.
  virtual int StartMetronome(TPracticeTime onset, int beats, int beatUnit) = 0;
  // One measure of `beats` clicks of `beatUnit` from `onset`, the first accented, before a
  // demonstration; stopped like a metronome.
  virtual int StartCountIn(TPracticeTime onset, int beats, int beatUnit) = 0;
  // Stops a metronome before its next click; harmless after its end.
  virtual void StopMetronome(int metronome) = 0;
  virtual void SetTransport(const TTransportButtons& buttons) = 0;
  // A score token begins (highlight it, with its cells, and scroll to it) or ends (restore it).
  virtual void ShowToken(int token, bool sounding) = 0;
};

// Measures First..Last (1-based, both included) of a score.
struct TMeasureRange {
  int First = 1;
  int Last = 1;
  friend bool operator==(const TMeasureRange&, const TMeasureRange&) = default;
};

// How the learner practises (the tempo and the metronome belong to the score).
struct TPracticeSettings {
  TTrainMode trainMode = TTrainMode::Manual;
  int auto2Pause = 1;  // pause length in measures (1 or 2)
  // One measure of clicks before a demonstration that starts at its first measure.
  bool countIn = false;
  friend bool operator==(const TPracticeSettings&, const TPracticeSettings&) = default;
};

class TStatusControl {
 public:
  // How far ahead of the clock decisions are queued (at least one sound is always queued
  // beyond the one sounding).
  static constexpr std::chrono::milliseconds LookAhead{1500};

  explicit TStatusControl(TPracticeHost& host) : FHost(host) {}

  // A new score (null: none). Ends whatever runs: queued sounds are withdrawn, a sounding
  // note finishes unreported, the metronome stops; the buttons take the Ready (mode one) or
  // Idle state. Its tempo, time signature and metronome are the demonstration's.
  void SetScore(TScorePtr score);
  // The score being played (until a change of tempo lands, the one before it).
  const TScorePtr& Score() const { return FScore; }
  // The same notes at another tempo (`score` differs from the current one in BeatSpeed
  // only). Nothing is reset: while a demonstration runs, the new tempo takes effect at the
  // next measure boundary that has not begun (what is queued beyond it is decided again),
  // otherwise at once.
  void ChangeTempo(TScorePtr score);
  void SetSettings(const TPracticeSettings& settings);
  const TPracticeSettings& Settings() const { return FSettings; }
  // A switch of practice mode: the same reset as a new score, under the new mode.
  void SwitchMode(TTrainMode trainMode);
  // Loops the measures of `range` (none: the whole score, as the modes say): every mode
  // plays only those measures and, where it would end, begins them again, until stopped.
  // A range outside the score is cut to it; one with no measure of the score loops nothing.
  // The same reset as a new score. A new score loops nothing.
  void SetLoop(std::optional<TMeasureRange> range);
  const std::optional<TMeasureRange>& Loop() const { return FLoop; }
  // The first token played (of the loop, or of the score) and one past the last.
  int StartNote() const;
  int EndNote() const;

  // The transport handlers.
  void btnPlayClick();
  void btnPauseClick();
  void btnStopClick();
  void btnFirstClick();
  void btnCurrentClick();
  void btnNextClick();
  // Space and Enter, released: what the enabled buttons allow. True when the key was used.
  bool SpaceKey();
  bool EnterKey();

  // The reports of a queued sound; ids that are not (or no longer) queued are ignored.
  void SoundStarted(int id);
  void SoundEnded(int id);

  int CurrentNote() const { return FPlan.CurrentNote; }
  bool PausePlayed() const { return FPlan.PausePlayed; }
  int TransportCommand() const { return FCommand; }
  const TTransportButtons& Buttons() const { return FButtons; }
  bool IsPlaying() const { return !FSteps.empty(); }

  // The decisions of the modes, open so that each can be checked on its own.
  bool IsAtMeasureStart(int note) const;
  int PauseMeasures() const { return FSettings.auto2Pause == 2 ? 2 : 1; }
  // The measure last played: from the token before `note` (the last token when `note` is
  // StartNote) back to the first token of its measure.
  int MeasureStartBefore(int note) const;
  // Length of token i (a 32nd lasts beatMillis / 8), and of the pause (PauseMeasures
  // measures), on the grid.
  TPracticeLength TokenLength(int i) const;
  TPracticeLength PauseLength() const;
  // One measure on the grid (the count-in's length).
  TPracticeLength MeasureLength() const;

 private:
  // What the controller remembers across notes.
  struct TPlan {
    int CurrentNote = 0;
    bool PausePlayed = false;
  };
  // What happens at a boundary: a sound (with or without a metronome) or a change of state.
  enum class TAction { None, Note, Pause, WaitForUser, EndManual, Rewind, Paused };
  struct TDecision {
    TAction Action = TAction::None;
    int MetronomeMeasures = 0;
    int Token = -1;  // the token a Note plays
    TPlan After;
  };
  // A decided and queued sound, with the plan before it (to go back to on withdrawal).
  struct TStep {
    TPracticeSound Sound;
    TPlan Before;
    std::optional<int> Metronome;
    bool Started = false;
  };

  // AdvancePractice's tables for a boundary in the given plan.
  // `wrapped`: the loop has just begun again (not a start of the score).
  TDecision Decide(const TPlan& plan, bool byUser, bool wrapped = false) const;
  // Decides from `boundary` on and queues sounds until LookAhead is covered or a decision
  // without sound is reached. `mayCountIn`: a start by the user that counts in (with the
  // option on) when it begins at StartNote.
  void Plan(TPracticeTime boundary, bool byUser, bool mayCountIn = false);
  // A pause or stop changed the command: take back what has not begun and decide again.
  void Replan();
  // Forgets step u and the steps after it (their sounds already withdrawn from the host),
  // stops their metronomes and goes back to the plan before step u.
  void TakeBackFrom(std::size_t u);
  // Applies a decision that makes no sound, when the sounds before it have ended.
  void ApplyPending();
  void StopAndRewind();
  void StopMetronome();
  void Reset();
  void SetButtons(const TTransportButtons& buttons);
  TTransportButtons RestingButtons() const;

  TPracticeHost& FHost;
  TPracticeSettings FSettings;
  TScorePtr FScore;
  TScorePtr FNextScore;  // a change of tempo waiting for the next measure boundary
  std::optional<TMeasureRange> FLoop;
  std::pair<int, int> FLoopTokens{0, 0};  // the loop's tokens [first, end)

  TPlan FPlan;
  int FCommand = CommandNone;
  TTransportButtons FButtons;
  std::deque<TStep> FSteps;
  std::optional<TDecision> FPending;  // a decision without sound, after the last step
  std::vector<int> FMetronomes;       // metronomes started, newest last
  // The count-in clicking before the first queued sound, and where it ends.
  struct TCountIn {
    int Metronome = 0;
    TPracticeTime End;
  };
  std::optional<TCountIn> FCountIn;
  int FNextSoundId = 1;
};

}  // namespace qh
