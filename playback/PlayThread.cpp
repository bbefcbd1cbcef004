#include "playback/PlayThread.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <thread>
#include <utility>
#include <vector>

void TPlayStop::Request() {
  {
    std::lock_guard lock(FLock);
    FStop = true;
  }
  FWake.notify_all();
}

bool TPlayStop::Requested() const {
  std::lock_guard lock(FLock);
  return FStop;
}

bool TPlayStop::WaitUntil(TMidiClock::time_point deadline) {
  std::unique_lock lock(FLock);
  return !FWake.wait_until(lock, deadline, [this] { return FStop; });
}

namespace {

// A stopped thread that does not end within this time (it can only be stuck in a send)
// is left to end on its own, so that quitting never hangs.
constexpr auto StopTimeout = std::chrono::seconds(2);

struct TRunningThread {
  std::thread Thread;
  std::shared_ptr<TPlayStop> Stop;
};

// Every play thread that has not been joined yet.
class TPlayThreadList {
 public:
  ~TPlayThreadList() { StopAll(); }

  void Start(std::shared_ptr<TPlayStop> stop, std::function<void()> body) {
    JoinFinished();
    std::lock_guard lock(FLock);
    const std::uint64_t id = FNextId++;
    // The new thread unregisters under the same lock, so it cannot finish before it is listed.
    std::thread thread([this, id, body = std::move(body)]() mutable {
      {
        auto run = std::move(body);
        run();
      }  // the body's captures (output handle, report target) are released here
      Unregister(id);
    });
    FRunning.emplace(id, TRunningThread{std::move(thread), std::move(stop)});
  }

  void StopAll() {
    std::unique_lock lock(FLock);
    for (auto& [id, running] : FRunning) running.Stop->Request();
    if (!FEnded.wait_for(lock, StopTimeout, [this] { return FRunning.empty(); })) {
      for (auto& [id, running] : FRunning) running.Thread.detach();
      FRunning.clear();
    }
    lock.unlock();
    JoinFinished();
  }

  int Count() {
    std::lock_guard lock(FLock);
    return static_cast<int>(FRunning.size());
  }

 private:
  void Unregister(std::uint64_t id) {
    std::lock_guard lock(FLock);
    auto it = FRunning.find(id);
    if (it == FRunning.end()) return;  // detached by a timed-out StopAll
    FFinished.push_back(std::move(it->second.Thread));
    FRunning.erase(it);
    FEnded.notify_all();
  }

  // Joins threads that have unregistered: they are past their last step, so this is quick.
  void JoinFinished() {
    std::vector<std::thread> finished;
    {
      std::lock_guard lock(FLock);
      finished.swap(FFinished);
    }
    for (std::thread& t : finished) t.join();
  }

  std::mutex FLock;
  std::condition_variable FEnded;
  std::map<std::uint64_t, TRunningThread> FRunning;
  std::vector<std::thread> FFinished;
  std::uint64_t FNextId = 0;
};

TPlayThreadList& PlayThreads() {
  static TPlayThreadList list;
  return list;
}

}  // namespace

void StartPlayThread(std::shared_ptr<TPlayStop> stop, std::function<void()> body) {
  PlayThreads().Start(std::move(stop), std::move(body));
}

void StopPlayThreads() { PlayThreads().StopAll(); }

int RunningPlayThreads() { return PlayThreads().Count(); }
