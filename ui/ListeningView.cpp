#include "ui/ListeningView.h"

#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <set>

#include "harmonica/Tablature.h"
#include "listening/MicrophoneInput.h"
#include "playback/MidiUtil.h"
#include "render/DrawUtil.h"
#include "render/GradeMarks.h"
#include "settings/ExtraOptions.h"
#include "ui/Hint.h"
#include "ui/MainForm.h"
#include "ui/PaintBox.h"

namespace qh {

namespace {

// The calibration's first click comes this long after the command, so that it is not
// sent late.
constexpr std::chrono::milliseconds CalibrationLeadIn{300};

// The toggle's picture: a microphone.
QIcon MicrophoneIcon(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const double u = size / 32.0;
  p.setPen(QPen(QColor(40, 40, 40), 2 * u));
  p.setBrush(QColor(90, 140, 200));
  p.drawRoundedRect(QRectF(11 * u, 3 * u, 10 * u, 16 * u), 5 * u, 5 * u);
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRectF(7 * u, 9 * u, 18 * u, 15 * u), 180 * 16, 180 * 16);
  p.drawLine(QPointF(16 * u, 24 * u), QPointF(16 * u, 28 * u));
  p.drawLine(QPointF(11 * u, 28 * u), QPointF(21 * u, 28 * u));
  return QIcon(pixmap);
}

}  // namespace

QString ListeningMarkLabel(const TNoteGrade& grade, int tune) {
  switch (grade.Mark) {
    case TNoteMark::Right: return {};
    case TNoteMark::OutOfTune: {
      const long cents = std::lround(grade.Cents);
      return cents > 0 ? QStringLiteral("+%1").arg(cents) : QString::number(cents);
    }
    case TNoteMark::Early: return QStringLiteral("早");
    case TNoteMark::Late: return QStringLiteral("晚");
    case TNoteMark::Wrong: {
      // Spelt as the diagram spells its cells: "#f2", "bb1".
      QString pitch = MidiPitchText(grade.HeardMidi, tune);
      if (pitch.startsWith(QLatin1Char('+'))) pitch[0] = QLatin1Char('#');
      else if (pitch.startsWith(QLatin1Char('-'))) pitch[0] = QLatin1Char('b');
      return pitch;
    }
    case TNoteMark::Missed: return QStringLiteral("漏");
  }
  return {};
}

int ListeningMarkColor(TNoteMark mark) {
  switch (mark) {
    case TNoteMark::Right: return 0x00A000;
    case TNoteMark::OutOfTune: return 0x0080FF;
    case TNoteMark::Early:
    case TNoteMark::Late: return 0xC000A0;  // purple, apart from the heard note's blue
    case TNoteMark::Wrong: return 0x0000E0;
    case TNoteMark::Missed: return 0x909090;
  }
  return ClBlack;
}

TListeningView::TListeningView(TfrmMain& form, TProgramState& state, TPlayer& player,
                               TListeningSession::TInputFactory inputFactory, QObject* parent)
    : QObject(parent),
      FForm(form),
      FState(state),
      FPlayer(player),
      FControl(inputFactory ? std::move(inputFactory) : [] { return std::make_unique<TMicrophoneInput>(); }) {
  btnListen = new QToolButton(form.ToolBar1);
  btnListen->setObjectName(QStringLiteral("btnListen"));
  btnListen->setCheckable(true);
  btnListen->setIcon(MicrophoneIcon(form.btnModeAuto1->iconSize().width()));
  btnListen->setIconSize(form.btnModeAuto1->iconSize());
  btnListen->setAutoRaise(true);
  btnListen->setFocusPolicy(Qt::NoFocus);
  SetHint(*btnListen, QStringLiteral("听音模式|听音模式：示范后听你吹奏这一小节，显示听到的音并评分"));
  // Right after the practice-mode buttons.
  const QList<QAction*> actions = form.ToolBar1->actions();
  QAction* before = nullptr;
  for (int i = 0; i < actions.size(); ++i)
    if (form.ToolBar1->widgetForAction(actions[i]) == form.btnModeAuto1 && i + 1 < actions.size()) before = actions[i + 1];
  if (before) form.ToolBar1->insertWidget(before, btnListen);
  else form.ToolBar1->addWidget(btnListen);
  connect(btnListen, &QToolButton::clicked, this, &TListeningView::btnListenClick);
  pmListen = new QMenu(&form);
  pmListen->setObjectName(QStringLiteral("pmListen"));
  miCalibrate = pmListen->addAction(QStringLiteral("校准延迟..."));
  miCalibrate->setStatusTip(QStringLiteral("校准延迟：程序发出几下节拍声并听回来，量出声音从发出到听到要多久"));
  connect(miCalibrate, &QAction::triggered, this, &TListeningView::miCalibrateClick);
  btnListen->setMenu(pmListen);
  btnListen->setPopupMode(QToolButton::MenuButtonPopup);
  btnListen->setFixedSize(form.btnLesson->size());

  connect(&FControl, &TListeningControl::StatusText, this, [this](const QString& text) { FForm.StatusPanel->setText(text); });
  connect(&FControl, &TListeningControl::SaveFailed, this,
          [this](const TFileResult& failure) { FState.SaveNotices.Report(&FForm, failure); });
  connect(&FControl, &TListeningControl::MarksChanged, this, &TListeningView::DrawMarks);
  connect(&FControl, &TListeningControl::LivePitch, this, &TListeningView::ShowLivePitch);
  FHideTimer.setSingleShot(true);
  FHideTimer.setInterval(LiveHoldMillis);
  connect(&FHideTimer, &QTimer::timeout, this, &TListeningView::HideLivePitch);
  connect(&FControl, &TListeningControl::LatencyMeasured, this, &TListeningView::LatencyMeasured);
  // The end of a token on the grid: the repetition of its measure starts there.
  connect(&player, &TPlayer::NoteEnded, this, [this](TRunId, int, TPlayInstant idealEnd) {
    if (!FEndedToken) return;
    const int token = *FEndedToken;
    FEndedToken.reset();
    const TStatusControl* practice = FForm.Practice();
    const TNotesGenerator* generator = FForm.GetGenerator();
    if (!practice || !generator || !FControl.IsListening()) return;
    const int mode = practice->Settings().trainMode;
    const auto [first, last] = MeasureOf(token);
    // Mode three plays straight on; mode two repeats in its pause (none after a stop).
    if (token + 1 != last || mode == ModeAuto1 || (mode == ModeAuto2 && !practice->IsPlaying())) return;
    SyncScore();
    const TGlobalOption& option = FForm.Options();
    if (mode == ModeAuto2 && option.metronomeEnable) {
      // The metronome keeps the beat through the pause: its clicks are not notes.
      const TPlayTime beat = ClickPeriod(static_cast<std::uint32_t>(option.beatMillis), generator->GetOneBeatLength());
      for (int k = 0; k < generator->GetBeatsInSect() * practice->PauseMeasures(); ++k)
        FControl.AddIgnoredClick(idealEnd + beat * k);
    }
    FControl.ExpectRepetition(first, last, idealEnd, mode == ModeManual);
  });

  // The next note the demonstration sounds ends the repetitions listened to (the practice
  // controller has just shown its token: this report is the token's own).
  connect(&player, &TPlayer::NoteStarted, this, [this](TRunId, int, TPlayInstant idealOnset, TPlayInstant) {
    if (std::exchange(FStartedNote, false) && FControl.IsListening()) FControl.EndRepetitions(idealOnset);
  });

  // Remembered from the last run, once the start-up has read optionex.dat. Without a
  // microphone now the toggle stays off, and the choice stays remembered for the next start.
  QTimer::singleShot(0, this, [this] {
    if (FState.ExtraOptions.listeningLatency != TExtraOptions::NoListeningLatency)
      FControl.SetLatency(std::chrono::milliseconds(FState.ExtraOptions.listeningLatency));
    if (FState.ExtraOptions.listening != 1) return;
    btnListen->setChecked(FControl.SetListening(true));
  });
}

TListeningView::~TListeningView() = default;

void TListeningView::btnListenClick() {
  const bool wanted = btnListen->isChecked();
  const bool on = FControl.SetListening(wanted);
  btnListen->setChecked(on);
  FCalibrationStartedListening = false;
  if (on) {
    FControl.ResetRun();
  } else {
    // A calibration under way ends with the microphone.
    if (FCalibrationRun) FPlayer.Stop(*FCalibrationRun);
    FCalibrationRun.reset();
    HideLivePitch();
  }
  // Without a microphone nothing else changes: the choice on file stays as it was.
  if (on == wanted) SaveListening(on);
}

void TListeningView::SaveListening(bool on) {
  if (FState.ExtraOptions.listening == (on ? 1 : 0)) return;
  FState.ExtraOptions.listening = on ? 1 : 0;
  FState.SaveNotices.Report(&FForm, SaveExtraOptions(FState.ExtraOptions, FState.ProgramFolder));
}

void TListeningView::ShowLivePitch(const TLivePitch& live) {
  // A report still on its way when the microphone was turned off shows nothing.
  if (!FControl.IsListening()) {
    HideLivePitch();
    return;
  }
  // A breath's dip of a few blocks inside a note does not make the display blink.
  if (!live.Voiced) {
    if (FShown && !FHideTimer.isActive()) FHideTimer.start();
    return;
  }
  FHideTimer.stop();
  if (FShown && FShown->Nearest == live.Nearest && std::lround(FShown->Cents) == std::lround(live.Cents)) return;
  FShown = live;
  FForm.ShowHeardNote(live.Nearest, live.Cents);
}

void TListeningView::HideLivePitch() {
  FHideTimer.stop();
  if (FShown) FForm.HideHeardNote();
  FShown.reset();
}

void TListeningView::miCalibrateClick() {
  if (FCalibrationRun) return;  // one is under way
  if (const TStatusControl* practice = FForm.Practice(); practice && practice->IsPlaying()) {
    FForm.StatusPanel->setText(QStringLiteral("请先停止示范，再校准延迟"));
    return;
  }
  if (!FControl.IsListening()) {
    if (!FControl.SetListening(true)) return;  // the control said why
    FCalibrationStartedListening = true;
  }
  const TPlayInstant origin = FPlayer.Clock().Now() + CalibrationLeadIn;
  const TPlayTime period = ClickPeriod(CalibrationBeatMillis, 4);
  std::vector<TPlayInstant> clicks;
  for (int k = 0; k < CalibrationClicks; ++k) clicks.push_back(origin + period * k);
  FCalibrationRun =
      FPlayer.Start(MetronomeTimeline(MetronomeChannel, CalibrationBeatMillis, CalibrationClicks, 4, ClickVelocity), origin);
  FControl.CalibrateLatency(clicks);
  FForm.StatusPanel->setText(QStringLiteral("正在校准延迟：请保持安静，程序会发出 %1 下节拍声").arg(CalibrationClicks));
}

void TListeningView::LatencyMeasured(std::optional<std::chrono::microseconds> latency) {
  FCalibrationRun.reset();
  if (FCalibrationStartedListening) {
    FCalibrationStartedListening = false;
    FControl.SetListening(false);
    HideLivePitch();
  }
  if (!latency) {
    FForm.StatusPanel->setText(QStringLiteral("延迟校准没有成功：没有听清节拍声，请调大音量、保持安静后再试"));
    return;
  }
  const auto millis = std::clamp<long long>(std::chrono::round<std::chrono::milliseconds>(*latency).count(), 0,
                                            TExtraOptions::MaxListeningLatency);
  FState.ExtraOptions.listeningLatency = static_cast<int>(millis);
  FState.SaveNotices.Report(&FForm, SaveExtraOptions(FState.ExtraOptions, FState.ProgramFolder));
  FForm.StatusPanel->setText(QStringLiteral("延迟校准完成：%1 毫秒").arg(millis));
}

void TListeningView::TokenShown(int token, bool sounding) {
  if (!sounding) {
    FEndedToken = token;
    return;
  }
  if (const TNotesGenerator* generator = FForm.GetGenerator();
      generator && token >= 0 && token < static_cast<int>(generator->GetScoreNotes().size()))
    FStartedNote = !generator->GetScoreNotes()[static_cast<std::size_t>(token)].IsRest;
  SyncScore();
  // The measure is demonstrated again: its marks go.
  const auto [first, last] = MeasureOf(token);
  if (token == first) FControl.ClearMarks(first, last);
}

void TListeningView::TransportChanged() {
  const TStatusControl* practice = FForm.Practice();
  if (!practice) return;
  if (practice->IsPlaying()) {
    FRunActive = true;
  } else if (FRunActive && practice->CurrentNote() == 0) {
    FRunActive = false;
    FControl.FinishRun();
  }
}

std::pair<int, int> TListeningView::MeasureOf(int token) const {
  const TNotesGenerator* generator = FForm.GetGenerator();
  if (!generator) return {token, token + 1};
  const auto& notes = generator->GetScoreNotes();
  if (token < 0 || token >= static_cast<int>(notes.size())) return {token, token + 1};
  const int measure = notes[static_cast<std::size_t>(token)].Measure;
  int first = token, last = token + 1;
  while (first > 0 && notes[static_cast<std::size_t>(first - 1)].Measure == measure) --first;
  while (last < static_cast<int>(notes.size()) && notes[static_cast<std::size_t>(last)].Measure == measure) ++last;
  return {first, last};
}

void TListeningView::SyncScore() {
  const TNotesGenerator* generator = FForm.GetGenerator();
  if (!generator || generator->GetNotes() == FScoreTokens) return;
  FScoreTokens = generator->GetNotes();
  const TGlobalOption& option = FForm.Options();
  TListeningScore score;
  score.ProgramFolder = FState.ProgramFolder;
  score.Lesson = FForm.GetCurrentLesson().LessonName;
  score.Tune = option.tune;
  score.BeatSpeed = option.beatSpeed;
  score.Tokens = FScoreTokens;
  if (FState.CurrentHarmonica)
    for (const TTabEntry& entry : ScoreTablature(*FState.CurrentHarmonica, generator->GetScoreNotes(), option.tune))
      score.Holes << entry.Symbol;
  score.Grid = {.BeatMillis = static_cast<std::uint32_t>(option.beatMillis), .BeatsInSect = generator->GetBeatsInSect(),
                .BeatUnit = generator->GetOneBeatLength(), .Tune = option.tune, .Click = option.metronomeEnable};
  FControl.SetScore(std::move(score));
}

void TListeningView::DrawMarks(int first, int last) {
  const TNotesGenerator* generator = FForm.GetGenerator();
  if (!generator || generator->GetNotes() != FScoreTokens) return;
  FForm.pbMusic->Draw([&](TCanvas& canvas) { PaintMarks(canvas, first, last); });
}

void TListeningView::PaintMarks(TCanvas& canvas, int first, int last) const {
  const TNotesGenerator* generator = FForm.GetGenerator();
  if (!generator) return;
  const auto& notes = generator->GetScoreNotes();
  const int count = static_cast<int>(notes.size());
  first = std::clamp(first, 0, count);
  last = std::clamp(last, first, count);
  // The label strips of the measures in the range go first (they lie above every symbol, but
  // every note of those measures is drawn again all the same).
  std::set<int> measures;
  for (int token = first; token < last; ++token) measures.insert(notes[static_cast<std::size_t>(token)].Measure);
  for (int measure : measures) ClearGradeLabels(canvas, FForm.PageLayout(), notes, measure);
  for (int token = 0; token < count; ++token) {
    const TScoreNote& note = notes[static_cast<std::size_t>(token)];
    if (note.IsRest || !measures.contains(note.Measure)) continue;
    const auto mark = FControl.Marks().find(token);
    if (mark == FControl.Marks().end())
      RedrawScoreNote(canvas, FForm.PageLayout(), notes, token, ClBlack);
    else
      DrawGradeMark(canvas, FForm.PageLayout(), notes, token, ListeningMarkColor(mark->second.Mark),
                    ListeningMarkLabel(mark->second, FForm.Options().tune));
  }
}

void TListeningView::RepaintMarks(TCanvas& canvas) const {
  const TNotesGenerator* generator = FForm.GetGenerator();
  if (!generator || generator->GetNotes() != FScoreTokens || FControl.Marks().empty()) return;
  PaintMarks(canvas, FControl.Marks().begin()->first, FControl.Marks().rbegin()->first + 1);
}

}  // namespace qh
