#include "app/Program.h"

#include <QCoreApplication>

#include <QApplication>
#include <QDialog>
#include <QSessionManager>
#include <QTimer>
#include <QWidget>

#include "app/DeferredMidiOutput.h"
#include "app/QuitSignals.h"

namespace qh {

namespace {

// How many rounds of the event loop the end waits for menus and dialogs to close.
constexpr int EndAttempts = 50;

}  // namespace

void SetApplicationIdentity() {
  QCoreApplication::setApplicationName(QStringLiteral("QuibraHarmonica"));
  QGuiApplication::setDesktopFileName(QStringLiteral("io.github.quibra.QuibraHarmonica"));
}

TProgram::TProgram(const QString& programFolder, TMidiOpener openSynth, TListeningSession::TInputFactory listeningInput)
    : FOpenSynth(openSynth ? std::move(openSynth)
                           : TMidiOpener([](const QString& folder) { return OpenMidiOut(folder); })) {
  FState.ProgramFolder = programFolder;
  FLink->Receiver = &FReceiver;
  FLink->Program = this;
  FState.MidiOut = OpenOutput(programFolder);
  FSession = std::make_unique<TPracticeSession>(FState.MidiOut, programFolder, std::move(listeningInput));
  FWindow = std::make_unique<TfrmMain>(FState, *FSession);
}

TProgram::~TProgram() {
  const auto deadline = std::chrono::steady_clock::now() + ShutdownWait;
  FWindow.reset();
  FSession.reset();
  CloseMidiOut(FState.MidiOut);
  {
    std::lock_guard lock(FLink->Lock);
    FLink->Receiver = nullptr;
    FLink->Program = nullptr;
  }
  if (!FOpener.joinable()) return;
  if (FOpenerDone.wait_until(deadline) == std::future_status::ready) {
    FOpener.join();
  } else {
    ++FThreadsLeft;
    FOpener.detach();
  }
}

TMidiOutHandle TProgram::OpenOutput(const QString& programFolder) {
  auto deferred = std::make_shared<TDeferredMidiOutput>();
  std::promise<void> done;
  FOpenerDone = done.get_future();
  FOpener = std::thread([link = FLink, deferred, open = FOpenSynth, programFolder, done = std::move(done)]() mutable {
    deferred->Attach(open(programFolder));
    {
      // The receiver lives while the link names it (the destructor clears it first); a
      // report still queued when the receiver has gone is dropped with it.
      std::lock_guard lock(link->Lock);
      if (link->Receiver && !deferred->IsClosed() && deferred->IsSilent())
        QMetaObject::invokeMethod(
            link->Receiver,
            [program = link->Program] {
              if (program->FWindow) program->FWindow->ShowSoundMissing();
            },
            Qt::QueuedConnection);
    }
    done.set_value();
  });
  return deferred;
}

void TProgram::EndFromOutside() {
  if (FEnding) return;
  FEnding = true;
  FState.SaveNotices.SetQuiet(true);
  EndStep(0);
}

void TProgram::EndStep(int attempt) {
  // A menu or a dialog runs an event loop of its own: it is closed, and the window is closed
  // once that loop has returned (the code that opened it goes on as after a cancel).
  bool waiting = false;
  if (QWidget* popup = QApplication::activePopupWidget()) {
    popup->close();
    waiting = true;
  }
  if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != FWindow.get()) {
    if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    else modal->close();
    waiting = true;
  }
  if (waiting && attempt < EndAttempts) {
    QTimer::singleShot(0, &FReceiver, [this, attempt] { EndStep(attempt + 1); });
    return;
  }
  if (FWindow) FWindow->btnExitClick();
}

void TProgram::ListenForEndRequests(TQuitSignals& requests) {
  QObject::connect(&requests, &TQuitSignals::Requested, &FReceiver, [this](int) { EndFromOutside(); });
  if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    QObject::connect(application, &QGuiApplication::commitDataRequest, &FReceiver,
                     [this](QSessionManager&) { CommitData(); });
}

void TProgram::CommitData() {
  if (!FWindow) return;
  const bool quiet = FState.SaveNotices.IsQuiet();
  FState.SaveNotices.SetQuiet(true);
  FWindow->StoreWindowPlacement();
  FState.SaveNotices.SetQuiet(quiet);
}

}  // namespace qh
