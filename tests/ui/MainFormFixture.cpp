/*
 * Builds a complete main window for UI tests inside a temporary program folder, with MIDI going to
 * a recording output so tests can inspect every message sent. Tests first prepare data files (raw
 * bytes or option.dat with some values changed), then call Start, which wires the shared program
 * state, a practice session and the window in that order. Quit tears them down in reverse order
 * and closes the MIDI output; the destructor calls it too. WaitForMessage polls the recording
 * while pumping the event loop, so timers inside the window can fire. Mouse helpers deliver
 * synthetic events straight to a widget.
 */
#include "MainFormFixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QThread>

#include "settings/Option.h"
#include "settings/TextFile.h"

namespace qh {

namespace {

// Produces the option lines exactly as the program writes them for default options, so
// WriteOptions can patch single keys and leave every other line as a fresh install would have it.
QStringList DefaultOptionLines() {
  TGlobalOption option;
  option.harmonica = QStringLiteral("半音阶-16孔-C调");  // the first harmonica of the default file
  QStringList lines;
  WriteOptions(option, lines);
  return lines;
}

}  // namespace

// The recording output exists from construction, so Midi() is valid before Start, and the program
// folder points at the temporary directory, so every data file lands there.
TMainFormFixture::TMainFormFixture() : FMidi(std::make_shared<TRecordingMidiOutput>()) {
  FState.ProgramFolder = FDir.path();
}

TMainFormFixture::~TMainFormFixture() { Quit(); }

QByteArray TMainFormFixture::ReadBytes(const QString& relative) const {
  QFile file(Path(relative));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TMainFormFixture::WriteBytes(const QString& relative, const QByteArray& bytes) const {
  QDir().mkpath(QFileInfo(Path(relative)).path());
  QFile file(Path(relative));
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
}

// Every line starting with "key:" is replaced by the given value; a key with no matching line is
// silently ignored, and a later pair for the same key overrides an earlier one. Example:
// {"sectH","1"} turns "sectH:3" into "sectH:1".
void TMainFormFixture::WriteOptions(const std::vector<std::pair<QString, QString>>& values) const {
  QStringList lines = DefaultOptionLines();
  for (const auto& [key, value] : values)
    for (QString& line : lines)
      if (line.startsWith(key + QLatin1Char(':'))) line = key + QLatin1Char(':') + value;
  QDir().mkpath(Path(QStringLiteral("storage")));
  WriteTextLines(Path(QStringLiteral("storage/option.dat")), lines);
}

// The session is created before the window because the window keeps a reference to it; processing
// events once lets the window finish showing and its start-up sequence run.
TfrmMain& TMainFormFixture::Start() {
  FState.MidiOut = FMidi;
  FSession = std::make_unique<TPracticeSession>(FState.MidiOut, FState.ProgramFolder, FListeningInput);
  FWindow = std::make_unique<TfrmMain>(FState, *FSession);
  FWindow->show();
  QApplication::processEvents();
  return *FWindow;
}

// Returns at once when nothing was started, so calling it again or from the destructor after an
// explicit Quit does nothing. The window goes first because it refers to the session.
void TMainFormFixture::Quit() {
  if (!FWindow) return;
  FWindow->close();
  FWindow.reset();
  FSession.reset();
  CloseMidiOut(FState.MidiOut);
}

// Polls every 2 ms until the deadline, scanning the whole recording each time, so a matching
// message recorded earlier is also returned.
std::optional<TRecordedMidiMessage> TMainFormFixture::WaitForMessage(
    const std::function<bool(const TRecordedMidiMessage&)>& match, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    QApplication::processEvents();
    for (const TRecordedMidiMessage& message : FMidi->Messages())
      if (match(message)) return message;
    QThread::msleep(2);
  }
  return std::nullopt;
}

void MoveMouse(QWidget& widget, QPoint at) {
  QMouseEvent move(QEvent::MouseMove, at, widget.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&widget, &move);
}

// A press and a release at the same point, the release reporting no buttons held, as a real left
// click would.
void ClickMouse(QWidget& widget, QPoint at) {
  const QPoint global = widget.mapToGlobal(at);
  QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&widget, &release);
}

void LeaveWidget(QWidget& widget) {
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&widget, &leave);
}

}  // namespace qh
