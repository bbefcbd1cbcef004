#include "playback/MidiOutput.h"

namespace qh {

void TMidiOutput::ShortMsg(std::uint32_t message) {
  std::lock_guard lock(FLock);
  if (!FClosed) DoShortMsg(message);
}

void TMidiOutput::Close() {
  std::lock_guard lock(FLock);
  if (FClosed) return;
  FClosed = true;
  DoClose();
}

bool TMidiOutput::IsClosed() const {
  std::lock_guard lock(FLock);
  return FClosed;
}

std::vector<TRecordedMidiMessage> TRecordingMidiOutput::Messages() const {
  std::lock_guard lock(FMessagesLock);
  return FMessages;
}

void TRecordingMidiOutput::Clear() {
  std::lock_guard lock(FMessagesLock);
  FMessages.clear();
}

void TRecordingMidiOutput::DoShortMsg(std::uint32_t message) {
  const auto now = FNow ? FNow() : TMidiClock::now();
  std::lock_guard lock(FMessagesLock);
  FMessages.push_back({now, message});
}

}  // namespace qh
