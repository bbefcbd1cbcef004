/*
 * Stands in for the real output until Attach hands it over from another thread, with one mutex
 * guarding the output, the remembered state and both flags. Before the output arrives, notes are
 * dropped, while program changes per channel and the volume are stored; Attach replays them.
 * DoClose marks the object closed under the same lock, so an output attached afterwards is closed
 * instead of kept. The slow closes run after the lock is released, so other calls never wait on
 * the sound server.
 */
#include "app/DeferredMidiOutput.h"

#include <future>
#include <thread>

namespace qh {

namespace {

// Closes the output on a thread of its own and waits at most `wait` for it; a close that
// takes longer goes on by itself (the thread holds the output).
void CloseWithin(TMidiOutHandle output, std::chrono::milliseconds wait) {
  // The thread takes both the output and the promise. A close that finishes in time is joined;
  // otherwise the thread is detached and drops the output itself when Close returns.
  std::promise<void> closed;
  std::future<void> done = closed.get_future();
  std::thread closer([output = std::move(output), closed = std::move(closed)]() mutable {
    output->Close();
    output.reset();
    closed.set_value();
  });
  if (done.wait_for(wait) == std::future_status::ready) closer.join();
  else closer.detach();
}

}  // namespace

QString TDeferredMidiOutput::Description() const {
  std::lock_guard lock(FLock);
  return FOutput ? FOutput->Description() : QStringLiteral("opening");
}

bool TDeferredMidiOutput::IsSilent() const {
  // IsClosed comes from the base class and is checked before the lock; no output yet also counts
  // as silent.
  if (IsClosed()) return true;
  std::lock_guard lock(FLock);
  return !FOutput || FOutput->IsSilent();
}

std::chrono::microseconds TDeferredMidiOutput::LookAhead() const {
  std::lock_guard lock(FLock);
  return FOutput ? FOutput->LookAhead() : std::chrono::microseconds{};
}

std::chrono::microseconds TDeferredMidiOutput::Latency() const {
  std::lock_guard lock(FLock);
  return FOutput ? FOutput->Latency() : std::chrono::microseconds{};
}

bool TDeferredMidiOutput::IsAttached() const {
  std::lock_guard lock(FLock);
  return FAttached;
}

void TDeferredMidiOutput::Attach(TMidiOutHandle output) {
  // Receives the output when a close came first, so that it is closed after the lock is released.
  TMidiOutHandle late;
  {
    std::lock_guard lock(FLock);
    FAttached = true;
    if (FClosed) {
      late = std::move(output);
    } else {
      FOutput = std::move(output);
      // Volume first, then one program change per remembered channel. The channel index is added
      // to the program-change status byte, and the data bytes are the program and 0.
      if (FOutput && FVolume) FOutput->SetVolume(*FVolume);
      if (FOutput)
        for (std::size_t channel = 0; channel < FPrograms.size(); ++channel)
          if (FPrograms[channel])
            FOutput->ShortMsg(
                PackShortMsg(static_cast<std::uint8_t>(ProgramChangeStatus + channel), *FPrograms[channel], 0));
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
  // The low byte is the status: its high nibble is the message kind and its low nibble the channel
  // 0 to 15, which matches the 16 entries of FPrograms. The next byte, masked to 7 bits, is the
  // program.
  const auto status = static_cast<std::uint8_t>(message & 0xFF);
  if ((status & 0xF0) == ProgramChangeStatus)
    FPrograms[status & 0x0F] = static_cast<std::uint8_t>((message >> 8) & 0x7F);
}

void TDeferredMidiOutput::DoShortMsgAt(std::uint32_t message, TMidiClock::time_point due, std::uint64_t source) {
  {
    // The lock is released before falling back to DoShortMsg, which takes the same non-recursive
    // mutex again.
    std::lock_guard lock(FLock);
    if (FOutput) {
      FOutput->ShortMsgAt(message, due, source);
      return;
    }
  }
  DoShortMsg(message);  // silent until attached; a program change is remembered
}

void TDeferredMidiOutput::DoWithdraw(std::uint64_t source, TMidiClock::time_point from) {
  std::lock_guard lock(FLock);
  if (FOutput) FOutput->Withdraw(source, from);
}

void TDeferredMidiOutput::DoSetVolume(double level) {
  std::lock_guard lock(FLock);
  FVolume = level;
  if (FOutput) FOutput->SetVolume(level);
}

void TDeferredMidiOutput::DoClose() {
  TMidiOutHandle output;
  {
    std::lock_guard lock(FLock);
    // Set under the lock that Attach checks, so exactly one of the two closes any given output.
    FClosed = true;
    output = std::move(FOutput);
  }
  if (output) CloseWithin(std::move(output), CloseWait);
}

}  // namespace qh
