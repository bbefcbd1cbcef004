// quibra-sheet: a random practice score from a lesson, printed or written as PNG and PDF,
// and its demonstration as a MIDI or WAV file.
// Every failure is one line on stderr and exit status 2, with no output file left behind.
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>
#include <optional>

#include "listening/AudioInput.h"
#include "playback/FluidSynthOutput.h"
#include "tools/sheet/Sheet.h"
#include "tools/sheet/SheetGrade.h"
#include "tools/sheet/SheetProgress.h"

namespace qh {

namespace {

constexpr int ExitBadInput = 2;

// Qt's own debug and warning lines (about the platform, fonts, runtime folders) would
// mix with the tool's messages: only critical and fatal ones pass.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) QTextStream(stderr) << message << '\n';
}

int Fail(const QString& message) {
  QTextStream(stderr) << "quibra-sheet: " << message << '\n';
  return ExitBadInput;
}

// The first argument whose bytes are not text in the system's encoding (a file name in
// another encoding): such a name would be read as another one, so the tool refuses it
// instead of reading or writing a file of a different name.
// The recording to grade is read by its bytes (NativeArgument), so its name may be in any
// encoding.
std::optional<int> UndecodableArgument(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const QByteArray bytes(argv[i]);
    if (bytes == "--grade") {
      ++i;
      continue;
    }
    if (bytes.startsWith("--grade=")) continue;
    if (QString::fromLocal8Bit(bytes).toLocal8Bit() != bytes) return i;
  }
  return std::nullopt;
}

// The value of `flag` ("--grade FILE" or "--grade=FILE", the last one given) as the
// system passed it: a file name that is not UTF-8 does not survive the arguments' QStrings.
// `decoded` (the parsed value) when the bytes are not found.
QByteArray NativeArgument(int argc, char** argv, const char* flag, const QString& decoded) {
  const QByteArray name(flag);
  std::optional<QByteArray> found;
  for (int i = 1; i < argc; ++i) {
    const QByteArray argument(argv[i]);
    if (argument == name && i + 1 < argc) found = QByteArray(argv[++i]);
    else if (argument.startsWith(name + '=')) found = argument.mid(name.size() + 1);
  }
  if (found && QFile::decodeName(*found) == decoded) return *found;
  return QFile::encodeName(decoded);
}

}  // namespace

}  // namespace qh

using namespace qh;

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(QuietMessages);
  QGuiApplication app(argc, argv);

  if (const std::optional<int> bad = UndecodableArgument(argc, argv))
    return Fail(QStringLiteral("argument %1 is not text in the system's encoding (a file name in another encoding?); "
                               "rename the file or run with a matching locale")
                    .arg(*bad));
  const TParsedSheetArguments parsed = ParseSheetArguments(QCoreApplication::arguments().mid(1));
  if (!parsed.Error.isEmpty()) return Fail(parsed.Error);
  const TSheetOptions& options = parsed.Options;
  if (options.Help) {
    QTextStream(stdout) << SheetUsage();
    return 0;
  }
  if (options.Version) {
    QTextStream(stdout) << SheetVersionText() << '\n';
    return 0;
  }

  // --progress alone reads the results and makes no score.
  const bool scoreWanted = !options.Progress || options.Weak || options.Tokens || !options.PngFile.isEmpty() ||
                           !options.PdfFile.isEmpty() || !options.MidiFile.isEmpty() || !options.WavFile.isEmpty() ||
                           !options.GradeFile.isEmpty();
  // The model of --weak when there is one (its faults are among the sheet's warnings).
  const auto writeProgress = [&options](const std::optional<TProgressModel>& read) -> bool {
    const TProgressModel progress = read ? *read : ReadProgress(options.Folder, QDate::currentDate());
    if (!read)
      for (const QString& note : ProgressFaultNotes(progress))
        QTextStream(stderr) << "quibra-sheet: note: " << note << '\n';
    QTextStream out(stdout);
    WriteProgressTable(progress, out);
    out.flush();
    return out.status() == QTextStream::Ok && std::fflush(stdout) == 0;
  };
  if (!scoreWanted) {
    if (!writeProgress(std::nullopt)) return Fail(QStringLiteral("cannot write the progress to standard output"));
    return 0;
  }

  const TPreparedSheet prepared = PrepareSheet(options);
  if (!prepared.Sheet) return Fail(prepared.Error);
  const TSheet& sheet = *prepared.Sheet;
  for (const QString& warning : sheet.Warnings) QTextStream(stderr) << "quibra-sheet: note: " << warning << '\n';

  std::vector<TSheetOutput> files;
  if (!options.PngFile.isEmpty()) files.push_back({options.PngFile, SheetPng(sheet)});
  if (!options.PdfFile.isEmpty()) files.push_back({options.PdfFile, SheetPdf(sheet)});
  if (!options.MidiFile.isEmpty()) files.push_back({options.MidiFile, MidiFileBytes(SheetPerformance(sheet))});
  if (!options.MusicXmlFile.isEmpty()) {
    QString error;
    QByteArray bytes = SheetMusicXml(sheet, options.MusicXmlFile, &error);
    if (bytes.isEmpty()) return Fail(QStringLiteral("--musicxml: %1").arg(error));
    files.push_back({options.MusicXmlFile, std::move(bytes)});
  }
  if (!options.WavFile.isEmpty()) {
    // The synthesizer the program would play on, with the folder's module/ SoundFonts first.
    const auto synth = CreateProgramSynth(options.Folder);
    if (!synth) return Fail(QStringLiteral("--wav: no General MIDI SoundFont could be loaded"));
    QString error;
    auto wav = WavFileBytes(SheetPerformance(sheet), *synth, &error);
    if (!wav) return Fail(QStringLiteral("--wav: %1").arg(error));
    files.push_back({options.WavFile, std::move(*wav)});
  }
  // The recording is graded before anything is written: a bad one leaves no file behind.
  // It is read in pieces, never whole.
  std::optional<TRecordingGrade> graded;
  if (!options.GradeFile.isEmpty()) {
    QString error;
    const auto recording = TWavRecording::OpenFile(NativeArgument(argc, argv, "--grade", options.GradeFile), error);
    if (!recording) return Fail(QStringLiteral("--grade: %1").arg(error));
    graded = GradeSheetRecording(sheet, *recording, options.CountIn);
    if (!graded->Grade) return Fail(QStringLiteral("--grade: %1: %2").arg(options.GradeFile, graded->Error));
  }
  if (const QString error = WriteSheetOutputs(files); !error.isEmpty()) return Fail(error);

  if (options.Progress && !writeProgress(sheet.Progress))
    return Fail(QStringLiteral("cannot write the progress to standard output"));
  if (graded) {
    QTextStream out(stdout);
    WriteSheetGrade(sheet, *graded, out);
    out.flush();
    if (out.status() != QTextStream::Ok || std::fflush(stdout) != 0)
      return Fail(QStringLiteral("cannot write the grades to standard output"));
  }
  if (options.Tokens || (files.empty() && !graded)) {
    QTextStream out(stdout);
    WriteSheetTokens(sheet, out);
    out.flush();
    if (out.status() != QTextStream::Ok || std::fflush(stdout) != 0)
      return Fail(QStringLiteral("cannot write the tokens to standard output"));
  }
  return 0;
}
