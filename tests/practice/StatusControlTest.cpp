#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "practice/StatusControl.h"

using namespace qh;
using std::chrono::milliseconds;

namespace {

// A score from the lengths (in 32nds) of its tokens, measure by measure; tokens are "c1"
// notes named by nothing else.
std::vector<TScoreNote> MakeScore(const std::vector<std::vector<int>>& measures) {
  std::vector<TScoreNote> notes;
  for (std::size_t m = 0; m < measures.size(); ++m)
    for (std::size_t p = 0; p < measures[m].size(); ++p) {
      TScoreNote note;
      note.IsRest = false;
      note.Length32 = measures[m][p];
      note.Measure = static_cast<int>(m) + 1;
      note.Position = static_cast<int>(p) + 1;
      note.Count = static_cast<int>(measures[m].size());
      notes.push_back(note);
    }
  return notes;
}

// The score value of those notes in a time signature, at the tempo whose quarter lasts
// `beatMillis` (one of the tempos 60000 / beatMillis gives back exactly).
TScorePtr ShareScore(const std::vector<TScoreNote>& notes, int beatsInSect, int beatUnit, int beatMillis) {
  auto score = std::make_shared<TScore>();
  score->Notes = notes;
  score->BeatsInSect = beatsInSect;
  score->BeatUnit = beatUnit;
  score->BeatSpeed = 60000 / beatMillis;
  EXPECT_EQ(score->BeatMillis(), static_cast<std::uint32_t>(beatMillis)) << "no tempo gives " << beatMillis;
  return score;
}

// The sound side and the window, played by hand: sounds begin at their onsets and end
// after their length, and the reports reach the controller in time order.
class TFakeHost : public TPracticeHost {
 public:
  struct TQueued {
    TPracticeSound Sound;
    TPracticeTime QueuedAt;
    bool Started = false;
    bool Ended = false;
  };
  struct TMetronome {
    TPracticeTime Onset;
    int Beats = 0;
    int BeatUnit = 0;
    std::optional<TPracticeTime> StoppedAt;
    bool CountIn = false;
  };

  TPracticeTime Clock = TPracticeTime{} + std::chrono::hours(1);
  std::vector<TQueued> Sounds;  // queued and not taken back, in queuing order
  std::vector<TMetronome> Metronomes;
  TTransportButtons Buttons;
  std::vector<std::pair<int, bool>> Shown;  // ShowToken calls
  TStatusControl* Control = nullptr;
  // How late every report reaches the controller (a busy window thread).
  milliseconds Delay{0};

  TPracticeTime Now() const override { return Clock; }
  void QueueSound(const TPracticeSound& sound) override { Sounds.push_back({sound, Clock}); }
  bool WithdrawSounds(TPracticeTime from) override {
    for (const TQueued& q : Sounds)
      if (q.Sound.Onset >= from && q.Started) return false;
    std::erase_if(Sounds, [&](const TQueued& q) { return q.Sound.Onset >= from; });
    return true;
  }
  int StartMetronome(TPracticeTime onset, int beats, int beatUnit) override {
    Metronomes.push_back({onset, beats, beatUnit, std::nullopt});
    return static_cast<int>(Metronomes.size()) - 1;
  }
  int StartCountIn(TPracticeTime onset, int beats, int beatUnit) override {
    Metronomes.push_back({onset, beats, beatUnit, std::nullopt, true});
    return static_cast<int>(Metronomes.size()) - 1;
  }
  void StopMetronome(int metronome) override {
    TMetronome& m = Metronomes.at(static_cast<std::size_t>(metronome));
    if (!m.StoppedAt) m.StoppedAt = Clock;
  }
  void SetTransport(const TTransportButtons& buttons) override { Buttons = buttons; }
  void ShowToken(int token, bool sounding) override { Shown.emplace_back(token, sounding); }

  // Delivers the next report in time order (an end before a start at the same time);
  // false when nothing more will happen.
  bool Step() {
    TQueued* ending = nullptr;
    TQueued* starting = nullptr;
    for (TQueued& q : Sounds) {
      if (q.Started && !q.Ended && (!ending || End(q) < End(*ending))) ending = &q;
      if (!q.Started && (!starting || q.Sound.Onset < starting->Sound.Onset)) starting = &q;
    }
    if (ending && (!starting || End(*ending) <= starting->Sound.Onset)) {
      Clock = std::max(Clock, End(*ending) + Delay);
      ending->Ended = true;
      Control->SoundEnded(ending->Sound.Id);
      return true;
    }
    if (starting) {
      Clock = std::max(Clock, starting->Sound.Onset + Delay);
      starting->Started = true;
      Control->SoundStarted(starting->Sound.Id);
      return true;
    }
    return false;
  }
  void RunToEnd() {
    while (Step()) {}
  }
  // Runs until token `token` has begun.
  void RunUntilStarted(int token) {
    while (std::none_of(Sounds.begin(), Sounds.end(),
                        [&](const TQueued& q) { return q.Started && q.Sound.Token == token; }))
      ASSERT_TRUE(Step()) << "token " << token << " never began";
  }
  static TPracticeTime End(const TQueued& q) { return q.Sound.End(); }

  // What sounded (began), in order: token indices, -1 for a pause.
  std::vector<int> Played() const {
    std::vector<int> tokens;
    for (const TQueued& q : Sounds)
      if (q.Started) tokens.push_back(q.Sound.Token);
    return tokens;
  }
  // Metronomes that clicked (were not stopped before their onset).
  int ClickingMetronomes() const {
    return static_cast<int>(std::count_if(Metronomes.begin(), Metronomes.end(),
                                          [](const TMetronome& m) { return !m.StoppedAt || *m.StoppedAt > m.Onset; }));
  }
  void Forget() {
    std::erase_if(Sounds, [](const TQueued& q) { return q.Ended; });
    Metronomes.clear();
    Shown.clear();
  }
};

TTransportButtons Buttons(std::initializer_list<bool TTransportButtons::*> on) {
  TTransportButtons b;
  for (auto field : on) b.*field = true;
  return b;
}
const TTransportButtons Ready = Buttons({&TTransportButtons::btnFirst, &TTransportButtons::btnNext});
const TTransportButtons Waiting =
    Buttons({&TTransportButtons::btnFirst, &TTransportButtons::btnCurrent, &TTransportButtons::btnNext});
const TTransportButtons Idle = Buttons({&TTransportButtons::btnPlay});
const TTransportButtons Playing = Buttons({&TTransportButtons::btnPause, &TTransportButtons::btnStop});
const TTransportButtons Paused = Buttons({&TTransportButtons::btnPlay, &TTransportButtons::btnStop});

struct TFixture {
  // Four measures of 4/4: quarters, eighths, a half and two quarters, and a whole note.
  std::vector<TScoreNote> Score = MakeScore({{8, 8, 8, 8}, {4, 4, 4, 4, 8, 8}, {16, 8, 8}, {32}});
  TFakeHost Host;
  TStatusControl Control{Host};

  int BeatMillis;

  explicit TFixture(TTrainMode mode, int auto2Pause = 1, int beatMillis = 600) : BeatMillis(beatMillis) {
    Host.Control = &Control;
    Control.SetSettings({mode, auto2Pause});
    SetScore(4, 4);
  }
  void SetScore(int beatsInSect, int beatUnit) {
    Control.SetScore(ShareScore(Score, beatsInSect, beatUnit, BeatMillis));
  }
};

std::vector<int> Range(int first, int last) {
  std::vector<int> r;
  for (int i = first; i <= last; ++i) r.push_back(i);
  return r;
}

TEST(StatusControl, ModeOnePlaysAMeasureAndWaitsEnterReplaysSpacePlaysTheNext) {
  TFixture f(TTrainMode::Manual);
  EXPECT_EQ(f.Host.Buttons, Ready);
  EXPECT_FALSE(f.Control.EnterKey()) << "Enter does nothing before a measure was played";

  ASSERT_TRUE(f.Control.SpaceKey());
  EXPECT_EQ(f.Host.Buttons, TTransportButtons{}) << "playing: every transport button off";
  f.Host.RunToEnd();
  EXPECT_EQ(f.Host.Played(), Range(0, 3));
  EXPECT_EQ(f.Host.Buttons, Waiting);
  EXPECT_EQ(f.Control.CurrentNote(), 4);
  ASSERT_EQ(f.Host.Metronomes.size(), 1u);
  EXPECT_EQ(f.Host.Metronomes[0].Beats, 4);
  EXPECT_EQ(f.Host.Metronomes[0].BeatUnit, 4);

  f.Host.Forget();
  ASSERT_TRUE(f.Control.EnterKey());
  f.Host.RunToEnd();
  EXPECT_EQ(f.Host.Played(), Range(0, 3)) << "Enter replays measure 1";

  f.Host.Forget();
  ASSERT_TRUE(f.Control.SpaceKey());
  f.Host.RunToEnd();
  EXPECT_EQ(f.Host.Played(), Range(4, 9)) << "space plays measure 2";
  EXPECT_EQ(f.Host.Buttons, Waiting);
}

TEST(StatusControl, ModeOneAfterTheLastMeasureStartsOverAndEnterReplaysTheLast) {
  TFixture f(TTrainMode::Manual);
  for (int measure = 0; measure < 4; ++measure) {
    ASSERT_TRUE(f.Control.SpaceKey());
    f.Host.RunToEnd();
  }
  EXPECT_EQ(f.Control.CurrentNote(), 0) << "finished: back at the first token";
  EXPECT_EQ(f.Host.Buttons, Waiting);
  EXPECT_FALSE(f.Host.Metronomes.back().StoppedAt) << "the last measure's metronome ends by itself";

  f.Host.Forget();
  ASSERT_TRUE(f.Control.EnterKey());
  f.Host.RunToEnd();
  EXPECT_EQ(f.Host.Played(), std::vector<int>{13}) << "Enter replays the last measure";

  f.Host.Forget();
  f.Control.btnFirstClick();
  f.Host.RunToEnd();
  EXPECT_EQ(f.Host.Played(), Range(0, 3));
  f.Host.Forget();
  ASSERT_TRUE(f.Control.SpaceKey());
  f.Host.RunToEnd();
  EXPECT_EQ(f.Host.Played(), Range(4, 9));
}

TEST(StatusControl, ModeThreePauseInMeasureThreeFinishesItAndSpaceResumesWithMeasureFour) {
  TFixture f(TTrainMode::Auto1);
  EXPECT_EQ(f.Host.Buttons, Idle);
  ASSERT_TRUE(f.Control.SpaceKey());
  EXPECT_EQ(f.Host.Buttons, Playing);
  f.Host.RunUntilStarted(11);         // the second token of measure 3
  ASSERT_TRUE(f.Control.SpaceKey());  // pause
  EXPECT_EQ(f.Host.Buttons, Buttons({&TTransportButtons::btnStop})) << "pausing";
  f.Host.RunToEnd();
  EXPECT_EQ(f.Host.Played(), Range(0, 12)) << "measure 3 is finished, measure 4 does not begin";
  EXPECT_EQ(f.Host.Buttons, Paused);
  EXPECT_EQ(f.Control.CurrentNote(), 13);
  EXPECT_EQ(f.Host.ClickingMetronomes(), 3) << "one metronome per measure begun";

  const TPracticeTime resumed = f.Host.Clock + milliseconds(5000);
  f.Host.Clock = resumed;
  ASSERT_TRUE(f.Control.SpaceKey());
  f.Host.RunToEnd();
  EXPECT_EQ(f.Host.Played(), Range(0, 13));
  EXPECT_EQ(f.Host.Sounds.back().Sound.Onset, resumed) << "the next measure begins at once";
  EXPECT_EQ(f.Host.Metronomes.back().Onset, resumed) << "with a new metronome";
  EXPECT_EQ(f.Host.Buttons, Idle) << "the end of the score";
  EXPECT_EQ(f.Control.CurrentNote(), 0);
}

TEST(StatusControl, ModeTwoPausesTwoMeasuresWithSixClicksInThreeFourAndOnceMoreAtTheEnd) {
  std::vector<TScoreNote> score = MakeScore({{8, 8, 8}, {16, 8}, {24}});
  TFakeHost host;
  TStatusControl control(host);
  host.Control = &control;
  control.SetSettings({TTrainMode::Auto2, 2});
  control.SetScore(ShareScore(score, 3, 4, 600));
  control.btnPlayClick();
  host.RunToEnd();
  // measure, pause, measure, pause, measure, final pause
  EXPECT_EQ(host.Played(), (std::vector<int>{0, 1, 2, -1, 3, 4, -1, 5, -1}));
  for (const TFakeHost::TQueued& q : host.Sounds)
    if (q.Sound.IsPause()) {
      EXPECT_EQ(q.Sound.Length, milliseconds(3600));
    }
  // Metronomes: 3 clicks with each measure, 6 with each pause, each at its sound's onset.
  std::vector<int> beats;
  for (const auto& m : host.Metronomes) beats.push_back(m.Beats);
  EXPECT_EQ(beats, (std::vector<int>{3, 6, 3, 6, 3, 6}));
  for (std::size_t i = 1; i < host.Sounds.size(); ++i)
    EXPECT_EQ(host.Sounds[i].Sound.Onset, TFakeHost::End(host.Sounds[i - 1])) << "sound " << i << " off the grid";
  EXPECT_EQ(host.Buttons, Idle);
  EXPECT_EQ(control.CurrentNote(), 0);
}

TEST(StatusControl, ModeTwoPauseDuringAMeasureLetsTheMeasureAndItsPauseRun) {
  TFixture f(TTrainMode::Auto2);
  ASSERT_TRUE(f.Control.SpaceKey());
  f.Host.RunUntilStarted(5);
  ASSERT_TRUE(f.Control.SpaceKey());
  f.Host.RunToEnd();
  EXPECT_EQ(f.Host.Played(), (std::vector<int>{0, 1, 2, 3, -1, 4, 5, 6, 7, 8, 9, -1}));
  EXPECT_EQ(f.Host.Buttons, Paused);
  f.Host.Forget();
  ASSERT_TRUE(f.Control.SpaceKey());
  f.Host.RunUntilStarted(11);
  EXPECT_EQ(f.Host.Played(), (std::vector<int>{10, 11})) << "no second pause before the resumed measure";
}

TEST(StatusControl, StopDuringALongNoteLetsItFinishThenRewinds) {
  for (const TTrainMode mode : {TTrainMode::Auto1, TTrainMode::Auto2}) {
    TFixture f(mode);
    f.Score = MakeScore({{32}, {32}});
    f.SetScore(4, 4);
    f.Control.btnPlayClick();
    f.Host.RunUntilStarted(0);
    f.Host.Clock += milliseconds(100);
    f.Control.btnStopClick();
    EXPECT_EQ(f.Host.Buttons, TTransportButtons{}) << "stopping";
    f.Host.RunToEnd();
    EXPECT_EQ(f.Host.Played(), std::vector<int>{0}) << TrainModeCode(mode);
    EXPECT_TRUE(f.Host.Sounds.at(0).Ended) << "the long note is not cut short";
    EXPECT_EQ(f.Host.Buttons, Idle) << TrainModeCode(mode);
    EXPECT_EQ(f.Control.CurrentNote(), 0);
    EXPECT_TRUE(f.Host.Metronomes.back().StoppedAt) << TrainModeCode(mode);
  }
}

TEST(StatusControl, APauseAfterABoundaryHasPassedLetsTheMeasureThatBeganThereFinish) {
  // Under a busy window the report of measure 1's last note is still waiting when the pause
  // arrives, but measure 2 has begun on the grid: it is finished, not cut.
  TFixture f(TTrainMode::Auto1);
  f.Control.btnPlayClick();
  f.Host.RunUntilStarted(3);
  f.Host.Clock = TFakeHost::End(f.Host.Sounds.at(3)) + milliseconds(1);
  f.Control.btnPauseClick();
  f.Host.RunToEnd();
  EXPECT_EQ(f.Host.Played(), Range(0, 9));
  EXPECT_EQ(f.Host.Buttons, Paused);
  EXPECT_EQ(f.Control.CurrentNote(), 10);
}

TEST(StatusControl, StopWhilePausedRewindsAtOnce) {
  TFixture f(TTrainMode::Auto1);
  f.Control.btnPlayClick();
  f.Host.RunUntilStarted(1);
  f.Control.btnPauseClick();
  f.Host.RunToEnd();
  ASSERT_EQ(f.Host.Buttons, Paused);
  f.Control.btnStopClick();
  EXPECT_EQ(f.Host.Buttons, Idle);
  EXPECT_EQ(f.Control.CurrentNote(), 0);
}

TEST(StatusControl, ANewScoreOrModeWhileANoteSoundsEndsTheRunWithoutHighlight) {
  for (const bool switchMode : {false, true}) {
    TFixture f(TTrainMode::Auto1);
    f.Control.btnPlayClick();
    f.Host.RunUntilStarted(1);
    const std::size_t shown = f.Host.Shown.size();
    if (switchMode) f.Control.SwitchMode(TTrainMode::Manual);
    else f.SetScore(4, 4);
    f.Host.RunToEnd();
    EXPECT_EQ(f.Host.Played(), (std::vector<int>{0, 1})) << "nothing after the sounding note";
    EXPECT_EQ(f.Host.Shown.size(), shown) << "the stale reports of the sounding note draw nothing";
    EXPECT_EQ(f.Host.Buttons, switchMode ? Ready : Idle);
    EXPECT_EQ(f.Control.CurrentNote(), 0);
    EXPECT_TRUE(f.Host.Metronomes.at(0).StoppedAt);
  }
}

TEST(StatusControl, ReportsOfUnknownSoundsChangeNothing) {
  TFixture f(TTrainMode::Auto1);
  f.Control.btnPlayClick();
  f.Host.RunUntilStarted(2);
  const auto buttons = f.Host.Buttons;
  const auto shown = f.Host.Shown.size();
  const auto queued = f.Host.Sounds.size();
  const int current = f.Control.CurrentNote();
  for (const int id : {0, -5, 99999}) {
    f.Control.SoundStarted(id);
    f.Control.SoundEnded(id);
  }
  EXPECT_EQ(f.Host.Buttons, buttons);
  EXPECT_EQ(f.Host.Shown.size(), shown);
  EXPECT_EQ(f.Host.Sounds.size(), queued);
  EXPECT_EQ(f.Control.CurrentNote(), current);
}

TEST(StatusControl, HighlightFollowsEachTokenFromItsStartToItsEnd) {
  TFixture f(TTrainMode::Auto1);
  f.Control.btnPlayClick();
  f.Host.RunToEnd();
  std::vector<std::pair<int, bool>> expected;
  for (int i = 0; i < 14; ++i) {
    expected.emplace_back(i, true);
    expected.emplace_back(i, false);
  }
  EXPECT_EQ(f.Host.Shown, expected);
}

TEST(StatusControl, EverySoundIsQueuedBeforeItsOnsetAndLiesOnTheGrid) {
  // 30 measures of sixteenths at 208 quarters per minute, reports delivered only after
  // every sound they concern has long begun: no sound may wait for them.
  std::vector<std::vector<int>> measures(30, std::vector<int>(16, 2));
  for (const TTrainMode mode : {TTrainMode::Auto1, TTrainMode::Auto2}) {
    TFixture f(mode, 1, 60000 / 208);
    f.Score = MakeScore(measures);
    f.SetScore(4, 4);
    f.Control.btnPlayClick();
    f.Host.Delay = milliseconds(300);  // a busy window thread
    f.Host.RunToEnd();
    ASSERT_EQ(f.Host.Played().size(), mode == TTrainMode::Auto1 ? 480u : 510u);
    const TPracticeTime origin = f.Host.Sounds.front().Sound.Onset;
    for (std::size_t i = 1; i < f.Host.Sounds.size(); ++i) {
      const TFakeHost::TQueued& q = f.Host.Sounds[i];
      EXPECT_EQ(q.Sound.Onset, TFakeHost::End(f.Host.Sounds[i - 1])) << i;
      EXPECT_LT(q.QueuedAt, q.Sound.Onset) << "sound " << i << " was decided only after its onset";
    }
    // No drift: the last sound ends where the score's length on the grid ends.
    const auto total = TFakeHost::End(f.Host.Sounds.back()) - origin;
    const int sixteenth = 288 / 4;  // beatMillis 288
    const int pauses = mode == TTrainMode::Auto1 ? 0 : 30 * 4 * 288;
    EXPECT_EQ(total, milliseconds(480 * sixteenth + pauses));
  }
}

TEST(StatusControl, APauseWithdrawsWhatWasQueuedBeyondTheMeasure) {
  TFixture f(TTrainMode::Auto1, 1, 150);  // short notes: the look-ahead spans several measures
  f.Control.btnPlayClick();
  f.Host.RunUntilStarted(0);
  bool queuedBeyond = false;
  for (const auto& q : f.Host.Sounds) queuedBeyond |= q.Sound.Token >= 4;
  ASSERT_TRUE(queuedBeyond) << "the look-ahead reaches into measure 2";
  f.Control.btnPauseClick();
  for (const auto& q : f.Host.Sounds) EXPECT_LT(q.Sound.Token, 4) << "queued after the pause";
  EXPECT_EQ(f.Host.ClickingMetronomes(), 1) << "the metronomes of later measures were taken back";
  f.Host.RunToEnd();
  EXPECT_EQ(f.Host.Played(), Range(0, 3));
  EXPECT_EQ(f.Host.Buttons, Paused);
}

TEST(StatusControl, NoteAndPauseLengthsLieExactlyOnTheTempoGrid) {
  using std::chrono::microseconds;
  const struct {
    int BeatMillis, Length32;
    microseconds Length;
  } cases[] = {{681, 8, microseconds(681000)}, {681, 4, microseconds(340500)}, {681, 12, microseconds(1021500)},
               {909, 2, microseconds(227250)}, {681, 1, microseconds(85125)},  {288, 2, microseconds(72000)}};
  for (const auto& c : cases) {
    TFixture f(TTrainMode::Auto1, 1, c.BeatMillis);
    f.Score = MakeScore({{c.Length32}});
    f.SetScore(4, 4);
    EXPECT_EQ(f.Control.TokenLength(0), c.Length) << c.BeatMillis << " " << c.Length32;
  }
  TFixture six(TTrainMode::Auto2, 2, 681);
  six.SetScore(6, 8);
  EXPECT_EQ(six.Control.PauseLength(), microseconds(4086000)) << "two measures of 6/8";
  TFixture three(TTrainMode::Auto2, 1, 681);
  three.SetScore(3, 8);
  EXPECT_EQ(three.Control.PauseLength(), microseconds(1021500)) << "one measure of 3/8";
}

// ---------------------------------------------------------------- the count-in

TPracticeTime OnsetOf(const TFakeHost& host, int token) {
  for (const auto& q : host.Sounds)
    if (q.Sound.Token == token) return q.Sound.Onset;
  ADD_FAILURE() << "token " << token << " was never queued";
  return {};
}

// A start from the first measure clicks one measure (4 beats of a quarter at 600 ms) and the
// first note comes on the beat after it, with the measure's own metronome; in every mode.
TEST(StatusControl, ACountInMeasureComesBeforeTheFirstMeasureInEveryMode) {
  for (const TTrainMode mode : {TTrainMode::Manual, TTrainMode::Auto2, TTrainMode::Auto1}) {
    SCOPED_TRACE(static_cast<int>(mode));
    TFixture f(mode);
    f.Control.SetSettings({mode, 1, true});
    const TPracticeTime start = f.Host.Clock;
    ASSERT_TRUE(f.Control.SpaceKey());
    ASSERT_GE(f.Host.Metronomes.size(), 2u);
    EXPECT_TRUE(f.Host.Metronomes[0].CountIn);
    EXPECT_EQ(f.Host.Metronomes[0].Onset, start);
    EXPECT_EQ(f.Host.Metronomes[0].Beats, 4);
    EXPECT_EQ(f.Host.Metronomes[0].BeatUnit, 4);
    EXPECT_EQ(OnsetOf(f.Host, 0), start + milliseconds(2400));
    EXPECT_FALSE(f.Host.Metronomes[1].CountIn);
    EXPECT_EQ(f.Host.Metronomes[1].Onset, start + milliseconds(2400)) << "measure 1 keeps its own clicks";
    f.Host.RunUntilStarted(3);
    EXPECT_EQ(
        std::count_if(f.Host.Metronomes.begin(), f.Host.Metronomes.end(), [](const auto& m) { return m.CountIn; }), 1)
        << "one count-in only";
  }
}

// Only a start at the first measure counts in: mode one's next measure and a resume after a
// pause go straight on; after the end, the first measure counts in again.
TEST(StatusControl, CountInOnlyBeforeTheFirstMeasure) {
  TFixture manual(TTrainMode::Manual);
  manual.Control.SetSettings({TTrainMode::Manual, 1, true});
  auto countIns = [](const TFakeHost& host) {
    return std::count_if(host.Metronomes.begin(), host.Metronomes.end(), [](const auto& m) { return m.CountIn; });
  };
  ASSERT_TRUE(manual.Control.SpaceKey());
  manual.Host.RunToEnd();
  EXPECT_EQ(countIns(manual.Host), 1);
  for (int measure = 2; measure <= 4; ++measure) {
    manual.Host.Forget();
    const TPracticeTime pressed = manual.Host.Clock;
    ASSERT_TRUE(manual.Control.SpaceKey());
    EXPECT_EQ(countIns(manual.Host), 0) << "measure " << measure;
    EXPECT_EQ(manual.Host.Sounds.back().Sound.Onset >= pressed, true);
    manual.Host.RunToEnd();
  }
  manual.Host.Forget();
  ASSERT_TRUE(manual.Control.SpaceKey()) << "after the last measure space starts at the first";
  EXPECT_EQ(countIns(manual.Host), 1);

  TFixture three(TTrainMode::Auto1);
  three.Control.SetSettings({TTrainMode::Auto1, 1, true});
  three.Control.btnPlayClick();
  three.Host.RunUntilStarted(5);
  three.Control.btnPauseClick();
  three.Host.RunToEnd();
  EXPECT_EQ(three.Host.Buttons, Paused);
  three.Host.Forget();
  const TPracticeTime resumed = three.Host.Clock;
  three.Control.btnPlayClick();
  EXPECT_EQ(countIns(three.Host), 0);
  EXPECT_EQ(OnsetOf(three.Host, 10), resumed) << "measure 3 begins at once";
}

// A command during the count-in: pause in mode three and stop in mode two end it with
// nothing played; pause in mode two still plays measure 1 (and its pause) after it.
TEST(StatusControl, CommandsDuringTheCountIn) {
  {
    TFixture f(TTrainMode::Auto1);
    f.Control.SetSettings({TTrainMode::Auto1, 1, true});
    f.Control.btnPlayClick();
    f.Host.Clock += milliseconds(1000);
    f.Control.btnPauseClick();
    EXPECT_EQ(f.Host.Buttons, Paused);
    EXPECT_TRUE(f.Host.Sounds.empty());
    ASSERT_TRUE(f.Host.Metronomes.at(0).StoppedAt.has_value());
    EXPECT_FALSE(f.Control.IsPlaying());
  }
  {
    TFixture f(TTrainMode::Auto2);
    f.Control.SetSettings({TTrainMode::Auto2, 1, true});
    f.Control.btnPlayClick();
    f.Host.Clock += milliseconds(1000);
    f.Control.btnStopClick();
    EXPECT_EQ(f.Host.Buttons, Idle);
    EXPECT_TRUE(f.Host.Sounds.empty());
    EXPECT_EQ(f.Host.ClickingMetronomes(), 1) << "only the count-in had begun";
    EXPECT_TRUE(f.Host.Metronomes.at(0).StoppedAt.has_value());
  }
  {
    TFixture f(TTrainMode::Auto2);
    f.Control.SetSettings({TTrainMode::Auto2, 1, true});
    const TPracticeTime start = f.Host.Clock;
    f.Control.btnPlayClick();
    f.Host.Clock += milliseconds(1000);
    f.Control.btnPauseClick();
    EXPECT_FALSE(f.Host.Metronomes.at(0).StoppedAt.has_value());
    EXPECT_EQ(OnsetOf(f.Host, 0), start + milliseconds(2400));
    f.Host.RunToEnd();
    EXPECT_EQ(f.Host.Played(), (std::vector<int>{0, 1, 2, 3, -1}));
    EXPECT_EQ(f.Host.Buttons, Paused);
  }
}

}  // namespace

namespace {

// ---------------------------------------------------------------- looping

// Runs until `count` sounds have begun, then stops and lets the run end.
void PlayThenStop(TFixture& f, std::size_t count) {
  while (f.Host.Played().size() < count) ASSERT_TRUE(f.Host.Step()) << "the loop ended by itself";
  f.Control.btnStopClick();
  f.Host.RunToEnd();
}

std::vector<int> Concat(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The fixture's measures are tokens 0-3, 4-9, 10-12 and 13. Modes two and three play the
// loop's measures over and over in the mode's way; a stop rewinds to the loop's start.
TEST(StatusControl, LoopRepeatsItsMeasuresInTheModeUntilStopped) {
  const std::vector<int> pause{-1};
  struct TCase {
    TTrainMode Mode;
    TMeasureRange Loop;
    std::vector<int> Played;
  };
  const TCase cases[] = {
      {TTrainMode::Auto1, {2, 3}, Concat({Range(4, 12), Range(4, 12), Range(4, 6)})},
      {TTrainMode::Auto1, {3, 3}, Concat({Range(10, 12), Range(10, 12), Range(10, 12), {10}})},
      {TTrainMode::Auto1, {1, 1}, Concat({Range(0, 3), Range(0, 3), {0}})},
      {TTrainMode::Auto2, {2, 3}, Concat({Range(4, 9), pause, Range(10, 12), pause, Range(4, 9), pause, {10}})},
      {TTrainMode::Auto2, {4, 4}, Concat({{13}, pause, {13}, pause, {13}})},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.Mode) << " " << c.Loop.First << "-" << c.Loop.Last);
    TFixture f(c.Mode);
    f.Control.SetLoop(c.Loop);
    EXPECT_EQ(f.Control.CurrentNote(), c.Played.front());
    f.Control.btnPlayClick();
    PlayThenStop(f, c.Played.size());
    EXPECT_EQ(f.Host.Played(), c.Played);
    EXPECT_EQ(f.Host.Buttons, Idle);
    EXPECT_EQ(f.Control.CurrentNote(), c.Played.front()) << "rewound to the loop's start";
    // Every measure played began with its metronome; none outlived the stop.
    for (const auto& m : f.Host.Metronomes) EXPECT_TRUE(m.StoppedAt || m.Onset <= f.Host.Clock);
  }
}

// Mode one: space walks the loop's measures and starts over after the last; Enter replays
// the measure last played (after the loop's end, its last measure); btnFirst is the loop's first.
TEST(StatusControl, ModeOneWalksTheLoopMeasureByMeasure) {
  TFixture f(TTrainMode::Manual);
  f.Control.SetLoop(TMeasureRange{2, 3});
  const auto play = [&](bool (TStatusControl::*key)()) {
    f.Host.Forget();
    EXPECT_TRUE((f.Control.*key)());
    f.Host.RunToEnd();
    EXPECT_EQ(f.Host.Buttons, Waiting);
    return f.Host.Played();
  };
  EXPECT_EQ(play(&TStatusControl::SpaceKey), Range(4, 9));
  EXPECT_EQ(play(&TStatusControl::SpaceKey), Range(10, 12));
  EXPECT_EQ(f.Control.CurrentNote(), 4) << "the loop's end goes back to its start";
  EXPECT_EQ(play(&TStatusControl::EnterKey), Range(10, 12)) << "Enter after the end replays the loop's last";
  EXPECT_EQ(play(&TStatusControl::SpaceKey), Range(4, 9));
  EXPECT_EQ(play(&TStatusControl::EnterKey), Range(4, 9));
  f.Host.Forget();
  f.Control.btnFirstClick();
  f.Host.RunToEnd();
  EXPECT_EQ(f.Host.Played(), Range(4, 9));
}

// A pause at the loop's end in mode three stops before its first measure, and play goes on
// from there; a count-in comes before the loop's first measure.
TEST(StatusControl, PauseAtTheLoopsEndAndCountInBeforeIt) {
  TFixture f(TTrainMode::Auto1);
  f.Control.SetSettings({TTrainMode::Auto1, 1, true});
  f.Control.SetLoop(TMeasureRange{3, 4});
  const TPracticeTime start = f.Host.Clock;
  f.Control.btnPlayClick();
  ASSERT_FALSE(f.Host.Metronomes.empty());
  EXPECT_TRUE(f.Host.Metronomes[0].CountIn);
  EXPECT_EQ(OnsetOf(f.Host, 10), start + milliseconds(2400));
  f.Host.RunUntilStarted(13);
  f.Control.btnPauseClick();
  f.Host.RunToEnd();
  EXPECT_EQ(f.Host.Played(), Concat({Range(10, 13)}));
  EXPECT_EQ(f.Host.Buttons, Paused);
  EXPECT_EQ(f.Control.CurrentNote(), 10);
  f.Host.Forget();
  const TPracticeTime resumed = f.Host.Clock;
  f.Control.btnPlayClick();
  EXPECT_EQ(OnsetOf(f.Host, 10), resumed) << "a resume begins at once, without a count-in";
  f.Host.RunUntilStarted(13);
  EXPECT_EQ(f.Host.Played(), Range(10, 13));
  EXPECT_TRUE(
      std::none_of(f.Host.Metronomes.begin(), f.Host.Metronomes.end(), [](const auto& m) { return m.CountIn; }));
}

// The range is put in order and cut to the score; one beyond the score loops nothing, and a
// new score drops the loop.
TEST(StatusControl, LoopRangesAreCutToTheScore) {
  struct TCase {
    TMeasureRange Asked;
    std::optional<TMeasureRange> Loop;
    int Start, End;
  };
  const TCase cases[] = {
      {{2, 3}, TMeasureRange{2, 3}, 4, 13},  {{3, 2}, TMeasureRange{2, 3}, 4, 13}, {{0, 9}, TMeasureRange{1, 4}, 0, 14},
      {{4, 7}, TMeasureRange{4, 4}, 13, 14}, {{5, 6}, std::nullopt, 0, 14},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Asked.First << "-" << c.Asked.Last);
    TFixture f(TTrainMode::Auto1);
    f.Control.SetLoop(c.Asked);
    EXPECT_EQ(f.Control.Loop(), c.Loop);
    EXPECT_EQ(f.Control.StartNote(), c.Start);
    EXPECT_EQ(f.Control.EndNote(), c.End);
    f.SetScore(4, 4);
    EXPECT_FALSE(f.Control.Loop().has_value());
    EXPECT_EQ(f.Control.CurrentNote(), 0);
  }
}

// ---------------------------------------------------------------- a change of tempo

// Mode three at 600 ms a quarter, the tempo doubled while measure 2 plays (measure 2 begins
// at 2400 ms, measure 3 at 4800 ms): measure 2 ends at the old tempo and measure 3 begins on
// its old boundary at the new one, whether or not the look-ahead had queued it already.
TEST(StatusControl, AChangeOfTempoLandsOnTheNextMeasureBoundary) {
  for (const int changeAt : {4, 5, 8, 9}) {
    SCOPED_TRACE(changeAt);
    TFixture f(TTrainMode::Auto1);
    const TPracticeTime start = f.Host.Clock;
    f.Control.btnPlayClick();
    f.Host.RunUntilStarted(changeAt);
    auto faster = std::make_shared<TScore>(*f.Control.Score());
    faster->BeatSpeed = 200;  // 300 ms a quarter
    f.Control.ChangeTempo(faster);
    f.Host.RunToEnd();
    std::vector<long long> onsets;
    for (int token = 0; token <= 13; ++token)
      onsets.push_back(std::chrono::duration_cast<milliseconds>(OnsetOf(f.Host, token) - start).count());
    EXPECT_EQ(onsets,
              (std::vector<long long>{0, 600, 1200, 1800, 2400, 2700, 3000, 3300, 3600, 4200, 4800, 5400, 5700, 6000}));
    EXPECT_EQ(f.Control.Score(), faster);
    EXPECT_EQ(f.Host.Buttons, Idle);
    std::vector<long long> metronomes;
    for (const auto& m : f.Host.Metronomes)
      if (!m.StoppedAt || *m.StoppedAt > m.Onset)
        metronomes.push_back(std::chrono::duration_cast<milliseconds>(m.Onset - start).count());
    EXPECT_EQ(metronomes, (std::vector<long long>{0, 2400, 4800, 6000})) << "one metronome per measure";
  }
}

// Mode two: the pause after the measure in which the tempo changed is already at the new
// tempo (one measure of 4 x 300 ms), so measure 3 comes after it. Idle, the change is at once.
TEST(StatusControl, AChangeOfTempoInModeTwoAndWhileIdle) {
  TFixture f(TTrainMode::Auto2);
  auto faster = std::make_shared<TScore>(*f.Control.Score());
  faster->BeatSpeed = 200;
  const TPracticeTime start = f.Host.Clock;
  f.Control.btnPlayClick();
  f.Host.RunUntilStarted(2);
  f.Control.ChangeTempo(faster);
  f.Host.RunUntilStarted(4);
  // Measure 1 at 600 ms (0..2400), its pause at 300 ms (2400..3600), then measure 2.
  EXPECT_EQ(OnsetOf(f.Host, 4) - start, milliseconds(3600));
  EXPECT_EQ(f.Control.PauseLength(), milliseconds(1200));

  TFixture idle(TTrainMode::Manual);
  idle.Control.ChangeTempo(faster);
  EXPECT_EQ(idle.Control.Score(), faster);
  EXPECT_EQ(idle.Host.Buttons, Ready) << "nothing was reset";
}

}  // namespace
