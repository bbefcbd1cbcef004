// quibra-sheet: turns a lesson into practice material a learner can print and hear: the
// score's tokens, a PNG of the page exactly as the score view paints it, a PDF on A4, and
// the demonstration as a standard MIDI file or a WAV file.
//
// The command line is a table of flags (SheetFlags), each filling one field of
// TSheetOptions; PrepareSheet turns the options into a generated score with the options
// it is drawn with, and each output has one function that renders it into memory, so
// that nothing is written unless everything worked.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "harmonica/Harmonica.h"
#include "harmonica/Tablature.h"
#include "playback/MidiExport.h"
#include "progress/ProgressModel.h"
#include "render/PageLayout.h"
#include "score/LessonInfo.h"
#include "score/NotesGenerator.h"
#include "settings/Option.h"

namespace qh {

inline constexpr int MinSheetWidth = 400;
inline constexpr int MaxSheetWidth = 10000;

struct TSheetOptions {
  // Where the options and lessons come from; empty: the first-start defaults.
  QString Folder;
  std::optional<QString> Lesson;

  // Overrides of the lesson's rules.
  std::optional<std::pair<int, int>> Time;  // BeatsInSect, OneBeatLength
  std::optional<std::pair<QString, QString>> Range;
  std::optional<int> PitchSpace;
  std::optional<int> RandomPause, RandomAscend, RandomDescend;
  std::optional<std::uint32_t> LengthTypes;

  // Overrides of the options the page is drawn with.
  std::optional<int> SectV, SectH, Tune;
  bool Notation = false;
  bool Modern = false;               // the modern engraving (beams, time signature, spacing by value)
  bool Tab = false;                  // harmonica tablature under every score line
  std::optional<QString> Harmonica;  // the harmonica of the tablature (implies Tab)
  int Width = 1008;
  std::optional<std::uint32_t> Seed;

  // Overrides of the options the score is played with.
  std::optional<int> BeatSpeed;  // quarters per minute, one of BeatSpeeds
  std::optional<int> Timbre;     // program of the score's voice, one of Timbres
  std::optional<bool> Click;     // the metronome

  // Outputs.
  bool Tokens = false;
  QString PngFile;
  QString PdfFile;
  QString MidiFile;
  QString WavFile;
  QString MusicXmlFile;   // .musicxml, or .mxl for the compressed form
  QString GradeFile;      // a recording of the score to grade
  bool CountIn = false;   // it starts one measure before the first beat
  bool Progress = false;  // print the learner's progress per pitch and hole (needs Folder)
  bool Weak = false;      // a weak-spot score: pitches weighted by the progress (needs Folder)
  bool Help = false;
  bool Version = false;
};

// One command-line flag: "--name VALUE" (or "--name=VALUE"), or a switch when ValueName
// is empty. Apply checks the value and stores it; it answers why the value is bad, or
// an empty text.
struct TSheetFlag {
  QString Name;
  QString ValueName;
  QString Help;
  std::function<QString(TSheetOptions&, const QString&)> Apply;
};

const std::vector<TSheetFlag>& SheetFlags();
// "quibra-sheet <version>", for --version.
QString SheetVersionText();
QString SheetUsage();

struct TParsedSheetArguments {
  TSheetOptions Options;
  QString Error;  // empty when every argument was good
};
// Parses the arguments after the program name.
TParsedSheetArguments ParseSheetArguments(const QStringList& arguments);

// Everything a sheet is made from: the options it is drawn with, the sound lesson and
// the generated score.
struct TSheet {
  TGlobalOption Option;
  TLessonInfo Lesson;
  int Width = 1008;
  bool Modern = false;   // the page in the modern style
  QStringList Warnings;  // repairs made to a saved lesson that was damaged
  std::optional<TNotesGenerator> Generator;
  // With --tab: the harmonica and the tablature of the score on it (one entry per note).
  std::shared_ptr<const THarmonica> Harmonica;
  TTablature Tablature;
  // With --weak: the progress the score's pitches were weighted by.
  std::optional<TProgressModel> Progress;
};

struct TPreparedSheet {
  std::optional<TSheet> Sheet;
  QString Error;
};
// Reads the folder's options and lessons (never writing there), applies the overrides,
// checks the lesson like any other and generates the score; with Weak, a weak-spot score
// weighted by the folder's storage/results.dat.
TPreparedSheet PrepareSheet(const TSheetOptions& options);

// The score, one measure per line, tokens separated by single blanks; with the tablature,
// each note's tab symbol after a colon ("d1,4:-1", "c,4:×"; a rest has none).
void WriteSheetTokens(const TSheet& sheet, QTextStream& out);
// The layout the sheet's page is drawn with: its options, its width and the rows its
// lesson's range needs.
TPageLayout SheetLayout(const TSheet& sheet);
// The page as the score view paints it, sectV x LineHeight pixels tall.
QImage RenderSheetImage(const TSheet& sheet);
QByteArray SheetPng(const TSheet& sheet);
// The page as vector graphics on A4, scaled to the printable width, whole score lines per page.
QByteArray SheetPdf(const TSheet& sheet);
// Score lines that fit on one A4 page of SheetPdf.
int SheetLinesPerPdfPage(const TSheet& sheet);

// The score for a score editor: the MusicXML text, or the compressed .mxl archive when the
// file name ends in ".mxl". Empty, with the reason in `error`, when compressing failed.
QByteArray SheetMusicXml(const TSheet& sheet, const QString& fileName, QString* error);

// The score as the program demonstrates it in one run: its tokens under the sheet's key,
// time signature, tempo, voice and metronome.
TPerformance SheetPerformance(const TSheet& sheet);

struct TSheetOutput {
  QString Path;
  QByteArray Bytes;
};
// Writes every file whole or not at all (each through an atomic save); an empty text
// when all were written, else why not. Files already written by this call are removed
// again when a later one fails.
QString WriteSheetOutputs(const std::vector<TSheetOutput>& outputs);

}  // namespace qh
