#include "app/DeferredMidiOutput.h"

namespace qh {

QString TDeferredMidiOutput::Description() const {
  std::lock_guard lock(FLock);
  return FOutput ? FOutput->Description() : QStringLiteral("opening");
}

bool TDeferredMidiOutput::IsSilent() const {
  if (IsClosed()) return true;
  std::lock_guard lock(FLock);
  return !FOutput || FOutput->IsSilent();
}

bool TDeferredMidiOutput::IsAttached() const {
  std::lock_guard lock(FLock);
  return FAttached;
}

void TDeferredMidiOutput::Attach(TMidiOutHandle output) {
  TMidiOutHandle late;
  {
    std::lock_guard lock(FLock);
    FAttached = true;
    if (FClosed) {
      late = std::move(output);
    } else {
      FOutput = std::move(output);
      if (FOutput)
        for (std::size_t channel = 0; channel < FPrograms.size(); ++channel)
          if (FPrograms[channel])
            FOutput->ShortMsg(PackShortMsg(static_cast<std::uint8_t>(ProgramChangeStatus + channel), *FPrograms[channel], 0));
    }
  }
  if (late) late->Close();
}

void TDeferredMidiOutput::DoShortMsg(std::uint32_t message) {
  std::lock_guard lock(FLock);
  if (FOutput) {
    FOutput->ShortMsg(message);
    return;
  }
  const auto status = static_cast<std::uint8_t>(message & 0xFF);
  if ((status & 0xF0) == ProgramChangeStatus) FPrograms[status & 0x0F] = static_cast<std::uint8_t>((message >> 8) & 0x7F);
}

void TDeferredMidiOutput::DoClose() {
  TMidiOutHandle output;
  {
    std::lock_guard lock(FLock);
    FClosed = true;
    output = std::move(FOutput);
  }
  if (output) output->Close();
}

}  // namespace qh
