/*
 * Picks the interface language and installs the translators for it. InterfaceLocale maps the
 * stored option, or the system's first interface language, to one of two locales.
 * StoredInterfaceLanguage reads the option file without repairing it. TTranslations sets the
 * default locale, installs Qt's and the program's translators, and undoes all of this when
 * destroyed.
 */
#include "app/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

#include "settings/ExtraOptions.h"
#include "settings/TextFile.h"

namespace qh {

namespace {

const QLocale Chinese(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
const QLocale English(QLocale::English, QLocale::UnitedStates);

// The program's translations, embedded by the build (translations/CMakeLists.txt).
const QString ProgramTranslations = QStringLiteral(":/i18n");

}  // namespace

QLocale InterfaceLocale(int languageOption, const QLocale& system) {
  // Automatic: ["en-GB", "de"] gives English, ["de-DE"] gives Chinese, and an empty list falls
  // back to the system locale's own language.
  if (languageOption == TExtraOptions::LanguageChinese) return Chinese;
  if (languageOption == TExtraOptions::LanguageEnglish) return English;
  const QStringList languages = system.uiLanguages();
  const QLocale first = languages.isEmpty() ? system : QLocale(languages.first());
  return first.language() == QLocale::English ? English : Chinese;
}

int StoredInterfaceLanguage(const QString& programFolder) {
  const TTextFile file = ReadTextLines(ExtraOptionFilePath(programFolder));
  TExtraOptions options;
  // A file that is missing or damaged leaves the TExtraOptions default.
  if (file.Unreadable || file.Damaged) return options.interfaceLanguage;
  // A fault leaves the field at its default, which is what a damaged value should mean here.
  ReadExtraOptions(options, file.Lines);
  return options.interfaceLanguage;
}

QString QtTranslationsFolder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

// The previous default is captured before setDefault replaces it, so the destructor can restore
// it.
TTranslations::TTranslations(const QLocale& locale) : FPreviousDefault(QLocale()) {
  QLocale::setDefault(locale);
  // qtbase_zh_CN.qm for Chinese; for English Qt's source texts are already English.
  FQtLoaded = FQt.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), QtTranslationsFolder()) &&
              QCoreApplication::installTranslator(&FQt);
  // The translator is installed only if loading found a file, and the flag is true only when both
  // steps succeed.
  if (locale.language() != QLocale::Chinese)
    FProgramLoaded = FProgram.load(locale, QStringLiteral("quibra"), QStringLiteral("_"), ProgramTranslations) &&
                     QCoreApplication::installTranslator(&FProgram);
}

TTranslations::~TTranslations() {
  // The translators are removed in the reverse order of installing, then the default locale is
  // restored.
  if (FProgramLoaded) QCoreApplication::removeTranslator(&FProgram);
  if (FQtLoaded) QCoreApplication::removeTranslator(&FQt);
  QLocale::setDefault(FPreviousDefault);
}

}  // namespace qh
