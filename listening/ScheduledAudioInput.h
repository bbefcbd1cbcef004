// A stand-in microphone for trying the listening mode without an instrument (the tests and
// the guide's pictures): it delivers blocks in real time, a fixed lag behind the steady clock
// as a sound card does, holding silence except for the sounds put at instants of that clock.
#pragma once

#include "listening/AudioInput.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "playback/Player.h"

class QTimer;

namespace qh {

class TScheduledAudioInput final : public TAudioInput {
 public:
  explicit TScheduledAudioInput(int sampleRate = 44100, std::chrono::milliseconds lag = std::chrono::milliseconds(200),
                                int blockSize = 882);
  ~TScheduledAudioInput() override;
  int SampleRate() const override { return FRate; }
  // Starts a timer on the calling thread that delivers every block whose end is `lag` in the past.
  std::optional<QString> Start(TAudioSink sink) override;
  void Stop() override;
  // Mixes `sound` into the stream from the instant `when` on (any thread; what has been
  // delivered already is not changed).
  void Put(TPlayInstant when, const std::vector<float>& sound);

 private:
  void Deliver();

  int FRate;
  std::chrono::milliseconds FLag;
  int FBlockSize;
  TAudioSink FSink;
  TPlayInstant FStart;
  std::unique_ptr<QTimer> FTimer;
  std::int64_t FPosition = 0;
  std::mutex FLock;
  std::map<std::int64_t, float> FSound;  // stream position -> sample still to be delivered
};

// Mixes a reed-like tone into `samples` (five harmonics, 10 ms attack and release) at
// `midi` (fractional: cents off), from sample `at` for `length` samples.
void AddReedTone(std::vector<float>& samples, int sampleRate, std::int64_t at, std::int64_t length, double midi,
                 float level = 0.3F);

}  // namespace qh
