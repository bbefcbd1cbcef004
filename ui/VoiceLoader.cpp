/*
 * Runs a worker thread that takes queued program changes one at a time and sends them without
 * holding the lock. Each request gets the next number in FAsked, and the worker records the last
 * number sent in FSent.
 */
#include "ui/VoiceLoader.h"

namespace qh {

// FThread is declared last, so the other members exist before Run starts.
TVoiceLoader::TVoiceLoader(QObject* parent) : QObject(parent), FThread([this] { Run(); }) {}

TVoiceLoader::~TVoiceLoader() {
  {
    std::lock_guard lock(FLock);
    FQuit = true;
    // Clearing drops unbegun changes; join waits for the one being sent.
    FQueue.clear();
  }
  FWake.notify_all();
  FThread.join();
}

bool TVoiceLoader::Change(const TMidiOutHandle& output, std::uint8_t channel, std::uint8_t program,
                          std::chrono::milliseconds patience) {
  std::unique_lock lock(FLock);
  const std::uint64_t number = ++FAsked;
  FQueue.push_back({output, channel, program, number});
  FWake.notify_all();
  // The queue is first-in first-out, so FSent reaching number means this change was sent; on
  // timeout it stays queued.
  return FWake.wait_for(lock, patience, [&] { return FSent >= number; });
}

bool TVoiceLoader::Idle() const {
  std::lock_guard lock(FLock);
  return FSent == FAsked;
}

void TVoiceLoader::Run() {
  std::unique_lock lock(FLock);
  while (true) {
    FWake.wait(lock, [this] { return FQuit || !FQueue.empty(); });
    if (FQuit) return;
    const TChange change = FQueue.front();
    FQueue.pop_front();
    // Unlocking lets Change queue while a slow change is sent.
    lock.unlock();
    MidiProgramChange(change.Output, change.Channel, change.Program);
    lock.lock();
    FSent = change.Number;
    FWake.notify_all();
  }
}

}  // namespace qh
