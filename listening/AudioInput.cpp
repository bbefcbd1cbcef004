/*
 * Loads audio for listening. TWavRecording parses a RIFF/WAVE header on any QIODevice, keeps the
 * device, and later decodes frames on demand into one float vector per channel in -1..1.
 * TBufferRecording serves an in-memory mono buffer through the same Read call. ClearestChannel
 * scans a stretch of a recording with one TNoteListener per channel and returns either
 * AverageChannels or the channel with the most voiced frames. ListenedSamples applies that choice.
 * DecodeWav and ReadWavFile chain these to load a whole file to one sample vector, and
 * TBufferAudioInput replays a buffer to a sink in fixed blocks.
 */
#include "listening/AudioInput.h"

#include <QBuffer>
#include <QFile>

#include "listening/NoteListener.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace qh {

namespace {

// Standard WAV format tags: integer PCM, IEEE float, and the extensible wrapper that names one of
// them in its subformat.
constexpr int WavFormatPcm = 1;
constexpr int WavFormatFloat = 3;
constexpr int WavFormatExtensible = 0xFFFE;

// Assembles `count` bytes starting at `at`, highest byte first, so the bytes 0x10 0x00 give 16.
// Callers check the array's length before calling.
std::uint32_t LittleEndian(const QByteArray& bytes, qsizetype at, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

// A result with no audio and the reason for the failure.
TWavReadResult Bad(const QString& why) { return {std::nullopt, why}; }

// One sample of a frame as -1..1.
float SampleAt(const char* p, int format, int bits) {
  // NaN or infinite samples become silence, and louder values are clamped to the -1..1 range.
  if (format == WavFormatFloat) {
    float value = 0;
    std::memcpy(&value, p, sizeof value);
    return std::isfinite(value) ? std::clamp(value, -1.0f, 1.0f) : 0.0f;
  }
  switch (bits) {
    // 8-bit samples are unsigned around 128: 0 maps to -1, 128 to 0 and 255 to 0.9921875.
    case 8: return (static_cast<std::uint8_t>(p[0]) - 128) / 128.0f;
    case 16: {
      const auto v =
          static_cast<std::int16_t>(static_cast<std::uint8_t>(p[0]) | (static_cast<std::uint8_t>(p[1]) << 8));
      // Signed little-endian: 0x8000 maps to exactly -1, and 0x7FFF to just under 1.
      return v / 32768.0f;
    }
    case 24: {
      std::int32_t v = static_cast<std::uint8_t>(p[0]) | (static_cast<std::uint8_t>(p[1]) << 8) |
                       (static_cast<std::uint8_t>(p[2]) << 16);
      // Sign-extends the 24-bit value: 0xFFFFFF becomes -1, which divided by 2^23 is a tiny
      // negative sample.
      if (v & 0x800000) v -= 0x1000000;
      return static_cast<float>(v / 8388608.0);
    }
    // Open admits only 8, 16, 24 and 32 bits for integer samples, so this case handles 32-bit
    // integers, divided by 2^31.
    default: {
      std::uint32_t u = 0;
      std::memcpy(&u, p, sizeof u);
      return static_cast<float>(static_cast<std::int32_t>(u) / 2147483648.0);
    }
  }
}

}  // namespace

TWavRecording::~TWavRecording() = default;

std::unique_ptr<TWavRecording> TWavRecording::Open(std::unique_ptr<QIODevice> device, QString& error) {
  const auto fail = [&error](const QString& why) {
    error = why;
    return nullptr;
  };
  // A failed seek yields an empty array, so the size checks after each read catch it.
  const auto readAt = [&device](std::int64_t at, qint64 count) {
    return device->seek(at) ? device->read(count) : QByteArray();
  };
  const QByteArray head = readAt(0, 12);
  if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE")
    return fail(QStringLiteral("not a WAV file"));
  const std::int64_t fileSize = device->size();
  int format = 0, channels = 0, bits = 0;
  std::int64_t rate = 0;
  bool haveFormat = false;
  std::int64_t at = 12;
  // Walks the chunks after the 12-byte RIFF header while a whole 8-byte chunk header still fits.
  // Chunks other than "fmt " and "data" are skipped.
  while (at + 8 <= fileSize) {
    const QByteArray chunk = readAt(at, 8);
    if (chunk.size() < 8) break;
    const QByteArray id = chunk.left(4);
    const std::int64_t size = LittleEndian(chunk, 4, 4);
    const std::int64_t body = at + 8;
    if (id == "fmt ") {
      // At most 40 bytes are read, enough for the extensible block's subformat at offset 24. The
      // fields are read at their fixed offsets: tag 0, channels 2, rate 4, bits per sample 14.
      const QByteArray fmt = readAt(body, std::min<std::int64_t>(size, 40));
      if (size < 16 || fmt.size() < 16) return fail(QStringLiteral("the WAV format block is cut short"));
      format = static_cast<int>(LittleEndian(fmt, 0, 2));
      channels = static_cast<int>(LittleEndian(fmt, 2, 2));
      rate = LittleEndian(fmt, 4, 4);
      bits = static_cast<int>(LittleEndian(fmt, 14, 2));
      // The extensible format names its samples by a subformat, whose first two bytes are
      // the plain format code; a block too short to hold one (18 bytes, some recorders)
      // holds integer samples.
      if (format == WavFormatExtensible)
        format = fmt.size() >= 26 ? static_cast<int>(LittleEndian(fmt, 24, 2)) : WavFormatPcm;
      haveFormat = true;
    } else if (id == "data") {
      // The data chunk ends the walk, so a format block placed after it is never seen.
      if (!haveFormat) return fail(QStringLiteral("the WAV file has no format block before its samples"));
      if (format != WavFormatPcm && format != WavFormatFloat)
        return fail(QStringLiteral("the WAV file is compressed (format %1); only PCM and float samples can be read")
                        .arg(format));
      // Float samples must be 32-bit. Integer samples may be 8, 16, 24 or 32 bits.
      const bool bitsOk = format == WavFormatFloat ? bits == 32 : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
      if (!bitsOk) return fail(QStringLiteral("the WAV file has %1-bit samples, which cannot be read").arg(bits));
      if (channels < 1 || channels > 64) return fail(QStringLiteral("the WAV file has %1 channels").arg(channels));
      if (rate < MinListeningRate || rate > MaxListeningRate)
        return fail(QStringLiteral("the WAV file's sample rate %1 Hz is outside %2..%3 Hz")
                        .arg(rate)
                        .arg(MinListeningRate)
                        .arg(MaxListeningRate));
      std::unique_ptr<TWavRecording> recording(new TWavRecording);
      recording->FRate = static_cast<int>(rate);
      recording->FChannels = channels;
      recording->FFormat = format;
      recording->FBits = bits;
      recording->FDataStart = body;
      // A data block longer than the file (a recorder that stopped early) holds what is there.
      const std::int64_t available = std::clamp<std::int64_t>(fileSize - body, 0, size);
      // With 2 channels of 16 bits, a frame is 4 bytes, so 600 bytes give 150 frames. A trailing
      // partial frame is dropped.
      recording->FFrames = available / (channels * bits / 8);
      recording->FDevice = std::move(device);
      return recording;
    }
    // Chunk bodies are padded to an even length, so a 5-byte chunk is followed by the next header
    // 6 bytes later.
    at = body + size + (size & 1);
  }
  return fail(haveFormat ? QStringLiteral("the WAV file has no samples")
                         : QStringLiteral("the WAV file has no format block"));
}

std::unique_ptr<TWavRecording> TWavRecording::OpenFile(const QByteArray& nativePath, QString& error) {
  auto file = std::make_unique<QFile>();
  // The decoded name is used only in error messages.
  const QString shown = QFile::decodeName(nativePath);
#ifdef Q_OS_UNIX
  // Opened by its bytes: a name that is not UTF-8 would not survive a QString.
  const int fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC);
  // On Unix a directory can be opened read-only, so it is refused here before any read is tried.
  struct stat info {};
  if (fd >= 0 && (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode))) {
    ::close(fd);
    error = QStringLiteral("cannot read %1: it is a folder").arg(shown);
    return nullptr;
  }
  // Once QFile has opened it, it owns the descriptor and closes it. Until then, every failure path
  // closes it here.
  if (fd < 0 || !file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    error = QStringLiteral("cannot read %1: %2").arg(shown, QString::fromLocal8Bit(std::strerror(errno)));
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
#else
  file->setFileName(shown);
  if (!file->open(QIODevice::ReadOnly)) {
    error = QStringLiteral("cannot read %1: %2").arg(shown, file->errorString());
    return nullptr;
  }
#endif
  auto recording = Open(std::move(file), error);
  // Open's own message names no file, so the shown name is added in front.
  if (!recording) error = QStringLiteral("%1: %2").arg(shown, error);
  return recording;
}

// Out-of-range requests are clamped rather than refused. With 100 frames, from 90 and count 50
// read 10 frames. The channels array is resized even for zero frames, so the caller always gets
// FChannels vectors.
bool TWavRecording::Read(std::int64_t from, std::int64_t count, std::vector<std::vector<float>>& channels,
                         QString& error) {
  from = std::clamp<std::int64_t>(from, 0, FFrames);
  count = std::clamp<std::int64_t>(count, 0, FFrames - from);
  const int sampleBytes = FBits / 8;
  const std::int64_t frameBytes = std::int64_t{FChannels} * sampleBytes;
  channels.resize(static_cast<std::size_t>(FChannels));
  for (auto& c : channels) c.resize(static_cast<std::size_t>(count));
  if (count == 0) return true;
  if (!FDevice->seek(FDataStart + from * frameBytes)) {
    error = QStringLiteral("cannot read the WAV file: %1").arg(FDevice->errorString());
    return false;
  }
  const QByteArray bytes = FDevice->read(count * frameBytes);
  // A short read is treated as an error, not as partial data.
  if (bytes.size() != count * frameBytes) {
    error = QStringLiteral("cannot read the WAV file: %1").arg(FDevice->errorString());
    return false;
  }
  const char* data = bytes.constData();
  // Frames are interleaved: channel c of frame f starts at f × frameBytes + c × sampleBytes.
  for (std::int64_t f = 0; f < count; ++f)
    for (int c = 0; c < FChannels; ++c)
      channels[static_cast<std::size_t>(c)][static_cast<std::size_t>(f)] =
          SampleAt(data + f * frameBytes + c * sampleBytes, FFormat, FBits);
  return true;
}

// Always presents one channel and always succeeds, with the same clamping as the WAV reader.
bool TBufferRecording::Read(std::int64_t from, std::int64_t count, std::vector<std::vector<float>>& channels,
                            QString&) {
  const auto total = static_cast<std::int64_t>(FBuffer.Samples.size());
  from = std::clamp<std::int64_t>(from, 0, total);
  count = std::clamp<std::int64_t>(count, 0, total - from);
  channels.assign(1, std::vector<float>(FBuffer.Samples.begin() + from, FBuffer.Samples.begin() + from + count));
  return true;
}

// Returns either one channel (at() throws on a bad index) or, for AverageChannels, the
// equal-weight mean of every channel over channel 0's length.
std::vector<float> ListenedSamples(std::vector<std::vector<float>> channels, int channel) {
  if (channel != AverageChannels) return std::move(channels.at(static_cast<std::size_t>(channel)));
  std::vector<float> mono(channels.at(0).size(), 0.0f);
  const auto scale = 1.0f / static_cast<float>(channels.size());
  for (const auto& c : channels)
    for (std::size_t i = 0; i < mono.size(); ++i) mono[i] += c[i] * scale;
  return mono;
}

// A recording with one channel or none answers 0 at once. Otherwise [from, to) is read in blocks
// of 16384 frames. Each channel feeds its own listener and adds to energy and cross-product sums
// with channel 0. A failed read ends the scan early, and the choice is made from what was
// gathered.
int ClearestChannel(TRecording& recording, std::int64_t from, std::int64_t to) {
  if (recording.Channels() <= 1) return 0;
  constexpr std::int64_t Block = 16384;
  std::vector<std::unique_ptr<TNoteListener>> listeners;
  for (int c = 0; c < recording.Channels(); ++c)
    listeners.push_back(std::make_unique<TNoteListener>(recording.SampleRate()));
  std::vector<std::vector<float>> channels;
  QString error;
  // Products with the first channel, for the check that they all carry the same sound.
  std::vector<double> energy(static_cast<std::size_t>(recording.Channels())), product(energy.size());
  for (std::int64_t at = std::max<std::int64_t>(0, from); at < std::min(to, recording.Frames()); at += Block) {
    if (!recording.Read(at, std::min(Block, to - at), channels, error)) break;
    for (std::size_t c = 0; c < channels.size(); ++c)
      for (std::size_t i = 0; i < channels[c].size(); ++i) {
        // Energy is the sum of squares. Product is the sum of each sample times channel 0's
        // sample, so channel 0 always correlates 1 with itself.
        energy[c] += double{channels[c][i]} * channels[c][i];
        product[c] += double{channels[c][i]} * channels[0][i];
      }
    for (std::size_t c = 0; c < channels.size(); ++c) {
      listeners[c]->Feed(at, channels[c].data(), channels[c].size());
      // Only the count of voiced frames is needed.
      if (listeners[c]->Frames().size() > 4096) listeners[c]->Forget(listeners[c]->Frames()[2048].Position);
    }
  }
  // Channels that all carry the same sound in the same polarity, with no delay between
  // them that would comb-filter (correlation with the first at least SameSoundCorrelation),
  // are averaged: nothing cancels, and what only one channel hears counts for less.
  bool same = energy[0] > 0;
  // A silent channel, or one that is an inverted copy of channel 0 (correlation -1), fails the
  // check. Averaging such a channel would weaken or cancel the sound.
  for (std::size_t c = 1; same && c < energy.size(); ++c)
    same = energy[c] > 0 && product[c] / std::sqrt(energy[0] * energy[c]) >= SameSoundCorrelation;
  if (same) return AverageChannels;
  // Frames are counted as they go: the listener keeps the last few thousand only.
  int best = 0;
  // Starting at -1 makes the first channel win when all have zero voiced frames. The strict
  // comparison keeps the lower channel on ties.
  std::int64_t bestVoiced = -1;
  for (int c = 0; c < recording.Channels(); ++c) {
    const std::int64_t voiced = listeners[static_cast<std::size_t>(c)]->VoicedFrames();
    if (voiced > bestVoiced) {
      best = c;
      bestVoiced = voiced;
    }
  }
  return best;
}

namespace {

// Chooses the channel from at most the first ClearestChannelSeconds of audio, then reads every
// frame in one call and reduces it to the chosen samples.
TWavReadResult Whole(std::unique_ptr<TWavRecording> recording, const QString& error) {
  if (!recording) return Bad(error);
  TAudioBuffer audio;
  audio.SampleRate = recording->SampleRate();
  const int channel = ClearestChannel(
      *recording, 0,
      std::min<std::int64_t>(recording->Frames(), std::int64_t{audio.SampleRate} * ClearestChannelSeconds));
  std::vector<std::vector<float>> channels;
  QString readError;
  if (!recording->Read(0, recording->Frames(), channels, readError)) return Bad(readError);
  audio.Samples = ListenedSamples(std::move(channels), channel);
  return {std::move(audio), {}};
}

}  // namespace

TWavReadResult DecodeWav(const QByteArray& bytes) {
  auto buffer = std::make_unique<QBuffer>();
  buffer->setData(bytes);
  // Open is handed an already-open device, so it only has to seek and read.
  buffer->open(QIODevice::ReadOnly);
  QString error;
  auto recording = TWavRecording::Open(std::move(buffer), error);
  return Whole(std::move(recording), error);
}

TWavReadResult ReadWavFile(const QString& path) {
  QString error;
  // OpenFile takes native bytes, so the path is encoded here with Qt's file-name encoding.
  auto recording = TWavRecording::OpenFile(QFile::encodeName(path), error);
  return Whole(std::move(recording), error);
}

// A block size below 1 becomes 1, so the replay loop always advances.
TBufferAudioInput::TBufferAudioInput(TAudioBuffer buffer, int blockSize)
    : FBuffer(std::move(buffer)), FBlockSize(std::max(1, blockSize)) {}

// Runs synchronously: each block is handed to the sink before Start returns. The loop ends early
// once FStopped is set. With 10 samples and blocks of 4, the sink gets blocks at 0, 4 and 8 of
// sizes 4, 4 and 2. The result is always no error.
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
