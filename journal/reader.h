// Reading a journal folder back: every record file in it, each test once,
// and for each file that is not a whole record, why. The folder holds what
// students' computers wrote over a term, on a share: anything may be there.
#pragma once

#include "record.h"
#include "store.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace journal {

// A record file larger than this is no record of ours (one is about 2 KB;
// six questions with every text at its longest stay below) and is not read.
inline constexpr qint64 MaxRecordBytes = 64 * 1024;

struct Problem
{
    enum Kind {
        Unreadable, // the file could not be read (permissions, I/O)
        Malformed, // read, but not a whole record of a format we know
        Unfinished, // a copy in progress or cut short (NAME.json.part)
        Duplicate, // the same record (id) as another file: counted once
        Conflict, // the same id as another file, other contents: neither counts
        Copy, // another account's changed copy of a record: the record counts
    };
    QString file;
    Kind kind;
    QString reason;
};

// What tells whether a file changed since it was read: its size, its times
// and, on Linux, its inode (a file replaced has another).
struct FileStamp
{
    qint64 size = -1;
    qint64 modified = 0; // nanoseconds since 1970
    qint64 changed = 0; // the inode's change (Linux) or the file's creation (Windows)
    quint64 inode = 0;

    bool operator==(const FileStamp &o) const
    {
        return size == o.size && modified == o.modified && changed == o.changed && inode == o.inode;
    }
    bool operator!=(const FileStamp &o) const { return !(*this == o); }
};

// What one file of the folder gave when it was last read.
struct FileState
{
    static constexpr quint32 None = 0xFFFFFFFFu;
    FileStamp stamp;
    quint32 block = None; // its record's block in the folder's state; None: a problem
    quint32 item = 0; // the record in that block, or the problem
    quint32 owner = 0; // the file's owner, where the system tells (owned)
    bool owned = false;
    // Read within moments of its change, as its time goes: the time may not
    // tell a change in the same tick, so it is read again next time.
    bool unsettled = false;
};

// A file that is no record, as the state keeps it.
struct FileProblem
{
    QByteArray name; // as the folder has it
    Problem::Kind kind = Problem::Malformed;
    QString reason;
};

// What a reading found, file by file: what the next reading of the folder
// starts from (reading again only what changed) and what the index keeps.
struct FolderState
{
    QString folder;
    BlockList blocks;
    std::vector<FileState> files; // in the order of their names' bytes
    std::vector<FileProblem> problems;

    // The name of a file as the folder has it (fileNameBytes).
    std::string_view nameOf(const FileState &file) const;
};

struct Reading
{
    QString folder;
    QString error; // the folder itself could not be listed
    Entries entries; // in the order of their file names
    std::vector<Problem> problems; // the same order
    int files = 0; // record files looked at, .part ones included
    // What was found file by file, for reading again; none when the reading
    // was given up or the folder could not be read.
    std::shared_ptr<const FolderState> state;
    int reread = 0; // files opened and read, those unchanged since the state not counted

    int count(Problem::Kind kind) const;
};

// How many files a reading has in flight at once: enough to hide a share's
// round trips of a few milliseconds behind each other.
inline constexpr int ReadThreads = 64;

struct ReadOptions
{
    // Threads to read with; 0: ReadThreads, fewer for a small folder.
    int threads = 0;
    // A reading of the same folder before: the files it read that are as
    // they were (the same size, times and inode) are taken from it, unread.
    std::shared_ptr<const FolderState> previous;
    // A file the listing names as before (the same name and inode) is taken
    // as it was without asking the system for its size and times: a live
    // look, every few seconds. Linux only; a full look asks for each.
    bool trustListing = false;
    // Set from another thread to stop early; what was read is returned.
    const std::atomic<bool> *cancel = nullptr;
    // For a progress display: the record files found, once the folder is
    // listed, and those read so far.
    std::atomic<int> *found = nullptr;
    std::atomic<int> *done = nullptr;
};

// Lists the folder (its own files, no subfolders), reads every *.json file
// and NAME.json.part. Never throws; every file is an entry or a problem.
// On Linux links are not followed, and a file's owner is held against the
// account its record names where the folder tells owners apart. A folder
// that is gone by the end of the reading is said so, with nothing read.
Reading readFolder(const QString &folder, const ReadOptions &options = {});

} // namespace journal
