// A playback stream on the PulseAudio server (or on PipeWire's PulseAudio service): float
// stereo at the synthesizer's rate, rendered on demand in the stream's own thread, with the
// server's timing, so that whoever renders knows when each frame will be heard.
#pragma once

#include "playback/MidiOutput.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;

namespace qh {

// Where the sound stands when a buffer is rendered: its first frame is heard `HeardAfter`
// seconds after `Now`.
struct TStreamTie {
  TMidiClock::time_point Now;
  double HeardAfter = 0;
};

class TPulseAudioStream {
 public:
  // Renders `frames` frames into two channels. `tie` is empty until the server has told
  // where playback stands. Called in the stream's thread. Returns whether timed sound is
  // coming (the stream then keeps its deep buffer).
  using TRender = std::function<bool(int frames, float* left, float* right, const std::optional<TStreamTie>& tie)>;

  // How much sound the server keeps queued: `Deep` while the renderer has timed sound coming
  // (it must not break up), `Shallow` otherwise (what is played at once comes sooner).
  struct TDepth {
    std::chrono::microseconds Deep;
    std::chrono::microseconds Shallow;
  };

  // Connects to the default server and starts a stream at the shallow depth. Empty when no
  // server answers (`error` says why).
  static std::unique_ptr<TPulseAudioStream> Open(const QString& streamName, int sampleRate, TDepth depth,
                                                 TRender render, QString* error = nullptr);
  ~TPulseAudioStream();
  TPulseAudioStream(const TPulseAudioStream&) = delete;
  TPulseAudioStream& operator=(const TPulseAudioStream&) = delete;

  // From rendering a frame to hearing it, as the server last reported (the stream's buffer
  // and the device's): zero until it has reported.
  std::chrono::microseconds Latency() const { return std::chrono::microseconds(FLatencyMicros.load()); }

 private:
  TPulseAudioStream() = default;
  static void ContextState(pa_context* context, void* self);
  static void StreamState(pa_stream* stream, void* self);
  static void Write(pa_stream* stream, std::size_t bytes, void* self);
  void Shutdown();

  pa_threaded_mainloop* FLoop = nullptr;
  pa_context* FContext = nullptr;
  pa_stream* FStream = nullptr;
  TRender FRender;
  int FRate = 0;
  TDepth FDepth{};
  bool FDeep = false;  // the depth asked of the server last
  bool FPrioritySet = false;
  std::vector<float> FLeft, FRight;  // one buffer's channels, before they are interleaved
  std::atomic<std::int64_t> FLatencyMicros{0};
};

}  // namespace qh
