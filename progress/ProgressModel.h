// The learner's progress: what storage/results.dat says about every written pitch, every
// hole and action of a harmonica, and every day. No widgets: the window shows it, the
// sheet tool prints it, the weak-spot score is weighted by it.
//
// A written pitch is the note the score asked for, counted by its sound: "f1" in G major
// and "+f1" in C are one pitch (the key is in every measure's record), spelt with sharps
// ("+f1"). The hole and action is the tab symbol the tablature showed for the note when it
// was graded ("-4", "3'"); the file does not say on which harmonica, so the cells of a
// harmonica (Cells) take the notes whose pitch one of its cells plays under that symbol.
//
// For a set of graded notes:
//   graded   every written note that was graded;
//   right    marked right;
//   in tune  heard as the written note within InTuneCents (as the grading counts it);
//   on time  heard within OnTimeMillis of its place;
//   median cents   over the notes heard as the written note (within RightNoteCents), so a
//                  wrong note does not pull it: the bending tendency of the note;
//   median timing  over every heard note, in milliseconds (negative: early).
// Periods are calendar days of the measures' dates: the last 7 days are today and the six
// days before it. A measure dated after today (a clock set wrong) counts for all time only.
//
// Reading never writes: a damaged file is read as far as it reads (the measures the
// reader accepts), and what could not be read is listed in Faults. The next append of the
// listening mode repairs the file.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "harmonica/Harmonica.h"
#include "listening/ListeningResults.h"

namespace qh {

enum class TProgressPeriod { AllTime, Last7Days, Last30Days };
inline constexpr int ProgressPeriodCount = 3;
inline constexpr std::array<TProgressPeriod, ProgressPeriodCount> ProgressPeriods{
    TProgressPeriod::AllTime, TProgressPeriod::Last7Days, TProgressPeriod::Last30Days};

struct TProgressStats {
  int Graded = 0;
  int Right = 0;
  int InTune = 0;
  int OnTime = 0;
  std::optional<double> MedianCents;
  std::optional<double> MedianTimingMillis;

  // Shares from 0 to 1; empty when nothing was graded.
  std::optional<double> ShareRight() const { return Share(Right); }
  std::optional<double> ShareInTune() const { return Share(InTune); }
  std::optional<double> ShareOnTime() const { return Share(OnTime); }
  friend bool operator==(const TProgressStats&, const TProgressStats&) = default;

 private:
  std::optional<double> Share(int count) const {
    if (Graded <= 0) return std::nullopt;
    return static_cast<double>(count) / Graded;
  }
};

// The figures of one thing over the three periods, indexed by TProgressPeriod.
struct TPeriodStats {
  std::array<TProgressStats, ProgressPeriodCount> Periods;
  const TProgressStats& operator[](TProgressPeriod period) const { return Periods[static_cast<std::size_t>(period)]; }
  TProgressStats& operator[](TProgressPeriod period) { return Periods[static_cast<std::size_t>(period)]; }
};

// One written pitch, every hole it was played at together.
struct TPitchProgress {
  int Midi = 0;
  QString Pitch;  // spelt with sharps: "c1", "+f1"
  TPeriodStats Stats;
};

// One written pitch at one hole and action: a row of the per-pitch table.
struct TPitchHoleProgress {
  int Midi = 0;
  QString Pitch;
  QString Hole;  // the tab symbol as recorded; empty when the note had none (no harmonica chosen)
  TPeriodStats Stats;
};

// One cell of a harmonica's diagram.
struct TCellProgress {
  THarmonicaCell Cell;
  QString Symbol;  // its tab symbol
  int Midi = 0;
  TPeriodStats Stats;
};

struct TDayProgress {
  QDate Day;
  TProgressStats Stats;
};

class TProgressModel;
struct TProgressCounts;  // the notes counted while reading (ProgressModel.cpp)

// The model of results already read; `faults` are the reader's own (ParseResultLines's
// faults are added).
TProgressModel ComputeProgress(const TParsedResults& results, QDate today, QStringList faults = {});

class TProgressModel {
 public:
  TProgressModel() = default;

  // The day the periods end on.
  QDate Today() const { return FToday; }
  // What could not be read: the reader's faults, a last line cut short, notes whose pitch
  // or mark is not one the program writes. Empty for a sound file or a missing one.
  const QStringList& Faults() const { return FFaults; }

  // Every graded note together.
  const TPeriodStats& Total() const { return FTotal; }
  // Every written pitch ever graded, lowest first.
  const std::vector<TPitchProgress>& Pitches() const { return FPitches; }
  // Every pitch and hole ever graded, by pitch, then by hole symbol.
  const std::vector<TPitchHoleProgress>& PitchHoles() const { return FPitchHoles; }
  // Every day with graded notes, oldest first.
  const std::vector<TDayProgress>& Days() const { return FDays; }
  // One pitch (a MIDI note), when it was ever graded.
  const TPitchProgress* Pitch(int midi) const;

  // The cells of a harmonica that play a graded pitch under its recorded symbol, in the
  // order of the diagram's rows and holes. Notes recorded under a symbol that no cell of
  // this harmonica has for their pitch were played on another harmonica (or another
  // numbering) and count for no cell here; cells never graded are not listed.
  std::vector<TCellProgress> Cells(const THarmonica& harmonica) const;

  friend TProgressModel ComputeProgress(const TParsedResults& results, QDate today, QStringList faults);
  friend TProgressModel ReadProgress(const QString& programFolder, QDate today);

 private:
  // The model of the counted notes; `faults` go before the notes' own.
  static TProgressModel FromCounts(TProgressCounts& counts, QDate today, const QStringList& faults);

  QDate FToday;
  QStringList FFaults;
  TPeriodStats FTotal;
  std::vector<TPitchProgress> FPitches;
  std::vector<TPitchHoleProgress> FPitchHoles;
  std::vector<TDayProgress> FDays;
};

// Reads a program folder's storage/results.dat and computes its model. Touches no shared
// state, so that it can run on a worker thread:
//   QtConcurrent::run(ReadProgress, programFolder, QDate::currentDate())
// gives a QFuture<TProgressModel>. A missing file gives an empty model without faults.
TProgressModel ReadProgress(const QString& programFolder, QDate today);

// A pitch as the model spells it (sharps): "c1", "+f1", "E".
QString ProgressPitchText(int midi);

}  // namespace qh
