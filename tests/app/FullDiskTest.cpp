// Every file the program saves, on a disk that fails the write at some byte: the save says
// why (a full disk), and every data file is left exactly as it was, with nothing beside it.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>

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

namespace {

// A small tmpfs mounted for the test (mounting needs the right to, as root in most
// containers); unmounted again at the end. Empty Path() when it could not be mounted.
class TSmallFileSystem {
 public:
  TSmallFileSystem() {
    if (!FDir.isValid()) return;
    QProcess mount;
    mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                          QStringLiteral("size=64k"), QStringLiteral("tmpfs"), FDir.path()});
    if (mount.waitForFinished(10000) && mount.exitStatus() == QProcess::NormalExit && mount.exitCode() == 0)
      FMounted = true;
  }
  ~TSmallFileSystem() {
    if (FMounted) QProcess::execute(QStringLiteral("umount"), {FDir.path()});
  }
  QString Path() const { return FMounted ? FDir.path() : QString(); }

 private:
  QTemporaryDir FDir;
  bool FMounted = false;
};

// Writes a file until the file system has no byte left.
void FillUp(const QString& path) {
  QFile filler(path);
  ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
  const QByteArray page(4096, 'x');
  while (filler.write(page) == page.size()) {}
  while (filler.write("x", 1) == 1) {}
}

}  // namespace

// The same saves on a real file system that is full (a 64 KiB tmpfs filled up): each one
// either leaves every file exactly as it was and says the disk is full, or, when the new
// bytes still fit into space the file already had (an append), writes them whole. Skipped
// where no file system can be mounted.
TEST(FullDisk, EverySaveOnARealFullFileSystemKeepsTheFilesWhole) {
  const TSmallFileSystem disk;
  if (disk.Path().isEmpty()) GTEST_SKIP() << "no tmpfs can be mounted here";
  int failed = 0;
  for (const TSaveCase& c : SaveCases) {
    SCOPED_TRACE(c.Name);
    // The program folder on the small file system (temporary folders go where TMPDIR says).
    std::optional<TTempProgramFolder> made;
    const QByteArray tmpdir = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(disk.Path()));
    made.emplace();
    if (tmpdir.isNull()) qunsetenv("TMPDIR");
    else qputenv("TMPDIR", tmpdir);
    TTempProgramFolder& folder = *made;
    ASSERT_TRUE(folder.Path().startsWith(disk.Path()));
    c.Before(folder);
    FillUp(QDir(disk.Path()).filePath(QStringLiteral("filler")));
    const auto before = Snapshot(folder.Path());
    const TFileResult result = c.Save(folder);
    const auto after = Snapshot(folder.Path());
    if (result) {
      // Only an append may still fit; it leaves the old bytes in front of whole new lines.
      ASSERT_TRUE(QString::fromUtf8(c.Name).startsWith(QStringLiteral("results.dat"))) << "reported saved";
      for (const auto& [name, bytes] : before) EXPECT_TRUE(after.at(name).startsWith(bytes)) << name.toStdString();
      std::printf("%s: saved whole into the space the file had\n", c.Name);
    } else {
      ++failed;
      EXPECT_EQ(result.Fault, TFileFault::DiskFull);
      EXPECT_EQ(after, before) << "every file as it was, nothing beside it";
      std::printf("%s: %s\n", c.Name, qPrintable(SaveFailureText(result)));
    }
    QFile::remove(QDir(disk.Path()).filePath(QStringLiteral("filler")));
  }
  EXPECT_GE(failed, static_cast<int>(std::size(SaveCases)) - 2) << "only the appends may fit";
}
