#include "settings/TextFile.h"

#include <QCoreApplication>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace qh {

namespace {
const char* const Encoding = "GB18030";
}

namespace {

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// The text of GB18030 bytes, decoded line by line: a line of ASCII bytes only is its own
// text (in GB18030 every multi-byte character starts with a byte of 0x81 or above), and
// only the lines with other bytes go through the decoder. Line ends are never part of a
// multi-byte character, so for sound bytes this is the text the decoder makes of the whole;
// empty when some line does not decode, for the decoder to take the whole file instead
// (and place its replacement characters as it does).
std::optional<QString> DecodeByLines(const QByteArray& bytes) {
  QStringDecoder decoder(Encoding, QStringConverter::Flag::Stateless);
  QString text;
  text.reserve(bytes.size());
  const char* const data = bytes.constData();
  const qsizetype n = bytes.size();
  qsizetype done = 0;  // bytes decoded so far
  for (qsizetype i = 0; i < n; ++i) {
    if (static_cast<unsigned char>(data[i]) < 0x80) continue;
    qsizetype lineStart = i;
    while (lineStart > done && !IsLineEnd(data[lineStart - 1])) --lineStart;
    qsizetype lineEnd = i;
    while (lineEnd < n && !IsLineEnd(data[lineEnd])) ++lineEnd;
    text.append(QLatin1StringView(data + done, lineStart - done));
    text.append(decoder.decode(QByteArrayView(data + lineStart, lineEnd - lineStart)));
    if (decoder.hasError()) return std::nullopt;
    done = lineEnd;
    i = lineEnd;
  }
  text.append(QLatin1StringView(data + done, n - done));
  return text;
}

TWholeTextFile DecodeWholeText(const QByteArray& bytes) {
  TWholeTextFile result;
  result.Exists = true;
  if (std::optional<QString> text = DecodeByLines(bytes)) {
    result.Text = std::move(*text);
    return result;
  }
  // Stateless: a multi-byte sequence cut off at the end of the file is an error, not dropped.
  QStringDecoder decoder(Encoding, QStringConverter::Flag::Stateless);
  result.Text = decoder.decode(bytes);
  result.Damaged = decoder.hasError();
  return result;
}

}  // namespace

TWholeTextFile ReadWholeText(const QString& path) {
  QFile file(path);
  QByteArray bytes;
  const bool read = file.open(QIODevice::ReadOnly) && (bytes = file.readAll(), file.error() == QFileDevice::NoError);
  if (read) return DecodeWholeText(bytes);
  TWholeTextFile result;
  result.Exists = QFileInfo::exists(path);
  result.Unreadable = result.Damaged = result.Exists;
  return result;
}

namespace {

TTextFile SplitLines(const TWholeTextFile& whole) {
  TTextFile result;
  result.Exists = whole.Exists;
  result.Unreadable = whole.Unreadable;
  result.Damaged = whole.Damaged;
  ForEachTextLine(whole.Text, [&result](QStringView line) { result.Lines.append(line.toString()); });
  return result;
}

}  // namespace

TTextFile DecodeTextLines(const QByteArray& bytes) { return SplitLines(DecodeWholeText(bytes)); }

TTextFile ReadTextLines(const QString& path) { return SplitLines(ReadWholeText(path)); }

QByteArray EncodeTextLines(const QStringList& lines) {
  QStringEncoder encoder(Encoding);
  QByteArray bytes;
  for (const QString& line : lines) {
    bytes += encoder.encode(line);
    bytes += "\r\n";
  }
  return bytes;
}

namespace {

// The fault the tests inject (TWriteFaultForTests): bytes a file may take, and the error.
std::mutex FaultLock;
std::optional<qint64> FaultAfterBytes;
int FaultError = 0;

constexpr qint64 WriteChunkBytes = 64 * 1024;

// Writes all bytes to an unbuffered file in chunks; the error number of a failure, else 0.
int WriteAll(QFileDevice& file, const QByteArray& bytes) {
  std::optional<qint64> allowed;
  int injected = 0;
  {
    std::lock_guard lock(FaultLock);
    allowed = FaultAfterBytes;
    injected = FaultError;
  }
  qint64 done = 0;
  while (done < bytes.size()) {
    qint64 chunk = std::min(WriteChunkBytes, bytes.size() - done);
    const bool fails = allowed && done + chunk > *allowed;
    if (fails) chunk = std::max<qint64>(0, *allowed - done);
    if (chunk > 0) {
      errno = 0;
      const qint64 written = file.write(bytes.constData() + done, chunk);
      if (written != chunk) return errno != 0 ? errno : EIO;
      done += written;
    }
    if (fails) return injected;
  }
  return 0;
}

TFileResult Failed(const QString& path, int error, const QString& systemText = {}) {
  TFileResult result;
  result.Path = path;
  result.Fault = FaultOfSystemError(error);
  result.SystemText = systemText.isEmpty() ? QString::fromLocal8Bit(std::strerror(error)) : systemText;
  return result;
}

TFileResult Succeeded(const QString& path) {
  TFileResult result;
  result.Path = path;
  return result;
}

// Makes a completed rename durable: the folder's entry is synchronised too.
void SyncFolderOf(const QString& path) {
#ifdef Q_OS_UNIX
  const int fd =
      ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
#else
  Q_UNUSED(path);
#endif
}

// Synchronises an open file's data to the disk; the error number of a failure, else 0.
int SyncFile(QFileDevice& file) {
#ifdef Q_OS_UNIX
  const int fd = file.handle();
  if (fd >= 0 && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) return errno;
#else
  Q_UNUSED(file);
#endif
  return 0;
}

}  // namespace

TFileFault FaultOfSystemError(int error) {
  switch (error) {
    case 0: return TFileFault::None;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG: return TFileFault::DiskFull;
    case EROFS: return TFileFault::ReadOnly;
    case EACCES:
    case EPERM: return TFileFault::Permission;
    case EISDIR: return TFileFault::NotAFile;
    default: return TFileFault::Other;
  }
}

QString FileFaultReason(const TFileResult& result) {
  switch (result.Fault) {
    case TFileFault::None: return {};
    case TFileFault::DiskFull: return QCoreApplication::translate("qh::TextFile", "磁盘已满");
    case TFileFault::ReadOnly: return QCoreApplication::translate("qh::TextFile", "所在的磁盘是只读的");
    case TFileFault::Permission: return QCoreApplication::translate("qh::TextFile", "没有写入权限");
    case TFileFault::NotAFile: return QCoreApplication::translate("qh::TextFile", "该位置是一个文件夹，不是文件");
    case TFileFault::TooLarge: return QCoreApplication::translate("qh::TextFile", "文件太大");
    case TFileFault::Missing: return QCoreApplication::translate("qh::TextFile", "文件不存在");
    case TFileFault::CutShort: return QCoreApplication::translate("qh::TextFile", "文件的最后一行不完整");
    case TFileFault::Other:
      return result.SystemText.isEmpty()
                 ? QCoreApplication::translate("qh::TextFile", "系统错误")
                 : QCoreApplication::translate("qh::TextFile", "系统错误：%1").arg(result.SystemText);
  }
  return {};
}

QString SaveFailureText(const TFileResult& result) {
  return QCoreApplication::translate("qh::TextFile", "文件 %1 无法保存：%2。原来的文件没有改动。")
      .arg(QDir::toNativeSeparators(result.Path), FileFaultReason(result));
}

TFileResult WriteTextLines(const QString& path, const QStringList& lines) {
  return WriteFileBytes(path, EncodeTextLines(lines));
}

TFileResult WriteFileBytes(const QString& path, const QByteArray& bytes) {
  if (QFileInfo(path).isDir()) return Failed(path, EISDIR);
  QDir().mkpath(QFileInfo(path).absolutePath());
  QSaveFile file(path);
  // Unbuffered: every write reaches the system at once, so a failure is seen here and never
  // only in a flush that a commit would not check.
  errno = 0;
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
    return Failed(path, errno != 0 ? errno : EIO, errno != 0 ? QString() : file.errorString());
  int error = WriteAll(file, bytes);
  if (error == 0 && !file.flush()) error = errno != 0 ? errno : EIO;
  if (error == 0) error = SyncFile(file);
  if (error != 0) {
    file.cancelWriting();
    return Failed(path, error);
  }
  errno = 0;
  if (!file.commit()) return Failed(path, errno != 0 ? errno : EIO, errno != 0 ? QString() : file.errorString());
  SyncFolderOf(path);
  return Succeeded(path);
}

bool EndsWithWholeLine(const QString& path) {
  QFile file(path);
  if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) return false;
  const qint64 size = file.size();
  return size == 0 || (size >= 2 && file.seek(size - 2) && file.read(2) == "\r\n");
}

TFileResult AppendTextLines(const QString& path, const QStringList& lines) {
  if (!QFileInfo(path).isFile()) return TFileResult{path, TFileFault::Missing, {}};
  if (!EndsWithWholeLine(path)) return TFileResult{path, TFileFault::CutShort, {}};
  QFile file(path);
  errno = 0;
  if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) return Failed(path, errno != 0 ? errno : EIO);
  const qint64 size = file.size();
  if (!file.seek(size)) return Failed(path, errno != 0 ? errno : EIO);
  int error = WriteAll(file, EncodeTextLines(lines));
  if (error == 0) error = SyncFile(file);
  if (error != 0) {
    // Whatever part went out is taken back (nothing is buffered to be flushed first), so
    // that the file ends on a whole line again.
    file.resize(size);
    SyncFile(file);
    return Failed(path, error);
  }
  return Succeeded(path);
}

QString CopyDamagedAside(const QString& path, TFileResult* failure) {
  const auto fail = [&](TFileResult result) {
    if (failure) *failure = std::move(result);
    return QString();
  };
  if (!QFileInfo::exists(path)) return fail(TFileResult{path, TFileFault::Missing, {}});
  QString target = path + QStringLiteral(".damaged");
  for (int n = 2; QFileInfo::exists(target); ++n) {
    if (n > 999) return fail(TFileResult{target, TFileFault::Other, QStringLiteral("too many copies")});
    target = path + QStringLiteral(".damaged.") + QString::number(n);
  }
  QFile source(path);
  errno = 0;
  if (!source.open(QIODevice::ReadOnly)) return fail(Failed(path, errno != 0 ? errno : EIO));
  const QByteArray bytes = source.readAll();
  if (source.error() != QFileDevice::NoError) return fail(Failed(path, errno != 0 ? errno : EIO));
  TFileResult written = WriteFileBytes(target, bytes);
  if (!written) return fail(std::move(written));
  if (failure) *failure = Succeeded(target);
  return target;
}

QStringList RemoveStrayTemporaryFiles(const QString& folder, const QStringList& names) {
  QStringList removed;
  const QDir dir(folder);
  for (const QString& name : names) {
    // The save's temporary name: the file's name (or a damaged copy's) and six letters or digits.
    const QRegularExpression temporary(
        QStringLiteral("^%1(\\.damaged(\\.[0-9]+)?)?\\.[A-Za-z0-9]{6}$").arg(QRegularExpression::escape(name)));
    for (const QFileInfo& info :
         dir.entryInfoList({name + QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System)) {
      if (info.isSymLink() || !temporary.match(info.fileName()).hasMatch()) continue;
      if (QFile::remove(info.absoluteFilePath())) removed << info.absoluteFilePath();
    }
  }
  return removed;
}

std::optional<qint64> SizeAbove(const QString& path, qint64 maxBytes) {
  const QFileInfo info(path);
  if (!info.isFile() || info.size() <= maxBytes) return std::nullopt;
  return info.size();
}

TWriteFaultForTests::TWriteFaultForTests(qint64 failAfterBytes, int error) {
  std::lock_guard lock(FaultLock);
  FaultAfterBytes = failAfterBytes;
  FaultError = error;
}

TWriteFaultForTests::~TWriteFaultForTests() {
  std::lock_guard lock(FaultLock);
  FaultAfterBytes.reset();
  FaultError = 0;
}

}  // namespace qh
