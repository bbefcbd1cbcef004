#include "playback/PulseAudioStream.h"

#include <pulse/error.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include <pthread.h>
#include <sched.h>

#include <algorithm>

namespace qh {

namespace {

// The real-time priority asked for the stream's thread (SCHED_FIFO), as FluidSynth asks for
// its own audio thread; where the system refuses, the thread keeps the normal priority.
constexpr int StreamRealtimePriority = 70;
constexpr int Channels = 2;
constexpr std::size_t FrameBytes = Channels * sizeof(float);

// The server keeps about `queued` of sound (the stream's buffer and the device's together)
// and asks for more as it plays.
pa_buffer_attr BufferOf(std::chrono::microseconds queued, const pa_sample_spec& format) {
  pa_buffer_attr attributes{};
  attributes.maxlength = static_cast<std::uint32_t>(-1);
  attributes.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(static_cast<pa_usec_t>(queued.count()), &format));
  attributes.prebuf = static_cast<std::uint32_t>(-1);
  attributes.minreq = static_cast<std::uint32_t>(-1);
  attributes.fragsize = static_cast<std::uint32_t>(-1);
  return attributes;
}

}  // namespace

std::unique_ptr<TPulseAudioStream> TPulseAudioStream::Open(const QString& streamName, int sampleRate, TDepth depth,
                                                           TRender render, QString* error) {
  std::unique_ptr<TPulseAudioStream> self(new TPulseAudioStream);
  self->FRender = std::move(render);
  self->FRate = sampleRate;
  self->FDepth = depth;
  const auto fail = [&](const QString& why) {
    if (error) *error = why;
    return nullptr;
  };
  self->FLoop = pa_threaded_mainloop_new();
  if (!self->FLoop) return fail(QStringLiteral("PulseAudio: no main loop"));
  self->FContext = pa_context_new(pa_threaded_mainloop_get_api(self->FLoop), "Quibra Harmonica");
  if (!self->FContext) return fail(QStringLiteral("PulseAudio: no context"));
  pa_context_set_state_callback(self->FContext, &ContextState, self.get());
  // What the server said last, for the message when a step fails.
  const auto serverError = [&] {
    return QStringLiteral("PulseAudio: %1").arg(QString::fromUtf8(pa_strerror(pa_context_errno(self->FContext))));
  };
  if (pa_context_connect(self->FContext, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return fail(serverError());

  pa_threaded_mainloop_lock(self->FLoop);
  const auto failLocked = [&](const QString& why) {
    pa_threaded_mainloop_unlock(self->FLoop);
    return fail(why);
  };
  if (pa_threaded_mainloop_start(self->FLoop) < 0) return failLocked(QStringLiteral("PulseAudio: no thread"));
  for (;;) {
    const pa_context_state_t state = pa_context_get_state(self->FContext);
    if (state == PA_CONTEXT_READY) break;
    if (!PA_CONTEXT_IS_GOOD(state)) return failLocked(serverError());
    pa_threaded_mainloop_wait(self->FLoop);
  }

  const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, static_cast<std::uint32_t>(sampleRate), Channels};
  self->FStream = pa_stream_new(self->FContext, streamName.toUtf8().constData(), &format, nullptr);
  if (!self->FStream) return failLocked(QStringLiteral("PulseAudio: no stream"));
  pa_stream_set_state_callback(self->FStream, &StreamState, self.get());
  pa_stream_set_write_callback(self->FStream, &Write, self.get());
  // The timing follows the server's clock between its reports.
  const pa_buffer_attr attributes = BufferOf(depth.Shallow, format);
  const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE |
                                                    PA_STREAM_ADJUST_LATENCY);
  if (pa_stream_connect_playback(self->FStream, nullptr, &attributes, flags, nullptr, nullptr) < 0)
    return failLocked(serverError());
  for (;;) {
    const pa_stream_state_t state = pa_stream_get_state(self->FStream);
    if (state == PA_STREAM_READY) break;
    if (!PA_STREAM_IS_GOOD(state)) return failLocked(serverError());
    pa_threaded_mainloop_wait(self->FLoop);
  }
  pa_threaded_mainloop_unlock(self->FLoop);
  return self;
}

TPulseAudioStream::~TPulseAudioStream() { Shutdown(); }

void TPulseAudioStream::Shutdown() {
  if (!FLoop) return;
  // The thread goes first, so that no callback runs while the stream is taken apart.
  pa_threaded_mainloop_stop(FLoop);
  if (FStream) {
    pa_stream_set_write_callback(FStream, nullptr, nullptr);
    pa_stream_set_state_callback(FStream, nullptr, nullptr);
    pa_stream_disconnect(FStream);
    pa_stream_unref(FStream);
    FStream = nullptr;
  }
  if (FContext) {
    pa_context_set_state_callback(FContext, nullptr, nullptr);
    pa_context_disconnect(FContext);
    pa_context_unref(FContext);
    FContext = nullptr;
  }
  pa_threaded_mainloop_free(FLoop);
  FLoop = nullptr;
}

// Open waits for the connection and the stream to be ready (or to fail).
void TPulseAudioStream::ContextState(pa_context*, void* data) {
  pa_threaded_mainloop_signal(static_cast<TPulseAudioStream*>(data)->FLoop, 0);
}

void TPulseAudioStream::StreamState(pa_stream*, void* data) {
  pa_threaded_mainloop_signal(static_cast<TPulseAudioStream*>(data)->FLoop, 0);
}

void TPulseAudioStream::Write(pa_stream* stream, std::size_t bytes, void* data) {
  auto* self = static_cast<TPulseAudioStream*>(data);
  if (!self->FPrioritySet) {
    self->FPrioritySet = true;
    sched_param priority{};
    priority.sched_priority = StreamRealtimePriority;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority);  // refused without the right: stays normal
  }
  // When the next frame written is heard, from the server's last report as it made it (the
  // sink plays the byte it read last after the sound it still holds, then what waits in the
  // stream up to the write index, which the library keeps up to date) and the time since:
  // the library's own interpolation wanders by milliseconds.
  std::optional<TStreamTie> tie;
  const pa_timing_info* timing = pa_stream_get_timing_info(stream);
  if (timing && timing->playing && !timing->read_index_corrupt && !timing->write_index_corrupt) {
    const double age = static_cast<double>(pa_timeval_age(&timing->timestamp)) / 1e6;
    const double queued = static_cast<double>(timing->write_index - timing->read_index) / FrameBytes / self->FRate;
    tie = TStreamTie{TMidiClock::now(), static_cast<double>(timing->sink_usec) / 1e6 + queued - age};
  }
  pa_usec_t latency = 0;
  int negative = 0;
  if (pa_stream_get_latency(stream, &latency, &negative) == 0)
    self->FLatencyMicros = negative ? 0 : static_cast<std::int64_t>(latency);

  while (bytes >= FrameBytes) {
    void* buffer = nullptr;
    std::size_t size = bytes;
    if (pa_stream_begin_write(stream, &buffer, &size) < 0 || !buffer) return;
    size -= size % FrameBytes;
    if (size == 0) {
      pa_stream_cancel_write(stream);
      return;
    }
    const int frames = static_cast<int>(size / FrameBytes);
    self->FLeft.resize(static_cast<std::size_t>(frames));
    self->FRight.resize(static_cast<std::size_t>(frames));
    const bool deep = self->FRender(frames, self->FLeft.data(), self->FRight.data(), tie);
    if (deep != self->FDeep) {
      // Deeper at once: the server asks for the difference now. Shallower: it lets the queue
      // run down to the new depth.
      self->FDeep = deep;
      const pa_buffer_attr attributes =
          BufferOf(deep ? self->FDepth.Deep : self->FDepth.Shallow, *pa_stream_get_sample_spec(stream));
      if (pa_operation* operation = pa_stream_set_buffer_attr(stream, &attributes, nullptr, nullptr))
        pa_operation_unref(operation);
    }
    auto* out = static_cast<float*>(buffer);
    for (int f = 0; f < frames; ++f) {
      out[Channels * f] = self->FLeft[static_cast<std::size_t>(f)];
      out[Channels * f + 1] = self->FRight[static_cast<std::size_t>(f)];
    }
    if (pa_stream_write(stream, buffer, size, nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
    bytes -= std::min(bytes, size);
  }
}

}  // namespace qh
