/*
 * Reads a journal folder, or writes a decision into it, on a thread of its own, so that a slow
 * share does not hold up the window. Both load and decide hand their work to start, which gives up
 * the reading under way, makes a new Reading and lets a detached thread fill its result. The
 * thread then posts a call to the loader's own thread, where finish emits loaded. Meanwhile a
 * timer reads the counters and emits progress. The mutex guards receiver between the two threads;
 * the counters and the cancel flag are atomic.
 */
#include "folderloader.h"

#include "journal/spool.h"

#include <QTimer>

#include <atomic>
#include <mutex>
#include <thread>

// What a reading shares with its thread. The thread holds it too: the
// loader may go before a slow share answers.
struct FolderLoader::Reading
{
    std::atomic<bool> cancel {false};
    // Starts at -1, which the window takes for a number of files not yet known.
    std::atomic<int> found {-1};
    std::atomic<int> done {0};
    std::shared_ptr<LoadedFolder> result = std::make_shared<LoadedFolder>();

    std::mutex mutex;
    FolderLoader *receiver = nullptr; // cleared when it is given up
};

FolderLoader::FolderLoader(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<std::shared_ptr<const LoadedFolder>>();
    m_progress = new QTimer(this);
    m_progress->setInterval(100);
    connect(m_progress, &QTimer::timeout, this, &FolderLoader::tell);
}

FolderLoader::~FolderLoader()
{
    cancel();
}

void FolderLoader::cancel()
{
    m_progress->stop();
    if (!m_reading) {
        return;
    }
    m_reading->cancel = true;
    // The thread holds this mutex only while it posts its call, so the wait here does not last as
    // long as the work. A thread that comes later finds no receiver and posts nothing.
    std::lock_guard lock(m_reading->mutex);
    m_reading->receiver = nullptr;
    m_reading.reset();
}

void FolderLoader::load(const QString &folder, const QString &rosterPath)
{
    start([folder, rosterPath](Reading &reading) {
        journal::ReadOptions options;
        options.cancel = &reading.cancel;
        options.found = &reading.found;
        options.done = &reading.done;
        LoadedFolder &result = *reading.result;
        result.folder = folder;
        result.reading = journal::readFolder(folder, options);
        result.context = journal::readContext(folder, rosterPath);
        result.results = std::make_shared<journal::Results>(std::move(result.reading.entries),
                                                            result.context.context);
        // Results has the entries now. What a move leaves behind is not specified, so it is
        // emptied; decide copies this reading later.
        result.reading.entries.clear();
        // What this computer itself has not yet sent, for the teacher at a
        // lab's computer.
        journal::Spool spool(journal::Spool::defaultFolder());
        result.spoolWaiting = static_cast<int>(spool.waiting().size());
    });
}

void FolderLoader::decide(const std::shared_ptr<const LoadedFolder> &last,
                          std::function<void(journal::Decisions &)> change)
{
    start([last, change = std::move(change)](Reading &reading) {
        LoadedFolder &result = *reading.result;
        result.folder = last->folder;
        result.reading = last->reading;
        result.context = last->context;
        result.spoolWaiting = last->spoolWaiting;
        // Read again from the folder, not taken from last: a decision written there in the
        // meantime is kept, and the change goes on top of it.
        journal::DecisionsReading now = journal::readDecisions(last->folder);
        // A file that was not taken (a student's) is replaced, not merged.
        journal::Decisions decisions = now.problem.isEmpty() ? now.decisions : journal::Decisions();
        change(decisions);
        QString error;
        if (journal::writeDecisions(last->folder, decisions, &error)) {
            result.context.decisions = {decisions, {}};
        } else {
            result.decisionError = error;
            decisions = result.context.decisions.decisions;
        }
        journal::Roster roster = result.context.roster.error.isEmpty()
            ? result.context.roster.roster
            : journal::Roster();
        result.context.context.decisions = decisions;
        result.context.context.directory
            = std::make_shared<const journal::Directory>(std::move(roster), decisions);
        // A copy, since last is const and the window still shows it.
        journal::Entries entries = last->results->entries();
        result.results
            = std::make_shared<journal::Results>(std::move(entries), result.context.context);
    });
}

void FolderLoader::start(std::function<void(Reading &)> work)
{
    cancel();
    auto reading = std::make_shared<Reading>();
    reading->receiver = this;
    m_reading = reading;
    m_progress->start();

    std::thread([reading, work = std::move(work)] {
        work(*reading);
        std::lock_guard lock(reading->mutex);
        if (reading->receiver) {
            QMetaObject::invokeMethod(
                reading->receiver,
                [reading] {
                    // Looked at again on the loader's thread: cancel may have come after the call
                    // was posted.
                    if (reading->receiver) {
                        reading->receiver->finish(reading);
                    }
                },
                Qt::QueuedConnection);
        }
    }).detach();
}

void FolderLoader::finish(const std::shared_ptr<Reading> &reading)
{
    if (reading != m_reading) {
        return;
    }
    m_progress->stop();
    m_reading.reset();
    emit loaded(reading->result);
}

void FolderLoader::tell()
{
    if (m_reading) {
        emit progress(m_reading->done, m_reading->found);
    }
}
