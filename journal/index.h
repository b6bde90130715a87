// The index of a journal folder: what its last reading found, file by file
// (each record as read, the problems, the owners), with each file's size,
// times and inode, kept in the user's cache so that the next opening reads
// only the files that are new or changed. One file a folder, written whole
// and renamed into place; it holds students' names, so it is the user's
// alone (0600 in a folder of 0700 on Linux).
//
// A wrong row is worse than a slow one: an index cut short, damaged (its
// checksum), of another format, program version, bank or folder is not
// taken, and the folder is read whole.
#pragma once

#include "reader.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QIODevice;

namespace journal {

// The index's own format; an index of another is not taken. It holds what
// the checks of a record found: a change to them is a new format.
inline constexpr quint32 IndexFormat = 4;

// The folder the indexes are kept in: GenericCacheLocation/tamviron/journal
// (~/.cache/tamviron/journal, %LOCALAPPDATA%\cache\tamviron\journal).
QString indexFolder();
// The index of a journal folder, named by a hash of its path.
QString indexPath(const QString &folder);

// The folder's index, or none, with why not (none there, or not taken).
std::shared_ptr<const FolderState> loadIndex(const QString &folder, QString *why = nullptr);
// Written whole and renamed into place; false with why on a failure.
bool saveIndex(const FolderState &state, QString *error = nullptr);

// The same on a device: an index's bytes, and back. What decodes is an
// index of that folder made by this program with this bank, or nothing.
bool writeIndex(const FolderState &state, QIODevice *device);
std::shared_ptr<FolderState> readIndex(QIODevice *device, const QString &folder,
                                       QString *why = nullptr);
QByteArray encodeIndex(const FolderState &state);
std::shared_ptr<FolderState> decodeIndex(const QByteArray &bytes, const QString &folder,
                                         QString *why = nullptr);

// A folder read starting from its index (or from options.previous, a
// reading of it still held), and the index written anew where the reading
// found anything other than it had; useIndex false reads every file and
// leaves the index alone. note: why an index there was not taken, or could
// not be written, for the teacher to be told.
Reading readIndexed(const QString &folder, ReadOptions options, bool useIndex,
                    QString *note = nullptr);

// What an index checks its bytes with (xxHash64), and the bank it was made
// against (the compiled bank's texts and numbers).
quint64 indexHash(const char *data, qsizetype size);
quint64 bankIdentity();

// Where the checksum is in an index of that size, for the fuzzer to keep
// its inputs whole: the last 8 bytes hold the hash of all before them.
inline constexpr qsizetype IndexTrailer = 16;

} // namespace journal
