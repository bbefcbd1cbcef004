// A whole main window in a temporary program folder, playing into a recording output.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "listening/ListeningSession.h"
#include "playback/MidiOutput.h"
#include "session/PracticeSession.h"
#include "ui/MainForm.h"

namespace qh {

class TMainFormFixture {
 public:
  TMainFormFixture();
  ~TMainFormFixture();

  QString Path(const QString& relative) const { return FDir.filePath(relative); }
  QByteArray ReadBytes(const QString& relative) const;
  void WriteBytes(const QString& relative, const QByteArray& bytes) const;
  // The 18 lines of option.dat with the given values in place of the defaults (by key).
  void WriteOptions(const std::vector<std::pair<QString, QString>>& values) const;

  // What the listening mode hears instead of the microphone (before Start).
  void SetListeningInput(TListeningSession::TInputFactory factory) { FListeningInput = std::move(factory); }
  // Starts the program (the window runs its start-up sequence) and shows the window.
  TfrmMain& Start();
  // Closes and destroys the window (its shutdown), as quitting the program does.
  void Quit();
  TfrmMain& Window() { return *FWindow; }
  TPracticeSession& Session() const { return *FSession; }
  const std::shared_ptr<TRecordingMidiOutput>& Midi() const { return FMidi; }

  // Waits until the recording holds a message for which `match` is true.
  std::optional<TRecordedMidiMessage> WaitForMessage(const std::function<bool(const TRecordedMidiMessage&)>& match,
                                                     std::chrono::milliseconds timeout = std::chrono::seconds(5));

 private:
  QTemporaryDir FDir;
  TProgramState FState;
  std::shared_ptr<TRecordingMidiOutput> FMidi;
  TListeningSession::TInputFactory FListeningInput;
  std::unique_ptr<TPracticeSession> FSession;
  std::unique_ptr<TfrmMain> FWindow;
};

// Sends a mouse move, a click or the pointer's leaving to a widget.
void MoveMouse(QWidget& widget, QPoint at);
void ClickMouse(QWidget& widget, QPoint at);
void LeaveWidget(QWidget& widget);

}  // namespace qh
