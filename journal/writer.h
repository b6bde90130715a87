// The journal's own threads: one writes each record into the spool, the
// other copies what the spool holds into the journal folder, so that a
// folder that hangs holds up neither the window nor the next record.
// Where the lab's delivery service is installed (journal/handin.h), each
// record is handed to it instead; the spool keeps only what it did not
// take, and hands that to it later, never to the folder.
#pragma once

#include "config.h"
#include "handin.h"
#include "spool.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace journal {

class Writer
{
public:
    // Starts the threads; the copying one first sends what earlier runs
    // left in the spool.
    Writer(Config config, QString spoolFolder, QString socket = journal::deliverySocket());
    // Waits for the threads, however long: call finish() first.
    ~Writer();

    // Writes a record into the spool, then calls done(on disk) on the
    // context's thread (unless the context is gone); the copy follows.
    void submit(const QString &name, const QByteArray &bytes, QObject *context,
                std::function<void(bool)> done);

    // At exit: waits up to msecs for the spool writes and the copies, then
    // lets the threads go; what is not copied stays in the spool. Returns
    // whether all was done in time.
    bool finish(int msecs);

    // Tests: blocks until every record is written and no copy is running.
    void waitIdle();

    // Whether a record could be written anywhere (the delivery service, the
    // spool, the folder itself) when the journal's thread last looked: the
    // program says so before a test rather than lose it in silence.
    bool recordable() const { return m_shared->recordable; }
    // Has the journal's thread look again, off the window's thread.
    void lookAgain();
    // How long a record that could be written nowhere waits before it is
    // tried again (and with each later one).
    static constexpr int RetryMs = 15000;

private:
    struct Task
    {
        QString name;
        QByteArray bytes;
        QPointer<QObject> context;
        std::function<void(bool)> done;
    };
    struct Shared
    {
        std::mutex mutex;
        std::condition_variable wake; // a task, a copy due, or the end
        std::condition_variable idle;
        std::deque<Task> tasks;
        // Records that could be written nowhere, kept to be written once
        // anything can be.
        std::deque<Task> unwritten;
        std::atomic<bool> recordable {true};
        bool lookDue = true;
        bool writing = false;
        bool copyDue = true; // at start: what earlier runs left
        bool copying = false;
        bool stopping = false;
        bool writerDone = false;
        bool copierDone = false;
    };

    static void write(std::shared_ptr<Shared> shared, Config config, Spool spool, QString socket);
    // Writes a record where it can go: the service, the spool, the folder.
    static bool place(const Task &task, const Config &config, Spool &spool, const QString &socket,
                      bool quiet);
    static bool canRecord(const Config &config, const Spool &spool, const QString &socket);
    static void copy(std::shared_ptr<Shared> shared, Config config, Spool spool, QString socket);
    static void deliverAll(const Config &config, Spool &spool, const QString &socket);

    std::shared_ptr<Shared> m_shared;
    std::thread m_writer;
    std::thread m_copier;
};

} // namespace journal
