// Pictures of the program for its user guide: the main window with a score and a harmonica,
// its tool bar, the lesson dialog, Save As, the options dialog, the about box, and the
// listening mode with a graded measure (a learner played by the stand-in microphone) and the
// progress window after it (with three weeks of earlier results), each grabbed from the real
// widgets in a fresh program folder.
//
//   quibra-dialog-shots <folder> [--english]
// writes the PNG files into <folder> and lists them; --english shows the English interface.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "app/Translations.h"
#include "listening/ListeningResults.h"
#include "listening/ScheduledAudioInput.h"
#include "listening/TakeGrader.h"
#include "playback/MidiOutput.h"
#include "session/PracticeSession.h"
#include "settings/ExtraOptions.h"
#include "settings/Option.h"
#include "ui/AboutDialog.h"
#include "ui/ExplorerView.h"
#include "ui/LessonInfoDialog.h"
#include "ui/ListeningView.h"
#include "ui/MainForm.h"
#include "ui/OptionDialog.h"
#include "ui/ProgressForm.h"
#include "ui/SaveAsDialog.h"

using namespace qh;

namespace {

void Settle() {
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
}

bool Save(const QPixmap& picture, const QDir& folder, const QString& name) {
  const QString path = folder.filePath(name);
  if (!picture.save(path)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s\n", qPrintable(path));
  return true;
}

// Runs the event loop until `done` or the timeout.
bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeoutMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// Three weeks of a learner's graded measures on the ten-hole harmonica in C before the run
// of the listening picture: the blow notes of holes 4 to 6 mostly right, draw 4 often right
// and a little flat, draw 3 (b1) played flat and missed more often than not, draw 2 half
// right and late, and no practice at all of the top holes.
QStringList PracticeHistory() {
  struct TPlayed {
    const char* Pitch;
    const char* Hole;
    int RightOfTen;
    int Cents;
    int Timing;
  };
  static const TPlayed played[] = {{"c2", "4", 9, 3, 10},    {"e2", "5", 9, -4, 5},    {"g2", "6", 8, 6, -15},
                                   {"d2", "-4", 7, -14, 20}, {"b1", "-3", 3, -32, 30}, {"g1", "-2", 5, -8, 70}};
  static const char* const misses[] = {"wrong", "out of tune", "missed", "late"};
  QStringList lines;
  const QDate today = QDate::currentDate();
  int n = 0;
  for (int day = 20; day >= 1; day -= 3)
    for (int m = 0; m < 4; ++m) {
      TResultMeasure measure;
      measure.When = QDateTime(today.addDays(-day), QTime(19, m));
      measure.Lesson = QStringLiteral("临时课程");
      measure.Measure = m;
      for (const TPlayed& p : played) {
        // Later days a little better: one more right in ten over the three weeks.
        const bool right = (n++ * 7) % 10 < p.RightOfTen + (day < 10 ? 1 : 0);
        const QString mark = right ? QStringLiteral("right") : QString::fromLatin1(misses[n % 4]);
        const bool heard = mark != QLatin1String("missed");
        measure.Notes.push_back({QString::fromLatin1(p.Pitch), QString::fromLatin1(p.Hole), mark,
                                 heard ? QString::fromLatin1(p.Pitch) : QString(), heard ? p.Cents + n % 7 - 3 : 0,
                                 heard ? p.Timing + n % 11 - 5 : 0});
      }
      lines << ResultLines(measure);
    }
  return lines;
}

// Practice mode two with listening on: the learner repeats the first measure in the pause,
// each note played differently in turn (right, a semitone too high, 40 cents sharp, 150 ms
// late), the demonstration is stopped, and the learner holds a slightly flat note while
// the picture is taken.
bool ShootListening(const QDir& folder) {
  static constexpr int Rate = 44100;
  static constexpr std::chrono::milliseconds Lag{200};
  QTemporaryDir programFolder;
  TGlobalOption option;
  option.trainMode = TTrainMode::Auto2;
  option.metronomeEnable = false;
  option.harmonica = QStringLiteral("布鲁斯-10孔-C调");
  TExtraOptions extra;
  extra.listening = 1;
  extra.listeningLatency = static_cast<int>(Lag.count());
  if (!SaveOptions(option, programFolder.path()) || !SaveExtraOptions(extra, programFolder.path())) return false;
  if (!WriteTextLines(ListeningResultsPath(programFolder.path()), PracticeHistory())) return false;
  TProgramState state;
  state.ProgramFolder = programFolder.path();
  state.MidiOut = std::make_shared<TNullMidiOutput>();
  TScheduledAudioInput* input = nullptr;
  TPracticeSession session(state.MidiOut, state.ProgramFolder, [&input]() -> std::unique_ptr<TAudioInput> {
    auto made = std::make_unique<TScheduledAudioInput>(Rate, Lag);
    input = made.get();
    return made;
  });
  TfrmMain window(state, session);
  window.resize(1024, 800);
  window.show();
  if (!WaitFor([&] { return input != nullptr; }, 5000) || !window.Score()) return false;

  const TScore& score = *window.Score();
  const int last = score.MeasureRange(0).second;
  const TScoreTimelineSettings grid = ScoreGrid(score);
  const std::vector<TWrittenNote> written = WrittenNotes(score.Tokens, grid, Rate, 0, last);
  if (written.empty()) return false;
  std::vector<float> take(static_cast<std::size_t>(written.back().Onset + written.back().Length + Rate), 0.0F);
  for (std::size_t k = 0; k < written.size(); ++k) {
    const TWrittenNote& w = written[k];
    const double midi = w.Midi + (k % 4 == 1 ? 1.0 : k % 4 == 2 ? 0.4 : 0.0);
    const std::int64_t late = k % 4 == 3 ? Rate * 150 / 1000 : 0;
    AddReedTone(take, Rate, w.Onset + late, w.Length * 9 / 10 - late, midi);
  }
  const TPlayTime measure = ScoreTimeline(score.Tokens, grid, 0, last).End;
  bool put = false;
  QObject::connect(&session.Player(), &TPlayer::NoteStarted, [&](TRunId, int, TPlayInstant idealOnset, TPlayInstant) {
    if (!std::exchange(put, true)) input->Put(idealOnset + measure, take);
  });
  window.btnPlayClick();
  const auto graded = [&] {
    const auto& marks = session.Marks();
    return std::ranges::all_of(written, [&](const TWrittenNote& w) { return marks.contains(w.Tag); });
  };
  if (!WaitFor(graded, 30000)) return false;
  // The stop takes effect when the sounding note ends; the run's summary follows.
  window.btnStopClick();
  const QString summary =
      QCoreApplication::translate("qh::Listening", "听音总结：音符正确 %1，音准 %2，节奏准 %3").section(u'%', 0, 0);
  if (!WaitFor([&] { return window.StatusPanel->text().startsWith(summary); }, 10000)) return false;
  std::vector<float> held(static_cast<std::size_t>(Rate * 2), 0.0F);
  AddReedTone(held, Rate, 0, static_cast<std::int64_t>(held.size()), 66.82);  // g1, 18 cents flat
  input->Put(TMidiClock::now(), held);
  if (!WaitFor([&] { return window.pbMusic2->Heard() == 67; }, 5000)) return false;
  WaitFor([] { return false; }, 300);
  if (!Save(window.grab(), folder, QStringLiteral("listening.png"))) return false;
  // The progress window after the history and this run.
  window.btnProgressClick();
  TfrmProgress* progress = window.Progress();
  if (!progress || !WaitFor([progress] { return !progress->Loading(); }, 10000)) return false;
  progress->resize(760, 640);
  Settle();
  return Save(progress->grab(), folder, QStringLiteral("progress.png"));
}

QPixmap Grab(QWidget& widget) {
  widget.show();
  Settle();
  return widget.grab();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const bool english = argc == 3 && QByteArray(argv[2]) == "--english";
  if (argc != 2 && !english) {
    std::fprintf(stderr, "usage: quibra-dialog-shots <folder> [--english]\n");
    return 2;
  }
  const TTranslations translations(
      InterfaceLocale(english ? TExtraOptions::LanguageEnglish : TExtraOptions::LanguageChinese, QLocale()));
  // A lesson name as a learner of that language would give it.
  const QString lessonName = english ? QStringLiteral("Waltz practice") : QStringLiteral("三拍子练习");
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  if (!QDir().mkpath(folder.path())) return 1;

  QTemporaryDir programFolder;
  TProgramState state;
  state.ProgramFolder = programFolder.path();
  state.MidiOut = std::make_shared<TNullMidiOutput>();
  TPracticeSession session(state.MidiOut, state.ProgramFolder, nullptr);
  bool ok = true;
  {
    TfrmMain window(state, session);
    window.resize(1024, 800);
    const QPixmap main = Grab(window);
    ok &= Save(main, folder, QStringLiteral("main.png"));
    ok &= Save(window.ToolBar1->grab(), folder, QStringLiteral("toolbar.png"));
    ok &= Save(window.pnlBottom->grab(), folder, QStringLiteral("harmonica.png"));

    TdlgLessonInfo lesson({}, &window);
    TLessonInfo shown = TemporaryLesson();
    shown.LessonName = lessonName;
    shown.BeatsInSect = 3;
    shown.Pitch1 = QStringLiteral("g2");
    shown.RandomPause = 1;
    shown.LengthTypes = LengthHalf | LengthQuarter | LengthEighth | LengthDottedHalf;
    LessonToDialog(shown, lesson);
    lesson.btnDelete->show();
    ok &= Save(Grab(lesson), folder, QStringLiteral("lesson.png"));

    TDlgSaveAs saveAs(&window);
    saveAs.edtName->setText(lessonName);
    ok &= Save(Grab(saveAs), folder, QStringLiteral("saveas.png"));

    TDlgOption options(&window);
    const TGlobalOption& option = window.Options();
    options.cmbLines->setCurrentIndex(options.cmbLines->findText(QString::number(option.sectV)));
    options.cmbSects->setCurrentIndex(options.cmbSects->findText(QString::number(option.sectH)));
    options.SetBeatSpeed(option.beatSpeed);
    options.cmbMetronome->setCurrentIndex(0);
    options.SetNotation(option.showNotation);
    options.SetTimbre(option.timbre);
    options.FillHarmonicas({option.harmonica});
    options.SelectHarmonica(option.harmonica);
    options.SetColor(option.playingNoteColor);
    options.SetTune(-2);
    ok &= Save(Grab(options), folder, QStringLiteral("options.png"));

    TDlgAbout about(nullptr, &window);
    ok &= Save(Grab(about), folder, QStringLiteral("about.png"));
  }
  if (!ShootListening(folder)) {
    std::fprintf(stderr, "the listening and progress pictures could not be made\n");
    ok = false;
  }
  return ok ? 0 : 1;
}
