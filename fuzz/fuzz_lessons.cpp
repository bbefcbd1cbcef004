// Fuzz target: the lesson library's load, add, replace and delete on lesson.dat.
//
// The input is the bytes of lesson.dat. The library is loaded from a program folder
// holding them; then each of its lessons (the first block of every name, at most
// MaxNames of them) is deleted, replaced and used to add a new lesson, each time on a
// fresh copy of the loaded library, and finally a chain of such operations runs on one
// library. Properties:
// - loading: the lines are the file's lines (plus the temporary lesson when it was
//   missing); a damaged file that is rewritten is first copied aside byte for byte; the
//   current lesson is sound;
// - an operation changes only its own lesson: read block by block, the library after it
//   is the library before it with that one lesson removed, replaced or appended;
// - what is written is what the library holds, and loading the file again gives the
//   same lines; the library's messages name each lesson as it is.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "score/LessonInfo.h"
#include "settings/LessonLibrary.h"
#include "settings/TextFile.h"

namespace qh {
namespace {

using fuzz::Numbered;

constexpr int MaxNames = 6;

// The library read block by block: every name line in file order with its lesson.
using TSnapshot = std::vector<TLessonInfo>;

TSnapshot Snapshot(const QStringList& lines) {
  TSnapshot lessons;
  for (int i = 0; i < lines.size(); ++i)
    if (IsLessonNameLine(lines[i])) lessons.push_back(ReadLesson(lines, i).Lesson);
  return lessons;
}

QString Describe(const TSnapshot& lessons) {
  QString text;
  for (const TLessonInfo& lesson : lessons) text += "  " + fuzz::LessonText(lesson) + u'\n';
  return text;
}

// The position in the snapshot of the first lesson of that name.
std::optional<std::size_t> FirstOf(const TSnapshot& lessons, const QString& name) {
  for (std::size_t i = 0; i < lessons.size(); ++i)
    if (lessons[i].LessonName == name) return i;
  return std::nullopt;
}

TLessonInfo Named(TLessonInfo lesson, const QString& name) {
  lesson.LessonName = name;
  return lesson;
}

struct TContext {
  QString Folder;
  QString Path;
  QStringList FileLines;  // as decoded from the input
};

// After an operation that reports `result`: the library holds `expected`, read block by
// block, and the file holds the library's lines.
void RequireOutcome(const TContext& context, const TLessonLibrary& library, const QString& operation,
                    TLibraryResult result, TLibraryResult expectedResult, const QStringList& linesBefore,
                    const TSnapshot& expected) {
  const TSnapshot after = Snapshot(library.Lines());
  const auto seen = [&] {
    return "file:\n" + Numbered(context.FileLines) + "library before " + operation + ":\n" + Numbered(linesBefore) +
           "library after:\n" + Numbered(library.Lines()) + "lessons expected:\n" + Describe(expected) +
           "lessons after:\n" + Describe(after) +
           QStringLiteral("result %1, expected %2\n")
               .arg(QString::number(static_cast<int>(result)), QString::number(static_cast<int>(expectedResult)));
  };
  QH_REQUIRE(result == expectedResult, seen());
  if (result != TLibraryResult::Done) {
    QH_REQUIRE(library.Lines() == linesBefore, seen());
    return;
  }
  QH_REQUIRE(after == expected, seen());
  QH_REQUIRE(fuzz::ReadFile(context.Path) == EncodeTextLines(library.Lines()), seen());
  TLessonLibrary reloaded;
  const TLoadLessonsResult load = reloaded.Load(context.Folder);
  QH_REQUIRE(!load.TemporaryCreated && reloaded.Lines() == library.Lines(),
             seen() + "reloaded:\n" + Numbered(reloaded.Lines()));
}

// Deletes, replaces or adds on `library`, checking the outcome; `expected` follows along.
void Delete(const TContext& context, TLessonLibrary& library, TSnapshot& expected, const QString& name) {
  const QStringList before = library.Lines();
  TLibraryResult want = TLibraryResult::Done;
  const std::optional<std::size_t> at = FirstOf(expected, name);
  if (name == TemporaryLessonName) want = TLibraryResult::TemporaryLesson;
  else if (!at) want = TLibraryResult::NotFound;
  const TLibraryResult result = library.DeleteLesson(name);
  if (want == TLibraryResult::Done) expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(*at));
  RequireOutcome(context, library, "deleting [" + name + "]", result, want, before, expected);
}

void Replace(const TContext& context, TLessonLibrary& library, TSnapshot& expected, const QString& name,
             const TLessonInfo& lesson) {
  const QStringList before = library.Lines();
  const std::optional<std::size_t> at = FirstOf(expected, name);
  const TLibraryResult want = at ? TLibraryResult::Done : TLibraryResult::NotFound;
  const TLibraryResult result = library.ReplaceLesson(name, lesson);
  if (at) expected[*at] = Named(lesson, name);
  RequireOutcome(context, library, "replacing [" + name + "]", result, want, before, expected);
}

void Add(const TContext& context, TLessonLibrary& library, TSnapshot& expected, const QString& name,
         const TLessonInfo& lesson) {
  const QStringList before = library.Lines();
  TLibraryResult want = TLibraryResult::Done;
  if (name == TemporaryLessonName) want = TLibraryResult::TemporaryLesson;
  else if (!IsValidLessonName(name)) want = TLibraryResult::BadName;
  else if (FirstOf(expected, name)) want = TLibraryResult::NameTaken;
  const TLibraryResult result = library.AddLesson(name, lesson);
  if (want == TLibraryResult::Done) expected.push_back(Named(lesson, name));
  RequireOutcome(context, library, "adding [" + name + "]", result, want, before, expected);
}

}  // namespace
}  // namespace qh

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qh;
  const QByteArray bytes = fuzz::Bytes(data, size);
  const fuzz::TScratchFolder folder;
  TContext context{folder.Path(), LessonFilePath(folder.Path()), DecodeTextLines(bytes).Lines};
  fuzz::WriteFile(context.Path, bytes);

  TLessonLibrary loaded;
  const TLoadLessonsResult load = loaded.Load(folder.Path());
  const auto seen = [&] { return "file:\n" + Numbered(context.FileLines) + "loaded:\n" + Numbered(loaded.Lines()); };
  QH_REQUIRE(!load.FirstStart && !load.WriteFailed, seen());
  bool cutShort = false;
  for (int i = 0; i < static_cast<int>(context.FileLines.size()); ++i)
    if (IsLessonNameLine(context.FileLines[i]) && LessonBlockSize(context.FileLines, i) < LessonBlockLines)
      cutShort = true;
  if (cutShort) {
    // Blocks cut short are completed and the file written whole at the start that finds them,
    // the damaged file copied aside first.
    for (int i = 0; i < static_cast<int>(loaded.Lines().size()); ++i)
      if (IsLessonNameLine(loaded.Lines()[i]))
        QH_REQUIRE(LessonBlockSize(loaded.Lines(), i) >= LessonBlockLines, seen());
    QH_REQUIRE(!load.DamagedCopy.isEmpty() && fuzz::ReadFile(load.DamagedCopy) == bytes, seen());
    TLessonLibrary again;
    const TLoadLessonsResult reload = again.Load(folder.Path());
    QH_REQUIRE(!reload.TemporaryCreated && again.Lines() == loaded.Lines(), seen());
  } else if (load.TemporaryCreated) {
    QH_REQUIRE(loaded.Lines().mid(0, context.FileLines.size()) == context.FileLines &&
                   loaded.Lines().size() == context.FileLines.size() + 1 + LessonBlockLines,
               seen());
    if (!load.Problems.isEmpty())
      QH_REQUIRE(!load.DamagedCopy.isEmpty() && fuzz::ReadFile(load.DamagedCopy) == bytes, seen());
  } else {
    QH_REQUIRE(loaded.Lines() == context.FileLines && fuzz::ReadFile(context.Path) == bytes, seen());
  }
  const TLessonCheck current = CheckLesson(load.CurrentLesson);
  QH_REQUIRE(current.Lesson && current.Repairs.isEmpty() && *current.Lesson == load.CurrentLesson, seen());

  const TSnapshot initial = Snapshot(loaded.Lines());
  QStringList names;
  for (const TLessonInfo& lesson : initial)
    if (!names.contains(lesson.LessonName) && names.size() < MaxNames) names << lesson.LessonName;

  for (qsizetype i = 0; i < names.size(); ++i) {
    const QString& name = names[i];
    for (TLibraryResult result : {TLibraryResult::Done, TLibraryResult::WriteFailed, TLibraryResult::ReadOnly,
                                  TLibraryResult::NotFound, TLibraryResult::NameTaken, TLibraryResult::BadName})
      QH_REQUIRE(LibraryResultText(result, name).contains(u'“' + name + u'”'),
                 "the message does not name [" + name + "]: " + LibraryResultText(result, name));
    // Another lesson's values, under this lesson's name or a new one.
    const TLessonInfo& other = initial[*FirstOf(initial, names[(i + 1) % names.size()])];
    {
      TLessonLibrary library = loaded;
      TSnapshot expected = initial;
      Delete(context, library, expected, name);
    }
    {
      TLessonLibrary library = loaded;
      TSnapshot expected = initial;
      Replace(context, library, expected, name, other);
    }
    {
      TLessonLibrary library = loaded;
      TSnapshot expected = initial;
      Add(context, library, expected, name + QStringLiteral("·新"), other);
      Add(context, library, expected, name, other);
    }
  }

  // One library through a chain of operations, each lesson's chosen by its name.
  TLessonLibrary library = loaded;
  TSnapshot expected = initial;
  for (qsizetype i = 0; i < names.size(); ++i) {
    const QString& name = names[i];
    const TLessonInfo& other = initial[*FirstOf(initial, names[(i + 1) % names.size()])];
    switch ((name.size() + i) % 3) {
      case 0: Delete(context, library, expected, name); break;
      case 1: Replace(context, library, expected, name, other); break;
      default: Add(context, library, expected, name + QStringLiteral("·") + QString::number(i), other); break;
    }
  }
  return 0;
}
