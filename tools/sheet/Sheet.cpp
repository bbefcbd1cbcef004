/*
 * Turns command-line arguments into a practice score and its outputs. ParseSheetArguments runs
 * each argument through a table of flags whose Apply callbacks fill TSheetOptions and then checks
 * combinations of flags. PrepareSheet builds a TSheet from defaults, the folder's option file and
 * lesson library, and the command-line rules. It also builds the note generator and, with --tab, a
 * harmonica tablature. The writers (tokens, MusicXML, performance, PNG, PDF) read that sheet and
 * produce bytes without touching disk, and WriteSheetOutputs puts all the bytes on disk and
 * commits them only once every file has been fully written.
 */
#include "tools/sheet/Sheet.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <cmath>
#include <memory>
#include <span>

#include "harmonica/HarmonicaHelper.h"
#include "harmonica/ModuleWriter.h"
#include "progress/WeakSpots.h"
#include "render/DrawUtil.h"
#include "render/TablatureBand.h"
#include "score/MusicXmlExport.h"
#include "settings/LessonLibrary.h"
#include "settings/TextFile.h"
#include "tools/sheet/SheetProgress.h"
#include "version/Version.h"

namespace qh {

namespace {

// The screen the first-start window placement is computed for; the sheet draws no window.
constexpr QSize DefaultScreen(1024, 768);
// Inclusive bounds for --lines and --measures, handed to IntInRange, which accepts both ends.
constexpr int MinSectV = 1, MaxSectV = 10;
constexpr int MinSectH = 1, MaxSectH = 3;
constexpr double PdfMarginMillimetres = 10;
// PDF pages are set up at 1200 device units per inch with a 10 mm margin on every side; PdfFit
// derives the drawing scale from the paint rectangle at this resolution.
constexpr int PdfResolution = 1200;

// The whole text must be the number: text that differs from its trimmed form is refused, so "5"
// gives 5 while " 5" and "5 " give nothing, as does anything toInt cannot read.
std::optional<int> ToInt(const QString& text) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok);
  if (!ok || text.trimmed() != text) return std::nullopt;
  return value;
}

// Values in messages are quoted, so an empty value shows up as "" instead of vanishing from the
// sentence.
QString Quoted(const QString& text) { return QStringLiteral("\"%1\"").arg(text); }

// Returns an empty string on success and stores the number; on failure target is left as it was.
// For example, "11" with bounds 1 to 10 and what "a number of lines" gives: expected a number of
// lines from 1 to 10, got "11".
QString IntInRange(const QString& value, int min, int max, std::optional<int>& target, const QString& what) {
  const auto n = ToInt(value);
  if (!n || *n < min || *n > max)
    return QStringLiteral("expected %1 from %2 to %3, got %4").arg(what).arg(min).arg(max).arg(Quoted(value));
  target = *n;
  return {};
}

// Shared by --rests, --sharps and --flats, whose levels run from 0 to MaxRandomLevel inclusive.
QString Level(const QString& value, std::optional<int>& target) {
  return IntInRange(value, 0, MaxRandomLevel, target, QStringLiteral("a level"));
}

// A number that must be one of a fixed list; the message lists them.
QString OneOf(const QString& value, std::span<const int> allowed, std::optional<int>& target) {
  // The number must be an exact member of the list. A tempo of 100 with BeatSpeeds is refused, and
  // the message names every allowed speed separated by spaces.
  const auto n = ToInt(value);
  if (n && std::find(allowed.begin(), allowed.end(), *n) != allowed.end()) {
    target = *n;
    return {};
  }
  QStringList names;
  for (const int a : allowed) names << QString::number(a);
  return QStringLiteral("expected one of %1, got %2").arg(names.join(QLatin1Char(' ')), Quoted(value));
}

// The flag of an output file: any name; whether it can be written shows when it is.
std::function<QString(TSheetOptions&, const QString&)> OutputFile(QString TSheetOptions::*file) {
  // Uses a pointer to member, so --png, --pdf, --midi, --wav and --musicxml share one callback.
  // Only an empty name is refused here; a file that cannot be created is reported by
  // WriteSheetOutputs.
  return [file](TSheetOptions& o, const QString& v) -> QString {
    if (v.isEmpty()) return QStringLiteral("expected a file name");
    o.*file = v;
    return {};
  };
}

// The length bit of a duration text a lesson may allow: the one bit whose duration it is.
std::optional<std::uint32_t> LengthBit(const QString& duration) {
  // Walks the single-bit values up to LengthValueBits, keeps those that belong to the mask, and
  // returns the one whose AllowedDurations list is exactly this one duration text. A text that
  // matches no bit gives nothing.
  for (std::uint32_t bit = 1; bit <= LengthValueBits; bit <<= 1)
    if ((LengthValueBits & bit) && AllowedDurations(bit) == QStringList{duration}) return bit;
  return std::nullopt;
}

// The order of the table is the order of --help. Each Apply returns an empty string on success or
// the message that ParseSheetArguments prefixes with the flag name. An empty ValueName marks a
// flag that takes no value.
std::vector<TSheetFlag> MakeFlags() {
  std::vector<TSheetFlag> flags;
  const auto add = [&](const char* name, const char* valueName, const char* help,
                       std::function<QString(TSheetOptions&, const QString&)> apply) {
    flags.push_back(
        {QString::fromLatin1(name), QString::fromLatin1(valueName), QString::fromLatin1(help), std::move(apply)});
  };
  // The folder must already exist when the argument is parsed; the files in it are only read
  // later, in PrepareSheet.
  add("--folder", "DIR", "program folder whose storage/option.dat and storage/lesson.dat are read (never written)",
      [](TSheetOptions& o, const QString& v) -> QString {
        if (!QFileInfo(v).isDir()) return QStringLiteral("no such folder %1").arg(Quoted(v));
        o.Folder = v;
        return {};
      });
  add("--lesson", "NAME", "a saved lesson (default: the temporary lesson)",
      [](TSheetOptions& o, const QString& v) -> QString {
        if (v.isEmpty()) return QStringLiteral("expected a lesson name");
        o.Lesson = v;
        return {};
      });
  // Both sides of the slash must be whole numbers and together a time signature lessons allow:
  // "3/4" stores (3, 4), while "3/4/2" has three parts and is refused.
  add("--time", "B/L", "time signature: 2/2 2/4 3/4 4/4 3/8 6/8", [](TSheetOptions& o, const QString& v) -> QString {
    const QStringList parts = v.split(QLatin1Char('/'));
    const auto beats = parts.size() == 2 ? ToInt(parts[0]) : std::nullopt;
    const auto length = parts.size() == 2 ? ToInt(parts[1]) : std::nullopt;
    if (!beats || !length || !IsLessonTimeSignature(*beats, *length))
      return QStringLiteral("expected one of 2/2 2/4 3/4 4/4 3/8 6/8, got %1").arg(Quoted(v));
    o.Time = std::pair{*beats, *length};
    return {};
  });
  // Both names must be lesson pitch names; which bound is the lower is left to CheckLesson in
  // PrepareSheet.
  add("--range", "P1:P2", "pitch bounds, natural pitch names from C to b4 (e.g. c1:g2)",
      [](TSheetOptions& o, const QString& v) -> QString {
        const QStringList parts = v.split(QLatin1Char(':'));
        if (parts.size() != 2 || !LessonPitchNames().contains(parts[0]) || !LessonPitchNames().contains(parts[1]))
          return QStringLiteral("expected two pitch names from C to b4 like c1:g2, got %1").arg(Quoted(v));
        o.Range = std::pair{parts[0], parts[1]};
        return {};
      });
  // IntInRange stores step only on success, so the dereference is reached only with a value; 0
  // becomes NoPitchSpaceLimit and 1 to MaxPitchSpace are kept as given.
  add("--step", "N", "largest step between neighbouring notes, 1 to 21 staff steps; 0 for no limit",
      [](TSheetOptions& o, const QString& v) -> QString {
        std::optional<int> step;
        if (QString error = IntInRange(v, 0, MaxPitchSpace, step, QStringLiteral("a step")); !error.isEmpty())
          return error;
        o.PitchSpace = *step == 0 ? NoPitchSpaceLimit : *step;
        return {};
      });
  add("--rests", "L", "how often a note becomes a rest, 0 (never) to 3",
      [](TSheetOptions& o, const QString& v) { return Level(v, o.RandomPause); });
  add("--sharps", "L", "how often a note gets a sharp, 0 to 3",
      [](TSheetOptions& o, const QString& v) { return Level(v, o.RandomAscend); });
  add("--flats", "L", "how often a note gets a flat, 0 to 3",
      [](TSheetOptions& o, const QString& v) { return Level(v, o.RandomDescend); });
  // A single unknown item refuses the whole list. Repeated items only OR the same bit again, so
  // "2,4,4.,4" allows three values.
  add("--values", "LIST", "allowed note values, e.g. 2,4,4.,8 (2 4 8 16 32 2. 4. 8. 16.)",
      [](TSheetOptions& o, const QString& v) -> QString {
        std::uint32_t types = 0;
        for (const QString& d : v.split(QLatin1Char(','))) {
          const auto bit = LengthBit(d);
          if (!bit) return QStringLiteral("%1 is not a note value a lesson may allow").arg(Quoted(d));
          types |= *bit;
        }
        o.LengthTypes = types;
        return {};
      });
  add("--lines", "N", "score lines, 1 to 10", [](TSheetOptions& o, const QString& v) {
    return IntInRange(v, MinSectV, MaxSectV, o.SectV, QStringLiteral("a number of lines"));
  });
  add("--measures", "N", "measures per line, 1 to 3", [](TSheetOptions& o, const QString& v) {
    return IntInRange(v, MinSectH, MaxSectH, o.SectH, QStringLiteral("a number of measures"));
  });
  add("--key", "K", "key signature: sharps 1 to 7, flats -1 to -7, 0 for C", [](TSheetOptions& o, const QString& v) {
    return IntInRange(v, MinTune, MaxTune, o.Tune, QStringLiteral("a key"));
  });
  add("--notation", "", "numbered notation under the staff", [](TSheetOptions& o, const QString&) {
    o.Notation = true;
    return QString();
  });
  add("--modern", "",
      "engrave the page in the modern style: time signature, beams by the beat, spacing by note "
      "value",
      [](TSheetOptions& o, const QString&) {
        o.Modern = true;
        return QString();
      });
  add("--tab", "",
      "harmonica tablature under every score line: the harmonica of --folder's options, else the "
      "first of the harmonica file",
      [](TSheetOptions& o, const QString&) {
        o.Tab = true;
        return QString();
      });
  add("--harmonica", "NAME", "the harmonica of the tablature, a name of the harmonica file (implies --tab)",
      [](TSheetOptions& o, const QString& v) -> QString {
        if (v.trimmed().isEmpty()) return QStringLiteral("expected a harmonica name");
        o.Harmonica = v;
        o.Tab = true;
        return {};
      });
  // The width is stored only when it is in range, and the error, empty on success, is returned
  // either way.
  add("--width", "PX", "page width in pixels (default 1008)", [](TSheetOptions& o, const QString& v) {
    std::optional<int> width;
    QString error = IntInRange(v, MinSheetWidth, MaxSheetWidth, width, QStringLiteral("a width"));
    if (width) o.Width = *width;
    return error;
  });
  // Read as unsigned 64-bit so values above 32 bits can be seen and refused: "4294967295" is
  // accepted, "4294967296" is not, and neither spaces nor a leading plus sign are allowed.
  add("--seed", "N", "seed of the random score, 0 to 4294967295: the same seed gives the same score",
      [](TSheetOptions& o, const QString& v) -> QString {
        bool ok = false;
        const qulonglong seed = v.toULongLong(&ok);
        if (!ok || seed > 0xFFFFFFFFull || v.trimmed() != v || v.startsWith(QLatin1Char('+')))
          return QStringLiteral("expected a seed from 0 to 4294967295, got %1").arg(Quoted(v));
        o.Seed = static_cast<std::uint32_t>(seed);
        return {};
      });
  add("--tempo", "BPM", "quarters per minute: 40 46 52 56 66 69 88 108 132 152 184 208",
      [](TSheetOptions& o, const QString& v) { return OneOf(v, BeatSpeeds, o.BeatSpeed); });
  add("--voice", "PROGRAM", "voice of the score: 22 harmonica, 0 piano, 40 violin, 25 guitar",
      [](TSheetOptions& o, const QString& v) { return OneOf(v, Timbres, o.Timbre); });
  // --click and --no-click write the same field, and arguments are applied in order, so whichever
  // comes last wins.
  add("--click", "", "the metronome clicks every beat in --midi and --wav", [](TSheetOptions& o, const QString&) {
    o.Click = true;
    return QString();
  });
  add("--no-click", "", "no metronome in --midi and --wav", [](TSheetOptions& o, const QString&) {
    o.Click = false;
    return QString();
  });
  // Only records the request; whether tokens are printed by default is decided by the caller, not
  // here.
  add("--tokens", "", "print the score, one measure per line (the default without --png or --pdf)",
      [](TSheetOptions& o, const QString&) {
        o.Tokens = true;
        return QString();
      });
  add("--png", "FILE", "write the page as a PNG picture", OutputFile(&TSheetOptions::PngFile));
  add("--pdf", "FILE", "write the page as a PDF on A4", OutputFile(&TSheetOptions::PdfFile));
  add("--midi", "FILE", "write the demonstration as a standard MIDI file", OutputFile(&TSheetOptions::MidiFile));
  add("--wav", "FILE", "write the demonstration rendered by the synthesizer as a WAV file",
      OutputFile(&TSheetOptions::WavFile));
  add("--musicxml", "FILE", "write the score as MusicXML for a score editor (FILE.mxl: compressed)",
      OutputFile(&TSheetOptions::MusicXmlFile));
  add("--grade", "FILE", "grade a WAV recording of the score played on a harmonica: one line per note and a summary",
      [](TSheetOptions& o, const QString& v) -> QString {
        if (v.isEmpty()) return QStringLiteral("expected a file name");
        o.GradeFile = v;
        return {};
      });
  add("--count-in", "", "with --grade: the recording starts one measure (the count-in) before the first beat",
      [](TSheetOptions& o, const QString&) {
        o.CountIn = true;
        return QString();
      });
  add("--progress", "",
      "print the learner's progress from --folder's storage/results.dat: one tab-separated line "
      "per written pitch and hole (graded, shares right, in tune and on time, median cents and ms)",
      [](TSheetOptions& o, const QString&) {
        o.Progress = true;
        return QString();
      });
  add("--weak", "",
      "a weak-spot score: the lesson's rules, its pitches chosen more often the more often the "
      "learner missed them (from --folder's storage/results.dat)",
      [](TSheetOptions& o, const QString&) {
        o.Weak = true;
        return QString();
      });
  // --help and --version only set a field; printing and exiting are left to the caller.
  add("--help", "", "show this help", [](TSheetOptions& o, const QString&) {
    o.Help = true;
    return QString();
  });
  add("--version", "", "show the version", [](TSheetOptions& o, const QString&) {
    o.Version = true;
    return QString();
  });
  return flags;
}

// The harmonica of --tab: the one --harmonica names, else the one of the folder's options,
// else the first of the file; the folder's module/harmonica.txt when it has one, else the
// default file. A name of the options that is not usable falls back to the first harmonica
// with a note, as the program drops such a name.
std::shared_ptr<const THarmonica> SheetHarmonica(const TSheetOptions& options, TSheet& sheet, QString& error) {
  // A folder without a harmonica file, or with an empty one, falls back to the default harmonica
  // lines, so names is built from whichever set is used.
  QStringList lines = options.Folder.isEmpty() ? QStringList() : ReadHarmonicaLines(options.Folder);
  if (lines.isEmpty()) WriteDefaultHarmonicas(lines);
  const QStringList names = GetHarmonicaNames(lines);
  // Gives nullptr when the name is not in the lines or when CreateHarmonica gives none.
  const auto build = [&](const QString& name) -> std::shared_ptr<const THarmonica> {
    const std::optional<int> n = FindHarmonica(lines, name);
    if (!n) return nullptr;
    return CreateHarmonica(lines, *n, sheet.Option.chromaticStartc1, {});
  };
  // A harmonica named explicitly is never replaced: failing to build it is an error that lists
  // every name the file has.
  if (options.Harmonica) {
    auto harmonica = build(*options.Harmonica);
    if (!harmonica)
      error = QStringLiteral("--harmonica: no usable harmonica named %1 (there are: %2)")
                  .arg(Quoted(*options.Harmonica), names.join(QStringLiteral(", ")));
    return harmonica;
  }
  // A bad name in option.dat only adds a warning and falls through to the first harmonica.
  if (!sheet.Option.harmonica.isEmpty()) {
    if (auto harmonica = build(sheet.Option.harmonica)) return harmonica;
    sheet.Warnings << QStringLiteral("option.dat: no usable harmonica named %1; the first one is used")
                          .arg(Quoted(sheet.Option.harmonica));
  }
  // With no names at all, or a first harmonica that cannot be built, error is set and nullptr
  // returned; PrepareSheet then stops.
  std::shared_ptr<const THarmonica> first = names.isEmpty() ? nullptr : build(names.first());
  if (!first) error = QStringLiteral("--tab: the first harmonica of the harmonica file is not usable");
  return first;
}

}  // namespace

// The table is built once on the first call; initialising a function-local static is thread-safe
// in C++.
const std::vector<TSheetFlag>& SheetFlags() {
  static const std::vector<TSheetFlag> flags = MakeFlags();
  return flags;
}

QString SheetVersionText() { return QStringLiteral("quibra-sheet %1").arg(QLatin1String(ProgramVersion)); }

QString SheetUsage() {
  QString text = QStringLiteral(
      "usage: quibra-sheet [options]\n"
      "Makes a random practice score from a lesson and prints it or writes it as a picture.\n\n");
  for (const TSheetFlag& flag : SheetFlags()) {
    const QString head = flag.ValueName.isEmpty() ? flag.Name : flag.Name + QLatin1Char(' ') + flag.ValueName;
    // A field width of -18 left-aligns the head padded to 18 characters, so "--lines N" gets nine
    // spaces before its help; a longer head pushes its help further right.
    text += QStringLiteral("  %1  %2\n").arg(head, -18).arg(flag.Help);
  }
  return text;
}

TParsedSheetArguments ParseSheetArguments(const QStringList& arguments) {
  TParsedSheetArguments result;
  for (int i = 0; i < arguments.size(); ++i) {
    QString name = arguments[i];
    std::optional<QString> value;
    // Splits at the first '=' only in arguments that start with "--", so "--lesson=a=b" gives the
    // value "a=b" and a plain "a=b" stays whole and is reported as unknown.
    if (const auto eq = name.indexOf(QLatin1Char('=')); name.startsWith(QLatin1String("--")) && eq > 0) {
      value = name.mid(eq + 1);
      name = name.left(eq);
    }
    const auto& flags = SheetFlags();
    const auto flag = std::find_if(flags.begin(), flags.end(), [&](const TSheetFlag& f) { return f.Name == name; });
    if (flag == flags.end()) {
      result.Error = QStringLiteral("unknown argument %1 (see --help)").arg(Quoted(arguments[i]));
      return result;
    }
    if (flag->ValueName.isEmpty()) {
      if (value) {
        result.Error = QStringLiteral("%1 takes no value").arg(name);
        return result;
      }
      // A switch gets an empty value, so every Apply can be called the same way.
      value = QString();
    } else if (!value) {
      if (i + 1 >= arguments.size()) {
        result.Error = QStringLiteral("%1 needs a value (%2)").arg(name, flag->ValueName);
        return result;
      }
      value = arguments[++i];
    }
    if (const QString error = flag->Apply(result.Options, *value); !error.isEmpty()) {
      result.Error = QStringLiteral("%1: %2").arg(name, error);
      return result;
    }
  }
  const TSheetOptions& o = result.Options;
  // Checks that need the complete set of flags, so they run only after every argument has been
  // applied.
  if (o.CountIn && o.GradeFile.isEmpty()) {
    result.Error = QStringLiteral("--count-in: there is no --grade recording");
    return result;
  }
  // --progress and --weak both read storage/results.dat, so each requires --folder.
  for (const auto& [set, name] : {std::pair{o.Progress, "--progress"}, std::pair{o.Weak, "--weak"}})
    if (set && o.Folder.isEmpty()) {
      result.Error =
          QStringLiteral("%1: there is no --folder whose storage/results.dat to read").arg(QLatin1String(name));
      return result;
    }
  // Two outputs into one file would leave only the last of them.
  const std::pair<const char*, QString> outputs[] = {{"--png", o.PngFile},
                                                     {"--pdf", o.PdfFile},
                                                     {"--midi", o.MidiFile},
                                                     {"--wav", o.WavFile},
                                                     {"--musicxml", o.MusicXmlFile}};
  // Compares every output with each earlier one by absolute path, so "out.png" and "./out.png"
  // collide. The message names the later flag and the earlier one it repeats; the --grade
  // recording is an input and is not in the list.
  for (std::size_t i = 0; i < std::size(outputs); ++i)
    for (std::size_t j = 0; j < i; ++j) {
      const auto& [name, path] = outputs[i];
      if (!path.isEmpty() && !outputs[j].second.isEmpty() &&
          QFileInfo(path).absoluteFilePath() == QFileInfo(outputs[j].second).absoluteFilePath()) {
        result.Error = QStringLiteral("%1: %2 is already the %3 file")
                           .arg(QLatin1String(name), Quoted(path), QLatin1String(outputs[j].first));
        return result;
      }
    }
  return result;
}

// The order matters: defaults, then option.dat, then the lesson, which is checked and repaired.
// Command-line rules go on top of that lesson and must pass a second check without any repair.
// Display options follow, then the generator, which needs the final lesson, measure count and key,
// and last the tablature, which needs the generated notes.
TPreparedSheet PrepareSheet(const TSheetOptions& options) {
  TPreparedSheet result;
  TSheet sheet;
  SetDefaultOptions(sheet.Option, {}, DefaultScreen);

  TLessonInfo lesson = TemporaryLesson();
  if (!options.Folder.isEmpty()) {
    const TTextFile optionFile = ReadTextLines(OptionFilePath(options.Folder));
    // A missing option.dat silently keeps the defaults; each key ReadOptions reports as bad
    // becomes a warning instead of an error.
    if (optionFile.Exists) {
      const QStringList bad = ReadOptions(sheet.Option, optionFile.Lines);
      for (const QString& key : bad)
        sheet.Warnings << QStringLiteral("option.dat: %1 is missing or unreadable; its default is used").arg(key);
    }
    TLessonLibrary library;
    library.Load(options.Folder, TLessonLibrary::TAccess::ReadOnly);
    // Without --lesson the temporary lesson is looked up in the library, so a folder whose library
    // lacks it stops here too.
    const QString name = options.Lesson.value_or(TemporaryLessonName);
    const auto saved = library.ReadLesson(name);
    if (!saved) {
      result.Error = QStringLiteral("--lesson: no lesson named %1 in %2").arg(Quoted(name), library.Path());
      return result;
    }
    lesson = saved->Lesson;
  } else if (options.Lesson && *options.Lesson != TemporaryLessonName) {
    result.Error = QStringLiteral("--lesson: no lesson named %1 without --folder (only the temporary lesson %2)")
                       .arg(Quoted(*options.Lesson), Quoted(TemporaryLessonName));
    return result;
  }

  // The saved lesson is made sound as the program would; repairs are reported, a refusal stops.
  const TLessonCheck saved = CheckLesson(lesson);
  if (saved.Refused()) {
    result.Error = QStringLiteral("the saved lesson cannot be used: %1").arg(saved.Refusal);
    return result;
  }
  sheet.Warnings << saved.Repairs;
  lesson = *saved.Lesson;

  // Only rules actually given replace the lesson's; std::tie assigns both members of each pair.
  if (options.Time) std::tie(lesson.BeatsInSect, lesson.OneBeatLength) = *options.Time;
  if (options.Range) std::tie(lesson.Pitch1, lesson.Pitch2) = *options.Range;
  if (options.PitchSpace) lesson.PitchSpace = *options.PitchSpace;
  if (options.RandomPause) lesson.RandomPause = *options.RandomPause;
  if (options.RandomAscend) lesson.RandomAscend = *options.RandomAscend;
  if (options.RandomDescend) lesson.RandomDescend = *options.RandomDescend;
  if (options.LengthTypes) lesson.LengthTypes = *options.LengthTypes;

  // Rules given on the command line must be a lesson the program accepts as it is.
  const TLessonCheck check = CheckLesson(lesson);
  if (check.Refused()) {
    result.Error = QStringLiteral("the lesson rules are refused: %1").arg(check.Refusal);
    return result;
  }
  // Unlike the saved lesson, any repair here is an error, so rules typed on the command line are
  // never silently changed.
  if (!check.Repairs.isEmpty()) {
    result.Error = QStringLiteral("the lesson rules need a change the lesson dialog would make: %1")
                       .arg(check.Repairs.join(QLatin1Char(' ')));
    return result;
  }
  sheet.Lesson = *check.Lesson;

  if (options.SectV) sheet.Option.sectV = *options.SectV;
  if (options.SectH) sheet.Option.sectH = *options.SectH;
  if (options.Tune) sheet.Option.tune = *options.Tune;
  if (options.Notation) sheet.Option.showNotation = 1;
  // beatMillis is derived from the speed, so both are set together to stay consistent.
  if (options.BeatSpeed) {
    sheet.Option.beatSpeed = *options.BeatSpeed;
    sheet.Option.beatMillis = BeatMillisFor(*options.BeatSpeed);
  }
  if (options.Timbre) sheet.Option.timbre = *options.Timbre;
  // Without --click or --no-click, the metronome setting from option.dat or the defaults is kept.
  if (options.Click) sheet.Option.metronomeEnable = *options.Click;
  sheet.Width = options.Width;
  sheet.Modern = options.Modern;

  // One generated measure per cell of the page: 3 measures per line on 10 lines gives 30 measures.
  const int measures = sheet.Option.sectH * sheet.Option.sectV;
  // With --weak, progress is read as of today; its fault notes become warnings and its weights
  // bias which pitches the generator picks.
  if (options.Weak) {
    sheet.Progress = ReadProgress(options.Folder, QDate::currentDate());
    sheet.Warnings << ProgressFaultNotes(*sheet.Progress);
    sheet.Generator.emplace(sheet.Lesson, measures, sheet.Option.tune, WeakSpotWeights(*sheet.Progress), options.Seed);
  } else {
    sheet.Generator.emplace(sheet.Lesson, measures, sheet.Option.tune, options.Seed);
  }
  if (!sheet.Generator->GetError().isEmpty()) {
    result.Error = QStringLiteral("no score could be made: %1").arg(sheet.Generator->GetError());
    return result;
  }
  // The tablature has entries in note order, matching GetScoreNotes, which WriteSheetTokens relies
  // on when it indexes both by the same i.
  if (options.Tab) {
    QString error;
    sheet.Harmonica = SheetHarmonica(options, sheet, error);
    if (!sheet.Harmonica) {
      result.Error = error;
      return result;
    }
    sheet.Tablature = ScoreTablature(*sheet.Harmonica, sheet.Generator->GetScoreNotes(), sheet.Option.tune);
  }
  result.Sheet = std::move(sheet);
  return result;
}

void WriteSheetTokens(const TSheet& sheet, QTextStream& out) {
  // Prints one measure per line: a note ends its line when its Position equals its Count, or when
  // it is the last note. A note with a tablature symbol is printed as token, colon, symbol.
  const std::vector<TScoreNote>& notes = sheet.Generator->GetScoreNotes();
  for (std::size_t i = 0; i < notes.size(); ++i) {
    out << notes[i].Token;
    if (sheet.Harmonica && i < sheet.Tablature.size() && !sheet.Tablature[i].Symbol.isEmpty())
      out << ':' << sheet.Tablature[i].Symbol;
    const bool last = notes[i].Position == notes[i].Count;
    out << (last || i + 1 == notes.size() ? "\n" : " ");
  }
}

// The tablature symbols are appended in note order; fileName and error go to MusicXmlFileBytes
// unchanged, so the bytes are produced in memory and nothing is written to disk here.
QByteArray SheetMusicXml(const TSheet& sheet, const QString& fileName, QString* error) {
  TMusicXmlScore score = MusicXmlScoreOf(*sheet.Generator, sheet.Lesson.LessonName, sheet.Option.tune,
                                         sheet.Option.beatSpeed, sheet.Option.sectH);
  if (sheet.Harmonica)
    for (const TTabEntry& entry : sheet.Tablature) score.TabSymbols << entry.Symbol;
  return MusicXmlFileBytes(score, fileName, error);
}

// Collects what a demonstration needs: the generator's tokens and meter plus tune, speed, voice
// and click from the options as PrepareSheet left them.
TPerformance SheetPerformance(const TSheet& sheet) {
  TPerformance performance;
  performance.Tokens = sheet.Generator->GetNotes();
  performance.BeatsInSect = sheet.Generator->GetBeatsInSect();
  performance.BeatUnit = sheet.Generator->GetOneBeatLength();
  performance.Tune = sheet.Option.tune;
  performance.BeatSpeed = sheet.Option.beatSpeed;
  performance.Timbre = sheet.Option.timbre;
  performance.Click = sheet.Option.metronomeEnable;
  return performance;
}

namespace {

// The page and, with --tab, the tablature band.
void PaintSheetPage(TCanvas& canvas, const TSheet& sheet, const TPageLayout& layout) {
  // The tablature band is painted only when PrepareSheet chose a harmonica.
  PaintScorePage(canvas, layout, sheet.Generator->GetScoreNotes());
  if (sheet.Harmonica)
    PaintTablature(canvas, layout, sheet.Generator->GetScoreNotes(), sheet.Tablature, sheet.Harmonica->Name());
}

}  // namespace

// The band height is zero without a harmonica, and the style, modern or traditional, gets the
// generator's meter so it can show the time signature and group beams by beat.
TPageLayout SheetLayout(const TSheet& sheet) {
  TPageLayout layout = PageLayoutFromOption(sheet.Option, sheet.Width);
  ComputeStaffRows(layout, sheet.Lesson.Pitch1, sheet.Lesson.Pitch2);
  layout.TablatureBandHeight = sheet.Harmonica ? TablatureBandPixels : 0;
  ApplyScoreStyle(layout, sheet.Modern ? ScoreStyleModern : ScoreStyleTraditional, sheet.Generator->GetBeatsInSect(),
                  sheet.Generator->GetOneBeatLength());
  return layout;
}

QImage RenderSheetImage(const TSheet& sheet) {
  const TPageLayout layout = SheetLayout(sheet);
  // One image row per score line: sectV lines, each LineHeight pixels tall, across PageWidth.
  QImage image(layout.PageWidth, layout.sectV * layout.LineHeight(), QImage::Format_RGB32);
  image.fill(Qt::white);
  TCanvas canvas(image);
  PaintSheetPage(canvas, sheet, layout);
  return image;
}

// Encodes into memory only; the bytes reach disk through WriteSheetOutputs.
QByteArray SheetPng(const TSheet& sheet) {
  const QImage image = RenderSheetImage(sheet);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

namespace {

void SetUpPdf(QPdfWriter& writer) {
  writer.setResolution(PdfResolution);
  writer.setPageLayout(
      QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                  QMarginsF(PdfMarginMillimetres, PdfMarginMillimetres, PdfMarginMillimetres, PdfMarginMillimetres),
                  QPageLayout::Millimeter));
  writer.setCreator(QStringLiteral("quibra-sheet"));
  writer.setTitle(QStringLiteral("Quibra Harmonica"));
}

// Scale from page pixels to PDF device units, and score lines per A4 page.
std::pair<double, int> PdfFit(const QPdfWriter& writer, const TPageLayout& layout) {
  // A4 is 210 mm wide, which leaves 190 mm between the margins, about 8976 units at 1200 per inch.
  // A 1008-pixel page therefore scales by about 8.9. Lines per page is the paint height divided by
  // one scaled line, rounded down, but at least 1, so a line taller than the page still gets a
  // page of its own.
  const QRect paint = writer.pageLayout().paintRectPixels(writer.resolution());
  const double scale = static_cast<double>(paint.width()) / layout.PageWidth;
  const int lines = static_cast<int>(std::floor(paint.height() / (layout.LineHeight() * scale)));
  return {scale, std::max(1, lines)};
}

}  // namespace

// Sets up a writer into a buffer that is never read, only to measure with exactly the same page
// setup SheetPdf uses.
int SheetLinesPerPdfPage(const TSheet& sheet) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  SetUpPdf(writer);
  return PdfFit(writer, SheetLayout(sheet)).second;
}

QByteArray SheetPdf(const TSheet& sheet) {
  const TPageLayout layout = SheetLayout(sheet);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    // The painter and writer live in this block, so they are destroyed and the PDF finished before
    // bytes is returned.
    QPdfWriter writer(&buffer);
    SetUpPdf(writer);
    const auto [scale, linesPerPage] = PdfFit(writer, layout);
    const int lineHeight = layout.LineHeight();
    QPainter painter(&writer);
    for (int first = 0; first < layout.sectV; first += linesPerPage) {
      if (first > 0) writer.newPage();
      const int count = std::min(linesPerPage, layout.sectV - first);
      painter.save();
      painter.scale(scale, scale);
      // Moves the first line of this page to the top, and the clip, in unshifted page pixels,
      // keeps lines of other pages off it.
      painter.translate(0, -first * lineHeight);
      painter.setClipRect(QRect(0, first * lineHeight, layout.PageWidth, count * lineHeight));
      {
        // The canvas gets its own scope so it is gone before painter.restore() undoes the scale,
        // shift and clip.
        TCanvas canvas(painter);
        PaintSheetPage(canvas, sheet, layout);
      }
      painter.restore();
    }
  }
  return bytes;
}

namespace {

// The system's words for the error of the call just made (errno), Qt's when there is none.
QString SystemError(const QFileDevice& file) {
  // Relies on the caller clearing errno just before the failing call; otherwise an older errno
  // could be reported.
  return errno != 0 ? QString::fromLocal8Bit(std::strerror(errno)) : file.errorString();
}

}  // namespace

// Writes in two passes. First every file is written in full to a QSaveFile, and a failure returns
// before any target is touched, since uncommitted QSaveFiles are discarded when destroyed. Only
// then are they committed in order, and a failed commit removes the targets already committed in
// this call.
QString WriteSheetOutputs(const std::vector<TSheetOutput>& outputs) {
  std::vector<std::unique_ptr<QSaveFile>> files;
  for (const TSheetOutput& output : outputs) {
    auto file = std::make_unique<QSaveFile>(output.Path);
    // Unbuffered: a full disk fails the write here, never only in a flush at the commit.
    errno = 0;
    if (!file->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
      return QStringLiteral("cannot write %1: %2").arg(Quoted(output.Path), SystemError(*file));
    errno = 0;
    // A short write or a failed flush counts as a failure, so a file is only kept for commit when
    // all its bytes went out.
    if (file->write(output.Bytes) != output.Bytes.size() || !file->flush())
      return QStringLiteral("cannot write %1: %2").arg(Quoted(output.Path), SystemError(*file));
    files.push_back(std::move(file));
  }
  QStringList written;
  for (const auto& file : files) {
    errno = 0;
    if (!file->commit()) {
      for (const QString& path : written) QFile::remove(path);
      return QStringLiteral("cannot write %1: %2").arg(Quoted(file->fileName()), SystemError(*file));
    }
    written << file->fileName();
  }
  return {};
}

}  // namespace qh
