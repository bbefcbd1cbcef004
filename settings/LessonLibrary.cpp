/*
 * Keeps the lesson library as a list of text lines, in which each lesson is a block found by its
 * name line and read field by field by its position in the block. The free functions work on any
 * QStringList: LessonBlockSize bounds a block, ReadLesson and WriteLesson read and replace it, and
 * LessonDamage turns what is wrong into sentences. TLessonLibrary holds the lines of one file with
 * its path and access. Load fills the lines, and AddLesson, ReplaceLesson, DeleteLesson and a
 * LoadTemporaryLesson that adds the lesson edit FLines in memory and then call Save, which copies
 * a damaged file aside before its first rewrite. Calls that shift blocks first complete short
 * blocks, so that lines after a short block never join it.
 */
#include "settings/LessonLibrary.h"

#include <QCoreApplication>

#include <QDir>
#include <QFileInfo>

#include "score/PubUtil.h"
#include "settings/TextFile.h"

namespace qh {

namespace {

// Positions of the lines of a block, counted from its name line.
enum TLessonLine {
  // Each value indexes LessonKeys and is compared with the block's real size: a position at or
  // past that size is a missing line.
  LineName,
  LineBeatsInSect,
  LineOneBeatLength,
  LinePitch1,
  LinePitch2,
  LinePitchSpace,
  LineRandomPause,
  LineRandomAscend,
  LineRandomDescend,
  LineLengthTypes,
};

// Blank and control characters only, by the same rule by which values are trimmed.
bool IsEmptyLine(QStringView line) { return ValueAfterKey(line, {}).isEmpty(); }

}  // namespace

QString LessonFilePath(const QString& programFolder) {
  return QDir(programFolder).filePath(QStringLiteral("storage/lesson.dat"));
}

// The line is not trimmed, so a name line with a leading blank is not a block start and is carried
// along as an ordinary line.
bool IsLessonNameLine(QStringView line) { return line.startsWith(LessonKeys[LineName]); }

// Only the first block of a name is ever found; a later block with the same name cannot be reached
// by name.
std::optional<int> FindLesson(const QStringList& lines, const QString& name) {
  for (int i = 0; i < lines.size(); ++i)
    if (IsLessonNameLine(lines[i]) && ValueAfterKey(lines[i], LessonKeys[LineName]) == name) return i;
  return std::nullopt;
}

// A name used by several blocks is listed once per block.
QStringList GetLessonNames(const QStringList& lines) {
  QStringList names;
  for (const QString& line : lines)
    if (IsLessonNameLine(line)) {
      const QString name = ValueAfterKey(line, LessonKeys[LineName]);
      if (name != TemporaryLessonName) names << name;
    }
  return names;
}

int LessonBlockSize(const QStringList& lines, int index) {
  if (index < 0 || index >= lines.size()) return 0;
  int size = 1;
  // The cap at LessonBlockLines means lines after a full block never count as part of it.
  while (size < LessonBlockLines && index + size < lines.size()) {
    const QString& line = lines[index + size];
    if (IsLessonNameLine(line)) break;
    const bool separatesNextBlock =
        IsEmptyLine(line) && index + size + 1 < lines.size() && IsLessonNameLine(lines[index + size + 1]);
    if (separatesNextBlock) break;
    ++size;
  }
  return size;
}

TReadLesson ReadLesson(const QStringList& lines, int index) {
  TReadLesson read;
  // Starting from the temporary lesson's creation values lets a missing or unreadable field keep
  // them.
  read.Lesson = TemporaryLesson();
  TLessonInfo& lesson = read.Lesson;
  const int size = LessonBlockSize(lines, index);
  read.CutShort = size < LessonBlockLines;

  // The value of the block's line at `position`; empty when the block has no such line.
  auto value = [&](int position) -> std::optional<QString> {
    // A missing text line is listed in BadFields as well, although readText leaves its field
    // unchanged.
    if (position >= size) {
      read.BadFields << LessonKeys[position];
      return std::nullopt;
    }
    return ValueAfterKey(lines[index + position], LessonKeys[position]);
  };
  auto readInt = [&](int position, int& field) {
    const std::optional<QString> text = value(position);
    if (!text) return;
    bool ok = false;
    // An empty value fails toInt, so a blank numeric field counts as bad and keeps its creation
    // value.
    const int number = text->toInt(&ok, 10);
    if (ok) field = number;
    else read.BadFields << LessonKeys[position];
  };
  auto readText = [&](int position, QString& field) {
    if (const std::optional<QString> text = value(position)) field = *text;
  };

  readText(LineName, lesson.LessonName);
  readInt(LineBeatsInSect, lesson.BeatsInSect);
  readInt(LineOneBeatLength, lesson.OneBeatLength);
  readText(LinePitch1, lesson.Pitch1);
  readText(LinePitch2, lesson.Pitch2);
  readInt(LinePitchSpace, lesson.PitchSpace);
  readInt(LineRandomPause, lesson.RandomPause);
  readInt(LineRandomAscend, lesson.RandomAscend);
  readInt(LineRandomDescend, lesson.RandomDescend);
  // Read as unsigned, so a negative number fails and is listed like any other bad value.
  if (const std::optional<QString> text = value(LineLengthTypes)) {
    bool ok = false;
    const uint number = text->toUInt(&ok, 10);
    if (ok) lesson.LengthTypes = number;
    else read.BadFields << LessonKeys[LineLengthTypes];
  }
  // Set even when every field fell back to its creation value.
  lesson.NotSet = false;
  return read;
}

namespace {

// The order must match TLessonLine, since ReadLesson finds each field by position, not by key.
QStringList LessonLines(const TLessonInfo& lesson) {
  return {LessonKeys[LineName] + lesson.LessonName,
          LessonKeys[LineBeatsInSect] + QString::number(lesson.BeatsInSect),
          LessonKeys[LineOneBeatLength] + QString::number(lesson.OneBeatLength),
          LessonKeys[LinePitch1] + lesson.Pitch1,
          LessonKeys[LinePitch2] + lesson.Pitch2,
          LessonKeys[LinePitchSpace] + QString::number(lesson.PitchSpace),
          LessonKeys[LineRandomPause] + QString::number(lesson.RandomPause),
          LessonKeys[LineRandomAscend] + QString::number(lesson.RandomAscend),
          LessonKeys[LineRandomDescend] + QString::number(lesson.RandomDescend),
          LessonKeys[LineLengthTypes] + QString::number(lesson.LengthTypes)};
}

TLessonInfo Named(TLessonInfo lesson, const QString& name) {
  lesson.LessonName = name;
  return lesson;
}

}  // namespace

void AppendLesson(const TLessonInfo& lesson, QStringList& lines) { lines << LessonLines(lesson); }

// An index outside the list changes nothing. The block's size lines are removed and ten inserted,
// so a block of 7 lines grows by 3 and every later line moves down by 3.
void WriteLesson(const TLessonInfo& lesson, QStringList& lines, int index) {
  if (index < 0 || index >= lines.size()) return;
  const int size = LessonBlockSize(lines, index);
  lines.remove(index, size);
  const QStringList block = LessonLines(lesson);
  for (int i = 0; i < block.size(); ++i) lines.insert(index + i, block[i]);
}

// Line numbers in the sentences count from 1 (i + 1). One block can yield several sentences.
QStringList LessonDamage(const QStringList& lines) {
  QStringList damage;
  for (int i = 0; i < lines.size(); ++i) {
    if (!IsLessonNameLine(lines[i])) continue;
    const TReadLesson read = ReadLesson(lines, i);
    const QString& name = read.Lesson.LessonName;
    // A name line on the very first line also counts as lacking its empty line.
    if (i == 0 || !IsEmptyLine(lines[i - 1]))
      damage << QCoreApplication::translate("qh::LessonLibrary", "课程“%1”（第 %2 行）前面没有空行。")
                    .arg(name, QString::number(i + 1));
    if (read.CutShort)
      damage << QCoreApplication::translate("qh::LessonLibrary", "课程“%1”（第 %2 行）只有 %3 行，不足 10 行。")
                    .arg(name, QString::number(i + 1), QString::number(LessonBlockSize(lines, i)));
    const QStringList notNumbers = [&] {
      QStringList keys = read.BadFields;
      keys.removeDuplicates();
      return keys;
    }();
    if (!notNumbers.isEmpty())
      damage << QCoreApplication::translate("qh::LessonLibrary",
                                            "课程“%1”（第 %2 行）缺少或读不出：%3，已按临时课程的初始设定补上。")
                    .arg(name, QString::number(i + 1),
                         notNumbers.join(QCoreApplication::translate("qh::LessonLibrary", "、")));
    // The lesson is checked with the fallback values already in place, so a refusal or repair may
    // come from a creation value.
    const TLessonCheck check = CheckLesson(read.Lesson);
    if (check.Refused()) damage << check.Refusal;
    damage << check.Repairs;
  }
  return damage;
}

bool IsValidLessonName(QStringView name) {
  // Reading trims the name; a line break inside it would split its line.
  return !name.isEmpty() && ValueAfterKey(name, {}) == name && !name.contains(u'\r') && !name.contains(u'\n');
}

QString LibraryResultText(TLibraryResult result, const QString& name) {
  switch (result) {
    case TLibraryResult::Done: return QCoreApplication::translate("qh::LessonLibrary", "课程“%1”已保存。").arg(name);
    case TLibraryResult::WriteFailed:
      return QCoreApplication::translate("qh::LessonLibrary", "课程库文件无法写入，课程“%1”的修改没有保存。").arg(name);
    case TLibraryResult::ReadOnly:
      return QCoreApplication::translate("qh::LessonLibrary", "课程库是只读打开的，课程“%1”没有修改。").arg(name);
    case TLibraryResult::NotFound:
      return QCoreApplication::translate("qh::LessonLibrary", "课程库里没有课程“%1”。").arg(name);
    case TLibraryResult::NameTaken:
      return QCoreApplication::translate("qh::LessonLibrary", "课程“%1”已经存在。").arg(name);
    case TLibraryResult::BadName:
      return QCoreApplication::translate("qh::LessonLibrary", "“%1”不能用作课程名称。").arg(name);
    case TLibraryResult::TemporaryLesson:
      return QCoreApplication::translate("qh::LessonLibrary", "临时设定的课程不能删除，也不能另存为这个名称。");
  }
  // Reached only for a value outside the listed enumerators.
  return {};
}

// ---------------------------------------------------------------- TLessonLibrary

TLoadLessonsResult TLessonLibrary::Load(const QString& programFolder, TAccess access) {
  // Load resets every member, so a second Load starts afresh.
  TLoadLessonsResult result;
  FPath = LessonFilePath(programFolder);
  FAccess = access;
  FLines.clear();
  FDamagedPending = false;
  FDamagedCopy.clear();

  FLastFailure = {};
  // The size is rounded up to whole KB: 600,001 bytes gives (600001 + 1023) / 1024 = 586.
  if (const std::optional<qint64> size = SizeAbove(FPath, MaxLessonFileBytes)) {
    result.TooLarge = true;
    // Forcing read-only makes every later Save answer ReadOnly, so the oversized file is never
    // written.
    FAccess = TAccess::ReadOnly;
    result.Problems << QCoreApplication::translate("qh::LessonLibrary",
                                                   "课程文件有 %1 KB，超过程序读取的上限 %2 "
                                                   "KB，没有读取，也不会被改动；本次只有临时课程，课程的修改不会保存。")
                           .arg(QString::number((*size + 1023) / 1024), QString::number(MaxLessonFileBytes / 1024));
  }
  // An oversized file is never handed to ReadTextLines.
  const TTextFile file = result.TooLarge ? TTextFile{} : ReadTextLines(FPath);
  result.FirstStart = !file.Exists && !result.TooLarge;
  if (file.Exists) {
    FLines = file.Lines;
    if (file.Unreadable) result.Problems << QCoreApplication::translate("qh::LessonLibrary", "课程库文件无法读取。");
    else if (file.Damaged)
      result.Problems << QCoreApplication::translate("qh::LessonLibrary", "课程库文件含有无法解码的字节。");
    result.Problems << LessonDamage(FLines);
    // Any problem, including those LessonDamage reports, makes the first Save copy the file aside
    // before writing.
    FDamagedPending = !result.Problems.isEmpty();
  }

  // A file cut short (a crash or a full disk while another program wrote it) is copied aside
  // and written whole at once: the learner is told once, not at every start, and the copy
  // does not wait for the next change of a lesson.
  const bool cutShort = file.Exists && !file.Unreadable && HasCutShortBlocks();
  // A read-only library keeps its short blocks as found; only the file's state is reported.
  if (cutShort && !IsReadOnly()) CompleteCutShortBlocks();
  // CreateTemporaryLesson does not look at access, so a read-only library gets the lesson in
  // memory only.
  if (!qh::FindLesson(FLines, TemporaryLessonName)) {
    CreateTemporaryLesson();
    result.TemporaryCreated = true;
  }
  if ((result.TemporaryCreated || cutShort) && !IsReadOnly()) {
    // Save itself does the damaged copy, so result.DamagedCopy is read only after it.
    result.WriteFailed = Save() == TLibraryResult::WriteFailed;
    if (result.WriteFailed) result.Failure = FLastFailure;
  }
  result.DamagedCopy = FDamagedCopy;

  // FindLesson cannot come back empty here, because the temporary lesson was found or appended
  // above.
  const TLessonCheck check = CheckLesson(qh::ReadLesson(FLines, *qh::FindLesson(FLines, TemporaryLessonName)).Lesson);
  if (check.Lesson) {
    result.CurrentLesson = *check.Lesson;
  } else {
    result.CurrentLesson = TemporaryLesson();
    // The block in FLines is left as it was; only the returned lesson uses the creation values.
    result.Problems << QCoreApplication::translate("qh::LessonLibrary", "临时设定的课程无法使用，改用它的初始设定。");
  }
  return result;
}

std::optional<TReadLesson> TLessonLibrary::ReadLesson(const QString& name) const {
  const std::optional<int> index = FindLesson(name);
  if (!index) return std::nullopt;
  return qh::ReadLesson(FLines, *index);
}

TLessonLibrary::TTemporaryLesson TLessonLibrary::LoadTemporaryLesson() {
  TTemporaryLesson temporary;
  if (!FindLesson(TemporaryLessonName)) {
    CreateTemporaryLesson();
    temporary.Created = true;
    // On a read-only library Save answers ReadOnly, and Write carries that while the lesson exists
    // in memory only.
    temporary.Write = Save();
  }
  temporary.Lesson = qh::ReadLesson(FLines, *FindLesson(TemporaryLessonName)).Lesson;
  return temporary;
}

TLibraryResult TLessonLibrary::AddLesson(const QString& name, const TLessonInfo& lesson) {
  if (IsReadOnly()) return TLibraryResult::ReadOnly;
  if (name == TemporaryLessonName) return TLibraryResult::TemporaryLesson;
  if (!IsValidLessonName(name)) return TLibraryResult::BadName;
  if (FindLesson(name)) return TLibraryResult::NameTaken;
  // The empty line keeps the new block from running into a blank last field of the block before
  // it.
  FLines << QString();
  AppendLesson(Named(lesson, name), FLines);
  return Save();
}

TLibraryResult TLessonLibrary::ReplaceLesson(const QString& name, const TLessonInfo& lesson) {
  if (IsReadOnly()) return TLibraryResult::ReadOnly;
  if (!FindLesson(name)) return TLibraryResult::NotFound;
  // Completing short blocks may insert lines and shift indexes, so the index is looked up again
  // afterwards.
  CompleteCutShortBlocks();
  const std::optional<int> index = FindLesson(name);
  WriteLesson(Named(lesson, name), FLines, *index);
  return Save();
}

TLibraryResult TLessonLibrary::DeleteLesson(const QString& name) {
  if (IsReadOnly()) return TLibraryResult::ReadOnly;
  if (name == TemporaryLessonName) return TLibraryResult::TemporaryLesson;
  if (!FindLesson(name)) return TLibraryResult::NotFound;
  // Done before the removal: otherwise lines after this block could become the tail of a short
  // block before it.
  CompleteCutShortBlocks();
  const std::optional<int> index = FindLesson(name);
  // The empty line before the block goes with it; a line of anything else (or none, for a
  // block on the first line) belongs to no block and stays. It stays too when the block
  // before ends on an empty line (a blank last field) and the next block begins right after
  // this one: without it, that empty line would stand right before a name line and end the
  // block before one line early.
  int first = *index;
  // end is one past the block's last line, so the range removed below always ends within this
  // block.
  const int end = *index + LessonBlockSize(FLines, *index);
  const bool nameLineFollows = end < FLines.size() && IsLessonNameLine(FLines[end]);
  if (first > 0 && IsEmptyLine(FLines[first - 1]) && !(nameLineFollows && first > 1 && IsEmptyLine(FLines[first - 2])))
    --first;
  FLines.remove(first, end - first);
  return Save();
}

bool TLessonLibrary::HasCutShortBlocks() const {
  for (int i = 0; i < static_cast<int>(FLines.size()); ++i)
    if (IsLessonNameLine(FLines[i]) && LessonBlockSize(FLines, i) < LessonBlockLines) return true;
  return false;
}

void TLessonLibrary::CompleteCutShortBlocks() {
  // From the last block to the first, so that the name lines still to visit keep their places.
  for (int i = static_cast<int>(FLines.size()) - 1; i >= 0; --i)
    if (IsLessonNameLine(FLines[i]) && LessonBlockSize(FLines, i) < LessonBlockLines)
      WriteLesson(qh::ReadLesson(FLines, i).Lesson, FLines, i);
}

void TLessonLibrary::CreateTemporaryLesson() {
  FLines << QString();
  AppendLesson(TemporaryLesson(), FLines);
}

TLibraryResult TLessonLibrary::Save() {
  // The size check comes before the damaged copy, so an oversized result leaves the damaged file
  // uncopied and still pending.
  if (IsReadOnly()) return TLibraryResult::ReadOnly;
  const QByteArray bytes = EncodeTextLines(FLines);
  // The program never writes a library it would refuse to read at the next start.
  if (bytes.size() > MaxLessonFileBytes) {
    FLastFailure = TFileResult{FPath, TFileFault::TooLarge, {}};
    return TLibraryResult::WriteFailed;
  }
  // A damaged file that has gone meanwhile (moved away or deleted) has nothing left to save.
  if (FDamagedPending && QFileInfo::exists(FPath)) {
    FDamagedCopy = CopyDamagedAside(FPath, &FLastFailure);
    // Without the copy the rewrite would lose what the user had: keep the file as it is.
    if (FDamagedCopy.isEmpty()) return TLibraryResult::WriteFailed;
  }
  // Cleared only after a copy was made or the file is gone, so a failed copy is tried again at the
  // next Save.
  FDamagedPending = false;
  FLastFailure = WriteFileBytes(FPath, bytes);
  // A TFileResult that converts to true counts as success; otherwise it is kept for LastFailure.
  return FLastFailure ? TLibraryResult::Done : TLibraryResult::WriteFailed;
}

}  // namespace qh
