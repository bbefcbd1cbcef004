#include <gtest/gtest.h>

#include "app/DeferredMidiOutput.h"

using namespace qh;

namespace {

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
  EXPECT_EQ(Sent(*synth), (std::vector<std::uint32_t>{PackShortMsg(0xC0, 22, 0), PackShortMsg(0xC1, 115, 0)}));
  handle->ShortMsg(PackShortMsg(NoteOnStatus + 2, 62, 127));
  EXPECT_EQ(Sent(*synth).back(), PackShortMsg(0x92, 62, 127));

  CloseMidiOut(handle);
  EXPECT_TRUE(synth->IsClosed());
  handle->ShortMsg(PackShortMsg(NoteOnStatus + 2, 64, 127));
  EXPECT_EQ(Sent(*synth).size(), 3u);
}

TEST(DeferredMidiOutput, ASynthesizerThatArrivesAfterTheCloseIsClosedAtOnce) {
  auto deferred = std::make_shared<TDeferredMidiOutput>();
  MidiProgramChange(deferred, 0, 22);
  CloseMidiOut(deferred);
  auto synth = std::make_shared<TRecordingMidiOutput>();
  deferred->Attach(synth);
  EXPECT_TRUE(synth->IsClosed());
  EXPECT_TRUE(Sent(*synth).empty());
}
