// The interface language and its translators: the one place that decides which language the
// program speaks and installs Qt's own translations (standard buttons, the colour picker, the
// file dialog) and the program's for it.
//
// The program's source texts are Simplified Chinese; English comes from the embedded
// quibra_en.qm. The chosen language also becomes the default QLocale, which is how the rest of
// the program asks for it (for example the guide of that language). File contents and keys
// never depend on it.
#pragma once

#include <QLocale>
#include <QString>
#include <QTranslator>

namespace qh {

// The language the interface speaks for the option "界面语言" (TExtraOptions::interfaceLanguage):
// Chinese or English as chosen; automatic follows the first interface language of `system`:
// English when it is English, Chinese otherwise. Returns QLocale(Chinese, China) or
// QLocale(English, UnitedStates).
QLocale InterfaceLocale(int languageOption, const QLocale& system);

// The option "界面语言" as stored in a program folder's optionex.dat; automatic when the file
// is missing or the value unusable. Reads only, so that the start-up load decides about
// repairs later, with its notices in the chosen language.
int StoredInterfaceLanguage(const QString& programFolder);

// The folder with Qt's own translations (qtbase_*.qm).
QString QtTranslationsFolder();

// Installs the translators for `locale` into the application while it lives and removes them
// again when destroyed; sets the default QLocale to `locale` and restores the previous one.
// Needs a QCoreApplication.
class TTranslations {
 public:
  explicit TTranslations(const QLocale& locale);
  ~TTranslations();
  TTranslations(const TTranslations&) = delete;
  TTranslations& operator=(const TTranslations&) = delete;

  // Whether Qt's translation of that language was found and installed.
  bool QtLoaded() const { return FQtLoaded; }
  // Whether the program's translation was installed (English only: Chinese is the source).
  bool ProgramLoaded() const { return FProgramLoaded; }

 private:
  QLocale FPreviousDefault;
  QTranslator FQt, FProgram;
  bool FQtLoaded = false, FProgramLoaded = false;
};

}  // namespace qh
