// The interface language: chosen from the option and the system locale, Qt's own dialogs
// speaking Chinese with the Chinese interface, and the translators gone again afterwards.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QColorDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>

#include "app/Translations.h"
#include "settings/ExtraOptions.h"
#include "tests/common/TestUtil.h"

using namespace qh;

namespace {

// These are short names for the option values used in the case tables below.
constexpr int Auto = TExtraOptions::LanguageAuto;
constexpr int Chinese = TExtraOptions::LanguageChinese;
constexpr int English = TExtraOptions::LanguageEnglish;

// A loaded Qt translator changes the Yes button's text, so reading it shows whether one is active.
QString YesButtonText() {
  QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("t"), QMessageBox::Yes | QMessageBox::No);
  return box.button(QMessageBox::Yes)->text();
}

}  // namespace

TEST(Translations, TheLanguageFollowsTheOptionThenTheSystemAndIsChineseOtherwise) {
  struct TCase {
    int Option;
    const char* System;
    QLocale::Language Expected;
  };
  // With Auto, English system locales give English and any other system locale gives Chinese. An
  // explicit option wins over the system, and an unknown value such as 7 acts like Auto.
  const TCase cases[] = {
      {Auto, "en_US", QLocale::English},    {Auto, "en_GB", QLocale::English},    {Auto, "zh_CN", QLocale::Chinese},
      {Auto, "zh_TW", QLocale::Chinese},    {Auto, "de_DE", QLocale::Chinese},    {Auto, "C", QLocale::Chinese},
      {Chinese, "en_US", QLocale::Chinese}, {English, "zh_CN", QLocale::English}, {English, "de_DE", QLocale::English},
      {7, "en_US", QLocale::English},  // a value no version writes counts as automatic
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Option << " " << c.System);
    // The system locale is passed in, so the result does not depend on the machine running the
    // test.
    const QLocale chosen = InterfaceLocale(c.Option, QLocale(QString::fromLatin1(c.System)));
    EXPECT_EQ(chosen.language(), c.Expected);
    // Any Chinese result must be the simplified script, so even a zh_TW system must give
    // SimplifiedChineseScript.
    if (c.Expected == QLocale::Chinese) EXPECT_EQ(chosen.script(), QLocale::SimplifiedChineseScript);
  }
}

TEST(Translations, TheStoredOptionIsReadWithoutWritingAnything) {
  struct TCase {
    const char* Bytes;  // nullptr: no file
    int Expected;
  };
  // A missing file, a value out of range, a non-numeric value and a missing key all fall back to
  // Auto.
  const TCase cases[] = {
      {nullptr, Auto},
      {"showTablature:1\r\ninterfaceLanguage:2\r\n", English},
      {"interfaceLanguage:1\r\n", Chinese},
      {"interfaceLanguage:9\r\n", Auto},  // outside the domain
      {"interfaceLanguage:en\r\n", Auto},
      {"showTablature:1\r\n", Auto},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Bytes ? c.Bytes : "(no file)");
    TTempProgramFolder folder;
    if (c.Bytes) folder.WriteBytes(QStringLiteral("storage/optionex.dat"), c.Bytes);
    EXPECT_EQ(StoredInterfaceLanguage(folder.Path()), c.Expected);
    // The file exists afterwards only when the test wrote it, so reading the option must not
    // create optionex.dat.
    EXPECT_EQ(QFileInfo::exists(folder.File(QStringLiteral("storage/optionex.dat"))), c.Bytes != nullptr);
  }
}

TEST(Translations, QtsOwnDialogsSpeakChineseWithTheChineseInterfaceAndStopAfterwards) {
  if (!QFileInfo::exists(QtTranslationsFolder() + QStringLiteral("/qtbase_zh_CN.qm")))
    GTEST_SKIP() << "Qt's Chinese translation (qtbase_zh_CN.qm, Debian package qt6-translations-l10n) is not in "
                 << QtTranslationsFolder().toStdString();
  // This precondition ensures that an earlier test left no translator installed.
  ASSERT_EQ(YesButtonText(), QStringLiteral("&Yes")) << "no translator before";
  // The default locale is captured here so the test can check it is restored once the translators
  // are gone.
  const QLocale before;
  {
    // The translations object is scoped to this block, so its destructor runs before the checks
    // that follow it.
    const TTranslations translations(InterfaceLocale(Chinese, QLocale(QLocale::English)));
    EXPECT_TRUE(translations.QtLoaded());
    EXPECT_FALSE(translations.ProgramLoaded()) << "Chinese is the program's own language";
    EXPECT_EQ(QLocale().language(), QLocale::Chinese);
    EXPECT_EQ(YesButtonText(), QStringLiteral("是(&Y)"));
    QMessageBox box(QMessageBox::Information, QStringLiteral("t"), QStringLiteral("t"), QMessageBox::Ok);
    EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));

    QColorDialog picker;
    QStringList labels;
    // Every label of the color dialog is collected, since the translated one is not reachable by
    // name.
    for (const QLabel* label : picker.findChildren<QLabel*>()) labels << label->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("基本颜色(&B)"))) << labels.join(u'|').toStdString();
  }
  EXPECT_EQ(YesButtonText(), QStringLiteral("&Yes")) << "the translators are removed with their owner";
  // Destroying TTranslations must also restore the default locale it changed.
  EXPECT_EQ(QLocale(), before);
}
