// Reading a journal folder back: every record file in it, each test once,
// and for each file that is not a whole record, why. The folder holds what
// students' computers wrote over a term, on a share: anything may be there.
#pragma once

#include "record.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <vector>

namespace journal {

// A record file larger than this is no record of ours (one is about 2 KB;
// six questions with every text at its longest stay below) and is not read.
inline constexpr qint64 MaxRecordBytes = 64 * 1024;

struct Entry
{
    QString file; // its name in the folder, for the teacher to find it
    Record record;
    // What the folder says against the record, in the teacher's words (the
    // file's owner is another account than the record names): like a record
    // that does not add up, it counts only once a teacher accepts it.
    QStringList doubts {};
};

struct Problem
{
    enum Kind {
        Unreadable, // the file could not be read (permissions, I/O)
        Malformed, // read, but not a whole record of a format we know
        Unfinished, // a copy in progress or cut short (NAME.json.part)
        Duplicate, // the same record (id) as another file: counted once
        Conflict, // the same id as another file, other contents: neither counts
    };
    QString file;
    Kind kind;
    QString reason;
};

struct Reading
{
    QString folder;
    QString error; // the folder itself could not be listed
    std::vector<Entry> entries; // in the order of their file names
    std::vector<Problem> problems; // the same order
    int files = 0; // record files looked at, .part ones included

    int count(Problem::Kind kind) const;
};

struct ReadOptions
{
    // Threads to parse with; 0 takes the machine's cores, at most 8.
    int threads = 0;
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
// account its record names where the folder tells owners apart.
Reading readFolder(const QString &folder, const ReadOptions &options = {});

} // namespace journal
