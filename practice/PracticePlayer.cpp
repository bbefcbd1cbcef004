/*
 * Adapts the shared TPlayer to the practice controller. Queued sounds go onto one current run:
 * each is appended on that run's grid, or starts a new run from its own onset when there is no
 * running run or the append fails. Metronome and count-in clicks play as separate runs of their
 * own. Note reports reach the controller only for runs in FSoundRuns. Tokens the controller shows
 * while handling a report are collected and emitted after it returns.
 */
#include "practice/PracticePlayer.h"

#include <algorithm>

namespace qh {

TPracticePlayer::TPracticePlayer(TPlayer& player, QObject* parent) : QObject(parent), FPlayer(player) {
  connect(&FPlayer, &TPlayer::NoteStarted, this, [this](TRunId run, int tag, TPlayInstant idealOnset, TPlayInstant) {
    // Click runs are never in FSoundRuns, so their reports, and any report after the controller is
    // gone, are dropped here.
    if (!FControl || !FSoundRuns.contains(run)) return;
    Report(run, idealOnset, [this, tag] { FControl->SoundStarted(tag); });
  });
  connect(&FPlayer, &TPlayer::NoteEnded, this, [this](TRunId run, int tag, TPlayInstant idealEnd) {
    if (!FControl || !FSoundRuns.contains(run)) return;
    Report(run, idealEnd, [this, tag] { FControl->SoundEnded(tag); });
  });
  const auto forget = [this](TRunId run) {
    // The current run stays in FSoundRuns; older sound runs are dropped once they end or are
    // stopped.
    if (run != FRun) FSoundRuns.erase(run);
  };
  connect(&FPlayer, &TPlayer::RunEnded, this, [forget](TRunId run, TPlayInstant) { forget(run); });
  connect(&FPlayer, &TPlayer::RunStopped, this, forget);
}

TPracticeTime TPracticePlayer::Now() const { return FPlayer.Clock().Now(); }

void TPracticePlayer::QueueSound(const TPracticeSound& sound) {
  TPlayEvent event;
  event.Length = sound.Length;
  event.Tag = sound.Id;
  if (sound.IsPause()) {
    event.Kind = TPlayEventKind::Pause;
  } else if (const TScore* score = FControl ? FControl->Score().get() : nullptr;
             score && score->HasToken(sound.Token) && !score->Notes[static_cast<std::size_t>(sound.Token)].IsRest) {
    event.Kind = TPlayEventKind::Note;
    event.Key =
        static_cast<std::uint8_t>(PitchToMidi(score->Notes[static_cast<std::size_t>(sound.Token)].Pitch, score->Tune));
  } else {
    event.Kind = TPlayEventKind::Rest;
  }
  // Onto the grid of the running run, or a new run from the sound's ideal onset.
  if (FRun && FPlayer.IsRunning(FRun)) {
    // The offset is taken from the current run's origin. For example, a sound 1.5 s after FOrigin
    // gets an onset of 1,500,000 µs.
    event.Onset = std::chrono::duration_cast<TPlayTime>(sound.Onset - FOrigin);
    TPlayTimeline more;
    more.Events.push_back(event);
    more.End = event.Onset + event.Length;
    // Append fails if the run ended in the meantime; the sound then starts a new run below.
    if (FPlayer.Append(FRun, more)) return;
  }
  event.Onset = TPlayTime{0};
  TPlayTimeline timeline;
  timeline.Events.push_back(event);
  timeline.End = event.Length;
  // The sound's ideal onset becomes the new origin, so later sounds are appended on its grid.
  FOrigin = sound.Onset;
  FRun = FPlayer.Start(timeline, FOrigin);
  FSoundRuns.insert(FRun);
}

bool TPracticePlayer::WithdrawSounds(TPracticeTime from) {
  // With no running run there is nothing to withdraw, which counts as success.
  if (!FRun || !FPlayer.IsRunning(FRun)) return true;
  const auto offset = std::chrono::duration_cast<TPlayTime>(from - FOrigin);
  // A time before the origin is clamped to offset 0, which withdraws every event of the run that
  // has not started.
  return FPlayer.WithdrawAfter(FRun, std::max(offset, TPlayTime{0}));
}

std::uint32_t TPracticePlayer::BeatMillis() const {
  const TScore* score = FControl ? FControl->Score().get() : nullptr;
  // Without a score, the default beat speed sets the tempo.
  return score ? score->BeatMillis() : static_cast<std::uint32_t>(BeatMillisFor(DefaultBeatSpeed));
}

int TPracticePlayer::StartMetronome(TPracticeTime onset, int beats, int beatUnit) {
  const TPlayTimeline clicks = MetronomeTimeline(MetronomeChannel, BeatMillis(), beats, beatUnit, ClickVelocity);
  return static_cast<int>(FPlayer.Start(clicks, onset));
}

int TPracticePlayer::StartCountIn(TPracticeTime onset, int beats, int beatUnit) {
  TPlayTimeline clicks = MetronomeTimeline(MetronomeChannel, BeatMillis(), beats, beatUnit, ClickVelocity);
  // Events may be in any order, so the earliest onset is searched for to accent the first click.
  const auto first = std::min_element(clicks.Events.begin(), clicks.Events.end(),
                                      [](const TPlayEvent& a, const TPlayEvent& b) { return a.Onset < b.Onset; });
  if (first != clicks.Events.end()) {
    first->Key = AccentClickNote;
    first->Velocity = AccentClickVelocity;
  }
  const TRunId run = FPlayer.Start(clicks, onset);
  emit CountInStarted(onset, beats, ClickPeriod(BeatMillis(), beatUnit));
  return static_cast<int>(run);
}

void TPracticePlayer::StopMetronome(int metronome) { FPlayer.Stop(metronome); }

void TPracticePlayer::SetTransport(const TTransportButtons& buttons) { emit TransportChanged(buttons); }

void TPracticePlayer::ShowToken(int token, bool sounding) {
  // The controller shows tokens only while it handles a report of this host's run.
  if (FReport) FReport->Shown.emplace_back(token, sounding);
}

void TPracticePlayer::Report(TRunId run, TPlayInstant ideal, const std::function<void()>& handle) {
  // FReport is set only while handle runs, so ShowToken records tokens only during a report.
  FReport = TReport{run, ideal, {}};
  handle();
  const TReport report = std::move(*FReport);
  FReport.reset();
  // Told once the controller has decided what follows, so that a listener sees its state
  // after the report.
  for (const auto& [token, sounding] : report.Shown) emit TokenShown(report.Run, token, sounding, report.Ideal);
}

}  // namespace qh
