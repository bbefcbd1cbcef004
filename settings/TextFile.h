// The text-file layer every data file of the program goes through.
//
// Files are GB18030 (a superset of the GBK code page the data files were first
// written in). Reading accepts CR LF, lone LF and lone CR as line ends; writing
// ends every line, the last one too, with CR LF and replaces the file atomically.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace qh {

struct TTextFile {
  bool Exists = false;      // there is a file (or something else) at the path
  bool Unreadable = false;  // it is there but could not be read: no lines, and Damaged is set
  bool Damaged = false;     // unreadable, or bytes that are not valid GB18030 (decoded as replacement characters)
  QStringList Lines;        // the lines without their line ends
};

// A whole text file decoded, before it is cut into lines: for readers of large files that
// take each line as a view of this text instead of a string of its own.
struct TWholeTextFile {
  bool Exists = false;  // as in TTextFile
  bool Unreadable = false;
  bool Damaged = false;
  QString Text;
};
TWholeTextFile ReadWholeText(const QString& path);

// Hands every line of a text to `line`, without its line end: CR LF, lone LF and lone CR
// each end a line; a last line without a line end counts.
template <class F>
void ForEachTextLine(QStringView text, F&& line) {
  qsizetype start = 0;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = text[i].unicode();
    if (c == u'\r' || c == u'\n') {
      line(text.mid(start, i - start));
      if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
      start = i + 1;
    }
  }
  if (start < n) line(text.mid(start));
}

// Reads a whole text file. A missing file gives Exists false and no lines. A file that is
// there but cannot be read is not a missing one: it counts as damaged, so that callers
// keep it instead of writing defaults over it.
TTextFile ReadTextLines(const QString& path);

// Decodes GB18030 bytes into lines (exposed for tests and for callers with bytes at hand).
TTextFile DecodeTextLines(const QByteArray& bytes);

// Encodes lines as GB18030 with CR LF after every line.
QByteArray EncodeTextLines(const QStringList& lines);

// Why a file could not be written (or read, for TooLarge), as the user is told.
enum class TFileFault {
  None,
  DiskFull,    // no space left on the device (or over a quota, or a size limit)
  ReadOnly,    // the file system is mounted read-only
  Permission,  // no permission to write the file or its folder
  NotAFile,    // a folder or something else stands where the file belongs
  TooLarge,    // the file is larger than the program reads (see the callers' bounds)
  Missing,     // there is no file (appending needs one)
  CutShort,    // the file's last line is not whole (appending needs one)
  Other,       // anything else; SystemText says what
};

// The outcome of writing (or appending to, or copying) one file. True when it succeeded.
struct TFileResult {
  QString Path;
  TFileFault Fault = TFileFault::None;
  QString SystemText;  // the system's own words, for Other
  explicit operator bool() const { return Fault == TFileFault::None; }
};

// The reason of a failure in Chinese ("磁盘已满" ...); empty for a success.
QString FileFaultReason(const TFileResult& result);

// One Chinese sentence for a failed save that names the file and the reason and says that
// the file on disk was left as it was: "文件 …/option.dat 无法保存：磁盘已满。原来的文件没有改动。"
QString SaveFailureText(const TFileResult& result);

// The fault for a system error number (errno); Other for one not listed.
TFileFault FaultOfSystemError(int error);

// Writes the lines atomically: the new file is written beside the old one, flushed and
// synchronised to the disk, checked, and only then put in the old one's place (its folder is
// synchronised too). On any failure the old file is left exactly as it was and the partial
// new one is removed. Creates the parent folder when it is missing.
TFileResult WriteTextLines(const QString& path, const QStringList& lines);
// The same for bytes already encoded.
TFileResult WriteFileBytes(const QString& path, const QByteArray& bytes);

// True when the file's last line is whole: it ends with CR LF, or the file is empty. False
// for a missing or unreadable file.
bool EndsWithWholeLine(const QString& path);

// Adds the lines at the end of an existing file whose last line is whole (it ends with CR
// LF, or the file is empty), in one write that is synchronised to the disk: a log that only
// grows is never read back to be extended. Missing or CutShort, and nothing written, when the
// file is missing or its last line is cut short (a write that a crash interrupted): the
// caller repairs it then. When the write fails (a full disk), whatever part of it reached
// the file is cut off again, so the file ends on its last whole line as before.
TFileResult AppendTextLines(const QString& path, const QStringList& lines);

// Copies a damaged file aside before it is rewritten, so that nothing the user had is lost:
// "<path>.damaged", or "<path>.damaged.2", ".3" ... when that name is taken. The copy is
// written as every save is (whole or not at all).
// Returns the copy's path, or an empty text when nothing could be copied (`failure`, when
// given, then says why).
QString CopyDamagedAside(const QString& path, TFileResult* failure = nullptr);

// Removes what an interrupted save left beside the data files of `folder`: the temporary
// files "<name>.XXXXXX" (six letters or digits) of the names given and of their damaged
// copies ("<name>.damaged.XXXXXX", "<name>.damaged.2.XXXXXX"). Such a file is the new
// version of a save that never completed; the file it was to replace is whole, so the save
// counts as not made. Returns the paths removed.
QStringList RemoveStrayTemporaryFiles(const QString& folder, const QStringList& names);

// The file's size in bytes when it is larger than `maxBytes`, else nothing (also for a
// missing file): lets a caller refuse a huge file before reading it.
std::optional<qint64> SizeAbove(const QString& path, qint64 maxBytes);

// For tests: while an object of this type lives, every write of a data file through this
// layer fails once `failAfterBytes` bytes of that file have gone out, with the system error
// `error` (ENOSPC: a full disk), after writing those bytes, as a full disk does.
class TWriteFaultForTests {
 public:
  explicit TWriteFaultForTests(qint64 failAfterBytes, int error);
  ~TWriteFaultForTests();
  TWriteFaultForTests(const TWriteFaultForTests&) = delete;
  TWriteFaultForTests& operator=(const TWriteFaultForTests&) = delete;
};

}  // namespace qh
