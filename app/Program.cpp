#include "app/Program.h"

#include "app/DeferredMidiOutput.h"

namespace qh {

namespace {

// Shown once in the status bar when no SoundFont or no audio output could be opened.
const QString SilentNotice = QStringLiteral("未找到声音输出，本次将静音播放");

}  // namespace

TProgram::TProgram(const QString& programFolder, TMidiOpener openSynth, TListeningSession::TInputFactory listeningInput)
    : FOpenSynth(openSynth ? std::move(openSynth) : TMidiOpener([](const QString& folder) { return OpenMidiOut(folder); })) {
  FState.ProgramFolder = programFolder;
  FState.MidiOut = OpenOutput(programFolder);
  FSession = std::make_unique<TPracticeSession>(FState.MidiOut, programFolder, std::move(listeningInput));
  FWindow = std::make_unique<TfrmMain>(FState, *FSession);
}

TProgram::~TProgram() {
  FWindow.reset();
  FSession.reset();
  CloseMidiOut(FState.MidiOut);
  if (FOpener.joinable()) FOpener.join();
}

TMidiOutHandle TProgram::OpenOutput(const QString& programFolder) {
  auto deferred = std::make_shared<TDeferredMidiOutput>();
  FOpener = std::thread([this, deferred, open = FOpenSynth, programFolder] {
    deferred->Attach(open(programFolder));
    // FReceiver outlives this thread (the destructor joins it first); a report still queued
    // when the window has gone finds FWindow empty.
    if (!deferred->IsClosed() && deferred->IsSilent())
      QMetaObject::invokeMethod(&FReceiver, [this] {
        if (FWindow) FWindow->ShowLongHint(SilentNotice);
      }, Qt::QueuedConnection);
  });
  return deferred;
}

}  // namespace qh
