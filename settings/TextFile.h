// The text-file layer every data file of the program goes through.
//
// Files are GB18030 (a superset of the GBK code page the data files were first
// written in). Reading accepts CR LF, lone LF and lone CR as line ends; writing
// ends every line, the last one too, with CR LF and replaces the file atomically.
#pragma once

#include <QString>
#include <QStringList>

namespace qh {

struct TTextFile {
  bool Exists = false;      // there is a file (or something else) at the path
  bool Unreadable = false;  // it is there but could not be read: no lines, and Damaged is set
  bool Damaged = false;     // unreadable, or bytes that are not valid GB18030 (decoded as replacement characters)
  QStringList Lines;        // the lines without their line ends
};

// Reads a whole text file. A missing file gives Exists false and no lines. A file that is
// there but cannot be read is not a missing one: it counts as damaged, so that callers
// keep it instead of writing defaults over it.
TTextFile ReadTextLines(const QString& path);

// Decodes GB18030 bytes into lines (exposed for tests and for callers with bytes at hand).
TTextFile DecodeTextLines(const QByteArray& bytes);

// Encodes lines as GB18030 with CR LF after every line.
QByteArray EncodeTextLines(const QStringList& lines);

// Writes the lines atomically (a crash or full disk never leaves a half-written file).
// Creates the parent folder when it is missing. False when the file could not be written.
bool WriteTextLines(const QString& path, const QStringList& lines);

// True when the file's last line is whole: it ends with CR LF, or the file is empty. False
// for a missing or unreadable file.
bool EndsWithWholeLine(const QString& path);

// Adds the lines at the end of an existing file whose last line is whole (it ends with CR
// LF, or the file is empty), in one write: a log that only grows is never read back to be
// extended. False, and nothing written, when the file is missing or unreadable or its last
// line is cut short (a write that a crash interrupted): the caller repairs it then.
bool AppendTextLines(const QString& path, const QStringList& lines);

// Copies a damaged file aside before it is rewritten, so that nothing the user had is lost:
// "<path>.damaged", or "<path>.damaged.2", ".3" ... when that name is taken.
// Returns the copy's path, or an empty text when nothing could be copied.
QString CopyDamagedAside(const QString& path);

}  // namespace qh
