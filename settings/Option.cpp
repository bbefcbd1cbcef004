#include "settings/Option.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <functional>

#include "score/PubUtil.h"
#include "settings/TextFile.h"

namespace qh {

namespace {

// Window bounds below these are replaced when the options are loaded.
constexpr int MinFormWidth = 720;
constexpr int MinFormHeight = 480;
constexpr int DefaultFormWidth = 1024;
constexpr int DefaultFormHeight = 800;
constexpr int MaxColor = 0xFFFFFF;

template <std::size_t N>
bool OneOf(int value, const int (&set)[N]) {
  return std::find(std::begin(set), std::end(set), value) != std::end(set);
}

// A decimal integer with an optional minus sign, nothing else.
// A text value is kept only when writing it and reading it back gives it again: a
// character the file's encoding cannot hold (decoded from the bytes of a damaged file)
// would come back as another one, and the repaired file would not read as it was loaded.
bool SurvivesTheFile(QStringView key, const QString& text) {
  const TTextFile back = DecodeTextLines(EncodeTextLines({key.toString() + text}));
  return !back.Damaged && ValueAfterKey(back.Lines.value(0), key) == text;
}

std::optional<int> ToInt(const QString& text) {
  bool ok = false;
  const int value = text.toInt(&ok, 10);
  if (!ok || text.startsWith(QLatin1Char('+'))) return std::nullopt;
  return value;
}

// One line of option.dat: its key, how it is written and how it is read back. Read answers
// false when the value is unusable (the field then keeps what it had).
struct TOptionLine {
  const char* Key;
  std::function<QString(const TGlobalOption&)> Write;
  std::function<bool(TGlobalOption&, const QString&)> Read;
};

// An integer field accepted when `valid` says so.
TOptionLine IntLine(const char* key, int TGlobalOption::*field, std::function<bool(int)> valid) {
  return {key, [field](const TGlobalOption& o) { return QString::number(o.*field); },
          [field, valid](TGlobalOption& o, const QString& text) {
            const auto value = ToInt(text);
            if (!value || !valid(*value)) return false;
            o.*field = *value;
            return true;
          }};
}

bool Any(int) { return true; }

std::function<bool(int)> Range(int low, int high) {
  return [low, high](int v) { return v >= low && v <= high; };
}

// The 18 lines of option.dat in file order.
const std::vector<TOptionLine>& OptionLines() {
  static const std::vector<TOptionLine> lines = {
      IntLine("sectH:", &TGlobalOption::sectH, Range(1, 3)),
      IntLine("sectV:", &TGlobalOption::sectV, Range(1, 10)),
      IntLine("beatSpeed:", &TGlobalOption::beatSpeed, [](int v) { return OneOf(v, BeatSpeeds); }),
      {"trainMode:", [](const TGlobalOption& o) { return QString::number(TrainModeCode(o.trainMode)); },
       [](TGlobalOption& o, const QString& text) {
         const auto code = ToInt(text);
         const auto mode = code ? TrainModeFromCode(*code) : std::nullopt;
         if (!mode) return false;
         o.trainMode = *mode;
         return true;
       }},
      {"metronomeEnable:", [](const TGlobalOption& o) { return QString(o.metronomeEnable ? "1" : "0"); },
       [](TGlobalOption& o, const QString& text) {
         o.metronomeEnable = text == QLatin1String("1");
         return true;
       }},
      IntLine("tune:", &TGlobalOption::tune, Range(MinTune, MaxTune)),
      IntLine("playingNoteColor:", &TGlobalOption::playingNoteColor, Range(0, MaxColor)),
      IntLine("timbre:", &TGlobalOption::timbre, [](int v) { return OneOf(v, Timbres); }),
      {"harmonica:", [](const TGlobalOption& o) { return o.harmonica; },
       [](TGlobalOption& o, const QString& text) {
         if (!SurvivesTheFile(u"harmonica:", text)) return false;
         o.harmonica = text;
         return true;
       }},
      {"windowState:",
       [](const TGlobalOption& o) { return QString(o.windowState == TWindowState::Maximized ? "1" : "0"); },
       [](TGlobalOption& o, const QString& text) {
         o.windowState = text == QLatin1String("1") ? TWindowState::Maximized : TWindowState::Normal;
         return true;
       }},
      // The four bounds take any number here; LoadOptions corrects implausible ones.
      IntLine("formWidth:", &TGlobalOption::formWidth, Any),
      IntLine("formHeight:", &TGlobalOption::formHeight, Any),
      IntLine("formLeft:", &TGlobalOption::formLeft, Any),
      IntLine("formTop:", &TGlobalOption::formTop, Any),
      IntLine("showNotation:", &TGlobalOption::showNotation, Range(0, 1)),
      IntLine("auto2Pause:", &TGlobalOption::auto2Pause, Range(1, 2)),
      IntLine("chromaticStartc1:", &TGlobalOption::chromaticStartc1, Range(0, 1)),
      {"harmonicaView:", [](const TGlobalOption& o) { return o.harmonicaView; },
       [](TGlobalOption& o, const QString& text) {
         if (!SurvivesTheFile(u"harmonicaView:", text)) return false;
         o.harmonicaView = text;
         return true;
       }},
  };
  return lines;
}

}  // namespace

int TrainModeCode(TTrainMode mode) {
  switch (mode) {
    case TTrainMode::Manual: return 0;
    case TTrainMode::Auto1: return 1;
    case TTrainMode::Auto2: return 2;
  }
  return 0;
}

std::optional<TTrainMode> TrainModeFromCode(int code) {
  for (TTrainMode mode : {TTrainMode::Manual, TTrainMode::Auto1, TTrainMode::Auto2})
    if (TrainModeCode(mode) == code) return mode;
  return std::nullopt;
}

void SetDefaultOptions(TGlobalOption& option, const QStringList& harmonicaNames, QSize screen) {
  const TGlobalOption defaults;
  option.sectH = defaults.sectH;
  option.sectV = defaults.sectV;
  option.beatSpeed = defaults.beatSpeed;
  option.trainMode = defaults.trainMode;
  option.metronomeEnable = defaults.metronomeEnable;
  option.tune = defaults.tune;
  option.playingNoteColor = defaults.playingNoteColor;
  option.timbre = defaults.timbre;
  option.harmonica = harmonicaNames.isEmpty() ? QString() : harmonicaNames.first();
  option.windowState = TWindowState::Normal;
  option.formWidth = DefaultFormWidth;
  option.formHeight = DefaultFormHeight;
  // Integer division truncating toward zero, as the window was always centred.
  option.formLeft = (screen.width() - DefaultFormWidth) / 2;
  option.formTop = (screen.height() - DefaultFormHeight) / 2;
  option.showNotation = defaults.showNotation;
  option.auto2Pause = defaults.auto2Pause;
  option.chromaticStartc1 = defaults.chromaticStartc1;
  option.harmonicaView.clear();
}

QStringList ReadOptions(TGlobalOption& option, const QStringList& lines) {
  QStringList bad;
  const auto& table = OptionLines();
  for (std::size_t i = 0; i < table.size(); ++i) {
    const QString key = QLatin1String(table[i].Key);
    const auto index = static_cast<qsizetype>(i);
    if (index >= lines.size() || !table[i].Read(option, ValueAfterKey(lines[index], key))) bad.append(key);
  }
  return bad;
}

void WriteOptions(const TGlobalOption& option, QStringList& lines) {
  lines.clear();
  for (const auto& line : OptionLines()) lines.append(QLatin1String(line.Key) + line.Write(option));
}

QString OptionFilePath(const QString& programFolder) {
  return QDir(programFolder).filePath(QStringLiteral("storage/option.dat"));
}

TFileResult SaveOptions(const TGlobalOption& option, const QString& programFolder) {
  QStringList lines;
  WriteOptions(option, lines);
  return WriteTextLines(OptionFilePath(programFolder), lines);
}

TLoadOptionsResult LoadOptions(TGlobalOption& option, const QString& programFolder, QSize screen,
                               const QStringList& harmonicaNames) {
  TLoadOptionsResult result;
  const QString path = OptionFilePath(programFolder);
  const TTextFile file = ReadTextLines(path);
  SetDefaultOptions(option, harmonicaNames, screen);

  if (!file.Exists) {
    result.FirstStart = true;
    result.Failure = SaveOptions(option, programFolder);
    result.Saved = static_cast<bool>(result.Failure);
  } else {
    result.BadFields = ReadOptions(option, file.Lines);
    if (!result.BadFields.isEmpty() || file.Damaged) {
      // Keep what the user had, then write the repaired options so the copy is made once.
      // Without the copy the rewrite would lose what the user had: keep the file as it is.
      result.DamagedCopy = CopyDamagedAside(path, &result.Failure);
      if (!result.DamagedCopy.isEmpty()) result.Failure = SaveOptions(option, programFolder);
      result.Saved = !result.DamagedCopy.isEmpty() && result.Failure;
    }
    if (option.formLeft < 0 || option.formLeft > screen.width()) option.formLeft = 0;
    if (option.formTop < 0 || option.formTop > screen.height()) option.formTop = 0;
    if (option.formWidth < MinFormWidth) option.formWidth = DefaultFormWidth;
    if (option.formHeight < MinFormHeight) option.formHeight = DefaultFormHeight;
  }
  option.beatMillis = BeatMillisFor(option.beatSpeed);
  return result;
}

}  // namespace qh
