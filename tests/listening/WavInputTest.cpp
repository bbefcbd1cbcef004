// The WAV reader: the sample formats recorders write, one channel of several, and the files it refuses.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

#include "listening/AudioInput.h"
#include "tests/common/TestUtil.h"

using namespace qh;

namespace {

// Appends the lowest `bytes` bytes of v in little-endian order and drops any higher bits, so
// Put(b, 0x1234, 2) appends 0x34 and then 0x12.
void Put(QByteArray& b, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Builds a RIFF/WAVE file in memory: the header, an optional chunk, a 16-byte fmt chunk and a data
// chunk whose size matches `data`. The RIFF size field is left at 0. Block align is channels x
// bits / 8, so 16-bit stereo gives 4, and byte rate is rate times that, 176400 at 44100.
QByteArray Wav(int format, int channels, int rate, int bits, const QByteArray& data, bool extraChunk = false) {
  QByteArray b("RIFF");
  Put(b, 0, 4);
  b.append("WAVE");
  if (extraChunk) {
    b.append("LIST");
    Put(b, 3, 4);
    // The chunk declares 3 bytes but 4 are written, because RIFF pads odd-sized chunks to an even
    // length. The reader has to skip that pad byte to find "fmt ".
    b.append("abc\0", 4);  // odd size, padded
  }
  b.append("fmt ");
  Put(b, 16, 4);
  Put(b, static_cast<std::uint32_t>(format), 2);
  Put(b, static_cast<std::uint32_t>(channels), 2);
  Put(b, static_cast<std::uint32_t>(rate), 4);
  Put(b, static_cast<std::uint32_t>(rate * channels * bits / 8), 4);
  Put(b, static_cast<std::uint32_t>(channels * bits / 8), 2);
  Put(b, static_cast<std::uint32_t>(bits), 2);
  b.append("data");
  Put(b, static_cast<std::uint32_t>(data.size()), 4);
  b.append(data);
  return b;
}

}  // namespace

TEST(WavInput, SampleFormatsAreReadAndMixedToMono) {
  QByteArray s16;  // stereo frames (16384, -16384) and (32767, 32767)
  // The cast through uint16_t keeps the 16-bit two's complement pattern, so -16384 is written as
  // 0x00 0xC0. The left channels give 16384 / 32768 = 0.5 and 32767 / 32768. Averaging the first
  // frame would give 0.
  for (int v : {16384, -16384, 32767, 32767}) Put(s16, static_cast<std::uint32_t>(static_cast<std::uint16_t>(v)), 2);
  QByteArray s24;
  // Masking keeps the low three bytes of the two's complement value, so -0x400000 is written as
  // 0xC00000. Against the 24-bit full scale of 0x800000, that reads back as -0.5.
  for (int v : {0x400000, -0x400000}) Put(s24, static_cast<std::uint32_t>(v) & 0xFFFFFF, 3);
  QByteArray f32;
  for (float v : {0.25f, -0.5f}) {
    std::uint32_t u = 0;
    // memcpy moves the float's bit pattern into an integer without breaking aliasing rules, so
    // format 3 data is written as little-endian IEEE floats.
    std::memcpy(&u, &v, 4);
    Put(f32, u, 4);
  }
  QByteArray u8;
  // 8-bit WAV is unsigned with 128 as zero, so 192 gives (192 - 128) / 128 = 0.5 and 64 gives
  // -0.5.
  for (int v : {192, 64}) Put(u8, static_cast<std::uint32_t>(v), 1);

  struct TCase {
    const char* Name;
    QByteArray Bytes;
    int Rate;
    std::vector<float> Samples;
  };
  const TCase cases[] = {
      // Channels that do not carry the same sound are never averaged: of two equally clear
      // ones the first is taken.
      {"16-bit stereo", Wav(1, 2, 44100, 16, s16), 44100, {0.5f, 32767 / 32768.0f}},
      {"24-bit mono, other chunk first", Wav(1, 1, 48000, 24, s24, true), 48000, {0.5f, -0.5f}},
      {"float mono", Wav(3, 1, 22050, 32, f32), 22050, {0.25f, -0.5f}},
      {"8-bit mono", Wav(1, 1, 8000, 8, u8), 8000, {0.5f, -0.5f}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TWavReadResult r = DecodeWav(c.Bytes);
    ASSERT_TRUE(r.Audio) << r.Error.toStdString();
    EXPECT_EQ(r.Audio->SampleRate, c.Rate);
    ASSERT_EQ(r.Audio->Samples.size(), c.Samples.size());
    for (std::size_t i = 0; i < c.Samples.size(); ++i) EXPECT_FLOAT_EQ(r.Audio->Samples[i], c.Samples[i]);
  }
}

TEST(WavInput, BadFilesAreRefusedWithOneLine) {
  // The data is four zero bytes, so each case below is a well-formed file except for the one
  // header field it changes.
  QByteArray odd;
  Put(odd, 0, 4);
  // The fmt body runs from byte 20 to byte 36, so cutting at 30 ends the file in the middle of it.
  const QByteArray cut = Wav(1, 1, 44100, 16, QByteArray(100, '\0')).left(30);
  const QByteArray cases[] = {
      QByteArray(),
      QByteArray("RIFF\0\0\0\0AVI LIST"),
      Wav(2, 1, 44100, 4, odd) /* ADPCM */,
      Wav(1, 1, 44100, 12, odd),
      Wav(1, 1, 4000, 16, odd),
      Wav(1, 0, 44100, 16, odd),
      cut,
  };
  for (const QByteArray& bytes : cases) {
    const TWavReadResult r = DecodeWav(bytes);
    EXPECT_FALSE(r.Audio);
    EXPECT_FALSE(r.Error.isEmpty());
    // A refusal must give one non-empty line of text and no audio.
    EXPECT_FALSE(r.Error.contains(u'\n'));
  }
  // A data block that claims more than the file holds gives what is there, whole frames only.
  QByteArray shortData = Wav(1, 2, 44100, 16, QByteArray(10, '\0'));
  // Ten bytes of 16-bit stereo are two whole 4-byte frames plus two bytes. With one byte dropped,
  // 9 bytes remain, which still hold two whole frames, giving two mono samples.
  const TWavReadResult r = DecodeWav(shortData.left(shortData.size() - 1));
  ASSERT_TRUE(r.Audio);
  EXPECT_EQ(r.Audio->Samples.size(), 2u);

  const TWavReadResult missing = ReadWavFile(QStringLiteral("/nonexistent/take.wav"));
  EXPECT_FALSE(missing.Audio);
  // The error for a file that cannot be opened names that file.
  EXPECT_TRUE(missing.Error.contains("take.wav"));
}

TEST(WavInput, BufferInputDeliversPositionedBlocksAndStops) {
  TAudioBuffer buffer;
  buffer.Samples.resize(10);
  for (int i = 0; i < 10; ++i) buffer.Samples[static_cast<std::size_t>(i)] = static_cast<float>(i);
  // Blocks of 4 over 10 samples start at 0, 4 and 8, and the last block holds only 2 samples.
  TBufferAudioInput input(buffer, 4);
  std::vector<std::int64_t> positions;
  std::vector<float> all;
  EXPECT_FALSE(input.Start([&](const TAudioBlock& b) {
    positions.push_back(b.Position);
    all.insert(all.end(), b.Samples.begin(), b.Samples.end());
  }));
  // These results are checked right after Start returns, so the whole buffer is delivered within
  // the call.
  EXPECT_EQ(positions, (std::vector<std::int64_t>{0, 4, 8}));
  EXPECT_EQ(all, buffer.Samples);
  positions.clear();
  input.Start([&](const TAudioBlock& b) {
    positions.push_back(b.Position);
    // Stop called from inside the callback ends delivery after the current block.
    input.Stop();
  });
  EXPECT_EQ(positions, std::vector<std::int64_t>{0});
}

// A file whose name is not UTF-8 is opened by its bytes; a folder is refused.
TEST(WavInput, FileNamesThatAreNotUtf8AreOpened) {
  QTemporaryDir dir;
  // The bytes 0xFF and 0xFE never occur in UTF-8, so the name is passed as raw bytes both to fopen
  // and to OpenFile.
  const QByteArray name = QFile::encodeName(dir.path()) + "/take-\xff\xfe.wav";
  // 8 bytes of 16-bit mono are the 4 frames that Frames() must report.
  const QByteArray bytes = Wav(1, 1, 44100, 16, QByteArray(8, '\0'));
  FILE* file = std::fopen(name.constData(), "wb");
  ASSERT_TRUE(file);
  ASSERT_EQ(std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), file),
            static_cast<std::size_t>(bytes.size()));
  std::fclose(file);
  QString error;
  const auto recording = TWavRecording::OpenFile(name, error);
  ASSERT_TRUE(recording) << error.toStdString();
  EXPECT_EQ(recording->Frames(), 4);
  EXPECT_FALSE(TWavRecording::OpenFile(QFile::encodeName(dir.path()), error));
  EXPECT_TRUE(error.contains("folder")) << error.toStdString();
}
