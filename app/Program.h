// The composition root: the one place that holds the process state (program folder,
// options, MIDI output, lesson library, harmonica model), the practice session over it and
// the main window as its view.
//
// Start-up: the MIDI output is a TDeferredMidiOutput whose synthesizer is opened on a thread
// of its own, so the first score is painted without waiting for it; the practice session
// plays into it; the main window runs its start-up sequence on the state. Shutdown: the
// window records its placement and saves the options, the session stops every run, the
// output is closed; then the opening thread is joined (a synthesizer that arrives after the
// close is closed at once) and the state is freed. The shutdown waits at most ShutdownWait
// for the sound server: an opening thread still stuck in it then is left behind (it shares
// nothing with the freed state but the output, which it closes when it returns).
#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "listening/ListeningSession.h"
#include "playback/MidiUtil.h"
#include "session/PracticeSession.h"
#include "ui/MainForm.h"
#include "ui/ProgramState.h"

namespace qh {

// How the program opens the MIDI output for a program folder.
using TMidiOpener = std::function<TMidiOutHandle(const QString& programFolder)>;

class TQuitSignals;

// Names the application: the name of its data folder, and the desktop entry (dist/) through
// which the desktop shows its icon and name. No display name: Qt would append it to every
// window title ("Quibra Harmonica - 练习一 — Quibra Harmonica", a message box's "提示 — Quibra
// Harmonica" cut short to "提示…nica"), while the titles already say what they show.
void SetApplicationIdentity();

class TProgram {
 public:
  // The longest the shutdown waits for the thread that opens the synthesizer.
  static constexpr std::chrono::milliseconds ShutdownWait{2000};

  // `openSynth` opens the real output for a program folder (OpenMidiOut by default).
  // `listeningInput` makes what the listening mode hears (the microphone when empty).
  explicit TProgram(const QString& programFolder, TMidiOpener openSynth = nullptr,
                    TListeningSession::TInputFactory listeningInput = nullptr);
  ~TProgram();
  TProgram(const TProgram&) = delete;
  TProgram& operator=(const TProgram&) = delete;

  TfrmMain& MainWindow() { return *FWindow; }
  const TProgramState& State() const { return FState; }

  // Ends the program as its exit button does (the options saved, every run stopped), for a
  // request from outside: a signal, the end of the session. Menus and dialogs in front of
  // the window are closed first (as cancelled); failures are reported without a box, since
  // nobody may be there to click it.
  void EndFromOutside();
  // Saves what the exit would save, without ending (the session manager's request at a
  // logout that may still be cancelled).
  void CommitData();
  // Ends the program (EndFromOutside) when `requests` asks, and saves (CommitData) when the
  // desktop's session manager asks.
  void ListenForEndRequests(TQuitSignals& requests);

  // True once a shutdown has left a thread behind in the sound server: the process should
  // then end without running the static destructors that thread may still reach.
  static bool LeftThreadsBehind() { return FThreadsLeft.load() > 0; }

 private:
  TMidiOutHandle OpenOutput(const QString& programFolder);
  void EndStep(int attempt);

  // What the opening thread reports to: the receiver while the program lives, else nothing.
  struct TOpenerLink {
    std::mutex Lock;
    QObject* Receiver = nullptr;
    TProgram* Program = nullptr;
  };

  TProgramState FState;
  TMidiOpener FOpenSynth;
  QObject FReceiver;  // receives what the opening thread reports, on the window's thread
  std::shared_ptr<TOpenerLink> FLink = std::make_shared<TOpenerLink>();
  std::thread FOpener;
  std::future<void> FOpenerDone;
  bool FEnding = false;
  std::unique_ptr<TPracticeSession> FSession;
  std::unique_ptr<TfrmMain> FWindow;
  static inline std::atomic<int> FThreadsLeft{0};
};

}  // namespace qh
