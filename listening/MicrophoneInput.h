// The microphone as an audio input: Qt Multimedia's QAudioSource in push mode. On Linux
// Qt reaches the microphone through PulseAudio (served by pipewire-pulse on current
// desktops); without a server or a capture device there is no input to open, and Start
// says so at once instead of waiting for a state change that never comes. The device is
// asked for a buffer of three analysis hops (17 ms at 44.1 kHz), so that blocks come about
// that often and the live pitch shows soon after a note begins.
#pragma once

#include "listening/AudioInput.h"

#include <QObject>
#include <QString>
#include <QStringView>

#include <memory>

class QAudioSource;
class QIODevice;

namespace qh {

// The status bar's text when listening cannot start for want of a microphone.
QString NoMicrophoneText();

// Lives on the thread whose event loop delivers its blocks (the sink is called there).
class TMicrophoneInput final : public QObject, public TAudioInput {
  Q_OBJECT

 public:
  explicit TMicrophoneInput(QObject* parent = nullptr);
  ~TMicrophoneInput() override;

  // True when the system lists at least one capture device.
  static bool HasMicrophone();

  int SampleRate() const override { return FSampleRate; }
  // Opens the default capture device; NoMicrophoneText when there is none or it cannot start.
  std::optional<QString> Start(TAudioSink sink) override;
  void Stop() override;

 private:
  void ReadAvailable();

  std::unique_ptr<QAudioSource> FSource;
  QIODevice* FDevice = nullptr;  // owned by FSource
  TAudioSink FSink;
  int FSampleRate = 44100;
  int FChannels = 1;
  int FSampleFormat = 0;
  std::int64_t FPosition = 0;
  QByteArray FPending;  // bytes of a frame cut between two reads
};

}  // namespace qh
