// The about box: its tune through the real player (on a clock the test moves), its link,
// and the help commands that open the user guide.
#include <QAction>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <thread>

#include "DialogTestUtil.h"
#include "MainFormFixture.h"
#include "playback/MidiOutput.h"
#include "ui/AboutDialog.h"
#include "ui/DialogPictures.h"
#include "ui/HelpGuide.h"
#include "ui/HelpWindow.h"

using namespace qh;

namespace {

// A clock that stands still until the test moves it; sleepers look again every 0.2 ms.
class TTestClock final : public TPlayerClock {
 public:
  // Reads FNow under FLock, because the player's thread reads it while the test thread moves it.
  TPlayInstant Now() const override {
    std::lock_guard lock(FLock);
    return FNow;
  }
  // Returns at once once the deadline has passed; otherwise it waits at most 200 microseconds on
  // the player's own lock and condition variable, so that the player looks at the clock again soon
  // after Advance.
  void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, TPlayInstant deadline) override {
    if (Now() >= deadline) return;
    wake.wait_for(lock, std::chrono::microseconds(200));
  }
  // Time moves only here, so every note's end is decided by the test.
  void Advance(std::chrono::milliseconds by) {
    std::lock_guard lock(FLock);
    FNow += by;
  }

 private:
  mutable std::mutex FLock;
  // Starts one hour after the zero instant and grows only through Advance.
  TPlayInstant FNow = TPlayInstant{} + std::chrono::hours(1);
};

struct TNoteOn {
  // Three bytes of a note-on: the channel from the low nibble of the status byte, the key, and the
  // velocity.
  std::uint8_t Channel, Key, Velocity;
  friend bool operator==(const TNoteOn&, const TNoteOn&) = default;
};

// Keeps only note-on messages, status 0x90 to 0x9F with a non-zero velocity; in MIDI a note-on
// with velocity 0 counts as a note-off, so it is skipped.
std::vector<TNoteOn> NoteOns(const TRecordingMidiOutput& output) {
  std::vector<TNoteOn> result;
  for (const TRecordedMidiMessage& m : output.Messages())
    if ((m.Status() & 0xF0) == 0x90 && m.Data2() > 0)
      result.push_back({std::uint8_t(m.Status() & 0x0F), m.Data1(), m.Data2()});
  return result;
}

// Processes events until `done` holds; false after two seconds.
template <class F>
bool Until(F done) {
  // 2000 rounds with a 1 ms sleep each give at least two seconds before giving up.
  for (int i = 0; i < 2000; ++i) {
    QApplication::processEvents();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// The tune at key -2 (every b and e flat), c1 = 60: g2 b-2 a2 d2 d2 f2 d2 g2 g2 f2 e-2 f2 f2 e-2 d2 c2 d2 c2 b-1 c2 d2.
const std::vector<std::uint8_t> TuneKeys{79, 82, 81, 74, 74, 77, 74, 79, 79, 77, 75,
                                         77, 77, 75, 74, 72, 74, 72, 70, 72, 74};
// Lengths in 32nds: 8 = 4, 8. = 6, 16 = 2, 4. = 12.
const std::vector<int> TuneThirtySeconds{4, 6, 2, 12, 4, 6, 2, 12, 4, 4, 4, 12, 4, 4, 4, 12, 2, 2, 4, 4, 12};

// Receives the URLs the desktop is asked to open.
class TUrlCatcher : public QObject {
  Q_OBJECT
 public:
  // URLs in the order they were handed over.
  QList<QUrl> Opened;
 public slots:
  // Called by name, as the string passed to setUrlHandler, so it must stay a slot.
  void Open(const QUrl& url) { Opened << url; }
};

class TCaughtUrls {
 public:
  // Routes file, http and https URLs to Catcher instead of the desktop, so a test can check that
  // nothing went to the system browser.
  TCaughtUrls() {
    for (const char* scheme : {"file", "http", "https"})
      QDesktopServices::setUrlHandler(QLatin1String(scheme), &Catcher, "Open");
  }
  // Removes the handlers again so that they do not outlive this object and its Catcher.
  ~TCaughtUrls() {
    for (const char* scheme : {"file", "http", "https"}) QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
  }
  TUrlCatcher Catcher;
};

class AboutBox : public ::testing::Test {
 protected:
  // Clock and Midi are declared before Player on purpose: members are built in declaration order,
  // and Player is given both.
  std::shared_ptr<TTestClock> Clock = std::make_shared<TTestClock>();
  std::shared_ptr<TRecordingMidiOutput> Midi = std::make_shared<TRecordingMidiOutput>();
  TPlayer Player{Midi, Clock};
};

}  // namespace

TEST_F(AboutBox, PlaysTheTuneNoteByNoteOnChannelTwoInKeyMinusTwo) {
  TDlgAbout box(&Player);
  box.show();
  ASSERT_TRUE(Until([&] { return NoteOns(*Midi).size() == 1; }));
  // Each round checks one note: first that it is still sounding alone, then that the next note
  // begins once its length has passed. The last note is handled after the loop.
  for (std::size_t i = 0; i + 1 < TuneKeys.size(); ++i) {
    // Nothing more starts while the note sounds.
    Clock->Advance(std::chrono::milliseconds(1));
    for (int k = 0; k < 5; ++k) QApplication::processEvents();
    ASSERT_EQ(NoteOns(*Midi).size(), i + 1) << "note " << i << " overlapped";
    // 125 x 681 microseconds is 681 ms divided by eight, so a note of 4 thirty-seconds lasts
    // 340500 microseconds, that is 340.5 ms.
    const auto length = std::chrono::microseconds(125 * 681 * TuneThirtySeconds[i]);
    // duration_cast truncates: 340.5 ms becomes 340 ms, which with the 1 ms already advanced makes
    // 341 ms, just past the note's end. For a length of 6, 510.75 ms becomes 510 ms plus 1 ms.
    Clock->Advance(std::chrono::duration_cast<std::chrono::milliseconds>(length));
    ASSERT_TRUE(Until([&] { return NoteOns(*Midi).size() == i + 2; })) << "note " << i + 1 << " never began";
  }
  // Far past the last note's end, so a tune that wrongly started over or went on would show an
  // extra note-on.
  Clock->Advance(std::chrono::seconds(2));
  for (int k = 0; k < 50; ++k) {
    QApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const std::vector<TNoteOn> played = NoteOns(*Midi);
  ASSERT_EQ(played.size(), 21u) << "the tune stops after its 21 notes";
  for (std::size_t i = 0; i < played.size(); ++i) {
    EXPECT_EQ(played[i], (TNoteOn{2, TuneKeys[i], AboutVelocities[i]})) << "note " << i;
  }
  // Each note ended before the next began: note-ons and note-offs alternate.
  std::vector<bool> ons;
  // Status bytes 0x80 to 0x9F are note-offs and note-ons on any channel; each is recorded as true
  // only if it really starts a note.
  for (const TRecordedMidiMessage& m : Midi->Messages())
    if ((m.Status() & 0xE0) == 0x80) ons.push_back((m.Status() & 0xF0) == 0x90 && m.Data2() > 0);
  // 21 notes give 21 starts and 21 ends.
  ASSERT_EQ(ons.size(), 42u);
  for (std::size_t i = 0; i < ons.size(); ++i) EXPECT_EQ(ons[i], i % 2 == 0) << i;
}

TEST_F(AboutBox, ReportsOfOtherRunsAreIgnored) {
  TDlgAbout box(&Player);
  box.show();
  ASSERT_TRUE(Until([&] { return NoteOns(*Midi).size() == 1; }));
  const TRunId playing = box.GetPlayId();
  // A stale identifier, and a real note of another run that ends while the tune's sounds.
  box.NoteDone(playing - 1);
  box.NoteDone(playing + 1000);
  // A second run on the same player; its note ends while the tune's first note still sounds, and
  // the box must not take that end as its own.
  const TRunId other = Player.Start(NoteTimeline(0, 681, 0, u"c1", u"32", 50, 7), Clock->Now());
  Clock->Advance(std::chrono::milliseconds(100));
  ASSERT_TRUE(Until([&] { return !Player.IsRunning(other); }));
  for (int k = 0; k < 20; ++k) QApplication::processEvents();
  // Still 1: neither the stray ids nor the other run's end moved the box on to its second note.
  EXPECT_EQ(box.GetNextNote(), 1);
  const std::vector<TNoteOn> played = NoteOns(*Midi);
  ASSERT_EQ(played.size(), 2u);
  EXPECT_EQ(played[1].Channel, 0) << "only the other run's note";
  EXPECT_EQ(box.GetPlayId(), playing);
}

TEST_F(AboutBox, ClosingMidTuneEndsTheSoundingNoteAndStartsNothingMore) {
  TRunId last = 0;
  {
    TDlgAbout box(&Player);
    box.show();
    ASSERT_TRUE(Until([&] { return NoteOns(*Midi).size() == 1; }));
    // The tune's first note lasts 340.5 ms, so 341 ms lets the second one, key 82, begin.
    Clock->Advance(std::chrono::milliseconds(341));
    ASSERT_TRUE(Until([&] { return NoteOns(*Midi).size() == 2; }));
    last = box.GetPlayId();
    box.close();
  }
  // The box is gone: its note ended at once, and its report finds nobody.
  const auto messages = Midi->Messages();
  ASSERT_FALSE(messages.empty());
  // 0x82 is a note-off on channel 2, the tune's channel, and key 82 is the tune's second note.
  EXPECT_EQ(messages.back().Status(), 0x82);
  EXPECT_EQ(messages.back().Data1(), 82);
  EXPECT_FALSE(Player.IsRunning(last));
  // Twenty seconds covers the rest of the tune many times over, yet no third note may start.
  Clock->Advance(std::chrono::seconds(20));
  for (int k = 0; k < 50; ++k) {
    QApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(NoteOns(*Midi).size(), 2u);
}

TEST_F(AboutBox, OutlivingThePlayerIsSafe) {
  // The window shuts its player down while the box is still open (the program quits).
  auto player = std::make_unique<TPlayer>(Midi, Clock);
  TDlgAbout box(player.get());
  box.show();
  ASSERT_TRUE(Until([&] { return NoteOns(*Midi).size() == 1; }));
  // The player goes first; the box's report afterwards must neither advance the tune nor reach the
  // destroyed player.
  player.reset();
  box.NoteDone(box.GetPlayId());
  EXPECT_EQ(box.GetNextNote(), 1);
  // The last message is a note-off on channel 2 sent while the player shut down.
  EXPECT_EQ((Midi->Messages().back().Status()), 0x82) << "the player ended the sounding note";
}

TEST_F(AboutBox, LayoutTextsAndPicture) {
  TDlgAbout box(nullptr);
  EXPECT_EQ(box.windowTitle(), QStringLiteral("关于"));
  EXPECT_EQ(box.size(), QSize(479, 326));
  EXPECT_EQ(box.Image->pixmap().size(), QSize(206, 309));
  EXPECT_EQ(box.Image->mapTo(&box, QPoint(0, 0)), QPoint(9, 8));
  EXPECT_EQ(box.Label4->text(), QStringLiteral("Quibra"));
  EXPECT_EQ(box.Label5->text(), QStringLiteral("Harmonica"));
  EXPECT_EQ(box.Label7->text(), QStringLiteral("Version: 1.0"));
  EXPECT_EQ(box.Label4->pos(), QPoint(224, 15));
  EXPECT_EQ(box.labelURL->pos(), QPoint(232, 247));
  EXPECT_TRUE(box.labelURL->font().underline());
  EXPECT_EQ(box.labelURL->palette().color(QPalette::WindowText), QColor(0, 0, 128));
  EXPECT_EQ(box.labelCopyright->text(), GetNoticeText());
  EXPECT_TRUE(GetNoticeText().contains(QStringLiteral("许可")));
  // No e-mail or web address that leads nowhere.
  for (QLabel* label : {box.labelCopyright, box.labelEmail, box.labelURL})
    EXPECT_FALSE(label->text().contains(QRegularExpression(QStringLiteral("@|www\\.|https?:"))))
        << label->text().toStdString();
  EXPECT_TRUE(box.Button1->isDefault());
  EXPECT_EQ(box.Button1->geometry(), QRect(392, 290, 75, 25));
  // The title face: a handwriting font the system has (Dancing Script from Debian).
  EXPECT_EQ(QFontInfo(box.Label4->font()).family(), QStringLiteral("Dancing Script"));
  // The picture is a drawing, not an empty box: many colours.
  const QImage picture = AboutPicture();
  // Samples every third pixel in both directions; more than 200 distinct colours rules out a blank
  // or flat picture.
  std::set<QRgb> colours;
  for (int y = 0; y < picture.height(); y += 3)
    for (int x = 0; x < picture.width(); x += 3) colours.insert(picture.pixel(x, y));
  EXPECT_GT(colours.size(), 200u);
}

TEST_F(AboutBox, TheLinkShowsTheGuideEachTimeAndTurnsPurple) {
  TCaughtUrls urls;
  TDlgAbout box(nullptr);
  box.show();
  for (int i = 0; i < 2; ++i) {
    // A click near the label's top-left corner, on its text, which the test treats as the link.
    QTest::mouseClick(box.labelURL, Qt::LeftButton, {}, QPoint(3, 3));
    const QList<THelpWindow*> windows = box.findChildren<THelpWindow*>();
    ASSERT_EQ(windows.size(), 1) << "click " << i;
    EXPECT_TRUE(windows[0]->isVisible());
    EXPECT_EQ(windows[0]->Browser()->source(), HelpGuideUrl());
    windows[0]->close();
    // Deletes the closed window now, so that the next click must make a fresh one and the count of
    // children is again one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  EXPECT_TRUE(urls.Catcher.Opened.isEmpty()) << "a desktop without a browser would show nothing";
  // The link colour changes from (0, 0, 128) before any click to (128, 0, 128) once it has been
  // used.
  EXPECT_EQ(box.labelURL->palette().color(QPalette::WindowText), QColor(128, 0, 128));
}

TEST(HelpCommands, ButtonMenuEntryAndF1ShowTheInstalledGuide) {
  TCaughtUrls urls;
  TMainFormFixture program;
  TfrmMain& window = program.Start();
  window.activateWindow();
  // The three ways the help is opened, tried one after another on the same window.
  const std::function<void()> commands[] = {
      [&] { QTest::mouseClick(window.btnHelp, Qt::LeftButton, {}, QPoint(5, 5)); },
      [&] { window.miHelp->trigger(); },
      [&] { QTest::keyClick(&window, Qt::Key_F1); },
  };
  for (const auto& command : commands) {
    command();
    const QList<THelpWindow*> guides = window.findChildren<THelpWindow*>();
    ASSERT_EQ(guides.size(), 1);
    ASSERT_TRUE(guides[0]->isVisible());
    const QUrl url = guides[0]->Browser()->source();
    EXPECT_TRUE(url.isLocalFile());
    EXPECT_TRUE(url.path().endsWith(QStringLiteral("help/index.html")));
    EXPECT_TRUE(QFileInfo::exists(url.toLocalFile()));
    guides[0]->close();
    QApplication::processEvents();
    // Flushes the deferred deletion so that the next command's count sees only its own guide
    // window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Gives the window the focus again so that the F1 key press reaches it.
    window.activateWindow();
  }
  // The browser is only asked from the guide's window.
  EXPECT_TRUE(urls.Catcher.Opened.isEmpty());
}

TEST(HelpCommands, TheGuideIsChineseAndEveryPictureItShowsExists) {
  const QUrl url = HelpGuideUrl();
  ASSERT_FALSE(url.isEmpty());
  QFile file(url.toLocalFile());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString html = QString::fromUtf8(file.readAll());
  EXPECT_TRUE(html.contains(QStringLiteral("lang=\"zh-CN\"")));
  // The subjects a learner looks for.
  for (const char* subject : {"课程", "生成乐谱", "练习模式一", "练习模式二", "练习模式三", "空格", "回车", "停顿时长",
                              "口琴", "五线谱", "选项", "option.dat", "lesson.dat", "harmonica.txt", ".damaged"})
    EXPECT_TRUE(html.contains(QString::fromUtf8(subject))) << subject;
  // Captures each img tag's src value, up to its closing quote.
  const QRegularExpression images(QStringLiteral("<img[^>]*src=\"([^\"]+)\""));
  int count = 0;
  for (auto match = images.globalMatch(html); match.hasNext(); ++count) {
    const QString source = match.next().captured(1);
    EXPECT_FALSE(source.contains(QLatin1Char(':'))) << "pictures are files beside the guide: " << source.toStdString();
    // Each picture is looked up relative to the guide's own folder.
    EXPECT_TRUE(QFileInfo::exists(QFileInfo(file).dir().filePath(source))) << source.toStdString();
  }
  EXPECT_GE(count, 4);
  EXPECT_FALSE(html.contains(QRegularExpression(QStringLiteral("https?://|mailto:"))));
}

TEST(HelpCommands, AboutEntryOpensTheBoxWhichPlaysOnTheWindowsPlayer) {
  TMainFormFixture program;
  TfrmMain& window = program.Start();
  // Clears what the window's start-up played so that only the box's notes are counted.
  program.Midi()->Clear();
  bool opened = false;
  // The callback is handed the box while it is open: it waits for the first note, then clicks
  // Button1 to close it.
  OnModal<TDlgAbout>([&](TDlgAbout* box) {
    opened = true;
    EXPECT_TRUE(Until([&] { return !NoteOns(*program.Midi()).empty(); }));
    QTest::mouseClick(box->Button1, Qt::LeftButton, {}, QPoint(4, 4));
  });
  window.miAbout->trigger();
  EXPECT_TRUE(opened);
  const std::vector<TNoteOn> played = NoteOns(*program.Midi());
  ASSERT_FALSE(played.empty());
  // The tune's first note, key 79, on channel 2.
  EXPECT_EQ(played[0], (TNoteOn{2, 79, 80}));
  // Closed: the sounding note ended with the box.
  const auto messages = program.Midi()->Messages();
  EXPECT_EQ(messages.back().Status(), 0x82);
}

#include "AboutDialogTest.moc"
