// TVoiceLoader: sends program changes from a thread of its own. A synthesizer loads a new
// voice's samples when a channel selects it (a piano takes seconds); sent from the window
// thread that would freeze the window. Changes are sent in the order they were asked for.
#pragma once

#include <QObject>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "playback/MidiUtil.h"

namespace qh {

class TVoiceLoader : public QObject {
  Q_OBJECT

 public:
  explicit TVoiceLoader(QObject* parent = nullptr);
  // Waits for the change being sent (if any); changes not yet begun are dropped.
  ~TVoiceLoader() override;

  // Queues a program change and waits up to `patience` for it to have been sent, so that a
  // quick change keeps its place before whatever the caller does next. True when it has.
  bool Change(const TMidiOutHandle& output, std::uint8_t channel, std::uint8_t program,
              std::chrono::milliseconds patience);
  // True when no change is queued or being sent.
  bool Idle() const;

 private:
  struct TChange {
    TMidiOutHandle Output;
    std::uint8_t Channel, Program;
    std::uint64_t Number;
  };
  void Run();

  mutable std::mutex FLock;
  std::condition_variable FWake;
  std::deque<TChange> FQueue;
  std::uint64_t FAsked = 0, FSent = 0;
  bool FQuit = false;
  std::thread FThread;
};

}  // namespace qh
