#include "progress/ProgressModel.h"

#include <QHash>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <span>
#include <unordered_map>

#include "harmonica/Tablature.h"
#include "listening/TakeGrader.h"
#include "score/PubUtil.h"
#include "settings/TextFile.h"

namespace qh {

namespace {

constexpr int MaxMidi = 127;
// Days before today that still belong to a period (today and the six days before it ...).
constexpr std::array<int, ProgressPeriodCount> PeriodDaysBefore{-1, 6, 29};  // -1: all time

// One graded note, as compact as the aggregation needs it.
struct TGraded {
  std::int64_t Day = 0;  // Julian day of its measure
  int Group = 0;         // index of its pitch and hole
  int Cents = 0;
  int TimingMillis = 0;
  bool Heard = false;
  bool Right = false;
};

// Which notes a period takes: all, or those dated from `first` to `last` (Julian days).
struct TPeriodRange {
  bool All = true;
  std::int64_t First = 0;
  std::int64_t Last = 0;
  bool Contains(std::int64_t day) const { return All || (day >= First && day <= Last); }
};

std::array<TPeriodRange, ProgressPeriodCount> PeriodRanges(QDate today) {
  std::array<TPeriodRange, ProgressPeriodCount> ranges;
  for (std::size_t p = 0; p < ranges.size(); ++p) {
    const int before = PeriodDaysBefore[p];
    if (before < 0) continue;
    // Without a valid today no date lies in a recent period.
    ranges[p] = {false, today.isValid() ? today.toJulianDay() - before : 1, today.isValid() ? today.toJulianDay() : 0};
  }
  return ranges;
}

// The median of the values (reordered); the mean of the two middle ones for an even count.
std::optional<double> Median(std::vector<int>& values) {
  if (values.empty()) return std::nullopt;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  const double upper = *middle;
  if (values.size() % 2 == 1) return upper;
  const double lower = *std::max_element(values.begin(), middle);
  return (lower + upper) / 2;
}

// Adds up the notes of one period; `cents` and `timing` are scratch space.
class TSummarizer {
 public:
  TProgressStats Summarize(std::span<const TGraded> notes, const TPeriodRange& range) {
    TProgressStats s;
    FCents.clear();
    FTiming.clear();
    for (const TGraded& n : notes) {
      if (!range.Contains(n.Day)) continue;
      ++s.Graded;
      s.Right += n.Right;
      if (!n.Heard) continue;
      const int cents = std::abs(n.Cents);
      if (cents <= InTuneCents) ++s.InTune;
      if (std::abs(n.TimingMillis) <= OnTimeMillis) ++s.OnTime;
      if (cents <= RightNoteCents) FCents.push_back(n.Cents);
      FTiming.push_back(n.TimingMillis);
    }
    s.MedianCents = Median(FCents);
    s.MedianTimingMillis = Median(FTiming);
    return s;
  }

  TPeriodStats SummarizePeriods(std::span<const TGraded> notes,
                                const std::array<TPeriodRange, ProgressPeriodCount>& ranges) {
    TPeriodStats stats;
    for (std::size_t p = 0; p < ranges.size(); ++p) stats.Periods[p] = Summarize(notes, ranges[p]);
    return stats;
  }

 private:
  std::vector<int> FCents;
  std::vector<int> FTiming;
};

// The written pitch of a record as a MIDI note: only pitch texts as the program writes
// them (the text the parsed pitch gives back), in the MIDI range.
std::optional<int> WrittenMidi(const QString& written, int tune) {
  const std::optional<TPitch> pitch = ParsePitch(written);
  if (!pitch || pitch->Letter < 'a' || pitch->Letter > 'g' || PitchToText(*pitch) != written) return std::nullopt;
  const int midi = PitchToMidi(*pitch, tune);
  if (midi < 0 || midi > MaxMidi) return std::nullopt;
  return midi;
}

QString NoteFault(const TResultMeasure& measure, const TResultNote& note, const char* what) {
  return QStringLiteral("measure of %1: note %2 %3 %4: %5")
      .arg(measure.When.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")), note.Written, note.Hole, note.Mark,
           QLatin1String(what));
}

}  // namespace

QString ProgressPitchText(int midi) { return MidiPitchText(midi, 0); }

const TPitchProgress* TProgressModel::Pitch(int midi) const {
  const auto found = std::lower_bound(FPitches.begin(), FPitches.end(), midi,
                                      [](const TPitchProgress& p, int m) { return p.Midi < m; });
  return found != FPitches.end() && found->Midi == midi ? &*found : nullptr;
}

std::vector<TCellProgress> TProgressModel::Cells(const THarmonica& harmonica) const {
  std::vector<TCellProgress> cells;
  for (const TPitchHoleProgress& group : FPitchHoles) {
    if (group.Hole.isEmpty()) continue;
    for (const THarmonicaCell& cell : harmonica.MidiCells(group.Midi))
      if (TabSymbol(harmonica, cell) == group.Hole) {
        cells.push_back({cell, group.Hole, group.Midi, group.Stats});
        break;
      }
  }
  std::sort(cells.begin(), cells.end(), [](const TCellProgress& a, const TCellProgress& b) {
    return std::pair(a.Cell.Row, a.Cell.Hole) < std::pair(b.Cell.Row, b.Cell.Hole);
  });
  return cells;
}

// The notes counted while the measures are read: every graded note with its group (a
// pitch and a hole symbol), the faults of the notes that are left out.
struct TProgressCounts {
  struct TGroupKey {
    int Midi;
    QString Hole;
  };
  std::vector<TGroupKey> GroupKeys;
  std::vector<TGraded> Notes;
  QStringList Faults;

  TProgressCounts() {
    for (TNoteMark mark : {TNoteMark::Right, TNoteMark::OutOfTune, TNoteMark::Early, TNoteMark::Late, TNoteMark::Wrong,
                           TNoteMark::Missed})
      FMarkNames << NoteMarkName(mark);
  }

  void Add(const TResultMeasure& measure) {
    const std::int64_t day = measure.When.date().toJulianDay();
    for (const TResultNote& note : measure.Notes) {
      const TTexts texts{note.Written.constData(), note.Hole.constData(), note.Mark.constData(), note.Written.size(),
                         note.Hole.size(),         note.Mark.size(),      measure.Tune,          note.Heard.isEmpty()};
      const auto found = FRemembered.find(texts);
      TOutcome outcome;
      if (found != FRemembered.end()) {
        outcome = found->second;
      } else {
        outcome = Judge(note, measure.Tune);
        if (FRemembered.size() < MaxRemembered) FRemembered.emplace(texts, outcome);
      }
      if (outcome.Fault) {
        Faults << NoteFault(measure, note, outcome.Fault);
        continue;
      }
      Notes.push_back({day, outcome.Group, note.Cents, note.TimingMillis, outcome.Heard, outcome.Right});
    }
  }

 private:
  // What the texts of a note make of it: its group and marks, or why it is left out.
  struct TOutcome {
    const char* Fault = nullptr;
    int Group = 0;
    bool Heard = false;
    bool Right = false;
  };
  TOutcome Judge(const TResultNote& note, int tune) {
    QHash<QString, int>& pitches = FMidiOf[static_cast<std::size_t>(tune - MinTune)];
    auto known = pitches.constFind(note.Written);
    if (known == pitches.constEnd()) known = pitches.insert(note.Written, WrittenMidi(note.Written, tune).value_or(-1));
    if (*known < 0) return {"not a written pitch"};
    if (!FMarkNames.contains(note.Mark)) return {"not a mark"};
    const bool heard = note.Mark != FMissedName;
    if (heard == note.Heard.isEmpty())
      return {heard ? "heard nothing but not marked missed" : "marked missed but heard"};
    auto hole = FHoleIds.constFind(note.Hole);
    if (hole == FHoleIds.constEnd()) hole = FHoleIds.insert(note.Hole, static_cast<int>(FHoleIds.size()));
    const std::uint64_t key = (static_cast<std::uint64_t>(*known) << 32) | static_cast<std::uint32_t>(*hole);
    const auto [group, added] = FGroupOf.try_emplace(key, static_cast<int>(GroupKeys.size()));
    if (added) GroupKeys.push_back({*known, note.Hole});
    return {nullptr, group->second, heard, note.Mark == FRightName};
  }

  // The reader makes one string per distinct text, shared by every note that holds it: the
  // outcome of a combination of strings is remembered by their characters' addresses, so
  // that most notes are judged without hashing or comparing any text. (Strings made one by
  // one only fill the memory up to its bound.)
  struct TTexts {
    const QChar* Written;
    const QChar* Hole;
    const QChar* Mark;
    qsizetype WrittenSize, HoleSize, MarkSize;
    int Tune;
    bool HeardEmpty;
    bool operator==(const TTexts&) const = default;
  };
  struct TTextsHash {
    std::size_t operator()(const TTexts& t) const {
      std::size_t h = std::hash<const void*>{}(t.Written);
      for (const std::size_t part :
           {std::hash<const void*>{}(t.Hole), std::hash<const void*>{}(t.Mark), static_cast<std::size_t>(t.WrittenSize),
            static_cast<std::size_t>(t.HoleSize), static_cast<std::size_t>(t.MarkSize),
            static_cast<std::size_t>(t.Tune * 2 + t.HeardEmpty)})
        h = h * 1000003u ^ part;
      return h;
    }
  };
  static constexpr std::size_t MaxRemembered = 4096;

  const QString FRightName = NoteMarkName(TNoteMark::Right);
  const QString FMissedName = NoteMarkName(TNoteMark::Missed);
  QStringList FMarkNames;
  std::unordered_map<std::uint64_t, int> FGroupOf;
  QHash<QString, int> FHoleIds;
  std::array<QHash<QString, int>, MaxTune - MinTune + 1> FMidiOf;  // per key: written pitch -> MIDI (-1: unreadable)
  std::unordered_map<TTexts, TOutcome, TTextsHash> FRemembered;
};

TProgressModel ComputeProgress(const TParsedResults& results, QDate today, QStringList faults) {
  TProgressCounts counts;
  std::size_t noteCount = 0;
  for (const TResultMeasure& m : results.Measures) noteCount += m.Notes.size();
  counts.Notes.reserve(noteCount);
  for (const TResultMeasure& measure : results.Measures) counts.Add(measure);
  return TProgressModel::FromCounts(counts, today, faults << results.Faults);
}

TProgressModel TProgressModel::FromCounts(TProgressCounts& counts, QDate today, const QStringList& faults) {
  TProgressModel model;
  model.FToday = today;
  const std::vector<TProgressCounts::TGroupKey>& groupKeys = counts.GroupKeys;
  const std::vector<TGraded>& notes = counts.Notes;
  model.FFaults = faults + counts.Faults;

  const auto ranges = PeriodRanges(today);
  TSummarizer summarizer;
  model.FTotal = summarizer.SummarizePeriods(notes, ranges);

  // The groups in the order of the table (pitch, then symbol), and the notes by group.
  std::vector<int> order(groupKeys.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    const auto& x = groupKeys[static_cast<std::size_t>(a)];
    const auto& y = groupKeys[static_cast<std::size_t>(b)];
    return x.Midi != y.Midi ? x.Midi < y.Midi : x.Hole < y.Hole;
  });
  std::vector<int> rank(groupKeys.size());
  for (std::size_t r = 0; r < order.size(); ++r) rank[static_cast<std::size_t>(order[r])] = static_cast<int>(r);
  // A counting sort: the notes of each group together, the groups in table order.
  std::vector<std::size_t> start(groupKeys.size() + 1, 0);
  for (const TGraded& n : notes) ++start[static_cast<std::size_t>(rank[static_cast<std::size_t>(n.Group)]) + 1];
  std::partial_sum(start.begin(), start.end(), start.begin());
  std::vector<TGraded> byGroup(notes.size());
  {
    std::vector<std::size_t> next(start.begin(), start.end() - 1);
    for (const TGraded& n : notes)
      byGroup[next[static_cast<std::size_t>(rank[static_cast<std::size_t>(n.Group)])]++] = n;
  }
  const std::span<const TGraded> sorted(byGroup);
  for (std::size_t r = 0; r < order.size(); ++r) {
    const auto& key = groupKeys[static_cast<std::size_t>(order[r])];
    model.FPitchHoles.push_back(
        {key.Midi, ProgressPitchText(key.Midi), key.Hole,
         summarizer.SummarizePeriods(sorted.subspan(start[r], start[r + 1] - start[r]), ranges)});
  }
  // A pitch's groups lie side by side.
  for (std::size_t r = 0; r < order.size();) {
    const int midi = groupKeys[static_cast<std::size_t>(order[r])].Midi;
    std::size_t end = r;
    while (end < order.size() && groupKeys[static_cast<std::size_t>(order[end])].Midi == midi) ++end;
    model.FPitches.push_back({midi, ProgressPitchText(midi),
                              summarizer.SummarizePeriods(sorted.subspan(start[r], start[end] - start[r]), ranges)});
    r = end;
  }

  // Days, oldest first.
  std::stable_sort(byGroup.begin(), byGroup.end(), [](const TGraded& a, const TGraded& b) { return a.Day < b.Day; });
  const TPeriodRange all;
  for (std::size_t first = 0; first < byGroup.size();) {
    std::size_t end = first;
    while (end < byGroup.size() && byGroup[end].Day == byGroup[first].Day) ++end;
    model.FDays.push_back(
        {QDate::fromJulianDay(byGroup[first].Day), summarizer.Summarize(sorted.subspan(first, end - first), all)});
    first = end;
  }
  return model;
}

TProgressModel ReadProgress(const QString& programFolder, QDate today) {
  const QString path = ListeningResultsPath(programFolder);
  // The file is parsed as one text (no string per line), and its dates by day: the model
  // counts by day only.
  const TWholeTextFile file = ReadWholeText(path);
  QStringList faults;
  if (file.Unreadable) faults << QStringLiteral("%1 cannot be read").arg(path);
  else if (file.Damaged) faults << QStringLiteral("%1 holds bytes that are not GB18030 text").arg(path);
  QStringView text = file.Text;
  // The listening mode ends every line it writes: a last line without its end was cut
  // short by a crash (or is being appended right now) and may have lost digits.
  if (!file.Unreadable && !text.isEmpty() && !EndsWithWholeLine(path)) {
    qsizetype lines = 0, lastStart = 0;
    ForEachTextLine(text, [&](QStringView line) {
      ++lines;
      lastStart = line.data() - text.data();
    });
    faults << QStringLiteral("line %1: cut short").arg(lines);
    text = text.first(lastStart);
  }
  // Each measure is counted as it is read: none is kept.
  TProgressCounts counts;
  faults << ReadResultText(text, TResultTimes::DayOffset, [&counts](const TResultMeasure& m) { counts.Add(m); });
  return TProgressModel::FromCounts(counts, today, faults);
}

}  // namespace qh
