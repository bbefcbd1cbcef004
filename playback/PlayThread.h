// The OS threads that make the sound (note and metronome threads) and the one
// place that knows about all of them, so that quitting can wake them at once.
//
// A play thread sleeps by waiting on a condition variable until an absolute deadline;
// a stop request wakes it immediately. Threads end by themselves; those that have ended
// are joined when the next one starts, and StopPlayThreads wakes the others before it
// joins them, so nobody ever waits for a note.
#pragma once

#include "playback/MidiOutput.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// The stop flag of one play thread and the waits it makes.
class TPlayStop {
 public:
  // Asks the thread to stop and wakes it if it is waiting. Harmless at any time.
  void Request();
  bool Requested() const;
  // Waits until `deadline`. True when the deadline was reached, false when a stop was
  // requested first (or before the call).
  bool WaitUntil(TMidiClock::time_point deadline);

 private:
  mutable std::mutex FLock;
  std::condition_variable FWake;
  bool FStop = false;
};

// Runs `body` on a new OS thread. `stop` is requested by StopPlayThreads.
void StartPlayThread(std::shared_ptr<TPlayStop> stop, std::function<void()> body);

// Requests every running play thread to stop and waits until they have ended (at once:
// they are woken from their waits). Called when the program quits; threads may be started
// again afterwards.
void StopPlayThreads();

// The number of play threads that have not yet ended.
int RunningPlayThreads();
