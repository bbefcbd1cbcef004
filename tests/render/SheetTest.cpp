// quibra-sheet: its arguments, the lesson and options it draws from, and its outputs,
// through the sheet library and through the real executable.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>

#include <map>

#include "render/DrawUtil.h"
#include "score/MusicXmlExport.h"
#include "settings/LessonLibrary.h"
#include "settings/TextFile.h"
#include "tests/common/TestUtil.h"
#include "tools/sheet/Sheet.h"

using namespace qh;

namespace {

// Parsing must succeed; the tests that want parse errors call ParseSheetArguments themselves.
TSheetOptions Parsed(const QStringList& arguments) {
  const TParsedSheetArguments parsed = ParseSheetArguments(arguments);
  EXPECT_TRUE(parsed.Error.isEmpty()) << parsed.Error.toStdString();
  return parsed.Options;
}

// Copies the sheet out of the const result; the exception turns a failed preparation into a failed
// test instead of an empty-optional access.
TSheet Prepared(const QStringList& arguments) {
  const TPreparedSheet prepared = PrepareSheet(Parsed(arguments));
  EXPECT_TRUE(prepared.Error.isEmpty()) << prepared.Error.toStdString();
  if (!prepared.Sheet) throw std::runtime_error("no sheet");
  return *prepared.Sheet;
}

// The flush moves the buffered text into the string before it is returned.
QString Tokens(const TSheet& sheet) {
  QString text;
  QTextStream out(&text);
  WriteSheetTokens(sheet, out);
  out.flush();
  return text;
}

// Empty so that SheetFolderTest can extend it with a program folder.
class SheetTest : public ::testing::Test {};

// ---------------------------------------------------------------- arguments

TEST_F(SheetTest, GoodArgumentsFillTheOptions) {
  // One value for each flag, checked field by field below: --step 0 means no pitch step limit, the
  // "--rests=2" form is accepted, --sharps and --flats fill RandomAscend and RandomDescend,
  // --lines and --measures fill SectV and SectH, --key fills Tune, and the seed 4294967295 is the
  // largest 32-bit value.
  const TSheetOptions o =
      Parsed({"--time",   "3/4",     "--range", "c1:g2",      "--step",   "0",       "--rests=2", "--sharps",
              "1",        "--flats", "3",       "--values",   "2,4,4.,8", "--lines", "4",         "--measures",
              "1",        "--key",   "-3",      "--notation", "--width",  "1200",    "--seed",    "4294967295",
              "--tokens", "--png",   "a.png",   "--pdf",      "b.pdf"});
  EXPECT_EQ(o.Time, (std::pair{3, 4}));
  EXPECT_EQ(o.Range, (std::pair{QStringLiteral("c1"), QStringLiteral("g2")}));
  EXPECT_EQ(o.PitchSpace, NoPitchSpaceLimit);
  EXPECT_EQ(o.RandomPause, 2);
  EXPECT_EQ(o.RandomAscend, 1);
  EXPECT_EQ(o.RandomDescend, 3);
  EXPECT_EQ(o.LengthTypes, LengthHalf | LengthQuarter | LengthDottedQuarter | LengthEighth);
  EXPECT_EQ(o.SectV, 4);
  EXPECT_EQ(o.SectH, 1);
  EXPECT_EQ(o.Tune, -3);
  EXPECT_TRUE(o.Notation);
  EXPECT_EQ(o.Width, 1200);
  EXPECT_EQ(o.Seed, 4294967295u);
  EXPECT_TRUE(o.Tokens);
  EXPECT_EQ(o.PngFile, QStringLiteral("a.png"));
  EXPECT_EQ(o.PdfFile, QStringLiteral("b.pdf"));
  // 21 is still accepted; the next case list shows 22 refused.
  EXPECT_EQ(Parsed({"--step", "21"}).PitchSpace, 21);
}

TEST_F(SheetTest, BadArgumentsNameTheFlag) {
  // Each case holds values out of range, malformed values, missing values or a value given to a
  // bare flag. The last two give one file for two outputs, so "./x" and "x" count as the same
  // file, and the error then names the first flag.
  const std::vector<QStringList> cases = {
      {"--rests", "5"},
      {"--sharps", "-1"},
      {"--flats", "x"},
      {"--time", "5/4"},
      {"--time", "4"},
      {"--range", "c1:x"},
      {"--range", "c5:c1"},
      {"--range", "+c1:g2"},
      {"--values", "4,3"},
      {"--values", "1"},
      {"--values", ""},
      {"--values", "4,,8"},
      {"--lines", "11"},
      {"--lines", "0"},
      {"--measures", "4"},
      {"--key", "8"},
      {"--key", "1.5"},
      {"--width", "100"},
      {"--width", "20000"},
      {"--seed", "-1"},
      {"--seed", "4294967296"},
      {"--step", "22"},
      {"--step", " 3"},
      {"--lines"},
      {"--notation=1"},
      {"--folder", "/no/such/folder"},
      {"--png", ""},
      {"--lesson", ""},
      // One file for two outputs.
      {"--pdf", "out.png", "--png", "out.png"},
      {"--wav", "./x", "--midi", "x"},
  };
  for (const QStringList& arguments : cases) {
    SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
    const TParsedSheetArguments parsed = ParseSheetArguments(arguments);
    // section(...) drops any "=value", so "--notation=1" must give an error that starts with
    // "--notation".
    EXPECT_TRUE(parsed.Error.startsWith(arguments[0].section(QLatin1Char('='), 0, 0))) << parsed.Error.toStdString();
  }
  EXPECT_TRUE(ParseSheetArguments({"--frobnicate"}).Error.contains(QStringLiteral("--frobnicate")));
  // A bare word with no flag is refused too, and the error names it.
  EXPECT_TRUE(ParseSheetArguments({"lesson"}).Error.contains(QStringLiteral("lesson")));
  EXPECT_TRUE(SheetUsage().contains(QStringLiteral("--values")));
}

// ---------------------------------------------------------------- the score

TEST_F(SheetTest, TheSameSeedGivesTheSameScore) {
  const QStringList arguments = {"--seed", "42", "--values", "4,8,16", "--range", "c:b4", "--rests", "1"};
  EXPECT_EQ(Tokens(Prepared(arguments)), Tokens(Prepared(arguments)));
  // A different seed must change the tokens; a match here would show that the seed does not drive
  // the generator.
  EXPECT_NE(Tokens(Prepared(arguments)), Tokens(Prepared({"--seed", "43", "--values", "4,8,16", "--range", "c:b4"})));
}

TEST_F(SheetTest, TokensAreOneMeasurePerLine) {
  // In 3/4 each measure is 24 32nds (three quarters of 8), and 4 lines of 2 measures give 8 token
  // lines.
  const TSheet sheet =
      Prepared({"--seed", "5", "--time", "3/4", "--values", "4,8,16,4.", "--lines", "4", "--measures", "2"});
  const QStringList lines = Tokens(sheet).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 8);
  for (const QString& line : lines) {
    SCOPED_TRACE(line.toStdString());
    int length = 0;
    for (const QString& token : line.split(QLatin1Char(' '))) {
      QString pitch, duration;
      // The test expects false from SplitToken for every printed token.
      ASSERT_FALSE(SplitToken(token, pitch, duration));
      // A duration that does not convert counts 1000, so the sum misses 24 and the failing line is
      // named.
      length += DurationTo32nds(duration).value_or(1000);
    }
    EXPECT_EQ(length, 24);
  }
}

TEST_F(SheetTest, FlagValuesMustBeALessonAsItIs) {
  struct TCase {
    QStringList Arguments;
    bool Accepted;
  };
  // Each case checks whether the note values and time from flags make a lesson that is accepted as
  // it stands; accepted cases need a sheet and an empty error, refused ones neither.
  const TCase cases[] = {
      {{"--values", "4."}, false},                    // a dotted quarter needs the eighth
      {{"--time", "3/8", "--values", "2,8"}, false},  // 3/8 cannot hold a half
      {{"--time", "3/4", "--values", "2"}, false},    // 3/4 needs the quarter
      {{"--time", "3/4", "--values", "2,4"}, true},
      {{"--values", "4.,8"}, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Arguments.join(QLatin1Char(' ')).toStdString());
    const TPreparedSheet prepared = PrepareSheet(Parsed(c.Arguments));
    EXPECT_EQ(prepared.Sheet.has_value(), c.Accepted) << prepared.Error.toStdString();
    EXPECT_EQ(prepared.Error.isEmpty(), c.Accepted);
  }
  EXPECT_FALSE(PrepareSheet(Parsed({"--lesson", "no such lesson"})).Sheet.has_value());
  // The temporary lesson is found by name even without a folder.
  EXPECT_TRUE(PrepareSheet(Parsed({"--lesson", TemporaryLessonName})).Sheet.has_value());
}

// A program folder with options and one saved lesson, and a snapshot of its files.
class SheetFolderTest : public SheetTest {
 protected:
  // Options with 4 lines of 1 measure, key 3 and notation on; a lesson file with the temporary
  // lesson, then a second lesson derived from it in 3 beats of quarters and eighths over c to b4,
  // each after an empty line.
  void SetUp() override {
    SheetTest::SetUp();
    TGlobalOption option;
    option.sectH = 1;
    option.sectV = 4;
    option.tune = 3;
    option.showNotation = 1;
    QStringList optionLines;
    WriteOptions(option, optionLines);
    ASSERT_TRUE(WriteTextLines(OptionFilePath(FFolder.Path()), optionLines));

    TLessonInfo lesson = TemporaryLesson();
    QStringList lessonLines{QString()};
    AppendLesson(lesson, lessonLines);
    lesson.LessonName = QStringLiteral("三拍子练习");
    lesson.BeatsInSect = 3;
    lesson.LengthTypes = LengthQuarter | LengthEighth;
    lesson.Pitch1 = QStringLiteral("c");
    lesson.Pitch2 = QStringLiteral("b4");
    lessonLines << QString();
    AppendLesson(lesson, lessonLines);
    ASSERT_TRUE(WriteTextLines(LessonFilePath(FFolder.Path()), lessonLines));
  }

  // Maps each file's path to its bytes, hidden files and subfolders included, so comparing two
  // snapshots shows whether anything was created, removed or changed.
  std::map<QString, QByteArray> Files() const {
    std::map<QString, QByteArray> files;
    QDirIterator it(FFolder.Path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      files[path] = FFolder.ReadBytes(QDir(FFolder.Path()).relativeFilePath(path));
    }
    return files;
  }

  TTempProgramFolder FFolder;
};

TEST_F(SheetFolderTest, FolderGivesOptionsAndSavedLessonsAndIsNeverWritten) {
  const auto before = Files();
  const TSheet sheet = Prepared({"--folder", FFolder.Path(), "--lesson", "三拍子练习", "--seed", "1"});
  EXPECT_EQ(sheet.Option.sectV, 4);
  EXPECT_EQ(sheet.Option.sectH, 1);
  EXPECT_EQ(sheet.Option.tune, 3);
  EXPECT_EQ(sheet.Option.showNotation, 1);
  EXPECT_EQ(sheet.Lesson.BeatsInSect, 3);
  EXPECT_EQ(sheet.Lesson.Pitch1, QStringLiteral("c"));
  // 4 lines of 1 measure from the folder's options give 4 measures.
  EXPECT_EQ(sheet.Generator->GetMeasureCount(), 4);
  // Flags override the folder's options.
  const TSheet overridden = Prepared({"--folder", FFolder.Path(), "--lines", "2", "--measures", "3", "--key", "0"});
  EXPECT_EQ(overridden.Option.sectV, 2);
  EXPECT_EQ(overridden.Option.sectH, 3);
  EXPECT_EQ(overridden.Option.tune, 0);
  // Without --lesson the temporary lesson is used, even with a folder that holds saved ones.
  EXPECT_EQ(overridden.Lesson.LessonName, TemporaryLessonName);
  // An unknown lesson fails against the folder as well.
  EXPECT_FALSE(PrepareSheet(Parsed({"--folder", FFolder.Path(), "--lesson", "没有这个课程"})).Sheet.has_value());
  EXPECT_EQ(Files(), before);

  // Without its files the folder gives the first-start defaults, and stays empty.
  QFile::remove(OptionFilePath(FFolder.Path()));
  QFile::remove(LessonFilePath(FFolder.Path()));
  const auto empty = Files();
  // Both files removed: options and lesson come from the defaults, and comparing with the empty
  // snapshot shows neither file was recreated.
  const TSheet defaults = Prepared({"--folder", FFolder.Path()});
  EXPECT_EQ(defaults.Option.sectV, TGlobalOption{}.sectV);
  EXPECT_EQ(defaults.Lesson, TemporaryLesson());
  EXPECT_EQ(Files(), empty);
}

// ---------------------------------------------------------------- outputs

TEST_F(SheetTest, PngIsThePageAsTheScoreViewPaintsIt) {
  const TSheet sheet = Prepared({"--seed", "9", "--lines", "3", "--notation", "--width", "1100", "--range", "C:b4"});
  const QImage image = RenderSheetImage(sheet);
  EXPECT_EQ(image.width(), 1100);
  // Three lines of (11 + 10 + 4) rows of 12 pixels make 900, and three notation bands of 60 add
  // 180, giving 1080; 11 and 10 are the rows checked in the layout below.
  EXPECT_EQ(image.height(), 3 * (11 + 10 + 4) * 12 + 3 * 60);

  // The layout of the sheet's own options on a 1100 pixel page, with the rows of the range C to b4.
  const qh::TPageLayout layout = SheetLayout(sheet);
  EXPECT_EQ(layout.PageWidth, 1100);
  EXPECT_EQ(layout.sectV, 3);
  EXPECT_EQ(layout.showNotation, 1);
  EXPECT_EQ(layout.NotationBandHeight, qh::NotationBandPixels);
  EXPECT_EQ(layout.RowsAboveStaff, 11);
  EXPECT_EQ(layout.RowsBelowStaff, 10);
  // The key reaches the layout from the sheet's options.
  EXPECT_EQ(layout.tune, sheet.Option.tune);
  EXPECT_FALSE(layout.ClefGraphic.isNull());
  // Painting the same notes with PaintScorePage on a white page must give exactly the rendered
  // image.
  QImage expected = WhiteImage(1100, image.height());
  {
    TCanvas canvas(expected);
    qh::PaintScorePage(canvas, layout, sheet.Generator->GetScoreNotes());
  }
  EXPECT_EQ(image, expected);
  QImage decoded;
  // The PNG bytes must decode to the same pixels; converting to RGB32 lets only the pixels decide
  // the comparison.
  ASSERT_TRUE(decoded.loadFromData(SheetPng(sheet), "PNG"));
  EXPECT_EQ(decoded.convertToFormat(QImage::Format_RGB32), image);
}

// Counts page objects: "/Type /Page" also begins "/Type /Pages", which is 12 characters, so those
// matches are skipped. Each search restarts one byte past the last match.
int PdfPages(const QByteArray& pdf) {
  int pages = 0;
  for (qsizetype at = pdf.indexOf("/Type /Page"); at >= 0; at = pdf.indexOf("/Type /Page", at + 1))
    if (pdf.mid(at, 12) != "/Type /Pages") ++pages;
  return pages;
}

TEST_F(SheetTest, PdfHoldsWholeScoreLinesOnA4Pages) {
  const TSheet big = Prepared({"--seed", "3", "--lines", "10", "--notation", "--range", "C:b4"});
  const int perPage = SheetLinesPerPdfPage(big);
  ASSERT_GE(perPage, 1);
  ASSERT_LT(perPage, 10);
  const QByteArray pdf = SheetPdf(big);
  EXPECT_TRUE(pdf.startsWith("%PDF"));
  // Whole lines per page with the last page partly filled, e.g. 6 per page gives (10 + 5) / 6 = 2
  // pages.
  EXPECT_EQ(PdfPages(pdf), (10 + perPage - 1) / perPage);
  // A MediaBox of 595 by 842 points is an A4 page.
  EXPECT_TRUE(pdf.contains("/MediaBox [0 0 595.000000 842.000000]"));
  EXPECT_EQ(PdfPages(SheetPdf(Prepared({"--seed", "3", "--lines", "2"}))), 1);
}

// A path in a missing folder makes the whole call fail and leaves even the writable file
// unwritten; on success the returned error text is empty and the bytes are on disk.
TEST_F(SheetTest, OutputsAreWrittenWholeOrNotAtAll) {
  TTempProgramFolder folder;
  const QString good = folder.File(QStringLiteral("a.png"));
  const QString bad = folder.File(QStringLiteral("missing/b.pdf"));
  EXPECT_FALSE(WriteSheetOutputs({{good, "png"}, {bad, "pdf"}}).isEmpty());
  EXPECT_FALSE(QFileInfo::exists(good));
  EXPECT_FALSE(QFileInfo::exists(bad));
  EXPECT_TRUE(WriteSheetOutputs({{good, "png"}}).isEmpty());
  EXPECT_EQ(folder.ReadBytes(QStringLiteral("a.png")), QByteArray("png"));
}

// ---------------------------------------------------------------- the executable

TProcessRun RunSheet(const QStringList& arguments) { return RunProgram(QStringLiteral(QH_SHEET_EXE), arguments); }

TEST(SheetProgram, BadInputIsOneLineOnStderrAndStatusTwoWithNoFile) {
  TTempProgramFolder folder;
  const QString png = folder.File(QStringLiteral("out.png"));
  const QString midi = folder.File(QStringLiteral("out.mid"));
  const QString wav = folder.File(QStringLiteral("out.wav"));
  // Errors from parsing, from preparing the sheet and from writing; in each the other outputs
  // could have been written, but no file may exist afterwards.
  const std::vector<QStringList> cases = {
      {"--rests", "4", "--png", png},
      {"--png", png, "--bogus"},
      {"--png", png, "--lesson", "no such lesson"},
      {"--png", png, "--values", "4."},
      {"--png", png, "--pdf", folder.File(QStringLiteral("no/such/folder/out.pdf"))},
      {"--midi", midi, "--tempo", "90"},
      {"--midi", midi, "--voice", "41"},
      {"--png", png, "--midi", midi, "--wav", folder.File(QStringLiteral("no/such/folder/out.wav"))},
      {"--wav", wav, "--midi", folder.File(QStringLiteral("no/such/folder/out.mid"))},
  };
  for (const QStringList& arguments : cases) {
    SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
    const TProcessRun run = RunSheet(arguments);
    EXPECT_EQ(run.Status, 2);
    EXPECT_TRUE(run.Out.isEmpty());
    // Exactly one newline: the error is a single line.
    EXPECT_EQ(run.Err.count(QLatin1Char('\n')), 1) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.startsWith(QStringLiteral("quibra-sheet: "))) << run.Err.toStdString();
    for (const QString& output : {png, midi, wav}) EXPECT_FALSE(QFileInfo::exists(output)) << output.toStdString();
  }
}

TEST(SheetProgram, TokensThatCannotBePrintedAreAFailure) {
  // Standard output closed: the tokens are lost, so the run must not report success.
  const TProcessRun run =
      RunProgram(QStringLiteral("/bin/sh"),
                 {QStringLiteral("-c"), QStringLiteral("\"$0\" --seed 2 >&-"), QStringLiteral(QH_SHEET_EXE)});
  EXPECT_EQ(run.Status, 2);
  EXPECT_EQ(run.Err.count(QLatin1Char('\n')), 1) << run.Err.toStdString();
  EXPECT_TRUE(run.Err.startsWith(QStringLiteral("quibra-sheet: "))) << run.Err.toStdString();
}

TEST(SheetProgram, WritesPngAndPdfAndPrintsTokens) {
  TTempProgramFolder folder;
  const QString png = folder.File(QStringLiteral("page.png"));
  const QString pdf = folder.File(QStringLiteral("page.pdf"));
  const TProcessRun run = RunSheet({"--seed", "12", "--lines", "3", "--tokens", "--png", png, "--pdf", pdf});
  EXPECT_EQ(run.Status, 0) << run.Err.toStdString();
  EXPECT_TRUE(run.Err.isEmpty()) << run.Err.toStdString();
  // Nine lines of tokens, one per measure across the three score lines.
  EXPECT_EQ(run.Out.count(QLatin1Char('\n')), 9);
  const QImage image(png);
  // 1008 pixels wide by default, and 240 pixels for each line.
  EXPECT_EQ(image.size(), QSize(1008, 3 * 240));
  EXPECT_TRUE(folder.ReadBytes(QStringLiteral("page.pdf")).startsWith("%PDF"));
  // Without an output flag the tokens are printed.
  EXPECT_EQ(RunSheet({"--seed", "12", "--lines", "3"}).Out, run.Out);
  const TProcessRun help = RunSheet({"--help"});
  EXPECT_EQ(help.Status, 0);
  EXPECT_TRUE(help.Out.contains(QStringLiteral("--pdf")));
}

// A disk that refuses the bytes (here a file size limit, as a full disk does at the same
// call) is named with the system's reason, and no output is left; a file name whose bytes
// are not text in the locale's encoding is refused rather than written under another name.
TEST(SheetProgram, AFailedWriteSaysWhyAndAnUndecodableNameIsRefused) {
  TTempProgramFolder folder;
  const QString pdf = folder.File(QStringLiteral("page.pdf"));
  // ulimit -f 1 caps the file size, and ignoring SIGXFSZ makes the oversized write fail with EFBIG
  // rather than kill the process, so the program must report the error itself.
  const TProcessRun full = RunProgram(
      QStringLiteral("/bin/sh"),
      {QStringLiteral("-c"), QStringLiteral("trap '' XFSZ; ulimit -f 1; exec \"$0\" --seed 2 --lines 10 --pdf \"$1\""),
       QStringLiteral(QH_SHEET_EXE), pdf});
  EXPECT_EQ(full.Status, 2);
  EXPECT_TRUE(full.Err.contains(QStringLiteral("File too large"))) << full.Err.toStdString();
  EXPECT_FALSE(full.Err.contains(QStringLiteral("Unknown error"))) << full.Err.toStdString();
  // No file whose name contains "page" may remain, neither the PDF nor any partial file.
  EXPECT_TRUE(QDir(folder.Path()).entryList(QDir::Files).filter(QStringLiteral("page")).isEmpty());

  // "\xE9" alone is Latin-1's é, not UTF-8.
  const TProcessRun latin1 =
      RunProgram(QStringLiteral("/bin/sh"),
                 {QStringLiteral("-c"), QStringLiteral("exec \"$0\" --seed 2 --png \"$1/caf$(printf '\\351').png\""),
                  QStringLiteral(QH_SHEET_EXE), folder.Path()});
  EXPECT_EQ(latin1.Status, 2);
  // --seed, 2, --png and the path make the path argument 4.
  EXPECT_TRUE(latin1.Err.startsWith(QStringLiteral("quibra-sheet: argument 4 is not text")))
      << latin1.Err.toStdString();
  EXPECT_TRUE(QDir(folder.Path()).entryList(QDir::Files).isEmpty());
}

// --modern draws the same score in the modern style on a page of the same size; --musicxml
// writes the same notes for a score editor, compressed for .mxl, with the tab as lyrics.
TEST(SheetProgram, ModernPageAndMusicXml) {
  TTempProgramFolder folder;
  const QString modern = folder.File(QStringLiteral("modern.png")),
                traditional = folder.File(QStringLiteral("trad.png"));
  const QString xml = folder.File(QStringLiteral("score.musicxml")), mxl = folder.File(QStringLiteral("score.mxl"));
  // Notes from sixteenths to quarters in 6/8 with notation on, shared by both runs.
  const QStringList common = {"--seed", "5", "--lines", "2", "--values", "16,8,4", "--notation", "--time", "6/8"};
  const TProcessRun run = RunSheet(common + QStringList{"--modern", "--png", modern, "--musicxml", xml, "--tokens"});
  ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
  // The traditional run adds the tablature and writes compressed .mxl.
  ASSERT_EQ(RunSheet(common + QStringList{"--png", traditional, "--tab", "--musicxml", mxl}).Status, 0);
  const QImage modernImage(modern), traditionalImage(traditional);
  // Two lines of 300 pixels each.
  EXPECT_EQ(modernImage.size(), QSize(1008, 2 * 300));
  // The traditional page has a tab band and is taller, so only its top 1008 by 600 is compared;
  // the modern style must draw something different there.
  EXPECT_NE(modernImage, QImage(traditional).copy(0, 0, 1008, 600));

  const TSheet sheet = Prepared(common + QStringList{"--modern"});
  EXPECT_EQ(SheetLayout(sheet).ScoreStyle, qh::ScoreStyleModern);
  // The time 6/8 reaches the layout as 6 beats and a beat length of 8.
  EXPECT_EQ(SheetLayout(sheet).BeatsInSect, 6);
  EXPECT_EQ(SheetLayout(sheet).OneBeatLength, 8);
  QString error;
  // The file written by the executable must equal, byte for byte, the MusicXML built from the same
  // arguments inside the test.
  EXPECT_EQ(folder.ReadBytes(QStringLiteral("score.musicxml")), SheetMusicXml(sheet, xml, &error));
  // The printed tokens are the notes of the file.
  const QByteArray written = folder.ReadBytes(QStringLiteral("score.musicxml"));
  // One <note> element for each printed token, rests included.
  EXPECT_EQ(written.count("<note>"),
            run.Out.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).size());
  const auto inside = MusicXmlFromMxl(folder.ReadBytes(QStringLiteral("score.mxl")));
  ASSERT_TRUE(inside.has_value());
  // The .mxl run had --tab, so its lyrics carry the tab; the run without tab writes none.
  EXPECT_TRUE(inside->contains("<lyric number=\"1\">"));
  EXPECT_FALSE(written.contains("<lyric"));
}

}  // namespace
