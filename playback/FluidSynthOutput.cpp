#include "playback/FluidSynthOutput.h"
#include "playback/PulseAudioStream.h"
#include "playback/SoundLog.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace qh {

Q_LOGGING_CATEGORY(lcSynth, "qh.sound", QtWarningMsg)

namespace {

// The priority FluidSynth asks for its audio thread (real-time, SCHED_FIFO); where the system
// refuses it the thread runs at the normal priority and FluidSynth only logs it.
constexpr int AudioRealtimePriority = 70;
// How early timed messages should come.
constexpr std::chrono::milliseconds TimedLookAhead{250};
// How long after the last timed message the own stream keeps its deep buffer.
constexpr std::chrono::seconds TimedQuiet{10};
// How much earlier than the own stream's latency timed messages come at the least.
constexpr std::chrono::milliseconds StreamMargin{50};
// The synthesizer renders in blocks of this many frames; a message takes effect at a block's
// start.
constexpr int SynthBlockFrames = 64;
// The callbacks the tie between the sample clock and the steady clock is taken from: those of
// the last half second (dozens of periods, of which at least one comes on time).
constexpr std::chrono::milliseconds TieWindow{500};
// Audio drivers to try, in order. Debian's FluidSynth has no PipeWire driver; PipeWire
// desktops serve the PulseAudio protocol through pipewire-pulse.
const char* const AudioDrivers[] = {"pulseaudio", "alsa", "coreaudio", "wasapi", "dsound"};

// FluidSynth prints its diagnostics unless told otherwise; the program keeps quiet and
// leaves them to the "qh.sound" logging category.
void RouteFluidLog(int level, const char* message, void*) {
  if (level <= FLUID_ERR) qCInfo(lcSynth, "%s", message);
  else qCDebug(lcSynth, "%s", message);
}

void RouteFluidLogOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    RouteSoundLibraryMessages();
    for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level)
      fluid_set_log_function(level, RouteFluidLog, nullptr);
  });
}

// Rank of a SoundFont by its file name: MuseScore_General is in tune over the whole
// harmonica range, FluidR3_GM's harmonica drifts above c4, TimGM6mb's is about 30 cents flat
// in the middle of the range. A font the user put in module/ under another name comes before
// the one known to be out of tune.
int SoundFontRank(const QString& fileName) {
  const QString name = fileName.toLower();
  if (name.startsWith(QLatin1String("musescore_general"))) return 0;
  if (name.startsWith(QLatin1String("fluidr3"))) return 1;
  if (name.startsWith(QLatin1String("timgm6mb"))) return 3;
  if (name.startsWith(QLatin1String("default-gm"))) return 4;  // an alias, often of TimGM6mb
  return 2;
}

// The .sf2/.sf3 files of one folder, best first.
QStringList SoundFontsIn(const QString& folder) {
  QDir dir(folder);
  if (!dir.exists()) return {};
  QFileInfoList files = dir.entryInfoList({QStringLiteral("*.sf2"), QStringLiteral("*.sf3")},
                                          QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
  std::stable_sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
    return SoundFontRank(a.fileName()) < SoundFontRank(b.fileName());
  });
  QStringList paths;
  for (const QFileInfo& f : files) paths << f.absoluteFilePath();
  return paths;
}

void DispatchShortMsg(fluid_synth_t* synth, std::uint32_t message) {
  const int status = static_cast<int>(message & 0xFF);
  const int data1 = static_cast<int>((message >> 8) & 0x7F);
  const int data2 = static_cast<int>((message >> 16) & 0x7F);
  const int channel = status & 0x0F;
  switch (status & 0xF0) {
    case 0x80: fluid_synth_noteoff(synth, channel, data1); break;
    case 0x90:
      if (data2 == 0) fluid_synth_noteoff(synth, channel, data1);
      else fluid_synth_noteon(synth, channel, data1, data2);
      break;
    case 0xB0: fluid_synth_cc(synth, channel, data1, data2); break;
    case 0xC0: fluid_synth_program_change(synth, channel, data1); break;
    case 0xE0: fluid_synth_pitch_bend(synth, channel, data1 | (data2 << 7)); break;
    default: break;  // aftertouch and system messages are not used
  }
}

}  // namespace

QStringList SoundFontCandidates(const QString& programFolder) {
  QStringList result;
  if (!programFolder.isEmpty()) result << SoundFontsIn(programFolder + QStringLiteral("/module"));

  // The usual system places: /usr/share/sounds/sf3 and sf2 (Debian), soundfonts folders,
  // and the same under every generic data folder of this platform.
  QStringList roots = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
  for (const char* fixed : {"/usr/share", "/usr/local/share"})
    if (!roots.contains(QLatin1String(fixed))) roots << QLatin1String(fixed);
  QStringList systemFonts;
  for (const QString& root : roots)
    for (const char* sub : {"/sounds/sf3", "/sounds/sf2", "/soundfonts"})
      systemFonts << SoundFontsIn(root + QLatin1String(sub));
  std::stable_sort(systemFonts.begin(), systemFonts.end(), [](const QString& a, const QString& b) {
    return SoundFontRank(QFileInfo(a).fileName()) < SoundFontRank(QFileInfo(b).fileName());
  });
  for (const QString& path : systemFonts)
    if (!result.contains(path)) result << path;
  return result;
}

std::unique_ptr<TFluidSynth> CreateProgramSynth(const QString& programFolder) {
  for (const QString& soundFont : SoundFontCandidates(programFolder))
    if (auto synth = TFluidSynth::Create(soundFont)) return synth;
  return nullptr;
}

// ---------------------------------------------------------------- TFluidSynth

std::unique_ptr<TFluidSynth> TFluidSynth::Create(const QString& soundFontPath, QString* error) {
  RouteFluidLogOnce();
  std::unique_ptr<TFluidSynth> result(new TFluidSynth);
  result->FSettings = new_fluid_settings();
  if (!result->FSettings) {
    if (error) *error = QStringLiteral("FluidSynth settings could not be created");
    return nullptr;
  }
  fluid_settings_setnum(result->FSettings, "synth.sample-rate", SynthSampleRate);
  // Load a preset's samples only when a channel selects it: ready in tens of milliseconds
  // instead of seconds for a full General MIDI font.
  fluid_settings_setint(result->FSettings, "synth.dynamic-sample-loading", 1);
  fluid_settings_setnum(result->FSettings, "synth.gain", CalibratedSynthGain);
  result->FSynth = new_fluid_synth(result->FSettings);
  if (!result->FSynth) {
    if (error) *error = QStringLiteral("FluidSynth synthesizer could not be created");
    return nullptr;
  }
  // Channels get their presets from the program changes the program sends; selecting the
  // default piano on all sixteen channels here would load its samples (seconds) for nothing.
  constexpr int KeepChannelPresets = 0;
  if (soundFontPath.isEmpty() || fluid_synth_sfload(result->FSynth, QFile::encodeName(soundFontPath).constData(),
                                                    KeepChannelPresets) == FLUID_FAILED) {
    if (error) *error = QStringLiteral("SoundFont could not be loaded: %1").arg(soundFontPath);
    return nullptr;
  }
  result->FSoundFont = soundFontPath;
  return result;
}

TFluidSynth::~TFluidSynth() {
  if (FSynth) delete_fluid_synth(FSynth);
  if (FSettings) delete_fluid_settings(FSettings);
}

void TFluidSynth::ShortMsg(std::uint32_t message) { DispatchShortMsg(FSynth, message); }

void TFluidSynth::SetVolume(double level) {
  fluid_synth_set_gain(FSynth, static_cast<float>(CalibratedSynthGain * std::max(0.0, level)));
}

void TFluidSynth::WriteFloat(int frames, float* left, float* right) {
  fluid_synth_write_float(FSynth, frames, left, 0, 1, right, 0, 1);
}

void TFluidSynth::WriteS16(int frames, std::int16_t* interleavedStereo) {
  fluid_synth_write_s16(FSynth, frames, interleavedStereo, 0, 2, interleavedStereo, 1, 2);
}

// ---------------------------------------------------------------- TFluidSynthOutput

std::shared_ptr<TFluidSynthOutput> TFluidSynthOutput::Open(const QString& soundFontPath, QString* error) {
  auto synth = TFluidSynth::Create(soundFontPath, error);
  return synth ? Open(std::move(synth), error) : nullptr;
}

// The timed messages waiting for their instant, and the tie between the sample clock and the
// steady clock. Shared by the threads that hand messages over and the audio callback.
struct TFluidSynthOutput::TSchedule {
  struct TTimed {
    std::uint32_t Message;
    std::uint64_t Source;
  };
  struct TTie {
    TMidiClock::time_point At;
    double Offset;
  };
  std::mutex Lock;                                        // over Waiting only; the rest belongs to the audio thread
  TMidiClock::time_point LastTimed;                       // when a timed message last waited
  std::multimap<TMidiClock::time_point, TTimed> Waiting;  // by instant; one instant in the order handed over
  std::int64_t Rendered = 0;                              // frames rendered so far
  const TMidiClock::time_point Epoch = TMidiClock::now();
  std::deque<TTie> Ties;  // the callbacks of the last TieWindow, oldest first
  double Offset = 0;      // the frame rendered at Epoch, as the callbacks tell

  static double Seconds(TMidiClock::duration d) { return std::chrono::duration<double>(d).count(); }

  // The instant of the steady clock a frame belongs to: when it is heard (the own stream) or
  // when a callback on time starts rendering it (FluidSynth's driver).
  TMidiClock::time_point InstantOf(std::int64_t frame) const {
    return Epoch + std::chrono::duration_cast<TMidiClock::duration>(
                       std::chrono::duration<double>((static_cast<double>(frame) - Offset) / SynthSampleRate));
  }

  // At a buffer of the program's own stream: the server tells when its first frame is heard.
  // Its reports scatter by a few frames while the sound's clock only drifts slowly, so the
  // tie is their running average over HeardSmoothing; a step larger than HeardStep (the
  // stream ran dry and waited) is taken at once.
  void TieHeard(const TStreamTie& tie) {
    const double offset = static_cast<double>(Rendered) - (Seconds(tie.Now - Epoch) + tie.HeardAfter) * SynthSampleRate;
    if (!Heard || std::abs(offset - Offset) > Seconds(HeardStep) * SynthSampleRate) {
      Offset = offset;
    } else {
      const double weight = std::min(1.0, Seconds(tie.Now - LastHeard) / Seconds(HeardSmoothing));
      Offset += (offset - Offset) * weight;
    }
    Heard = true;
    LastHeard = tie.Now;
  }
  static constexpr std::chrono::milliseconds HeardStep{8};
  static constexpr std::chrono::seconds HeardSmoothing{10};
  bool Heard = false;  // tied to the server's report at least once
  TMidiClock::time_point LastHeard;

  // At a callback's start of FluidSynth's driver: the frames rendered ahead of the steady
  // clock now. A callback that woke late shows fewer, so the tie is the most of the last
  // TieWindow; it follows the sound's own clock when that drifts or skips (the server waited
  // for a late buffer).
  void Tie(TMidiClock::time_point now) {
    const double offset = static_cast<double>(Rendered) - Seconds(now - Epoch) * SynthSampleRate;
    while (!Ties.empty() && (now - Ties.front().At > TieWindow || Ties.front().Offset <= offset)) Ties.pop_front();
    while (!Ties.empty() && Ties.back().Offset <= offset) Ties.pop_back();
    Ties.push_back({now, offset});
    Offset = Ties.front().Offset;
  }
};

int TFluidSynthOutput::Render(void* data, int len, int, float*[], int nout, float* out[]) {
  auto* self = static_cast<TFluidSynthOutput*>(data);
  if (nout < 2) return FLUID_FAILED;
  self->FSchedule->Tie(TMidiClock::now());
  self->RenderTimed(len, out[0], out[1]);
  return FLUID_OK;
}

bool TFluidSynthOutput::RenderStream(int len, float* left, float* right, const std::optional<TStreamTie>& tie) {
  if (tie) FSchedule->TieHeard(*tie);
  RenderTimed(len, left, right);
  // Timed sound is coming while messages wait, and for a while after the last (a pause in
  // mode two may hand nothing over for a measure).
  const TMidiClock::time_point now = TMidiClock::now();
  std::unique_lock lock(FSchedule->Lock, std::try_to_lock);
  if (!lock.owns_lock() || !FSchedule->Waiting.empty()) FSchedule->LastTimed = now;
  return now - FSchedule->LastTimed < TimedQuiet;
}

void TFluidSynthOutput::RenderTimed(int len, float* left, float* right) {
  TSchedule& schedule = *FSchedule;
  std::vector<std::uint32_t> due;
  // The synthesizer renders whole blocks of its own, counted from its first frame, and a
  // message takes effect at the start of the next one it renders: so the buffer is rendered
  // in pieces that end on those blocks (a server asks for any number of frames), and the
  // messages go in at a block's start.
  for (int at = 0; at < len;) {
    const std::int64_t frame = schedule.Rendered;
    const int intoBlock = static_cast<int>(frame % SynthBlockFrames);
    const int frames = std::min(SynthBlockFrames - intoBlock, len - at);
    if (intoBlock == 0) {
      // Every message whose instant is nearer this block's start than the next one's. The
      // audio never waits for a thread that holds the queue and was put aside by a busy
      // machine: the messages then go at the next block (they came a look-ahead early).
      std::unique_lock lock(schedule.Lock, std::try_to_lock);
      if (lock.owns_lock()) {
        const TMidiClock::time_point limit = schedule.InstantOf(frame + SynthBlockFrames / 2);
        auto it = schedule.Waiting.begin();
        for (; it != schedule.Waiting.end() && it->first < limit; ++it) due.push_back(it->second.Message);
        schedule.Waiting.erase(schedule.Waiting.begin(), it);
      }
    }
    for (std::uint32_t message : due) DispatchShortMsg(FSynth->Synth(), message);
    due.clear();
    FSynth->WriteFloat(frames, left + at, right + at);
    at += frames;
    schedule.Rendered += frames;
  }
}

TFluidSynthOutput::TFluidSynthOutput() : FSchedule(std::make_unique<TSchedule>()) {}

std::shared_ptr<TFluidSynthOutput> TFluidSynthOutput::Open(std::unique_ptr<TFluidSynth> synth, QString* error,
                                                           const TLiveAudio& audio) {
  if (!synth) return nullptr;
  fluid_settings_t* settings = synth->Settings();
  fluid_settings_setint(settings, "audio.period-size", audio.PeriodSize);
  fluid_settings_setint(settings, "audio.periods", audio.Periods);
  fluid_settings_setint(settings, "audio.realtime-prio", AudioRealtimePriority);
  // Otherwise the PulseAudio server picks a buffer near 100 ms.
  fluid_settings_setint(settings, "audio.pulseaudio.adjust-latency", 0);
  std::shared_ptr<TFluidSynthOutput> output(new TFluidSynthOutput);
  output->FAudio = audio;
  output->FSynth = std::move(synth);
  output->FSoundFont = output->FSynth->SoundFont();
  // The program's own stream on the sound server first: it tells when each frame is heard.
  if (audio.Timed && audio.StreamBuffer.count() > 0) {
    TFluidSynthOutput* self = output.get();
    QString streamError;
    output->FStream = TPulseAudioStream::Open(
        QStringLiteral("Quibra Harmonica"), SynthSampleRate,
        {.Deep = audio.StreamBuffer,
         .Shallow = audio.IdleStreamBuffer.count() > 0 ? std::min(audio.IdleStreamBuffer, audio.StreamBuffer)
                                                       : audio.StreamBuffer},
        [self](int frames, float* left, float* right, const std::optional<TStreamTie>& tie) {
          return self->RenderStream(frames, left, right, tie);
        },
        &streamError);
    if (output->FStream) {
      output->FTimed = true;
      output->FDriverName = QStringLiteral("PulseAudio stream");
      return output;
    }
    qCInfo(lcSynth, "%s", qPrintable(streamError));
  }
  // A driver that renders through the callback first; one that pulls the synthesizer itself
  // (the messages then play when they arrive) only where no driver takes a callback.
  for (const bool timed : {true, false})
    for (const char* driverName : AudioDrivers) {
      if (timed && !audio.Timed) continue;
      if (fluid_settings_setstr(settings, "audio.driver", driverName) == FLUID_FAILED) continue;
      fluid_audio_driver_t* driver = timed ? new_fluid_audio_driver2(settings, &Render, output.get())
                                           : new_fluid_audio_driver(settings, output->FSynth->Synth());
      if (!driver) continue;
      output->FDriver = driver;
      output->FTimed = timed;
      output->FDriverName = QLatin1String(driverName);
      return output;
    }
  if (error) *error = QStringLiteral("no audio output could be opened");
  return nullptr;
}

TFluidSynthOutput::~TFluidSynthOutput() { Close(); }

QString TFluidSynthOutput::Description() const {
  return QStringLiteral("FluidSynth (%1): %2").arg(FDriverName, FSoundFont);
}

std::chrono::microseconds TFluidSynthOutput::LookAhead() const {
  if (!FTimed) return {};
  // The own stream places each message where it is heard at its instant, so it must come
  // before the frame rendered now is heard.
  if (FStream) return std::max<std::chrono::microseconds>(TimedLookAhead, FStream->Latency() + StreamMargin);
  return TimedLookAhead;
}

std::chrono::microseconds TFluidSynthOutput::ImmediateLatency() const {
  return FStream ? FStream->Latency() : Latency();
}

std::chrono::microseconds TFluidSynthOutput::Latency() const {
  if (FStream) return {};  // heard at their instants (LookAhead keeps them early enough)
  const std::int64_t frames =
      FDriverName == QLatin1String("pulseaudio") ? FAudio.PeriodSize : std::int64_t{FAudio.Periods} * FAudio.PeriodSize;
  return std::chrono::microseconds(frames * 1000000 / SynthSampleRate);
}

void TFluidSynthOutput::DoShortMsg(std::uint32_t message) { FSynth->ShortMsg(message); }

void TFluidSynthOutput::DoShortMsgAt(std::uint32_t message, TMidiClock::time_point due, std::uint64_t source) {
  if (!FTimed) {
    FSynth->ShortMsg(message);
    return;
  }
  std::lock_guard lock(FSchedule->Lock);
  FSchedule->Waiting.emplace(due, TSchedule::TTimed{message, source});
}

void TFluidSynthOutput::DoWithdraw(std::uint64_t source, TMidiClock::time_point from) {
  std::lock_guard lock(FSchedule->Lock);
  std::erase_if(FSchedule->Waiting,
                [&](const auto& entry) { return entry.second.Source == source && entry.first >= from; });
}

void TFluidSynthOutput::DoSetVolume(double level) { FSynth->SetVolume(level); }

void TFluidSynthOutput::DoClose() {
  // The stream and the driver pull audio from the synthesizer, so they go first.
  FStream.reset();
  if (FDriver) delete_fluid_audio_driver(FDriver);
  FDriver = nullptr;
  FSynth.reset();
}

}  // namespace qh
