#include "settings/ExtraOptions.h"

#include <QDir>

#include <algorithm>
#include <iterator>
#include <set>

#include "score/PubUtil.h"
#include "settings/TextFile.h"

namespace qh {

namespace {

// The known fields in the order they are written, each with its domain.
struct TField {
  QStringView Key;
  int TExtraOptions::*Value;
  int Min, Max;
};
constexpr TField Fields[] = {
    {u"showTablature:", &TExtraOptions::showTablature, 0, 1},
    {u"listening:", &TExtraOptions::listening, 0, 1},
    {u"listeningLatency:", &TExtraOptions::listeningLatency, TExtraOptions::NoListeningLatency,
     TExtraOptions::MaxListeningLatency},
    {u"listeningTuning:", &TExtraOptions::listeningTuning, TExtraOptions::NoListeningTuning,
     TExtraOptions::MaxListeningTuning},
    {u"scoreStyle:", &TExtraOptions::scoreStyle, TExtraOptions::ScoreStyleTraditional, TExtraOptions::ScoreStyleModern},
    {u"interfaceLanguage:", &TExtraOptions::interfaceLanguage, TExtraOptions::LanguageAuto,
     TExtraOptions::LanguageEnglish},
    {u"countIn:", &TExtraOptions::countIn, 0, 1},
    {u"volume:", &TExtraOptions::volume, 0, TExtraOptions::MaxVolume},
};
// The one text field: any text (trimmed), written after the numbers.
constexpr QStringView TuningHarmonicaKey = u"listeningTuningHarmonica:";

// A decimal integer with an optional minus sign, nothing else.
std::optional<int> ToInt(const QString& text) {
  bool ok = false;
  const int value = text.toInt(&ok, 10);
  if (!ok || text.startsWith(QLatin1Char('+'))) return std::nullopt;
  return value;
}

// The key of a line: its trimmed text up to and including the first colon; empty when the
// line has no colon or nothing before it.
QString KeyOf(const QString& line) {
  // Trimmed by the same rule as the value (blanks and control characters only).
  const QString trimmed = ValueAfterKey(line, {});
  const qsizetype colon = trimmed.indexOf(QLatin1Char(':'));
  return colon > 0 ? trimmed.left(colon + 1) : QString();
}

}  // namespace

double VolumeLevel(int volume) {
  const double ratio =
      static_cast<double>(std::clamp(volume, 0, TExtraOptions::MaxVolume)) / TExtraOptions::DefaultVolume;
  return ratio * ratio;
}

QStringList ReadExtraOptions(TExtraOptions& options, const QStringList& lines) {
  QStringList faults;
  std::set<QString> seen;
  options.OtherLines.clear();
  for (qsizetype n = 0; n < lines.size(); ++n) {
    const QString& line = lines[n];
    if (line.trimmed().isEmpty()) continue;
    const QString key = KeyOf(line);
    if (key.isEmpty()) {
      faults << QStringLiteral("line %1 has no key").arg(n + 1);
      continue;
    }
    if (key == TuningHarmonicaKey) {
      if (!seen.insert(key).second) faults << QStringLiteral("%1 given twice").arg(key);
      else options.listeningTuningHarmonica = ValueAfterKey(line, key);
      continue;
    }
    const auto field =
        std::find_if(std::begin(Fields), std::end(Fields), [&](const TField& f) { return f.Key == key; });
    if (field == std::end(Fields)) {
      options.OtherLines << line;
      continue;
    }
    if (!seen.insert(key).second) {
      faults << QStringLiteral("%1 given twice").arg(key);
      continue;
    }
    const auto value = ToInt(ValueAfterKey(line, key));
    if (!value || *value < field->Min || *value > field->Max) faults << key;
    else options.*(field->Value) = *value;
  }
  return faults;
}

void WriteExtraOptions(const TExtraOptions& options, QStringList& lines) {
  lines.clear();
  for (const TField& field : Fields) lines << field.Key.toString() + QString::number(options.*(field.Value));
  lines << TuningHarmonicaKey.toString() + options.listeningTuningHarmonica;
  lines << options.OtherLines;
}

QString ExtraOptionFilePath(const QString& programFolder) {
  return QDir(programFolder).filePath(QStringLiteral("storage/optionex.dat"));
}

TFileResult SaveExtraOptions(const TExtraOptions& options, const QString& programFolder) {
  QStringList lines;
  WriteExtraOptions(options, lines);
  return WriteTextLines(ExtraOptionFilePath(programFolder), lines);
}

TLoadExtraOptionsResult LoadExtraOptions(TExtraOptions& options, const QString& programFolder) {
  TLoadExtraOptionsResult result;
  const QString path = ExtraOptionFilePath(programFolder);
  const TTextFile file = ReadTextLines(path);
  options = TExtraOptions{};
  if (!file.Exists) {
    result.FirstStart = true;
    result.Failure = SaveExtraOptions(options, programFolder);
    result.Saved = static_cast<bool>(result.Failure);
    return result;
  }
  result.Faults = ReadExtraOptions(options, file.Lines);
  if (file.Unreadable) result.Faults.prepend(QStringLiteral("the file cannot be read"));
  else if (file.Damaged) result.Faults.prepend(QStringLiteral("the file holds bytes that are not text"));
  if (!result.Faults.isEmpty()) {
    // Keep what the user had, then write the repaired options; without a copy the file
    // stays as it is.
    result.DamagedCopy = CopyDamagedAside(path, &result.Failure);
    if (!result.DamagedCopy.isEmpty()) result.Failure = SaveExtraOptions(options, programFolder);
    result.Saved = !result.DamagedCopy.isEmpty() && result.Failure;
  }
  return result;
}

}  // namespace qh
