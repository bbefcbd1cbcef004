#include "session/PracticeSession.h"

#include <algorithm>
#include <utility>

#include "listening/MicrophoneInput.h"
#include "settings/ExtraOptions.h"

namespace qh {

namespace {

// The velocity of an explorer note.
constexpr std::uint8_t ExplorerVelocity = 127;
// The calibration's first click comes this long after the command, so that it is not sent late.
constexpr std::chrono::milliseconds CalibrationLeadIn{300};

TListeningSession::TInputFactory InputOrMicrophone(TListeningSession::TInputFactory input) {
  if (input) return input;
  return [] { return std::make_unique<TMicrophoneInput>(); };
}

}  // namespace

TScoreTimelineSettings ScoreGrid(const TScore& score) {
  return {.BeatMillis = score.BeatMillis(),
          .BeatsInSect = score.BeatsInSect,
          .BeatUnit = score.BeatUnit,
          .Tune = score.Tune,
          .Click = score.Metronome};
}

TPracticeSession::TPracticeSession(TMidiOutHandle midiOut, QString programFolder,
                                   TListeningSession::TInputFactory listeningInput, std::shared_ptr<TPlayerClock> clock,
                                   QObject* parent)
    : QObject(parent),
      FProgramFolder(std::move(programFolder)),
      FPlayer(std::move(midiOut), std::move(clock)),
      FHost(FPlayer),
      FPractice(FHost),
      FListening(InputOrMicrophone(std::move(listeningInput))) {
  FHost.SetControl(&FPractice);
  FHeardTimer.setSingleShot(true);
  FHeardTimer.setTimerType(Qt::PreciseTimer);
  connect(&FHeardTimer, &QTimer::timeout, this, [this] { ShowHeardTokens(); });
  connect(&FHost, &TPracticePlayer::TokenShown, this, &TPracticeSession::DemonstrationToken);
  connect(&FHost, &TPracticePlayer::TransportChanged, this, &TPracticeSession::PracticeTransport);
  connect(&FHost, &TPracticePlayer::CountInStarted, this, [this](TPlayInstant onset, int beats, TPlayTime period) {
    // The program sounds again: a repetition still listened to ends, and the count-in's
    // clicks are not the learner's notes.
    FListening.EndRepetitions(onset);
    for (int k = 0; k < beats; ++k) FListening.AddIgnoredClick(onset + period * k);
  });
  connect(&FListening, &TListeningControl::StatusText, this, &TPracticeSession::StatusText);
  connect(&FListening, &TListeningControl::MarksChanged, this, &TPracticeSession::MarksChanged);
  connect(&FListening, &TListeningControl::LatencyMeasured, this, &TPracticeSession::LatencyMeasured);
  connect(&FListening, &TListeningControl::SaveFailed, this, &TPracticeSession::SaveFailed);
  connect(&FListening, &TListeningControl::ListeningStarted, this, [this] {
    // A failed attempt's notice is stale once the microphone runs.
    if (std::exchange(FFailureShown, false)) emit StatusText(QString());
    emit ListeningChanged(true);
  });
  connect(&FListening, &TListeningControl::ListeningFailed, this, [this] {
    FFailureShown = true;
    FCalibrationStartedListening = false;
    if (FCalibrationRun) FPlayer.Stop(*FCalibrationRun);
    FCalibrationRun.reset();
    emit ListeningChanged(false);
  });
  connect(&FListening, &TListeningControl::LivePitch, this, [this](const TLivePitch& live) {
    // A report still on its way when the microphone was turned off shows nothing.
    if (FListening.IsListening()) emit LivePitch(live);
  });
}

TPracticeSession::~TPracticeSession() {
  // The microphone first: it must not hear (or grade) the runs being stopped.
  FListening.SetListening(false);
  FPlayer.StopAll();
}

void TPracticeSession::SetScore(TScorePtr score, QStringList holes) {
  FScore = std::move(score);
  FHoles = std::move(holes);
  FListening.SetScore(ListeningScore());
  FRunActive = false;
  const bool looped = FPractice.Loop().has_value();
  FLoopChoice.Clear();
  FPractice.SetScore(FScore);
  if (looped) emit LoopChanged(std::nullopt);
}

void TPracticeSession::SetBeatSpeed(int beatSpeed) {
  if (!FScore || FScore->BeatSpeed == beatSpeed) return;
  auto score = std::make_shared<TScore>(*FScore);
  score->BeatSpeed = beatSpeed;
  FScore = std::move(score);
  FListening.SetTempo(FScore->BeatSpeed, ScoreGrid(*FScore));
  FPractice.ChangeTempo(FScore);
}

void TPracticeSession::ChooseMeasure(int measure, bool extend) {
  FPractice.SetLoop(FLoopChoice.Click(measure, extend));
  emit LoopChanged(FPractice.Loop());
}

void TPracticeSession::ClearLoop() {
  if (!FPractice.Loop() && !FLoopChoice.Range()) return;
  FLoopChoice.Clear();
  FPractice.SetLoop(std::nullopt);
  emit LoopChanged(std::nullopt);
}

TListeningScore TPracticeSession::ListeningScore() const {
  TListeningScore listening;
  listening.ProgramFolder = FProgramFolder;
  if (!FScore) return listening;
  listening.Lesson = FScore->Lesson;
  listening.Tune = FScore->Tune;
  listening.BeatSpeed = FScore->BeatSpeed;
  listening.Tokens = FScore->Tokens;
  listening.Holes = FHoles;
  listening.Grid = ScoreGrid(*FScore);
  return listening;
}

void TPracticeSession::SetSettings(const TPracticeSettings& settings) { FPractice.SetSettings(settings); }

void TPracticeSession::SwitchMode(TTrainMode mode) { FPractice.SwitchMode(mode); }

void TPracticeSession::Stop() {
  FPractice.btnStopClick();
  // A stop in mode two's pause: the learner never got to play that measure.
  FListening.DropUnfinished(FPlayer.Clock().Now());
}

void TPracticeSession::PlayNote(const QString& pitch, int tune) {
  const std::uint32_t beatMillis =
      FScore ? FScore->BeatMillis() : static_cast<std::uint32_t>(BeatMillisFor(DefaultBeatSpeed));
  FPlayer.Start(NoteTimeline(ExplorerChannel, beatMillis, tune, pitch, u"4", ExplorerVelocity), FPlayer.Clock().Now());
}

// ---------------------------------------------------------------- the demonstration

void TPracticeSession::DemonstrationToken(TRunId, int token, bool sounding, TPlayInstant ideal) {
  // The learner hears the note the output's latency after its instant on the grid: the
  // listening grid and the highlight follow the sound.
  const TPlayInstant heard = ideal + FPlayer.OutputLatency();
  ListenToDemonstration(token, sounding, heard);
  // The views hear of the token once listening has: a command given in their answer sees
  // the repetition that the token began.
  FHeardTokens.push_back({heard, token, sounding});
  ShowHeardTokens();
}

void TPracticeSession::ShowHeardTokens(bool all) {
  const TPlayInstant now = FPlayer.Clock().Now();
  while (!FHeardTokens.empty() && (all || FHeardTokens.front().Heard <= now)) {
    const THeardToken shown = FHeardTokens.front();
    FHeardTokens.pop_front();
    emit TokenShown(shown.Token, shown.Sounding);
  }
  if (FHeardTokens.empty()) {
    FHeardTimer.stop();
    return;
  }
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(FHeardTokens.front().Heard - now);
  FHeardTimer.start(std::max(wait, std::chrono::milliseconds(1)));
}

void TPracticeSession::ListenToDemonstration(int token, bool sounding, TPlayInstant ideal) {
  if (!FScore || !FScore->HasToken(token)) return;
  const auto [first, last] = FScore->MeasureRange(token);
  const TTrainMode mode = FPractice.Settings().trainMode;
  if (sounding) {
    // The program sounds again: every repetition listened to ends where this note begins.
    if (!FScore->Notes[static_cast<std::size_t>(token)].IsRest && FListening.IsListening())
      FListening.EndRepetitions(ideal);
    // The measure is demonstrated again: its marks go.
    if (token == first) FListening.ClearMarks(first, last);
    return;
  }
  // The end of a measure's last token on the grid: the learner's repetition starts there.
  // Mode three plays straight on; mode two repeats in its pause (none after a stop).
  if (!FListening.IsListening() || token + 1 != last || mode == TTrainMode::Auto1 ||
      (mode == TTrainMode::Auto2 && !FPractice.IsPlaying()))
    return;
  if (mode == TTrainMode::Auto2 && FScore->Metronome) {
    // The metronome keeps the beat through the pause: its clicks are not notes.
    const TPlayTime beat = ClickPeriod(FScore->BeatMillis(), FScore->BeatUnit);
    for (int k = 0; k < FScore->BeatsInSect * FPractice.PauseMeasures(); ++k)
      FListening.AddIgnoredClick(ideal + beat * k);
  }
  FListening.ExpectRepetition(first, last, ideal, mode == TTrainMode::Manual);
}

void TPracticeSession::PracticeTransport(const TTransportButtons& buttons) {
  // A stop or an end: what was reported is shown at once, before the views hear of it.
  if (!FPractice.IsPlaying()) ShowHeardTokens(true);
  emit TransportChanged(buttons);
  // A run that went back to the score's start without playing on (its end, or a stop) is
  // over, and its summary follows.
  if (FPractice.IsPlaying()) {
    FRunActive = true;
    return;
  }
  if (FRunActive && FPractice.CurrentNote() == FPractice.StartNote()) {
    FRunActive = false;
    FListening.FinishRun();
  }
}

// ---------------------------------------------------------------- listening

bool TPracticeSession::SetListening(bool on) {
  const bool was = FListening.IsListening();
  const bool now = FListening.SetListening(on);
  FCalibrationStartedListening = false;
  if (now && !was) {
    FListening.ResetRun();
  } else if (!now && FCalibrationRun) {
    // A calibration under way ends with the microphone.
    FPlayer.Stop(*FCalibrationRun);
    FCalibrationRun.reset();
  }
  // Turning on is told once the microphone runs (ListeningStarted), or has failed.
  if (was && !now) emit ListeningChanged(false);
  return now;
}

void TPracticeSession::Calibrate() {
  if (FCalibrationRun) return;  // one is under way
  if (FPractice.IsPlaying()) {
    emit StatusText(tr("请先停止示范，再校准延迟"));
    return;
  }
  if (!FListening.IsListening()) {
    if (!SetListening(true)) return;  // the control said why
    FCalibrationStartedListening = true;
  }
  const TPlayInstant origin = FPlayer.Clock().Now() + CalibrationLeadIn;
  const TPlayTime period = ClickPeriod(CalibrationBeatMillis, 4);
  std::vector<TPlayInstant> clicks;
  // Measured from when the clicks leave the speakers: the output's own latency is known.
  for (int k = 0; k < CalibrationClicks; ++k) clicks.push_back(origin + FPlayer.OutputLatency() + period * k);
  FCalibrationRun = FPlayer.Start(
      MetronomeTimeline(MetronomeChannel, CalibrationBeatMillis, CalibrationClicks, 4, ClickVelocity), origin);
  FListening.CalibrateLatency(clicks);
  emit StatusText(tr("正在校准延迟：请保持安静，程序会发出 %1 下节拍声").arg(CalibrationClicks));
}

void TPracticeSession::LatencyMeasured(std::optional<std::chrono::microseconds> latency) {
  FCalibrationRun.reset();
  if (FCalibrationStartedListening) {
    FCalibrationStartedListening = false;
    FListening.SetListening(false);
    emit ListeningChanged(false);
  }
  if (!latency) {
    emit StatusText(tr("延迟校准没有成功：没有听清节拍声，请调大音量、保持安静后再试"));
    return;
  }
  const auto millis = std::clamp<long long>(std::chrono::round<std::chrono::milliseconds>(*latency).count(), 0,
                                            TExtraOptions::MaxListeningLatency);
  emit LatencyCalibrated(static_cast<int>(millis));
  emit StatusText(tr("延迟校准完成：%1 毫秒").arg(millis));
}

}  // namespace qh
