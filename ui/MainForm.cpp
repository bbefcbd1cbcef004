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
#include "render/DrawUtil.h"
#include "render/Glyphs.h"
#include "render/HarmonicaDiagram.h"
#include "render/TablatureBand.h"
#include "ui/Hint.h"
#include "ui/ListeningView.h"
#include "ui/MenuText.h"
#include "ui/StartupFiles.h"
#include "ui/PaintBox.h"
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

// General MIDI programs of the channel plan.
constexpr std::uint8_t NoteVelocity = 127;

const QString ExplorerHint = QStringLiteral("|鼠标在五线谱上移动，右侧的口琴图中将显示音符对应的孔位");
const QString HarmonicaHint = QStringLiteral("|鼠标在口琴孔位上移动，左侧的五线谱中将显示孔位对应的音符");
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

TfrmMain::TfrmMain(TProgramState& state, TMidiOpener openMidiOut, QWidget* parent)
    : QMainWindow(parent), FState(state), FOpenMidiOut(std::move(openMidiOut)), FRandom(TRandomSource::ClockSeed()) {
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
  CoolBar1->setStyleSheet(QStringLiteral(
      "#CoolBar1 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fbfcfe, stop:1 #dfe5ee);"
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
  ToolBar1->setStyleSheet(QStringLiteral("QToolBar { background: transparent; border: none; spacing: 0px; padding: 0px; }"));
  ToolBar1->layout()->setContentsMargins(0, 0, 0, 0);
  ToolBar1->layout()->setSpacing(0);
  band->addWidget(ToolBar1);
  band->addStretch(1);
  column->addWidget(CoolBar1);

  btnLesson = AddToolButton(0, QStringLiteral("课程管理|管理练习课程"), &TfrmMain::btnLessonClick);
  AddToolSeparator();
  btnGenerate = AddToolButton(1, QStringLiteral("生成乐谱|根据当前选择的课程选项，随机生成乐谱"), &TfrmMain::btnGenerateClick);
  AddToolSeparator();
  btnModeManual = AddToolButton(
      2, QStringLiteral("练习模式一|练习模式一： 示范一小节后停止，按空格键可控制继续示范下一小节"),
      &TfrmMain::btnModeManualClick);
  btnModeAuto2 = AddToolButton(
      3, QStringLiteral("练习模式二|练习模式二： 示范一小节后暂停一段时间，随后自动示范下一小节"),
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
  btnCurrent = AddToolButton(10, QStringLiteral("当前小节|再次示范当前小节 (快捷键：回车)"), &TfrmMain::btnCurrentClick);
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
  sbMusic = new QScrollArea(pnlMusic);
  sbMusic->setObjectName(QStringLiteral("sbMusic"));
  sbMusic->setFrameShape(QFrame::NoFrame);
  sbMusic->setWidgetResizable(false);
  sbMusic->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  {
    QPalette palette = sbMusic->palette();
    palette.setColor(QPalette::Window, Qt::white);
    sbMusic->setPalette(palette);
    sbMusic->viewport()->setPalette(palette);
    sbMusic->viewport()->setAutoFillBackground(true);
  }
  pbMusic = new TPaintBox;
  pbMusic->setObjectName(QStringLiteral("pbMusic"));
  pbMusic->OnPaint = [this](TCanvas& canvas) {
    ClearScore(canvas);
    PaintScore(canvas);
  };
  sbMusic->setWidget(pbMusic);
  sbMusic->viewport()->installEventFilter(this);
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
    if (FState.GlobalOption.trainMode != 2) return;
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
  pbMusic2 = new TPaintBox;
  pbMusic2->setObjectName(QStringLiteral("pbMusic2"));
  SetHint(*pbMusic2, ExplorerHint);
  pbMusic2->OnPaint = [this](TCanvas& canvas) { pbMusic2Paint(canvas); };
  connect(pbMusic2, &TPaintBox::MouseMove, this, &TfrmMain::pbMusic2MouseMove);
  connect(pbMusic2, &TPaintBox::Click, this, &TfrmMain::pbMusic2Click);
  connect(pbMusic2, &TPaintBox::MouseLeave, this, &TfrmMain::pbMusic2MouseLeave);
  FillWith(pnlMusic2, pbMusic2);
  pnlHarmonica = NewPanel(pnlBottom, "pnlHarmonica", true);
  pbHarmonica = new TPaintBox;
  pbHarmonica->setObjectName(QStringLiteral("pbHarmonica"));
  SetHint(*pbHarmonica, HarmonicaHint);
  pbHarmonica->OnPaint = [this](TCanvas& canvas) { pbHarmonicaPaint(canvas); };
  connect(pbHarmonica, &TPaintBox::MouseMove, this, &TfrmMain::pbHarmonicaMouseMove);
  connect(pbHarmonica, &TPaintBox::Click, this, &TfrmMain::pbHarmonicaClick);
  connect(pbHarmonica, &TPaintBox::MouseLeave, this, &TfrmMain::pbHarmonicaMouseLeave);
  FillWith(pnlHarmonica, pbHarmonica);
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
  // 1. The spacing weights are a constant table (score/PubUtil).
  // 2. No harmonica yet.
  FState.CurrentHarmonica.reset();
  // 3. PrepareFolders: the folder itself is chosen by the composition root.
  QDir(FState.ProgramFolder).mkpath(QStringLiteral("storage"));
  RemoveInterruptedSaves(FState.ProgramFolder);
  // 4. The harmonica definitions.
  if (const TFileResult harmonicas = EnsureHarmonicaFile(FState.ProgramFolder); !harmonicas)
    FStartupNotice += SaveFailureText(harmonicas) + QLatin1Char('\n');
  if (const std::optional<qint64> size = HarmonicaFileTooLarge(FState.ProgramFolder))
    FStartupNotice += HarmonicaFileTooLargeText(FState.ProgramFolder, *size) + QLatin1Char('\n');
  // 5. The options, and the harmonica they select.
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
  else if (!extra.Saved)
    FStartupNotice += SaveFailureText(extra.Failure) + QLatin1Char('\n');
  ApplyHarmonica();
  // 6. Caption; the hints reach the status bar through ShowLongHint (see event()).
  setWindowTitle(ProgramCaption);
  qApp->installEventFilter(this);
  // 7. The explorers' hover state.
  HoverHoleRow = HoverHoleColumn = -1;
  HoleSpellings.clear();
  HoverColumn = HoverStep = NoHover;
  ExplorerColumns = InitExplorerColumns();
  // 8. No score, no metronome, no lesson.
  Generator.reset();
  Metronome.reset();
  CurrentLesson.NotSet = true;
  // 9. The MIDI output: the metronome's and the explorer's voices.
  FState.MidiOut = FOpenMidiOut ? FOpenMidiOut(FState.ProgramFolder) : TMidiOutHandle{};
  MidiProgramChange(FState.MidiOut, MetronomeChannel, WoodblockProgram);
  MidiProgramChange(FState.MidiOut, ExplorerChannel, HarmonicaProgram);
  FPlayer = std::make_unique<TPlayer>(FState.MidiOut);
  FPracticeHost = std::make_unique<TPracticePlayer>(*FPlayer);
  FPractice = std::make_unique<TStatusControl>(*FPracticeHost);
  FPracticeHost->SetControl(FPractice.get());
  FPracticeHost->OnTransport = [this](const TTransportButtons& buttons) { SetTransport(buttons); };
  FPracticeHost->OnShowToken = [this](int token, bool sounding) { ShowPracticeToken(token, sounding); };
  FListening = std::make_unique<TListeningView>(*this, FState, *FPlayer, FState.ListeningInput);
  // 10. The clef picture for the score drawing.
  FLayout = PageLayoutFromOption(FState.GlobalOption, DefaultPageWidth);
  // 11. Transport buttons off, practice mode one.
  for (QToolButton* button : {btnGenerate, btnPlay, btnPause, btnStop, btnFirst, btnCurrent, btnNext})
    button->setEnabled(false);
  btnModeManual->setChecked(true);
  // 12.
  ApplyOptions();
  // 13.
  LoadLessons();
  // 14.
  RebuildLessonMenu();
}

void TfrmMain::FormDestroy() {
  if (FDestroyed) return;
  FDestroyed = true;
  StoreWindowPlacement();
  StopMetronome();
  // Every run stops at once (its sounding notes get their note-off) and its thread is joined.
  FListening.reset();
  FPractice.reset();
  FPracticeHost.reset();
  FPlayer.reset();
  CloseMidiOut(FState.MidiOut);
  Generator.reset();
  FState.CurrentHarmonica.reset();
  HoleSpellings.clear();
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

void TfrmMain::SetTrainMode(int mode) {
  QToolButton* button = mode == 1 ? btnModeAuto1 : mode == 2 ? btnModeAuto2 : btnModeManual;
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
  const QImage clef = FLayout.ClefGraphic;
  FLayout = PageLayoutFromOption(option, pbMusic->width() > 0 ? pbMusic->width() : DefaultPageWidth);
  FLayout.ClefGraphic = clef;
  FLayout.NotationBandHeight = option.showNotation == 1 ? NotationBandPixels : 0;
  ComputeStaffRows(FLayout, CurrentLesson.Pitch1, CurrentLesson.Pitch2);
  FLayout.TablatureBandHeight = ShowsTablature() ? TablatureBandPixels : 0;
  HoverColumn = HoverStep = NoHover;
  HoverHoleRow = HoverHoleColumn = -1;
  pbMusic2->Repaint();
  pbHarmonica->Repaint();
  FScrollRange = option.sectV * FLayout.LineHeight();
  LayoutScorePage();
  sbMusic->verticalScrollBar()->setValue(0);
  Generator.reset();
  Generator.emplace(CurrentLesson, option.sectH * option.sectV, option.tune);
  RefreshTablature();
  PlayId = FRandom.Draw(1000000);
  CurrentNote = 0;
  StopMetronome();
  // The new score ends any demonstration: what was queued is taken back, a sounding note's
  // reports are dropped.
  ApplyPracticeSettings();
  if (FPractice) FPractice->SetScore(&Generator->GetScoreNotes(), Generator->GetBeatsInSect(), Generator->GetOneBeatLength());
  pbMusic->Repaint();
  if (option.trainMode == 0) SetTransportReady();
  else SetTransportIdle();
}

void TfrmMain::LayoutScorePage() {
  const QSize visible = sbMusic->viewport()->size();
  const QSize page(visible.width(), std::max(FScrollRange, visible.height()));
  if (pbMusic->size() != page) pbMusic->resize(page);
}

void TfrmMain::ClearScore(TCanvas& canvas) {
  canvas.SetPen(ClWhite, 1);
  canvas.SetBrush(ClWhite, TBrushStyle::Solid);
  canvas.FillRect(0, 0, pbMusic->width(), pbMusic->height());
}

void TfrmMain::PaintScore(TCanvas& canvas) {
  FLayout.PageWidth = pbMusic->width();
  if (Generator) PaintScorePage(canvas, FLayout, Generator->GetScoreNotes());
  else PaintScorePage(canvas, FLayout, {});
  if (Generator && !FTablature.empty() && FState.CurrentHarmonica)
    PaintTablature(canvas, FLayout, Generator->GetScoreNotes(), FTablature, FState.CurrentHarmonica->Name());
  if (FListening) FListening->RepaintMarks(canvas);
}

void TfrmMain::SetTransportReady() {
  btnPlay->setEnabled(false);
  btnPause->setEnabled(false);
  btnStop->setEnabled(false);
  btnFirst->setEnabled(true);
  btnCurrent->setEnabled(false);
  btnNext->setEnabled(true);
}

void TfrmMain::SetTransportIdle() {
  btnPlay->setEnabled(true);
  btnPause->setEnabled(false);
  btnStop->setEnabled(false);
  btnFirst->setEnabled(false);
  btnCurrent->setEnabled(false);
  btnNext->setEnabled(false);
}

void TfrmMain::StopMetronome() {
  if (!Metronome) return;
  if (FPlayer) FPlayer->Stop(*Metronome);
  Metronome.reset();
}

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
  HoverHoleRow = HoverHoleColumn = -1;
  if (!option.harmonica.isEmpty() && LoadHarmonica(option.harmonica)) {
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

void TfrmMain::pbHarmonicaPaint(TCanvas& canvas) {
  THarmonica* harmonica = FState.CurrentHarmonica.get();
  if (!harmonica) return;
  DrawFrame(canvas, *harmonica, pnlHarmonica->width(), pnlHarmonica->height());
  DrawCells(canvas, *harmonica);
}

void TfrmMain::MarkHarmonicaNote(const QString& pitch, int state) {
  THarmonica* harmonica = FState.CurrentHarmonica.get();
  if (!harmonica) return;
  pbHarmonica->Draw([&](TCanvas& canvas) { MarkNote(canvas, *harmonica, pitch, FState.GlobalOption.tune, state); });
}

void TfrmMain::pbHarmonicaMouseMove(int x, int y) {
  const THarmonica* harmonica = FState.CurrentHarmonica.get();
  const std::optional<THarmonicaCell> cell = harmonica ? harmonica->HoleAt(x, y) : std::nullopt;
  if (!cell) {
    HideHoleNotes();
    HoverHoleRow = HoverHoleColumn = -1;
    return;
  }
  if (cell->Row == HoverHoleRow && cell->Hole == HoverHoleColumn) return;
  HideHoleNotes();
  ShowHoleNotes(cell->Row, cell->Hole);
  HoverHoleRow = cell->Row;
  HoverHoleColumn = cell->Hole;
}

void TfrmMain::pbHarmonicaMouseLeave() {
  HideHoleNotes();
  HoverHoleRow = HoverHoleColumn = -1;
}

void TfrmMain::pbHarmonicaClick(int x, int y) {
  const THarmonica* harmonica = FState.CurrentHarmonica.get();
  if (!harmonica) return;
  if (const std::optional<THarmonicaCell> cell = harmonica->HoleAt(x, y))
    PlayExplorerNote(harmonica->CellPitch(cell->Row, cell->Hole), 0);
}

void TfrmMain::piFirstHoleClick() {
  FState.GlobalOption.chromaticStartc1 = 0;
  ApplyHarmonica();
  pbHarmonica->Repaint();
  HarmonicaChangedForTablature();
  SaveOptions();
}

void TfrmMain::pic1HoleClick() {
  FState.GlobalOption.chromaticStartc1 = 1;
  ApplyHarmonica();
  pbHarmonica->Repaint();
  HarmonicaChangedForTablature();
  SaveOptions();
}

void TfrmMain::piHarmonicaViewClick(const QString& caption) {
  FState.GlobalOption.harmonicaView = caption == DefaultViewCaption ? QString() : caption;
  ApplyHarmonica();
  pbHarmonica->Repaint();
  HarmonicaChangedForTablature();
  SaveOptions();
}

// ---------------------------------------------------------------- the explorer staff

void TfrmMain::pbMusic2Paint(TCanvas& canvas) {
  canvas.SetPen(ClWhite, 1);
  canvas.SetBrush(ClWhite, TBrushStyle::Solid);
  canvas.FillRect(0, 0, pnlMusic2->width(), pnlMusic2->height());
  DrawExplorerStaff(canvas, FLayout, pnlMusic2->width());
}

void TfrmMain::pbMusic2MouseMove(int x, int y) {
  const std::optional<int> column = ColumnOfX(ExplorerColumns, x);
  if (!column) {
    HideExplorerNote();
    HoverColumn = HoverStep = NoHover;
    return;
  }
  const int step = StepOfY(ExplorerBottomLineY(FLayout), y);
  if (*column == HoverColumn && step == HoverStep) return;
  HideExplorerNote();
  ShowExplorerNote(*column, step);
  HoverColumn = *column;
  HoverStep = step;
}

void TfrmMain::pbMusic2MouseLeave() {
  HideExplorerNote();
  HoverColumn = HoverStep = NoHover;
}

void TfrmMain::pbMusic2Click(int x, int y) {
  const std::optional<int> column = ColumnOfX(ExplorerColumns, x);
  if (!column) return;
  const int step = StepOfY(ExplorerBottomLineY(FLayout), y);
  PlayExplorerNote(AccidentalPrefix(*column) + PitchAtStep(step), FState.GlobalOption.tune);
}

void TfrmMain::ShowExplorerNote(int column, int step) {
  const QString pitch = AccidentalPrefix(column) + PitchAtStep(step);
  MarkHarmonicaNote(pitch, CellPointed);
  pbMusic2->Draw([&](TCanvas& canvas) {
    DrawNoteSymbol(canvas, FState.GlobalOption.playingNoteColor, QString(pitch + QStringLiteral(",4")),
                   ExplorerNoteX(column), ExplorerBottomLineY(FLayout), true, true);
  });
}

void TfrmMain::HideExplorerNote() {
  if (HoverStep == NoHover) return;
  MarkHarmonicaNote(AccidentalPrefix(HoverColumn) + PitchAtStep(HoverStep), CellNormal);
  pbMusic2->Draw([&](TCanvas& canvas) {
    ClearExplorerNotes(canvas, FLayout, pnlMusic2->width(), pnlMusic2->height());
  });
}

void TfrmMain::ShowHoleNotes(int row, int hole) {
  THarmonica* harmonica = FState.CurrentHarmonica.get();
  if (!harmonica) return;
  pbHarmonica->Draw([&](TCanvas& canvas) { DrawCell(canvas, *harmonica, row, hole, CellPointed); });
  EnharmonicSpellings(harmonica->CellPitch(row, hole), 0, FState.GlobalOption.tune, HoleSpellings);
  pbMusic2->Draw([&](TCanvas& canvas) {
    for (int i = 0; i < HoleSpellings.size(); ++i)
      DrawNoteSymbol(canvas, FState.GlobalOption.playingNoteColor, HoleSpellings[i], ExplorerFirstNoteX() + 35 * i,
                     ExplorerBottomLineY(FLayout), true, true);
  });
}

void TfrmMain::HideHoleNotes() {
  if (HoverHoleRow == -1) return;
  if (THarmonica* harmonica = FState.CurrentHarmonica.get())
    pbHarmonica->Draw([&](TCanvas& canvas) { DrawCell(canvas, *harmonica, HoverHoleRow, HoverHoleColumn, CellNormal); });
  pbMusic2->Draw([&](TCanvas& canvas) {
    ClearExplorerNotes(canvas, FLayout, pnlMusic2->width(), pnlMusic2->height());
  });
}

void TfrmMain::PlayExplorerNote(const QString& pitch, int tune) {
  if (!FPlayer) return;
  FPlayer->Start(NoteTimeline(ExplorerChannel, static_cast<std::uint32_t>(FState.GlobalOption.beatMillis), tune, pitch,
                              u"4", NoteVelocity),
                 FPlayer->Clock().Now());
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
  if (watched == sbMusic->viewport() && event->type() == QEvent::Resize) {
    LayoutScorePage();
    return false;
  }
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

void TfrmMain::btnModeManualClick() { SelectTrainMode(0); }
void TfrmMain::btnModeAuto2Click() { SelectTrainMode(2); }
void TfrmMain::btnModeAuto1Click() { SelectTrainMode(1); }

void TfrmMain::SelectTrainMode(int mode) {
  TGlobalOption& option = FState.GlobalOption;
  if (option.trainMode == mode) return;
  option.trainMode = mode;
  SetTrainMode(mode);
  if (Generator) {
    if (mode == 0) SetTransportReady();
    else SetTransportIdle();
    PlayId = FRandom.Draw(1000000);
    CurrentNote = 0;
    StopMetronome();
    if (FPractice) FPractice->SwitchMode(mode);
    pbMusic->Repaint();
    pbHarmonica->Repaint();
  } else if (FPractice) {
    FPractice->SwitchMode(mode);
  }
  SaveOptions();
}

// The transport buttons and keys belong to the practice controller (MainFormPractice.cpp);
// the lesson, options, help and about commands open their dialogs (MainFormDialogs.cpp).

void TfrmMain::btnExitClick() { close(); }

void TfrmMain::pmMusicPopup() {
  (FState.GlobalOption.auto2Pause == 2 ? miPause2 : miPause1)->setChecked(true);
}

void TfrmMain::miPause1Click() {
  FState.GlobalOption.auto2Pause = 1;
  ApplyPracticeSettings();
}
void TfrmMain::miPause2Click() {
  FState.GlobalOption.auto2Pause = 2;
  ApplyPracticeSettings();
}

}  // namespace qh
