// Writes the seed corpora of the fuzz targets from the program's own files:
//   fuzz_seeds <corpus folder>
// makes <corpus folder>/<target>/ with option.dat, optionex.dat and lesson.dat as the
// program writes them (first start, and after a few lessons were saved), harmonica.txt as
// written on first start and each of its blocks alone, and the note tokens of the
// demonstration tune.
#include <QDir>
#include <QFile>
#include <QSize>

#include <cstdio>
#include <string>

#include "FuzzSupport.h"
#include "harmonica/HarmonicaHelper.h"
#include "harmonica/ModuleWriter.h"
#include "score/LessonInfo.h"
#include "settings/ExtraOptions.h"
#include "settings/LessonLibrary.h"
#include "settings/Option.h"
#include "settings/TextFile.h"

namespace qh {
namespace {

QString Corpus;

void Seed(const QString& target, const QString& name, const QByteArray& bytes) {
  fuzz::WriteFile(QDir(Corpus).filePath(target + u'/' + name), bytes);
}

// The generator's settings ride on the last six bytes: seed, key, measure count.
QByteArray WithSettings(QByteArray bytes, std::uint32_t seed, int tuneByte, int measureByte) {
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>((seed >> (8 * i)) & 0xFF);
  bytes += static_cast<char>(tuneByte);
  bytes += static_cast<char>(measureByte);
  return bytes;
}

TLessonInfo Lesson(int beats, int beatLength, const char* pitch1, const char* pitch2, int space, int pause, int ascend,
                   int descend, std::uint32_t lengths) {
  TLessonInfo lesson = TemporaryLesson();
  lesson.BeatsInSect = beats;
  lesson.OneBeatLength = beatLength;
  lesson.Pitch1 = QString::fromLatin1(pitch1);
  lesson.Pitch2 = QString::fromLatin1(pitch2);
  lesson.PitchSpace = space;
  lesson.RandomPause = pause;
  lesson.RandomAscend = ascend;
  lesson.RandomDescend = descend;
  lesson.LengthTypes = lengths;
  return lesson;
}

void OptionSeeds() {
  const fuzz::TScratchFolder folder;
  QStringList harmonicas;
  for (const QString& name : GetHarmonicaNames([] {
         QStringList lines;
         WriteDefaultHarmonicas(lines);
         return lines;
       }()))
    harmonicas << name;
  TGlobalOption option;
  LoadOptions(option, folder.Path(), QSize(1920, 1080), harmonicas);  // first start writes the defaults
  Seed("options", "first-start.dat", fuzz::ReadFile(OptionFilePath(folder.Path())));
  TExtraOptions extra;
  LoadExtraOptions(extra, folder.Path());  // first start writes the defaults
  extra.showTablature = 1;
  extra.OtherLines << QStringLiteral("laterOption:5");
  SaveExtraOptions(extra, folder.Path());
  Seed("options", "optionex.dat", fuzz::ReadFile(ExtraOptionFilePath(folder.Path())));

  option.sectH = 1;
  option.sectV = 10;
  option.beatSpeed = 132;
  option.metronomeEnable = false;
  option.trainMode = TTrainMode::Auto2;
  option.tune = -3;
  option.timbre = 40;
  option.harmonica = harmonicas.value(3);
  option.harmonicaView = QStringLiteral("第2把位");
  option.windowState = TWindowState::Maximized;
  option.showNotation = 1;
  option.auto2Pause = 2;
  option.chromaticStartc1 = 1;
  SaveOptions(option, folder.Path());
  Seed("options", "changed.dat", fuzz::ReadFile(OptionFilePath(folder.Path())));
}

void LessonSeeds() {
  const fuzz::TScratchFolder folder;
  TLessonLibrary library;
  library.Load(folder.Path());  // first start: the temporary lesson alone
  const QByteArray firstStart = fuzz::ReadFile(LessonFilePath(folder.Path()));
  Seed("lessons", "first-start.dat", firstStart);
  Seed("generator", "first-start.dat", WithSettings(firstStart, 7, 7, 4));

  library.AddLesson(QStringLiteral("三拍子"),
                    Lesson(3, 4, "c1", "g1", 2, 1, 0, 0, LengthHalf | LengthQuarter | LengthEighth));
  library.AddLesson(QStringLiteral("6/8 附点"),
                    Lesson(6, 8, "a", "e2", 4, 0, 2, 2, LengthQuarter | LengthEighth | LengthDottedQuarter));
  library.AddLesson(QStringLiteral("低音"),
                    Lesson(2, 2, "C", "b", NoPitchSpaceLimit, 3, 3, 3, LengthHalf | LengthQuarter));
  library.ReplaceLesson(TemporaryLessonName,
                        Lesson(3, 8, "b4", "c4", 21, 2, 1, 1,
                               LengthEighth | LengthSixteenth | LengthThirtySecond | LengthDottedSixteenth));
  const QByteArray saved = fuzz::ReadFile(LessonFilePath(folder.Path()));
  Seed("lessons", "saved-lessons.dat", saved);
  Seed("generator", "saved-lessons-c.dat", WithSettings(saved, 1, 7, 8));
  Seed("generator", "saved-lessons-flats.dat", WithSettings(saved, 2, 2, 2));
  Seed("generator", "saved-lessons-sharps.dat", WithSettings(saved, 3, 12, 16));

  library.DeleteLesson(QStringLiteral("三拍子"));
  Seed("lessons", "after-delete.dat", fuzz::ReadFile(LessonFilePath(folder.Path())));
}

void HarmonicaSeeds() {
  QStringList lines;
  WriteDefaultHarmonicas(lines);
  Seed("harmonica", "harmonica.txt", EncodeTextLines(lines));
  // Each block alone: small inputs reach every kind quickly.
  int block = 0;
  for (int i = 0; i < lines.size(); ++i) {
    if (!StartsBlock(lines[i])) continue;
    int end = i + 1;
    while (end < lines.size() && !StartsBlock(lines[end])) ++end;
    Seed("harmonica", QStringLiteral("block-%1.txt").arg(++block), EncodeTextLines(lines.mid(i, end - i)));
  }
}

void TokenSeeds() {
  // The tune of the about box, one token a line, and a few tokens alone.
  const char* tune[] = {"g2,8",  "b2,8.", "a2,16", "d2,4.", "d2,8",  "f2,8.", "d2,16", "g2,4.", "g2,8", "f2,8", "e2,8",
                        "f2,4.", "f2,8",  "e2,8",  "d2,8",  "c2,4.", "d2,16", "c2,16", "b1,8",  "c2,8", "d2,4."};
  QByteArray all;
  for (const char* token : tune) all += QByteArray(token) + '\n';
  Seed("tokens", "about-tune.txt", all);
  const char* singles[] = {"0,4", "+f2,16", "-b1,2", ".e1,32", "C,1", "E1,4.", "C2,2", "b4,8", "c1"};
  int n = 0;
  for (const char* token : singles) Seed("tokens", QStringLiteral("token-%1.txt").arg(++n), QByteArray(token));
}

}  // namespace
}  // namespace qh

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds <corpus folder>\n");
    return 2;
  }
  qh::Corpus = QString::fromLocal8Bit(argv[1]);
  qh::OptionSeeds();
  qh::LessonSeeds();
  qh::HarmonicaSeeds();
  qh::TokenSeeds();
  return 0;
}
