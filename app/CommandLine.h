// The program's command line, read before the application object exists so that --version,
// --help and a wrong argument are answered on the terminal without a display.
//
// The program itself takes no arguments. Besides --version and --help it accepts the
// options of Qt's application object (-platform, -style, ... with one dash or two) and two
// hidden options for scripts and benchmarks: --screenshot FILE and --first-paint.
#pragma once

#include <QString>
#include <QStringList>

namespace qh {

struct TCommandLine {
  enum class TAction { Run, Version, Help, Error };
  TAction Action = TAction::Run;
  QString Screenshot;       // --screenshot FILE
  bool FirstPaint = false;  // --first-paint
  QString Error;            // with TAction::Error: what was wrong, one line
};

// `arguments` without the program's name.
TCommandLine ParseCommandLine(const QStringList& arguments);

// "quibra <version>"
QString VersionText();
// The --help text, several lines.
QString HelpText();
// The one line after a wrong argument: "quibra: <error> (Usage: quibra [--help] [--version])".
QString UsageLine(const QString& error);

}  // namespace qh
