#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cerrno>
#include <csignal>
#include <optional>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "settings/TextFile.h"
#include "tests/common/TestUtil.h"

using namespace qh;

namespace {

const QString LessonName = QString::fromUtf8("临时设定的课程");
const QString HarmonicaName = QString::fromUtf8("半音阶-16孔-C调");
// U+20BB7 lies outside GBK; GB18030 encodes it in four bytes.
const QString OutsideGbk = QString::fromUtf8("\xF0\xA0\xAE\xB7");

TEST(TextFile, ReadsCodePage936Bytes) {
  // "临时设定的课程" and "半音阶-16孔-C调" as a GBK program writes them.
  const QByteArray lesson("\xC1\xD9\xCA\xB1\xC9\xE8\xB6\xA8\xB5\xC4\xBF\xCE\xB3\xCC");
  const QByteArray harmonica("\xB0\xEB\xD2\xF4\xBD\xD7-16\xBF\xD7-C\xB5\xF7");
  const TTextFile file = DecodeTextLines("name:" + lesson + "\r\n:" + harmonica + "\r\n");
  EXPECT_FALSE(file.Damaged);
  EXPECT_EQ(file.Lines, (QStringList{"name:" + LessonName, ":" + HarmonicaName}));
}

TEST(TextFile, AcceptsEveryLineEnd) {
  struct Case {
    QByteArray bytes;
    QStringList lines;
  };
  const Case cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {"\r\n", {""}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes.toStdString());
    EXPECT_EQ(DecodeTextLines(c.bytes).Lines, c.lines);
  }
}

TEST(TextFile, MarksBrokenBytesAsDamaged) {
  // A lead byte cut off at the end of the file, and a lead byte followed by a line end.
  for (const QByteArray& bytes : {QByteArray("ok\r\n\xC1"), QByteArray("\xC1\r\nok\r\n")}) {
    const TTextFile file = DecodeTextLines(bytes);
    EXPECT_TRUE(file.Damaged);
    EXPECT_FALSE(file.Lines.isEmpty());
  }
}

// Large files are decoded a line at a time (only lines with bytes above ASCII go through
// the decoder): the text is the one the decoder makes of the whole file, for every kind of
// line end, Chinese at a line's start, middle and end, four-byte characters, ASCII bytes
// that are the second byte of a two-byte character, and damage.
TEST(TextFile, DecodingLineByLineGivesTheWholeFilesText) {
  const QByteArray chinese = QStringEncoder("GB18030").encode(LessonName + OutsideGbk);
  const QByteArray secondByteAscii("\x81\x40\xFE\x7E");  // two characters whose second bytes are "@" and "~"
  const QByteArray cases[] = {
      "plain\r\nascii\nonly\r",
      "measure\t" + chinese + "\t0\r\nnote\tc1\r\n" + chinese + "\r\n" + chinese,
      "a" + secondByteAscii + "b\n\r" + secondByteAscii + "\r\n",
      "ok\r\n\xC1",
      "\xC1\r\nok\r\n" + chinese,
      "x\x81\x30\ny\r\n",
      "",
  };
  for (const QByteArray& bytes : cases) {
    SCOPED_TRACE(bytes.toHex().toStdString());
    QStringDecoder whole("GB18030", QStringConverter::Flag::Stateless);
    const QString expected = whole.decode(bytes);
    TTempProgramFolder folder;
    folder.WriteBytes(QStringLiteral("file.txt"), bytes);
    const TWholeTextFile file = ReadWholeText(folder.File(QStringLiteral("file.txt")));
    EXPECT_EQ(file.Text, expected);
    EXPECT_EQ(file.Damaged, whole.hasError());
    QStringList lines;
    ForEachTextLine(file.Text, [&lines](QStringView line) { lines << line.toString(); });
    EXPECT_EQ(DecodeTextLines(bytes).Lines, lines);
  }
}

TEST(TextFile, WritesGb18030WithCrLfAfterEveryLine) {
  TTempProgramFolder folder;
  const QStringList lines{"name:" + LessonName, "", ":" + HarmonicaName + OutsideGbk};
  ASSERT_TRUE(WriteTextLines(folder.File("storage/x.dat"), lines));
  const QByteArray bytes = folder.ReadBytes("storage/x.dat");
  EXPECT_EQ(bytes, "name:" + Gb18030(LessonName) + "\r\n\r\n:" + Gb18030(HarmonicaName + OutsideGbk) + "\r\n");
  EXPECT_TRUE(bytes.startsWith("name:\xC1\xD9\xCA\xB1"));

  const TTextFile back = ReadTextLines(folder.File("storage/x.dat"));
  EXPECT_TRUE(back.Exists);
  EXPECT_FALSE(back.Damaged);
  EXPECT_EQ(back.Lines, lines);  // the character outside GBK survives
}

TEST(TextFile, WriteCreatesTheFolderAndReplacesTheFile) {
  TTempProgramFolder folder;
  const QString path = folder.File("new/sub/y.dat");
  ASSERT_TRUE(WriteTextLines(path, {"one", "two", "three"}));
  ASSERT_TRUE(WriteTextLines(path, {"four"}));
  EXPECT_EQ(folder.ReadBytes("new/sub/y.dat"), "four\r\n");
}

TEST(TextFile, MissingOrUnwritableFiles) {
  TTempProgramFolder folder;
  const TTextFile missing = ReadTextLines(folder.File("storage/none.dat"));
  EXPECT_FALSE(missing.Exists);
  EXPECT_FALSE(missing.Damaged);
  EXPECT_TRUE(missing.Lines.isEmpty());
  // Something that is there but cannot be read is damaged, never taken for a missing file.
  const TTextFile unreadable = ReadTextLines(folder.File("storage"));
  EXPECT_TRUE(unreadable.Exists);
  EXPECT_TRUE(unreadable.Unreadable);
  EXPECT_TRUE(unreadable.Damaged);
  EXPECT_TRUE(unreadable.Lines.isEmpty());
  // A folder where the file should be cannot be replaced by a file.
  EXPECT_FALSE(WriteTextLines(folder.File("storage"), {"x"}));
}

TEST(TextFile, CopiesDamagedFileAsideWithoutOverwritingEarlierCopies) {
  TTempProgramFolder folder;
  folder.WriteBytes("storage/option.dat", "first");
  const QString first = CopyDamagedAside(folder.File("storage/option.dat"));
  EXPECT_EQ(first, folder.File("storage/option.dat.damaged"));
  folder.WriteBytes("storage/option.dat", "second");
  const QString second = CopyDamagedAside(folder.File("storage/option.dat"));
  EXPECT_EQ(second, folder.File("storage/option.dat.damaged.2"));
  EXPECT_EQ(folder.ReadBytes("storage/option.dat.damaged"), "first");
  EXPECT_EQ(folder.ReadBytes("storage/option.dat.damaged.2"), "second");
  EXPECT_TRUE(CopyDamagedAside(folder.File("storage/none.dat")).isEmpty());
}

}  // namespace

// Appending goes at the end of a file whose last line is whole and touches nothing else; a
// missing file, or one a crash cut short in its last line, is left alone for the caller to repair.
TEST(TextFile, AppendsOnlyAfterAWholeLastLine) {
  const struct {
    const char* Name;
    std::optional<QByteArray> Before;  // none: no file
    bool Appended;
  } cases[] = {
      {"whole lines", QByteArray("a\r\nb\r\n"), true},
      {"an empty file", QByteArray(), true},
      {"a last line cut short", QByteArray("a\r\nb"), false},
      {"a last line with only CR", QByteArray("a\r\nb\r"), false},
      {"no file", std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempProgramFolder folder;
    const QString path = folder.File("storage/log.dat");
    if (c.Before) folder.WriteBytes("storage/log.dat", *c.Before);
    EXPECT_EQ(static_cast<bool>(AppendTextLines(path, {QStringLiteral("中文"), QStringLiteral("c")})), c.Appended);
    if (!c.Before) EXPECT_FALSE(QFileInfo::exists(path));
    else if (c.Appended)
      EXPECT_EQ(folder.ReadBytes("storage/log.dat"), *c.Before + Gb18030(QStringLiteral("中文\r\nc\r\n")));
    else EXPECT_EQ(folder.ReadBytes("storage/log.dat"), *c.Before);
  }
}

// ---------------------------------------------------------------- a disk that fails writes

namespace {

// The names in a folder, sorted (what a failed save must not leave behind).
QStringList FolderEntries(const QString& path) {
  return QDir(path).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

QStringList ManyLines(int count) {
  QStringList lines;
  for (int i = 0; i < count; ++i) lines << QStringLiteral("line %1 第%1行 of a file long enough to be cut").arg(i);
  return lines;
}

}  // namespace

// A write that fails anywhere (at the first byte, inside, at the last) leaves the old file
// byte for byte and nothing beside it, and says why in words that name the file.
TEST(TextFile, AFailedWriteLeavesTheOldFileAndSaysWhy) {
  const QStringList lines = ManyLines(300);
  const qint64 size = EncodeTextLines(lines).size();
  const struct {
    qint64 FailAfter;
    int Error;
    TFileFault Fault;
    const char* Reason;
  } cases[] = {
      {0, ENOSPC, TFileFault::DiskFull, "磁盘已满"},
      {4096, ENOSPC, TFileFault::DiskFull, "磁盘已满"},
      {size - 1, ENOSPC, TFileFault::DiskFull, "磁盘已满"},
      {100, EDQUOT, TFileFault::DiskFull, "磁盘已满"},
      {100, EROFS, TFileFault::ReadOnly, "只读"},
      {100, EACCES, TFileFault::Permission, "权限"},
      {100, EIO, TFileFault::Other, "系统错误"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.FailAfter << " errno " << c.Error);
    TTempProgramFolder folder;
    const QString path = folder.File("storage/lesson.dat");
    folder.WriteBytes("storage/lesson.dat", "old\r\n");
    const QStringList before = FolderEntries(folder.File("storage"));
    TFileResult result;
    {
      TWriteFaultForTests fault(c.FailAfter, c.Error);
      result = WriteTextLines(path, lines);
    }
    EXPECT_FALSE(result);
    EXPECT_EQ(result.Fault, c.Fault);
    EXPECT_EQ(folder.ReadBytes("storage/lesson.dat"), "old\r\n");
    EXPECT_EQ(FolderEntries(folder.File("storage")), before);
    const QString text = SaveFailureText(result);
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(path))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.Reason))) << text.toStdString();
  }
  // A limit the file stays within is no fault.
  TTempProgramFolder folder;
  TWriteFaultForTests fault(size, ENOSPC);
  EXPECT_TRUE(WriteTextLines(folder.File("storage/lesson.dat"), lines));
  EXPECT_EQ(folder.ReadBytes("storage/lesson.dat"), EncodeTextLines(lines));
}

// An append that fails takes back what it wrote: the file ends on its last whole line.
TEST(TextFile, AFailedAppendLeavesTheFileAsItWas) {
  for (const qint64 failAfter : {qint64(0), qint64(3), qint64(5000)}) {
    SCOPED_TRACE(failAfter);
    TTempProgramFolder folder;
    const QString path = folder.File("storage/results.dat");
    folder.WriteBytes("storage/results.dat", "a\r\nb\r\n");
    TFileResult result;
    {
      TWriteFaultForTests fault(failAfter, ENOSPC);
      result = AppendTextLines(path, ManyLines(300));
    }
    EXPECT_EQ(result.Fault, TFileFault::DiskFull);
    EXPECT_EQ(folder.ReadBytes("storage/results.dat"), "a\r\nb\r\n");
    EXPECT_EQ(FolderEntries(folder.File("storage")), QStringList{"results.dat"});
  }
}

TEST(TextFile, AFailedDamagedCopyLeavesNoCopy) {
  TTempProgramFolder folder;
  folder.WriteBytes("storage/option.dat", QByteArray(3000, 'x'));
  TFileResult failure;
  {
    TWriteFaultForTests fault(1000, ENOSPC);
    EXPECT_TRUE(CopyDamagedAside(folder.File("storage/option.dat"), &failure).isEmpty());
  }
  EXPECT_EQ(failure.Fault, TFileFault::DiskFull);
  EXPECT_EQ(FolderEntries(folder.File("storage")), QStringList{"option.dat"});
  EXPECT_EQ(folder.ReadBytes("storage/option.dat"), QByteArray(3000, 'x'));
}

#ifdef Q_OS_LINUX
// The same through the system itself: a file size limit makes the kernel refuse the write
// (EFBIG) exactly where a full disk would, including a write held in a buffer until the end.
TEST(TextFile, TheKernelRefusingAWriteLeavesTheOldFile) {
  TTempProgramFolder folder;
  const QString path = folder.File("storage/lesson.dat");
  folder.WriteBytes("storage/lesson.dat", "old\r\n");
  folder.WriteBytes("storage/results.dat", "a\r\n");
  const QStringList lines = ManyLines(60);  // a few kilobytes: small enough to sit in a buffer
  TFileResult saved, appended;
  {
    struct rlimit before {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = before;
    limited.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    saved = WriteTextLines(path, lines);
    appended = AppendTextLines(folder.File("storage/results.dat"), lines);
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
  }
  EXPECT_EQ(saved.Fault, TFileFault::DiskFull);
  EXPECT_EQ(appended.Fault, TFileFault::DiskFull);
  EXPECT_EQ(folder.ReadBytes("storage/lesson.dat"), "old\r\n");
  EXPECT_EQ(folder.ReadBytes("storage/results.dat"), "a\r\n");
  EXPECT_EQ(FolderEntries(folder.File("storage")), (QStringList{"lesson.dat", "results.dat"}));
}
#endif

TEST(TextFile, ARefusedOpenSaysWhy) {
  TTempProgramFolder folder;
  folder.WriteBytes("storage/option.dat", "old\r\n");
  QFile::setPermissions(folder.File("storage"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  const TFileResult result = WriteTextLines(folder.File("storage/option.dat"), {"new"});
  QFile::setPermissions(folder.File("storage"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  if (geteuid() == 0) GTEST_SKIP() << "root writes into a read-only folder";
  EXPECT_EQ(result.Fault, TFileFault::Permission);
  EXPECT_EQ(folder.ReadBytes("storage/option.dat"), "old\r\n");
}

// What an interrupted save left beside a data file (its temporary file, six letters or
// digits after the name) goes at the next start; everything else stays.
TEST(TextFile, StrayTemporaryFilesOfInterruptedSavesAreRemoved) {
  const struct {
    const char* Name;
    bool Removed;
  } cases[] = {
      {"option.dat.Ab3xYz", true},           {"lesson.dat.q0W9e8", true}, {"option.dat.damaged.Qw12Er", true},
      {"option.dat.damaged.2.Qw12Er", true}, {"option.dat", false},       {"option.dat.damaged", false},
      {"option.dat.damaged.2", false},       {"option.dat.abc", false},   {"option.dat.abcdefg", false},
      {"option.dat.ab-def", false},          {"other.dat.Ab3xYz", false}, {"xoption.dat.Ab3xYz", false},
  };
  TTempProgramFolder folder;
  for (const auto& c : cases) folder.WriteBytes(QStringLiteral("storage/") + c.Name, "x");
  const QStringList removed =
      RemoveStrayTemporaryFiles(folder.File("storage"), {QStringLiteral("option.dat"), QStringLiteral("lesson.dat")});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(!QFileInfo::exists(folder.File(QStringLiteral("storage/") + c.Name)), c.Removed);
    EXPECT_EQ(removed.contains(folder.File(QStringLiteral("storage/") + c.Name)), c.Removed);
  }
}
