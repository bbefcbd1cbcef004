// Fuzz target: the text decoding of the data files and the option readers with their repair.
//
// The input is the bytes of a file. Properties:
// - decoding: no line holds a line end; pure ASCII splits exactly at CR LF, LF and CR;
//   encoding the lines and decoding them again gives the same lines, undamaged;
// - ReadOptions: every field is within its domain; a field it reports as bad keeps the
//   value it had, any other field takes the file's value whatever it had before;
//   writing the options and reading them back gives the same options and no bad field;
// - LoadOptions on a program folder holding the bytes as option.dat: the options are
//   within their domains and the window is plausible; a damaged file is copied aside
//   byte for byte before it is rewritten, a sound one is left untouched; loading the
//   folder again finds nothing damaged and gives the same options;
// - the same for optionex.dat, read by key: the options within their domains, the lines of
//   unknown keys kept as they were, written and read back without a fault.
#include <QFile>
#include <QSize>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "FuzzSupport.h"
#include "score/PubUtil.h"
#include "settings/ExtraOptions.h"
#include "settings/Option.h"
#include "settings/TextFile.h"

namespace qh {
namespace {

using fuzz::Numbered;

const QSize Screen(1920, 1080);

// Each stored field by its key, as a text for comparing and reporting.
struct TField {
  QString Key;
  std::function<QString(const TGlobalOption&)> Text;
};

QString Num(int value) { return QString::number(value); }

const std::vector<TField>& Fields() {
  static const std::vector<TField> fields = {
      {"sectH:", [](const TGlobalOption& o) { return Num(o.sectH); }},
      {"sectV:", [](const TGlobalOption& o) { return Num(o.sectV); }},
      {"beatSpeed:", [](const TGlobalOption& o) { return Num(o.beatSpeed); }},
      {"trainMode:", [](const TGlobalOption& o) { return Num(TrainModeCode(o.trainMode)); }},
      {"metronomeEnable:", [](const TGlobalOption& o) { return Num(o.metronomeEnable); }},
      {"tune:", [](const TGlobalOption& o) { return Num(o.tune); }},
      {"playingNoteColor:", [](const TGlobalOption& o) { return Num(o.playingNoteColor); }},
      {"timbre:", [](const TGlobalOption& o) { return Num(o.timbre); }},
      {"harmonica:", [](const TGlobalOption& o) { return o.harmonica; }},
      {"windowState:", [](const TGlobalOption& o) { return Num(static_cast<int>(o.windowState)); }},
      {"formWidth:", [](const TGlobalOption& o) { return Num(o.formWidth); }},
      {"formHeight:", [](const TGlobalOption& o) { return Num(o.formHeight); }},
      {"formLeft:", [](const TGlobalOption& o) { return Num(o.formLeft); }},
      {"formTop:", [](const TGlobalOption& o) { return Num(o.formTop); }},
      {"showNotation:", [](const TGlobalOption& o) { return Num(o.showNotation); }},
      {"auto2Pause:", [](const TGlobalOption& o) { return Num(o.auto2Pause); }},
      {"chromaticStartc1:", [](const TGlobalOption& o) { return Num(o.chromaticStartc1); }},
      {"harmonicaView:", [](const TGlobalOption& o) { return o.harmonicaView; }},
  };
  return fields;
}

QString Describe(const TGlobalOption& o) {
  QString text;
  for (const TField& field : Fields()) text += QStringLiteral("  ") + field.Key + field.Text(o) + u'\n';
  return text;
}

// Every stored field is within its domain.
void RequireDomains(const TGlobalOption& o, const fuzz::TDetail& context) {
  const auto seen = [&] { return context() + Describe(o); };
  QH_REQUIRE(o.sectH >= 1 && o.sectH <= 3, seen());
  QH_REQUIRE(o.sectV >= 1 && o.sectV <= 10, seen());
  QH_REQUIRE(std::ranges::find(BeatSpeeds, o.beatSpeed) != std::end(BeatSpeeds), seen());
  QH_REQUIRE(TrainModeFromCode(TrainModeCode(o.trainMode)) == o.trainMode, seen());
  QH_REQUIRE(o.tune >= MinTune && o.tune <= MaxTune, seen());
  QH_REQUIRE(o.playingNoteColor >= 0 && o.playingNoteColor <= 0xFFFFFF, seen());
  QH_REQUIRE(std::ranges::find(Timbres, o.timbre) != std::end(Timbres), seen());
  QH_REQUIRE(o.windowState == TWindowState::Normal || o.windowState == TWindowState::Maximized, seen());
  QH_REQUIRE(o.showNotation == 0 || o.showNotation == 1, seen());
  QH_REQUIRE(o.auto2Pause == 1 || o.auto2Pause == 2, seen());
  QH_REQUIRE(o.chromaticStartc1 == 0 || o.chromaticStartc1 == 1, seen());
  QH_REQUIRE(!o.harmonica.contains(u'\r') && !o.harmonica.contains(u'\n'), seen());
  QH_REQUIRE(!o.harmonicaView.contains(u'\r') && !o.harmonicaView.contains(u'\n'), seen());
}

// Lines of pure ASCII text, split by hand: CR LF, LF and CR end a line; the text after
// the last line end is a line when it is not empty.
QStringList AsciiLines(const QByteArray& bytes) {
  QStringList lines;
  QString line;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r' || c == '\n') {
      lines << line;
      line.clear();
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      line += QLatin1Char(c);
    }
  }
  if (!line.isEmpty()) lines << line;
  return lines;
}

void CheckDecoding(const QByteArray& bytes, const TTextFile& file) {
  QH_REQUIRE(file.Exists && !file.Unreadable, QString());
  for (const QString& line : file.Lines)
    QH_REQUIRE(!line.contains(u'\r') && !line.contains(u'\n'), Numbered(file.Lines));
  if (std::ranges::all_of(bytes, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    QH_REQUIRE(!file.Damaged, Numbered(file.Lines));
    QH_REQUIRE(file.Lines == AsciiLines(bytes), Numbered(file.Lines) + "--- expected\n" + Numbered(AsciiLines(bytes)));
  }
  const TTextFile again = DecodeTextLines(EncodeTextLines(file.Lines));
  QH_REQUIRE(!again.Damaged && again.Lines == file.Lines,
             Numbered(file.Lines) + "--- after encoding and decoding\n" + Numbered(again.Lines));
}

// An option record in which every stored field differs from the defaults, all valid.
TGlobalOption Sentinel() {
  TGlobalOption o;
  o.sectH = 1;
  o.sectV = 7;
  o.beatSpeed = 208;
  o.trainMode = TTrainMode::Auto2;
  o.metronomeEnable = false;
  o.tune = -5;
  o.playingNoteColor = 0x123456;
  o.timbre = 40;
  o.harmonica = QStringLiteral("sentinel harmonica");
  o.windowState = TWindowState::Maximized;
  o.formWidth = 777;
  o.formHeight = 555;
  o.formLeft = 33;
  o.formTop = 44;
  o.showNotation = 1;
  o.auto2Pause = 2;
  o.chromaticStartc1 = 1;
  o.harmonicaView = QStringLiteral("sentinel view");
  return o;
}

void CheckReadOptions(const QStringList& lines) {
  const TGlobalOption defaults;
  const TGlobalOption sentinel = Sentinel();
  TGlobalOption a = defaults;
  TGlobalOption b = sentinel;
  const QStringList badA = ReadOptions(a, lines);
  const QStringList badB = ReadOptions(b, lines);
  const auto seen = [&] {
    return Numbered(lines) + "--- read over the defaults\n" + Describe(a) + "  bad: " + badA.join(u' ') +
           "\n--- read over other values\n" + Describe(b) + "  bad: " + badB.join(u' ');
  };
  QH_REQUIRE(badA == badB, seen());
  QH_REQUIRE(a.beatMillis == defaults.beatMillis && b.beatMillis == sentinel.beatMillis, seen());
  RequireDomains(a, seen);
  RequireDomains(b, seen);
  for (const TField& field : Fields()) {
    if (badA.contains(field.Key)) {
      QH_REQUIRE(field.Text(a) == field.Text(defaults) && field.Text(b) == field.Text(sentinel),
                 field.Key + " is bad but changed\n" + seen());
    } else {
      QH_REQUIRE(field.Text(a) == field.Text(b), field.Key + " depends on the value it had\n" + seen());
    }
  }
  for (const QString& key : badA)
    QH_REQUIRE(
        std::ranges::count_if(Fields(), [&](const TField& f) { return f.Key == key; }) == 1 && badA.count(key) == 1,
        seen());

  QStringList written;
  WriteOptions(a, written);
  QH_REQUIRE(written.size() == static_cast<qsizetype>(Fields().size()), Numbered(written));
  TGlobalOption back = sentinel;
  back.beatMillis = a.beatMillis;
  const QStringList badBack = ReadOptions(back, written);
  QH_REQUIRE(badBack.isEmpty() && back == a, seen() + "\n--- written\n" + Numbered(written) + "--- read back\n" +
                                                 Describe(back) + "  bad: " + badBack.join(u' '));
}

void CheckLoadOptions(const QByteArray& bytes, const TTextFile& file) {
  const fuzz::TScratchFolder folder;
  const QString path = OptionFilePath(folder.Path());
  fuzz::WriteFile(path, bytes);

  const QStringList harmonicas{QStringLiteral("16孔半音阶口琴")};
  TGlobalOption first = Sentinel();
  const TLoadOptionsResult result = LoadOptions(first, folder.Path(), Screen, harmonicas);
  const auto seen = [&] {
    return Numbered(file.Lines) + "--- loaded\n" + Describe(first) + "  bad: " + result.BadFields.join(u' ') +
           "\n  copy: " + result.DamagedCopy;
  };
  QH_REQUIRE(!result.FirstStart && result.Saved, seen());
  RequireDomains(first, seen);
  QH_REQUIRE(first.formLeft >= 0 && first.formLeft <= Screen.width(), seen());
  QH_REQUIRE(first.formTop >= 0 && first.formTop <= Screen.height(), seen());
  QH_REQUIRE(first.formWidth >= 720 && first.formHeight >= 480, seen());
  QH_REQUIRE(first.beatMillis == 60000 / first.beatSpeed, seen());

  const bool damaged = file.Damaged || !result.BadFields.isEmpty();
  if (damaged) {
    QH_REQUIRE(!result.DamagedCopy.isEmpty(), seen());
    QH_REQUIRE(fuzz::ReadFile(result.DamagedCopy) == bytes, "the copy aside differs from the file\n" + seen());
  } else {
    QH_REQUIRE(result.DamagedCopy.isEmpty(), seen());
    QH_REQUIRE(fuzz::ReadFile(path) == bytes, "a sound file was rewritten\n" + seen());
  }

  TGlobalOption second;
  const TLoadOptionsResult again = LoadOptions(second, folder.Path(), Screen, harmonicas);
  const auto seenAgain = [&] {
    return seen() + "\n--- file now\n" + Numbered(ReadTextLines(path).Lines) + "--- loaded again\n" + Describe(second) +
           "  bad: " + again.BadFields.join(u' ');
  };
  QH_REQUIRE(!again.FirstStart && again.BadFields.isEmpty() && again.DamagedCopy.isEmpty(), seenAgain());
  QH_REQUIRE(second == first, seenAgain());
}

QString Describe(const TExtraOptions& o, const QStringList& faults) {
  return "  showTablature:" + QString::number(o.showTablature) + "\n  other lines:\n" + Numbered(o.OtherLines) +
         "  faults: " + faults.join(u'|') + u'\n';
}

// optionex.dat, read by key: the same bytes as that file.
void CheckExtraOptions(const QByteArray& bytes, const TTextFile& file) {
  TExtraOptions read;
  read.showTablature = 1;
  const QStringList faults = ReadExtraOptions(read, file.Lines);
  const auto seen = [&] { return Numbered(file.Lines) + "--- read\n" + Describe(read, faults); };
  QH_REQUIRE(read.showTablature == 0 || read.showTablature == 1, seen());
  for (const QString& line : read.OtherLines) QH_REQUIRE(file.Lines.contains(line), seen());

  QStringList written;
  WriteExtraOptions(read, written);
  TExtraOptions back;
  const QStringList faultsBack = ReadExtraOptions(back, written);
  QH_REQUIRE(faultsBack.isEmpty() && back == read,
             seen() + "--- written\n" + Numbered(written) + "--- read back\n" + Describe(back, faultsBack));

  const fuzz::TScratchFolder folder;
  const QString path = ExtraOptionFilePath(folder.Path());
  fuzz::WriteFile(path, bytes);
  TExtraOptions first;
  const TLoadExtraOptionsResult result = LoadExtraOptions(first, folder.Path());
  const auto loaded = [&] {
    return seen() + "--- loaded\n" + Describe(first, result.Faults) + "  copy: " + result.DamagedCopy + u'\n';
  };
  QH_REQUIRE(!result.FirstStart && result.Saved, loaded());
  if (file.Damaged || !result.Faults.isEmpty()) {
    QH_REQUIRE(!result.DamagedCopy.isEmpty() && fuzz::ReadFile(result.DamagedCopy) == bytes, loaded());
  } else {
    QH_REQUIRE(result.DamagedCopy.isEmpty() && fuzz::ReadFile(path) == bytes, loaded());
  }
  TExtraOptions second;
  const TLoadExtraOptionsResult again = LoadExtraOptions(second, folder.Path());
  QH_REQUIRE(again.Faults.isEmpty() && again.DamagedCopy.isEmpty() && second == first,
             loaded() + "--- file now\n" + Numbered(ReadTextLines(path).Lines) + "--- loaded again\n" +
                 Describe(second, again.Faults));
}

}  // namespace
}  // namespace qh

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qh;
  const QByteArray bytes = fuzz::Bytes(data, size);
  const TTextFile file = DecodeTextLines(bytes);
  CheckDecoding(bytes, file);
  CheckReadOptions(file.Lines);
  CheckLoadOptions(bytes, file);
  CheckExtraOptions(bytes, file);
  return 0;
}
