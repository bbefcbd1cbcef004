#include "practice/PracticePlayer.h"

namespace qh {

TPracticePlayer::TPracticePlayer(TPlayer& player, QObject* parent) : QObject(parent), FPlayer(player) {
  connect(&FPlayer, &TPlayer::NoteStarted, this, [this](TRunId run, int tag, TPlayInstant, TPlayInstant) {
    if (FControl && FSoundRuns.contains(run)) FControl->SoundStarted(tag);
  });
  connect(&FPlayer, &TPlayer::NoteEnded, this, [this](TRunId run, int tag, TPlayInstant) {
    if (FControl && FSoundRuns.contains(run)) FControl->SoundEnded(tag);
  });
  const auto forget = [this](TRunId run) {
    if (run != FRun) FSoundRuns.erase(run);
  };
  connect(&FPlayer, &TPlayer::RunEnded, this, [forget](TRunId run, TPlayInstant) { forget(run); });
  connect(&FPlayer, &TPlayer::RunStopped, this, forget);
}

void TPracticePlayer::SetScore(const std::vector<TScoreNote>* notes, int tune, int beatMillis) {
  FNotes = notes;
  FTune = tune;
  FBeatMillis = beatMillis;
}

TPracticeTime TPracticePlayer::Now() const { return FPlayer.Clock().Now(); }

void TPracticePlayer::QueueSound(const TPracticeSound& sound) {
  TPlayEvent event;
  event.Length = sound.Length;
  event.Tag = sound.Id;
  if (sound.IsPause()) {
    event.Kind = TPlayEventKind::Pause;
  } else if (FNotes && sound.Token < static_cast<int>(FNotes->size()) && !(*FNotes)[sound.Token].IsRest) {
    event.Kind = TPlayEventKind::Note;
    event.Key = static_cast<std::uint8_t>(PitchToMidi((*FNotes)[sound.Token].Pitch, FTune));
  } else {
    event.Kind = TPlayEventKind::Rest;
  }
  // Onto the grid of the running run, or a new run from the sound's ideal onset.
  if (FRun && FPlayer.IsRunning(FRun)) {
    event.Onset = std::chrono::duration_cast<TPlayTime>(sound.Onset - FOrigin);
    TPlayTimeline more;
    more.Events.push_back(event);
    more.End = event.Onset + event.Length;
    if (FPlayer.Append(FRun, more)) return;
  }
  event.Onset = TPlayTime{0};
  TPlayTimeline timeline;
  timeline.Events.push_back(event);
  timeline.End = event.Length;
  FOrigin = sound.Onset;
  FRun = FPlayer.Start(timeline, FOrigin);
  FSoundRuns.insert(FRun);
}

bool TPracticePlayer::WithdrawSounds(TPracticeTime from) {
  if (!FRun || !FPlayer.IsRunning(FRun)) return true;
  const auto offset = std::chrono::duration_cast<TPlayTime>(from - FOrigin);
  return FPlayer.WithdrawAfter(FRun, std::max(offset, TPlayTime{0}));
}

int TPracticePlayer::StartMetronome(TPracticeTime onset, int beats, int beatUnit) {
  const TPlayTimeline clicks =
      MetronomeTimeline(MetronomeChannel, static_cast<std::uint32_t>(FBeatMillis), beats, beatUnit, ClickVelocity);
  return static_cast<int>(FPlayer.Start(clicks, onset));
}

void TPracticePlayer::StopMetronome(int metronome) { FPlayer.Stop(metronome); }

void TPracticePlayer::SetTransport(const TTransportButtons& buttons) {
  if (OnTransport) OnTransport(buttons);
}

void TPracticePlayer::ShowToken(int token, bool sounding) {
  if (OnShowToken) OnShowToken(token, sounding);
}

}  // namespace qh
