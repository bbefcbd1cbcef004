// The whole program in English and in Chinese: the window's hints, menus and a dialog speak
// the chosen language, the data files come out byte for byte the same, and the English
// translation covers every text of the code.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QToolButton>
#include <QXmlStreamReader>

#include <functional>
#include <map>
#include <set>

#include "app/Program.h"
#include "app/Translations.h"
#include "playback/MidiOutput.h"
#include "score/LessonInfo.h"
#include "ui/Hint.h"
#include "ui/OptionDialog.h"

using namespace qh;

namespace {

bool HasChinese(const QString& text) {
  for (const QChar c : text)
    if (c.unicode() >= 0x3000) return true;  // CJK punctuation, ideographs and full-width forms
  return false;
}

// Starts the program in `folder` as main() does (the language from the folder's option and
// the system locale `system`), lets `inspect` look at the window, and quits.
void RunProgram(const QString& folder, const QLocale& system, const std::function<void(TfrmMain&)>& inspect) {
  const TTranslations translations(InterfaceLocale(StoredInterfaceLanguage(folder), system));
  TProgram program(folder, [](const QString&) -> TMidiOutHandle { return std::make_shared<TRecordingMidiOutput>(); });
  TfrmMain& window = program.MainWindow();
  window.show();
  QApplication::processEvents();
  inspect(window);
  window.close();
  QApplication::processEvents();
}

// Every file under `folder`, by relative path.
std::map<QString, QByteArray> FilesOf(const QString& folder) {
  std::map<QString, QByteArray> files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile file(it.next());
    if (file.open(QIODevice::ReadOnly)) files[QDir(folder).relativeFilePath(file.fileName())] = file.readAll();
  }
  return files;
}

QStringList MenuTexts(const QMenu& menu) {
  QStringList texts;
  for (const QAction* action : menu.actions())
    if (!action->isSeparator()) texts << action->text();
  return texts;
}

// What a dialog shows: its title, its labels and the items of its lists.
QStringList DialogTexts(const QWidget& dialog) {
  QStringList texts{dialog.windowTitle()};
  for (const QLabel* label : dialog.findChildren<QLabel*>())
    if (!label->text().isEmpty()) texts << label->text();
  for (const QComboBox* list : dialog.findChildren<QComboBox*>())
    for (int i = 0; i < list->count(); ++i) texts << list->itemText(i);
  return texts;
}

using TMessages = std::set<std::pair<QString, QString>>;  // context, source

// The messages of a .ts file; `unfinished` collects those without a finished translation.
TMessages ReadTs(const QString& path, QStringList* unfinished = nullptr) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  QXmlStreamReader xml(&file);
  TMessages messages;
  QString context, source;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == u"name") context = xml.readElementText();
    else if (xml.name() == u"source") source = xml.readElementText();
    else if (xml.name() == u"translation") {
      const QString type = xml.attributes().value(QStringLiteral("type")).toString();
      const QString translation = xml.readElementText();
      messages.insert({context, source});
      if (unfinished && (!type.isEmpty() || translation.trimmed().isEmpty()))
        *unfinished << context + QStringLiteral(": ") + source;
    }
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  return messages;
}

const QString TsFile = QStringLiteral(QH_SOURCE_DIR "/translations/quibra_en.ts");

}  // namespace

TEST(EnglishInterface, TheWindowSpeaksTheChosenLanguageAndWritesTheSameFiles) {
  QTemporaryDir chinese, english;
  RunProgram(chinese.path(), QLocale(QStringLiteral("zh_CN")), [](TfrmMain& window) {
    EXPECT_EQ(window.btnExit->toolTip(), QStringLiteral("退出"));
    EXPECT_EQ(MenuTexts(*window.pmHelp),
              QStringList({QStringLiteral("帮助 F1"), QStringLiteral("关于..."), QStringLiteral("导出乐谱...")}));
    TDlgOption dialog(&window);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("选项设置"));
  });
  RunProgram(english.path(), QLocale(QStringLiteral("en_US")), [](TfrmMain& window) {
    EXPECT_EQ(window.btnExit->toolTip(), QStringLiteral("Exit"));
    EXPECT_EQ(GetLongHint(window.btnPlay->statusTip()), QStringLiteral("Start the demonstration (shortcut: Space)"));
    for (const QToolButton* button : window.findChildren<QToolButton*>()) {
      SCOPED_TRACE(button->objectName().toStdString());
      EXPECT_FALSE(HasChinese(button->toolTip())) << button->toolTip().toStdString();
      EXPECT_FALSE(HasChinese(button->statusTip())) << button->statusTip().toStdString();
    }
    EXPECT_EQ(MenuTexts(*window.pmHelp),
              QStringList({QStringLiteral("Help F1"), QStringLiteral("About..."), QStringLiteral("Export Score...")}));
    EXPECT_EQ(window.piFirstHole->text(), QStringLiteral("Number from hole 1"));
    for (const QMenu* menu : {window.pmHelp, window.pmMusic, window.pmGenerate})
      for (const QString& text : MenuTexts(*menu)) EXPECT_FALSE(HasChinese(text)) << text.toStdString();
    // The harmonica menu's views after these are named by the harmonica file.
    for (const QAction* action : {window.piFirstHole, window.pic1Hole, window.piDefault})
      EXPECT_FALSE(HasChinese(action->text())) << action->text().toStdString();

    TDlgOption dialog(&window);
    dialog.FillHarmonicas({});
    const QStringList texts = DialogTexts(dialog);
    EXPECT_TRUE(texts.contains(QStringLiteral("Options")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Tempo:")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Allegro (1/4 = 132)"))) << texts.join(u'|').toStdString();
    // The one Chinese item names the Chinese interface in its own language.
    for (const QString& text : texts) {
      if (text != QStringLiteral("中文")) {
        EXPECT_FALSE(HasChinese(text)) << text.toStdString();
      }
    }
    // The tempo is still read from the item, whatever its name.
    dialog.SetBeatSpeed(132);
    EXPECT_EQ(dialog.GetBeatSpeed(), 132);
  });

  const auto chineseFiles = FilesOf(chinese.path()), englishFiles = FilesOf(english.path());
  for (const char* written :
       {"storage/option.dat", "storage/optionex.dat", "storage/lesson.dat", "module/harmonica.txt"})
    EXPECT_TRUE(englishFiles.count(QString::fromLatin1(written))) << written;
  EXPECT_EQ(englishFiles, chineseFiles);
  // The temporary lesson keeps its Chinese name in the file: it is a key, not a text.
  const auto lessons = englishFiles.find(QStringLiteral("storage/lesson.dat"));
  ASSERT_NE(lessons, englishFiles.end());
  QStringEncoder gb18030("GB18030");
  const QByteArray temporaryLesson = gb18030.encode(TemporaryLessonName);
  EXPECT_TRUE(lessons->second.contains(temporaryLesson));
}

TEST(EnglishInterface, TheStoredLanguageOutweighsTheSystemLocale) {
  QTemporaryDir folder;
  QDir(folder.path()).mkpath(QStringLiteral("storage"));
  QFile option(folder.filePath(QStringLiteral("storage/optionex.dat")));
  ASSERT_TRUE(option.open(QIODevice::WriteOnly));
  option.write("interfaceLanguage:2\r\n");
  option.close();
  RunProgram(folder.path(), QLocale(QStringLiteral("zh_CN")),
             [](TfrmMain& window) { EXPECT_EQ(window.btnOption->toolTip(), QStringLiteral("Options")); });
  // The start-up load keeps the option.
  QFile kept(folder.filePath(QStringLiteral("storage/optionex.dat")));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_TRUE(kept.readAll().contains("interfaceLanguage:2\r\n"));
}

TEST(EnglishInterface, EveryTextHasAFinishedEnglishTranslation) {
  QStringList unfinished;
  const TMessages messages = ReadTs(TsFile, &unfinished);
  ASSERT_FALSE(messages.empty());
  EXPECT_TRUE(unfinished.isEmpty()) << "translate these in " << TsFile.toStdString() << ":\n"
                                    << unfinished.join(u'\n').toStdString();

  // The embedded translation is the one in the .ts file.
  const TTranslations translations(InterfaceLocale(TExtraOptions::LanguageEnglish, QLocale()));
  ASSERT_TRUE(translations.ProgramLoaded());
  for (const auto& [context, source] : messages) {
    const QString english = QCoreApplication::translate(context.toUtf8().constData(), source.toUtf8().constData());
    EXPECT_NE(english, source) << context.toStdString() << ": " << source.toStdString();
    EXPECT_FALSE(HasChinese(english)) << english.toStdString();
  }
}

TEST(EnglishInterface, TheTranslationFileKnowsEveryTextOfTheCode) {
  // lupdate over the code into a copy of the .ts: a text added to the code and not yet in the
  // file (`cmake --build build --target update_translations` was not run) shows up here.
  QTemporaryDir scratch;
  const QString copy = scratch.filePath(QStringLiteral("quibra_en.ts"));
  ASSERT_TRUE(QFile::copy(TsFile, copy));
  QProcess lupdate;
  lupdate.setWorkingDirectory(QStringLiteral(QH_SOURCE_DIR));
  // The include path lets lupdate find the classes of tr() (their headers are included as "ui/...").
  QStringList arguments{QStringLiteral("-locations"), QStringLiteral("none"), QStringLiteral("-no-obsolete"),
                        QStringLiteral("-silent"),    QStringLiteral("-I"),   QStringLiteral(QH_SOURCE_DIR)};
  arguments << QStringLiteral(QH_TRANSLATED_FOLDERS).split(u',');
  arguments << QStringLiteral("-ts") << copy;
  lupdate.start(QStringLiteral(QH_LUPDATE), arguments);
  ASSERT_TRUE(lupdate.waitForFinished(120000)) << lupdate.errorString().toStdString();
  ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAllStandardError().toStdString();
  EXPECT_EQ(ReadTs(copy), ReadTs(TsFile)) << "run: cmake --build build --target update_translations";
}
