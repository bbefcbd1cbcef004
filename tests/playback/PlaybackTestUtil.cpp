/*
 * Test helpers for playback: a clock that moves only by hand for the player's scheduler, a log of
 * the player's signals, polling waits, and audio analysis that turns a 16-bit stereo WAV into mono
 * samples and finds the pitch peak near an expected frequency. TManualPlayerClock advances only
 * through AdvanceTo; WaitUntil records a sleeper that WaitUntilIdle watches, so a test can wait
 * until the scheduler sleeps on a future deadline before moving time on. TPlayerLog fills Reports
 * from the player's signals, and WaitForEnd pumps events so those reports arrive.
 */
#include "PlaybackTestUtil.h"

#include "playback/FluidSynthOutput.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <numbers>
#include <thread>

namespace qh {

TPlayInstant TManualPlayerClock::Now() const {
  std::lock_guard lock(FLock);
  return FNow;
}

// Returns at once when manual time has reached the deadline; otherwise it records a sleeper with a
// fresh sequence number, waits on the caller's condition variable for at most 200 µs so the
// scheduler re-reads Now() soon even without a notify, then clears the sleeper.
void TManualPlayerClock::WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                                   TPlayInstant deadline) {
  {
    std::lock_guard own(FLock);
    if (FNow >= deadline) return;
    // Made under the scheduler's lock, with the deadline it has just computed.
    FSleeper = TSleeper{deadline, ++FWaits};
  }
  wake.wait_for(lock, std::chrono::microseconds(200));
  std::lock_guard own(FLock);
  FSleeper.reset();
}

// The max keeps manual time from going backwards: advancing to an earlier instant changes nothing.
void TManualPlayerClock::AdvanceTo(TPlayInstant time) {
  std::lock_guard lock(FLock);
  FNow = std::max(FNow, time);
}

// True only for a sleeper registered after this call began (Since above the count read here) whose
// deadline is still ahead of manual time. For example, with FWaits at 5 on entry, a sleeper
// numbered 5 or one already due does not count; one numbered 6 waiting on a later deadline does.
bool TManualPlayerClock::WaitUntilIdle(int timeoutMs) const {
  const auto deadline = TMidiClock::now() + std::chrono::milliseconds(timeoutMs);
  std::uint64_t since = 0;
  {
    std::lock_guard lock(FLock);
    since = FWaits;
  }
  while (true) {
    {
      std::lock_guard lock(FLock);
      if (FSleeper && FSleeper->Since > since && FSleeper->Deadline > FNow) return true;
    }
    if (TMidiClock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
}

// Each signal becomes one report in arrival order; RunEnded and RunStopped carry NoTag, and only
// NoteStarted fills the sent time.
TPlayerLog::TPlayerLog(TPlayer& player) {
  connect(&player, &TPlayer::NoteStarted, this, [this](TRunId run, int tag, TPlayInstant ideal, TPlayInstant sent) {
    Reports.push_back({Started, run, tag, ideal, sent});
  });
  connect(&player, &TPlayer::NoteEnded, this, [this](TRunId run, int tag, TPlayInstant ideal) {
    Reports.push_back({Ended, run, tag, ideal, {}});
  });
  connect(&player, &TPlayer::RunEnded, this, [this](TRunId run, TPlayInstant ideal) {
    Reports.push_back({RunEnded, run, NoTag, ideal, {}});
  });
  connect(&player, &TPlayer::RunStopped, this, [this](TRunId run) {
    Reports.push_back({RunStopped, run, NoTag, {}, {}});
  });
}

std::vector<TPlayerLog::TReport> TPlayerLog::Of(TRunId run, TKind kind) const {
  std::vector<TReport> result;
  for (const TReport& r : Reports)
    if (r.Run == run && r.Kind == kind) result.push_back(r);
  return result;
}

// Process events so that signals queued from other threads reach the lambdas above; without it
// Reports could never grow inside this loop.
bool TPlayerLog::WaitForEnd(TRunId run, int timeoutMs) {
  const auto deadline = TMidiClock::now() + std::chrono::milliseconds(timeoutMs);
  const auto ended = [this, run] {
    return std::any_of(Reports.begin(), Reports.end(), [run](const TReport& r) {
      return r.Run == run && (r.Kind == RunEnded || r.Kind == RunStopped);
    });
  };
  while (!ended()) {
    if (TMidiClock::now() > deadline) return false;
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

bool WaitForMessages(const TRecordingMidiOutput& recorder, std::size_t count, int timeoutMs) {
  const auto deadline = TMidiClock::now() + std::chrono::milliseconds(timeoutMs);
  while (recorder.Messages().size() < count) {
    if (TMidiClock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

double MillisBetween(TMidiClock::time_point a, TMidiClock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

std::vector<std::uint32_t> Words(const std::vector<TRecordedMidiMessage>& messages) {
  std::vector<std::uint32_t> words;
  for (const auto& m : messages) words.push_back(m.Message);
  return words;
}

// Expects a 44-byte header followed by little-endian 16-bit stereo frames of 4 bytes; a trailing
// partial frame is dropped. The sum of both channels divided by 65536 is their mean scaled into
// [-1, 1), so two samples of 16384 give 0.25.
std::vector<float> WavMonoSamples(const QByteArray& wav) {
  constexpr qsizetype HeaderBytes = 44, FrameBytes = 4;
  std::vector<float> mono;
  const auto sample = [&wav](qsizetype at) {
    return static_cast<std::int16_t>(static_cast<std::uint8_t>(wav[at]) | static_cast<std::uint8_t>(wav[at + 1]) << 8);
  };
  for (qsizetype at = HeaderBytes; at + FrameBytes <= wav.size(); at += FrameBytes)
    mono.push_back((sample(at) + sample(at + 2)) / 65536.0f);
  return mono;
}

// Note 69 is 440 Hz and each semitone is a factor of 2^(1/12), so note 60 gives about 261.63 Hz.
double EqualTemperament(double midiNote) { return 440.0 * std::pow(2.0, (midiNote - 69.0) / 12.0); }

// Positive when the frequency is above the expected one, 100 per semitone: 1200 per octave.
double CentsBetween(double expected, double frequency) { return 1200 * std::log2(frequency / expected); }

namespace {

constexpr std::size_t FftSize = 1 << 16;  // bins of 0.67 Hz at 44.1 kHz

// In-place iterative radix-2 transform; the size must be a power of two. The first loop reorders
// the entries by bit-reversed index, then each pass combines pairs of halves of length len with
// twiddle factor steps of -2π/len.
void Fft(std::vector<std::complex<double>>& a) {
  const std::size_t n = a.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const double angle = -2 * std::numbers::pi / static_cast<double>(len);
    const std::complex<double> step(std::cos(angle), std::sin(angle));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> w(1);
      for (std::size_t k = 0; k < len / 2; ++k, w *= step) {
        const auto u = a[i + k];
        const auto v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
}

}  // namespace

// Up to FftSize samples are Hann-windowed and zero-padded; silence below an RMS of 1e-4 of the
// unwindowed samples gives nullopt. The strongest bin within ±50 cents of the expected frequency
// is refined by a parabola; a peak on the band's edge gives nullopt.
std::optional<double> PeakInBand(std::span<const float> samples, double expected) {
  const std::size_t count = std::min(samples.size(), FftSize);
  // Fewer than two samples would make count - 1 zero in the window below.
  if (count < 2) return std::nullopt;
  double energy = 0;
  std::vector<std::complex<double>> spectrum(FftSize);
  for (std::size_t i = 0; i < count; ++i) {
    const double hann = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / double(count - 1));
    spectrum[i] = samples[i] * hann;
    energy += double(samples[i]) * samples[i];
  }
  constexpr double SilenceRms = 1e-4;
  if (std::sqrt(energy / double(count)) < SilenceRms) return std::nullopt;
  Fft(spectrum);
  const double binHz = double(SynthSampleRate) / FftSize;
  // At 44.1 kHz binHz is about 0.673, so for 440 Hz the band spans about 427.5 to 452.9 Hz, bins
  // 636 to 673.
  const int low = int(std::ceil(expected * std::pow(2.0, -0.5 / 12) / binHz));
  const int high = int(std::floor(expected * std::pow(2.0, 0.5 / 12) / binHz));
  int best = low;
  for (int k = low; k <= high; ++k)
    if (std::abs(spectrum[k]) > std::abs(spectrum[best])) best = k;
  if (best == low || best == high) return std::nullopt;
  // Parabola through the log magnitudes of the peak bin and its neighbours.
  const double a = std::log(std::abs(spectrum[best - 1]));
  const double b = std::log(std::abs(spectrum[best]));
  const double c = std::log(std::abs(spectrum[best + 1]));
  // The vertex of the parabola through the three log magnitudes; with the middle one largest the
  // offset stays within half a bin.
  const double offset = 0.5 * (a - c) / (a - 2 * b + c);
  return (best + offset) * binHz;
}

}  // namespace qh
