#include "playback/Player.h"

#include "score/LessonInfo.h"
#include "score/ScoreNote.h"

#include <QMetaObject>

#include <algorithm>
#include <cmath>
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

// ---------------------------------------------------------------- clocks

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

int NoteMillis(QStringView duration, double length, std::uint32_t beatMillis) {
  double wholeNotes = length;
  if (!duration.isEmpty()) {
    const std::optional<int> thirtySeconds = DurationTo32nds(duration);
    if (!thirtySeconds) return 0;
    wholeNotes = *thirtySeconds / 32.0;
  }
  return static_cast<int>(RoundHalfEven(wholeNotes * 4 * beatMillis));
}

TPlayTimeline NoteTimeline(std::uint8_t channel, std::uint32_t beatMillis, int tune, QStringView pitch,
                           QStringView duration, std::uint8_t velocity, int tag) {
  const TScoreNote note = PlayedNote(pitch.toString() + u',' + duration.toString());
  TPlayEvent e;
  // A pitch text that does not parse makes a note that sounds nothing but keeps its length.
  e.Kind = note.IsRest && note.PitchText == RestPitch ? TPlayEventKind::Rest : TPlayEventKind::Note;
  e.Length = std::chrono::milliseconds(NoteMillis(duration, 0, beatMillis));
  e.Channel = channel;
  if (!note.IsRest) e.Key = MidiKey(PitchToMidi(note.Pitch, tune));
  e.Velocity = velocity;
  e.Tag = tag;
  return {{e}, e.Length};
}

TPlayTimeline PauseTimeline(std::uint32_t beatMillis, double length, int tag) {
  TPlayEvent e;
  e.Kind = TPlayEventKind::Pause;
  e.Length = std::chrono::milliseconds(NoteMillis({}, length, beatMillis));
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

// ---------------------------------------------------------------- the scheduler of one run

struct TPlayer::TReport {
  enum TKind { Started, Ended, RunEnded, RunStopped } Kind;
  TRunId Run = 0;
  int Tag = NoTag;
  TPlayInstant Ideal;
  TPlayInstant Sent;
};

class TPlayer::TRun {
 public:
  TRun(TPlayer& player, TRunId id, TPlayTimeline timeline, TPlayInstant origin)
      : FPlayer(player),
        FOutput(player.FMidiOut),
        FClock(player.FClock),
        FId(id),
        FOrigin(origin),
        FEvents(std::move(timeline.Events)),
        FState(FEvents.size(), TEventState::Pending),
        FEnd(timeline.End) {
    for (const TPlayEvent& e : FEvents) FEnd = std::max(FEnd, e.Onset + e.Length);
  }

  void Launch() {
    FThread = std::thread([this] { Execute(); });
  }

  // Asks the thread to end; Join waits for it (it is woken from its wait at once).
  void RequestStop() {
    {
      std::lock_guard lock(FLock);
      FStopRequested = true;
    }
    FWake.notify_all();
  }

  void Join() {
    if (FThread.joinable()) FThread.join();
  }

  bool Append(const TPlayTimeline& more) {
    {
      std::lock_guard lock(FLock);
      if (FFinished || FStopRequested) return false;
      FEnd = std::max(FEnd, more.End);
      for (const TPlayEvent& e : more.Events) {
        FEvents.push_back(e);
        FState.push_back(TEventState::Pending);
        FEnd = std::max(FEnd, e.Onset + e.Length);
      }
    }
    FWake.notify_all();
    return true;
  }

  bool WithdrawAfter(TPlayTime from) {
    {
      std::lock_guard lock(FLock);
      if (FFinished || FStopRequested) return false;
      for (std::size_t i = 0; i < FEvents.size(); ++i)
        if (FEvents[i].Onset >= from && FState[i] != TEventState::Pending) return false;
      TPlayTime remaining = from;
      std::size_t kept = 0;
      for (std::size_t i = 0; i < FEvents.size(); ++i) {
        if (FEvents[i].Onset >= from) continue;
        remaining = std::max(remaining, FEvents[i].Onset + FEvents[i].Length);
        FEvents[kept] = FEvents[i];
        FState[kept] = FState[i];
        ++kept;
      }
      FEvents.resize(kept);
      FState.resize(kept);
      FFirstOpen = 0;
      FEnd = std::min(FEnd, remaining);
    }
    FWake.notify_all();
    return true;
  }

  ~TRun() {
    RequestStop();
    Join();
  }

 private:
  enum class TEventState { Pending, Sounding, Done };

  void Post(const TReport& report) {
    TPlayer* player = &FPlayer;
    QMetaObject::invokeMethod(player, [player, report] { player->Deliver(report); }, Qt::QueuedConnection);
  }

  void Send(std::uint8_t status, const TPlayEvent& e) {
    if (e.Key && FOutput) FOutput->ShortMsg(PackShortMsg(static_cast<std::uint8_t>(status + e.Channel), *e.Key, e.Velocity));
  }

  void Execute() {
    std::unique_lock lock(FLock);
    while (!FStopRequested) {
      // The next step on the grid: an end before a start at one instant, and among ends or
      // starts the earlier event of the list.
      std::optional<std::size_t> next;
      TPlayTime nextTime{};
      bool nextIsEnd = false;
      while (FFirstOpen < FEvents.size() && FState[FFirstOpen] == TEventState::Done) ++FFirstOpen;
      for (std::size_t i = FFirstOpen; i < FEvents.size(); ++i) {
        if (FState[i] == TEventState::Done) continue;
        const bool isEnd = FState[i] == TEventState::Sounding;
        const TPlayTime time = isEnd ? FEvents[i].Onset + FEvents[i].Length : FEvents[i].Onset;
        if (!next || time < nextTime || (time == nextTime && isEnd && !nextIsEnd)) {
          next = i;
          nextTime = time;
          nextIsEnd = isEnd;
        }
      }
      if (!next) {
        const TPlayInstant deadline = FOrigin + FEnd;
        if (FClock->Now() < deadline) {
          FClock->WaitUntil(lock, FWake, deadline);
          continue;
        }
        FFinished = true;
        Post({TReport::RunEnded, FId, NoTag, deadline, FClock->Now()});
        return;
      }
      const TPlayInstant deadline = FOrigin + nextTime;
      const TPlayInstant now = FClock->Now();
      if (now < deadline) {
        FClock->WaitUntil(lock, FWake, deadline);
        continue;
      }
      const TPlayEvent& e = FEvents[*next];
      if (nextIsEnd) {
        Send(NoteOffStatus, e);
        FState[*next] = TEventState::Done;
        if (e.Tag != NoTag) Post({TReport::Ended, FId, e.Tag, deadline, now});
      } else {
        Send(NoteOnStatus, e);
        FState[*next] = TEventState::Sounding;
        if (e.Tag != NoTag) Post({TReport::Started, FId, e.Tag, deadline, now});
      }
    }
    // Stopped: whatever sounds is ended, nothing more is reported.
    for (std::size_t i = 0; i < FEvents.size(); ++i)
      if (FState[i] == TEventState::Sounding) {
        Send(NoteOffStatus, FEvents[i]);
        FState[i] = TEventState::Done;
      }
    FFinished = true;
  }

  TPlayer& FPlayer;
  TMidiOutHandle FOutput;
  std::shared_ptr<TPlayerClock> FClock;
  const TRunId FId;
  const TPlayInstant FOrigin;
  std::mutex FLock;
  std::condition_variable FWake;
  std::vector<TPlayEvent> FEvents;
  std::vector<TEventState> FState;
  std::size_t FFirstOpen = 0;
  TPlayTime FEnd;
  bool FStopRequested = false;
  bool FFinished = false;
  std::thread FThread;
};

// ---------------------------------------------------------------- TPlayer

TPlayer::TPlayer(TMidiOutHandle midiOut, std::shared_ptr<TPlayerClock> clock, QObject* parent)
    : QObject(parent),
      FMidiOut(std::move(midiOut)),
      FClock(clock ? std::move(clock) : std::make_shared<TSteadyPlayerClock>()) {}

TPlayer::~TPlayer() {
  for (auto& [id, run] : FRuns) run->RequestStop();
  FRuns.clear();  // each run joins its thread
}

TRunId TPlayer::Start(TPlayTimeline timeline, TPlayInstant origin) {
  const TRunId id = ++FLastRun;
  auto run = std::make_unique<TRun>(*this, id, std::move(timeline), origin);
  TRun& started = *run;
  FRuns.emplace(id, std::move(run));
  FLive.insert(id);
  started.Launch();
  return id;
}

bool TPlayer::Append(TRunId run, const TPlayTimeline& more) {
  const auto it = FRuns.find(run);
  return it != FRuns.end() && FLive.contains(run) && it->second->Append(more);
}

bool TPlayer::WithdrawAfter(TRunId run, TPlayTime from) {
  const auto it = FRuns.find(run);
  return it != FRuns.end() && FLive.contains(run) && it->second->WithdrawAfter(from);
}

bool TPlayer::Stop(TRunId run) {
  if (!FLive.contains(run)) return false;
  FLive.erase(run);
  Reap(run);
  Deliver({TReport::RunStopped, run, NoTag, {}, {}});
  return true;
}

void TPlayer::StopAll() {
  for (auto& [id, run] : FRuns) run->RequestStop();
  const std::set<TRunId> live = std::exchange(FLive, {});
  FRuns.clear();
  for (TRunId id : live) Deliver({TReport::RunStopped, id, NoTag, {}, {}});
}

bool TPlayer::IsRunning(TRunId run) const { return FLive.contains(run); }

void TPlayer::Reap(TRunId run) {
  const auto it = FRuns.find(run);
  if (it == FRuns.end()) return;
  it->second->RequestStop();
  FRuns.erase(it);
}

void TPlayer::Deliver(const TReport& report) {
  if (report.Kind == TReport::RunStopped) {
    // Queued behind every report the run posted before it stopped; those are dropped.
    QMetaObject::invokeMethod(this, [this, run = report.Run] { emit RunStopped(run); }, Qt::QueuedConnection);
    return;
  }
  if (!FLive.contains(report.Run)) return;
  switch (report.Kind) {
    case TReport::Started: emit NoteStarted(report.Run, report.Tag, report.Ideal, report.Sent); break;
    case TReport::Ended: emit NoteEnded(report.Run, report.Tag, report.Ideal); break;
    case TReport::RunEnded:
      FLive.erase(report.Run);
      Reap(report.Run);
      emit RunEnded(report.Run, report.Ideal);
      break;
    case TReport::RunStopped: break;
  }
}

}  // namespace qh
