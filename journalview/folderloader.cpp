#include "folderloader.h"

#include "journal/decisions.h"
#include "journal/index.h"
#include "journal/spool.h"

#include <QFileInfo>
#include <QTimer>

#include <algorithm>

#include <atomic>
#include <mutex>
#include <thread>

// What a reading shares with its thread. The thread holds it too: the
// loader may go before a slow share answers.
struct FolderLoader::Reading
{
    std::atomic<bool> cancel {false};
    std::atomic<int> found {-1};
    std::atomic<int> done {0};
    std::shared_ptr<LoadedFolder> result = std::make_shared<LoadedFolder>();
    bool unchanged = false; // a look that found nothing new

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
    std::lock_guard lock(m_reading->mutex);
    m_reading->receiver = nullptr;
    m_reading.reset();
}

namespace {

// The decisions file's size and time in one number: a look reads the
// decisions again only where it changed.
constexpr int FullLookEvery = 8;

qint64 decisionsStampOf(const QString &folder)
{
    const QFileInfo info(folder + u'/' + QLatin1String(journal::DecisionsFileName));
    if (!info.exists()) {
        return 0;
    }
    return info.lastModified().toMSecsSinceEpoch() * 1000003 + info.size();
}

// The same files as before, each as it was: a file read again only because
// it had changed just before the last reading is no news.
bool sameFiles(const journal::FolderState &a, const journal::FolderState &b)
{
    if (a.files.size() != b.files.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.files.size(); ++i) {
        const journal::FileState &x = a.files[i];
        const journal::FileState &y = b.files[i];
        if (x.stamp != y.stamp
            || (x.block == journal::FileState::None) != (y.block == journal::FileState::None)
            || a.nameOf(x) != b.nameOf(y)) {
            return false;
        }
    }
    return true;
}

// The entries whose files the opening reading did not have.
void markArrived(LoadedFolder &result)
{
    const journal::Entries &entries = result.results->entries();
    result.arrived.assign(entries.size(), false);
    result.arrivedCount = 0;
    if (!result.opened) {
        return;
    }
    const journal::FolderState &opened = *result.opened;
    const auto less = [&](const journal::FileState &f, std::string_view name) {
        return opened.nameOf(f) < name;
    };
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string_view name = entries.at(i).fileBytes();
        const auto it = std::lower_bound(opened.files.begin(), opened.files.end(), name, less);
        if (it == opened.files.end() || opened.nameOf(*it) != name) {
            result.arrived[i] = true;
            ++result.arrivedCount;
        }
    }
}

// The rest of a reading: its context, its results, the spool.
void complete(LoadedFolder &result, const QString &rosterPath)
{
    result.context = journal::readContext(result.folder, rosterPath);
    result.results = std::make_shared<journal::Results>(std::move(result.reading.entries),
                                                        result.context.context);
    result.reading.entries.clear();
    // What this computer itself has not yet sent, for the teacher at a
    // lab's computer.
    journal::Spool spool(journal::Spool::defaultFolder());
    result.spoolWaiting = static_cast<int>(spool.waiting().size());
}

void readInto(LoadedFolder &result, const QString &rosterPath, journal::ReadOptions options,
              bool useIndex)
{
    result.decisionsStamp = decisionsStampOf(result.folder);
    result.reading = journal::readIndexed(result.folder, options, useIndex, &result.indexNote);
    complete(result, rosterPath);
}

} // namespace

void FolderLoader::load(const QString &folder, const QString &rosterPath, bool useIndex)
{
    start([folder, rosterPath, useIndex](Reading &reading) {
        journal::ReadOptions options;
        options.cancel = &reading.cancel;
        options.found = &reading.found;
        options.done = &reading.done;
        LoadedFolder &result = *reading.result;
        result.folder = folder;
        readInto(result, rosterPath, options, useIndex);
        result.opened = result.reading.state;
        markArrived(result);
    });
    m_looking = false;
}

void FolderLoader::look(const std::shared_ptr<const LoadedFolder> &last, bool useIndex)
{
    start([last, useIndex](Reading &reading) {
        journal::ReadOptions options;
        options.cancel = &reading.cancel;
        options.previous = last->reading.state;
        // Every few seconds: a name listed with the inode it had is taken
        // as it was, with no round trip of its own; every few looks each
        // file is asked for its size and times (a file replaced may have
        // the inode of the one it replaced).
        options.trustListing = (last->looks + 1) % FullLookEvery != 0;
        const qint64 decisionsStamp = decisionsStampOf(last->folder);
        journal::Reading now = journal::readFolder(last->folder, options);
        if (reading.cancel) {
            return; // a reading or a decision in its place
        }
        const bool filesChanged = !now.error.isEmpty() || !now.state || !last->reading.state
            || !sameFiles(*now.state, *last->reading.state);
        if (!filesChanged && decisionsStamp == last->decisionsStamp) {
            reading.unchanged = true;
            ++last->looks;
            return;
        }
        LoadedFolder &result = *reading.result;
        result.folder = last->folder;
        // A share that did not answer this time: the marks stay for the next.
        result.opened = last->opened;
        result.looks = last->looks + 1;
        result.decisionsStamp = decisionsStamp;
        if (useIndex && filesChanged && now.state) {
            QString error;
            if (!journal::saveIndex(*now.state, &error)) {
                result.indexNote = QStringLiteral("индекс папки не записан: %1").arg(error);
            }
        }
        result.reading = std::move(now);
        complete(result, last->context.rosterPath);
        markArrived(result);
    });
    m_looking = true;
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
        result.opened = last->opened;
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
        journal::Entries entries = last->results->entries();
        result.results
            = std::make_shared<journal::Results>(std::move(entries), result.context.context);
        result.decisionsStamp = decisionsStampOf(last->folder);
        markArrived(result);
    });
    m_looking = false;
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
    m_looking = false;
    if (!reading->unchanged) {
        emit loaded(reading->result);
    }
}

void FolderLoader::tell()
{
    if (m_reading && !m_looking) {
        emit progress(m_reading->done, m_reading->found);
    }
}
