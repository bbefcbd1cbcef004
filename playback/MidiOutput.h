// The MIDI output interface and the outputs that do not need a synthesizer:
// the null output (silent) and the recording output (for tests and benchmarks).
//
// Every output takes one short message at a time, packed as three bytes in a
// 32-bit word: the status in the lowest byte, the first data byte in the next,
// the second data byte in the third. A hardware or virtual MIDI port can be added
// as one more subclass.
#pragma once

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace qh {

using TMidiClock = std::chrono::steady_clock;

class TMidiOutput {
 public:
  virtual ~TMidiOutput() = default;
  TMidiOutput(const TMidiOutput&) = delete;
  TMidiOutput& operator=(const TMidiOutput&) = delete;

  // Sends one short message; does nothing once the output is closed. Safe from any thread.
  void ShortMsg(std::uint32_t message);
  // Timed sending, for outputs that play on a clock of their own (the synthesizer's
  // samples). `due` is an instant of the steady clock; `source` groups messages so that
  // they can be withdrawn together (a run of the player). An output without a clock of its
  // own (the default) sends at once, so the caller hands each message over at its instant.
  void ShortMsgAt(std::uint32_t message, TMidiClock::time_point due, std::uint64_t source);
  // Removes the messages of `source` due at or after `from` that have not sounded yet.
  void Withdraw(std::uint64_t source, TMidiClock::time_point from);
  // How long before its instant a timed message may be handed over (zero: at its instant).
  virtual std::chrono::microseconds LookAhead() const { return {}; }
  // From a message's instant (or from now, for ShortMsg) to its sound leaving the
  // speakers, as far as the audio layer tells; zero for an output that makes no sound.
  virtual std::chrono::microseconds Latency() const { return {}; }
  // Releases the device. Every later ShortMsg is a no-op; closing twice is harmless.
  void Close();
  bool IsClosed() const;
  // A short description for diagnostics ("FluidSynth: /usr/share/sounds/sf3/...").
  virtual QString Description() const = 0;
  // True when messages make no sound (the null output, or a closed one).
  virtual bool IsSilent() const { return IsClosed(); }
  // The loudness of everything the output plays: 1 is the synthesizer's calibrated level
  // (the loudest notes of a demonstration near -12 dBFS), 0 silence. Outputs that make no
  // sound ignore it. Safe from any thread; does nothing once the output is closed.
  void SetVolume(double level);

 protected:
  TMidiOutput() = default;
  // Called with the output's lock held, only while the output is open.
  virtual void DoShortMsg(std::uint32_t message) = 0;
  virtual void DoShortMsgAt(std::uint32_t message, TMidiClock::time_point /*due*/, std::uint64_t /*source*/) {
    DoShortMsg(message);
  }
  virtual void DoWithdraw(std::uint64_t /*source*/, TMidiClock::time_point /*from*/) {}
  virtual void DoSetVolume(double /*level*/) {}
  virtual void DoClose() {}

 private:
  mutable std::mutex FLock;
  bool FClosed = false;
};

// Silent: every message is dropped. Used when no synthesizer or audio device can be opened,
// so that practice still runs in time.
class TNullMidiOutput final : public TMidiOutput {
 public:
  QString Description() const override { return QStringLiteral("no device"); }
  bool IsSilent() const override { return true; }

 protected:
  void DoShortMsg(std::uint32_t) override {}
};

struct TRecordedMidiMessage {
  TMidiClock::time_point Time;
  std::uint32_t Message = 0;
  std::uint8_t Status() const { return static_cast<std::uint8_t>(Message & 0xFF); }
  std::uint8_t Data1() const { return static_cast<std::uint8_t>((Message >> 8) & 0xFF); }
  std::uint8_t Data2() const { return static_cast<std::uint8_t>((Message >> 16) & 0xFF); }
};

// Keeps every message with the time it arrived: the steady clock's, or that of `now` (a
// test's clock).
class TRecordingMidiOutput final : public TMidiOutput {
 public:
  explicit TRecordingMidiOutput(std::function<TMidiClock::time_point()> now = {}) : FNow(std::move(now)) {}
  QString Description() const override { return QStringLiteral("recording"); }
  bool IsSilent() const override { return true; }
  std::vector<TRecordedMidiMessage> Messages() const;
  void Clear();

 protected:
  void DoShortMsg(std::uint32_t message) override;

 private:
  std::function<TMidiClock::time_point()> FNow;
  mutable std::mutex FMessagesLock;
  std::vector<TRecordedMidiMessage> FMessages;
};

}  // namespace qh
