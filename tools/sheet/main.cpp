// quibra-sheet: a random practice score from a lesson, printed or written as PNG and PDF,
// and its demonstration as a MIDI or WAV file.
// Every failure is one line on stderr and exit status 2, with no output file left behind.
#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>
#include <optional>

#include "playback/FluidSynthOutput.h"
#include "listening/AudioInput.h"
#include "tools/sheet/Sheet.h"
#include "tools/sheet/SheetGrade.h"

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

}  // namespace

}  // namespace qh

using namespace qh;

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(QuietMessages);
  QGuiApplication app(argc, argv);

  const TParsedSheetArguments parsed = ParseSheetArguments(QCoreApplication::arguments().mid(1));
  if (!parsed.Error.isEmpty()) return Fail(parsed.Error);
  const TSheetOptions& options = parsed.Options;
  if (options.Help) {
    QTextStream(stdout) << SheetUsage();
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
  // The recording is read before anything is written: a bad one leaves no file behind.
  std::optional<TAudioBuffer> recording;
  if (!options.GradeFile.isEmpty()) {
    TWavReadResult read = ReadWavFile(options.GradeFile);
    if (!read.Audio) return Fail(QStringLiteral("--grade: %1").arg(read.Error));
    recording = std::move(read.Audio);
  }
  if (const QString error = WriteSheetOutputs(files); !error.isEmpty()) return Fail(error);

  if (recording) {
    QTextStream out(stdout);
    WriteSheetGrade(sheet, GradeSheetRecording(sheet, *recording, options.CountIn), out);
    out.flush();
    if (out.status() != QTextStream::Ok || std::fflush(stdout) != 0) return Fail(QStringLiteral("cannot write the grades to standard output"));
  }
  if (options.Tokens || (files.empty() && !recording)) {
    QTextStream out(stdout);
    WriteSheetTokens(sheet, out);
    out.flush();
    if (out.status() != QTextStream::Ok || std::fflush(stdout) != 0) return Fail(QStringLiteral("cannot write the tokens to standard output"));
  }
  return 0;
}
