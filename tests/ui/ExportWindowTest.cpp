// The window's export command: the score on show written as MusicXML.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

#include "score/MusicXmlExport.h"
#include "settings/ExtraOptions.h"
#include "tests/ui/DialogTestUtil.h"
#include "tests/ui/MainFormFixture.h"

using namespace qh;

namespace {

// What a score editor reads first from an exported file.
struct TExported {
  // From <work-title>.
  QString Title;
  int Notes = 0;         // <note> elements
  int Rests = 0;         // of them, rests
  QStringList Lyrics;    // the lyric texts in order
  int SystemBreaks = 0;  // <print new-system="yes">
  QString Beats, BeatType;
};

// Streams through the XML once, counting and collecting by element name. Lyric texts are taken
// only inside a <lyric>, and only the first <beats> and <beat-type> are kept, so later time
// changes do not overwrite the opening signature.
TExported ReadExported(const QByteArray& xml) {
  TExported exported;
  QXmlStreamReader reader(xml);
  // Set at <lyric> and cleared at </lyric>, so a <text> element elsewhere is not taken for a
  // lyric.
  bool inLyric = false;
  while (!reader.atEnd()) {
    reader.readNext();
    // The end of a lyric is checked before the start-element filter below, because that filter
    // skips every end element.
    if (reader.isEndElement() && reader.name() == u"lyric") inLyric = false;
    if (!reader.isStartElement()) continue;
    const auto name = reader.name();
    // readElementText leaves the reader on the element's own end tag, so the next readNext
    // continues with the sibling that follows.
    if (name == u"work-title") exported.Title = reader.readElementText();
    else if (name == u"note") ++exported.Notes;
    else if (name == u"rest") ++exported.Rests;
    else if (name == u"lyric") inLyric = true;
    else if (name == u"text" && inLyric) exported.Lyrics << reader.readElementText();
    else if (name == u"print" && reader.attributes().value(QStringLiteral("new-system")) == u"yes")
      ++exported.SystemBreaks;
    else if (name == u"beats" && exported.Beats.isEmpty()) exported.Beats = reader.readElementText();
    else if (name == u"beat-type" && exported.BeatType.isEmpty()) exported.BeatType = reader.readElementText();
  }
  // A malformed file fails the calling test here, and the partial counts are still returned.
  EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
  return exported;
}

// Must run before program.Start(), which is when the main window reads the extra options. The
// storage folder is created first, then the options are saved under the program folder.
void ShowTablature(TMainFormFixture& program, bool shown) {
  TExtraOptions extra;
  extra.showTablature = shown ? 1 : 0;
  QDir().mkpath(program.Path(QStringLiteral("storage")));
  ASSERT_TRUE(SaveExtraOptions(extra, program.Path(QString())));
}

TEST(ExportWindow, TheCommandWritesTheScoreOnShowWithTabSymbolsWhenTheBandIsShown) {
  struct TCase {
    const char* File;
    bool Band;
  };
  // The first case writes plain MusicXML with the tablature band shown. The second writes the
  // compressed .mxl form with the band hidden. Both file names are non-ASCII.
  for (const TCase c : {TCase{"甲.musicxml", true}, TCase{"乙.mxl", false}}) {
    TMainFormFixture program;
    ShowTablature(program, c.Band);
    // Two measures per line (sectH) and three lines (sectV) give the six-measure layout that the
    // system-break check below relies on.
    program.WriteOptions(
        {{QStringLiteral("sectH"), QStringLiteral("2")}, {QStringLiteral("sectV"), QStringLiteral("3")}});
    TfrmMain& window = program.Start();
    ASSERT_NE(window.Score(), nullptr);
    ASSERT_NE(window.State().CurrentHarmonica, nullptr);
    const QString path = program.Path(QString::fromUtf8(c.File));
    int asked = 0;
    // Stands in for the file dialog. The counter proves that the command asks for a name exactly
    // once.
    window.AskExportFileName = [&] {
      ++asked;
      return path;
    };
    window.miExportScore->trigger();
    EXPECT_EQ(asked, 1);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.File;
    QByteArray xml = file.readAll();
    // The .mxl case must be unpacked before parsing. MusicXmlFromMxl gives no value for an archive
    // it cannot read.
    if (!c.Band) {
      const auto inside = MusicXmlFromMxl(xml);
      ASSERT_TRUE(inside.has_value()) << ".mxl is the compressed form";
      xml = *inside;
    }
    const TScore& score = *window.Score();
    const TExported exported = ReadExported(xml);
    EXPECT_EQ(exported.Title, score.Lesson);
    EXPECT_EQ(exported.Notes, score.TokenCount());
    // symbols stays empty when the band is hidden, so the lyrics check below then expects no lyric
    // text at all.
    int rests = 0;
    QStringList symbols;
    for (const TScoreNote& note : score.Notes) rests += note.IsRest ? 1 : 0;
    EXPECT_EQ(exported.Rests, rests);
    EXPECT_EQ(exported.Beats, QString::number(score.BeatsInSect));
    EXPECT_EQ(exported.BeatType, QString::number(score.BeatUnit));
    // Three lines of two measures: a new system before the third and the fifth measure.
    EXPECT_EQ(exported.SystemBreaks, 2) << c.File;
    if (c.Band) {
      const std::vector<TScoreNote>& notes = score.Notes;
      // Tablature entries line up with score.Notes by index. Rests and notes without a symbol get
      // no lyric, so they are skipped here as well.
      const TTablature tab = ScoreTablature(*window.State().CurrentHarmonica, notes, score.Tune);
      for (std::size_t i = 0; i < notes.size(); ++i)
        if (!notes[i].IsRest && !tab[i].Symbol.isEmpty()) symbols << tab[i].Symbol;
      ASSERT_FALSE(symbols.isEmpty());
    }
    EXPECT_EQ(exported.Lyrics, symbols) << "the tab symbols under their notes only when the band is shown";
  }
}

// Creating a folder at the target path makes the write fail. The message box is armed before the
// command runs, because the command waits in the box's exec() until the box is answered.
TEST(ExportWindow, AFailureIsShownNamingTheFileAndTheReasonAndACancelWritesNothing) {
  TMainFormFixture program;
  TfrmMain& window = program.Start();
  // A folder stands where the file should go.
  const QString path = program.Path(QStringLiteral("folder.musicxml"));
  ASSERT_TRUE(QDir().mkpath(path));
  window.AskExportFileName = [&] { return path; };
  TShownBox shown;
  AnswerMessageBox(shown, QMessageBox::Ok);
  window.miExportScore->trigger();
  ASSERT_TRUE(shown.Shown);
  EXPECT_EQ(shown.Caption, QStringLiteral("提示"));
  // The path is expected in native separators, as the user would type it.
  EXPECT_TRUE(shown.Text.contains(QDir::toNativeSeparators(path))) << shown.Text.toStdString();
  EXPECT_TRUE(shown.Text.contains(QStringLiteral("文件夹"))) << shown.Text.toStdString();
  EXPECT_TRUE(QFileInfo(path).isDir());

  const QString cancelled = program.Path(QStringLiteral("never.musicxml"));
  // An empty name stands for a cancelled file dialog.
  window.AskExportFileName = [] { return QString(); };
  window.miExportScore->trigger();
  EXPECT_FALSE(QFile::exists(cancelled));
  // QDir::Files leaves out folder.musicxml, which is a directory, so the check finds any .musicxml
  // file the cancel might have written.
  EXPECT_TRUE(QDir(program.Path(QString())).entryList({QStringLiteral("*.musicxml")}, QDir::Files).isEmpty());
}

}  // namespace
