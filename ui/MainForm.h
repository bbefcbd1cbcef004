// TfrmMain: the program's one main window.
//
// Top to bottom: the tool bar (lesson, generate, the three practice modes, the transport
// buttons, the tempo, options, exit, help), the score page in a white scroll box, the bottom panel
// with the explorer staff on the left and the harmonica diagram on the right (shown only
// while a harmonica is selected), and the status bar that shows the hint under the mouse.
//
// The window is an assembly of views: the score page (TScoreView), the explorer staff
// (TExplorerView), the harmonica diagram (THarmonicaView) and the listening toggle
// (TListeningView) paint from their own state; the window keeps the current lesson, makes
// each score (one TScore value) and hands it to the practice session and the views, and
// routes the session's signals to the views. The process state (program folder, options,
// MIDI output, lesson library, harmonica model) and the practice session belong to the
// composition root, which lends them to the window.
#pragma once

#include <QMainWindow>
#include <QPoint>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "harmonica/Harmonica.h"
#include "harmonica/Tablature.h"
#include "practice/StatusControl.h"
#include "render/PageLayout.h"
#include "score/LessonInfo.h"
#include "score/NotesGenerator.h"
#include "score/Score.h"
#include "ui/ProgramState.h"
#include "ui/SaveFailure.h"

class QActionGroup;
class QButtonGroup;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QScrollArea;
class QStatusBar;
class QToolBar;
class QToolButton;

namespace qh {

class TExplorerView;
class TfrmProgress;
class THarmonicaView;
class TListeningView;
class TPaintBox;
class TPracticeSession;
class TScoreView;

class TfrmMain : public QMainWindow {
  Q_OBJECT

 public:
  // Runs the start-up sequence (FormCreate) on `state`, whose ProgramFolder and MidiOut are
  // set, with `session` as the practice session.
  TfrmMain(TProgramState& state, TPracticeSession& session, QWidget* parent = nullptr);
  // Runs the shutdown (FormDestroy) unless closing the window has run it already.
  ~TfrmMain() override;

  // ---- the start-up and the shutdown
  void FormCreate();
  // Records the placement, saves the options, ends every run and closes the MIDI output.
  // Runs once.
  void FormDestroy();

  // ---- the generate command: a new score from the current lesson
  void btnGenerateClick();
  // The generate button's menu: a score of the current lesson whose pitches favour the
  // notes the learner gets wrong most (the lesson is not changed).
  void miWeakSpotsClick();
  // The score on show and being practised (null before the first).
  const TScorePtr& Score() const { return FScore; }

  // ---- options (the window's half)
  void ApplyOptions();
  // Puts the window where the options place it, fitted to the screen (see WindowPlacement).
  void PlaceWindow();
  // Records the placement in the options (unless it is still the one PlaceWindow made) and
  // saves them.
  void StoreWindowPlacement();
  // Saves the options unless the option file could not be read and must be kept as it is.
  // A failure is shown in a box: always when the user asked for the save, else once.
  bool SaveOptions(bool userAsked = false);

  // ---- the lesson library (the start-up and menu half)
  void LoadLessons();
  void CreateTemporaryLesson();
  // Makes the temporary lesson current; true when it had to be created anew (which also
  // generates a score).
  bool LoadTemporaryLesson();
  void RebuildLessonMenu();

  // The stored volume on the program's output.
  void ApplyVolume();

  // ---- the harmonica
  bool LoadHarmonica(const QString& name);
  void ApplyHarmonica();
  void RebuildHarmonicaMenu();
  void piFirstHoleClick();
  void pic1HoleClick();
  void piHarmonicaViewClick(const QString& caption);

  // ---- hints and keys
  // Shows the status-bar part of a hint, after one blank, in the status bar.
  void ShowLongHint(const QString& hint);

  // ---- sound
  // The program plays without sound (no SoundFont or no audio output could be opened): a
  // lasting mark in the status bar, which no hint replaces, with the reason in its tool
  // tip; the reason is shown once in the status bar, and again at each Play.
  void ShowSoundMissing();
  bool IsSoundMissing() const { return SoundIndicator != nullptr; }
  // The window's preview of every key pressed or released while it is active (the key
  // actions belong to the practice session). True when the key was used.
  bool FormKeyDown(int key);
  bool FormKeyUp(int key);

  // ---- the tool bar's commands
  void btnLessonClick();
  void miLessonClick(const QString& name);
  void btnModeManualClick();
  void btnModeAuto2Click();
  void btnModeAuto1Click();
  void btnPlayClick();
  void btnPauseClick();
  void btnStopClick();
  void btnFirstClick();
  void btnNextClick();
  void btnCurrentClick();
  void btnOptionClick();
  void btnExitClick();
  void btnHelpClick();
  // Opens the progress window (reading the results anew).
  void btnProgressClick();
  void miHelpClick();
  void miAboutClick();
  void pmMusicPopup();
  // The export command ("导出乐谱..."): asks for a file and exports the score on show.
  void miExportScoreClick();
  // Writes the score on show to `path` as MusicXML (compressed when the name ends in ".mxl"),
  // with the page's systems and, when the tablature band is shown, its tab symbols as lyrics.
  // A failure is shown in a "提示" box naming the file and the reason. True when written.
  bool ExportScore(const QString& path);
  // Asks where to export (empty: cancelled). A file dialog, unless replaced (tests).
  std::function<QString()> AskExportFileName;
  void miPause1Click();
  void miPause2Click();
  // The tool bar's tempo list: the score being practised takes the tempo of item `index`
  // (from the next measure while it plays), stored as the option beatSpeed.
  void cmbTempoChange(int index);

  // ---- accessors for tests
  const TProgramState& State() const { return FState; }
  const TGlobalOption& Options() const { return FState.GlobalOption; }
  const TLessonInfo& GetCurrentLesson() const { return CurrentLesson; }
  const TPageLayout& PageLayout() const;
  TPracticeSession& Session() const { return FSession; }
  TListeningView* Listening() const { return FListening.get(); }
  // The progress window, once it was opened.
  TfrmProgress* Progress() const { return FProgress; }
  // What the start-up load found damaged and repaired, in Chinese; empty for sound files.
  const QString& StartupNotice() const { return FStartupNotice; }
  // Puts what the composition root found at the start (where the data is kept) before the
  // start-up notice; shown with it when the window is first shown, at once when it is
  // showing already.
  void AddStartupNotice(const QString& notice);
  // The vertical range of the scroll box: sectV x LineHeight of the current score.
  int ScrollRange() const;

  // The controls, named as in the window's design.
  QToolBar* ToolBar1 = nullptr;
  QToolButton *btnLesson = nullptr, *btnGenerate = nullptr, *btnModeManual = nullptr, *btnModeAuto2 = nullptr,
              *btnModeAuto1 = nullptr, *btnPlay = nullptr, *btnPause = nullptr, *btnStop = nullptr, *btnFirst = nullptr,
              *btnNext = nullptr, *btnCurrent = nullptr, *btnOption = nullptr, *btnExit = nullptr, *btnHelp = nullptr,
              *btnProgress = nullptr;
  QFrame *CoolBar1 = nullptr, *pnlMusic = nullptr, *pnlBottom = nullptr, *pnlMusic2 = nullptr, *pnlHarmonica = nullptr;
  TScoreView* sbMusic = nullptr;  // the score page's scroll box
  TPaintBox* pbMusic = nullptr;   // the score page
  TExplorerView* pbMusic2 = nullptr;
  THarmonicaView* pbHarmonica = nullptr;
  QScrollArea* sbHarmonica = nullptr;  // the diagram's scroll box (sideways, for many holes)
  QComboBox* cmbTempo = nullptr;       // the tempo on the tool bar
  QStatusBar* StatusBar = nullptr;
  QLabel* StatusPanel = nullptr;     // the status bar's one panel
  QLabel* SoundIndicator = nullptr;  // the status bar's lasting "no sound" mark, once needed
  QMenu *pmLesson = nullptr, *pmGenerate = nullptr, *pmMusic = nullptr, *pmHarmonica = nullptr, *pmHelp = nullptr;
  QAction* miWeakSpots = nullptr;
  QAction *miPause1 = nullptr, *miPause2 = nullptr;
  QAction *piFirstHole = nullptr, *pic1Hole = nullptr, *piSplit = nullptr, *piDefault = nullptr;
  QAction *miHelp = nullptr, *miAbout = nullptr, *miExportScore = nullptr;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void CreateControls();
  // The window manager's frame around the client area (none before the window is shown).
  QMargins FrameMargins() const;
  // PlaceWindow again once the window manager's frame is first known.
  void PlaceWindowInItsFrame();
  // True while the window is where PlaceWindow put it.
  bool IsWherePlaced() const;
  QToolButton* AddToolButton(int picture, const QString& hint, void (TfrmMain::*handler)());
  void AddToolSeparator();
  // Puts the button of a practice mode down (the others up).
  void SetTrainMode(TTrainMode mode);
  // Selects the item of the option beatSpeed in the tool bar's tempo list.
  void ShowTempo();
  // The practice-mode command: a new mode abandons the demonstration and is saved.
  void SelectTrainMode(TTrainMode mode);
  void ShowStartupNotice();
  void ShowNoticeBox(const QString& notice);
  // Shows and practises a score the generator made: the one path of every generate command.
  void PresentGenerated(const TNotesGenerator& generator);
  // The session's side of the window.
  void ApplyPracticeSettings();
  void SetTransport(const TTransportButtons& buttons);
  void ShowPracticeToken(int token, bool sounding);
  void ShowHeardNote(std::optional<int> midi, double cents);
  // The tablature band is shown when the option asks for it and a harmonica is chosen.
  bool ShowsTablature() const;
  // The chosen cell of every token of the score (empty without a harmonica).
  TTablature ScoreTablatureNow() const;
  // Hands the current score with its layout and tablature to the session and the views.
  void PresentScore();
  // After the harmonica changed: new symbols, or a new score when the band came or went.
  void HarmonicaChanged();

  TProgramState& FState;
  TPracticeSession& FSession;
  std::unique_ptr<TListeningView> FListening;  // the listening mode's toggle
  TfrmProgress* FProgress = nullptr;           // owned by the window as its child
  TTablature FTablature;  // the chosen cell of every token of the score, when a harmonica is chosen
  TScorePtr FScore;
  QImage FClef;
  bool FDestroyed = false;
  bool FNoticeShown = false;
  bool FKeepOptionFile = false;  // option.dat could not be read: never write over it
  bool FHarmonicaMenuOffers = false;
  QString FStartupNotice;
  QButtonGroup* FModeButtons = nullptr;
  QActionGroup* FViewGroup = nullptr;
  QList<QAction*> FViewEntries;
  TLessonInfo CurrentLesson;
  QRect FPlacedAt;            // where PlaceWindow put the window
  bool FFrameUnknown = true;  // the frame has not been seen yet
};

}  // namespace qh
