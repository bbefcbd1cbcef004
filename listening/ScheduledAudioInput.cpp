/*
 * Simulates a sound card on the steady clock. Start takes the current instant as stream position
 * zero and runs a precise timer at about one block's period. Put turns an instant into a sample
 * position and mixes the sound into a sparse map under the lock. On each tick, Deliver hands the
 * sink every whole block whose end lies FLag behind now, draining the map's entries for that
 * block. AddReedTone builds test sounds to put.
 */
#include "listening/ScheduledAudioInput.h"

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qh {

TScheduledAudioInput::TScheduledAudioInput(int sampleRate, std::chrono::milliseconds lag, int blockSize)
    : FRate(sampleRate), FLag(lag), FBlockSize(std::max(1, blockSize)) {}

TScheduledAudioInput::~TScheduledAudioInput() = default;

std::optional<QString> TScheduledAudioInput::Start(TAudioSink sink) {
  FSink = std::move(sink);
  FStart = TMidiClock::now();
  FPosition = 0;
  FTimer = std::make_unique<QTimer>();
  FTimer->setTimerType(Qt::PreciseTimer);
  QObject::connect(FTimer.get(), &QTimer::timeout, [this] { Deliver(); });
  // The period is one block in whole milliseconds, at least 1: 882 samples at 44100 Hz gives 20
  // ms.
  FTimer->start(std::max(1, static_cast<int>(std::int64_t{FBlockSize} * 1000 / FRate)));
  return std::nullopt;
}

void TScheduledAudioInput::Stop() { FTimer.reset(); }

void TScheduledAudioInput::Put(TPlayInstant when, const std::vector<float>& sound) {
  const std::lock_guard lock(FLock);
  // The offset is truncated to microseconds, then to samples: 10 ms after Start at 44100 Hz is
  // 10000 * 44100 / 1000000 = 441.
  const std::int64_t at =
      std::chrono::duration_cast<std::chrono::microseconds>(when - FStart).count() * FRate / 1000000;
  for (std::size_t i = 0; i < sound.size(); ++i) {
    const std::int64_t position = at + static_cast<std::int64_t>(i);
    // Positions already delivered are dropped, because Deliver only looks up keys from FPosition
    // on and would never erase them.
    if (position >= FPosition) FSound[position] += sound[i];
  }
}

void TScheduledAudioInput::Deliver() {
  const auto heard = std::chrono::duration_cast<std::chrono::microseconds>(TMidiClock::now() - FStart - FLag).count();
  // Within the first lag the elapsed time is negative and clamps to position 0, so nothing is
  // delivered yet.
  const std::int64_t until = std::max<std::int64_t>(0, heard) * FRate / 1000000;
  // Only whole blocks go out, and a partial block waits for a later tick. The loop also ends once
  // Stop has reset the timer.
  while (FTimer && FPosition + FBlockSize <= until) {
    TAudioBlock block{FPosition, std::vector<float>(static_cast<std::size_t>(FBlockSize), 0.0F)};
    {
      const std::lock_guard lock(FLock);
      auto it = FSound.lower_bound(FPosition);
      for (; it != FSound.end() && it->first < FPosition + FBlockSize; it = FSound.erase(it))
        block.Samples[static_cast<std::size_t>(it->first - FPosition)] = it->second;
      FPosition += FBlockSize;
    }
    FSink(block);
  }
}

void AddReedTone(std::vector<float>& samples, int sampleRate, std::int64_t at, std::int64_t length, double midi,
                 float level) {
  const double frequency = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
  const double ramp = sampleRate / 100.0;
  for (std::int64_t i = 0; i < length; ++i) {
    const std::int64_t n = at + i;
    if (n < 0 || n >= static_cast<std::int64_t>(samples.size())) continue;
    // Linear ramps in and out, each a hundredth of a second long: 441 samples at 44100 Hz.
    const double envelope = std::min({1.0, static_cast<double>(i) / ramp, static_cast<double>(length - i) / ramp});
    double value = 0;
    for (int h = 1; h <= 5; ++h)
      value += std::sin(2 * std::numbers::pi * frequency * h * static_cast<double>(i) / sampleRate) / h;
    samples[static_cast<std::size_t>(n)] += static_cast<float>(level * envelope * value / 2);
  }
}

}  // namespace qh
