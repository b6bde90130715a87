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
    std::lock_guard lock(m_reading->mutex);
    m_reading->receiver = nullptr;
    m_reading.reset();
}

void FolderLoader::load(const QString &folder)
{
    cancel();
    auto reading = std::make_shared<Reading>();
    reading->result->folder = folder;
    reading->receiver = this;
    m_reading = reading;
    m_progress->start();

    std::thread([reading] {
        journal::ReadOptions options;
        options.cancel = &reading->cancel;
        options.found = &reading->found;
        options.done = &reading->done;
        LoadedFolder &result = *reading->result;
        result.reading = journal::readFolder(result.folder, options);
        result.results = std::make_shared<journal::Results>(std::move(result.reading.entries));
        result.reading.entries.clear();
        // What this computer itself has not yet sent, for the teacher at a
        // lab's computer.
        journal::Spool spool(journal::Spool::defaultFolder());
        result.spoolWaiting = static_cast<int>(spool.waiting().size());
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
    emit loaded(reading->result);
}

void FolderLoader::tell()
{
    if (m_reading) {
        emit progress(m_reading->done, m_reading->found);
    }
}
