#include "playback/Player.h"

#include "score/LessonInfo.h"
#include "score/ScoreNote.h"

#include <QMetaObject>

#include <algorithm>
#include <cmath>
#include <compare>
#include <map>
#include <thread>
#include <utility>

namespace qh {

namespace {

// Rounds to the nearest integer, a half to the even neighbour (340.5 -> 340, 85.5 -> 86).
double RoundHalfEven(double value) {
  const double floor = std::floor(value);
  const double fraction = value - floor;
  if (fraction > 0.5) return floor + 1;
  if (fraction < 0.5) return floor;
  return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

std::optional<std::uint8_t> MidiKey(int note) {
  if (note < 0 || note > 127) return std::nullopt;
  return static_cast<std::uint8_t>(note);
}

bool IsNoteValue(int denominator) {
  return denominator == 1 || denominator == 2 || denominator == 4 || denominator == 8 || denominator == 16 ||
         denominator == 32;
}

// A token as the timeline plays it: parsed, or (when it does not parse) a silence as long
// as its duration text says.
TScoreNote PlayedNote(const QString& token) {
  if (auto note = ParseScoreNote(token)) return *note;
  TScoreNote silent;
  silent.Token = token;
  SplitToken(token, silent.PitchText, silent.DurationText);
  silent.IsRest = true;
  silent.Length32 = DurationTo32nds(silent.DurationText).value_or(0);
  return silent;
}

}  // namespace

// ---------------------------------------------------------------- timelines

void TPlayTimeline::Add(const TPlayTimeline& more, TPlayTime at) {
  for (TPlayEvent e : more.Events) {
    e.Onset += at;
    Events.push_back(e);
  }
  End = std::max(End, at + more.End);
}

TPlayTime ThirtySecondLength(std::uint32_t beatMillis) { return TPlayTime(std::int64_t{125} * beatMillis); }

TPlayTime ClickPeriod(std::uint32_t beatMillis, int beatUnit) {
  if (!IsNoteValue(beatUnit)) return TPlayTime::zero();
  return ThirtySecondLength(beatMillis) * (32 / beatUnit);
}

int NoteMillis(QStringView duration, std::uint32_t beatMillis) {
  const std::optional<int> thirtySeconds = DurationTo32nds(duration);
  if (!thirtySeconds) return 0;
  return static_cast<int>(RoundHalfEven(*thirtySeconds / 32.0 * 4 * beatMillis));
}

TPlayTimeline NoteTimeline(std::uint8_t channel, std::uint32_t beatMillis, int tune, QStringView pitch,
                           QStringView duration, std::uint8_t velocity, int tag) {
  const TScoreNote note = PlayedNote(pitch.toString() + u',' + duration.toString());
  TPlayEvent e;
  // A pitch text that does not parse makes a note that sounds nothing but keeps its length.
  e.Kind = note.IsRest && note.PitchText == RestPitch ? TPlayEventKind::Rest : TPlayEventKind::Note;
  e.Length = std::chrono::milliseconds(NoteMillis(duration, beatMillis));
  e.Channel = channel;
  if (!note.IsRest) e.Key = MidiKey(PitchToMidi(note.Pitch, tune));
  e.Velocity = velocity;
  e.Tag = tag;
  return {{e}, e.Length};
}

TPlayTimeline MetronomeTimeline(std::uint8_t channel, std::uint32_t beatMillis, int beatCount, int beatUnit,
                                std::uint8_t velocity) {
  TPlayTimeline timeline;
  const TPlayTime period = ClickPeriod(beatMillis, beatUnit);
  if (period <= TPlayTime::zero()) return timeline;
  for (int beat = 0; beat < beatCount; ++beat)
    timeline.Events.push_back({.Kind = TPlayEventKind::Click,
                               .Onset = beat * period,
                               .Length = std::chrono::milliseconds(ClickMillis),
                               .Channel = channel,
                               .Key = ClickNote,
                               .Velocity = velocity});
  timeline.End = std::max(0, beatCount) * period;
  return timeline;
}

TPlayTimeline ScoreTimeline(const QStringList& tokens, const TScoreTimelineSettings& settings, int first,
                            std::optional<int> last) {
  const int count = static_cast<int>(tokens.size());
  const int begin = std::clamp(first, 0, count);
  const int end = std::clamp(last.value_or(count), begin, count);
  const TPlayTime unit = ThirtySecondLength(settings.BeatMillis);

  // Where the range starts, in 32nds from the start of the score.
  std::int64_t start32 = 0;
  for (int i = 0; i < begin; ++i) start32 += PlayedNote(tokens[i]).Length32;

  TPlayTimeline timeline;
  std::int64_t position32 = start32;
  for (int i = begin; i < end; ++i) {
    const TScoreNote note = PlayedNote(tokens[i]);
    TPlayEvent e;
    e.Kind = note.IsRest && note.PitchText == RestPitch ? TPlayEventKind::Rest : TPlayEventKind::Note;
    e.Onset = (position32 - start32) * unit;
    e.Length = note.Length32 * unit;
    e.Channel = ScoreChannel;
    if (!note.IsRest) e.Key = MidiKey(PitchToMidi(note.Pitch, settings.Tune));
    e.Velocity = ScoreVelocity;
    e.Tag = i;
    timeline.Events.push_back(e);
    position32 += note.Length32;
  }

  // The measures the range touches: from the one the first token stands in to the end of
  // the one the last token ends in.
  const std::int64_t measure32 = MeasureLength(settings.BeatsInSect, settings.BeatUnit);
  if (measure32 <= 0) {
    timeline.End = (position32 - start32) * unit;
    return timeline;
  }
  const std::int64_t firstMeasure32 = start32 / measure32 * measure32;
  const std::int64_t end32 = (position32 + measure32 - 1) / measure32 * measure32;
  timeline.End = std::max<std::int64_t>(0, end32 - start32) * unit;
  if (settings.Click && IsNoteValue(settings.BeatUnit)) {
    const std::int64_t beat32 = 32 / settings.BeatUnit;
    for (std::int64_t beat = firstMeasure32; beat < end32; beat += beat32)
      if (beat >= start32)
        timeline.Events.push_back({.Kind = TPlayEventKind::Click,
                                   .Onset = (beat - start32) * unit,
                                   .Length = std::chrono::milliseconds(ClickMillis),
                                   .Channel = MetronomeChannel,
                                   .Key = ClickNote,
                                   .Velocity = ClickVelocity});
  }
  return timeline;
}

// ---------------------------------------------------------------- the output

namespace {

class TDirectPlayerOutput final : public TPlayerOutput {
 public:
  explicit TDirectPlayerOutput(TMidiOutHandle midiOut) : FMidiOut(std::move(midiOut)) {}
  void Send(std::uint32_t message, TPlayInstant due, TRunId run) override {
    if (FMidiOut) FMidiOut->ShortMsgAt(message, due, static_cast<std::uint64_t>(run));
  }
  TPlayTime LookAhead() const override {
    return FMidiOut ? std::chrono::duration_cast<TPlayTime>(FMidiOut->LookAhead()) : TPlayTime::zero();
  }
  void Withdraw(TRunId run, TPlayInstant from) override {
    if (FMidiOut) FMidiOut->Withdraw(static_cast<std::uint64_t>(run), from);
  }
  TPlayTime Latency() const override {
    return FMidiOut ? std::chrono::duration_cast<TPlayTime>(FMidiOut->Latency()) : TPlayTime::zero();
  }

 private:
  TMidiOutHandle FMidiOut;
};

}  // namespace

std::unique_ptr<TPlayerOutput> MakeDirectPlayerOutput(TMidiOutHandle midiOut) {
  return std::make_unique<TDirectPlayerOutput>(std::move(midiOut));
}

// ---------------------------------------------------------------- the scheduler

struct TPlayer::TReport {
  enum TKind { Started, Ended, RunEnded, RunStopped } Kind;
  TRunId Run = 0;
  int Tag = NoTag;
  TPlayInstant Ideal;
  TPlayInstant Sent;
};

// Every run's steps wait in one ordered set: the handing of an event's note-on and note-off
// to the output (as early as the output's look-ahead asks), the event's start and end on the
// grid (the reports) and the run's end. The thread sleeps until the first of them is due,
// takes every step that is due and sleeps again. Calls from the user-interface thread change
// the runs under the same lock and wake the thread, which then looks at the first step again.
class TPlayer::TScheduler {
 public:
  TScheduler(TPlayer& player, std::unique_ptr<TPlayerOutput> output, std::shared_ptr<TPlayerClock> clock)
      : FPlayer(player), FOutput(std::move(output)), FClock(std::move(clock)), FThread([this] { Execute(); }) {}

  ~TScheduler() {
    {
      std::lock_guard lock(FLock);
      SilenceAll();
      FQuit = true;
    }
    FWake.notify_all();
    FThread.join();
  }

  TScheduler(const TScheduler&) = delete;
  TScheduler& operator=(const TScheduler&) = delete;

  TPlayTime Latency() const { return FOutput->Latency(); }

  void Start(TRunId id, const TPlayTimeline& timeline, TPlayInstant origin) {
    {
      std::lock_guard lock(FLock);
      TRun& run = FRuns[id];
      run.Origin = origin;
      AddEvents(id, run, timeline);
    }
    FWake.notify_all();
  }

  bool Append(TRunId id, const TPlayTimeline& more) {
    {
      std::lock_guard lock(FLock);
      const auto it = FRuns.find(id);
      if (it == FRuns.end()) return false;
      AddEvents(id, it->second, more);
    }
    FWake.notify_all();
    return true;
  }

  bool WithdrawAfter(TRunId id, TPlayTime from) {
    {
      std::lock_guard lock(FLock);
      const auto it = FRuns.find(id);
      if (it == FRuns.end()) return false;
      TRun& run = it->second;
      for (std::size_t i = 0; i < run.Events.size(); ++i)
        if (run.Events[i].Onset >= from && (run.State[i].Grid == TState::Sounding || run.State[i].Grid == TState::Done))
          return false;
      TPlayTime remaining = from;
      bool handed = false;  // the output holds a withdrawn event's message
      for (std::size_t i = 0; i < run.Events.size(); ++i) {
        const TPlayEvent& e = run.Events[i];
        TEventState& state = run.State[i];
        if (state.Grid == TState::Withdrawn) continue;
        if (e.Onset >= from) {
          state.Grid = TState::Withdrawn;
          FSteps.erase({run.Origin + e.Onset, TPhase::EventStart, id, i});
          EraseHandStep(id, i, state);
          handed = handed || state.OnHanded;
        } else {
          remaining = std::max(remaining, e.Onset + e.Length);
        }
      }
      if (handed) {
        // The output forgets everything of the run from `from` on, the note-offs of earlier
        // notes too: those are handed over again.
        const TPlayInstant cut = run.Origin + from;
        FOutput->Withdraw(id, cut);
        for (std::size_t i = 0; i < run.Events.size(); ++i) {
          const TPlayEvent& e = run.Events[i];
          if (run.State[i].Grid != TState::Withdrawn && run.State[i].OffHanded &&
              run.Origin + e.Onset + e.Length >= cut)
            Send(NoteOffStatus, e, run.Origin + e.Onset + e.Length, id);
        }
      }
      SetEnd(id, run, std::min(run.End, remaining));
    }
    FWake.notify_all();
    return true;
  }

  // Ends what `id` sounds and forgets the run; nothing of it is sent or reported after.
  void Stop(TRunId id) {
    {
      std::lock_guard lock(FLock);
      const auto it = FRuns.find(id);
      if (it == FRuns.end()) return;
      Silence(id, it->second, FClock->Now());
      FRuns.erase(it);
      std::erase_if(FSteps, [id](const TStep& step) { return step.Run == id; });
    }
    FWake.notify_all();  // it may sleep towards one of the erased steps
  }

  void StopAll() {
    {
      std::lock_guard lock(FLock);
      SilenceAll();
    }
    FWake.notify_all();
  }

 private:
  // An event on the grid: not begun, sounding (its start reported), done, or withdrawn.
  enum class TState { Pending, Sounding, Done, Withdrawn };
  struct TEventState {
    TState Grid = TState::Pending;
    bool OnHanded = false;   // its note-on has gone to the output
    bool OffHanded = false;  // its note-off has gone to the output
    TPlayInstant HandAt;     // when its next hand step is taken (while one waits)
  };
  struct TRun {
    TPlayInstant Origin;
    std::vector<TPlayEvent> Events;
    std::vector<TEventState> State;
    TPlayTime End{};
  };
  // What happens at one instant, in this order: note-offs are handed over, note-ons are
  // handed over, notes end, notes start, runs end.
  enum class TPhase { HandOff, HandOn, EventEnd, EventStart, RunEnd };
  struct TStep {
    TPlayInstant Due;  // when the step is taken
    TPhase Phase;
    TRunId Run;
    std::size_t Event;  // the index in the run's events; 0 for the run's end
    auto operator<=>(const TStep&) const = default;
  };

  void AddEvents(TRunId id, TRun& run, const TPlayTimeline& more) {
    TPlayTime end = std::max(run.End, more.End);
    const TPlayTime lookAhead = FOutput->LookAhead();
    for (const TPlayEvent& e : more.Events) {
      const std::size_t index = run.Events.size();
      FSteps.insert({run.Origin + e.Onset, TPhase::EventStart, id, index});
      TEventState state;
      if (e.Key) {
        state.HandAt = run.Origin + e.Onset - lookAhead;
        FSteps.insert({state.HandAt, TPhase::HandOn, id, index});
      }
      run.Events.push_back(e);
      run.State.push_back(state);
      end = std::max(end, e.Onset + e.Length);
    }
    SetEnd(id, run, end);
  }

  // Removes the hand step the event still waits for, if any.
  void EraseHandStep(TRunId id, std::size_t index, const TEventState& state) {
    if (!state.OnHanded) FSteps.erase({state.HandAt, TPhase::HandOn, id, index});
    else if (!state.OffHanded) FSteps.erase({state.HandAt, TPhase::HandOff, id, index});
  }

  // Moves the run's end step; a new run has none yet.
  void SetEnd(TRunId id, TRun& run, TPlayTime end) {
    FSteps.erase({run.Origin + run.End, TPhase::RunEnd, id, 0});
    run.End = end;
    FSteps.insert({run.Origin + run.End, TPhase::RunEnd, id, 0});
  }

  void Send(std::uint8_t status, const TPlayEvent& e, TPlayInstant due, TRunId id) {
    if (e.Key) FOutput->Send(PackShortMsg(static_cast<std::uint8_t>(status + e.Channel), *e.Key, e.Velocity), due, id);
  }

  // The output forgets what it holds of the run from `now` on; every note whose note-on it
  // was handed and whose note-off it has not played gets one now. (A note-on withdrawn
  // before it sounded gets one too, which silences nothing.)
  void Silence(TRunId id, TRun& run, TPlayInstant now) {
    bool handed = false;
    for (const TEventState& state : run.State) handed = handed || state.OnHanded;
    if (handed) FOutput->Withdraw(id, now);
    for (std::size_t i = 0; i < run.Events.size(); ++i) {
      const TPlayEvent& e = run.Events[i];
      TEventState& state = run.State[i];
      if (state.OnHanded && (!state.OffHanded || run.Origin + e.Onset + e.Length > now)) {
        Send(NoteOffStatus, e, now, id);
        state.OffHanded = true;
      }
      if (state.Grid == TState::Sounding) state.Grid = TState::Done;
    }
  }

  void SilenceAll() {
    const TPlayInstant now = FClock->Now();
    for (auto& [id, run] : FRuns) Silence(id, run, now);
    FRuns.clear();
    FSteps.clear();
  }

  void Post(const TReport& report) {
    TPlayer* player = &FPlayer;
    QMetaObject::invokeMethod(
        player, [player, report] { player->Deliver(report); }, Qt::QueuedConnection);
  }

  void Take(const TStep& step, TPlayInstant now) {
    const auto it = FRuns.find(step.Run);
    if (it == FRuns.end()) return;
    TRun& run = it->second;
    if (step.Phase == TPhase::RunEnd) {
      FRuns.erase(it);
      Post({TReport::RunEnded, step.Run, NoTag, step.Due, now});
      return;
    }
    const TPlayEvent& e = run.Events[step.Event];
    TEventState& state = run.State[step.Event];
    switch (step.Phase) {
      case TPhase::HandOn:
        Send(NoteOnStatus, e, run.Origin + e.Onset, step.Run);
        state.OnHanded = true;
        state.HandAt = run.Origin + e.Onset + e.Length - FOutput->LookAhead();
        FSteps.insert({state.HandAt, TPhase::HandOff, step.Run, step.Event});
        break;
      case TPhase::HandOff:
        Send(NoteOffStatus, e, run.Origin + e.Onset + e.Length, step.Run);
        state.OffHanded = true;
        break;
      case TPhase::EventStart:
        state.Grid = TState::Sounding;
        FSteps.insert({step.Due + e.Length, TPhase::EventEnd, step.Run, step.Event});
        if (e.Tag != NoTag) Post({TReport::Started, step.Run, e.Tag, step.Due, now});
        break;
      case TPhase::EventEnd:
        state.Grid = TState::Done;
        if (e.Tag != NoTag) Post({TReport::Ended, step.Run, e.Tag, step.Due, now});
        break;
      case TPhase::RunEnd: break;
    }
  }

  void Execute() {
    std::unique_lock lock(FLock);
    while (!FQuit) {
      const TPlayInstant now = FClock->Now();
      if (!FSteps.empty() && FSteps.begin()->Due <= now) {
        const TStep step = *FSteps.begin();
        FSteps.erase(FSteps.begin());
        Take(step, now);
        continue;
      }
      FClock->WaitUntil(lock, FWake, FSteps.empty() ? TPlayInstant::max() : FSteps.begin()->Due);
    }
  }

  TPlayer& FPlayer;
  const std::unique_ptr<TPlayerOutput> FOutput;
  const std::shared_ptr<TPlayerClock> FClock;
  std::mutex FLock;
  std::condition_variable FWake;
  std::map<TRunId, TRun> FRuns;  // the runs still walked; a run leaves at its end or stop
  std::set<TStep> FSteps;        // every run's steps still to take, the next first
  bool FQuit = false;
  std::thread FThread;  // last: it starts when everything above exists
};

// ---------------------------------------------------------------- TPlayer

TPlayer::TPlayer(TMidiOutHandle midiOut, std::shared_ptr<TPlayerClock> clock, QObject* parent)
    : TPlayer(MakeDirectPlayerOutput(midiOut), std::move(clock), parent) {
  FMidiOut = std::move(midiOut);
}

TPlayer::TPlayer(std::unique_ptr<TPlayerOutput> output, std::shared_ptr<TPlayerClock> clock, QObject* parent)
    : QObject(parent),
      FClock(clock ? std::move(clock) : std::make_shared<TSteadyPlayerClock>()),
      FScheduler(std::make_unique<TScheduler>(*this, std::move(output), FClock)) {}

TPlayer::~TPlayer() { FScheduler.reset(); }

TRunId TPlayer::Start(TPlayTimeline timeline, TPlayInstant origin) {
  const TRunId id = ++FLastRun;
  FLive.insert(id);
  FScheduler->Start(id, timeline, origin);
  return id;
}

bool TPlayer::Append(TRunId run, const TPlayTimeline& more) {
  return FLive.contains(run) && FScheduler->Append(run, more);
}

bool TPlayer::WithdrawAfter(TRunId run, TPlayTime from) {
  return FLive.contains(run) && FScheduler->WithdrawAfter(run, from);
}

bool TPlayer::Stop(TRunId run) {
  if (!FLive.contains(run)) return false;
  FLive.erase(run);
  FScheduler->Stop(run);
  Deliver({TReport::RunStopped, run, NoTag, {}, {}});
  return true;
}

void TPlayer::StopAll() {
  FScheduler->StopAll();
  const std::set<TRunId> live = std::exchange(FLive, {});
  for (TRunId id : live) Deliver({TReport::RunStopped, id, NoTag, {}, {}});
}

bool TPlayer::IsRunning(TRunId run) const { return FLive.contains(run); }

TPlayTime TPlayer::OutputLatency() const { return FScheduler->Latency(); }

void TPlayer::Deliver(const TReport& report) {
  if (report.Kind == TReport::RunStopped) {
    // Queued behind every report the run posted before it stopped; those are dropped.
    QMetaObject::invokeMethod(
        this, [this, run = report.Run] { emit RunStopped(run); }, Qt::QueuedConnection);
    return;
  }
  if (!FLive.contains(report.Run)) return;
  switch (report.Kind) {
    case TReport::Started: emit NoteStarted(report.Run, report.Tag, report.Ideal, report.Sent); break;
    case TReport::Ended: emit NoteEnded(report.Run, report.Tag, report.Ideal); break;
    case TReport::RunEnded:
      FLive.erase(report.Run);
      emit RunEnded(report.Run, report.Ideal);
      break;
    case TReport::RunStopped: break;
  }
}

}  // namespace qh
