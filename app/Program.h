// The composition root: the one place that holds the process state (program folder,
// options, MIDI output, lesson library, harmonica model) and builds the main window on it.
//
// Start-up: the main window runs its start-up sequence on the state; the MIDI output it
// opens is a TDeferredMidiOutput whose synthesizer is opened on a thread of its own, so the
// first score is painted without waiting for it. Shutdown: the window records its
// placement, saves the options, wakes and joins the play threads and closes the output;
// then the opening thread is joined (a synthesizer that arrives after the close is closed
// at once) and the state is freed.
#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <thread>

#include "ui/MainForm.h"

namespace qh {

class TProgram {
 public:
  // `openSynth` opens the real output for a program folder (OpenMidiOut by default).
  explicit TProgram(const QString& programFolder, TMidiOpener openSynth = nullptr);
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
  std::unique_ptr<TfrmMain> FWindow;
};

}  // namespace qh
