#include "settings/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace qh {

namespace {
const char* const Encoding = "GB18030";
}

TTextFile DecodeTextLines(const QByteArray& bytes) {
  TTextFile result;
  result.Exists = true;
  // Stateless: a multi-byte sequence cut off at the end of the file is an error, not dropped.
  QStringDecoder decoder(Encoding, QStringConverter::Flag::Stateless);
  const QString text = decoder.decode(bytes);
  result.Damaged = decoder.hasError();

  qsizetype start = 0;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
      result.Lines.append(text.mid(start, i - start));
      if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n')) ++i;
      start = i + 1;
    }
  }
  if (start < n) result.Lines.append(text.mid(start));
  return result;
}

TTextFile ReadTextLines(const QString& path) {
  QFile file(path);
  QByteArray bytes;
  const bool read = file.open(QIODevice::ReadOnly) && (bytes = file.readAll(), file.error() == QFileDevice::NoError);
  if (read) return DecodeTextLines(bytes);
  TTextFile result;
  result.Exists = QFileInfo::exists(path);
  result.Unreadable = result.Damaged = result.Exists;
  return result;
}

QByteArray EncodeTextLines(const QStringList& lines) {
  QStringEncoder encoder(Encoding);
  QByteArray bytes;
  for (const QString& line : lines) {
    bytes += encoder.encode(line);
    bytes += "\r\n";
  }
  return bytes;
}

bool WriteTextLines(const QString& path, const QStringList& lines) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  const QByteArray bytes = EncodeTextLines(lines);
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

bool EndsWithWholeLine(const QString& path) {
  QFile file(path);
  if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) return false;
  const qint64 size = file.size();
  return size == 0 || (size >= 2 && file.seek(size - 2) && file.read(2) == "\r\n");
}

bool AppendTextLines(const QString& path, const QStringList& lines) {
  if (!EndsWithWholeLine(path)) return false;
  QFile file(path);
  if (!file.open(QIODevice::ReadWrite)) return false;
  const qint64 size = file.size();
  const QByteArray bytes = EncodeTextLines(lines);
  if (!file.seek(size)) return false;
  if (file.write(bytes) != bytes.size() || !file.flush()) {
    // Whatever part went out is taken back, so that the file ends on a whole line again.
    file.resize(size);
    return false;
  }
  return true;
}

QString CopyDamagedAside(const QString& path) {
  if (!QFileInfo::exists(path)) return {};
  QString target = path + QStringLiteral(".damaged");
  for (int n = 2; QFileInfo::exists(target); ++n) {
    if (n > 999) return {};
    target = path + QStringLiteral(".damaged.") + QString::number(n);
  }
  return QFile::copy(path, target) ? target : QString();
}

}  // namespace qh
