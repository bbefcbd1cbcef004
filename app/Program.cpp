#include "app/Program.h"

#include "app/DeferredMidiOutput.h"

namespace qh {

TProgram::TProgram(const QString& programFolder, TMidiOpener openSynth)
    : FOpenSynth(openSynth ? std::move(openSynth) : TMidiOpener([](const QString& folder) { return OpenMidiOut(folder); })) {
  FState.ProgramFolder = programFolder;
  FWindow = std::make_unique<TfrmMain>(FState, [this](const QString& folder) { return OpenOutput(folder); });
}

TProgram::~TProgram() {
  FWindow.reset();
  if (FOpener.joinable()) FOpener.join();
}

TMidiOutHandle TProgram::OpenOutput(const QString& programFolder) {
  auto deferred = std::make_shared<TDeferredMidiOutput>();
  FOpener = std::thread([deferred, open = FOpenSynth, programFolder] { deferred->Attach(open(programFolder)); });
  return deferred;
}

}  // namespace qh
