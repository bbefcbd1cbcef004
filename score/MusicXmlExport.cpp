/*
 * Turns a score, taken from the generator or from a TScore, into a MusicXML 3.1 partwise document,
 * and packs it into or unpacks it from a compressed .mxl archive. MusicXmlDocument writes the
 * header and the single part, then one measure element for each run of notes sharing a Measure;
 * the first measure carries the key, the time, the clef and the tempo. NoteMarks works out every
 * stem and beam state beforehand from Beaming, so that WriteNote can write each note alone.
 * MxlArchive builds the zip in memory through libzip, and MusicXmlFromMxl follows the container's
 * rootfile to read a score back out. WriteMusicXmlFile picks plain or zipped output by the file
 * extension and writes through QSaveFile.
 */
#include "score/MusicXmlExport.h"

#include <QCoreApplication>

#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "score/Beaming.h"
#include "score/PubUtil.h"

namespace qh {

namespace {

// Durations are counted in 32nds: eight divisions make a quarter.
constexpr int Divisions = 8;
// The staff step that StaffStepOf results are compared with to choose a stem: below 5, the stem
// points up.
constexpr int MiddleLineStep = 5;
// MusicXML counts octaves from the one of middle C (4); the small octave is 0 here.
constexpr int MusicXmlOctaveOffset = 3;
// Written as the part's midi-program.
constexpr int HarmonicaProgram = 23;  // General MIDI program 23 (1-based): harmonica

const QString ScoreFileName = QStringLiteral("score.musicxml");
// Stored as the archive's first entry, uncompressed.
const QByteArray MxlMimeType = "application/vnd.recordare.musicxml";

// Any denominator outside 1..32 is written as a quarter.
QString TypeName(int denominator) {
  switch (denominator) {
    case 1: return QStringLiteral("whole");
    case 2: return QStringLiteral("half");
    case 4: return QStringLiteral("quarter");
    case 8: return QStringLiteral("eighth");
    case 16: return QStringLiteral("16th");
    case 32: return QStringLiteral("32nd");
    default: return QStringLiteral("quarter");
  }
}

// Any value other than the three signs gives empty element text.
QString AccidentalName(int accidental) {
  switch (accidental) {
    case AccSharp: return QStringLiteral("sharp");
    case AccFlat: return QStringLiteral("flat");
    case AccNatural: return QStringLiteral("natural");
    default: return {};
  }
}

int StepOf(const TScoreNote& note) { return StaffStepOf(note.Pitch); }

// Whether the page shows note i's accidental: where its pitch text first occurs in the measure.
bool ShowsAccidental(const std::vector<TScoreNote>& notes, std::size_t i) {
  const TScoreNote& note = notes[i];
  if (note.IsRest || note.Pitch.Accidental == AccNone) return false;
  // first is the index of the measure's first note (i + 1 - Position), held at 0 when Position
  // exceeds i + 1; note 10 at Position 3 looks back over notes 8 and 9.
  const std::size_t first =
      i + 1 >= static_cast<std::size_t>(note.Position) ? i + 1 - static_cast<std::size_t>(note.Position) : 0;
  for (std::size_t j = first; j < i; ++j)
    if (notes[j].PitchText == note.PitchText) return false;
  return true;
}

struct TNoteMarks {
  bool StemUp = false;
  QStringList Beams;  // per beam level: begin, continue, end, forward hook, backward hook
};

// Stems and beams as the modern page draws them: a group's stems follow its note farthest
// from the middle line, a single note's stem goes up below the middle line.
std::vector<TNoteMarks> NoteMarks(const TMusicXmlScore& score) {
  const std::vector<TScoreNote>& notes = score.Notes;
  // Every sounding note first gets the single-note rule; notes in a group are overwritten below.
  std::vector<TNoteMarks> marks(notes.size());
  for (std::size_t i = 0; i < notes.size(); ++i)
    if (!notes[i].IsRest) marks[i].StemUp = StepOf(notes[i]) < MiddleLineStep;
  for (const TBeamGroup& group : BeamGroups(notes, score.BeatsInSect, score.OneBeatLength)) {
    // farthest starts at -1, so the group's first note is always taken; on a tie the earlier note
    // stays, so steps 3 and 7 keep 3 and turn the stems up.
    int farthest = -1, farthestStep = MiddleLineStep;
    for (int j = group.First; j <= group.Last; ++j) {
      const int step = StepOf(notes[static_cast<std::size_t>(j)]);
      if (std::abs(step - MiddleLineStep) > farthest) {
        farthest = std::abs(step - MiddleLineStep);
        farthestStep = step;
      }
    }
    const auto beamsOf = [&](int j) { return BeamCount(notes[static_cast<std::size_t>(j)]); };
    for (int j = group.First; j <= group.Last; ++j) {
      TNoteMarks& m = marks[static_cast<std::size_t>(j)];
      m.StemUp = farthestStep < MiddleLineStep;
      // For an eighth followed by two sixteenths, level 0 gives begin, continue, end; at level 1
      // the first note has no beam and the others give begin and end. A lone sixteenth between
      // eighths gets a hook: a forward hook when it is first in the group, a backward hook
      // otherwise.
      for (int level = 0; level < beamsOf(j); ++level) {
        const bool left = j > group.First && beamsOf(j - 1) > level;
        const bool right = j < group.Last && beamsOf(j + 1) > level;
        m.Beams << (left && right      ? QStringLiteral("continue")
                    : right            ? QStringLiteral("begin")
                    : left             ? QStringLiteral("end")
                    : j == group.First ? QStringLiteral("forward hook")
                                       : QStringLiteral("backward hook"));
      }
    }
  }
  return marks;
}

void WriteNote(QXmlStreamWriter& xml, const TMusicXmlScore& score, std::size_t i, const TNoteMarks& marks) {
  const TScoreNote& note = score.Notes[i];
  xml.writeStartElement(QStringLiteral("note"));
  if (note.IsRest) {
    xml.writeEmptyElement(QStringLiteral("rest"));
  } else {
    TPitch natural = note.Pitch;
    natural.Accidental = AccNatural;
    // alter is the semitone difference that PitchToMidi reports between the note and its natural
    // form under the same Tune; 0 writes no alter element.
    const int alter = PitchToMidi(note.Pitch, score.Tune) - PitchToMidi(natural, score.Tune);
    xml.writeStartElement(QStringLiteral("pitch"));
    // Letter is written upper-cased as the step.
    xml.writeTextElement(QStringLiteral("step"), QString(QChar::fromLatin1(note.Pitch.Letter)).toUpper());
    if (alter != 0) xml.writeTextElement(QStringLiteral("alter"), QString::number(alter));
    // Octave 1 here is written as MusicXML octave 4.
    xml.writeTextElement(QStringLiteral("octave"), QString::number(note.Pitch.Octave + MusicXmlOctaveOffset));
    xml.writeEndElement();
  }
  // At 8 divisions per quarter, one division is a 32nd, so Length32 is the duration as it stands.
  xml.writeTextElement(QStringLiteral("duration"), QString::number(note.Length32));
  xml.writeTextElement(QStringLiteral("voice"), QStringLiteral("1"));
  xml.writeTextElement(QStringLiteral("type"), TypeName(note.Denominator));
  if (note.Dotted) xml.writeEmptyElement(QStringLiteral("dot"));
  if (ShowsAccidental(score.Notes, i))
    xml.writeTextElement(QStringLiteral("accidental"), AccidentalName(note.Pitch.Accidental));
  // Whole notes (denominator 1) and rests get no stem element.
  if (!note.IsRest && note.Denominator >= 2)
    xml.writeTextElement(QStringLiteral("stem"), marks.StemUp ? QStringLiteral("up") : QStringLiteral("down"));
  // One beam element per level, numbered from 1, in the order NoteMarks built them.
  for (int level = 0; level < marks.Beams.size(); ++level) {
    xml.writeStartElement(QStringLiteral("beam"));
    xml.writeAttribute(QStringLiteral("number"), QString::number(level + 1));
    xml.writeCharacters(marks.Beams[level]);
    xml.writeEndElement();
  }
  // TabSymbols may be shorter than Notes; a note past its end, or with an empty symbol, gets no
  // lyric.
  const QString tab =
      i < static_cast<std::size_t>(score.TabSymbols.size()) ? score.TabSymbols[static_cast<qsizetype>(i)] : QString();
  if (!note.IsRest && !tab.isEmpty()) {
    xml.writeStartElement(QStringLiteral("lyric"));
    xml.writeAttribute(QStringLiteral("number"), QStringLiteral("1"));
    xml.writeTextElement(QStringLiteral("syllabic"), QStringLiteral("single"));
    xml.writeTextElement(QStringLiteral("text"), tab);
    xml.writeEndElement();
  }
  xml.writeEndElement();
}

void WriteFirstAttributes(QXmlStreamWriter& xml, const TMusicXmlScore& score) {
  xml.writeStartElement(QStringLiteral("attributes"));
  xml.writeTextElement(QStringLiteral("divisions"), QString::number(Divisions));
  xml.writeStartElement(QStringLiteral("key"));
  // Tune is written as the fifths count, held to MinTune..MaxTune.
  xml.writeTextElement(QStringLiteral("fifths"), QString::number(std::clamp(score.Tune, MinTune, MaxTune)));
  xml.writeTextElement(QStringLiteral("mode"), QStringLiteral("major"));
  xml.writeEndElement();
  xml.writeStartElement(QStringLiteral("time"));
  xml.writeTextElement(QStringLiteral("beats"), QString::number(score.BeatsInSect));
  xml.writeTextElement(QStringLiteral("beat-type"), QString::number(score.OneBeatLength));
  xml.writeEndElement();
  xml.writeStartElement(QStringLiteral("clef"));
  xml.writeTextElement(QStringLiteral("sign"), QStringLiteral("G"));
  xml.writeTextElement(QStringLiteral("line"), QStringLiteral("2"));
  xml.writeEndElement();
  xml.writeEndElement();

  xml.writeStartElement(QStringLiteral("direction"));
  xml.writeAttribute(QStringLiteral("placement"), QStringLiteral("above"));
  xml.writeStartElement(QStringLiteral("direction-type"));
  xml.writeStartElement(QStringLiteral("metronome"));
  xml.writeTextElement(QStringLiteral("beat-unit"), QStringLiteral("quarter"));
  // The metronome and the sound tempo both use BeatSpeed, with a quarter as the unit.
  xml.writeTextElement(QStringLiteral("per-minute"), QString::number(score.BeatSpeed));
  xml.writeEndElement();
  xml.writeEndElement();
  xml.writeEmptyElement(QStringLiteral("sound"));
  xml.writeAttribute(QStringLiteral("tempo"), QString::number(score.BeatSpeed));
  xml.writeEndElement();
}

}  // namespace

TMusicXmlScore MusicXmlScoreOf(const TNotesGenerator& generator, const QString& title, int tune, int beatSpeed,
                               int measuresPerLine) {
  TMusicXmlScore score;
  score.Title = title;
  score.Notes = generator.GetScoreNotes();
  score.BeatsInSect = generator.GetBeatsInSect();
  score.OneBeatLength = generator.GetOneBeatLength();
  score.Tune = tune;
  score.BeatSpeed = beatSpeed;
  score.MeasuresPerLine = measuresPerLine;
  return score;
}

TMusicXmlScore MusicXmlScoreOf(const TScore& score, int measuresPerLine) {
  TMusicXmlScore xml;
  xml.Title = score.Lesson;
  xml.Notes = score.Notes;
  xml.BeatsInSect = score.BeatsInSect;
  xml.OneBeatLength = score.BeatUnit;
  xml.Tune = score.Tune;
  xml.BeatSpeed = score.BeatSpeed;
  xml.MeasuresPerLine = measuresPerLine;
  return xml;
}

QByteArray MusicXmlDocument(const TMusicXmlScore& score) {
  QByteArray bytes;
  QXmlStreamWriter xml(&bytes);
  xml.setAutoFormatting(true);
  xml.setAutoFormattingIndent(2);
  xml.writeStartDocument(QStringLiteral("1.0"), false);
  xml.writeDTD(
      QStringLiteral("<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 3.1 Partwise//EN\" "
                     "\"http://www.musicxml.org/dtds/partwise.dtd\">"));
  xml.writeStartElement(QStringLiteral("score-partwise"));
  xml.writeAttribute(QStringLiteral("version"), QStringLiteral("3.1"));

  xml.writeStartElement(QStringLiteral("work"));
  xml.writeTextElement(QStringLiteral("work-title"), score.Title);
  xml.writeEndElement();
  xml.writeStartElement(QStringLiteral("identification"));
  xml.writeStartElement(QStringLiteral("encoding"));
  xml.writeTextElement(QStringLiteral("software"), QStringLiteral("Quibra Harmonica"));
  xml.writeEndElement();
  xml.writeEndElement();

  xml.writeStartElement(QStringLiteral("part-list"));
  xml.writeStartElement(QStringLiteral("score-part"));
  xml.writeAttribute(QStringLiteral("id"), QStringLiteral("P1"));
  xml.writeTextElement(QStringLiteral("part-name"), QStringLiteral("Harmonica"));
  xml.writeStartElement(QStringLiteral("score-instrument"));
  xml.writeAttribute(QStringLiteral("id"), QStringLiteral("P1-I1"));
  xml.writeTextElement(QStringLiteral("instrument-name"), QStringLiteral("Harmonica"));
  xml.writeEndElement();
  xml.writeStartElement(QStringLiteral("midi-instrument"));
  xml.writeAttribute(QStringLiteral("id"), QStringLiteral("P1-I1"));
  xml.writeTextElement(QStringLiteral("midi-channel"), QStringLiteral("1"));
  xml.writeTextElement(QStringLiteral("midi-program"), QString::number(HarmonicaProgram));
  xml.writeEndElement();
  xml.writeEndElement();
  xml.writeEndElement();

  xml.writeStartElement(QStringLiteral("part"));
  xml.writeAttribute(QStringLiteral("id"), QStringLiteral("P1"));
  const std::vector<TNoteMarks> marks = NoteMarks(score);
  // At least 1, so the new-system test below never divides by zero.
  const int perLine = std::max(1, score.MeasuresPerLine);
  int open = 0;  // the measure being written
  for (std::size_t i = 0; i < score.Notes.size(); ++i) {
    const TScoreNote& note = score.Notes[i];
    if (note.Measure < 1) continue;  // not in a measure: not part of the page either
    // A measure element closes as soon as the number changes, so the notes of one measure need to
    // be adjacent.
    if (note.Measure != open) {
      if (open > 0) xml.writeEndElement();
      open = note.Measure;
      xml.writeStartElement(QStringLiteral("measure"));
      xml.writeAttribute(QStringLiteral("number"), QString::number(open));
      // With 4 measures per line, measures 5, 9, 13 and so on start a new system.
      if (open > 1 && (open - 1) % perLine == 0) {
        xml.writeEmptyElement(QStringLiteral("print"));
        xml.writeAttribute(QStringLiteral("new-system"), QStringLiteral("yes"));
      }
      // Attributes and tempo are written only when the measure numbered 1 opens, before its first
      // note.
      if (open == 1) WriteFirstAttributes(xml, score);
    }
    WriteNote(xml, score, i, marks[i]);
  }
  // When no note lies in a measure, no measure element is written at all.
  if (open > 0) {
    // The last measure ends the piece with a final bar line.
    xml.writeStartElement(QStringLiteral("barline"));
    xml.writeAttribute(QStringLiteral("location"), QStringLiteral("right"));
    xml.writeTextElement(QStringLiteral("bar-style"), QStringLiteral("light-heavy"));
    xml.writeEndElement();
    xml.writeEndElement();
  }
  xml.writeEndElement();  // part
  xml.writeEndElement();  // score-partwise
  xml.writeEndDocument();
  return bytes;
}

namespace {

// The container points at ScoreFileName, the path MusicXmlFromMxl follows when it reads.
QByteArray ContainerXml() {
  QByteArray bytes;
  QXmlStreamWriter xml(&bytes);
  xml.setAutoFormatting(true);
  xml.writeStartDocument(QStringLiteral("1.0"));
  xml.writeStartElement(QStringLiteral("container"));
  xml.writeStartElement(QStringLiteral("rootfiles"));
  xml.writeEmptyElement(QStringLiteral("rootfile"));
  xml.writeAttribute(QStringLiteral("full-path"), ScoreFileName);
  xml.writeAttribute(QStringLiteral("media-type"), QStringLiteral("application/vnd.recordare.musicxml+xml"));
  xml.writeEndElement();
  xml.writeEndElement();
  xml.writeEndDocument();
  return bytes;
}

// Lets unique_ptr release a libzip source with zip_source_free.
struct TZipSourceFree {
  void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using TZipSource = std::unique_ptr<zip_source_t, TZipSourceFree>;

QString ZipErrorText(zip_error_t* error) { return QString::fromLocal8Bit(zip_error_strerror(error)); }

// Adds a copy of `bytes` under `name`, stored or deflated.
bool AddEntry(zip_t* archive, const char* name, const QByteArray& bytes, bool compress) {
  // libzip frees the copy with the source (freep = 1).
  void* copy = std::malloc(static_cast<std::size_t>(std::max<qsizetype>(bytes.size(), 1)));
  if (!copy) return false;
  std::copy(bytes.begin(), bytes.end(), static_cast<char*>(copy));
  // freep 1 hands the copy to the source; if the source is not made, the copy is still ours to
  // free.
  zip_source_t* source = zip_source_buffer(archive, copy, static_cast<zip_uint64_t>(bytes.size()), 1);
  if (!source) {
    std::free(copy);
    return false;
  }
  // On success the archive owns the source; on failure it is freed here. ZIP_FL_OVERWRITE replaces
  // an entry of the same name.
  const zip_int64_t index = zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
  if (index < 0) {
    zip_source_free(source);
    return false;
  }
  // Compression is set per entry; the mimetype entry is stored.
  return zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE,
                                  0) == 0;
}

}  // namespace

QByteArray MxlArchive(const QByteArray& musicXml, QString* error) {
  const auto fail = [&](const QString& why) {
    if (error) *error = why;
    return QByteArray();
  };
  zip_error_t zipError;
  zip_error_init(&zipError);
  // The memory source receives the finished archive; the unique_ptr frees it on every return path.
  TZipSource memory(zip_source_buffer_create(nullptr, 0, 0, &zipError));
  if (!memory) {
    const QString why = ZipErrorText(&zipError);
    zip_error_fini(&zipError);
    return fail(why);
  }
  // The archive writes back into the memory source when it is closed; keep it for reading.
  zip_source_keep(memory.get());
  zip_t* archive = zip_open_from_source(memory.get(), ZIP_TRUNCATE, &zipError);
  if (!archive) {
    const QString why = ZipErrorText(&zipError);
    zip_error_fini(&zipError);
    return fail(why);
  }
  zip_error_fini(&zipError);
  // Entries are added in this order, so mimetype comes first; && stops at the first one that
  // fails.
  const bool added = AddEntry(archive, "mimetype", MxlMimeType, false) &&
                     AddEntry(archive, "META-INF/container.xml", ContainerXml(), true) &&
                     AddEntry(archive, ScoreFileName.toUtf8().constData(), musicXml, true);
  if (!added) {
    const QString why = QString::fromLocal8Bit(zip_strerror(archive));
    // Discard frees the archive without writing anything into the memory source.
    zip_discard(archive);
    return fail(why);
  }
  // zip_close is the step that writes the whole archive into the memory source.
  if (zip_close(archive) != 0) {
    const QString why = QString::fromLocal8Bit(zip_strerror(archive));
    zip_discard(archive);
    return fail(why);
  }

  QByteArray bytes;
  // The finished archive is read back in 8 KiB chunks until a read returns 0.
  if (zip_source_open(memory.get()) != 0) return fail(ZipErrorText(zip_source_error(memory.get())));
  char buffer[8192];
  for (;;) {
    const zip_int64_t n = zip_source_read(memory.get(), buffer, sizeof buffer);
    if (n < 0) {
      zip_source_close(memory.get());
      return fail(ZipErrorText(zip_source_error(memory.get())));
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<qsizetype>(n));
  }
  zip_source_close(memory.get());
  return bytes;
}

namespace {

// Reads one entry whole, sized by zip_stat; a missing entry, an unknown size or a short read gives
// nothing.
std::optional<QByteArray> ReadEntry(zip_t* archive, const QString& name) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  const QByteArray utf8 = name.toUtf8();
  if (zip_stat(archive, utf8.constData(), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) return std::nullopt;
  zip_file_t* file = zip_fopen(archive, utf8.constData(), 0);
  if (!file) return std::nullopt;
  QByteArray bytes(static_cast<qsizetype>(stat.size), '\0');
  const zip_int64_t n = zip_fread(file, bytes.data(), stat.size);
  zip_fclose(file);
  if (n < 0 || static_cast<zip_uint64_t>(n) != stat.size) return std::nullopt;
  return bytes;
}

}  // namespace

std::optional<QByteArray> MusicXmlFromMxl(const QByteArray& bytes) {
  zip_error_t zipError;
  zip_error_init(&zipError);
  // freep 0: the source reads the caller's bytes without copying them, and the archive is
  // discarded before this function returns.
  zip_source_t* source =
      zip_source_buffer_create(bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &zipError);
  if (!source) {
    zip_error_fini(&zipError);
    return std::nullopt;
  }
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &zipError);
  zip_error_fini(&zipError);
  if (!archive) {
    // A source the archive failed to open is still ours to free; once opened, zip_discard frees it
    // with the archive.
    zip_source_free(source);
    return std::nullopt;
  }
  std::optional<QByteArray> result;
  if (const auto container = ReadEntry(archive, QStringLiteral("META-INF/container.xml"))) {
    QXmlStreamReader xml(*container);
    QString path;
    // Stops at the first rootfile element that carries a non-empty full-path.
    while (!xml.atEnd() && path.isEmpty())
      if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"rootfile")
        path = xml.attributes().value(QStringLiteral("full-path")).toString();
    // A malformed container gives nothing, even when a path was already found.
    if (!path.isEmpty() && !xml.hasError()) result = ReadEntry(archive, path);
  }
  zip_discard(archive);
  return result;
}

QByteArray MusicXmlFileBytes(const TMusicXmlScore& score, const QString& path, QString* error) {
  const QByteArray xml = MusicXmlDocument(score);
  // The extension check ignores case; any other name gets plain MusicXML.
  if (!path.endsWith(QStringLiteral(".mxl"), Qt::CaseInsensitive)) return xml;
  return MxlArchive(xml, error);
}

QString WriteMusicXmlFile(const TMusicXmlScore& score, const QString& path) {
  QString error;
  const QByteArray bytes = MusicXmlFileBytes(score, path, &error);
  // Empty bytes are taken as failure; only MxlArchive fills in error.
  if (bytes.isEmpty()) return QCoreApplication::translate("qh::MusicXml", "无法压缩乐谱文件：%1").arg(error);
  QSaveFile file(path);
  // Unbuffered, so that a failed write is seen here; a commit after it would rename a cut
  // file into place.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(bytes) != bytes.size() || !file.flush()) {
    const QString reason = file.errorString();
    // cancelWriting leaves any existing file at path as it was; commit runs only after every byte
    // has been written and flushed.
    file.cancelWriting();
    return QCoreApplication::translate("qh::MusicXml", "无法写入乐谱文件 %1：%2").arg(path, reason);
  }
  if (!file.commit())
    return QCoreApplication::translate("qh::MusicXml", "无法写入乐谱文件 %1：%2").arg(path, file.errorString());
  return {};
}

}  // namespace qh
