// The spool: records wait in the user's local application data until they
// are complete in the journal folder. Every operation here touches the
// disk or the network: none of it may run on the window's thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace journal {

// Who may read a file made here: its owner alone (a spool's waiting
// record); its owner's group too (a record the delivery service put in a
// folder the teachers' group reads); or everyone (a record a student's
// program put in a drop box, where the teacher is "others").
enum class FileMode { Private, Group, Shared };

// Creates a file that must not exist yet (nor a link of its name), writes it
// whole and flushes it to the disk, its mode set whatever the umask. On
// failure nothing of it is left where that can be helped.
bool writeNewFile(const QString &path, const QByteArray &bytes, QString *error,
                  FileMode mode = FileMode::Private);
// Whether a file can be made in the folder now (one is made and removed).
bool canMakeFiles(const QString &folder, FileMode mode, QString *error);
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

// What became of one record's copy into the folder.
enum class Delivery {
    Delivered,
    FolderFailed, // the folder is out of reach now: the others wait too
    RecordStuck, // this record alone could not go (its file, its names): the others may
};

class Spool
{
public:
    explicit Spool(QString folder);

    // The user's local application data: ~/.local/share/tamviron/journal,
    // %LOCALAPPDATA%\tamviron\journal.
    static QString defaultFolder();

    QString folder() const { return m_folder; }
    // Who may read the records it delivers: everyone unless told (a drop box).
    void setDeliveredMode(FileMode mode) { m_delivered = mode; }

    // Writes a record under its name; true once it is on the disk. The
    // folder and its files are the user's alone (0700 and 0600).
    bool put(const QString &name, const QByteArray &bytes, QString *error);

    // The records waiting, oldest first (their names sort by time).
    QStringList waiting() const;

    // Copies one record into the journal folder and takes it out of the
    // spool once the copy is complete there. A copy never appears in the
    // folder half-written under a record's name: it is written as
    // NAME.part and renamed; where the folder allows files to be created
    // but not renamed (a drop box), it is written under its name at once,
    // and a reader tells a half-written one by its broken JSON. A name
    // someone else took is passed over for a numbered one, then a random one.
    Delivery deliver(const QString &name, const QString &journalFolder, QString *error);
    // The same for a record the spool does not hold: where the spool cannot
    // be written, straight into the folder.
    Delivery deliverBytes(const QString &name, const QByteArray &bytes,
                          const QString &journalFolder, QString *error) const;
    // Whether a record could be written into it now.
    bool writable(QString *error) const;

    static constexpr int MaxNumberedNames = 100;
    static constexpr int RandomNames = 8;

    // A waiting record's bytes, and its leaving the spool once another has
    // taken it (the lab's delivery service).
    QByteArray read(const QString &name, bool *ok, QString *error) const;
    void remove(const QString &name);

    // Files of a spool write that never finished.
    void removeUnfinished();

private:
    QString m_folder;
    FileMode m_delivered = FileMode::Shared;
};

} // namespace journal
