// Timelines: the lengths of single notes, the click period, and a score on the tempo grid.
#include "playback/Player.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace qh;
using namespace std::chrono_literals;

TEST(Timeline, NoteMillisRoundsHalvesToEven) {
  struct TCase {
    const char* Duration;
    std::uint32_t BeatMillis;
    int Expected;
  };
  const TCase cases[] = {
      {"4", 681, 681},                                                       // a quarter lasts beatMillis
      {"8", 681, 340},                                                       // 340.5 -> even neighbour below
      {"8", 227, 114},                                                       // 113.5 -> even neighbour above
      {"8.", 681, 511},                                                      // 510.75
      {"16", 681, 170},                                                      // 170.25
      {"32", 681, 85},                                                       // 85.125
      {"2", 681, 1362}, {"1", 288, 1152}, {"16.", 288, 108}, {"x", 681, 0},  // not a note value
      {"0", 681, 0},    {".", 681, 0},    {"", 681, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NoteMillis(QString::fromLatin1(c.Duration), c.BeatMillis), c.Expected)
        << '"' << c.Duration << "\" at " << c.BeatMillis;
}

TEST(Timeline, ClickPeriodIsFourBeatsMillisOverTheBeatUnitOnTheGrid) {
  struct TCase {
    std::uint32_t BeatMillis;
    int BeatUnit;
    TPlayTime Expected;
  };
  const TCase cases[] = {{681, 4, 681ms},   {681, 8, 340500us}, {681, 2, 1362ms}, {288, 8, 144ms},
                         {1500, 2, 3000ms}, {681, 0, 0us},      {681, -4, 0us},   {681, 3, 0us}};
  for (const auto& c : cases)
    EXPECT_EQ(ClickPeriod(c.BeatMillis, c.BeatUnit), c.Expected) << c.BeatMillis << " / " << c.BeatUnit;
}

TEST(Timeline, SingleNoteHasItsKeyChannelVelocityAndLength) {
  struct TCase {
    std::uint8_t Channel;
    int Tune;
    const char* Pitch;
    const char* Duration;
    std::uint8_t Velocity;
    std::optional<std::uint8_t> Key;
    TPlayEventKind Kind;
    TPlayTime Length;
  };
  const TCase cases[] = {
      {0, 0, "c1", "4", 127, 60, TPlayEventKind::Note, 681ms},
      {0, 1, "f1", "8", 127, 66, TPlayEventKind::Note, 340ms},   // the key sharpens f
      {2, -7, "f1", "4", 64, 64, TPlayEventKind::Note, 681ms},   // and flattens it
      {2, 1, ".f1", "4", 127, 65, TPlayEventKind::Note, 681ms},  // a natural ignores the key
      {1, -2, "+f1", "4", 99, 66, TPlayEventKind::Note, 681ms},
      {2, 0, "C2", "4", 127, 12, TPlayEventKind::Note, 681ms},
      {0, 0, "0", "32", 127, std::nullopt, TPlayEventKind::Rest, 85ms},
      {0, 0, "c?", "16", 127, std::nullopt, TPlayEventKind::Note, 170ms},  // sounds nothing, lasts
  };
  for (const auto& c : cases) {
    const TPlayTimeline t = NoteTimeline(c.Channel, 681, c.Tune, QString::fromLatin1(c.Pitch),
                                         QString::fromLatin1(c.Duration), c.Velocity, 5);
    ASSERT_EQ(t.Events.size(), 1u) << c.Pitch;
    const TPlayEvent& e = t.Events[0];
    EXPECT_EQ(e.Key, c.Key) << c.Pitch << " tune " << c.Tune;
    EXPECT_EQ(e.Kind, c.Kind) << c.Pitch;
    EXPECT_EQ(e.Channel, c.Channel) << c.Pitch;
    EXPECT_EQ(e.Velocity, c.Velocity) << c.Pitch;
    EXPECT_EQ(e.Length, c.Length) << c.Pitch;
    EXPECT_EQ(e.Tag, 5);
    EXPECT_EQ(t.End, c.Length) << c.Pitch;
  }
}

TEST(Timeline, MetronomeClicksNote70For5MsAndLastsItsBeats) {
  const TPlayTimeline t = MetronomeTimeline(MetronomeChannel, 681, 6, 8, ClickVelocity);
  ASSERT_EQ(t.Events.size(), 6u);
  for (std::size_t k = 0; k < t.Events.size(); ++k) {
    EXPECT_EQ(t.Events[k].Onset, k * 340500us) << k;
    EXPECT_EQ(t.Events[k].Length, 5ms);
    EXPECT_EQ(t.Events[k].Key, ClickNote);
    EXPECT_EQ(t.Events[k].Channel, 1);
    EXPECT_EQ(t.Events[k].Velocity, 99);
    EXPECT_EQ(t.Events[k].Tag, NoTag);
  }
  EXPECT_EQ(t.End, 6 * 340500us);  // the last beat lasts its whole period
  EXPECT_TRUE(MetronomeTimeline(1, 681, 4, 0, 99).Events.empty());
}

TEST(Timeline, ScoreTokensLieOnTheExactGridWithClicksPerBeat) {
  // 2/4 at beatMillis 681: a 32nd is 85.125 ms, so rounded lengths would drift.
  const QStringList tokens{"c1,32", "d1,32", "e1,16", "0,8", "f1,4", "g1,4.", "a1,8", "c?,4"};
  const TScoreTimelineSettings settings{.BeatMillis = 681, .BeatsInSect = 2, .BeatUnit = 4, .Tune = 1};
  const TPlayTimeline t = ScoreTimeline(tokens, settings);
  const int at32[] = {0, 1, 2, 4, 8, 16, 28, 32};
  std::vector<TPlayEvent> notes, clicks;
  for (const auto& e : t.Events) (e.Kind == TPlayEventKind::Click ? clicks : notes).push_back(e);
  ASSERT_EQ(notes.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(notes[i].Tag, i);
    EXPECT_EQ(notes[i].Onset, at32[i] * 85125us) << i;
    EXPECT_EQ(notes[i].Channel, ScoreChannel);
    EXPECT_EQ(notes[i].Velocity, ScoreVelocity);
  }
  EXPECT_EQ(notes[3].Kind, TPlayEventKind::Rest);
  EXPECT_EQ(notes[4].Key, 66);  // f1 in G
  EXPECT_FALSE(notes[7].Key);   // a token that does not parse sounds nothing
  EXPECT_EQ(notes[7].Kind, TPlayEventKind::Note);
  // 40 32nds fill two measures and a half: three measures of two beats, the last filled up.
  EXPECT_EQ(t.End, 48 * 85125us);
  ASSERT_EQ(clicks.size(), 6u);
  for (std::size_t k = 0; k < clicks.size(); ++k) EXPECT_EQ(clicks[k].Onset, k * 681ms);

  // From the second measure on: offsets count from its start, tags stay the score's.
  const TPlayTimeline second = ScoreTimeline(tokens, settings, 5, 7);
  ASSERT_GE(second.Events.size(), 2u);
  EXPECT_EQ(second.Events[0].Tag, 5);
  EXPECT_EQ(second.Events[0].Onset, 0us);
  EXPECT_EQ(second.Events[1].Onset, 12 * 85125us);
  EXPECT_EQ(second.End, 1362ms);
  int secondClicks = 0;
  for (const auto& e : second.Events) secondClicks += e.Kind == TPlayEventKind::Click;
  EXPECT_EQ(secondClicks, 2);

  TPlayTimeline chained = ScoreTimeline(tokens, settings, 0, 5);
  chained.Then(second);
  EXPECT_EQ(chained.End, 2 * 1362ms);
  EXPECT_EQ(chained.Events.back().Onset, 1362ms + 681ms);  // the second click of measure two

  // A pause of two measures with its clicks beside it, after the first measure.
  TPlayTimeline paused = ScoreTimeline(tokens, settings, 0, 5);
  TPlayEvent silence;
  silence.Kind = TPlayEventKind::Pause;
  silence.Length = 2724ms;
  silence.Tag = 100;
  TPlayTimeline pause{{silence}, 2724ms};
  pause.Add(MetronomeTimeline(MetronomeChannel, 681, 4, 4, ClickVelocity));
  paused.Then(pause);
  EXPECT_EQ(paused.End, 1362ms + 2724ms);
  EXPECT_EQ(paused.Events.size(), 5u + 2 + 1 + 4);
  EXPECT_EQ(paused.Events[7].Onset, 1362ms);
  EXPECT_EQ(paused.Events.back().Onset, 1362ms + 3 * 681ms);
}

}  // namespace
