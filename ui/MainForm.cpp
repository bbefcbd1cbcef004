#include "ui/MainForm.h"

#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "harmonica/HarmonicaHelper.h"
#include "render/TablatureBand.h"
#include "session/PracticeSession.h"
#include "ui/ExplorerView.h"
#include "ui/HarmonicaView.h"
#include "ui/Hint.h"
#include "ui/ListeningView.h"
#include "ui/MenuText.h"
#include "ui/PaintBox.h"
#include "ui/ScoreView.h"
#include "ui/StartupFiles.h"
#include "ui/ToolPictures.h"

namespace qh {

namespace {

const QString ProgramCaption = QStringLiteral("Quibra Harmonica");

// Sizes of the window's design.
constexpr int DesignWidth = 1024;
constexpr int DesignHeight = 825;
constexpr int MinimumWidth = 1024;
constexpr int MinimumHeight = 600;
constexpr int CoolBarHeight = 44;
constexpr int ToolBarHeight = 40;
constexpr int ToolButtonWidth = 39;
constexpr int ToolButtonHeight = 38;
constexpr int DropDownArrowWidth = 14;  // the arrow part of btnLesson and btnHelp
constexpr int ToolPictureSize = 32;
constexpr int ToolSeparatorWidth = 8;
constexpr int BottomPanelHeight = 237;
constexpr int ExplorerPanelWidth = 359;
constexpr int StatusBarHeight = 19;

const QString DefaultViewCaption = QStringLiteral("默认");

// A panel with a lowered bevel of 2 pixels.
QFrame* NewPanel(QWidget* parent, const char* name, bool white) {
  auto* panel = new QFrame(parent);
  panel->setObjectName(QLatin1String(name));
  panel->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
  if (white) {
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Qt::white);
    panel->setPalette(palette);
    panel->setAutoFillBackground(true);
  }
  return panel;
}

// A layout that lets its only child fill the parent inside its bevel.
void FillWith(QFrame* parent, QWidget* child) {
  auto* layout = new QVBoxLayout(parent);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(child);
}

// The options file's writer (the window's own SaveOptions decides whether to write).
TFileResult WriteOptionFile(const TGlobalOption& option, const QString& programFolder) {
  return SaveOptions(option, programFolder);
}

QSize ScreenSize() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->size() : QSize(DesignWidth, DesignHeight);
}

}  // namespace

// ---------------------------------------------------------------- construction

TfrmMain::TfrmMain(TProgramState& state, TPracticeSession& session, QWidget* parent)
    : QMainWindow(parent), FState(state), FSession(session) {
  CreateControls();
  FormCreate();
}

TfrmMain::~TfrmMain() {
  qApp->removeEventFilter(this);
  FormDestroy();
}

void TfrmMain::CreateControls() {
  setObjectName(QStringLiteral("frmMain"));
  resize(DesignWidth, DesignHeight);
  setMinimumSize(MinimumWidth, MinimumHeight);
  setWindowIcon(PictureIcon(ProgramIconPath()));

  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  setCentralWidget(central);

  // The cool bar and its tool bar.
  CoolBar1 = new QFrame(central);
  CoolBar1->setObjectName(QStringLiteral("CoolBar1"));
  CoolBar1->setFixedHeight(CoolBarHeight);
  CoolBar1->setStyleSheet(
      QStringLiteral("#CoolBar1 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fbfcfe, stop:1 #dfe5ee);"
                     " border-bottom: 1px solid #b9c2cf; }"));
  auto* band = new QHBoxLayout(CoolBar1);
  band->setContentsMargins(2, (CoolBarHeight - ToolBarHeight) / 2, 2, (CoolBarHeight - ToolBarHeight) / 2);
  band->setSpacing(0);
  ToolBar1 = new QToolBar(CoolBar1);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->setFixedHeight(ToolBarHeight);
  ToolBar1->setIconSize(QSize(ToolPictureSize, ToolPictureSize));
  ToolBar1->setMovable(false);
  ToolBar1->setFloatable(false);
  ToolBar1->setStyleSheet(
      QStringLiteral("QToolBar { background: transparent; border: none; spacing: 0px; padding: 0px; }"));
  ToolBar1->layout()->setContentsMargins(0, 0, 0, 0);
  ToolBar1->layout()->setSpacing(0);
  band->addWidget(ToolBar1);
  band->addStretch(1);
  column->addWidget(CoolBar1);

  btnLesson = AddToolButton(0, QStringLiteral("课程管理|管理练习课程"), &TfrmMain::btnLessonClick);
  AddToolSeparator();
  btnGenerate =
      AddToolButton(1, QStringLiteral("生成乐谱|根据当前选择的课程选项，随机生成乐谱"), &TfrmMain::btnGenerateClick);
  AddToolSeparator();
  btnModeManual =
      AddToolButton(2, QStringLiteral("练习模式一|练习模式一： 示范一小节后停止，按空格键可控制继续示范下一小节"),
                    &TfrmMain::btnModeManualClick);
  btnModeAuto2 =
      AddToolButton(3, QStringLiteral("练习模式二|练习模式二： 示范一小节后暂停一段时间，随后自动示范下一小节"),
                    &TfrmMain::btnModeAuto2Click);
  btnModeAuto1 = AddToolButton(4, QStringLiteral("练习模式三|练习模式三： 从第一小节示范至最后一小节，中间不停顿"),
                               &TfrmMain::btnModeAuto1Click);
  AddToolSeparator();
  btnPlay = AddToolButton(5, QStringLiteral("开始示范|开始示范 (快捷键：空格)"), &TfrmMain::btnPlayClick);
  btnPause = AddToolButton(6, QStringLiteral("暂停示范|暂停示范 (快捷键：空格)"), &TfrmMain::btnPauseClick);
  btnStop = AddToolButton(7, QStringLiteral("停止示范|停止示范"), &TfrmMain::btnStopClick);
  AddToolSeparator();
  btnFirst = AddToolButton(8, QStringLiteral("第一小节|示范第一小节"), &TfrmMain::btnFirstClick);
  btnNext = AddToolButton(9, QStringLiteral("下一小节|示范下一小节 (快捷键：空格)"), &TfrmMain::btnNextClick);
  btnCurrent =
      AddToolButton(10, QStringLiteral("当前小节|再次示范当前小节 (快捷键：回车)"), &TfrmMain::btnCurrentClick);
  AddToolSeparator();
  btnOption = AddToolButton(11, QStringLiteral("选项|设置程序选项"), &TfrmMain::btnOptionClick);
  AddToolSeparator();
  btnExit = AddToolButton(12, QStringLiteral("退出|退出程序"), &TfrmMain::btnExitClick);
  AddToolSeparator();
  btnHelp = AddToolButton(13, QStringLiteral("帮助|显示帮助信息"), &TfrmMain::btnHelpClick);

  FModeButtons = new QButtonGroup(this);
  FModeButtons->setExclusive(true);
  for (QToolButton* button : {btnModeManual, btnModeAuto2, btnModeAuto1}) {
    button->setCheckable(true);
    FModeButtons->addButton(button);
  }

  // The drop-down menus of btnLesson and btnHelp: the button runs its command, the arrow
  // opens the menu.
  pmLesson = new QMenu(this);
  pmLesson->setObjectName(QStringLiteral("pmLesson"));
  pmHelp = new QMenu(this);
  pmHelp->setObjectName(QStringLiteral("pmHelp"));
  miHelp = pmHelp->addAction(QStringLiteral("帮助 F1"));
  miAbout = pmHelp->addAction(QStringLiteral("关于..."));
  connect(miHelp, &QAction::triggered, this, &TfrmMain::miHelpClick);
  connect(miAbout, &QAction::triggered, this, &TfrmMain::miAboutClick);
  for (auto [button, menu] : {std::pair{btnLesson, pmLesson}, std::pair{btnHelp, pmHelp}}) {
    button->setMenu(menu);
    button->setPopupMode(QToolButton::MenuButtonPopup);
    button->setFixedSize(ToolButtonWidth + DropDownArrowWidth, ToolButtonHeight);
  }

  // The score page.
  pnlMusic = NewPanel(central, "pnlMusic", false);
  sbMusic = new TScoreView(pnlMusic);
  pbMusic = sbMusic->Page();
  FillWith(pnlMusic, sbMusic);
  column->addWidget(pnlMusic, 1);

  pmMusic = new QMenu(this);
  pmMusic->setObjectName(QStringLiteral("pmMusic"));
  auto* pauseGroup = new QActionGroup(pmMusic);
  miPause1 = pmMusic->addAction(QStringLiteral("停顿时长 - 1小节"));
  miPause2 = pmMusic->addAction(QStringLiteral("停顿时长 - 2小节"));
  for (QAction* item : {miPause1, miPause2}) {
    item->setCheckable(true);
    pauseGroup->addAction(item);
  }
  connect(miPause1, &QAction::triggered, this, &TfrmMain::miPause1Click);
  connect(miPause2, &QAction::triggered, this, &TfrmMain::miPause2Click);
  pbMusic->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(pbMusic, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    if (FState.GlobalOption.trainMode != TTrainMode::Auto2) return;
    pmMusicPopup();
    pmMusic->popup(pbMusic->mapToGlobal(at));
  });

  // The bottom panel: the explorer staff and the harmonica diagram.
  pnlBottom = NewPanel(central, "pnlBottom", false);
  pnlBottom->setFixedHeight(BottomPanelHeight);
  auto* row = new QHBoxLayout(pnlBottom);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  pnlMusic2 = NewPanel(pnlBottom, "pnlMusic2", true);
  pnlMusic2->setFixedWidth(ExplorerPanelWidth);
  pbMusic2 = new TExplorerView;
  FillWith(pnlMusic2, pbMusic2);
  pnlHarmonica = NewPanel(pnlBottom, "pnlHarmonica", true);
  pbHarmonica = new THarmonicaView;
  FillWith(pnlHarmonica, pbHarmonica);
  // The two explorers show each other's notes; a click plays the note.
  connect(pbMusic2, &TExplorerView::PointedPitch, this,
          [this](const QString& pitch) { pbHarmonica->SetPointedNote(pitch, FState.GlobalOption.tune); });
  connect(pbMusic2, &TExplorerView::NoteClicked, this,
          [this](const QString& pitch, int tune) { FSession.PlayNote(pitch, tune); });
  connect(pbHarmonica, &THarmonicaView::PointedCell, this, [this](std::optional<THarmonicaCell> cell) {
    QStringList spellings;
    if (cell && FState.CurrentHarmonica)
      EnharmonicSpellings(FState.CurrentHarmonica->CellPitch(cell->Row, cell->Hole), 0, FState.GlobalOption.tune,
                          spellings);
    pbMusic2->SetHoleNotes(spellings);
  });
  connect(pbHarmonica, &THarmonicaView::CellClicked, this,
          [this](const QString& pitch) { FSession.PlayNote(pitch, 0); });
  row->addWidget(pnlMusic2);
  row->addWidget(pnlHarmonica, 1);
  column->addWidget(pnlBottom);

  pmHarmonica = new QMenu(this);
  pmHarmonica->setObjectName(QStringLiteral("pmHarmonica"));
  auto* numbering = new QActionGroup(pmHarmonica);
  piFirstHole = pmHarmonica->addAction(QStringLiteral("从第1孔开始编号"));
  pic1Hole = pmHarmonica->addAction(QStringLiteral("从c1孔开始编号"));
  for (QAction* item : {piFirstHole, pic1Hole}) {
    item->setCheckable(true);
    numbering->addAction(item);
  }
  piSplit = pmHarmonica->addSeparator();
  FViewGroup = new QActionGroup(pmHarmonica);
  piDefault = pmHarmonica->addAction(DefaultViewCaption);
  piDefault->setCheckable(true);
  FViewGroup->addAction(piDefault);
  connect(piFirstHole, &QAction::triggered, this, &TfrmMain::piFirstHoleClick);
  connect(pic1Hole, &QAction::triggered, this, &TfrmMain::pic1HoleClick);
  connect(piDefault, &QAction::triggered, this, [this] { piHarmonicaViewClick(DefaultViewCaption); });
  pbHarmonica->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(pbHarmonica, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    if (FHarmonicaMenuOffers) pmHarmonica->popup(pbHarmonica->mapToGlobal(at));
  });

  // The status bar with its one panel.
  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  StatusBar->setFixedHeight(StatusBarHeight);
  StatusPanel = new QLabel(StatusBar);
  StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
  StatusBar->addWidget(StatusPanel, 1);
  setStatusBar(StatusBar);
}

QToolButton* TfrmMain::AddToolButton(int picture, const QString& hint, void (TfrmMain::*handler)()) {
  auto* button = new QToolButton(ToolBar1);
  button->setIcon(PictureIcon(ToolPicturePath(picture)));
  button->setIconSize(QSize(ToolPictureSize, ToolPictureSize));
  button->setFixedSize(ToolButtonWidth, ToolButtonHeight);
  button->setAutoRaise(true);
  // The window previews every key; a tool button never takes the focus, so the space bar
  // never presses a button by itself.
  button->setFocusPolicy(Qt::NoFocus);
  SetHint(*button, hint);
  connect(button, &QToolButton::clicked, this, handler);
  ToolBar1->addWidget(button);
  return button;
}

void TfrmMain::AddToolSeparator() {
  auto* separator = new QFrame(ToolBar1);
  separator->setFixedSize(ToolSeparatorWidth, ToolButtonHeight);
  separator->setFrameStyle(QFrame::NoFrame);
  ToolBar1->addWidget(separator);
}

// ---------------------------------------------------------------- start-up and shutdown

void TfrmMain::FormCreate() {
  FState.CurrentHarmonica.reset();
  // The program folder is chosen by the composition root; its storage/ and the harmonica
  // definitions are made here when missing.
  QDir(FState.ProgramFolder).mkpath(QStringLiteral("storage"));
  RemoveInterruptedSaves(FState.ProgramFolder);
  if (const TFileResult harmonicas = EnsureHarmonicaFile(FState.ProgramFolder); !harmonicas)
    FStartupNotice += SaveFailureText(harmonicas) + QLatin1Char('\n');
  if (const std::optional<qint64> size = HarmonicaFileTooLarge(FState.ProgramFolder))
    FStartupNotice += HarmonicaFileTooLargeText(FState.ProgramFolder, *size) + QLatin1Char('\n');
  // The options, and the harmonica they select.
  const TLoadOptionsResult options = LoadOptions(FState.GlobalOption, FState.ProgramFolder, ScreenSize(),
                                                 GetHarmonicaNames(ReadHarmonicaLines(FState.ProgramFolder)));
  FKeepOptionFile = !options.FirstStart && !options.Saved;
  if (!options.DamagedCopy.isEmpty()) {
    FStartupNotice += QStringLiteral("选项文件 %1 已损坏，已按默认值修复；原文件保存为 %2。\n")
                          .arg(QDir::toNativeSeparators(OptionFilePath(FState.ProgramFolder)),
                               QFileInfo(options.DamagedCopy).fileName());
  } else if (options.FirstStart && !options.Saved) {
    FStartupNotice += SaveFailureText(options.Failure) + QLatin1Char('\n');
  } else if (FKeepOptionFile) {
    FStartupNotice += QStringLiteral("选项文件 %1 无法读取，本次使用默认选项；程序不会覆盖该文件。\n")
                          .arg(QDir::toNativeSeparators(OptionFilePath(FState.ProgramFolder)));
  }
  // The newer options live beside option.dat, which keeps its 18 lines.
  const TLoadExtraOptionsResult extra = LoadExtraOptions(FState.ExtraOptions, FState.ProgramFolder);
  if (!extra.DamagedCopy.isEmpty())
    FStartupNotice += QStringLiteral("选项文件 %1 已损坏，已修复；原文件保存为 %2。\n")
                          .arg(QDir::toNativeSeparators(ExtraOptionFilePath(FState.ProgramFolder)),
                               QFileInfo(extra.DamagedCopy).fileName());
  else if (!extra.Saved) FStartupNotice += SaveFailureText(extra.Failure) + QLatin1Char('\n');
  ApplyHarmonica();
  // The caption; the hints reach the status bar through ShowLongHint (see event()).
  setWindowTitle(ProgramCaption);
  qApp->installEventFilter(this);
  CurrentLesson.NotSet = true;
  // The metronome's and the explorer's voices.
  MidiProgramChange(FState.MidiOut, MetronomeChannel, WoodblockProgram);
  MidiProgramChange(FState.MidiOut, ExplorerChannel, HarmonicaProgram);
  // The practice session's side of the window.
  connect(&FSession, &TPracticeSession::TransportChanged, this, &TfrmMain::SetTransport);
  connect(&FSession, &TPracticeSession::TokenShown, this, &TfrmMain::ShowPracticeToken);
  connect(&FSession, &TPracticeSession::StatusText, StatusPanel, &QLabel::setText);
  connect(&FSession, &TPracticeSession::SaveFailed, this,
          [this](const TFileResult& failure) { FState.SaveNotices.Report(this, failure); });
  connect(&FSession, &TPracticeSession::MarksChanged, this, [this] { sbMusic->SetMarks(FSession.Marks()); });
  FListening = std::make_unique<TListeningView>(FSession, FState, *ToolBar1, btnModeAuto1, btnLesson);
  connect(FListening.get(), &TListeningView::HeardNote, this, &TfrmMain::ShowHeardNote);
  FClef = LoadClefGraphic();
  // Transport buttons off, practice mode one, until the options and the lesson say more.
  for (QToolButton* button : {btnGenerate, btnPlay, btnPause, btnStop, btnFirst, btnCurrent, btnNext})
    button->setEnabled(false);
  btnModeManual->setChecked(true);
  ApplyOptions();
  LoadLessons();
  RebuildLessonMenu();
  // Listening as remembered, once the window is up.
  QTimer::singleShot(0, FListening.get(), &TListeningView::Restore);
}

void TfrmMain::FormDestroy() {
  if (FDestroyed) return;
  FDestroyed = true;
  StoreWindowPlacement();
  // Every run stops at once (its sounding notes get their note-off) and the output closes;
  // the views forget the harmonica before it goes.
  FSession.SetListening(false);
  FSession.SetScore(nullptr);
  FSession.Player().StopAll();
  CloseMidiOut(FState.MidiOut);
  pbHarmonica->SetHarmonica(nullptr);
  FListening.reset();
  FScore.reset();
  FState.CurrentHarmonica.reset();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  FormDestroy();
  event->accept();
}

void TfrmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (FNoticeShown || FStartupNotice.isEmpty()) return;
  FNoticeShown = true;
  QTimer::singleShot(0, this, &TfrmMain::ShowStartupNotice);
}

void TfrmMain::ShowStartupNotice() {
  auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("提示"), FStartupNotice.trimmed(),
                              QMessageBox::Ok, this);
  box->setObjectName(QStringLiteral("StartupNotice"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

// ---------------------------------------------------------------- options

void TfrmMain::ApplyOptions() {
  TGlobalOption& option = FState.GlobalOption;
  option.beatMillis = BeatMillisFor(option.beatSpeed);
  MidiProgramChange(FState.MidiOut, ScoreChannel, static_cast<std::uint8_t>(option.timbre));
  setWindowState(windowState() & ~Qt::WindowMaximized);
  move(option.formLeft, option.formTop);
  resize(option.formWidth, option.formHeight);
  if (option.windowState == TWindowState::Maximized) setWindowState(windowState() | Qt::WindowMaximized);
  SetTrainMode(option.trainMode);
}

void TfrmMain::SetTrainMode(TTrainMode mode) {
  QToolButton* button = mode == TTrainMode::Auto1   ? btnModeAuto1
                        : mode == TTrainMode::Auto2 ? btnModeAuto2
                                                    : btnModeManual;
  button->setChecked(true);
  // pmMusic pops up on a right click in mode two only (see the context-menu handler).
}

void TfrmMain::StoreWindowPlacement() {
  TGlobalOption& option = FState.GlobalOption;
  if (isMinimized()) return;
  if (isMaximized()) {
    option.windowState = TWindowState::Maximized;
  } else {
    option.windowState = TWindowState::Normal;
    option.formWidth = width();
    option.formHeight = height();
    option.formLeft = pos().x();
    option.formTop = pos().y();
  }
  SaveOptions();
}

bool TfrmMain::SaveOptions(bool userAsked) {
  if (FKeepOptionFile) return false;
  const TFileResult result = WriteOptionFile(FState.GlobalOption, FState.ProgramFolder);
  if (userAsked) ShowSaveFailure(this, result);
  else FState.SaveNotices.Report(this, result);
  return static_cast<bool>(result);
}

// ---------------------------------------------------------------- the generate command

void TfrmMain::btnGenerateClick() {
  if (CurrentLesson.NotSet) return;
  const TGlobalOption& option = FState.GlobalOption;
  const TNotesGenerator generator(CurrentLesson, option.sectH * option.sectV, option.tune);
  FScore =
      MakeScore(generator.GetNotes(), generator.GetBeatsInSect(), generator.GetOneBeatLength(), option.tune,
                option.beatSpeed, option.timbre, option.metronomeEnable, CurrentLesson.LessonName, generator.GetSeed());
  PresentScore();
}

void TfrmMain::PresentScore() {
  const TGlobalOption& option = FState.GlobalOption;
  TPageLayout layout = PageLayoutFromOption(option, pbMusic->width() > 0 ? pbMusic->width() : DefaultPageWidth);
  layout.ClefGraphic = FClef;
  layout.NotationBandHeight = option.showNotation == 1 ? NotationBandPixels : 0;
  ComputeStaffRows(layout, CurrentLesson.Pitch1, CurrentLesson.Pitch2);
  layout.TablatureBandHeight = ShowsTablature() ? TablatureBandPixels : 0;
  FTablature = ScoreTablatureNow();
  pbMusic2->SetLayout(layout);
  pbMusic2->ClearHover();
  pbHarmonica->ClearHover();
  pbHarmonica->SetSounding({}, option.tune, std::nullopt);
  sbMusic->SetScore(FScore, layout, ShowsTablature() ? FTablature : TTablature{},
                    FState.CurrentHarmonica ? FState.CurrentHarmonica->Name() : QString());
  // The new score ends any demonstration: what was queued is taken back, a sounding note's
  // reports are dropped.
  QStringList holes;
  for (const TTabEntry& entry : FTablature) holes << entry.Symbol;
  ApplyPracticeSettings();
  FSession.SetScore(FScore, holes);
}

const TPageLayout& TfrmMain::PageLayout() const { return sbMusic->Layout(); }

int TfrmMain::ScrollRange() const { return sbMusic->ScrollRange(); }

// ---------------------------------------------------------------- the lesson library

void TfrmMain::LoadLessons() {
  const TLoadLessonsResult loaded = FState.LessonList.Load(FState.ProgramFolder);
  const QString lessonFile = QDir::toNativeSeparators(FState.LessonList.Path());
  if (loaded.TooLarge) {
    FStartupNotice += QStringLiteral("课程文件 %1：").arg(lessonFile);
  } else if (!loaded.DamagedCopy.isEmpty()) {
    FStartupNotice += QStringLiteral("课程文件 %1 已损坏，已修复；原文件保存为 %2。\n")
                          .arg(lessonFile, QFileInfo(loaded.DamagedCopy).fileName());
  } else if (!loaded.Problems.isEmpty()) {
    // Damaged lessons are repaired as they are read; the file keeps its bytes until the
    // library is next written, when a copy of it is kept.
    FStartupNotice += QStringLiteral("课程文件 %1 有损坏的内容，读取时已修复：\n").arg(lessonFile);
  }
  for (const QString& problem : loaded.Problems) FStartupNotice += problem + QLatin1Char('\n');
  if (loaded.WriteFailed) FStartupNotice += SaveFailureText(loaded.Failure) + QLatin1Char('\n');
  CurrentLesson = loaded.CurrentLesson;
  CurrentLesson.NotSet = false;
  btnGenerate->setEnabled(true);
  btnGenerateClick();
}

void TfrmMain::CreateTemporaryLesson() {
  const TLessonLibrary::TTemporaryLesson temporary = FState.LessonList.LoadTemporaryLesson();
  CurrentLesson = temporary.Lesson;
  CurrentLesson.NotSet = false;
  btnGenerate->setEnabled(true);
  btnGenerateClick();
}

bool TfrmMain::LoadTemporaryLesson() {
  if (!FState.LessonList.FindLesson(TemporaryLessonName)) {
    CreateTemporaryLesson();
    return true;
  }
  CurrentLesson = FState.LessonList.LoadTemporaryLesson().Lesson;
  CurrentLesson.NotSet = false;
  return false;
}

void TfrmMain::RebuildLessonMenu() {
  const QList<QAction*> entries = pmLesson->actions();
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    pmLesson->removeAction(*it);
    (*it)->deleteLater();
  }
  for (const QString& name : FState.LessonList.GetLessonNames()) {
    QAction* entry = pmLesson->addAction(MenuEntryText(name, pmLesson->fontMetrics()));
    connect(entry, &QAction::triggered, this, [this, name] { miLessonClick(name); });
  }
}

// ---------------------------------------------------------------- the harmonica

bool TfrmMain::LoadHarmonica(const QString& name) {
  FState.CurrentHarmonica.reset();
  const QStringList lines = ReadHarmonicaLines(FState.ProgramFolder);
  const std::optional<int> n = FindHarmonica(lines, name);
  if (!n) return false;
  FState.CurrentHarmonica =
      CreateHarmonica(lines, *n, FState.GlobalOption.chromaticStartc1, FState.GlobalOption.harmonicaView);
  return FState.CurrentHarmonica != nullptr;
}

void TfrmMain::ApplyHarmonica() {
  TGlobalOption& option = FState.GlobalOption;
  pbHarmonica->SetHarmonica(nullptr);
  // Listening starts from the tuning stored for this harmonica (none for another).
  if (FListening) FListening->UseStoredTuning();
  if (!option.harmonica.isEmpty() && LoadHarmonica(option.harmonica)) {
    pbHarmonica->SetHarmonica(FState.CurrentHarmonica.get());
    pnlBottom->show();
    RebuildHarmonicaMenu();
    return;
  }
  if (!option.harmonica.isEmpty()) option.harmonica.clear();
  FState.CurrentHarmonica.reset();
  pnlBottom->hide();
  RebuildHarmonicaMenu();
}

void TfrmMain::RebuildHarmonicaMenu() {
  // An entry may be the one whose command is running: it goes when that command returns.
  for (QAction* entry : FViewEntries) {
    pmHarmonica->removeAction(entry);
    FViewGroup->removeAction(entry);
    entry->deleteLater();
  }
  FViewEntries.clear();
  FHarmonicaMenuOffers = false;
  const THarmonica* harmonica = FState.CurrentHarmonica.get();
  if (!harmonica) {
    piFirstHole->setVisible(false);
    pic1Hole->setVisible(false);
    piSplit->setVisible(false);
    piDefault->setVisible(false);
    return;
  }
  const TGlobalOption& option = FState.GlobalOption;
  const bool numbering = harmonica->Kind() == KindChromatic && harmonica->HoleCount() > 12;
  piFirstHole->setVisible(numbering);
  pic1Hole->setVisible(numbering);
  if (numbering) (option.chromaticStartc1 == 1 ? pic1Hole : piFirstHole)->setChecked(true);
  bool viewChecked = false;
  for (const QString& view : GetHarmonicaViews(ReadHarmonicaLines(FState.ProgramFolder), harmonica->Name())) {
    QAction* entry = pmHarmonica->addAction(MenuEntryText(view, pmHarmonica->fontMetrics()));
    entry->setCheckable(true);
    FViewGroup->addAction(entry);
    if (view == option.harmonicaView) {
      entry->setChecked(true);
      viewChecked = true;
    }
    connect(entry, &QAction::triggered, this, [this, view] { piHarmonicaViewClick(view); });
    FViewEntries.append(entry);
  }
  if (!viewChecked) piDefault->setChecked(true);
  const bool views = !FViewEntries.isEmpty();
  piDefault->setVisible(views);
  piSplit->setVisible(views && pic1Hole->isVisible());
  FHarmonicaMenuOffers = views || pic1Hole->isVisible();
}

void TfrmMain::piFirstHoleClick() {
  FState.GlobalOption.chromaticStartc1 = 0;
  ApplyHarmonica();
  HarmonicaChanged();
  SaveOptions();
}

void TfrmMain::pic1HoleClick() {
  FState.GlobalOption.chromaticStartc1 = 1;
  ApplyHarmonica();
  HarmonicaChanged();
  SaveOptions();
}

void TfrmMain::piHarmonicaViewClick(const QString& caption) {
  FState.GlobalOption.harmonicaView = caption == DefaultViewCaption ? QString() : caption;
  ApplyHarmonica();
  HarmonicaChanged();
  SaveOptions();
}

// ---------------------------------------------------------------- hints and keys

void TfrmMain::ShowLongHint(const QString& hint) { StatusPanel->setText(StatusBarText(hint)); }

bool TfrmMain::event(QEvent* event) {
  if (event->type() == QEvent::StatusTip) {
    ShowLongHint(static_cast<QStatusTipEvent*>(event)->tip());
    return true;
  }
  return QMainWindow::event(event);
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
    // Keys reach the window before its controls, as long as no dialog is in front of it.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this || QApplication::activeModalWidget()) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    return event->type() == QEvent::KeyPress ? FormKeyDown(key) : FormKeyUp(key);
  }
  return false;
}

// ---------------------------------------------------------------- the tool bar's commands

void TfrmMain::btnModeManualClick() { SelectTrainMode(TTrainMode::Manual); }
void TfrmMain::btnModeAuto2Click() { SelectTrainMode(TTrainMode::Auto2); }
void TfrmMain::btnModeAuto1Click() { SelectTrainMode(TTrainMode::Auto1); }

void TfrmMain::SelectTrainMode(TTrainMode mode) {
  TGlobalOption& option = FState.GlobalOption;
  if (option.trainMode == mode) return;
  option.trainMode = mode;
  SetTrainMode(mode);
  // The session abandons the demonstration (a sounding note finishes unreported) and sets
  // the buttons for the new mode; nothing is highlighted any more.
  FSession.SwitchMode(mode);
  sbMusic->SetSounding(std::nullopt);
  pbHarmonica->SetSounding({}, option.tune, std::nullopt);
  SaveOptions();
}

// The transport buttons and keys belong to the practice controller (MainFormPractice.cpp);
// the lesson, options, help and about commands open their dialogs (MainFormDialogs.cpp).

void TfrmMain::btnExitClick() { close(); }

void TfrmMain::pmMusicPopup() { (FState.GlobalOption.auto2Pause == 2 ? miPause2 : miPause1)->setChecked(true); }

void TfrmMain::miPause1Click() {
  FState.GlobalOption.auto2Pause = 1;
  ApplyPracticeSettings();
}
void TfrmMain::miPause2Click() {
  FState.GlobalOption.auto2Pause = 2;
  ApplyPracticeSettings();
}

}  // namespace qh
