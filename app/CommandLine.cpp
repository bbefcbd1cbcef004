/*
 * Turns the argument list into one TCommandLine in a single pass. --version and --help only note
 * an answer, the hidden options fill their fields, and Qt's own options are skipped together with
 * any value they take. The first argument that fits none of these stops the pass with an Error
 * result. The noted answer is applied only after every argument has passed, so "--help --bogus"
 * still gives Error. VersionText, HelpText and UsageLine make the text that main prints for each
 * action.
 */
#include "app/CommandLine.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "version/Version.h"

namespace qh {

namespace {

// Options of QApplication that take a value, and those that take none. Qt reads them with
// one dash or two, and a value also after "=".
const char* const QtValueOptions[] = {
    "platform",    "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "display", "geometry",
    "style",       "stylesheet",         "title",         "icon",    "name"};
const char* const QtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

// Compares the whole name, case-sensitively, with each entry of any array of C strings, so "Style"
// or "sty" match nothing.
bool IsOneOf(const QString& name, const auto& table) {
  return std::any_of(std::begin(table), std::end(table),
                     [&](const char* entry) { return name == QLatin1String(entry); });
}

// Only Action and Error are set; the other fields keep their defaults, since an Error result is
// used only for its message.
TCommandLine Refuse(const QString& error) {
  TCommandLine result;
  result.Action = TCommandLine::TAction::Error;
  result.Error = error;
  return result;
}

}  // namespace

TCommandLine ParseCommandLine(const QStringList& arguments) {
  TCommandLine result;
  // Stays empty until the first --version or --help, so the first one wins: "-h -v" gives Help.
  std::optional<TCommandLine::TAction> answer;
  for (int i = 0; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    if (argument == QLatin1String("--version") || argument == QLatin1String("-v")) {
      if (!answer) answer = TCommandLine::TAction::Version;
      continue;
    }
    if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
      if (!answer) answer = TCommandLine::TAction::Help;
      continue;
    }
    if (argument == QLatin1String("--first-paint")) {
      result.FirstPaint = true;
      continue;
    }
    // The joined form takes everything after the first '=' ("--screenshot=a=b.png" gives
    // "a=b.png"). The separate form consumes the next argument by advancing i, whatever it is. An
    // empty name from "--screenshot=" is refused.
    if (argument == QLatin1String("--screenshot") || argument.startsWith(QLatin1String("--screenshot="))) {
      const bool joined = argument.contains(QLatin1Char('='));
      if (!joined && i + 1 >= arguments.size()) return Refuse(QStringLiteral("--screenshot needs a file name"));
      result.Screenshot = joined ? argument.section(QLatin1Char('='), 1) : arguments[++i];
      if (result.Screenshot.isEmpty()) return Refuse(QStringLiteral("--screenshot needs a file name"));
      continue;
    }
    // Strips one or two dashes and any "=value": "--style=fusion" gives name "style" with a value,
    // and "-style fusion" consumes "fusion". A flag given a value ("-sync=1") falls through to
    // unknown option. A lone "-" is not taken as an option.
    if (argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
      QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
      const bool hasValue = name.contains(QLatin1Char('='));
      name = name.section(QLatin1Char('='), 0, 0);
      if (IsOneOf(name, QtFlagOptions) && !hasValue) continue;
      if (IsOneOf(name, QtValueOptions)) {
        if (!hasValue && i + 1 >= arguments.size()) return Refuse(QStringLiteral("%1 needs a value").arg(argument));
        if (!hasValue) ++i;
        continue;
      }
      return Refuse(QStringLiteral("unknown option %1").arg(argument));
    }
    // Any word without a dash, such as a file name, is refused, since the program takes no
    // positional arguments.
    return Refuse(QStringLiteral("unexpected argument %1").arg(argument));
  }
  if (answer) result.Action = *answer;
  return result;
}

// ProgramVersion comes from version/Version.h.
QString VersionText() { return QStringLiteral("quibra %1").arg(QLatin1String(ProgramVersion)); }

QString HelpText() {
  return QStringLiteral(
      "Usage: quibra [--help] [--version]\n"
      "Quibra Harmonica: a trainer for sight-reading and playing music on the harmonica.\n"
      "\n"
      "  -h, --help     show this help and exit\n"
      "  -v, --version  show the version and exit\n"
      "\n"
      "The program keeps its options and lessons beside its executable when that folder is\n"
      "writable and the program is not installed, otherwise in the user's data folder\n"
      "(~/.local/share/QuibraHarmonica on Linux). Qt's own options (-platform, -style, ...)\n"
      "are accepted. The sound libraries' messages are shown with\n"
      "QT_LOGGING_RULES=\"qh.sound*=true\".\n");
}

QString UsageLine(const QString& error) {
  return QStringLiteral("quibra: %1 (Usage: quibra [--help] [--version])").arg(error);
}

}  // namespace qh
