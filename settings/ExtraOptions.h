// Options added after option.dat's 18 lines were fixed: the file storage/optionex.dat
// beside option.dat.
//
// option.dat is read by line position by other programs and older versions, so it never
// grows; every newer option lives here instead. The file has the same encoding and line
// style as option.dat (GB18030, "key:value" per line, CR LF after every line), is written
// atomically, and is read by key, so that it can grow without breaking older readers:
// a key this version does not know is kept and written back unchanged, a known key that is
// missing takes its default.
#pragma once

#include <QString>
#include <QStringList>

#include "settings/TextFile.h"

namespace qh {

struct TExtraOptions {
  int showTablature = 0;  // 1 = the harmonica tablature band is drawn under each score line
  int listening = 0;      // 1 = listening mode is on (the microphone toggle)
  // Milliseconds from a sound the program makes to its being heard, from the latency
  // calibration; NoListeningLatency until it has run.
  int listeningLatency = NoListeningLatency;
  static constexpr int NoListeningLatency = -1;
  static constexpr int MaxListeningLatency = 1000;
  // The tuning of a harmonica heard in listening mode, cents against A = 440 Hz
  // (NoListeningTuning until measured), and the name of that harmonica: a run with another
  // harmonica starts from nothing.
  int listeningTuning = NoListeningTuning;
  QString listeningTuningHarmonica;
  static constexpr int NoListeningTuning = -100;
  static constexpr int MaxListeningTuning = 35;
  // How the score page is engraved ("乐谱样式"): ScoreStyleTraditional (the default) or
  // ScoreStyleModern (beams by the beat, time signature, spacing by note value).
  int scoreStyle = ScoreStyleTraditional;
  static constexpr int ScoreStyleTraditional = 0;
  static constexpr int ScoreStyleModern = 1;
  // The interface language ("界面语言"): LanguageAuto follows the system locale (Chinese
  // unless it asks for English). Read once at start-up, so a change shows after a restart.
  int interfaceLanguage = LanguageAuto;
  static constexpr int LanguageAuto = 0;
  static constexpr int LanguageChinese = 1;
  static constexpr int LanguageEnglish = 2;
  // 1 = one measure of metronome clicks (the first accented) before a demonstration that
  // starts at its first measure ("预备拍").
  int countIn = 1;
  // The master volume of the program's sound ("音量"), 0 (silent) to MaxVolume;
  // DefaultVolume plays at the synthesizer's calibrated level (VolumeLevel).
  int volume = DefaultVolume;
  static constexpr int DefaultVolume = 70;
  static constexpr int MaxVolume = 100;
  // Lines of keys this version does not know, in file order, written back unchanged.
  QStringList OtherLines;
  friend bool operator==(const TExtraOptions&, const TExtraOptions&) = default;
};

// The loudness a volume stands for, relative to the calibrated level: the square of
// volume / DefaultVolume, so that equal steps of the control sound like equal steps (the
// default is 1, half the default -12 dB, the maximum about +6 dB, 0 silence).
double VolumeLevel(int volume);

// Reads the fields by key (the text up to and including the first ":"; the value is the
// rest, trimmed). A known field whose value is not a number or outside its domain, a second
// line for a known key, and a line with no key are faults: the field keeps the value it had
// in `options` (the caller passes defaults in), and the result names them (empty when the
// lines were sound).
QStringList ReadExtraOptions(TExtraOptions& options, const QStringList& lines);

// Clears `lines` and adds the known fields, then the lines of unknown keys.
void WriteExtraOptions(const TExtraOptions& options, QStringList& lines);

// The path of optionex.dat in a program folder.
QString ExtraOptionFilePath(const QString& programFolder);

// Writes optionex.dat whole and atomically; on a failure the old file is left as it was.
TFileResult SaveExtraOptions(const TExtraOptions& options, const QString& programFolder);

struct TLoadExtraOptionsResult {
  bool FirstStart = false;  // the file was missing and the defaults were written
  bool Saved = true;        // false when a needed write failed
  TFileResult Failure;      // why, when it failed
  QStringList Faults;       // what was wrong with the file (empty when it was sound)
  QString DamagedCopy;      // where the damaged file was copied, when it was
};

// The start-up load, handled like option.dat's: a missing file gets the defaults written at
// once; a damaged one (unreadable, bytes that are not GB18030, a fault of ReadExtraOptions)
// is copied aside and rewritten with its sound fields and defaults for the rest, and left as
// it is when the copy fails.
TLoadExtraOptionsResult LoadExtraOptions(TExtraOptions& options, const QString& programFolder);

}  // namespace qh
