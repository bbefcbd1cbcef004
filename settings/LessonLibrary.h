// The lesson library: storage/lesson.dat and the operations on its lines.
//
// The file is a sequence of blocks, each an empty line followed by ten lines, the key
// immediately followed by the value ("LessonName:..." to "LengthTypes:..."). Lines outside
// blocks are carried along unchanged. The temporary lesson lives in the same file under
// the fixed name TemporaryLessonName; it always exists after loading and cannot be deleted.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>

#include "score/LessonInfo.h"
#include "settings/TextFile.h"

namespace qh {

// Lines of a block after its empty line, and their keys in file order.
inline constexpr int LessonBlockLines = 10;
inline const std::array<QString, LessonBlockLines> LessonKeys{
    QStringLiteral("LessonName:"),  QStringLiteral("BeatsInSect:"),  QStringLiteral("OneBeatLength:"),
    QStringLiteral("Pitch1:"),      QStringLiteral("Pitch2:"),       QStringLiteral("PitchSpace:"),
    QStringLiteral("RandomPause:"), QStringLiteral("RandomAscend:"), QStringLiteral("RandomDescend:"),
    QStringLiteral("LengthTypes:")};

// The largest lesson.dat the program reads or writes: 512 KiB, about 3,000 lessons (a lesson
// takes some 170 bytes). A larger file is refused unread and left as it is, so that a stray
// huge file can never keep the window from opening or fill the memory.
inline constexpr qint64 MaxLessonFileBytes = 512 * 1024;

// The path of lesson.dat in a program folder.
QString LessonFilePath(const QString& programFolder);

// ---------------------------------------------------------------- operations on a list of lines

// True for a line whose first 11 characters are exactly "LessonName:" (not trimmed).
bool IsLessonNameLine(QStringView line);

// Index of the name line of the first block whose name equals `name` exactly (the name on
// the line is trimmed of blanks and control characters before comparing).
std::optional<int> FindLesson(const QStringList& lines, const QString& name);

// The names of all blocks except the temporary lesson, in file order.
QStringList GetLessonNames(const QStringList& lines);

// Number of lines the block whose name line is at `index` really has, name line included:
// ten, or fewer when the block is cut short by the end of the list or by the next block
// (its name line, or the empty line right before it).
int LessonBlockSize(const QStringList& lines, int index);

struct TReadLesson {
  TLessonInfo Lesson;     // NotSet false
  QStringList BadFields;  // keys of the fields that were missing or not numbers
  bool CutShort = false;  // the block has fewer than ten lines
};

// Reads the block whose name line is at `index`, each line by its position with
// ValueAfterKey (the key a line carries is not compared). Fields whose line is missing or
// holds no number take the temporary lesson's creation values and are listed in BadFields.
TReadLesson ReadLesson(const QStringList& lines, int index);

// Adds the ten key lines of the lesson at the end (without the empty line before them).
void AppendLesson(const TLessonInfo& lesson, QStringList& lines);

// Replaces the block whose name line is at `index` (its ten lines, or the fewer lines of a
// block cut short, never a line of the next block) with the ten key lines of the lesson.
void WriteLesson(const TLessonInfo& lesson, QStringList& lines, int index);

// One Chinese sentence per damage found in the lines: a block cut short, a field that is
// not a number, a name line without the empty line before it, a lesson that CheckLesson
// would repair or refuse. Empty for a sound library.
QStringList LessonDamage(const QStringList& lines);

// True for a name that survives the file: not empty, no blank or control character at
// either end (reading trims them away), no line break.
bool IsValidLessonName(QStringView name);

// ---------------------------------------------------------------- the library

enum class TLibraryResult {
  Done,             // changed and written
  WriteFailed,      // changed in memory, but lesson.dat could not be written
  ReadOnly,         // the library was loaded read-only; nothing changed
  NotFound,         // no lesson of that name
  NameTaken,        // a lesson of that name exists already
  BadName,          // the name would not survive the file (IsValidLessonName)
  TemporaryLesson,  // the temporary lesson cannot be deleted nor added under its name
};

// A Chinese sentence for the result, naming the lesson.
QString LibraryResultText(TLibraryResult result, const QString& name);

struct TLoadLessonsResult {
  TLessonInfo CurrentLesson;      // the temporary lesson, sound (see TLessonLibrary::Load)
  bool FirstStart = false;        // lesson.dat was missing
  bool TemporaryCreated = false;  // the temporary lesson was missing and was added
  bool WriteFailed = false;       // a needed write of lesson.dat failed
  TFileResult Failure;            // why, when it failed
  bool TooLarge = false;          // lesson.dat is larger than MaxLessonFileBytes: not read,
                                  // the library is read-only with the temporary lesson only
  QStringList Problems;           // what was found damaged or repaired, in Chinese
  QString DamagedCopy;            // where the damaged file was copied before rewriting
};

class TLessonLibrary {
 public:
  enum class TAccess { ReadWrite, ReadOnly };

  // The start-up load. Reads lesson.dat; when the file or the temporary lesson is missing,
  // adds the temporary lesson with its creation values and writes the file. A read-only
  // library never writes or copies anything: the temporary lesson is then added in memory.
  // CurrentLesson is the temporary lesson after CheckLesson; when the check refuses it,
  // the creation values stand in (the file keeps its block until the user replaces it).
  // A damaged file is copied aside once, right before it is first rewritten; a file with
  // blocks cut short is rewritten (the blocks completed) at once, so it is damaged only for
  // the start that finds it so.
  TLoadLessonsResult Load(const QString& programFolder, TAccess access = TAccess::ReadWrite);

  // The lines of the library, exactly as they go to the file.
  const QStringList& Lines() const { return FLines; }
  const QString& Path() const { return FPath; }
  bool IsReadOnly() const { return FAccess == TAccess::ReadOnly; }
  // Where the damaged file was copied, once it was.
  const QString& DamagedCopy() const { return FDamagedCopy; }
  // Why the last write that failed (WriteFailed) failed.
  const TFileResult& LastFailure() const { return FLastFailure; }

  std::optional<int> FindLesson(const QString& name) const { return qh::FindLesson(FLines, name); }
  QStringList GetLessonNames() const { return qh::GetLessonNames(FLines); }
  // The lesson of that name, if there is one.
  std::optional<TReadLesson> ReadLesson(const QString& name) const;

  struct TTemporaryLesson {
    TLessonInfo Lesson;
    bool Created = false;  // it was missing and was added anew
    TLibraryResult Write = TLibraryResult::Done;
  };
  // The temporary lesson as the library holds it; added anew (and written) when missing.
  TTemporaryLesson LoadTemporaryLesson();

  // Adds an empty line and the lesson, named `name`, at the end, and writes the file.
  TLibraryResult AddLesson(const QString& name, const TLessonInfo& lesson);
  // Writes the lesson, named `name`, over the block of that name, and writes the file.
  TLibraryResult ReplaceLesson(const QString& name, const TLessonInfo& lesson);
  // Removes the block of that name and the empty line before it, and writes the file.
  TLibraryResult DeleteLesson(const QString& name);

 private:
  // Adds an empty line and the temporary lesson with its creation values at the end.
  void CreateTemporaryLesson();
  // Writes every block cut short out in full with the values it was read with. A block cut
  // short ends where the next block begins; once that block is deleted or rewritten, the
  // lines after it would otherwise become part of the short block and change its lesson.
  void CompleteCutShortBlocks();
  bool HasCutShortBlocks() const;
  // Writes the lines to lesson.dat, copying a damaged file aside first.
  TLibraryResult Save();

  QStringList FLines;
  QString FPath;
  TAccess FAccess = TAccess::ReadOnly;
  bool FDamagedPending = false;  // damaged on loading and not yet copied aside
  QString FDamagedCopy;
  TFileResult FLastFailure;
};

}  // namespace qh
