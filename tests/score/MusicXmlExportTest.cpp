// The MusicXML export: parsed back with an XML reader (a well-formed document), its notes
// read back into tokens equal the score's, its measures, key, time, tempo, beams, system
// breaks and lyrics as the page has them; the .mxl archive and the file writer.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <map>

#include "score/Beaming.h"
#include "score/LessonInfo.h"
#include "score/MusicXmlExport.h"
#include "score/NotesGenerator.h"

using namespace qh;

namespace {

// What the reader gathers from a document.
struct TReadBack {
  // Each holds the text of the last element of its name met anywhere in the document, because a
  // later one overwrites an earlier one; each stays empty when its element is absent.
  QString Version, Title, Fifths, Beats, BeatType, Divisions, PerMinute;
  QStringList Tokens;     // rebuilt from pitch, accidental, type and dot
  std::vector<int> Midi;  // from step, alter and octave (0 for a rest)
  // The duration element of each note as an integer; QString::toInt gives 0 when the element is
  // missing or not a number.
  std::vector<int> Durations;
  // The number attribute of the measure the note sits in, or 0 for a note met before any measure.
  std::vector<int> MeasureOfNote;
  QStringList Beams;  // the first beam level of every note ("" when none)
  QStringList Lyrics;
  std::vector<int> NewSystems;  // measures that start a system
  // Counts the measure elements met, whatever numbers they carry.
  int Measures = 0;
  // Empty unless the reader stopped on malformed XML; tests assert on it before trusting the other
  // fields.
  QString Error;
};

// Semitones above C for a step letter; map::at throws std::out_of_range for any other text, which
// gtest reports as a failure rather than as a wrong pitch.
int StepSemitone(QChar step) {
  static const std::map<QChar, int> semitones = {{u'C', 0}, {u'D', 2}, {u'E', 4}, {u'F', 5},
                                                 {u'G', 7}, {u'A', 9}, {u'B', 11}};
  return semitones.at(step);
}

// Rebuilds the duration half of a token from a type name and a dot, e.g. "eighth" with a dot gives
// "8."; an empty or unknown type throws from at().
QString DurationText(const QString& type, bool dot) {
  static const std::map<QString, QString> names = {{"whole", "1"},  {"half", "2"},  {"quarter", "4"},
                                                   {"eighth", "8"}, {"16th", "16"}, {"32nd", "32"}};
  return names.at(type) + (dot ? "." : "");
}

// One forward pass over the document. readElementText consumes up to its element's end tag, so the
// note end tag is the only EndElement acted on here. The per-note fields collect between a note
// start and that end, where the token is built.
TReadBack ReadBack(const QByteArray& bytes) {
  TReadBack r;
  QXmlStreamReader xml(bytes);
  // Number of the measure being read, taken from its number attribute.
  int measure = 0;
  // The accidental carried to the end of the measure, by written letter and octave.
  std::map<QString, QString> carried;
  // Fields of the note being read, all reset when the next note starts so nothing leaks from the
  // note before it.
  QString step, alter, octave, type, accidental, beam, lyric;
  bool rest = false, dot = false, inNote = false;
  int duration = 0;
  while (!xml.atEnd()) {
    const auto token = xml.readNext();
    const QStringView name = xml.name();
    if (token == QXmlStreamReader::StartElement) {
      if (name == u"score-partwise") r.Version = xml.attributes().value("version").toString();
      else if (name == u"work-title") r.Title = xml.readElementText();
      else if (name == u"fifths") r.Fifths = xml.readElementText();
      else if (name == u"beats") r.Beats = xml.readElementText();
      else if (name == u"beat-type") r.BeatType = xml.readElementText();
      else if (name == u"divisions") r.Divisions = xml.readElementText();
      else if (name == u"per-minute") r.PerMinute = xml.readElementText();
      else if (name == u"measure") {
        // toInt gives 0 when the attribute is missing.
        measure = xml.attributes().value("number").toInt();
        ++r.Measures;
        // An accidental holds only to the bar line, so signs seen in the previous measure must not
        // be inherited here.
        carried.clear();
      } else if (name == u"print" && xml.attributes().value("new-system") == u"yes") {
        // Records the enclosing measure's number, so a print element counts against whichever
        // measure start tag came before it.
        r.NewSystems.push_back(measure);
      } else if (name == u"note") {
        // Pitch, duration and lyric elements are only taken while inside a note, so same-named
        // elements elsewhere are ignored.
        inNote = true;
        rest = dot = false;
        step = alter = octave = type = accidental = beam = lyric = QString();
        duration = 0;
      } else if (inNote && name == u"rest") rest = true;
      else if (inNote && name == u"step") step = xml.readElementText();
      else if (inNote && name == u"alter") alter = xml.readElementText();
      else if (inNote && name == u"octave") octave = xml.readElementText();
      else if (inNote && name == u"duration") duration = xml.readElementText().toInt();
      else if (inNote && name == u"type") type = xml.readElementText();
      else if (inNote && name == u"dot") dot = true;
      else if (inNote && name == u"accidental") accidental = xml.readElementText();
      else if (inNote && name == u"beam" && xml.attributes().value("number") == u"1") beam = xml.readElementText();
      else if (inNote && name == u"text") lyric = xml.readElementText();
    } else if (token == QXmlStreamReader::EndElement && name == u"note") {
      inNote = false;
      // A rest reads back as pitch "0" and MIDI 0.
      QString pitch = QStringLiteral("0");
      int midi = 0;
      if (!rest) {
        // MusicXML octave 3 becomes the unnumbered letter; e.g. step C at octave 5 gives oct 2,
        // the letter "c2" and MIDI 12 * 6 + 0 = 72.
        const int oct = octave.toInt() - 3;
        const QString letter = step.toLower();
        // Carried signs are kept per written letter and octave, so c2 and c1 never share one.
        const QString key = letter + octave;
        QString sign;
        if (!accidental.isEmpty()) {
          // Maps the written accidental to the token's sign: sharp "+", flat "-", natural "."; any
          // other accidental name yields "?", which then shows in the token comparison.
          sign = accidental == "sharp" ? "+" : accidental == "flat" ? "-" : accidental == "natural" ? "." : "?";
          carried[key] = sign;
        } else if (carried.count(key)) {
          // The export writes a repeated accidental only once per measure, while the score's
          // tokens keep the sign on every later note, so an unmarked note takes the earlier sign
          // to match them.
          sign = carried[key];
        }
        pitch = sign + letter + (oct == 0 ? QString() : QString::number(oct));
        // alter is the sounding alteration, so an unmarked note on a letter the key alters still
        // counts the key's sharp or flat; a missing alter reads as 0.
        midi = 12 * (oct + 4) + StepSemitone(step[0].toUpper()) + alter.toInt();
      }
      // E.g. a sharp C at octave 5 typed as a dotted quarter reads back as "+c2,4.".
      r.Tokens << pitch + "," + DurationText(type, dot);
      r.Midi.push_back(midi);
      r.Durations.push_back(duration);
      r.MeasureOfNote.push_back(measure);
      r.Beams << beam;
      r.Lyrics << lyric;
    }
  }
  // After a parse error the fields hold only what was read before it; Error tells the tests not to
  // trust them.
  if (xml.hasError()) r.Error = xml.errorString();
  return r;
}

// The title mixes non-ASCII text with <, & and quotes, so a well-formed read-back with an equal
// Title shows they were escaped; 108 is the tempo checked as PerMinute.
TMusicXmlScore ScoreOf(const TNotesGenerator& generator, int tune, int sectH) {
  return MusicXmlScoreOf(generator, QStringLiteral("音阶练习 <1> & \"2\""), tune, 108, sectH);
}

// Six time signatures times four keys make 24 scores, each with its own seed from index 1 to 24.
TEST(MusicXmlExport, NotesReadBackEqualTheScoreTokens) {
  const std::pair<int, int> times[] = {{2, 2}, {2, 4}, {3, 4}, {4, 4}, {3, 8}, {6, 8}};
  int index = 0;
  for (const auto& [beats, unit] : times)
    for (const int tune : {0, 1, -3, 6}) {
      ++index;
      TLessonInfo lesson = TemporaryLesson();
      lesson.BeatsInSect = beats;
      lesson.OneBeatLength = unit;
      lesson.Pitch1 = QStringLiteral("a");
      lesson.Pitch2 = QStringLiteral("c3");
      lesson.LengthTypes = LengthValueBits;
      lesson.RandomPause = 2;
      lesson.RandomAscend = 3;
      lesson.RandomDescend = 3;
      // Dereferencing assumes CheckLesson accepts this lesson; the lesson it returns may carry
      // repairs.
      const TLessonInfo sound = *CheckLesson(lesson).Lesson;
      // sectH runs 2, 3, 1, 2, … as index goes 1, 2, 3, 4, …, giving scores of 8, 12 or 4 measures
      // with sectH measures to a system.
      const int sectH = 1 + index % 3;
      const TNotesGenerator generator(sound, sectH * 4, tune, static_cast<std::uint32_t>(index));
      SCOPED_TRACE(testing::Message() << beats << "/" << unit << " key " << tune);
      const TMusicXmlScore score = ScoreOf(generator, tune, sectH);
      const TReadBack r = ReadBack(MusicXmlDocument(score));
      ASSERT_TRUE(r.Error.isEmpty()) << r.Error.toStdString();
      EXPECT_EQ(r.Version, "3.1");
      EXPECT_EQ(r.Title, score.Title);
      EXPECT_EQ(r.Fifths, QString::number(tune));
      EXPECT_EQ(r.Beats, QString::number(beats));
      EXPECT_EQ(r.BeatType, QString::number(unit));
      // With 8 divisions per quarter, one division is a thirty-second, which is why Durations
      // compare directly with Length32 below.
      EXPECT_EQ(r.Divisions, "8");
      EXPECT_EQ(r.PerMinute, "108");
      // Pitch, carried sign, type and dot must read back into exactly the generator's tokens.
      EXPECT_EQ(r.Tokens, generator.GetNotes());
      ASSERT_EQ(r.Midi.size(), score.Notes.size());
      EXPECT_EQ(r.Measures, sectH * 4);
      std::vector<int> expectedSystems;
      // Every system after the first starts with a new-system print; e.g. sectH 3 over 12 measures
      // expects 4, 7 and 10.
      for (int m = 1 + sectH; m <= sectH * 4; m += sectH) expectedSystems.push_back(m);
      EXPECT_EQ(r.NewSystems, expectedSystems);
      std::map<int, int> measureLength;
      for (std::size_t i = 0; i < score.Notes.size(); ++i) {
        const TScoreNote& note = score.Notes[i];
        EXPECT_EQ(r.Midi[i], note.IsRest ? 0 : PitchToMidi(note.Pitch, tune)) << note.Token.toStdString();
        EXPECT_EQ(r.Durations[i], note.Length32);
        EXPECT_EQ(r.MeasureOfNote[i], note.Measure);
        measureLength[r.MeasureOfNote[i]] += r.Durations[i];
      }
      // Summed durations per measure must equal the full measure length, so no measure in the
      // document is short or overfull.
      for (const auto& [m, length] : measureLength) EXPECT_EQ(length, MeasureLength(beats, unit)) << m;
      // Beams: every group begins on its first note and ends on its last, nothing else is beamed.
      QStringList expectedBeams;
      for (std::size_t i = 0; i < score.Notes.size(); ++i) expectedBeams << QString();
      // Expected beam per note: a group's first note "begin", its last "end", those between
      // "continue"; every other note stays empty.
      for (const TBeamGroup& g : BeamGroups(score.Notes, beats, unit))
        for (int j = g.First; j <= g.Last; ++j)
          expectedBeams[j] = j == g.First ? "begin" : j == g.Last ? "end" : "continue";
      EXPECT_EQ(r.Beams, expectedBeams);
    }
}

// Tab symbols land one for one as lyric text under the notes, the rest included. An empty symbol
// and an absent list both read back as "", because ReadBack clears the lyric at each note.
TEST(MusicXmlExport, TabSymbolsBecomeLyricsUnderTheirNotes) {
  TMusicXmlScore score;
  score.Notes = *ParseScoreNotes({"c1,4", "0,4", "e1,4", "g1,4"}, 32);
  score.TabSymbols = {"4", "", "-4", "×"};
  const TReadBack r = ReadBack(MusicXmlDocument(score));
  EXPECT_EQ(r.Lyrics, QStringList({"4", "", "-4", "×"}));
  score.TabSymbols.clear();
  EXPECT_EQ(ReadBack(MusicXmlDocument(score)).Lyrics, QStringList({"", "", "", ""}));
}

// An accidental is written exactly where the page draws one: a repeated pitch text in the
// same measure has none, a new measure shows it again.
TEST(MusicXmlExport, AccidentalsStandWhereThePageShowsThem) {
  TMusicXmlScore score;
  score.Tune = 1;
  // Four quarters fill the first measure, so the second +c2 repeats a sign already shown and gets
  // none, while +c2,2 opens measure two and shows it again; the plain f2 after the natural is
  // written without an accidental.
  score.Notes = *ParseScoreNotes({"+c2,4", "+c2,4", ".f2,4", "f2,4", "+c2,2", "-b1,2"}, 32);
  const QByteArray xml = MusicXmlDocument(score);
  QXmlStreamReader reader(xml);
  QStringList accidentals;
  QStringList alters;
  QString current, alter;
  while (!reader.atEnd()) {
    reader.readNext();
    // "-" marks a note with no accidental or no alter element, so an absent element can be
    // compared in the lists.
    if (reader.isStartElement() && reader.name() == u"note") current = alter = "-";
    if (reader.isStartElement() && reader.name() == u"accidental") current = reader.readElementText();
    if (reader.isStartElement() && reader.name() == u"alter") alter = reader.readElementText();
    if (reader.isEndElement() && reader.name() == u"note") {
      accidentals << current;
      alters << alter;
    }
  }
  EXPECT_EQ(accidentals, QStringList({"sharp", "-", "natural", "-", "sharp", "flat"}));
  // f2 in G sounds f sharp; the natural has no alteration.
  EXPECT_EQ(alters, QStringList({"1", "1", "-", "1", "1", "-1"}));
}

TEST(MusicXmlExport, MxlArchiveHoldsTheScoreAfterAStoredMimetype) {
  TMusicXmlScore score;
  score.Notes = *ParseScoreNotes({"c1,8", "d1,8", "e1,4", "f1,2"}, 32);
  const QByteArray xml = MusicXmlDocument(score);
  QString error;
  // MxlArchive reports a failure through error and an empty result.
  const QByteArray archive = MxlArchive(xml, &error);
  ASSERT_FALSE(archive.isEmpty()) << error.toStdString();
  // A zip whose first entry is "mimetype", stored, its content right after the local header.
  EXPECT_TRUE(archive.startsWith("PK\x03\x04"));
  // A zip local file header has 30 bytes before the file name, so the 8-byte name sits at 30; with
  // no extra field and no compression, the content starts at 38.
  EXPECT_EQ(archive.mid(30, 8), "mimetype");
  EXPECT_EQ(archive.mid(38, 34), "application/vnd.recordare.musicxml");
  // Unpacking gives back the exact document bytes, while plain XML and half an archive are both
  // refused with nullopt.
  EXPECT_EQ(MusicXmlFromMxl(archive), xml);
  EXPECT_FALSE(MusicXmlFromMxl(xml).has_value());
  EXPECT_FALSE(MusicXmlFromMxl(archive.left(archive.size() / 2)).has_value());
}

TEST(MusicXmlExport, WritesPlainOrCompressedByTheFileName) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TMusicXmlScore score;
  score.Notes = *ParseScoreNotes({"g1,2", "a1,2"}, 32);
  const QByteArray xml = MusicXmlDocument(score);
  const auto read = [](const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  // The upper-case extension checks that the choice of format ignores case.
  const QString plain = dir.filePath("a.musicxml"), packed = dir.filePath("b.MXL");
  // An empty string means success.
  EXPECT_EQ(WriteMusicXmlFile(score, plain), QString());
  EXPECT_EQ(ReadBack(read(plain)).Tokens, QStringList({"g1,2", "a1,2"}));
  EXPECT_EQ(WriteMusicXmlFile(score, packed), QString());
  const auto inside = MusicXmlFromMxl(read(packed));
  ASSERT_TRUE(inside.has_value());
  EXPECT_EQ(ReadBack(*inside).Tokens, QStringList({"g1,2", "a1,2"}));
  // A folder that does not exist: an error text, no file.
  const QString missing = dir.filePath("no/such/folder/c.musicxml");
  EXPECT_FALSE(WriteMusicXmlFile(score, missing).isEmpty());
  EXPECT_FALSE(QFile::exists(missing));
}

}  // namespace
