// The score as a MusicXML file (partwise, version 3.1) that score editors open: title, key,
// time signature, tempo, every note with its written spelling, rests, beams by the beat,
// measures and system breaks as on the page, and the harmonica tab symbols as lyrics.
//
// Plain .musicxml is the XML text; .mxl is the compressed form, a zip archive holding the
// score and META-INF/container.xml, written with libzip. Nothing here knows widgets: the
// window and quibra-sheet call WriteMusicXmlFile with a path and show its error text.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "score/NotesGenerator.h"
#include "score/Score.h"
#include "score/ScoreNote.h"

namespace qh {

struct TMusicXmlScore {
  QString Title;                  // the lesson's name
  std::vector<TScoreNote> Notes;  // placed in measures (as the generator gives them)
  int BeatsInSect = 4;
  int OneBeatLength = 4;
  int Tune = 0;             // the key signature, -7..7
  int BeatSpeed = 88;       // quarters per minute
  int MeasuresPerLine = 3;  // a new system starts after this many measures, as on the page
  // The harmonica tab symbol of every note (empty for none); no lyrics when the list is empty.
  QStringList TabSymbols;
};

// The score of a generator under a title (the lesson's name), in a key, at a tempo (quarters
// per minute), with the page's measures per line; no tab symbols.
TMusicXmlScore MusicXmlScoreOf(const TNotesGenerator& generator, const QString& title, int tune, int beatSpeed,
                               int measuresPerLine);

// The score on show: its lesson's name as the title, its key, tempo and time signature, with
// the page's measures per line; no tab symbols.
TMusicXmlScore MusicXmlScoreOf(const TScore& score, int measuresPerLine);

// The MusicXML text (UTF-8).
QByteArray MusicXmlDocument(const TMusicXmlScore& score);

// The compressed form of a MusicXML text: a zip archive with "mimetype" (stored first),
// META-INF/container.xml and the score as score.musicxml. Empty, with the reason in
// `error`, when libzip fails.
QByteArray MxlArchive(const QByteArray& musicXml, QString* error = nullptr);
// The MusicXML text inside an .mxl archive (the file container.xml names); empty when the
// bytes are not such an archive.
std::optional<QByteArray> MusicXmlFromMxl(const QByteArray& archive);

// The bytes of the file `path` names: the compressed form when the name ends in ".mxl" (any
// case), else the plain text. Empty, with the reason in `error`, when compressing fails.
QByteArray MusicXmlFileBytes(const TMusicXmlScore& score, const QString& path, QString* error = nullptr);

// Writes the score to `path` whole or not at all (MusicXmlFileBytes). An empty text on success, else why not (in
// Chinese, for the window's message box).
QString WriteMusicXmlFile(const TMusicXmlScore& score, const QString& path);

}  // namespace qh
