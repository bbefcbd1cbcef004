// The audio input seam: whatever the program listens to (the microphone, a WAV file, a
// buffer a test made) hands the analysis mono float blocks together with the position of
// their first sample in the stream. Positions count samples from the start of the stream,
// never the wall clock, so that timing is exact however late a block arrives.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace qh {

// One block of mono samples in -1..1.
struct TAudioBlock {
  std::int64_t Position = 0;  // the stream position of Samples[0]
  std::vector<float> Samples;
};

using TAudioSink = std::function<void(const TAudioBlock&)>;

// A source of audio blocks. Start hands every block to `sink`, in stream order, on the
// thread the input lives on; it answers why it could not start, or nothing.
class TAudioInput {
 public:
  virtual ~TAudioInput() = default;
  virtual int SampleRate() const = 0;
  virtual std::optional<QString> Start(TAudioSink sink) = 0;
  virtual void Stop() = 0;
};

// A recording held in memory (mono).
struct TAudioBuffer {
  int SampleRate = 44100;
  std::vector<float> Samples;
};

// Sample rates the analysis accepts.
inline constexpr int MinListeningRate = 8000;
inline constexpr int MaxListeningRate = 192000;

struct TWavReadResult {
  std::optional<TAudioBuffer> Audio;
  QString Error;  // one line when Audio is empty
};
// Decodes a RIFF WAVE file: PCM of 8, 16, 24 or 32 bits or 32-bit float, any number of
// channels (mixed down to mono), a rate within MinListeningRate..MaxListeningRate.
TWavReadResult DecodeWav(const QByteArray& bytes);
TWavReadResult ReadWavFile(const QString& path);

// The buffer's samples as blocks of `blockSize`, delivered at once by Start (the
// command-line tool and the tests); Stop in the middle of a delivery ends it.
class TBufferAudioInput final : public TAudioInput {
 public:
  explicit TBufferAudioInput(TAudioBuffer buffer, int blockSize = 2205);
  int SampleRate() const override { return FBuffer.SampleRate; }
  std::optional<QString> Start(TAudioSink sink) override;
  void Stop() override { FStopped = true; }

 private:
  TAudioBuffer FBuffer;
  int FBlockSize;
  bool FStopped = false;
};

}  // namespace qh
