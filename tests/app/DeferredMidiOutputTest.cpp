/*
 * Exercises TDeferredMidiOutput, which takes MIDI calls before a synthesizer exists and passes
 * them on once one is attached with Attach. Before Attach, notes are dropped, while each channel's
 * last program change and the last volume are kept and replayed at Attach. Look-ahead and latency
 * read zero until a synthesizer supplies its own. After CloseMidiOut nothing reaches the
 * synthesizer, and one attached later is closed at once.
 */
#include <gtest/gtest.h>

#include "app/DeferredMidiOutput.h"

#include <optional>
#include <utility>
#include <vector>

using namespace qh;

namespace {

// Keeps only the packed messages, so a whole sequence can be compared with one EXPECT_EQ.
std::vector<std::uint32_t> Sent(const TRecordingMidiOutput& output) {
  std::vector<std::uint32_t> messages;
  for (const TRecordedMidiMessage& message : output.Messages()) messages.push_back(message.Message);
  return messages;
}

}  // namespace

TEST(DeferredMidiOutput, NotesBeforeTheSynthesizerIsReadyAreSilentButTheVoicesAreKept) {
  auto deferred = std::make_shared<TDeferredMidiOutput>();
  TMidiOutHandle handle = deferred;
  MidiProgramChange(handle, 1, 115);
  MidiProgramChange(handle, 0, 40);
  MidiProgramChange(handle, 0, 22);                           // the later voice of a channel wins
  handle->ShortMsg(PackShortMsg(NoteOnStatus + 2, 60, 127));  // silent: nothing to play it on yet
  EXPECT_TRUE(deferred->IsSilent());

  auto synth = std::make_shared<TRecordingMidiOutput>();
  deferred->Attach(synth);
  // One change per channel in channel order: 0xC0 with 22 (40 was overwritten) comes before 0xC1,
  // though channel 1 was set first; the earlier note on channel 2 is not replayed.
  EXPECT_EQ(Sent(*synth), (std::vector<std::uint32_t>{PackShortMsg(0xC0, 22, 0), PackShortMsg(0xC1, 115, 0)}));
  handle->ShortMsg(PackShortMsg(NoteOnStatus + 2, 62, 127));
  // NoteOnStatus + 2 packs as status 0x92, a note-on on channel 2.
  EXPECT_EQ(Sent(*synth).back(), PackShortMsg(0x92, 62, 127));

  CloseMidiOut(handle);
  EXPECT_TRUE(synth->IsClosed());
  handle->ShortMsg(PackShortMsg(NoteOnStatus + 2, 64, 127));
  // Three: the two replayed program changes and note 62; note 64 after the close is not forwarded.
  EXPECT_EQ(Sent(*synth).size(), 3u);
}

TEST(DeferredMidiOutput, ASynthesizerThatArrivesAfterTheCloseIsClosedAtOnce) {
  auto deferred = std::make_shared<TDeferredMidiOutput>();
  MidiProgramChange(deferred, 0, 22);
  CloseMidiOut(deferred);
  auto synth = std::make_shared<TRecordingMidiOutput>();
  deferred->Attach(synth);
  // The kept program change of channel 0 is not replayed either: the synthesizer is closed without
  // any message.
  EXPECT_TRUE(synth->IsClosed());
  EXPECT_TRUE(Sent(*synth).empty());
}

namespace {

// A synthesizer with a clock of its own, as the live output: it keeps the timed messages,
// what was withdrawn and its volume.
class TTimedSynth final : public TMidiOutput {
 public:
  QString Description() const override { return QStringLiteral("timed"); }
  // Fixed, distinct values let the test see the deferred output report the synthesizer's own
  // figures after Attach.
  std::chrono::microseconds LookAhead() const override { return std::chrono::milliseconds(250); }
  std::chrono::microseconds Latency() const override { return std::chrono::milliseconds(93); }
  std::vector<std::pair<std::uint32_t, std::uint64_t>> Timed;
  std::vector<std::uint64_t> Withdrawn;
  std::optional<double> Volume;

 protected:
  // Untimed messages are ignored; this synthesizer records only timed ones.
  void DoShortMsg(std::uint32_t) override {}
  void DoShortMsgAt(std::uint32_t message, TMidiClock::time_point, std::uint64_t source) override {
    Timed.emplace_back(message, source);
  }
  void DoWithdraw(std::uint64_t source, TMidiClock::time_point) override { Withdrawn.push_back(source); }
  void DoSetVolume(double level) override { Volume = level; }
};

}  // namespace

TEST(DeferredMidiOutput, TheVolumeAndTheTimedSendingReachTheSynthesizerOnceAttached) {
  auto deferred = std::make_shared<TDeferredMidiOutput>();
  // Before the synthesizer: no look-ahead (each message comes at its instant), nothing heard.
  EXPECT_EQ(deferred->LookAhead(), std::chrono::microseconds{});
  EXPECT_EQ(deferred->Latency(), std::chrono::microseconds{});
  deferred->SetVolume(0.5);
  deferred->SetVolume(0.25);  // the last volume wins
  // Source 7 is sent before Attach and is dropped, as the later check on Timed shows.
  deferred->ShortMsgAt(PackShortMsg(NoteOnStatus, 60, 127), TMidiClock::now(), 7);

  auto synth = std::make_shared<TTimedSynth>();
  deferred->Attach(synth);
  EXPECT_EQ(synth->Volume, 0.25);
  EXPECT_TRUE(synth->Timed.empty()) << "a note sent before the synthesizer stays silent";
  EXPECT_EQ(deferred->LookAhead(), std::chrono::milliseconds(250));
  EXPECT_EQ(deferred->Latency(), std::chrono::milliseconds(93));
  deferred->ShortMsgAt(PackShortMsg(NoteOnStatus, 62, 127), TMidiClock::now(), 8);
  // The withdrawal reaches the synthesizer with the same source id, 8, that tagged the timed note.
  deferred->Withdraw(8, TMidiClock::now());
  deferred->SetVolume(1.0);
  EXPECT_EQ(synth->Timed, (std::vector<std::pair<std::uint32_t, std::uint64_t>>{{PackShortMsg(0x90, 62, 127), 8}}));
  EXPECT_EQ(synth->Withdrawn, std::vector<std::uint64_t>{8});
  EXPECT_EQ(synth->Volume, 1.0);

  CloseMidiOut(deferred);
  deferred->SetVolume(0.1);  // closed: nothing reaches the synthesizer any more
  EXPECT_EQ(synth->Volume, 1.0);
}
