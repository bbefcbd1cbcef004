// The MIDI layer: message packing, the null and closed outputs, the SoundFont search.
#include "playback/FluidSynthOutput.h"
#include "playback/MidiUtil.h"
#include "tests/common/TestUtil.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace qh;

// A case: a name printed on failure, a callable that sends through the handle it is given, and the
// word the recorder must hold.
struct TMessageCase {
  const char* Name;
  std::function<void(const TMidiOutHandle&)> Send;
  // Program change on channel 1 to 115: status 0xC1, data 1 0x73 and no data 2, so 0x000073C1.
  std::uint32_t Expected;  // status in the lowest byte, then data 1, data 2
};

// Worked case: note-on on channel 0, note 60, velocity 127 packs as 0x90 | 0x3C << 8 | 0x7F << 16
// = 0x007F3C90.
TEST(MidiUtil, EachMessageIsSentAsOneShortMessagePackedStatusFirst) {
  const TMessageCase cases[] = {
      {"program change ch0 harmonica", [](auto& h) { MidiProgramChange(h, 0, 22); }, 0x000016C0},
      {"program change ch1 woodblock", [](auto& h) { MidiProgramChange(h, 1, 115); }, 0x000073C1},
      {"program change ch2 piano", [](auto& h) { MidiProgramChange(h, 2, 0); }, 0x000000C2},
      {"note-on ch0 c1 127", [](auto& h) { h->ShortMsg(PackShortMsg(NoteOnStatus + 0, 60, 127)); }, 0x007F3C90},
      {"note-on ch1 click 99", [](auto& h) { h->ShortMsg(PackShortMsg(NoteOnStatus + 1, 70, 99)); }, 0x00634691},
      {"note-on ch2 b4 1", [](auto& h) { h->ShortMsg(PackShortMsg(NoteOnStatus + 2, 107, 1)); }, 0x00016B92},
      {"note-off ch0 c1 127", [](auto& h) { h->ShortMsg(PackShortMsg(NoteOffStatus + 0, 60, 127)); }, 0x007F3C80},
      {"note-off ch1 click 99", [](auto& h) { h->ShortMsg(PackShortMsg(NoteOffStatus + 1, 70, 99)); }, 0x00634681},
      {"note-off ch2 C2 64", [](auto& h) { h->ShortMsg(PackShortMsg(NoteOffStatus + 2, 12, 64)); }, 0x00400C82},
  };
  for (const auto& c : cases) {
    // A fresh recorder per case, so the count below sees only what this case sent.
    auto recorder = std::make_shared<TRecordingMidiOutput>();
    c.Send(recorder);
    const auto messages = recorder->Messages();
    // The assertion ends the test before messages[0] is read when a case sends nothing.
    ASSERT_EQ(messages.size(), 1u) << c.Name;
    EXPECT_EQ(messages[0].Message, c.Expected) << c.Name << std::hex << " got 0x" << messages[0].Message;
  }
}

// An empty handle: program change and close on it must simply return, which the test passes by not
// crashing.
TEST(MidiUtil, NullHandleAndClosedOutputSendNothing) {
  const TMidiOutHandle none;
  MidiProgramChange(none, 0, 22);
  CloseMidiOut(none);

  auto recorder = std::make_shared<TRecordingMidiOutput>();
  const TMidiOutHandle handle = recorder;
  handle->ShortMsg(PackShortMsg(NoteOnStatus, 60, 127));
  EXPECT_FALSE(recorder->IsClosed());
  // Closing marks the recorder, which reports it through IsClosed.
  CloseMidiOut(handle);
  EXPECT_TRUE(recorder->IsClosed());
  // Sends after the close are dropped, so the count below holds only the note-on sent before it.
  handle->ShortMsg(PackShortMsg(NoteOffStatus, 60, 127));
  MidiProgramChange(handle, 1, 115);
  CloseMidiOut(handle);  // closing twice is harmless
  EXPECT_EQ(recorder->Messages().size(), 1u);
}

// The clock readings before and after bracket every stamp, and stamps never decrease, so the
// recorder stamps each message when it is sent, in sending order.
TEST(MidiUtil, RecordingOutputStampsMessagesInOrder) {
  auto recorder = std::make_shared<TRecordingMidiOutput>();
  const TMidiOutHandle handle = recorder;
  const auto before = TMidiClock::now();
  for (std::uint8_t note = 60; note < 70; ++note) handle->ShortMsg(PackShortMsg(NoteOnStatus, note, 100));
  const auto after = TMidiClock::now();
  const auto messages = recorder->Messages();
  ASSERT_EQ(messages.size(), 10u);
  for (std::size_t i = 0; i < messages.size(); ++i) {
    // Data1 is the note number, so 60 + i shows the order was kept.
    EXPECT_EQ(messages[i].Data1(), 60 + i);
    EXPECT_GE(messages[i].Time, before);
    EXPECT_LE(messages[i].Time, after);
    if (i > 0) {
      EXPECT_GE(messages[i].Time, messages[i - 1].Time);
    }
  }
  recorder->Clear();
  EXPECT_TRUE(recorder->Messages().empty());
}

TEST(MidiUtil, OpenMidiOutAlwaysGivesAUsableOutput) {
  // With or without an audio device here: either the synthesizer or the silent null output,
  // never a null handle, and the program's sends work on it until it is closed.
  TTempProgramFolder folder;
  // The program folder is where the SoundFont search looks first.
  const TMidiOutHandle handle = OpenMidiOut(folder.Path());
  ASSERT_TRUE(handle);
  MidiProgramChange(handle, MetronomeChannel, WoodblockProgram);
  MidiProgramChange(handle, ExplorerChannel, HarmonicaProgram);
  handle->ShortMsg(PackShortMsg(NoteOnStatus + ExplorerChannel, 60, 1));
  handle->ShortMsg(PackShortMsg(NoteOffStatus + ExplorerChannel, 60, 1));
  CloseMidiOut(handle);
  // Whichever output was opened, after closing it reports both closed and silent, and the send
  // that follows must have no effect.
  EXPECT_TRUE(handle->IsClosed());
  EXPECT_TRUE(handle->IsSilent());
  handle->ShortMsg(PackShortMsg(NoteOnStatus + ExplorerChannel, 60, 1));
}

TEST(MidiUtil, NullOutputIsSilentAndDescribesItself) {
  TNullMidiOutput output;
  EXPECT_TRUE(output.IsSilent());
  EXPECT_EQ(output.Description(), QStringLiteral("no device"));
  output.ShortMsg(0x007F3C90);
}

// The expected order is a ranking by name, not alphabetical: a name outside the ranked ones sits
// between FluidR3_GM and TimGM6mb, and notes.txt is left out.
TEST(SoundFont, ModuleFolderComesFirstRankedByTuning) {
  TTempProgramFolder folder;
  // Names only matter for the ranking; the search does not open the files.
  for (const char* name : {"TimGM6mb.sf2", "Custom Font.sf2", "FluidR3_GM.sf2", "MuseScore_General.sf3", "notes.txt"})
    folder.WriteBytes(QStringLiteral("module/") + QLatin1String(name), "x");
  const QStringList candidates = SoundFontCandidates(folder.Path());
  // Only a lower bound: fonts found in the system places may follow the folder's own.
  ASSERT_GE(candidates.size(), 4);
  QStringList firstFour;
  for (int i = 0; i < 4; ++i) firstFour << QFileInfo(candidates[i]).fileName();
  EXPECT_EQ(firstFour, (QStringList{"MuseScore_General.sf3", "FluidR3_GM.sf2", "Custom Font.sf2", "TimGM6mb.sf2"}));
  for (const QString& c : candidates) EXPECT_TRUE(c.endsWith(".sf2") || c.endsWith(".sf3")) << c.toStdString();
}

// The program folder's font comes first even with an unranked name; the search is then pointed at
// a temporary data folder, where only fonts in sounds/sf2, sounds/sf3 and soundfonts are taken.
TEST(SoundFont, SystemPlacesComeAfterTheModuleFolderBestTunedFirst) {
  TTempProgramFolder program;
  program.WriteBytes("module/Zeta.sf2", "x");
  // A data folder of this user with fonts in each of the usual places.
  TTempProgramFolder data;
  for (const char* name : {"sounds/sf3/TimGM6mb.sf3", "sounds/sf2/FluidR3_GM.sf2", "soundfonts/My Font.sf2",
                           "soundfonts/MuseScore_General.sf2", "soundfonts/readme.txt", "elsewhere/Other.sf2"})
    data.WriteBytes(QLatin1String(name), "x");
  // The variable is set for this one call and restored before any assertion can end the test
  // early.
  const QByteArray savedHome = qgetenv("XDG_DATA_HOME");
  qputenv("XDG_DATA_HOME", data.Path().toLocal8Bit());
  const QStringList candidates = SoundFontCandidates(program.Path());
  qputenv("XDG_DATA_HOME", savedHome);

  ASSERT_FALSE(candidates.isEmpty());
  EXPECT_EQ(candidates[0], program.File("module/Zeta.sf2"));
  // The planted fonts, in the order they come among everything the system holds.
  const QStringList planted{data.File("soundfonts/MuseScore_General.sf2"), data.File("sounds/sf2/FluidR3_GM.sf2"),
                            data.File("soundfonts/My Font.sf2"), data.File("sounds/sf3/TimGM6mb.sf3")};
  QStringList seen;
  // Keeping only the planted paths, in candidate order, checks their relative order while ignoring
  // fonts the machine itself holds.
  for (const QString& path : candidates)
    if (planted.contains(path)) seen << path;
  EXPECT_EQ(seen, planted);
  EXPECT_FALSE(candidates.contains(data.File("soundfonts/readme.txt")));
  EXPECT_FALSE(candidates.contains(data.File("elsewhere/Other.sf2")));
  for (const QString& path : candidates) EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
}

TEST(SoundFont, FluidSynthDiagnosticsGoToTheSoundCategory) {
  TTempProgramFolder folder;
  folder.WriteBytes("module/Broken.sf2", "not a soundfont");
  // Static because the handler must be a captureless lambda to convert to QtMessageHandler;
  // cleared since it outlives each run.
  static QStringList categories;
  categories.clear();
  // Turns on the qh.sound category so its messages reach the handler.
  QLoggingCategory::setFilterRules(QStringLiteral("qh.sound=true"));
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString&) {
        categories << QLatin1String(context.category);
      });
  EXPECT_EQ(TFluidSynth::Create(folder.File("module/Broken.sf2")), nullptr);
  EXPECT_EQ(TFluidSynth::Create(folder.File("module/Missing.sf2")), nullptr);
  // Handler and filter rules are restored before the assertions below can stop the test.
  qInstallMessageHandler(previous);
  QLoggingCategory::setFilterRules(QString());
  // FluidSynth says why the file does not load, through the program's logging only.
  ASSERT_FALSE(categories.isEmpty());
  for (const QString& category : categories) EXPECT_EQ(category, QStringLiteral("qh.sound"));
}

TEST(SoundFont, FileThatIsNoSoundFontDoesNotLoad) {
  TTempProgramFolder folder;
  folder.WriteBytes("module/Broken.sf2", "not a soundfont");
  QString error;
  // The error out-parameter is filled when the file does not load.
  EXPECT_EQ(TFluidSynth::Create(folder.File("module/Broken.sf2"), &error), nullptr);
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(TFluidSynth::Create(folder.File("module/Missing.sf2")), nullptr);
  EXPECT_EQ(TFluidSynthOutput::Open(folder.File("module/Broken.sf2")), nullptr);
  // The program's synthesizer skips the broken font for the next one that loads.
  if (SoundFontCandidates(folder.Path()).size() > 1) {
    const auto synth = CreateProgramSynth(folder.Path());
    ASSERT_NE(synth, nullptr);
    EXPECT_NE(synth->SoundFont(), folder.File("module/Broken.sf2"));
  }
  // Even with only a broken font here, opening still yields a handle.
  const TMidiOutHandle handle = OpenMidiOut(folder.Path());
  ASSERT_TRUE(handle);
  CloseMidiOut(handle);
}

}  // namespace
