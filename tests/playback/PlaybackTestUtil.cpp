#include "PlaybackTestUtil.h"

#include "playback/PlayThread.h"

#include <QCoreApplication>

#include <chrono>
#include <thread>

void TReportLog::customEvent(QEvent* event) {
  if (event->type() != TNoteDoneEvent::EventType) return;
  const auto* report = static_cast<TNoteDoneEvent*>(event);
  Reports.push_back({report->PlayId(), report->LParam(), report->IdealEnd(), TMidiClock::now()});
}

bool WaitForPlayThreads(int timeoutMs) {
  const auto deadline = TMidiClock::now() + std::chrono::milliseconds(timeoutMs);
  while (RunningPlayThreads() > 0) {
    if (TMidiClock::now() > deadline) return false;
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  return true;
}

double MillisBetween(TMidiClock::time_point a, TMidiClock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

std::vector<std::uint32_t> Words(const std::vector<TRecordedMidiMessage>& messages) {
  std::vector<std::uint32_t> words;
  for (const auto& m : messages) words.push_back(m.Message);
  return words;
}
