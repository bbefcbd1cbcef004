// The composition root: the one place that holds the process state (program folder,
// options, MIDI output, lesson library, harmonica model), the practice session over it and
// the main window as its view.
//
// Start-up: the MIDI output is a TDeferredMidiOutput whose synthesizer is opened on a thread
// of its own, so the first score is painted without waiting for it; the practice session
// plays into it; the main window runs its start-up sequence on the state. Shutdown: the
// window records its placement and saves the options, the session stops every run, the
// output is closed; then the opening thread is joined (a synthesizer that arrives after the
// close is closed at once) and the state is freed.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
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

class TProgram {
 public:
  // `openSynth` opens the real output for a program folder (OpenMidiOut by default).
  // `listeningInput` makes what the listening mode hears (the microphone when empty).
  explicit TProgram(const QString& programFolder, TMidiOpener openSynth = nullptr,
                    TListeningSession::TInputFactory listeningInput = nullptr);
  ~TProgram();
  TProgram(const TProgram&) = delete;
  TProgram& operator=(const TProgram&) = delete;

  TfrmMain& MainWindow() { return *FWindow; }
  const TProgramState& State() const { return FState; }

 private:
  TMidiOutHandle OpenOutput(const QString& programFolder);

  TProgramState FState;
  TMidiOpener FOpenSynth;
  QObject FReceiver;  // receives what the opening thread reports, on the window's thread
  std::thread FOpener;
  std::unique_ptr<TPracticeSession> FSession;
  std::unique_ptr<TfrmMain> FWindow;
};

}  // namespace qh
