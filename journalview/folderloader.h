// A journal folder read on a thread of its own, however slow the share: its
// progress while it reads, a way to give it up, and what it read. No widgets.
#pragma once

#include "journal/reader.h"
#include "journal/results.h"

#include <QMetaType>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QTimer;

// What a folder gave: the files that are not records, the tests, the
// roster and the teachers' decisions they were read with, and what this
// computer's own spool still holds.
struct LoadedFolder
{
    QString folder;
    journal::Reading reading; // its entries moved into results
    journal::ContextReading context; // its context moved into results
    std::shared_ptr<const journal::Results> results;
    int spoolWaiting = 0; // records of this computer not yet in a folder
    QString decisionError; // a decision that could not be written, and why
    QString indexNote; // an index not taken or not written, and why
    // The folder's files as the window first found them, and each entry
    // whose file has come since (by the entry's index in results).
    std::shared_ptr<const journal::FolderState> opened;
    std::vector<bool> arrived;
    int arrivedCount = 0;
    qint64 decisionsStamp = 0; // the decisions file's size and time, as last read
    mutable std::atomic<int> looks {0}; // looks at the folder since it was read
};

Q_DECLARE_METATYPE(std::shared_ptr<const LoadedFolder>)

class FolderLoader : public QObject
{
    Q_OBJECT

public:
    explicit FolderLoader(QObject *parent = nullptr);
    // A reading still under way is given up; its thread ends by itself.
    ~FolderLoader() override;

    // Gives up the reading under way, if any, and starts on this folder,
    // with this roster (none when empty).
    // The index of the folder's last reading is started from unless
    // useIndex is false.
    void load(const QString &folder, const QString &rosterPath = {}, bool useIndex = true);
    // A look for what is new or changed since the last reading (files, the
    // teachers' decisions); loaded() follows only where anything is.
    void look(const std::shared_ptr<const LoadedFolder> &last, bool useIndex = true);
    // A teacher's decision: the folder's decisions read again (another
    // teacher may have decided since), changed, written back whole, and the
    // tests of the last reading seen anew with them. loaded() follows; on
    // a failure to write, with the reason and the decisions as they were.
    void decide(const std::shared_ptr<const LoadedFolder> &last,
                std::function<void(journal::Decisions &)> change);
    void cancel();
    bool isLoading() const { return m_reading != nullptr; }
    // A look under way, which a reading or a decision takes the place of.
    bool isLooking() const { return m_reading != nullptr && m_looking; }

signals:
    // Every tenth of a second while it reads: the record files read, of
    // those found; found is -1 until the folder is listed.
    void progress(int done, int found);
    void loaded(std::shared_ptr<const LoadedFolder> folder);

private:
    struct Reading;

    void start(std::function<void(Reading &)> work);
    void finish(const std::shared_ptr<Reading> &reading);
    void tell();

    std::shared_ptr<Reading> m_reading;
    bool m_looking = false;
    QTimer *m_progress = nullptr;
};
