// The spool: records wait in the user's local application data until they
// are complete in the journal folder. Every operation here touches the
// disk or the network: none of it may run on the window's thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace journal {

// Creates a file that must not exist yet, writes it whole and flushes it to
// the disk. On failure nothing of it is left where that can be helped.
bool writeNewFile(const QString &path, const QByteArray &bytes, QString *error);
// Renames within one folder, never over an existing file. Sets *refused
// when the file system or its permissions allow no rename at all.
bool renameNoReplace(const QString &from, const QString &to, QString *error, bool *refused);
// Flushes a folder's entries to the disk where the system allows it.
void syncFolder(const QString &folder);

// A lock that the system lets go of when its holder ends, however it ends:
// a program killed while copying must not keep the others from copying.
class ProcessLock
{
public:
    ProcessLock() = default;
    ~ProcessLock();
    ProcessLock(const ProcessLock &) = delete;
    ProcessLock &operator=(const ProcessLock &) = delete;

    // Takes the lock on the file (made if missing) unless another holds it.
    bool tryLock(const QString &path);

private:
#ifdef Q_OS_WIN
    void *m_handle = nullptr;
#else
    int m_fd = -1;
#endif
};

class Spool
{
public:
    explicit Spool(QString folder);

    // The user's local application data: ~/.local/share/tamviron/journal,
    // %LOCALAPPDATA%\tamviron\journal.
    static QString defaultFolder();

    QString folder() const { return m_folder; }

    // Writes a record under its name; true once it is on the disk.
    bool put(const QString &name, const QByteArray &bytes, QString *error);

    // The records waiting, oldest first (their names sort by time).
    QStringList waiting() const;

    // Copies one record into the journal folder and takes it out of the
    // spool once the copy is complete there. A copy never appears in the
    // folder half-written under a record's name: it is written as
    // NAME.part and renamed; where the folder allows files to be created
    // but not renamed (a drop box), it is written under its name at once,
    // and a reader tells a half-written one by its broken JSON.
    bool deliver(const QString &name, const QString &journalFolder, QString *error);

    // A waiting record's bytes, and its leaving the spool once another has
    // taken it (the lab's delivery service).
    QByteArray read(const QString &name, bool *ok, QString *error) const;
    void remove(const QString &name);

    // Files of a spool write that never finished.
    void removeUnfinished();

private:
    QString m_folder;
};

} // namespace journal
