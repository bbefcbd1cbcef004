#include "listening/MicrophoneInput.h"

#include "listening/NoteListener.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QCoreApplication>
#include <QMediaDevices>

#include <cstring>

namespace qh {

QString NoMicrophoneText() {
  return QCoreApplication::translate("qh::TMicrophoneInput", "没有找到麦克风，听音模式未打开");
}

namespace {

// The analysis works best at the synthesizer's rate; a device that will not give it mono
// float samples is taken in its own preferred format and converted here.
constexpr int PreferredRate = 44100;
// The buffer asked of the device, in analysis hops: three are 17 ms at 44.1 kHz. With the
// 50 ms Qt chooses by itself the live pitch shows up to 111 ms after a note's onset
// (bench_listening, DisplayDelay); with three hops within 73 ms, at the same cost per second.
constexpr int BlockHops = 3;

float ConvertSample(const char* p, QAudioFormat::SampleFormat format) {
  switch (format) {
    case QAudioFormat::UInt8: return (static_cast<std::uint8_t>(*p) - 128) / 128.0f;
    case QAudioFormat::Int16: {
      std::int16_t v = 0;
      std::memcpy(&v, p, sizeof v);
      return v / 32768.0f;
    }
    case QAudioFormat::Int32: {
      std::int32_t v = 0;
      std::memcpy(&v, p, sizeof v);
      return static_cast<float>(v / 2147483648.0);
    }
    case QAudioFormat::Float: {
      float v = 0;
      std::memcpy(&v, p, sizeof v);
      return v;
    }
    default: return 0.0f;
  }
}

}  // namespace

TMicrophoneInput::TMicrophoneInput(QObject* parent) : QObject(parent) {}

TMicrophoneInput::~TMicrophoneInput() { Stop(); }

bool TMicrophoneInput::HasMicrophone() { return !QMediaDevices::audioInputs().isEmpty(); }

std::optional<QString> TMicrophoneInput::Start(TAudioSink sink) {
  Stop();
  const QAudioDevice device = QMediaDevices::defaultAudioInput();
  if (device.isNull() || !HasMicrophone()) return NoMicrophoneText();
  QAudioFormat format;
  format.setSampleRate(PreferredRate);
  format.setChannelCount(1);
  format.setSampleFormat(QAudioFormat::Float);
  if (!device.isFormatSupported(format)) format = device.preferredFormat();
  if (format.sampleFormat() == QAudioFormat::Unknown || format.channelCount() < 1 ||
      format.sampleRate() < MinListeningRate || format.sampleRate() > MaxListeningRate)
    return NoMicrophoneText();

  FSource = std::make_unique<QAudioSource>(device, format);
  FSource->setBufferSize(format.bytesForFrames(BlockHops * AnalysisHop(format.sampleRate())));
  FSampleRate = format.sampleRate();
  FChannels = format.channelCount();
  FSampleFormat = format.sampleFormat();
  FPosition = 0;
  FPending.clear();
  FSink = std::move(sink);
  FDevice = FSource->start();
  // Without a sound server start fails with an error and no state change: look at once.
  if (!FDevice || FSource->error() != QAudio::NoError) {
    FSource.reset();
    FDevice = nullptr;
    FSink = nullptr;
    return NoMicrophoneText();
  }
  connect(FDevice, &QIODevice::readyRead, this, &TMicrophoneInput::ReadAvailable);
  return std::nullopt;
}

void TMicrophoneInput::Stop() {
  if (FDevice) disconnect(FDevice, nullptr, this, nullptr);
  if (FSource) FSource->stop();
  FSource.reset();
  FDevice = nullptr;
  FSink = nullptr;
}

void TMicrophoneInput::ReadAvailable() {
  if (!FDevice || !FSink) return;
  FPending += FDevice->readAll();
  const auto sampleFormat = static_cast<QAudioFormat::SampleFormat>(FSampleFormat);
  QAudioFormat probe;
  probe.setSampleFormat(sampleFormat);
  const int sampleBytes = probe.bytesPerSample();
  const int frameBytes = sampleBytes * FChannels;
  if (frameBytes <= 0) return;
  const qsizetype frames = FPending.size() / frameBytes;
  if (frames == 0) return;
  TAudioBlock block;
  block.Position = FPosition;
  block.Samples.resize(static_cast<std::size_t>(frames));
  const char* data = FPending.constData();
  for (qsizetype f = 0; f < frames; ++f) {
    float sum = 0;
    for (int c = 0; c < FChannels; ++c) sum += ConvertSample(data + f * frameBytes + c * sampleBytes, sampleFormat);
    block.Samples[static_cast<std::size_t>(f)] = sum / static_cast<float>(FChannels);
  }
  FPending.remove(0, frames * frameBytes);
  FPosition += frames;
  FSink(block);
}

}  // namespace qh
