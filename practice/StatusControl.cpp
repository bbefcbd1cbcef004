#include "practice/StatusControl.h"

#include <algorithm>

namespace qh {

// ---------------------------------------------------------------- score and settings

void TStatusControl::SetScore(TScorePtr score) {
  FScore = std::move(score);
  Reset();
}

void TStatusControl::SetSettings(const TPracticeSettings& settings) { FSettings = settings; }

void TStatusControl::SwitchMode(TTrainMode trainMode) {
  if (trainMode == FSettings.trainMode) return;
  FSettings.trainMode = trainMode;
  Reset();
}

void TStatusControl::Reset() {
  // Whatever has not begun is taken back; a note sounding now finishes, and its reports
  // are no longer known here.
  for (std::size_t i = 0; i < FSteps.size(); ++i)
    if (!FSteps[i].Started && FHost.WithdrawSounds(FSteps[i].Sound.Onset)) break;
  FSteps.clear();
  FPending.reset();
  StopMetronome();
  FPlan = TPlan{};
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
  SetButtons(buttons);
  if (FSteps.empty()) Plan(FHost.Now(), true);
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
  FPlan.CurrentNote = 0;
  Plan(FHost.Now(), true);
  TTransportButtons buttons = FButtons;
  buttons.btnFirst = buttons.btnCurrent = buttons.btnNext = false;
  SetButtons(buttons);
}

void TStatusControl::btnCurrentClick() {
  FPlan.CurrentNote = MeasureStartBefore(FPlan.CurrentNote);
  Plan(FHost.Now(), true);
  TTransportButtons buttons = FButtons;
  buttons.btnFirst = buttons.btnCurrent = buttons.btnNext = false;
  SetButtons(buttons);
}

void TStatusControl::btnNextClick() {
  Plan(FHost.Now(), true);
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
  int i = note > 0 ? note - 1 : static_cast<int>(FScore->Notes.size()) - 1;
  i = std::min(i, static_cast<int>(FScore->Notes.size()) - 1);
  while (i > 0 && FScore->Notes[i].Position != 1) --i;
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

TStatusControl::TDecision TStatusControl::Decide(const TPlan& plan, bool byUser) const {
  TDecision d;
  d.After = plan;
  if (!FScore) return d;
  auto note = [&](bool metronome) {
    d.Action = TAction::Note;
    d.MetronomeMeasures = metronome ? 1 : 0;
    if (d.After.CurrentNote == 0) d.After.PausePlayed = false;
    ++d.After.CurrentNote;
  };
  auto pause = [&] {
    d.Action = TAction::Pause;
    d.MetronomeMeasures = PauseMeasures();
    d.After.PausePlayed = true;
  };
  auto rewind = [&] {
    d.Action = TAction::Rewind;
    d.After.CurrentNote = 0;
  };

  const TTrainMode mode = FSettings.trainMode;
  if (plan.CurrentNote >= static_cast<int>(FScore->Notes.size())) {
    // The last token has sounded.
    if (mode == TTrainMode::Manual) {
      d.Action = TAction::EndManual;
      d.After.CurrentNote = 0;
    } else if (mode == TTrainMode::Auto2 && !plan.PausePlayed) {
      pause();  // a final pause, whatever command is pending
    } else {
      rewind();
    }
    return d;
  }

  const bool atMeasureStart = IsAtMeasureStart(plan.CurrentNote);
  const bool atScoreStart = plan.CurrentNote == 0;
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

void TStatusControl::Plan(TPracticeTime boundary, bool byUser) {
  if (!FScore) return;
  for (;;) {
    const TDecision d = Decide(FPlan, byUser);
    byUser = false;
    if (d.Action != TAction::Note && d.Action != TAction::Pause) {
      if (d.Action != TAction::None) FPending = d;
      if (FSteps.empty()) ApplyPending();
      return;
    }
    TStep step;
    step.Before = FPlan;
    step.Sound.Id = FNextSoundId++;
    step.Sound.Onset = boundary;
    if (d.Action == TAction::Note) {
      step.Sound.Token = FPlan.CurrentNote;
      step.Sound.Length = TokenLength(FPlan.CurrentNote);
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

void TStatusControl::Replan() {
  FPending.reset();
  // Take back the steps whose onset is still ahead, from the first of them (or, if it begins
  // just now, from the one after it), and go back to the plan before them. A step whose
  // onset has passed stands: under the report chain it was decided when its boundary came.
  const TPracticeTime now = FHost.Now();
  for (std::size_t u = 0; u < FSteps.size(); ++u) {
    if (FSteps[u].Started || FSteps[u].Sound.Onset <= now || !FHost.WithdrawSounds(FSteps[u].Sound.Onset)) continue;
    FPlan = FSteps[u].Before;
    for (std::size_t i = u; i < FSteps.size(); ++i)
      if (FSteps[i].Metronome) {
        FHost.StopMetronome(*FSteps[i].Metronome);
        std::erase(FMetronomes, *FSteps[i].Metronome);
      }
    FSteps.erase(FSteps.begin() + static_cast<std::ptrdiff_t>(u), FSteps.end());
    break;
  }
  if (FSteps.empty()) {
    Plan(FHost.Now(), false);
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
  FPlan.CurrentNote = 0;
}

void TStatusControl::StopMetronome() {
  for (const int metronome : FMetronomes) FHost.StopMetronome(metronome);
  FMetronomes.clear();
}

}  // namespace qh
