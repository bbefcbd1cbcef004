// The practice session shows each demonstrated token when its sound is heard: the output's
// latency after the note's instant on the grid, in order, and everything reported at once
// when the demonstration stops.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <mutex>

#include "playback/MidiOutput.h"
#include "score/Score.h"
#include "session/PracticeSession.h"
#include "tests/common/TestUtil.h"
#include "tests/playback/PlaybackTestUtil.h"

using namespace qh;
using namespace std::chrono_literals;

namespace {

constexpr auto OutputLatency = 120ms;

// Tells a latency as the synthesizer's output does and wants its messages two seconds ahead,
// so that the test knows every note's instant before the clock gets there.
class TLatentOutput final : public TMidiOutput {
 public:
  QString Description() const override { return QStringLiteral("latent"); }
  std::chrono::microseconds LookAhead() const override { return 2s; }
  std::chrono::microseconds Latency() const override { return OutputLatency; }
  // The instants of the score's note-ons handed over so far.
  std::vector<TPlayInstant> NoteOns() const {
    std::lock_guard lock(FLock);
    return FNoteOns;
  }

 protected:
  void DoShortMsg(std::uint32_t) override {}
  void DoShortMsgAt(std::uint32_t message, TMidiClock::time_point due, std::uint64_t) override {
    std::lock_guard lock(FLock);
    if ((message & 0xFF) == NoteOnStatus + ScoreChannel) FNoteOns.push_back(due);
  }

 private:
  mutable std::mutex FLock;
  std::vector<TPlayInstant> FNoteOns;
};

struct TLatentSession {
  TTempProgramFolder Folder;
  std::shared_ptr<TManualPlayerClock> Clock = std::make_shared<TManualPlayerClock>();
  std::shared_ptr<TLatentOutput> Output = std::make_shared<TLatentOutput>();
  TPracticeSession Session{Output, Folder.Path(), nullptr, Clock};
  struct TShown {
    int Token;
    bool Sounding;
    TPlayInstant At;  // the clock when the views heard of it
  };
  std::vector<TShown> Shown;

  TLatentSession() {
    // Four quarter notes at 120 quarters per minute, the whole score.
    Session.SetSettings({TTrainMode::Auto1, 1});
    Session.SetScore(MakeScore({"c1,4", "d1,4", "e1,4", "f1,4"}, 4, 4, 0, 120));
    QObject::connect(&Session, &TPracticeSession::TokenShown, [this](int token, bool sounding) {
      Shown.push_back({token, sounding, Clock->Now()});
    });
  }
  // Moves the clock and lets the window thread handle what came of it.
  void MoveTo(TPlayInstant instant) {
    Clock->AdvanceTo(instant);
    ASSERT_TRUE(Clock->WaitUntilIdle());
    ProcessEventsUntil([] { return false; }, 30);
  }
  // The instant of the score's note `n` on the grid: known once the player hands it over,
  // which it does as soon as the practice controller queues it, well before it is due.
  TPlayInstant OnsetOf(std::size_t n) {
    for (int step = 0; step < 200 && Output->NoteOns().size() <= n; ++step) MoveTo(Clock->Now() + 20ms);
    const auto onsets = Output->NoteOns();
    return onsets.size() > n ? onsets[n] : TPlayInstant::max();
  }
  std::vector<int> SoundingTokens() const {
    std::vector<int> tokens;
    for (const TShown& s : Shown)
      if (s.Sounding) tokens.push_back(s.Token);
    return tokens;
  }
};

TEST(SessionLatency, TheHighlightFollowsTheSoundByTheOutputLatency) {
  TLatentSession s;
  EXPECT_EQ(s.Session.Player().OutputLatency(), OutputLatency);
  s.Session.Play();
  // Each note is shown 120 ms after its instant on the grid, when it is heard; not before.
  for (std::size_t note = 0; note < 2; ++note) {
    SCOPED_TRACE(note);
    const TPlayInstant onset = s.OnsetOf(note);
    ASSERT_NE(onset, TPlayInstant::max());
    s.MoveTo(onset);
    s.MoveTo(onset + OutputLatency - 1ms);
    EXPECT_EQ(s.SoundingTokens().size(), note);
    s.MoveTo(onset + OutputLatency);
    ASSERT_TRUE(ProcessEventsUntil([&] { return s.SoundingTokens().size() == note + 1; }, 2000));
    EXPECT_GE(s.Shown.back().At, onset + OutputLatency);
  }
  EXPECT_EQ(s.SoundingTokens(), (std::vector<int>{0, 1}));

  // A stop while the third note sounds lets it end; its highlight and its end still come
  // when they are heard, and the views have heard everything once the demonstration is over.
  const TPlayInstant third = s.OnsetOf(2);
  ASSERT_NE(third, TPlayInstant::max());
  s.MoveTo(third);
  s.Session.Stop();
  s.MoveTo(third + 3s);
  ASSERT_TRUE(ProcessEventsUntil([&] { return !s.Session.IsPlaying(); }, 2000));
  EXPECT_EQ(s.SoundingTokens(), (std::vector<int>{0, 1, 2}));
  ASSERT_FALSE(s.Shown.empty());
  EXPECT_EQ(s.Shown.back().Token, 2);
  EXPECT_FALSE(s.Shown.back().Sounding);
}

}  // namespace
