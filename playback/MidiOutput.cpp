/*
 * Each public call of TMidiOutput takes the output's lock, checks the closed flag and only then
 * forwards to its virtual Do hook. Because of this, a subclass's hooks never run concurrently and
 * never run after Close. TRecordingMidiOutput guards its list with a lock of its own, so Messages
 * and Clear can be called without the output's lock.
 */
#include "playback/MidiOutput.h"

#include <algorithm>

namespace qh {

void TMidiOutput::ShortMsg(std::uint32_t message) {
  std::lock_guard lock(FLock);
  if (!FClosed) DoShortMsg(message);
}

void TMidiOutput::ShortMsgAt(std::uint32_t message, TMidiClock::time_point due, std::uint64_t source) {
  std::lock_guard lock(FLock);
  if (!FClosed) DoShortMsgAt(message, due, source);
}

void TMidiOutput::Withdraw(std::uint64_t source, TMidiClock::time_point from) {
  std::lock_guard lock(FLock);
  if (!FClosed) DoWithdraw(source, from);
}

void TMidiOutput::SetVolume(double level) {
  std::lock_guard lock(FLock);
  // Negative levels are raised to 0; no upper limit is applied here.
  if (!FClosed) DoSetVolume(std::max(0.0, level));
}

void TMidiOutput::Close() {
  std::lock_guard lock(FLock);
  if (FClosed) return;
  // The flag is set under the lock before DoClose runs, so a send that is waiting on the lock
  // finds the output closed.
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
  // The time comes from the test clock when one was given, and is read before the list's lock is
  // taken.
  const auto now = FNow ? FNow() : TMidiClock::now();
  std::lock_guard lock(FMessagesLock);
  FMessages.push_back({now, message});
}

}  // namespace qh
