/*
 * Implements the helpers the fuzz targets share. Fail writes a report to stderr and aborts.
 * TScratchFolder wraps a QTemporaryDir placed under $QH_FUZZ_TMP, or else the system temp folder.
 * Numbered and LessonText build failure texts. WriteFile and ReadFile call Fail whenever the file
 * cannot be opened or written.
 */
#include "FuzzSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

namespace qh::fuzz {

void Fail(const char* file, int line, const char* condition, const QString& detail) {
  std::fprintf(stderr, "\n==== property failed at %s:%d\n  %s\n", file, line, condition);
  // The texts come from the input and may hold any character, a zero byte included.
  const QByteArray text = detail.toUtf8();
  std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stderr);
  std::fputc('\n', stderr);
  // Flushed first, because abort need not flush open streams.
  std::fflush(stderr);
  std::abort();
}

namespace {
QString ScratchTemplate() {
  const QByteArray root = qgetenv("QH_FUZZ_TMP");
  const QString base = root.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(root);
  // QTemporaryDir replaces the XXXXXX with random characters, so each scratch folder gets its own
  // name.
  return QDir(base).filePath(QStringLiteral("qh-fuzz-XXXXXX"));
}
}  // namespace

TScratchFolder::TScratchFolder() : FDir(ScratchTemplate()) {
  // Fail never returns, so FPath is only set for a folder that exists.
  if (!FDir.isValid()) Fail(__FILE__, __LINE__, "FDir.isValid()", QStringLiteral("no scratch folder"));
  FPath = FDir.path();
}

QString Numbered(const QStringList& lines) {
  QString text;
  for (qsizetype i = 0; i < lines.size(); ++i)
    text += QStringLiteral("  %1| %2\n").arg(QString::number(i + 1), lines[i]);
  return text;
}

QString LessonText(const TLessonInfo& l) {
  const auto n = [](auto value) { return QString::number(value); };
  return u'[' + l.LessonName + "] " + n(l.BeatsInSect) + u'/' + n(l.OneBeatLength) + u' ' + l.Pitch1 + ".." + l.Pitch2 +
         " space " + n(l.PitchSpace) + " levels " + n(l.RandomPause) + u' ' + n(l.RandomAscend) + u' ' +
         n(l.RandomDescend) + " lengths " + n(l.LengthTypes);
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  // The mkpath result is not checked; when it fails, the open below fails and reports the path.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  // A short write counts as a failure, just like a failed open.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
    Fail(__FILE__, __LINE__, "WriteFile", path);
}

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) Fail(__FILE__, __LINE__, "ReadFile", path);
  return file.readAll();
}

}  // namespace qh::fuzz
