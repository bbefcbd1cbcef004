// The program options: the record, its file storage/option.dat, the first-start
// defaults and the start-up load with its plausibility checks.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

#include "score/Score.h"
#include "settings/TextFile.h"

namespace qh {

// The three practice modes. option.dat stores them by the codes TrainModeCode gives.
enum class TTrainMode : unsigned char {
  Manual,  // practice mode one: a measure, then wait for the learner
  Auto2,   // practice mode two: a measure, a pause, the next measure
  Auto1,   // practice mode three: straight through
};
// The code of a mode in option.dat (0 mode one, 1 mode three, 2 mode two), and back.
int TrainModeCode(TTrainMode mode);
std::optional<TTrainMode> TrainModeFromCode(int code);

enum class TWindowState : unsigned char { Normal = 0, Minimized = 1, Maximized = 2 };

struct TGlobalOption {
  int sectH = 3;                // measures per score line, 1..3
  int sectV = 2;                // score lines, 1..10
  int beatSpeed = 88;           // quarter notes per minute, one of BeatSpeeds
  int beatMillis = 60000 / 88;  // derived: 60000 div beatSpeed (not stored)
  bool metronomeEnable = true;
  TTrainMode trainMode = TTrainMode::Manual;
  int tune = 0;                     // key signature, -7..7
  int playingNoteColor = 15572116;  // 0x00BBGGRR
  int timbre = 22;                  // GM program of the demonstration voice: 22, 0, 40, 25
  QString harmonica;                // name of a harmonica block, empty = none
  int formWidth = 1024;
  int formHeight = 800;
  int formLeft = 0;
  int formTop = 0;
  TWindowState windowState = TWindowState::Normal;
  int showNotation = 0;      // 1 = numbered notation under the staff
  int auto2Pause = 1;        // pause after each measure in mode two: 1 or 2 measures
  int chromaticStartc1 = 0;  // hole numbering: 0 from hole 1, 1 from the c1 hole
  QString harmonicaView;     // chosen view caption, empty = default view
  friend bool operator==(const TGlobalOption&, const TGlobalOption&) = default;
};

// The twelve tempos the program offers, quarters per minute.
inline constexpr int BeatSpeeds[] = {40, 46, 52, 56, 66, 69, 88, 108, 132, 152, 184, 208};
// The four demonstration voices (General MIDI programs, 0-based).
inline constexpr int Timbres[] = {22, 0, 40, 25};

// Fills every stored field with the first-start defaults for a screen of that size; the
// harmonica is the first of `harmonicaNames` (empty when there is none).
void SetDefaultOptions(TGlobalOption& option, const QStringList& harmonicaNames, QSize screen);

// Reads the 18 stored fields by line position. A field whose line is missing, not a number
// or outside its domain keeps the value it had in `option` (the caller passes defaults in);
// the result lists the keys of those fields (empty when the file was sound).
QStringList ReadOptions(TGlobalOption& option, const QStringList& lines);

// Clears `lines` and adds the 18 lines in file order.
void WriteOptions(const TGlobalOption& option, QStringList& lines);

// The path of option.dat in a program folder.
QString OptionFilePath(const QString& programFolder);

// Writes option.dat whole and atomically; on a failure the old file is left as it was.
TFileResult SaveOptions(const TGlobalOption& option, const QString& programFolder);

struct TLoadOptionsResult {
  bool FirstStart = false;  // option.dat was missing and the defaults were written
  bool Saved = true;        // false when a needed write of option.dat failed
  TFileResult Failure;      // why, when it failed
  QStringList BadFields;    // keys of the fields that were missing or unreadable
  QString DamagedCopy;      // where the damaged file was copied, when it was
};

// The start-up load: reads option.dat (bad fields take their defaults; a damaged file is
// copied aside, then rewritten, and left as it is when the copy fails) and applies the
// window plausibility checks, or, when the file is missing, sets the defaults and writes
// them at once. beatMillis is derived.
TLoadOptionsResult LoadOptions(TGlobalOption& option, const QString& programFolder, QSize screen,
                               const QStringList& harmonicaNames);

}  // namespace qh
