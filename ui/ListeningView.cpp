#include "ui/ListeningView.h"

#include <QLabel>
#include <QPainter>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>

#include "harmonica/Tablature.h"
#include "listening/MicrophoneInput.h"
#include "render/DrawUtil.h"
#include "settings/ExtraOptions.h"
#include "ui/Hint.h"
#include "ui/MainForm.h"
#include "ui/PaintBox.h"

namespace qh {

namespace {

const QString ListeningKey = QStringLiteral("listening:");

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

int ListeningMarkColor(TNoteMark mark) {
  switch (mark) {
    case TNoteMark::Right: return 0x00A000;
    case TNoteMark::OutOfTune: return 0x0080FF;
    case TNoteMark::Early:
    case TNoteMark::Late: return 0xE06000;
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
      FControl(inputFactory ? std::move(inputFactory) : [] { return std::make_unique<TMicrophoneInput>(); }) {
  btnListen = new QToolButton(form.ToolBar1);
  btnListen->setObjectName(QStringLiteral("btnListen"));
  btnListen->setCheckable(true);
  btnListen->setIcon(MicrophoneIcon(form.btnModeAuto1->iconSize().width()));
  btnListen->setIconSize(form.btnModeAuto1->iconSize());
  btnListen->setFixedSize(form.btnModeAuto1->size());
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

  connect(&FControl, &TListeningControl::StatusText, this, [this](const QString& text) { FForm.StatusPanel->setText(text); });
  connect(&FControl, &TListeningControl::MarksChanged, this, &TListeningView::DrawMarks);
  connect(&FControl, &TListeningControl::LivePitch, this, [this](const TLivePitch& live) {
    if (!live.Voiced) return;
    FForm.StatusPanel->setText(QStringLiteral("听到 %1  %2 音分")
                                   .arg(MidiPitchText(live.Nearest, FForm.Options().tune))
                                   .arg(live.Cents >= 0 ? QStringLiteral("+%1").arg(std::lround(live.Cents))
                                                        : QString::number(std::lround(live.Cents))));
  });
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

  // Remembered from the last run, once the start-up has read optionex.dat. Without a
  // microphone now the toggle stays off, and the choice stays remembered for the next start.
  QTimer::singleShot(0, this, [this] {
    if (!FState.ExtraOptions.OtherLines.contains(ListeningKey + QLatin1Char('1'))) return;
    btnListen->setChecked(FControl.SetListening(true));
  });
}

TListeningView::~TListeningView() = default;

void TListeningView::btnListenClick() {
  const bool wanted = btnListen->isChecked();
  const bool on = FControl.SetListening(wanted);
  btnListen->setChecked(on);
  if (on) FControl.ResetRun();
  // Without a microphone nothing else changes: the choice on file stays as it was.
  if (on == wanted) SaveListening(on);
}

void TListeningView::SaveListening(bool on) {
  QStringList& lines = FState.ExtraOptions.OtherLines;
  const QString line = ListeningKey + (on ? QLatin1Char('1') : QLatin1Char('0'));
  const auto old = std::find_if(lines.begin(), lines.end(), [](const QString& l) { return l.startsWith(ListeningKey); });
  if (old != lines.end() && *old == line) return;
  if (old != lines.end()) *old = line;
  else lines << line;
  SaveExtraOptions(FState.ExtraOptions, FState.ProgramFolder);
}

void TListeningView::TokenShown(int token, bool sounding) {
  if (!sounding) {
    FEndedToken = token;
    return;
  }
  SyncScore();
  // The measure is demonstrated again: its marks go.
  const auto [first, last] = MeasureOf(token);
  if (token == first) FControl.ClearMarks(first, last);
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
  const auto& notes = generator->GetScoreNotes();
  FForm.pbMusic->Draw([&](TCanvas& canvas) {
    for (int token = first; token < last && token < static_cast<int>(notes.size()); ++token) {
      if (notes[static_cast<std::size_t>(token)].IsRest) continue;
      const auto mark = FControl.Marks().find(token);
      RedrawScoreNote(canvas, FForm.PageLayout(), notes, token,
                      mark == FControl.Marks().end() ? ClBlack : ListeningMarkColor(mark->second.Mark));
    }
  });
}

}  // namespace qh
