#include "listening/AudioInput.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qh {

namespace {

constexpr int WavFormatPcm = 1;
constexpr int WavFormatFloat = 3;
constexpr int WavFormatExtensible = 0xFFFE;

std::uint32_t LittleEndian(const QByteArray& bytes, qsizetype at, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

TWavReadResult Bad(const QString& why) { return {std::nullopt, why}; }

// One sample of a frame as -1..1.
float SampleAt(const char* p, int format, int bits) {
  if (format == WavFormatFloat) {
    float value = 0;
    std::memcpy(&value, p, sizeof value);
    return std::isfinite(value) ? std::clamp(value, -1.0f, 1.0f) : 0.0f;
  }
  switch (bits) {
    case 8: return (static_cast<std::uint8_t>(p[0]) - 128) / 128.0f;
    case 16: {
      const auto v = static_cast<std::int16_t>(static_cast<std::uint8_t>(p[0]) | (static_cast<std::uint8_t>(p[1]) << 8));
      return v / 32768.0f;
    }
    case 24: {
      std::int32_t v = static_cast<std::uint8_t>(p[0]) | (static_cast<std::uint8_t>(p[1]) << 8) |
                       (static_cast<std::uint8_t>(p[2]) << 16);
      if (v & 0x800000) v -= 0x1000000;
      return static_cast<float>(v / 8388608.0);
    }
    default: {
      std::uint32_t u = 0;
      std::memcpy(&u, p, sizeof u);
      return static_cast<float>(static_cast<std::int32_t>(u) / 2147483648.0);
    }
  }
}

}  // namespace

TWavReadResult DecodeWav(const QByteArray& bytes) {
  if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
    return Bad(QStringLiteral("not a WAV file"));
  int format = 0, channels = 0, bits = 0;
  std::int64_t rate = 0;
  bool haveFormat = false;
  qsizetype at = 12;
  while (at + 8 <= bytes.size()) {
    const QByteArray id = bytes.mid(at, 4);
    const std::int64_t size = LittleEndian(bytes, at + 4, 4);
    const qsizetype body = at + 8;
    if (id == "fmt ") {
      if (size < 16 || body + 16 > bytes.size()) return Bad(QStringLiteral("the WAV format block is cut short"));
      format = static_cast<int>(LittleEndian(bytes, body, 2));
      channels = static_cast<int>(LittleEndian(bytes, body + 2, 2));
      rate = LittleEndian(bytes, body + 4, 4);
      bits = static_cast<int>(LittleEndian(bytes, body + 14, 2));
      if (format == WavFormatExtensible && size >= 40 && body + 26 <= bytes.size())
        format = static_cast<int>(LittleEndian(bytes, body + 24, 2));
      haveFormat = true;
    } else if (id == "data") {
      if (!haveFormat) return Bad(QStringLiteral("the WAV file has no format block before its samples"));
      if (format != WavFormatPcm && format != WavFormatFloat)
        return Bad(QStringLiteral("the WAV file is compressed (format %1); only PCM and float samples can be read").arg(format));
      const bool bitsOk = format == WavFormatFloat ? bits == 32 : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
      if (!bitsOk) return Bad(QStringLiteral("the WAV file has %1-bit samples, which cannot be read").arg(bits));
      if (channels < 1 || channels > 64) return Bad(QStringLiteral("the WAV file has %1 channels").arg(channels));
      if (rate < MinListeningRate || rate > MaxListeningRate)
        return Bad(QStringLiteral("the WAV file's sample rate %1 Hz is outside %2..%3 Hz").arg(rate).arg(MinListeningRate).arg(MaxListeningRate));
      const int frameBytes = channels * bits / 8;
      // A data block longer than the file (a recorder that stopped early) holds what is there.
      const std::int64_t available = std::min<std::int64_t>(size, bytes.size() - body);
      const std::int64_t frames = available / frameBytes;
      TAudioBuffer audio;
      audio.SampleRate = static_cast<int>(rate);
      audio.Samples.resize(static_cast<std::size_t>(frames));
      const char* data = bytes.constData() + body;
      for (std::int64_t f = 0; f < frames; ++f) {
        float sum = 0;
        for (int c = 0; c < channels; ++c) sum += SampleAt(data + f * frameBytes + c * (bits / 8), format, bits);
        audio.Samples[static_cast<std::size_t>(f)] = sum / static_cast<float>(channels);
      }
      return {std::move(audio), {}};
    }
    at = body + size + (size & 1);
  }
  return Bad(haveFormat ? QStringLiteral("the WAV file has no samples") : QStringLiteral("the WAV file has no format block"));
}

TWavReadResult ReadWavFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return Bad(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
  TWavReadResult result = DecodeWav(file.readAll());
  if (!result.Audio) result.Error = QStringLiteral("%1: %2").arg(path, result.Error);
  return result;
}

TBufferAudioInput::TBufferAudioInput(TAudioBuffer buffer, int blockSize)
    : FBuffer(std::move(buffer)), FBlockSize(std::max(1, blockSize)) {}

std::optional<QString> TBufferAudioInput::Start(TAudioSink sink) {
  FStopped = false;
  const auto total = static_cast<std::int64_t>(FBuffer.Samples.size());
  for (std::int64_t at = 0; at < total && !FStopped; at += FBlockSize) {
    const std::int64_t end = std::min<std::int64_t>(total, at + FBlockSize);
    TAudioBlock block{at, std::vector<float>(FBuffer.Samples.begin() + at, FBuffer.Samples.begin() + end)};
    sink(block);
  }
  return std::nullopt;
}

}  // namespace qh
