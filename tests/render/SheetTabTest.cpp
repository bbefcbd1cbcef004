// quibra-sheet with harmonica tablature: --tab and --harmonica, the harmonica they choose,
// the tokens with their tab symbols, and the taller page in the PNG and the PDF.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QRegularExpression>

#include "harmonica/HarmonicaHelper.h"
#include "render/DrawUtil.h"
#include "render/TablatureBand.h"
#include "settings/Option.h"
#include "settings/TextFile.h"
#include "tests/common/TestUtil.h"
#include "tools/sheet/Sheet.h"

using namespace qh;

namespace {

// The harmonica names as the program's harmonica file spells them; the tests below show
// Chromatic16 is the one chosen when nothing names a harmonica.
const QString Chromatic16 = QString::fromUtf8("半音阶-16孔-C调");
const QString Chromatic12 = QString::fromUtf8("半音阶-12孔-C调");
const QString Blues = QString::fromUtf8("布鲁斯-10孔-C调");

// Only parsing must succeed here; a preparation error is handed back in the result, so a test can
// look at the error of a harmonica that does not exist.
TPreparedSheet Prepare(const QStringList& arguments) {
  const TParsedSheetArguments parsed = ParseSheetArguments(arguments);
  EXPECT_TRUE(parsed.Error.isEmpty()) << parsed.Error.toStdString();
  return PrepareSheet(parsed.Options);
}

// Throwing when no sheet was made keeps the test from using an empty optional; gtest reports the
// exception as a failure of that test.
TSheet Prepared(const QStringList& arguments) {
  TPreparedSheet prepared = Prepare(arguments);
  EXPECT_TRUE(prepared.Error.isEmpty()) << prepared.Error.toStdString();
  if (!prepared.Sheet) throw std::runtime_error("no sheet");
  return std::move(*prepared.Sheet);
}

// QTextStream buffers what it writes, so the string is complete only after flush.
QString Tokens(const TSheet& sheet) {
  QString text;
  QTextStream out(&text);
  WriteSheetTokens(sheet, out);
  out.flush();
  return text;
}

// Writes an option file in which only the harmonica and the hole numbering differ from the
// defaults. An ASSERT failure here ends only this helper, not the calling test.
void WriteOptionFile(const TTempProgramFolder& folder, const QString& harmonica, int chromaticStartc1) {
  TGlobalOption option;
  option.harmonica = harmonica;
  option.chromaticStartc1 = chromaticStartc1;
  QStringList lines;
  WriteOptions(option, lines);
  ASSERT_TRUE(WriteTextLines(OptionFilePath(folder.Path()), lines));
}

}  // namespace

// --harmonica alone turns the tablature on, a blank name is refused, and --tab takes no value. A
// name that parses but is not in the file fails later, in PrepareSheet, with an error that starts
// with the flag.
TEST(SheetTab, FlagsChooseTheTablatureAndItsHarmonica) {
  const TParsedSheetArguments tab = ParseSheetArguments({"--tab"});
  EXPECT_TRUE(tab.Options.Tab);
  EXPECT_FALSE(tab.Options.Harmonica.has_value());
  const TParsedSheetArguments named = ParseSheetArguments({"--harmonica", Blues});
  EXPECT_TRUE(named.Options.Tab);
  EXPECT_EQ(named.Options.Harmonica, Blues);
  EXPECT_FALSE(ParseSheetArguments({"--harmonica", " "}).Error.isEmpty());
  EXPECT_FALSE(ParseSheetArguments({"--tab=1"}).Error.isEmpty());
  EXPECT_FALSE(ParseSheetArguments({}).Options.Tab);

  const TPreparedSheet missing = Prepare({"--harmonica", "no such harmonica"});
  EXPECT_FALSE(missing.Sheet.has_value());
  EXPECT_TRUE(missing.Error.startsWith(QStringLiteral("--harmonica: "))) << missing.Error.toStdString();
}

TEST(SheetTab, HarmonicaComesFromTheFlagTheFolderOrTheFirstOfTheFile) {
  // With neither --tab nor --harmonica the sheet has no harmonica at all, not a default one.
  EXPECT_EQ(Prepared({"--tab", "--seed", "1"}).Harmonica->Name(), Chromatic16);
  EXPECT_EQ(Prepared({"--harmonica", Blues, "--seed", "1"}).Harmonica->Name(), Blues);
  EXPECT_EQ(Prepared({"--seed", "1"}).Harmonica, nullptr);

  TTempProgramFolder folder;
  // The folder's option names a harmonica, so --tab alone takes it; an explicit --harmonica still
  // wins over the folder.
  WriteOptionFile(folder, Chromatic12, 1);
  EXPECT_EQ(Prepared({"--folder", folder.Path(), "--tab"}).Harmonica->Name(), Chromatic12);
  EXPECT_EQ(Prepared({"--folder", folder.Path(), "--harmonica", Blues}).Harmonica->Name(), Blues);

  // The folder's numbering from the c1 hole: the 16-hole chromatic's draw d2 is hole 5.
  WriteOptionFile(folder, Chromatic16, 1);
  // A range of d2 to d2 leaves only d2 to be drawn, so its token with duration 4 is expected to
  // appear.
  const TSheet numbered = Prepared({"--folder", folder.Path(), "--tab", "--range", "d2:d2", "--seed", "1"});
  EXPECT_TRUE(Tokens(numbered).contains(QStringLiteral("d2,4:-5")));

  // "不显示" (no harmonica) in the options, or a name the file no longer holds: the first one.
  WriteOptionFile(folder, {}, 0);
  EXPECT_EQ(Prepared({"--folder", folder.Path(), "--tab"}).Harmonica->Name(), Chromatic16);
  WriteOptionFile(folder, QStringLiteral("gone"), 0);
  const TSheet gone = Prepared({"--folder", folder.Path(), "--tab"});
  EXPECT_EQ(gone.Harmonica->Name(), Chromatic16);
  // A vanished name still yields a sheet with the first harmonica, and exactly one warning reports
  // it.
  EXPECT_EQ(gone.Warnings.size(), 1);

  // The folder's own harmonica file counts.
  ASSERT_TRUE(
      WriteTextLines(HarmonicaFilePath(folder.Path()), {"name:mine", "type:TREMOLO", "hole:2", "c1,0", "0,d1"}));
  WriteOptionFile(folder, QStringLiteral("mine"), 0);
  const TSheet mine = Prepared({"--folder", folder.Path(), "--tab", "--range", "c1:d1", "--seed", "5"});
  EXPECT_EQ(mine.Harmonica->Name(), QStringLiteral("mine"));
  // Tokens are separated by spaces within a measure and by newlines between measures, so any run
  // of whitespace splits them. Tokens other than c1 and d1, such as rests, are not checked.
  for (const QString& token : Tokens(mine).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
    SCOPED_TRACE(token.toStdString());
    if (token.startsWith(QLatin1String("c1,"))) {
      EXPECT_TRUE(token.endsWith(QLatin1String(":1")));
    } else if (token.startsWith(QLatin1String("d1,"))) {
      EXPECT_TRUE(token.endsWith(QLatin1String(":-2")));
    }
  }
}

// Every note's symbol is the symbol of a cell that plays it, or the cross when none does;
// a rest has no symbol.
TEST(SheetTab, TokensCarryTheirTabSymbols) {
  // A range from C to b4, with rests, sharps and flats, gives notes with and without cells on the
  // blues harmonica.
  const TSheet sheet = Prepared({"--harmonica", Blues, "--seed", "21", "--lines", "5", "--range", "C:b4", "--rests",
                                 "2", "--sharps", "2", "--flats", "2"});
  const std::vector<TScoreNote>& notes = sheet.Generator->GetScoreNotes();
  const QStringList printed = Tokens(sheet).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  // One printed token per score note, rests included, so index i matches in both lists.
  ASSERT_EQ(printed.size(), static_cast<qsizetype>(notes.size()));
  int crosses = 0, symbols = 0;
  for (std::size_t i = 0; i < notes.size(); ++i) {
    SCOPED_TRACE(printed[static_cast<qsizetype>(i)].toStdString());
    const QString& text = printed[static_cast<qsizetype>(i)];
    if (notes[i].IsRest) {
      EXPECT_EQ(text, notes[i].Token);
      continue;
    }
    // A note prints as its own token, a colon, then the tab symbol.
    ASSERT_TRUE(text.startsWith(notes[i].Token + QLatin1Char(':')));
    const QString symbol = text.mid(notes[i].Token.size() + 1);
    // Any cell that plays the pitch in the sheet's key is accepted, since the symbol may come from
    // any of them.
    const auto cells = sheet.Harmonica->NoteCells(notes[i].PitchText, sheet.Option.tune);
    if (cells.empty()) {
      EXPECT_EQ(symbol, NoCellMark.toString());
      ++crosses;
      continue;
    }
    QStringList possible;
    for (const THarmonicaCell& cell : cells) possible << TabSymbol(*sheet.Harmonica, cell);
    EXPECT_TRUE(possible.contains(symbol)) << possible.join(QLatin1Char(' ')).toStdString();
    ++symbols;
  }
  // The range C to b4 reaches both below and above the blues harmonica.
  EXPECT_GT(crosses, 0);
  EXPECT_GT(symbols, 0);
}

TEST(SheetTab, PngAndPdfGrowByTheBand) {
  // The same seed and lines give both sheets the same score, so only the tablature band differs.
  const TSheet plain = Prepared({"--seed", "9", "--lines", "3", "--notation"});
  const TSheet tab = Prepared({"--seed", "9", "--lines", "3", "--notation", "--harmonica", Blues});
  const QImage plainImage = RenderSheetImage(plain);
  const QImage image = RenderSheetImage(tab);
  // Each of the three lines grows by one band.
  EXPECT_EQ(image.height(), plainImage.height() + 3 * TablatureBandPixels);
  EXPECT_EQ(SheetLayout(tab).TablatureBandHeight, TablatureBandPixels);

  // The expected page is painted with the public calls, score first and tablature over it; the
  // rendered image must match it pixel for pixel.
  QImage expected = WhiteImage(image.width(), image.height());
  {
    TCanvas canvas(expected);
    const TPageLayout layout = SheetLayout(tab);
    PaintScorePage(canvas, layout, tab.Generator->GetScoreNotes());
    PaintTablature(canvas, layout, tab.Generator->GetScoreNotes(), tab.Tablature, Blues);
  }
  EXPECT_EQ(image, expected);
  // Each band holds symbols.
  for (int line = 0; line < 3; ++line) {
    const int top = TablatureBandTop(SheetLayout(tab), line);
    // More than 20 black pixels inside each band's area show that symbols were drawn on every
    // line.
    EXPECT_GT(CountColor(image, 0x000000, QRect(190, top, 760, TablatureBandPixels)), 20) << line;
  }

  // 240 pixels a line fit six times on the printable part of A4 (about 1469 page pixels
  // high), 280 only five times.
  const TSheet bigPlain = Prepared({"--seed", "3", "--lines", "10"});
  // --tab alone uses the default harmonica, whose band makes each line taller, so a page holds
  // fewer lines.
  const TSheet bigTab = Prepared({"--seed", "3", "--lines", "10", "--tab"});
  EXPECT_EQ(SheetLinesPerPdfPage(bigPlain), 6);
  EXPECT_LT(SheetLinesPerPdfPage(bigTab), SheetLinesPerPdfPage(bigPlain));
  EXPECT_TRUE(SheetPdf(bigTab).startsWith("%PDF"));
}

// g to g1 reaches below c1, so the output must hold both hole numbers and the cross.
TEST(SheetTabProgram, PrintsTokensWithSymbols) {
  const TProcessRun run = RunProgram(QStringLiteral(QH_SHEET_EXE),
                                     {"--tokens", "--tab", "--harmonica", Blues, "--seed", "4", "--range", "g:g1"});
  EXPECT_EQ(run.Status, 0) << run.Err.toStdString();
  // Below c1 nothing plays on the blues harmonica; from c1 on the notes have holes.
  EXPECT_TRUE(run.Out.contains(QRegularExpression(QStringLiteral(",[0-9.]+:-?[1-4]\\b")))) << run.Out.toStdString();
  EXPECT_TRUE(run.Out.contains(QStringLiteral(":\u00D7"))) << run.Out.toStdString();
  const TProcessRun bad = RunProgram(QStringLiteral(QH_SHEET_EXE), {"--harmonica", "nope"});
  // An unknown harmonica ends with status 2 and prints no tokens.
  EXPECT_EQ(bad.Status, 2);
  EXPECT_TRUE(bad.Out.isEmpty());
}
