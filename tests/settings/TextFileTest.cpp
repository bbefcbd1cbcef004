#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <optional>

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
    EXPECT_EQ(AppendTextLines(path, {QStringLiteral("中文"), QStringLiteral("c")}), c.Appended);
    if (!c.Before) EXPECT_FALSE(QFileInfo::exists(path));
    else if (c.Appended) EXPECT_EQ(folder.ReadBytes("storage/log.dat"), *c.Before + Gb18030(QStringLiteral("中文\r\nc\r\n")));
    else EXPECT_EQ(folder.ReadBytes("storage/log.dat"), *c.Before);
  }
}
