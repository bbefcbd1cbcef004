#include "practice/StatusControl.h"

#include <algorithm>
#include <utility>

namespace qh {

// ---------------------------------------------------------------- score and settings

void TStatusControl::SetScore(TScorePtr score) {
  FScore = std::move(score);
  FNextScore.reset();
  FLoop.reset();
  Reset();
}

void TStatusControl::SetLoop(std::optional<TMeasureRange> range) {
  FLoop.reset();
  if (range && FScore && !FScore->Notes.empty()) {
    if (range->First > range->Last) std::swap(range->First, range->Last);
    range->First = std::max(range->First, 1);
    range->Last = std::min(range->Last, FScore->Notes.back().Measure);
    int first = -1, end = -1;
    for (int i = 0; i < FScore->TokenCount(); ++i) {
      const int measure = FScore->Notes[static_cast<std::size_t>(i)].Measure;
      if (measure < range->First || measure > range->Last) continue;
      if (first < 0) first = i;
      end = i + 1;
    }
    if (first >= 0) {
      FLoop = range;
      FLoopTokens = {first, end};
    }
  }
  Reset();
}

void TStatusControl::ChangeTempo(TScorePtr score) {
  if (!score) return;
  FNextScore.reset();
  if (FSteps.empty()) {
    FScore = std::move(score);
    return;
  }
  // The first queued boundary that has not begun (a measure's first token, or a pause):
  // from there on everything is decided again at the new tempo.
  const TPracticeTime now = FHost.Now();
  for (std::size_t u = 0; u < FSteps.size(); ++u) {
    const TStep& step = FSteps[u];
    if (step.Started || step.Sound.Onset <= now) continue;
    if (!step.Sound.IsPause() && !IsAtMeasureStart(step.Sound.Token)) continue;
    if (!FHost.WithdrawSounds(step.Sound.Onset)) break;
    const TPracticeTime boundary = step.Sound.Onset;
    TakeBackFrom(u);
    FPending.reset();
    FScore = std::move(score);
    Plan(boundary, false);
    return;
  }
  // No boundary is queued yet: the next one planned takes the new tempo.
  FNextScore = std::move(score);
}

int TStatusControl::StartNote() const { return FLoop ? FLoopTokens.first : 0; }

int TStatusControl::EndNote() const {
  if (FLoop) return FLoopTokens.second;
  return FScore ? FScore->TokenCount() : 0;
}

void TStatusControl::SetSettings(const TPracticeSettings& settings) { FSettings = settings; }

void TStatusControl::SwitchMode(TTrainMode trainMode) {
  if (trainMode == FSettings.trainMode) return;
  FSettings.trainMode = trainMode;
  Reset();
}

void TStatusControl::Reset() {
  if (FNextScore) FScore = std::exchange(FNextScore, nullptr);
  // Whatever has not begun is taken back; a note sounding now finishes, and its reports
  // are no longer known here.
  for (std::size_t i = 0; i < FSteps.size(); ++i)
    if (!FSteps[i].Started && FHost.WithdrawSounds(FSteps[i].Sound.Onset)) break;
  FSteps.clear();
  FPending.reset();
  StopMetronome();
  FCountIn.reset();
  FPlan = TPlan{};
  FPlan.CurrentNote = StartNote();
  FCommand = CommandNone;
  SetButtons(FScore ? RestingButtons() : TTransportButtons{});
}

TTransportButtons TStatusControl::RestingButtons() const {
  TTransportButtons buttons;
  if (FSettings.trainMode == TTrainMode::Manual) {
    buttons.btnFirst = true;
    buttons.btnNext = true;
  } else {
    buttons.btnPlay = true;
  }
  return buttons;
}

void TStatusControl::SetButtons(const TTransportButtons& buttons) {
  FButtons = buttons;
  FHost.SetTransport(FButtons);
}

// ---------------------------------------------------------------- the handlers

void TStatusControl::btnPlayClick() {
  FCommand = CommandPlay;
  TTransportButtons buttons = FButtons;
  buttons.btnPlay = false;
  buttons.btnPause = true;
  buttons.btnStop = true;
  // Paused (stop enabled): the next measure begins at once, without a count-in.
  const bool resume = FButtons.btnStop;
  SetButtons(buttons);
  if (FSteps.empty()) Plan(FHost.Now(), true, !resume);
  else Replan();
}

void TStatusControl::btnPauseClick() {
  FCommand = CommandPause;
  TTransportButtons buttons = FButtons;
  buttons.btnPause = false;
  SetButtons(buttons);
  Replan();
}

void TStatusControl::btnStopClick() {
  FCommand = CommandStop;
  TTransportButtons buttons = FButtons;
  buttons.btnStop = false;
  buttons.btnPause = false;
  SetButtons(buttons);
  // Paused: nothing plays, so the stop rewinds at once; otherwise when the sounding note ends.
  if (FButtons.btnPlay) StopAndRewind();
  else Replan();
}

void TStatusControl::btnFirstClick() {
  FPlan.CurrentNote = StartNote();
  Plan(FHost.Now(), true, true);
  TTransportButtons buttons = FButtons;
  buttons.btnFirst = buttons.btnCurrent = buttons.btnNext = false;
  SetButtons(buttons);
}

void TStatusControl::btnCurrentClick() {
  FPlan.CurrentNote = MeasureStartBefore(FPlan.CurrentNote);
  Plan(FHost.Now(), true, true);
  TTransportButtons buttons = FButtons;
  buttons.btnFirst = buttons.btnCurrent = buttons.btnNext = false;
  SetButtons(buttons);
}

void TStatusControl::btnNextClick() {
  Plan(FHost.Now(), true, true);
  TTransportButtons buttons = FButtons;
  buttons.btnFirst = buttons.btnCurrent = buttons.btnNext = false;
  SetButtons(buttons);
}

bool TStatusControl::SpaceKey() {
  if (FButtons.btnPlay) btnPlayClick();
  else if (FButtons.btnPause) btnPauseClick();
  else if (FButtons.btnNext) btnNextClick();
  else return false;
  return true;
}

bool TStatusControl::EnterKey() {
  if (!FButtons.btnCurrent) return false;
  btnCurrentClick();
  return true;
}

// ---------------------------------------------------------------- the reports

void TStatusControl::SoundStarted(int id) {
  const auto step = std::find_if(FSteps.begin(), FSteps.end(), [id](const TStep& s) { return s.Sound.Id == id; });
  if (step == FSteps.end()) return;
  step->Started = true;
  if (!step->Sound.IsPause()) FHost.ShowToken(step->Sound.Token, true);
  // Keep what follows the sound that now begins queued already, LookAhead ahead of the clock.
  if (FPending) return;
  const TPracticeSound& last = FSteps.back().Sound;
  const TPracticeTime lastEnd = last.End();
  if (std::next(step) == FSteps.end() || lastEnd - FHost.Now() < LookAhead) Plan(lastEnd, false);
}

void TStatusControl::SoundEnded(int id) {
  const auto step = std::find_if(FSteps.begin(), FSteps.end(), [id](const TStep& s) { return s.Sound.Id == id; });
  if (step == FSteps.end()) return;
  const TPracticeSound sound = step->Sound;
  // Sounds end in their order: this one and every one before it are over.
  FSteps.erase(FSteps.begin(), std::next(step));
  if (!sound.IsPause()) FHost.ShowToken(sound.Token, false);
  if (!FSteps.empty()) return;
  if (FPending) ApplyPending();
  else Plan(sound.End(), false);
}

// ---------------------------------------------------------------- deciding

bool TStatusControl::IsAtMeasureStart(int note) const {
  return FScore && note >= 0 && note < static_cast<int>(FScore->Notes.size()) && FScore->Notes[note].Position == 1;
}

int TStatusControl::MeasureStartBefore(int note) const {
  if (!FScore || FScore->Notes.empty()) return 0;
  const int start = StartNote();
  const int end = EndNote();
  int i = note > start && note <= end ? note - 1 : end - 1;
  while (i > start && FScore->Notes[i].Position != 1) --i;
  return i;
}

TPracticeLength TStatusControl::TokenLength(int i) const {
  return TPracticeLength(static_cast<std::int64_t>(FScore->Notes[i].Length32) * 125 *
                         static_cast<std::int64_t>(FScore->BeatMillis()));
}

TPracticeLength TStatusControl::PauseLength() const {
  // PauseMeasures x numerator / denominator whole notes of 4 x beatMillis each.
  if (FScore->BeatUnit <= 0) return {};
  return TPracticeLength(static_cast<std::int64_t>(PauseMeasures()) * FScore->BeatsInSect * 4000 *
                         static_cast<std::int64_t>(FScore->BeatMillis()) / FScore->BeatUnit);
}

TPracticeLength TStatusControl::MeasureLength() const {
  if (FScore->BeatUnit <= 0) return {};
  return TPracticeLength(static_cast<std::int64_t>(FScore->BeatsInSect) * 4000 *
                         static_cast<std::int64_t>(FScore->BeatMillis()) / FScore->BeatUnit);
}

TStatusControl::TDecision TStatusControl::Decide(const TPlan& plan, bool byUser, bool wrapped) const {
  TDecision d;
  d.After = plan;
  if (!FScore) return d;
  auto note = [&](bool metronome) {
    d.Action = TAction::Note;
    d.MetronomeMeasures = metronome ? 1 : 0;
    if (d.After.CurrentNote == StartNote()) d.After.PausePlayed = false;
    d.Token = d.After.CurrentNote++;
  };
  auto pause = [&] {
    d.Action = TAction::Pause;
    d.MetronomeMeasures = PauseMeasures();
    d.After.PausePlayed = true;
  };
  auto rewind = [&] {
    d.Action = TAction::Rewind;
    d.After.CurrentNote = StartNote();
  };

  const TTrainMode mode = FSettings.trainMode;
  if (plan.CurrentNote >= EndNote()) {
    // The last token (of the loop) has sounded.
    if (mode == TTrainMode::Manual) {
      d.Action = TAction::EndManual;
      d.After.CurrentNote = StartNote();
    } else if (mode == TTrainMode::Auto2 && !plan.PausePlayed && !(FLoop && FCommand == CommandStop)) {
      // A final pause, whatever command is pending (the end of a loop is no end: a stop
      // there stops as after any measure).
      pause();
    } else if (!FLoop || FCommand == CommandStop) {
      rewind();
    } else {
      // The loop begins again, as after any measure of the mode.
      TPlan again = plan;
      again.CurrentNote = StartNote();
      return Decide(again, false, true);
    }
    return d;
  }

  const bool atMeasureStart = IsAtMeasureStart(plan.CurrentNote);
  const bool atScoreStart = !wrapped && plan.CurrentNote == StartNote();
  if (mode == TTrainMode::Manual) {
    if (atMeasureStart && !byUser) d.Action = TAction::WaitForUser;
    else note(atMeasureStart);
    return d;
  }
  switch (FCommand) {
    case CommandPlay:
      if (mode == TTrainMode::Auto1 || !atMeasureStart) {
        note(atMeasureStart && mode == TTrainMode::Auto1);
      } else if (atScoreStart) {
        note(true);
      } else if (plan.PausePlayed) {
        note(true);
        d.After.PausePlayed = false;
      } else {
        pause();
      }
      break;
    case CommandPause:
      if (mode == TTrainMode::Auto1) {
        if (atMeasureStart) d.Action = TAction::Paused;
        else note(false);
      } else if (!atMeasureStart || atScoreStart) {
        note(false);
      } else if (!plan.PausePlayed) {
        pause();
      } else {
        d.Action = TAction::Paused;
      }
      break;
    case CommandStop: rewind(); break;
    default: break;
  }
  return d;
}

void TStatusControl::Plan(TPracticeTime boundary, bool byUser, bool mayCountIn) {
  if (!FScore) return;
  for (;;) {
    // A change of tempo lands on a measure boundary.
    if (FNextScore && (FPlan.CurrentNote >= EndNote() || IsAtMeasureStart(FPlan.CurrentNote)))
      FScore = std::exchange(FNextScore, nullptr);
    const TDecision d = Decide(FPlan, byUser);
    const bool first = byUser;
    byUser = false;
    if (d.Action != TAction::Note && d.Action != TAction::Pause) {
      if (d.Action != TAction::None) FPending = d;
      if (FSteps.empty()) ApplyPending();
      return;
    }
    if (first && mayCountIn && d.Action == TAction::Note && FSettings.countIn && d.Token == StartNote()) {
      // The learner hears the beat for a measure before the first note.
      const int metronome = FHost.StartCountIn(boundary, FScore->BeatsInSect, FScore->BeatUnit);
      FMetronomes.push_back(metronome);
      boundary += MeasureLength();
      FCountIn = TCountIn{metronome, boundary};
    }
    TStep step;
    step.Before = FPlan;
    step.Sound.Id = FNextSoundId++;
    step.Sound.Onset = boundary;
    if (d.Action == TAction::Note) {
      step.Sound.Token = d.Token;
      step.Sound.Length = TokenLength(d.Token);
    } else {
      step.Sound.Length = PauseLength();
    }
    if (d.MetronomeMeasures > 0 && FScore->Metronome) {
      step.Metronome = FHost.StartMetronome(boundary, FScore->BeatsInSect * d.MetronomeMeasures, FScore->BeatUnit);
      FMetronomes.push_back(*step.Metronome);
    }
    FPlan = d.After;
    FSteps.push_back(step);
    FHost.QueueSound(step.Sound);
    boundary += step.Sound.Length;
    if (boundary - FHost.Now() >= LookAhead) return;
  }
}

void TStatusControl::TakeBackFrom(std::size_t u) {
  FPlan = FSteps[u].Before;
  for (std::size_t i = u; i < FSteps.size(); ++i)
    if (FSteps[i].Metronome) {
      FHost.StopMetronome(*FSteps[i].Metronome);
      std::erase(FMetronomes, *FSteps[i].Metronome);
    }
  FSteps.erase(FSteps.begin() + static_cast<std::ptrdiff_t>(u), FSteps.end());
}

void TStatusControl::Replan() {
  FPending.reset();
  // Take back the steps whose onset is still ahead, from the first of them (or, if it begins
  // just now, from the one after it), and go back to the plan before them. A step whose
  // onset has passed stands: under the report chain it was decided when its boundary came.
  const TPracticeTime now = FHost.Now();
  for (std::size_t u = 0; u < FSteps.size(); ++u) {
    if (FSteps[u].Started || FSteps[u].Sound.Onset <= now || !FHost.WithdrawSounds(FSteps[u].Sound.Onset)) continue;
    TakeBackFrom(u);
    break;
  }
  if (FSteps.empty()) {
    if (FCountIn && now < FCountIn->End) {
      // The count-in is still clicking: what it leads into is decided again for its end, or
      // it stops when nothing sounds after it.
      const TAction next = Decide(FPlan, false).Action;
      if (next == TAction::Note || next == TAction::Pause) {
        Plan(FCountIn->End, false);
        return;
      }
      FHost.StopMetronome(FCountIn->Metronome);
      std::erase(FMetronomes, FCountIn->Metronome);
    }
    FCountIn.reset();
    Plan(now, false);
  } else {
    const TPracticeSound& last = FSteps.back().Sound;
    Plan(last.End(), false);
  }
}

void TStatusControl::ApplyPending() {
  if (!FPending) return;
  const TDecision d = *FPending;
  FPending.reset();
  FPlan = d.After;
  TTransportButtons buttons = FButtons;
  switch (d.Action) {
    case TAction::WaitForUser:
    case TAction::EndManual: buttons.btnFirst = buttons.btnCurrent = buttons.btnNext = true; break;
    case TAction::Rewind:
      StopAndRewind();
      buttons = TTransportButtons{};
      buttons.btnPlay = true;
      break;
    case TAction::Paused: buttons.btnPlay = true; break;
    default: return;
  }
  SetButtons(buttons);
}

void TStatusControl::StopAndRewind() {
  StopMetronome();
  FPlan.CurrentNote = StartNote();
}

void TStatusControl::StopMetronome() {
  for (const int metronome : FMetronomes) FHost.StopMetronome(metronome);
  FMetronomes.clear();
}

}  // namespace qh
