// Every file the program saves, on a disk that fails the write at some byte: the save says
// why (a full disk), and every data file is left exactly as it was, with nothing beside it.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>

#include <cerrno>
#include <functional>
#include <map>

#include "harmonica/HarmonicaHelper.h"
#include "listening/ListeningResults.h"
#include "settings/ExtraOptions.h"
#include "settings/LessonLibrary.h"
#include "settings/Option.h"
#include "settings/TextFile.h"
#include "tests/common/TestUtil.h"

using namespace qh;

namespace {

// Every file under the folder with its bytes.
std::map<QString, QByteArray> Snapshot(const QString& root) {
  std::map<QString, QByteArray> files;
  QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) files[QDir(root).relativeFilePath(path)] = file.readAll();
  }
  return files;
}

// The temporary lesson and `count` lessons more.
QStringList Lessons(int count) {
  QStringList lines{QString()};
  AppendLesson(TemporaryLesson(), lines);
  for (int i = 0; i < count; ++i) {
    TLessonInfo lesson = TemporaryLesson();
    lesson.LessonName = QStringLiteral("课程%1").arg(i);
    lines << QString();
    AppendLesson(lesson, lines);
  }
  return lines;
}

TResultMeasure Measure(int index) {
  TResultMeasure m;
  m.When = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
  m.Lesson = QStringLiteral("课程");
  m.Measure = index;
  m.Notes = {{"c1", "4", "right", "c1", 3, 40}};
  return m;
}

struct TSaveCase {
  const char* Name;
  std::function<void(TTempProgramFolder&)> Before;       // the files as they were
  std::function<TFileResult(TTempProgramFolder&)> Save;  // the save, on the failing disk
};

const TSaveCase SaveCases[] = {
    {"option.dat", [](TTempProgramFolder& f) { ASSERT_TRUE(SaveOptions(TGlobalOption{}, f.Path())); },
     [](TTempProgramFolder& f) {
       TGlobalOption option;
       option.trainMode = TTrainMode::Auto2;
       return SaveOptions(option, f.Path());
     }},
    {"option.dat repaired at the start (its damaged copy)",
     [](TTempProgramFolder& f) { f.WriteBytes("storage/option.dat", "sectH:x\r\nsectV:not a number at all\r\n"); },
     [](TTempProgramFolder& f) {
       TGlobalOption option;
       return LoadOptions(option, f.Path(), QSize(1920, 1080), {}).Failure;
     }},
    {"optionex.dat", [](TTempProgramFolder& f) { ASSERT_TRUE(SaveExtraOptions(TExtraOptions{}, f.Path())); },
     [](TTempProgramFolder& f) {
       TExtraOptions options;
       options.showTablature = 1;
       return SaveExtraOptions(options, f.Path());
     }},
    {"lesson.dat, a lesson added",
     [](TTempProgramFolder& f) { f.WriteBytes("storage/lesson.dat", EncodeTextLines(Lessons(4))); },
     [](TTempProgramFolder& f) {
       TLessonLibrary library;
       library.Load(f.Path());
       EXPECT_EQ(library.AddLesson(QStringLiteral("新课"), TemporaryLesson()), TLibraryResult::WriteFailed);
       return library.LastFailure();
     }},
    {"lesson.dat, a lesson deleted",
     [](TTempProgramFolder& f) { f.WriteBytes("storage/lesson.dat", EncodeTextLines(Lessons(4))); },
     [](TTempProgramFolder& f) {
       TLessonLibrary library;
       library.Load(f.Path());
       EXPECT_EQ(library.DeleteLesson(QStringLiteral("课程2")), TLibraryResult::WriteFailed);
       return library.LastFailure();
     }},
    {"lesson.dat damaged (its copy before the rewrite)",
     [](TTempProgramFolder& f) {
       QStringList lines = Lessons(4);
       lines.removeLast();  // the last block cut short
       f.WriteBytes("storage/lesson.dat", EncodeTextLines(lines));
     },
     [](TTempProgramFolder& f) {
       TLessonLibrary library;
       library.Load(f.Path());
       EXPECT_EQ(library.ReplaceLesson(QStringLiteral("课程1"), TemporaryLesson()), TLibraryResult::WriteFailed);
       return library.LastFailure();
     }},
    {"results.dat, a measure appended",
     [](TTempProgramFolder& f) { ASSERT_TRUE(AppendListeningResult(f.Path(), Measure(0)).Saved); },
     [](TTempProgramFolder& f) { return AppendListeningResult(f.Path(), Measure(1)).Failure; }},
    {"results.dat cut short (its copy before the repair)",
     [](TTempProgramFolder& f) {
       ASSERT_TRUE(AppendListeningResult(f.Path(), Measure(0)).Saved);
       QByteArray bytes = f.ReadBytes("storage/results.dat");
       bytes.chop(3);
       f.WriteBytes("storage/results.dat", bytes);
     },
     [](TTempProgramFolder& f) { return AppendListeningResult(f.Path(), Measure(1)).Failure; }},
    {"harmonica.txt, the defaults written at the first start", [](TTempProgramFolder&) {},
     [](TTempProgramFolder& f) { return EnsureHarmonicaFile(f.Path()); }},
};

}  // namespace

TEST(FullDisk, EverySaveLeavesTheFilesAsTheyWereAndSaysTheDiskIsFull) {
  for (const TSaveCase& c : SaveCases) {
    // At the first byte, the second, and inside every file (the smallest, optionex.dat, has
    // about 50 bytes; a damaged copy at least 30).
    for (const qint64 failAfter : {qint64(0), qint64(1), qint64(17)}) {
      SCOPED_TRACE(testing::Message() << c.Name << ", failing after " << failAfter << " bytes");
      TTempProgramFolder folder;
      c.Before(folder);
      const auto before = Snapshot(folder.Path());
      TFileResult result;
      {
        TWriteFaultForTests fault(failAfter, ENOSPC);
        result = c.Save(folder);
      }
      EXPECT_FALSE(result);
      EXPECT_EQ(result.Fault, TFileFault::DiskFull);
      EXPECT_FALSE(result.Path.isEmpty());
      EXPECT_EQ(Snapshot(folder.Path()), before);
    }
  }
}
