// The player on a clock the tests move by hand: timing against the grid while the
// user-interface thread is busy, the order of steps at one instant, reports, stopping,
// appending and withdrawing, shutdown, one scheduler thread for every run, and what the
// output is handed.
#include "PlaybackTestUtil.h"

#include "playback/Player.h"
#include "tests/common/Scores.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

namespace {

using namespace qh;
using namespace std::chrono_literals;

// Measures of 4/4 with every note value and rests; 30 measures hold 140 notes and 15 rests.

// A silence of `length` (the pause of practice mode two).
TPlayTimeline Pause(TPlayTime length) {
  TPlayEvent pause;
  pause.Kind = TPlayEventKind::Pause;
  pause.Length = length;
  return {{pause}, length};
}

// Every instant at which something of the timeline starts or ends, in order.
std::vector<TPlayTime> Instants(const TPlayTimeline& t) {
  std::set<TPlayTime> instants;
  for (const auto& e : t.Events) instants.insert({e.Onset, e.Onset + e.Length});
  instants.insert(t.End);
  return {instants.begin(), instants.end()};
}

struct TFixture {
  std::shared_ptr<TManualPlayerClock> Clock = std::make_shared<TManualPlayerClock>();
  std::shared_ptr<TRecordingMidiOutput> Recorder =
      std::make_shared<TRecordingMidiOutput>([clock = Clock] { return clock->Now(); });
  TPlayer Player{Recorder, Clock};
  TPlayerLog Log{Player};
  TPlayInstant Origin = Clock->Now() + 10ms;

  // Moves the clock to origin + `time` and waits until the scheduler has done what was due.
  void Step(TPlayTime time) {
    Clock->AdvanceTo(Origin + time);
    ASSERT_TRUE(Clock->WaitUntilIdle());
  }
};

TEST(Player, StalledWindowLosesNoNoteAndEveryNoteOnIsOnTheGrid) {
  TFixture f;
  const QStringList score = EveryNoteValueScore(30);
  const auto beatMillis = static_cast<std::uint32_t>(60000 / 208);
  const TPlayTimeline timeline = ScoreTimeline(score, {.BeatMillis = beatMillis});
  const TRunId run = f.Player.Start(timeline, f.Origin);
  ASSERT_TRUE(f.Clock->WaitUntilIdle());
  // The window handles no event while the whole score plays: nothing waits for it.
  const auto instants = Instants(timeline);
  for (std::size_t i = 0; i + 1 < instants.size(); ++i) f.Step(instants[i]);
  f.Clock->AdvanceTo(f.Origin + timeline.End);
  EXPECT_TRUE(f.Log.Reports.empty());
  ASSERT_TRUE(f.Log.WaitForEnd(run));

  std::vector<TRecordedMidiMessage> noteOns, noteOffs, clicks;
  for (const auto& m : f.Recorder->Messages()) {
    if (m.Status() == NoteOnStatus + ScoreChannel) noteOns.push_back(m);
    if (m.Status() == NoteOffStatus + ScoreChannel) noteOffs.push_back(m);
    if (m.Status() == NoteOnStatus + MetronomeChannel) clicks.push_back(m);
  }
  ASSERT_EQ(noteOns.size(), 140u);
  ASSERT_EQ(noteOffs.size(), 140u);
  ASSERT_EQ(clicks.size(), 120u);
  std::size_t n = 0;
  for (const auto& e : timeline.Events)
    if (e.Kind == TPlayEventKind::Note) {
      EXPECT_EQ(noteOns[n].Time, f.Origin + e.Onset) << "note " << n;
      EXPECT_EQ(noteOffs[n].Time, f.Origin + e.Onset + e.Length) << "note " << n;
      EXPECT_EQ(noteOns[n].Data1(), *e.Key) << "note " << n;
      ++n;
    }
  for (std::size_t k = 0; k < clicks.size(); ++k) EXPECT_EQ(clicks[k].Time, f.Origin + k * 288ms) << "click " << k;

  // Every token reported, in order, started and ended on the grid; then the end of the run.
  const auto started = f.Log.Of(run, TPlayerLog::Started);
  const auto ended = f.Log.Of(run, TPlayerLog::Ended);
  ASSERT_EQ(started.size(), 155u);
  ASSERT_EQ(ended.size(), 155u);
  for (int i = 0; i < 155; ++i) {
    EXPECT_EQ(started[i].Tag, i);
    EXPECT_EQ(started[i].Sent, started[i].Ideal) << "token " << i;
    EXPECT_EQ(ended[i].Tag, i);
    if (i + 1 < 155) {
      EXPECT_EQ(ended[i].Ideal, f.Origin + timeline.Events[i + 1].Onset) << "token " << i;
    }
  }
  ASSERT_EQ(f.Log.Reports.back().Kind, TPlayerLog::RunEnded);
  EXPECT_EQ(f.Log.Reports.back().Ideal, f.Origin + 30 * 4 * 288ms);
  EXPECT_FALSE(f.Player.IsRunning(run));
}

TEST(Player, StoppingOneRunEndsItsNoteAndLeavesTheOtherPlaying) {
  TFixture f;
  const TRunId held = f.Player.Start(NoteTimeline(ExplorerChannel, 500, 0, u"e1", u"1", 90, 1), f.Origin);
  const TRunId other = f.Player.Start(NoteTimeline(ScoreChannel, 500, 0, u"g1", u"2", 127, 2), f.Origin);
  EXPECT_NE(held, other);
  f.Step(0ms);
  ASSERT_EQ(f.Recorder->Messages().size(), 2u);

  f.Step(400ms);
  EXPECT_TRUE(f.Player.Stop(held));
  EXPECT_FALSE(f.Player.Stop(held));  // already stopped
  EXPECT_FALSE(f.Player.IsRunning(held));
  f.Step(999ms);
  f.Clock->AdvanceTo(f.Origin + 1000ms);
  ASSERT_TRUE(f.Log.WaitForEnd(other));
  QCoreApplication::processEvents();

  // e1 (64) on channel 2 at velocity 90 was ended by the stop, at 400 ms; g1 went on.
  const auto messages = f.Recorder->Messages();
  ASSERT_EQ(messages.size(), 4u);
  // The two runs' note-ons at one instant come in either order.
  EXPECT_EQ(std::multiset<std::uint32_t>({messages[0].Message, messages[1].Message}),
            std::multiset<std::uint32_t>({0x005A4092, 0x007F4390}));
  EXPECT_EQ(messages[2].Message, 0x005A4082u);
  EXPECT_EQ(messages[3].Message, 0x007F4380u);
  EXPECT_EQ(messages[2].Time, f.Origin + 400ms);
  EXPECT_EQ(messages[3].Time, f.Origin + 1000ms);
  // The stopped run's queued start report is dropped; only its RunStopped arrives.
  EXPECT_TRUE(f.Log.Of(held, TPlayerLog::Started).empty());
  EXPECT_EQ(f.Log.Of(held, TPlayerLog::RunStopped).size(), 1u);
  EXPECT_TRUE(f.Log.Of(held, TPlayerLog::RunEnded).empty());
  EXPECT_EQ(f.Log.Of(other, TPlayerLog::Ended).size(), 1u);
  EXPECT_EQ(f.Log.Of(other, TPlayerLog::RunEnded).size(), 1u);
}

TEST(Player, RunIdsAreNeverReusedAndStaleIdsAreRefused) {
  TFixture f;
  const TRunId first = f.Player.Start(NoteTimeline(0, 100, 0, u"c1", u"32", 127), f.Origin);
  f.Clock->AdvanceTo(f.Origin + 1s);
  ASSERT_TRUE(f.Log.WaitForEnd(first));
  std::set<TRunId> ids{first};
  for (int i = 0; i < 5; ++i) {
    const TRunId id = f.Player.Start(Pause(400ms), f.Origin + 2s);
    EXPECT_TRUE(ids.insert(id).second);
    EXPECT_GT(id, first);
  }
  // The ended run can neither be stopped nor extended.
  EXPECT_FALSE(f.Player.IsRunning(first));
  EXPECT_FALSE(f.Player.Stop(first));
  EXPECT_FALSE(f.Player.Append(first, Pause(400ms)));
  EXPECT_FALSE(f.Player.WithdrawAfter(first, 0us));
  EXPECT_FALSE(f.Player.Append(*ids.rbegin() + 1, Pause(400ms)));
}

TEST(Player, AppendedMeasurePlaysOnTheGridAndAWithdrawnOneDoesNot) {
  TFixture f;
  const TScoreTimelineSettings settings{.BeatMillis = 100, .BeatsInSect = 2, .BeatUnit = 4, .Click = false};
  const QStringList score{"c1,4", "d1,4", "e1,2", "f1,2", "g1,2"};
  const TRunId run = f.Player.Start(ScoreTimeline(score, settings, 0, 2), f.Origin);
  f.Step(150ms);
  // Before the boundary at 200 ms: the second measure follows on the same grid.
  TPlayTimeline second;
  second.Add(ScoreTimeline(score, settings, 2, 3), 200ms);
  ASSERT_TRUE(f.Player.Append(run, second));
  // And a third after it, then withdrawn in time (a pause arrived).
  TPlayTimeline third;
  third.Add(ScoreTimeline(score, settings, 3, 4), 400ms);
  ASSERT_TRUE(f.Player.Append(run, third));
  f.Step(200ms);
  EXPECT_TRUE(f.Player.WithdrawAfter(run, 400ms));
  // Too late to withdraw what has started: nothing changes.
  EXPECT_FALSE(f.Player.WithdrawAfter(run, 200ms));
  f.Step(399ms);
  f.Clock->AdvanceTo(f.Origin + 400ms);
  ASSERT_TRUE(f.Log.WaitForEnd(run));

  const auto messages = f.Recorder->Messages();
  ASSERT_EQ(messages.size(), 6u);  // c1 d1 e1, f1 withdrawn
  EXPECT_EQ(messages[4].Time, f.Origin + 200ms);
  EXPECT_EQ(messages[4].Data1(), 64);
  EXPECT_EQ(messages[5].Time, f.Origin + 400ms);
  std::vector<int> tags;
  for (const auto& r : f.Log.Of(run, TPlayerLog::Ended)) tags.push_back(r.Tag);
  EXPECT_EQ(tags, (std::vector<int>{0, 1, 2}));
  ASSERT_EQ(f.Log.Of(run, TPlayerLog::RunEnded).size(), 1u);
  EXPECT_EQ(f.Log.Of(run, TPlayerLog::RunEnded)[0].Ideal, f.Origin + 400ms);
}

TEST(Player, DestroyedWhileNotesSoundEndsThemAtOnce) {
  auto clock = std::make_shared<TManualPlayerClock>();
  auto recorder = std::make_shared<TRecordingMidiOutput>();
  const auto origin = clock->Now();
  {
    TPlayer player(recorder, clock);
    TPlayerLog log(player);
    player.Start(NoteTimeline(0, 1500, 0, u"c1", u"1", 127, 0), origin);  // 6 s
    player.Start(MetronomeTimeline(1, 1500, 4, 4, 99), origin);
    player.Start(NoteTimeline(2, 1500, 0, u"d1", u"4", 127, 1), origin + 1h);  // still waiting
    ASSERT_TRUE(clock->WaitUntilIdle());
    ASSERT_EQ(recorder->Messages().size(), 2u);
  }  // the clock never reaches the ends: quitting does not wait for them
  // The sounding note and click were ended, each after its note-on; nothing else was sent.
  const auto words = Words(recorder->Messages());
  ASSERT_EQ(words.size(), 4u);
  const auto at = [&words](std::uint32_t word) { return std::find(words.begin(), words.end(), word) - words.begin(); };
  EXPECT_LT(at(0x007F3C90), at(0x007F3C80));
  EXPECT_LT(at(0x00634691), at(0x00634681));
  EXPECT_LT(at(0x00634681), 4);
  EXPECT_LT(at(0x007F3C80), 4);
  QCoreApplication::processEvents();
}

TEST(Player, StopAllOnTheSteadyClockWakesLongWaits) {
  auto recorder = std::make_shared<TRecordingMidiOutput>();
  TPlayer player(recorder);
  TPlayerLog log(player);
  const auto start = TMidiClock::now();
  const TRunId run = player.Start(NoteTimeline(0, 1500, 0, u"c1", u"1", 127, 0), start);
  ASSERT_TRUE(WaitForMessages(*recorder, 1));
  player.StopAll();
  EXPECT_LT(MillisBetween(start, TMidiClock::now()), 3000.0);
  EXPECT_EQ(recorder->Messages().size(), 2u);
  ASSERT_TRUE(log.WaitForEnd(run));
  EXPECT_EQ(log.Reports.back().Kind, TPlayerLog::RunStopped);
}

TEST(Player, ClosedOutputSilencesTheNoteOffButTheRunGoesOnInTime) {
  TFixture f;
  TMidiOutHandle handle = f.Recorder;
  const TRunId run = f.Player.Start(NoteTimeline(0, 1000, 0, u"e1", u"8", 127, 4), f.Origin);
  f.Step(0ms);
  CloseMidiOut(handle);
  f.Clock->AdvanceTo(f.Origin + 500ms);
  ASSERT_TRUE(f.Log.WaitForEnd(run));
  EXPECT_EQ(Words(f.Recorder->Messages()), (std::vector<std::uint32_t>{0x007F4090}));
  ASSERT_EQ(f.Log.Of(run, TPlayerLog::Ended).size(), 1u);
  EXPECT_EQ(f.Log.Of(run, TPlayerLog::Ended)[0].Ideal, f.Origin + 500ms);
}

TEST(Player, AtOneInstantTheNoteOffComesBeforeTheNoteOnOfTheSameKey) {
  // c1 twice in one run, then c1 in another run (started first) where the run's second note
  // ends: each note-off must come first, or it would silence the note just begun. The clock
  // jumps over both instants at once, as on a machine that woke the scheduler late.
  TFixture f;
  const TRunId after = f.Player.Start(NoteTimeline(ScoreChannel, 500, 0, u"c1", u"4", 100, 7), f.Origin + 1000ms);
  const TScoreTimelineSettings settings{.BeatMillis = 500, .BeatsInSect = 2, .Click = false};
  const TRunId twice = f.Player.Start(ScoreTimeline({"c1,4", "c1,4"}, settings), f.Origin);
  f.Step(0ms);
  f.Clock->AdvanceTo(f.Origin + 1000ms);
  ASSERT_TRUE(f.Log.WaitForEnd(twice));
  f.Clock->AdvanceTo(f.Origin + 1500ms);
  ASSERT_TRUE(f.Log.WaitForEnd(after));
  EXPECT_EQ(Words(f.Recorder->Messages()),
            (std::vector<std::uint32_t>{0x007F3C90, 0x007F3C80, 0x007F3C90, 0x007F3C80, 0x00643C90, 0x00643C80}));
  // The reports keep that order too: the first token ends before the second starts.
  std::vector<std::pair<TPlayerLog::TKind, int>> reports;
  for (const auto& r : f.Log.Reports)
    if (r.Run == twice) reports.emplace_back(r.Kind, r.Tag);
  EXPECT_EQ(reports, (std::vector<std::pair<TPlayerLog::TKind, int>>{{TPlayerLog::Started, 0},
                                                                     {TPlayerLog::Ended, 0},
                                                                     {TPlayerLog::Started, 1},
                                                                     {TPlayerLog::Ended, 1},
                                                                     {TPlayerLog::RunEnded, NoTag}}));
}

#ifdef __linux__
int ThreadsOfThisProcess() {
  return static_cast<int>(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

TEST(Player, OneSchedulerThreadServesEveryRun) {
  const int before = ThreadsOfThisProcess();
  TFixture f;
  EXPECT_EQ(ThreadsOfThisProcess(), before + 1);
  // Twenty metronome measures, each a run, all waiting at once: no thread is started.
  std::vector<TRunId> runs;
  for (int m = 0; m < 20; ++m)
    runs.push_back(f.Player.Start(MetronomeTimeline(1, 100, 4, 4, 99), f.Origin + m * 400ms));
  EXPECT_EQ(ThreadsOfThisProcess(), before + 1);
  for (int beat = 0; beat < 80; ++beat) f.Step(beat * 100ms);
  f.Clock->AdvanceTo(f.Origin + 8000ms);
  for (TRunId run : runs) ASSERT_TRUE(f.Log.WaitForEnd(run));
  const auto messages = f.Recorder->Messages();
  ASSERT_EQ(messages.size(), 160u);
  for (int beat = 0; beat < 80; ++beat) {
    EXPECT_EQ(messages[2 * beat].Time, f.Origin + beat * 100ms) << beat;
    EXPECT_EQ(messages[2 * beat].Message, 0x00634691u) << beat;
  }
  EXPECT_EQ(ThreadsOfThisProcess(), before + 1);
}
#endif

// Keeps what the scheduler hands over: each message with its instant on the grid and the
// time it arrived.
class TDueOutput final : public TPlayerOutput {
 public:
  struct TSent {
    std::uint32_t Message;
    TPlayInstant Due;
    TPlayInstant Arrived;
  };
  void Send(std::uint32_t message, TPlayInstant due, TRunId) override {
    std::lock_guard lock(FLock);
    FSent.push_back({message, due, TMidiClock::now()});
  }
  std::vector<TSent> Sent() const {
    std::lock_guard lock(FLock);
    return FSent;
  }

 private:
  mutable std::mutex FLock;
  std::vector<TSent> FSent;
};

TEST(Player, OutputIsHandedEveryMessageWithItsInstantOnTheGrid) {
  // On the steady clock: however late the scheduler wakes, each message carries its exact
  // instant on the grid, never arrives before it, and they come in the grid's order.
  auto output = std::make_unique<TDueOutput>();
  const TDueOutput& taken = *output;
  TPlayer player(std::move(output), nullptr);
  EXPECT_EQ(player.MidiOut(), nullptr);
  TPlayerLog log(player);
  const TPlayTimeline timeline = ScoreTimeline(EveryNoteValueScore(2), {.BeatMillis = 60});
  const TPlayInstant origin = TMidiClock::now() + 20ms;
  const TRunId run = player.Start(timeline, origin);
  ASSERT_TRUE(log.WaitForEnd(run));

  std::multiset<std::pair<TPlayInstant, std::uint32_t>> expected;
  for (const TPlayEvent& e : timeline.Events)
    if (e.Key) {
      expected.insert(
          {origin + e.Onset, PackShortMsg(static_cast<std::uint8_t>(NoteOnStatus + e.Channel), *e.Key, e.Velocity)});
      expected.insert({origin + e.Onset + e.Length,
                       PackShortMsg(static_cast<std::uint8_t>(NoteOffStatus + e.Channel), *e.Key, e.Velocity)});
    }
  const auto sent = taken.Sent();
  std::multiset<std::pair<TPlayInstant, std::uint32_t>> got;
  for (std::size_t i = 0; i < sent.size(); ++i) {
    got.insert({sent[i].Due, sent[i].Message});
    EXPECT_GE(sent[i].Arrived, sent[i].Due) << i;
    if (i > 0) {
      EXPECT_GE(sent[i].Due, sent[i - 1].Due) << i;
    }
  }
  EXPECT_EQ(got, expected);

  // A stop's note-off carries the instant of the stop.
  const TRunId held = player.Start(NoteTimeline(ExplorerChannel, 1500, 0, u"c1", u"1", 90), TMidiClock::now());
  const auto timeout = TMidiClock::now() + 5s;
  while (taken.Sent().size() < sent.size() + 1 && TMidiClock::now() < timeout) std::this_thread::sleep_for(1ms);
  ASSERT_EQ(taken.Sent().size(), sent.size() + 1);
  const TPlayInstant beforeStop = TMidiClock::now();
  ASSERT_TRUE(player.Stop(held));
  const auto stopped = taken.Sent();
  ASSERT_EQ(stopped.size(), sent.size() + 2);
  EXPECT_EQ(stopped.back().Message, 0x005A3C82u);
  EXPECT_GE(stopped.back().Due, beforeStop);
  EXPECT_LE(stopped.back().Due, stopped.back().Arrived);
}

// An output with a clock of its own, as the synthesizer's: it wants every message
// `LookAhead` before its instant and holds it until the player's clock reaches that instant,
// when it "sounds". Withdraw forgets what it holds, as the synthesizer's queue does.
class TAheadOutput final : public TPlayerOutput {
 public:
  struct TMessage {
    std::uint32_t Message;
    TPlayInstant Due;
    TRunId Run;
    TPlayInstant Handed;  // the player's clock when it was handed over
  };
  TAheadOutput(std::shared_ptr<TManualPlayerClock> clock, TPlayTime lookAhead)
      : FClock(std::move(clock)), FLookAhead(lookAhead) {}
  void Send(std::uint32_t message, TPlayInstant due, TRunId run) override {
    std::lock_guard lock(FLock);
    FHeld.push_back({message, due, run, FClock->Now()});
  }
  TPlayTime LookAhead() const override { return FLookAhead; }
  void Withdraw(TRunId run, TPlayInstant from) override {
    std::lock_guard lock(FLock);
    Withdrawals.push_back({run, from});
    // What has sounded by the player's clock cannot be taken back.
    std::erase_if(FHeld, [&](const TMessage& m) { return m.Run == run && m.Due >= from && m.Due > FClock->Now(); });
  }
  TPlayTime Latency() const override { return 40ms; }
  // What the output plays (or has played), in the order of the instants.
  std::vector<TMessage> Played() const {
    std::lock_guard lock(FLock);
    std::vector<TMessage> played = FHeld;
    std::stable_sort(played.begin(), played.end(), [](const auto& a, const auto& b) { return a.Due < b.Due; });
    return played;
  }
  std::vector<std::pair<TRunId, TPlayInstant>> Withdrawals;

 private:
  std::shared_ptr<TManualPlayerClock> FClock;
  TPlayTime FLookAhead;
  mutable std::mutex FLock;
  std::vector<TMessage> FHeld;
};

struct TAheadFixture {
  std::shared_ptr<TManualPlayerClock> Clock = std::make_shared<TManualPlayerClock>();
  TAheadOutput* Output = nullptr;
  std::unique_ptr<TPlayer> Player;
  std::unique_ptr<TPlayerLog> Log;
  TPlayInstant Origin = Clock->Now() + 10ms;
  explicit TAheadFixture(TPlayTime lookAhead) {
    auto output = std::make_unique<TAheadOutput>(Clock, lookAhead);
    Output = output.get();
    Player = std::make_unique<TPlayer>(std::move(output), Clock);
    Log = std::make_unique<TPlayerLog>(*Player);
  }
  void Step(TPlayTime time) {
    Clock->AdvanceTo(Origin + time);
    ASSERT_TRUE(Clock->WaitUntilIdle());
    QCoreApplication::processEvents();
  }
  // The keys sounding after everything played up to the end: a note-on without its note-off.
  std::multiset<std::pair<std::uint8_t, std::uint8_t>> Hanging() const {
    std::multiset<std::pair<std::uint8_t, std::uint8_t>> on;
    for (const auto& m : Output->Played()) {
      const auto status = static_cast<std::uint8_t>(m.Message & 0xF0);
      const std::pair key{static_cast<std::uint8_t>(m.Message & 0x0F), static_cast<std::uint8_t>(m.Message >> 8)};
      if (status == NoteOnStatus) on.insert(key);
      else if (status == NoteOffStatus && on.contains(key)) on.erase(on.find(key));
    }
    return on;
  }
};

TEST(Player, LookAheadHandsMessagesEarlyButReportsOnTheGrid) {
  TAheadFixture f(300ms);
  const TPlayTimeline timeline = ScoreTimeline({"c1,4", "d1,4", "e1,2"}, {.BeatMillis = 500, .Click = false});
  const TRunId run = f.Player->Start(timeline, f.Origin);
  EXPECT_EQ(f.Player->OutputLatency(), 40ms);
  f.Step(0ms);
  // The first note-on went over at the start; its note-off and the next note (both at
  // 500 ms) go 300 ms ahead of their instant, each with its exact instant.
  ASSERT_EQ(f.Output->Played().size(), 1u);
  EXPECT_EQ(f.Output->Played()[0].Due, f.Origin);
  f.Step(199ms);
  EXPECT_EQ(f.Output->Played().size(), 1u);
  f.Step(200ms);
  const auto early = f.Output->Played();
  ASSERT_EQ(early.size(), 3u);
  for (std::size_t i = 1; i < early.size(); ++i) {
    EXPECT_EQ(early[i].Due, f.Origin + 500ms) << i;
    EXPECT_EQ(early[i].Handed, f.Origin + 200ms) << i;
  }
  // On the grid only the first note has started.
  EXPECT_EQ(f.Log->Of(run, TPlayerLog::Started).size(), 1u);
  f.Clock->AdvanceTo(f.Origin + timeline.End);
  ASSERT_TRUE(f.Log->WaitForEnd(run));
  std::vector<TPlayInstant> started;
  for (const auto& r : f.Log->Of(run, TPlayerLog::Started)) started.push_back(r.Ideal);
  EXPECT_EQ(started, (std::vector<TPlayInstant>{f.Origin, f.Origin + 500ms, f.Origin + 1000ms}));
  std::vector<TPlayInstant> dues;
  for (const auto& m : f.Output->Played()) dues.push_back(m.Due);
  const std::vector<TPlayTime> grid = {0ms, 500ms, 500ms, 1000ms, 1000ms, 2000ms};
  ASSERT_EQ(dues.size(), grid.size());
  for (std::size_t i = 0; i < grid.size(); ++i) EXPECT_EQ(dues[i], f.Origin + grid[i]) << i;
  EXPECT_TRUE(f.Hanging().empty());
}

TEST(Player, StopAndPauseWithdrawWhatTheOutputHoldsOfThatRunOnly) {
  // A stop in the middle of a note: the output forgets the run's later messages, the note
  // sounding gets its note-off at the stop, another run plays on untouched.
  for (const bool all : {false, true}) {
    SCOPED_TRACE(all ? "StopAll" : "Stop");
    TAheadFixture f(400ms);
    const TScoreTimelineSettings settings{.BeatMillis = 200, .Click = false};
    const TRunId run = f.Player->Start(ScoreTimeline({"c1,4", "d1,4", "e1,4", "f1,4"}, settings), f.Origin);
    const TRunId metronome = f.Player->Start(MetronomeTimeline(MetronomeChannel, 200, 4, 4, 99), f.Origin);
    f.Step(300ms);  // d1 sounds; e1 (400 ms) and f1 (600 ms) are with the output
    const TPlayInstant stop = f.Clock->Now();
    if (all) f.Player->StopAll();
    else ASSERT_TRUE(f.Player->Stop(run));
    ASSERT_FALSE(f.Output->Withdrawals.empty());
    EXPECT_EQ(f.Output->Withdrawals.front(), std::pair(run, stop));
    f.Step(1000ms);
    std::vector<std::uint8_t> playedKeys;
    std::size_t clicks = 0;
    for (const auto& m : f.Output->Played()) {
      if (m.Run == run && (m.Message & 0xF0) == NoteOnStatus) {
        playedKeys.push_back(static_cast<std::uint8_t>(m.Message >> 8));
        EXPECT_LT(m.Due, stop);
      }
      if (m.Run == metronome && (m.Message & 0xF0) == NoteOnStatus) ++clicks;
    }
    EXPECT_EQ(playedKeys, (std::vector<std::uint8_t>{60, 62}));
    EXPECT_EQ(clicks, all ? 2u : 4u);  // clicks at 0 and 200 ms before the stop
    EXPECT_TRUE(f.Hanging().empty());
    EXPECT_EQ(f.Log->Of(run, TPlayerLog::RunStopped).size(), 1u);
    EXPECT_TRUE(f.Log->Of(run, TPlayerLog::RunEnded).empty());
  }
}

TEST(Player, WithdrawingHandedNotesKeepsTheNoteOffsOfEarlierOnes) {
  // Practice mode two's pause: the notes from 400 ms on are withdrawn after the output was
  // handed them; the half note begun at 200 ms still ends at 600 ms.
  TAheadFixture f(500ms);
  const TScoreTimelineSettings settings{.BeatMillis = 200, .Click = false};
  const TRunId run = f.Player->Start(ScoreTimeline({"c1,4", "d1,2", "e1,4", "f1,4"}, settings), f.Origin);
  f.Step(250ms);  // d1 sounds (200-600 ms); e1 at 600 ms and f1 at 800 ms are handed over
  ASSERT_TRUE(f.Player->WithdrawAfter(run, 600ms));
  EXPECT_EQ(f.Output->Withdrawals.back(), std::pair(run, f.Origin + 600ms));
  f.Clock->AdvanceTo(f.Origin + 2s);
  ASSERT_TRUE(f.Log->WaitForEnd(run));
  std::vector<std::pair<std::uint32_t, TPlayInstant>> played;
  for (const auto& m : f.Output->Played()) played.push_back({m.Message & 0xFFFF, m.Due});
  const std::vector<std::pair<std::uint32_t, TPlayInstant>> expected = {
      {0x3C90, f.Origin}, {0x3C80, f.Origin + 200ms}, {0x3E90, f.Origin + 200ms}, {0x3E80, f.Origin + 600ms}};
  EXPECT_EQ(played, expected);
  ASSERT_EQ(f.Log->Of(run, TPlayerLog::RunEnded).size(), 1u);
  EXPECT_EQ(f.Log->Of(run, TPlayerLog::RunEnded)[0].Ideal, f.Origin + 600ms);
}

}  // namespace
