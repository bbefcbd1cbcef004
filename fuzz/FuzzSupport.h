// What the fuzz targets share: the check that turns a wrong result into a finding,
// a scratch program folder, and the text helpers.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <functional>

#include "score/LessonInfo.h"

namespace qh::fuzz {

// What a failed property reports, made only when it fails (the texts can be long).
using TDetail = std::function<QString()>;

// Reports a property that does not hold and aborts, so that libFuzzer keeps the input.
[[noreturn]] void Fail(const char* file, int line, const char* condition, const QString& detail);

// A program folder of its own for one input, removed afterwards. It lies under
// $QH_FUZZ_TMP when that is set (scripts/fuzz.sh points it at a memory file system).
class TScratchFolder {
 public:
  TScratchFolder();
  const QString& Path() const { return FPath; }

 private:
  QTemporaryDir FDir;
  QString FPath;
};

// The input as bytes (no copy is kept beyond the call).
inline QByteArray Bytes(const std::uint8_t* data, std::size_t size) {
  return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// A list of texts for a failure message, one per line, numbered.
QString Numbered(const QStringList& lines);

// A lesson's values on one line, for a failure message (put together piece by piece: the
// name may hold anything, "%1" included).
QString LessonText(const TLessonInfo& lesson);

// Writes bytes to a file, creating its folder; aborts when that fails (the harness, not
// the program, is at fault then).
void WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);

}  // namespace qh::fuzz

// The condition must hold for every input; `detail` (a QString expression) says what was seen.
#define QH_REQUIRE(condition, detail)                                             \
  do {                                                                            \
    if (!(condition)) ::qh::fuzz::Fail(__FILE__, __LINE__, #condition, (detail)); \
  } while (false)
