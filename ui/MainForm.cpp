#include "ui/MainForm.h"

#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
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
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "harmonica/HarmonicaHelper.h"
#include "progress/ProgressModel.h"
#include "progress/WeakSpots.h"
#include "render/TablatureBand.h"
#include "session/PracticeSession.h"
#include "ui/ExplorerView.h"
#include "ui/HarmonicaView.h"
#include "ui/Hint.h"
#include "ui/ListeningView.h"
#include "ui/MenuText.h"
#include "ui/OptionDialog.h"
#include "ui/PaintBox.h"
#include "ui/ProgressForm.h"
#include "ui/ScoreView.h"
#include "ui/StartupFiles.h"
#include "ui/ToolPictures.h"
#include "ui/WindowPlacement.h"

namespace qh {

namespace {

const QString ProgramCaption = QStringLiteral("Quibra Harmonica");

// Sizes of the window's design.
constexpr int DesignWidth = 1024;
constexpr int DesignHeight = 825;
constexpr int MinimumWidth = 1024;
constexpr int MinimumHeight = 600;
// The lowest client height the window takes on a screen too low for MinimumHeight (a
// 1024 x 600 screen, less its panels and the title bar).
constexpr int SmallScreenHeight = 400;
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

// The harmonica view that stands for the definition's own layout; a view of that name in the
// harmonica file means the same. A key: the menu shows its translation.
const QString DefaultViewKey = QStringLiteral("默认");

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

// The parts of the screens that windows may use, the primary screen's first.
QList<QRect> AvailableScreenAreas() {
  QList<QRect> areas;
  const QScreen* primary = QGuiApplication::primaryScreen();
  if (primary) areas << primary->availableGeometry();
  for (const QScreen* screen : QGuiApplication::screens())
    if (screen != primary) areas << screen->availableGeometry();
  return areas;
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

  btnLesson = AddToolButton(0, tr("课程管理|管理练习课程"), &TfrmMain::btnLessonClick);
  AddToolSeparator();
  btnGenerate = AddToolButton(1, tr("生成乐谱|根据当前选择的课程选项，随机生成乐谱"), &TfrmMain::btnGenerateClick);
  AddToolSeparator();
  btnModeManual = AddToolButton(2, tr("练习模式一|练习模式一： 示范一小节后停止，按空格键可控制继续示范下一小节"),
                                &TfrmMain::btnModeManualClick);
  btnModeAuto2 = AddToolButton(3, tr("练习模式二|练习模式二： 示范一小节后暂停一段时间，随后自动示范下一小节"),
                               &TfrmMain::btnModeAuto2Click);
  btnModeAuto1 = AddToolButton(4, tr("练习模式三|练习模式三： 从第一小节示范至最后一小节，中间不停顿"),
                               &TfrmMain::btnModeAuto1Click);
  AddToolSeparator();
  btnPlay = AddToolButton(5, tr("开始示范|开始示范 (快捷键：空格)"), &TfrmMain::btnPlayClick);
  btnPause = AddToolButton(6, tr("暂停示范|暂停示范 (快捷键：空格)"), &TfrmMain::btnPauseClick);
  btnStop = AddToolButton(7, tr("停止示范|停止示范"), &TfrmMain::btnStopClick);
  AddToolSeparator();
  btnFirst = AddToolButton(8, tr("第一小节|示范第一小节"), &TfrmMain::btnFirstClick);
  btnNext = AddToolButton(9, tr("下一小节|示范下一小节 (快捷键：空格)"), &TfrmMain::btnNextClick);
  btnCurrent = AddToolButton(10, tr("当前小节|再次示范当前小节 (快捷键：回车)"), &TfrmMain::btnCurrentClick);
  AddToolSeparator();
  // The tempo of the score being practised, the twelve tempos of the options dialog.
  cmbTempo = new QComboBox(ToolBar1);
  cmbTempo->setObjectName(QStringLiteral("cmbTempo"));
  cmbTempo->addItems(TempoItems());
  cmbTempo->setMaxVisibleItems(12);
  cmbTempo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  // The window previews every key: the list never takes the focus from the space bar.
  cmbTempo->setFocusPolicy(Qt::NoFocus);
  SetHint(*cmbTempo, tr("节拍速度|节拍速度：改变当前乐谱的速度，示范时从下一小节起生效"));
  connect(cmbTempo, &QComboBox::activated, this, &TfrmMain::cmbTempoChange);
  ToolBar1->addWidget(cmbTempo);
  AddToolSeparator();
  btnProgress = AddToolButton(ProgressToolPicture, tr("练习进度|查看各音、各孔位的正确率、音准和节奏，以及每天的进步"),
                              &TfrmMain::btnProgressClick);
  btnProgress->setObjectName(QStringLiteral("btnProgress"));
  AddToolSeparator();
  btnOption = AddToolButton(11, tr("选项|设置程序选项"), &TfrmMain::btnOptionClick);
  AddToolSeparator();
  btnExit = AddToolButton(12, tr("退出|退出程序"), &TfrmMain::btnExitClick);
  AddToolSeparator();
  btnHelp = AddToolButton(13, tr("帮助|显示帮助信息"), &TfrmMain::btnHelpClick);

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
  miHelp = pmHelp->addAction(tr("帮助 F1"));
  miAbout = pmHelp->addAction(tr("关于..."));
  connect(miHelp, &QAction::triggered, this, &TfrmMain::miHelpClick);
  connect(miAbout, &QAction::triggered, this, &TfrmMain::miAboutClick);
  pmHelp->addSeparator();
  miExportScore = pmHelp->addAction(tr("导出乐谱..."));
  miExportScore->setObjectName(QStringLiteral("miExportScore"));
  connect(miExportScore, &QAction::triggered, this, &TfrmMain::miExportScoreClick);
  pmGenerate = new QMenu(this);
  pmGenerate->setObjectName(QStringLiteral("pmGenerate"));
  miWeakSpots = pmGenerate->addAction(tr("针对薄弱音练习"));
  miWeakSpots->setStatusTip(tr("按当前课程的规则生成乐谱，多出常出错的音（课程本身不变）"));
  connect(miWeakSpots, &QAction::triggered, this, &TfrmMain::miWeakSpotsClick);
  for (auto [button, menu] :
       {std::pair{btnLesson, pmLesson}, std::pair{btnGenerate, pmGenerate}, std::pair{btnHelp, pmHelp}}) {
    button->setMenu(menu);
    button->setPopupMode(QToolButton::MenuButtonPopup);
    button->setFixedSize(ToolButtonWidth + DropDownArrowWidth, ToolButtonHeight);
    // The menu takes the mouse while it is open, so the button never hears the pointer
    // leave: once the menu has gone it is drawn as up, raised only if the pointer is on it.
    connect(menu, &QMenu::aboutToHide, button, [button = button] {
      QTimer::singleShot(0, button, [button] {
        button->setDown(false);
        button->setAttribute(Qt::WA_UnderMouse, button->rect().contains(button->mapFromGlobal(QCursor::pos())));
        button->update();
      });
    });
  }
  // Before any lesson is saved the lesson menu says how to get one instead of opening empty.
  connect(pmLesson, &QMenu::aboutToShow, this, [this] {
    if (!pmLesson->actions().isEmpty()) return;
    QAction* none = pmLesson->addAction(tr("还没有保存的课程：在课程对话框中点“另存为”保存"));
    none->setObjectName(QStringLiteral("NoLessonEntry"));
    none->setEnabled(false);
  });
  connect(pmLesson, &QMenu::aboutToHide, this, [this] {
    // Removed once the menu has gone (aboutToHide comes before a chosen entry triggers).
    QTimer::singleShot(0, this, [this] {
      if (QAction* none = pmLesson->findChild<QAction*>(QStringLiteral("NoLessonEntry"))) {
        pmLesson->removeAction(none);
        none->deleteLater();
      }
    });
  });

  // The score page.
  pnlMusic = NewPanel(central, "pnlMusic", false);
  sbMusic = new TScoreView(pnlMusic);
  pbMusic = sbMusic->Page();
  FillWith(pnlMusic, sbMusic);
  column->addWidget(pnlMusic, 1);

  pmMusic = new QMenu(this);
  pmMusic->setObjectName(QStringLiteral("pmMusic"));
  auto* pauseGroup = new QActionGroup(pmMusic);
  miPause1 = pmMusic->addAction(tr("停顿时长 - 1小节"));
  miPause2 = pmMusic->addAction(tr("停顿时长 - 2小节"));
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
  // The diagram fills its panel; one wider than the panel (many holes) scrolls sideways.
  sbHarmonica = new QScrollArea;
  sbHarmonica->setObjectName(QStringLiteral("sbHarmonica"));
  sbHarmonica->setFrameShape(QFrame::NoFrame);
  sbHarmonica->setWidgetResizable(true);
  sbHarmonica->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  sbHarmonica->setWidget(pbHarmonica);
  FillWith(pnlHarmonica, sbHarmonica);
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
  piFirstHole = pmHarmonica->addAction(tr("从第1孔开始编号"));
  pic1Hole = pmHarmonica->addAction(tr("从c1孔开始编号"));
  for (QAction* item : {piFirstHole, pic1Hole}) {
    item->setCheckable(true);
    numbering->addAction(item);
  }
  piSplit = pmHarmonica->addSeparator();
  FViewGroup = new QActionGroup(pmHarmonica);
  piDefault = pmHarmonica->addAction(tr("默认"));
  piDefault->setCheckable(true);
  FViewGroup->addAction(piDefault);
  connect(piFirstHole, &QAction::triggered, this, &TfrmMain::piFirstHoleClick);
  connect(pic1Hole, &QAction::triggered, this, &TfrmMain::pic1HoleClick);
  connect(piDefault, &QAction::triggered, this, [this] { piHarmonicaViewClick(DefaultViewKey); });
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
  // A text longer than the window (a translation is often longer) is cut at the right
  // instead of pushing the marks at the right end out of the window.
  StatusPanel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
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
    FStartupNotice += tr("选项文件 %1 已损坏，已按默认值修复；原文件保存为 %2。\n")
                          .arg(QDir::toNativeSeparators(OptionFilePath(FState.ProgramFolder)),
                               QFileInfo(options.DamagedCopy).fileName());
  } else if (options.FirstStart && !options.Saved) {
    FStartupNotice += SaveFailureText(options.Failure) + QLatin1Char('\n');
  } else if (FKeepOptionFile) {
    FStartupNotice += tr("选项文件 %1 无法读取，本次使用默认选项；程序不会覆盖该文件。\n")
                          .arg(QDir::toNativeSeparators(OptionFilePath(FState.ProgramFolder)));
  }
  // The newer options live beside option.dat, which keeps its 18 lines.
  const TLoadExtraOptionsResult extra = LoadExtraOptions(FState.ExtraOptions, FState.ProgramFolder);
  if (!extra.DamagedCopy.isEmpty())
    FStartupNotice += tr("选项文件 %1 已损坏，已修复；原文件保存为 %2。\n")
                          .arg(QDir::toNativeSeparators(ExtraOptionFilePath(FState.ProgramFolder)),
                               QFileInfo(extra.DamagedCopy).fileName());
  else if (!extra.Saved) FStartupNotice += SaveFailureText(extra.Failure) + QLatin1Char('\n');
  ApplyVolume();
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
  // A click on a measure chooses the measures to loop; the session says what it loops.
  connect(sbMusic, &TScoreView::MeasureClicked, &FSession, &TPracticeSession::ChooseMeasure);
  connect(&FSession, &TPracticeSession::LoopChanged, sbMusic, &TScoreView::SetLoop);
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
  if (FProgress) FProgress->SetHarmonica(nullptr);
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
  if (FFrameUnknown) QTimer::singleShot(0, this, &TfrmMain::PlaceWindowInItsFrame);
  if (FNoticeShown || FStartupNotice.isEmpty()) return;
  FNoticeShown = true;
  QTimer::singleShot(0, this, &TfrmMain::ShowStartupNotice);
}

void TfrmMain::AddStartupNotice(const QString& notice) {
  if (notice.isEmpty()) return;
  FStartupNotice.prepend(notice + QLatin1Char('\n'));
  if (!FNoticeShown && !isVisible()) return;
  FNoticeShown = true;
  ShowNoticeBox(notice);
}

void TfrmMain::ShowStartupNotice() { ShowNoticeBox(FStartupNotice); }

void TfrmMain::ShowNoticeBox(const QString& notice) {
  auto* box = new QMessageBox(QMessageBox::Information, tr("提示"), notice.trimmed(), QMessageBox::Ok, this);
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
  PlaceWindow();
  if (option.windowState == TWindowState::Maximized) setWindowState(windowState() | Qt::WindowMaximized);
  SetTrainMode(option.trainMode);
  ShowTempo();
}

void TfrmMain::ShowTempo() {
  const int* tempo = std::find(std::begin(BeatSpeeds), std::end(BeatSpeeds), FState.GlobalOption.beatSpeed);
  cmbTempo->setCurrentIndex(tempo == std::end(BeatSpeeds) ? -1 : static_cast<int>(tempo - std::begin(BeatSpeeds)));
}

void TfrmMain::cmbTempoChange(int index) {
  if (index < 0 || index >= static_cast<int>(std::size(BeatSpeeds))) return;
  TGlobalOption& option = FState.GlobalOption;
  const int beatSpeed = BeatSpeeds[static_cast<std::size_t>(index)];
  if (beatSpeed == option.beatSpeed) return;
  option.beatSpeed = beatSpeed;
  option.beatMillis = BeatMillisFor(beatSpeed);
  // The same score at the new tempo: the demonstration goes on and changes at a measure.
  FSession.SetBeatSpeed(beatSpeed);
  if (FScore) FScore = FSession.Score();
  SaveOptions();
}

QMargins TfrmMain::FrameMargins() const {
  const QRect outer = frameGeometry();
  const QRect inner = geometry();
  return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
          outer.bottom() - inner.bottom()};
}

void TfrmMain::PlaceWindow() {
  const TGlobalOption& option = FState.GlobalOption;
  const QRect fitted =
      FitWindowGeometry(QRect(option.formLeft, option.formTop, option.formWidth, option.formHeight), FrameMargins(),
                        AvailableScreenAreas(), QSize(MinimumWidth, SmallScreenHeight));
  setMinimumSize(std::min(MinimumWidth, fitted.width()), std::min(MinimumHeight, fitted.height()));
  move(fitted.topLeft());
  resize(fitted.size());
  FPlacedAt = QRect(pos(), size());
}

void TfrmMain::PlaceWindowInItsFrame() {
  // The window manager's frame is known once the window is shown (at once, or when the
  // manager has framed it): the window is fitted again with it, unless the user has
  // already moved it.
  if (!FFrameUnknown || !isVisible() || FrameMargins().isNull()) return;
  FFrameUnknown = false;
  if (IsWherePlaced() && !isMaximized()) PlaceWindow();
}

bool TfrmMain::IsWherePlaced() const { return FPlacedAt == QRect(pos(), size()); }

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
    // The stored placement stays as it was until the user moves or sizes the window: the
    // fitting to this screen is not a choice of the user's.
    if (IsWherePlaced()) {
      SaveOptions();
      return;
    }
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
  PresentGenerated(TNotesGenerator(CurrentLesson, option.sectH * option.sectV, option.tune));
}

void TfrmMain::miWeakSpotsClick() {
  if (CurrentLesson.NotSet) return;
  const TGlobalOption& option = FState.GlobalOption;
  // The results are read here, on the window thread: a command the learner waits for, and
  // years of results read in a fraction of a second.
  const TLessonScore weak = GenerateWeakSpotScore(CurrentLesson, option.sectH * option.sectV, option.tune,
                                                  ReadProgress(FState.ProgramFolder, QDate::currentDate()));
  if (!weak.Generator || !weak.Generator->GetError().isEmpty()) {
    StatusPanel->setText(tr(" 当前课程无法生成乐谱"));
    return;
  }
  PresentGenerated(*weak.Generator);
}

void TfrmMain::PresentGenerated(const TNotesGenerator& generator) {
  const TGlobalOption& option = FState.GlobalOption;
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
  if (FScore) ApplyScoreStyle(layout, FState.ExtraOptions.scoreStyle, FScore->BeatsInSect, FScore->BeatUnit);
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
    FStartupNotice += tr("课程文件 %1：").arg(lessonFile);
  } else if (!loaded.DamagedCopy.isEmpty()) {
    FStartupNotice +=
        tr("课程文件 %1 已损坏，已修复；原文件保存为 %2。\n").arg(lessonFile, QFileInfo(loaded.DamagedCopy).fileName());
  } else if (!loaded.Problems.isEmpty()) {
    // Damaged lessons are repaired as they are read; the file keeps its bytes until the
    // library is next written, when a copy of it is kept.
    FStartupNotice += tr("课程文件 %1 有损坏的内容，读取时已修复：\n").arg(lessonFile);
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

void TfrmMain::ApplyVolume() {
  if (FState.MidiOut) FState.MidiOut->SetVolume(VolumeLevel(FState.ExtraOptions.volume));
}

void TfrmMain::ApplyHarmonica() {
  TGlobalOption& option = FState.GlobalOption;
  pbHarmonica->SetHarmonica(nullptr);
  if (FProgress) FProgress->SetHarmonica(nullptr);
  // Listening starts from the tuning stored for this harmonica (none for another).
  if (FListening) FListening->UseStoredTuning();
  if (!option.harmonica.isEmpty() && LoadHarmonica(option.harmonica)) {
    pbHarmonica->SetHarmonica(FState.CurrentHarmonica.get());
    if (FProgress) FProgress->SetHarmonica(FState.CurrentHarmonica.get());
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
  FState.GlobalOption.harmonicaView = caption == DefaultViewKey ? QString() : caption;
  ApplyHarmonica();
  HarmonicaChanged();
  SaveOptions();
}

// ---------------------------------------------------------------- hints and keys

void TfrmMain::ShowLongHint(const QString& hint) { StatusPanel->setText(StatusBarText(hint)); }

void TfrmMain::ShowSoundMissing() {
  if (!SoundIndicator) {
    SoundIndicator = new QLabel(StatusBar);
    SoundIndicator->setObjectName(QStringLiteral("SoundIndicator"));
    const int side = StatusBarHeight - 4;
    const QIcon muted = style()->standardIcon(QStyle::SP_MediaVolumeMuted);
    SoundIndicator->setTextFormat(Qt::PlainText);
    SoundIndicator->setText(tr("静音"));
    auto* icon = new QLabel(StatusBar);
    icon->setObjectName(QStringLiteral("SoundIndicatorIcon"));
    icon->setPixmap(muted.pixmap(QSize(side, side), devicePixelRatioF()));
    const QString why =
        tr("未找到声音输出，本次将静音播放。"
           "请检查音频设备，或安装 SoundFont 音色库（例如 musescore-general-soundfont-small），"
           "然后重新启动程序。");
    for (QLabel* part : {icon, SoundIndicator}) {
      part->setToolTip(why);
      StatusBar->addPermanentWidget(part);
    }
  }
  ShowLongHint(SoundIndicator->toolTip());
}

bool TfrmMain::event(QEvent* event) {
  if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
    QTimer::singleShot(0, this, &TfrmMain::PlaceWindowInItsFrame);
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

void TfrmMain::btnProgressClick() {
  if (!FProgress) FProgress = new TfrmProgress(FState.ProgramFolder, this);
  FProgress->SetHarmonica(FState.CurrentHarmonica.get());
  FProgress->Reload();
  FProgress->show();
  FProgress->raise();
  FProgress->activateWindow();
}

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
