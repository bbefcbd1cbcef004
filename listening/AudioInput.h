// The audio input seam: whatever the program listens to (the microphone, a WAV file, a
// buffer a test made) hands the analysis mono float blocks together with the position of
// their first sample in the stream. Positions count samples from the start of the stream,
// never the wall clock, so that timing is exact however late a block arrives.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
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

// A recording read in pieces, so that a long one never has to be held whole: any number
// of channels, frames on request.
class TRecording {
 public:
  virtual ~TRecording() = default;
  virtual int SampleRate() const = 0;
  virtual int Channels() const = 0;
  virtual std::int64_t Frames() const = 0;
  // Frames [from, from + count) (fewer at the end), one vector of -1..1 samples per
  // channel; false (with `error` set) when the file cannot be read.
  virtual bool Read(std::int64_t from, std::int64_t count, std::vector<std::vector<float>>& channels,
                    QString& error) = 0;
};

// A RIFF WAVE recording read from a device as needed: PCM of 8, 16, 24 or 32 bits or 32-bit
// float (also in the extensible format, with the subformat PCM or float, or no subformat
// at all), any number of channels, a rate within MinListeningRate..MaxListeningRate. Only
// the chunk headers are read when it opens.
class TWavRecording final : public TRecording {
 public:
  // The recording, or nothing with the reason in `error` (one line).
  static std::unique_ptr<TWavRecording> Open(std::unique_ptr<QIODevice> device, QString& error);
  // A file by its name as the system spells it (bytes that need not be UTF-8).
  static std::unique_ptr<TWavRecording> OpenFile(const QByteArray& nativePath, QString& error);
  ~TWavRecording() override;

  int SampleRate() const override { return FRate; }
  int Channels() const override { return FChannels; }
  std::int64_t Frames() const override { return FFrames; }
  bool Read(std::int64_t from, std::int64_t count, std::vector<std::vector<float>>& channels, QString& error) override;

 private:
  TWavRecording() = default;
  std::unique_ptr<QIODevice> FDevice;
  int FRate = 0;
  int FChannels = 0;
  int FFormat = 0;
  int FBits = 0;
  std::int64_t FDataStart = 0;
  std::int64_t FFrames = 0;
};

// A mono buffer as a recording.
class TBufferRecording final : public TRecording {
 public:
  explicit TBufferRecording(const TAudioBuffer& buffer) : FBuffer(buffer) {}
  int SampleRate() const override { return FBuffer.SampleRate; }
  int Channels() const override { return 1; }
  std::int64_t Frames() const override { return static_cast<std::int64_t>(FBuffer.Samples.size()); }
  bool Read(std::int64_t from, std::int64_t count, std::vector<std::vector<float>>& channels, QString& error) override;

 private:
  const TAudioBuffer& FBuffer;
};

// The channel of `recording` to listen to over frames [from, to): AverageChannels when
// every channel correlates with the first by SameSoundCorrelation or more (the same sound,
// same polarity, no delay: the average cancels nothing), otherwise the channel with the
// clearest pitch, the one with the most voiced analysis frames (the earlier one of equals).
// Two microphones in opposite polarity would cancel, a spaced pair would comb-filter.
inline constexpr int AverageChannels = -1;
inline constexpr double SameSoundCorrelation = 0.9;
int ClearestChannel(TRecording& recording, std::int64_t from, std::int64_t to);
// The samples of `channel` (ClearestChannel's answer) of the channels read.
std::vector<float> ListenedSamples(std::vector<std::vector<float>> channels, int channel);

struct TWavReadResult {
  std::optional<TAudioBuffer> Audio;
  QString Error;  // one line when Audio is empty
};
// Decodes a RIFF WAVE file whole (TWavRecording's formats) to mono: of several channels,
// the one with the clearest pitch (ClearestChannel over the first ClearestChannelSeconds).
inline constexpr int ClearestChannelSeconds = 20;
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
