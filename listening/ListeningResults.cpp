#include "listening/ListeningResults.h"

#include <QDir>
#include <QFile>

#include "score/PubUtil.h"
#include "settings/TextFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace qh {

namespace {

const QString MeasureKey = QStringLiteral("measure");
const QString NoteKey = QStringLiteral("note");
const QString DateFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss");
constexpr int MeasureFields = 7;
constexpr int NoteFields = 7;

// A field never holds the separator or a line end.
QString Field(QString text) {
  for (QChar& c : text)
    if (c == u'\t' || c == u'\r' || c == u'\n') c = u' ';
  return text;
}

// The date and time of the common form of a measure's date, exactly "yyyy-MM-ddTHH:mm:ss"
// in digits, when both are valid.
std::optional<std::pair<QDate, QTime>> PlainDate(QStringView text) {
  const auto number = [&text](int from, int digits) {
    int value = 0;
    for (int i = from; i < from + digits; ++i) {
      const char16_t c = text[i].unicode();
      if (c < u'0' || c > u'9') return -1;
      value = value * 10 + (c - u'0');
    }
    return value;
  };
  if (text.size() != 19 || text[4] != u'-' || text[7] != u'-' || text[10] != u'T' || text[13] != u':' ||
      text[16] != u':')
    return std::nullopt;
  const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
  const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
  if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0) return std::nullopt;
  const QDate date(year, month, day);
  const QTime time(hour, minute, second);
  if (!date.isValid() || !time.isValid()) return std::nullopt;
  return std::pair(date, time);
}

// A measure's date as the writer writes it (DateFormat, local time). The common form,
// exactly "yyyy-MM-ddTHH:mm:ss" in digits, is read directly: the format parser of
// QDateTime::fromString takes tens of microseconds a date, which years of results pay
// at every read. Anything else, and a local time the clock skips (which the direct
// reading would move), goes to fromString, so that the result is always fromString's.
QDateTime ParseMeasureDate(QStringView text) {
  if (const std::optional<std::pair<QDate, QTime>> plain = PlainDate(text)) {
    const QDateTime when(plain->first, plain->second);
    if (when.date() == plain->first && when.time() == plain->second) return when;
  }
  return QDateTime::fromString(text.toString(), DateFormat);
}

// The file's last record (its last measure line and the note lines after it) reads as
// sound, or the file is empty: what a crash or a stray write would have damaged. Only the
// file's end is read.
bool LastRecordIsSound(const QString& path) {
  constexpr qint64 TailBytes = 64 * 1024;  // a record is a few hundred bytes
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const qint64 size = file.size();
  if (size == 0) return true;
  const qint64 from = std::max<qint64>(0, size - TailBytes);
  if (!file.seek(from)) return false;
  QByteArray bytes = file.readAll();
  if (from > 0) bytes.remove(0, bytes.indexOf('\n') + 1);  // the first line may be cut
  const TTextFile tail = DecodeTextLines(bytes);
  if (tail.Damaged) return false;
  qsizetype last = tail.Lines.size() - 1;
  while (last >= 0 && !tail.Lines[last].startsWith(MeasureKey + u'\t')) --last;
  if (last < 0) return false;
  const TParsedResults record = ParseResultLines(tail.Lines.mid(last));
  return record.Faults.isEmpty() && record.Measures.size() == 1;
}

}  // namespace

QString ListeningResultsPath(const QString& programFolder) {
  return QDir(programFolder).filePath(QStringLiteral("storage/results.dat"));
}

TResultMeasure MeasureResult(const QDateTime& when, const QString& lesson, int tune, int beatSpeed, int measure,
                             const QStringList& tokens, const QStringList& holes, const TTakeGrade& grade) {
  TResultMeasure m{when, lesson, tune, beatSpeed, measure, static_cast<int>(std::lround(grade.TuningCents)), {}};
  for (const TNoteGrade& g : grade.Notes) {
    TResultNote n;
    const int tag = g.Written.Tag;
    QString duration;
    if (tag >= 0 && tag < tokens.size()) SplitToken(tokens[tag], n.Written, duration);
    if (tag >= 0 && tag < holes.size()) n.Hole = holes[tag];
    n.Mark = NoteMarkName(g.Mark);
    if (g.Heard) {
      n.Heard = MidiPitchText(g.HeardMidi, tune);
      n.Cents = static_cast<int>(std::lround(g.Cents));
      n.TimingMillis = static_cast<int>(std::lround(g.TimingMillis));
    }
    m.Notes.push_back(n);
  }
  return m;
}

QStringList ResultLines(const TResultMeasure& m) {
  QStringList lines{QStringList{MeasureKey, m.When.toString(DateFormat), Field(m.Lesson), QString::number(m.Tune),
                                QString::number(m.BeatSpeed), QString::number(m.Measure),
                                QString::number(m.TuningCents)}
                        .join(u'\t')};
  for (const TResultNote& n : m.Notes)
    lines << QStringList{NoteKey,
                         Field(n.Written),
                         Field(n.Hole),
                         Field(n.Mark),
                         Field(n.Heard),
                         QString::number(n.Cents),
                         QString::number(n.TimingMillis)}
                 .join(u'\t');
  return lines;
}

namespace {

// The texts of a results file repeat (a few pitches, holes, marks and lesson names in
// thousands of lines): each distinct text is made once and shared by every record that
// holds it, instead of allocating a new string per field.
class TSharedTexts {
 public:
  const QString& Get(QStringView text) {
    const std::u16string_view key(text.utf16(), static_cast<std::size_t>(text.size()));
    if (const auto found = FTexts.find(key); found != FTexts.end()) return found->second;
    QString owned = text.toString();
    // The key views the stored string's characters, which a moved QString keeps.
    const std::u16string_view ownedKey(reinterpret_cast<const char16_t*>(owned.utf16()),
                                       static_cast<std::size_t>(owned.size()));
    return FTexts.emplace(ownedKey, std::move(owned)).first->second;
  }

 private:
  std::unordered_map<std::u16string_view, QString> FTexts;
};

// Splits a line at its tabs into `fields`; false when it has another number of fields.
template <std::size_t N>
bool SplitFields(QStringView line, std::array<QStringView, N>& fields) {
  std::size_t count = 0;
  qsizetype start = 0;
  for (qsizetype i = 0; i <= line.size(); ++i) {
    if (i < line.size() && line[i] != u'\t') continue;
    if (count == N) return false;
    fields[count++] = line.mid(start, i - start);
    start = i + 1;
  }
  return count == N;
}

}  // namespace

namespace {

// The offset from UTC of the local time on each day whose clock does not change (none for
// a day with a change, whose times are resolved one by one).
class TDayOffsets {
 public:
  std::optional<int> Of(QDate date) {
    const auto [found, added] = FOffsets.try_emplace(date.toJulianDay());
    if (added) {
      const QTime first(0, 0), last(23, 59, 59);
      const QDateTime start(date, first), end(date, last);
      if (start.isValid() && end.isValid() && start.date() == date && start.time() == first && end.date() == date &&
          end.time() == last && start.offsetFromUtc() == end.offsetFromUtc() && start.secsTo(end) == first.secsTo(last))
        found->second = start.offsetFromUtc();
    }
    return found->second;
  }

 private:
  std::unordered_map<qint64, std::optional<int>> FOffsets;
};

// Reads results lines one after the other and hands each measure to the sink once it is
// complete (at the next measure line, or at the end); the measure handed on is reused.
class TResultParser {
 public:
  using TSink = std::function<void(const TResultMeasure&)>;
  TResultParser(TResultTimes times, TSink sink) : FTimes(times), FSink(std::move(sink)) {}

  void Line(QStringView line) {
    ++FIndex;
    const auto fault = [&] { FFaults << QStringLiteral("line %1: %2").arg(FIndex).arg(line.left(60).toString()); };
    if (line.isEmpty()) return;
    const bool split = SplitFields(line, FFields);
    const auto& f = FFields;
    bool ok[4] = {false, false, false, false};
    if (split && f[0] == MeasureKey) {
      const QDateTime when = Date(f[1]);
      const int tune = f[3].toInt(&ok[0]);
      const int beatSpeed = f[4].toInt(&ok[1]);
      const int measure = f[5].toInt(&ok[2]);
      const int tuningCents = f[6].toInt(&ok[3]);
      const bool sound = when.isValid() && ok[0] && ok[1] && ok[2] && ok[3] && tune >= -7 && tune <= 7 &&
                         beatSpeed > 0 && measure >= 0;
      if (!sound) {
        FInMeasure = false;
        fault();
        return;
      }
      Flush();
      FCurrent.When = when;
      FCurrent.Lesson = FTexts.Get(f[2]);
      FCurrent.Tune = tune;
      FCurrent.BeatSpeed = beatSpeed;
      FCurrent.Measure = measure;
      FCurrent.TuningCents = tuningCents;
      FCurrent.Notes.clear();
      FInMeasure = FPending = true;
    } else if (split && f[0] == NoteKey) {
      const int cents = f[5].toInt(&ok[0]);
      const int timing = f[6].toInt(&ok[1]);
      if (FInMeasure && ok[0] && ok[1])
        FCurrent.Notes.push_back(
            {FTexts.Get(f[1]), FTexts.Get(f[2]), FTexts.Get(f[3]), FTexts.Get(f[4]), cents, timing});
      else fault();
    } else {
      FInMeasure = false;
      fault();
    }
  }

  // Hands on the last measure; the faults of every line read.
  QStringList Finish() {
    Flush();
    return std::move(FFaults);
  }

 private:
  void Flush() {
    if (FPending) FSink(FCurrent);
    FPending = false;
  }

  QDateTime Date(QStringView text) {
    if (FTimes == TResultTimes::DayOffset) {
      const std::optional<std::pair<QDate, QTime>> plain = PlainDate(text);
      if (plain) {
        if (const std::optional<int> offset = FOffsets.Of(plain->first))
          return QDateTime(plain->first, plain->second, Qt::OffsetFromUTC, *offset);
      }
    }
    return ParseMeasureDate(text);
  }

  static_assert(MeasureFields == NoteFields, "one field array serves both kinds of line");
  TResultTimes FTimes;
  TSink FSink;
  TResultMeasure FCurrent;
  bool FPending = false;    // FCurrent is a measure not handed on yet
  bool FInMeasure = false;  // the last measure line read well
  QStringList FFaults;
  TSharedTexts FTexts;
  TDayOffsets FOffsets;
  std::array<QStringView, NoteFields> FFields;
  int FIndex = 0;
};

}  // namespace

TParsedResults ParseResultLines(const QStringList& lines, TResultTimes times) {
  TParsedResults parsed;
  TResultParser parser(times, [&parsed](const TResultMeasure& m) { parsed.Measures.push_back(m); });
  for (const QString& line : lines) parser.Line(line);
  parsed.Faults = parser.Finish();
  return parsed;
}

TParsedResults ParseResultText(QStringView text, TResultTimes times) {
  TParsedResults parsed;
  parsed.Faults = ReadResultText(text, times, [&parsed](const TResultMeasure& m) { parsed.Measures.push_back(m); });
  return parsed;
}

QStringList ReadResultText(QStringView text, TResultTimes times,
                           const std::function<void(const TResultMeasure&)>& measure) {
  TResultParser parser(times, measure);
  ForEachTextLine(text, [&parser](QStringView line) { parser.Line(line); });
  return parser.Finish();
}

TAppendResult AppendListeningResult(const QString& programFolder, const TResultMeasure& measure) {
  TAppendResult result;
  const QString path = ListeningResultsPath(programFolder);
  // The usual case: the measure goes at the end in one write, however long the history.
  if (LastRecordIsSound(path)) {
    result.Failure = AppendTextLines(path, ResultLines(measure));
    result.Saved = static_cast<bool>(result.Failure);
    // A write that failed took back what it wrote: the file is sound, and rewriting it on a
    // full disk would fail as well.
    if (result.Saved || (result.Failure.Fault != TFileFault::CutShort && result.Failure.Fault != TFileFault::Missing))
      return result;
  }
  const TTextFile file = ReadTextLines(path);
  QStringList lines;
  if (file.Exists) {
    TParsedResults parsed = ParseResultLines(file.Lines);
    // The program ends every line it writes: a last line without its end was cut short
    // (its last field may have lost digits), and goes with the damage.
    // This holds for a file with undecodable bytes too: its last line is cut all the same.
    if (!file.Unreadable && !file.Lines.isEmpty() && !EndsWithWholeLine(path)) {
      parsed = ParseResultLines(file.Lines.mid(0, file.Lines.size() - 1));
      parsed.Faults << QStringLiteral("the last line is cut short");
    }
    result.Faults = parsed.Faults;
    if (file.Damaged || !parsed.Faults.isEmpty()) {
      if (file.Damaged && file.Unreadable) result.Faults << QStringLiteral("the file cannot be read");
      result.DamagedCopy = CopyDamagedAside(path, &result.Failure);
      if (result.DamagedCopy.isEmpty()) return result;
      for (const TResultMeasure& m : parsed.Measures) lines << ResultLines(m);
    } else {
      lines = file.Lines;
    }
  }
  lines << ResultLines(measure);
  result.Failure = WriteTextLines(path, lines);
  result.Saved = static_cast<bool>(result.Failure);
  return result;
}

}  // namespace qh
