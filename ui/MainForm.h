// TfrmMain: the program's one main window.
//
// Top to bottom: the tool bar (lesson, generate, the three practice modes, the transport
// buttons, options, exit, help), the score page in a white scroll box, the bottom panel
// with the explorer staff on the left and the harmonica diagram on the right (shown only
// while a harmonica is selected), and the status bar that shows the hint under the mouse.
//
// The window is a thin layer: it keeps the state the classic window kept (the current
// lesson, the score, the practice fields, the hover state of the two explorers) and calls
// the model and drawing code with values. The process state (program folder, options, MIDI
// output, lesson library, harmonica model) belongs to the composition root, which lends it
// to the window as a TProgramState.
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
#include "listening/ListeningSession.h"
#include "playback/MidiUtil.h"
#include "playback/Player.h"
#include "practice/PracticePlayer.h"
#include "practice/StatusControl.h"
#include "render/Canvas.h"
#include "render/PageLayout.h"
#include "score/LessonInfo.h"
#include "score/NotesGenerator.h"
#include "settings/ExtraOptions.h"
#include "settings/LessonLibrary.h"
#include "settings/Option.h"
#include "ui/ExplorerColumns.h"
#include "ui/SaveFailure.h"

class QActionGroup;
class QButtonGroup;
class QFrame;
class QLabel;
class QMenu;
class QScrollArea;
class QStatusBar;
class QToolBar;
class QToolButton;

namespace qh {

class TPaintBox;
class TListeningView;

// What the program holds for its whole run. The composition root owns it; the main window
// fills it in its start-up sequence and works on it until it is destroyed.
struct TProgramState {
  QString ProgramFolder;                 // storage/ and module/ lie in it
  TGlobalOption GlobalOption;            // the options (storage/option.dat)
  TExtraOptions ExtraOptions;            // the newer options (storage/optionex.dat)
  TMidiOutHandle MidiOut;                // the shared MIDI output
  TLessonLibrary LessonList;             // the lesson library (storage/lesson.dat)
  std::unique_ptr<THarmonica> CurrentHarmonica;  // the model of the selected harmonica, if any
  // Makes what the listening mode hears; empty for the microphone.
  TListeningSession::TInputFactory ListeningInput;
  // Failed saves the program made by itself, each shown once (quiet while the session ends).
  TSaveFailureNotice SaveNotices;
};

// How the start-up sequence opens the MIDI output for a program folder.
using TMidiOpener = std::function<TMidiOutHandle(const QString& programFolder)>;

class TfrmMain : public QMainWindow {
  Q_OBJECT

 public:
  // Runs the start-up sequence (FormCreate) on `state`, whose ProgramFolder is set.
  TfrmMain(TProgramState& state, TMidiOpener openMidiOut, QWidget* parent = nullptr);
  // Runs the shutdown (FormDestroy) unless closing the window has run it already.
  ~TfrmMain() override;

  // ---- the start-up and the shutdown
  void FormCreate();
  // Records the placement, saves the options, wakes and joins every play thread, closes
  // the MIDI output and frees the score and the harmonica model. Runs once.
  void FormDestroy();

  // ---- the generate command and the score page
  void btnGenerateClick();
  void ClearScore(TCanvas& canvas);
  void PaintScore(TCanvas& canvas);
  // The vertical range of the scroll box: sectV x LineHeight of the current score.
  int ScrollRange() const { return FScrollRange; }

  // ---- options (the window's half)
  void ApplyOptions();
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

  // ---- the harmonica
  bool LoadHarmonica(const QString& name);
  void ApplyHarmonica();
  void RebuildHarmonicaMenu();
  void pbHarmonicaPaint(TCanvas& canvas);
  void pbHarmonicaMouseMove(int x, int y);
  void pbHarmonicaClick(int x, int y);
  void pbHarmonicaMouseLeave();
  void piFirstHoleClick();
  void pic1HoleClick();
  void piHarmonicaViewClick(const QString& caption);

  // ---- the explorer staff
  void pbMusic2Paint(TCanvas& canvas);
  void pbMusic2MouseMove(int x, int y);
  void pbMusic2Click(int x, int y);
  void pbMusic2MouseLeave();
  void ShowExplorerNote(int column, int step);
  void HideExplorerNote();
  void ShowHoleNotes(int row, int hole);
  void HideHoleNotes();

  // ---- the listening mode's live display
  // The note heard (a MIDI note and the cents from it): on the explorer staff with the cents
  // above it, and its cells on the diagram in the heard state with the needle. Replaces the
  // note shown before.
  void ShowHeardNote(int midi, double cents);
  // Takes the heard note away; the cells get back the state they have without it (sounding,
  // pointed or normal) and the explorer staff what the mouse points at.
  void HideHeardNote();
  std::optional<int> HeardNote() const { return FHeardMidi; }

  // ---- hints and keys
  // Shows the status-bar part of a hint, after one blank, in the status bar.
  void ShowLongHint(const QString& hint);
  // The window's preview of every key pressed or released while it is active (the key
  // actions belong to the practice controller). True when the key was used.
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
  void miHelpClick();
  void miAboutClick();
  void StopMetronome();
  void pmMusicPopup();
  void miPause1Click();
  void miPause2Click();

  // ---- accessors for the practice controller and for tests
  const TProgramState& State() const { return FState; }
  const TGlobalOption& Options() const { return FState.GlobalOption; }
  const TLessonInfo& GetCurrentLesson() const { return CurrentLesson; }
  const TNotesGenerator* GetGenerator() const { return Generator ? &*Generator : nullptr; }
  int GetCurrentNote() const { return CurrentNote; }
  void SetCurrentNote(int note) { CurrentNote = note; }
  int GetPlayId() const { return PlayId; }
  int GetBeatMillis() const { return FState.GlobalOption.beatMillis; }
  const TMidiOutHandle& GetMidiOut() const { return FState.MidiOut; }
  const TPageLayout& PageLayout() const { return FLayout; }
  // Plays every note of the window; made in the start-up sequence once the output is open.
  TPlayer* GetPlayer() const { return FPlayer.get(); }
  // The practice controller (made with the player).
  TStatusControl* Practice() const { return FPractice.get(); }
  // The listening mode (made with the player).
  TListeningView* Listening() const { return FListening.get(); }
  // What the start-up load found damaged and repaired, in Chinese; empty for sound files.
  const QString& StartupNotice() const { return FStartupNotice; }

  // The controls, named as in the window's design.
  QToolBar* ToolBar1 = nullptr;
  QToolButton *btnLesson = nullptr, *btnGenerate = nullptr, *btnModeManual = nullptr, *btnModeAuto2 = nullptr,
              *btnModeAuto1 = nullptr, *btnPlay = nullptr, *btnPause = nullptr, *btnStop = nullptr,
              *btnFirst = nullptr, *btnNext = nullptr, *btnCurrent = nullptr, *btnOption = nullptr,
              *btnExit = nullptr, *btnHelp = nullptr;
  QFrame *CoolBar1 = nullptr, *pnlMusic = nullptr, *pnlBottom = nullptr, *pnlMusic2 = nullptr,
         *pnlHarmonica = nullptr;
  QScrollArea* sbMusic = nullptr;
  TPaintBox *pbMusic = nullptr, *pbMusic2 = nullptr, *pbHarmonica = nullptr;
  QStatusBar* StatusBar = nullptr;
  QLabel* StatusPanel = nullptr;  // the status bar's one panel
  QMenu *pmLesson = nullptr, *pmMusic = nullptr, *pmHarmonica = nullptr, *pmHelp = nullptr;
  QAction *miPause1 = nullptr, *miPause2 = nullptr;
  QAction *piFirstHole = nullptr, *pic1Hole = nullptr, *piSplit = nullptr, *piDefault = nullptr;
  QAction *miHelp = nullptr, *miAbout = nullptr;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void CreateControls();
  QToolButton* AddToolButton(int picture, const QString& hint, void (TfrmMain::*handler)());
  void AddToolSeparator();
  void SetTransportReady();
  void SetTransportIdle();
  // Puts the button of a practice mode down (the others up).
  void SetTrainMode(int mode);
  // The practice-mode command: a new mode abandons the demonstration and is saved.
  void SelectTrainMode(int mode);
  void LayoutScorePage();
  void ShowStartupNotice();
  // Plays a note on the explorer channel as a quarter note of the current tempo.
  void PlayExplorerNote(const QString& pitch, int tune);
  void MarkHarmonicaNote(const QString& pitch, int state);
  // The practice controller's side of the window: its options, the buttons it sets, and
  // a token that begins (highlighted on the page and the diagram, scrolled into view) or ends.
  void ApplyPracticeSettings();
  void SetTransport(const TTransportButtons& buttons);
  void ShowPracticeToken(int token, bool sounding);
  // The tablature band: shown when the option asks for it and a harmonica is chosen. Sets the
  // band's height in the page layout and chooses the cells of the score's notes.
  bool ShowsTablature() const;
  void RefreshTablature();
  // After the harmonica changed: new symbols, or a new score when the band came or went.
  void HarmonicaChangedForTablature();

  TProgramState& FState;
  TMidiOpener FOpenMidiOut;
  std::unique_ptr<TPlayer> FPlayer;
  std::unique_ptr<TPracticePlayer> FPracticeHost;
  std::unique_ptr<TStatusControl> FPractice;
  std::unique_ptr<TListeningView> FListening;  // the listening mode's toggle and marks
  TPageLayout FLayout;
  TTablature FTablature;  // the chosen cell of every token of the score, when the band is shown
  TRandomSource FRandom;
  int FScrollRange = 0;
  bool FDestroyed = false;
  bool FNoticeShown = false;
  bool FKeepOptionFile = false;  // option.dat could not be read: never write over it
  bool FHarmonicaMenuOffers = false;
  QString FStartupNotice;
  QButtonGroup* FModeButtons = nullptr;
  QActionGroup* FViewGroup = nullptr;
  QList<QAction*> FViewEntries;

  // The classic window's fields, in their order.
  TLessonInfo CurrentLesson;
  std::optional<TRunId> Metronome;  // the metronome run started last
  int CurrentNote = 0;
  int PlayId = 0;
  int TransportCommand = 0;
  int HoverHoleRow = -1, HoverHoleColumn = -1;
  static constexpr int NoHover = -99999;
  int HoverColumn = NoHover, HoverStep = NoHover;
  QStringList HoleSpellings;
  TExplorerColumns ExplorerColumns{};
  QString FSoundingPitch;        // the demonstrated note that sounds now, if any
  std::optional<int> FHeardMidi;  // the heard note on show, if any
  double FHeardCents = 0;         // and its cents
  std::optional<TNotesGenerator> Generator;
};

}  // namespace qh
