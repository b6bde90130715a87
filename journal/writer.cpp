/*
 * Gets records out of the program on two threads that share one Shared block. submit() queues a
 * task; write() takes it, has place() put it where it can go, posts the result to the caller's
 * thread and marks a copy as due; copy() then empties the spool through deliverAll(). The flags
 * and queues change under the mutex, but the service, the spool and the folder are used only with
 * it released, so a slow disk does not block submit(). "wake" starts work, and "idle" tells
 * finish() and waitIdle() that some has ended. At the end the writer stops first, then the copier.
 */
#include "writer.h"

#include <QDir>
#include <QMetaObject>

#include <chrono>
#include <cstdio>

namespace journal {

namespace {

void report(const QString &message)
{
    std::fprintf(stderr, "tamviron: journal: %s\n", qUtf8Printable(message));
}

} // namespace

Writer::Writer(Config config, QString spoolFolder, QString socket)
    : m_shared(std::make_shared<Shared>())
{
    Spool spool(std::move(spoolFolder));
    // The thread functions are static and get their own copies and their own share of m_shared, so
    // a thread that finish() detached can outlive the Writer. The config is moved only into the
    // second thread, once the first has its copy.
    m_writer = std::thread(&Writer::write, m_shared, config, spool, socket);
    m_copier = std::thread(&Writer::copy, m_shared, std::move(config), spool, socket);
}

Writer::~Writer()
{
    {
        std::lock_guard lock(m_shared->mutex);
        // Set under the mutex: otherwise a thread that has just tested its condition but does not
        // sleep yet would miss the notification.
        m_shared->stopping = true;
    }
    m_shared->wake.notify_all();
    for (std::thread *thread : {&m_writer, &m_copier}) {
        // After finish() neither thread is joinable, whether joined or detached, and nothing is
        // waited for here.
        if (thread->joinable()) {
            thread->join();
        }
    }
}

void Writer::submit(const QString &name, const QByteArray &bytes, QObject *context,
                    std::function<void(bool)> done)
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->tasks.push_back({name, bytes, context, std::move(done)});
    }
    // Both threads sleep on "wake", each with its own condition. Waking just one could pick the
    // copier, which would go back to sleep and leave the task lying.
    m_shared->wake.notify_all();
}

bool Writer::finish(int msecs)
{
    std::unique_lock lock(m_shared->mutex);
    m_shared->stopping = true;
    m_shared->wake.notify_all();
    // The wait gives up the mutex, which the threads need to get on, and returns the condition's
    // value at the deadline. Each flag is set just before its thread returns, so the joins below
    // are short.
    const bool done = m_shared->idle.wait_for(lock, std::chrono::milliseconds(msecs), [this] {
        return m_shared->writerDone && m_shared->copierDone;
    });
    lock.unlock();
    for (std::thread *thread : {&m_writer, &m_copier}) {
        if (!thread->joinable()) {
            continue;
        }
        if (done) {
            thread->join();
        } else {
            // Stuck on the folder: the process ends without it; the spool keeps the rest.
            thread->detach();
        }
    }
    return done;
}

void Writer::lookAgain()
{
    {
        std::lock_guard lock(m_shared->mutex);
        // Only asks: recordable() keeps its old answer until the writer has finished a round.
        m_shared->lookDue = true;
    }
    m_shared->wake.notify_all();
}

void Writer::waitIdle()
{
    std::unique_lock lock(m_shared->mutex);
    m_shared->idle.wait(lock, [this] {
        // No gap opens between the two threads: the writer marks the copy as due while "writing"
        // is still set, and the copier trades "copyDue" for "copying" under one lock. Records in
        // "unwritten" are not waited for.
        return m_shared->tasks.empty() && !m_shared->writing && !m_shared->copyDue
            && !m_shared->copying;
    });
}

bool Writer::canRecord(const Config &config, const Spool &spool, const QString &socket)
{
    QString error;
    if (deliveryInstalled(socket) || spool.writable(&error)) {
        return true;
    }
    return config.on && !config.folder.isEmpty()
        && canMakeFiles(config.folder, FileMode::Shared, &error);
}

// True means the record now lies with the service, in the spool or in the folder; false that it
// exists only in memory and the caller must keep it. A record the service does not take falls
// through to the spool.
bool Writer::place(const Task &task, const Config &config, Spool &spool, const QString &socket,
                   bool quiet)
{
    if (deliveryInstalled(socket)) {
        const HandIn answer = handIn(socket, task.bytes);
        if (answer.outcome == HandIn::Taken) {
            return true;
        }
        if (!quiet) {
            report(QStringLiteral("the delivery service did not take %1 (%2): it waits in the "
                                  "spool")
                       .arg(task.name, answer.text));
        }
    }
    QString error;
    if (spool.put(task.name, task.bytes, &error)) {
        return true;
    }
    if (!quiet) {
        report(QStringLiteral("cannot write %1 into the spool %2: %3")
                   .arg(task.name, QDir::toNativeSeparators(spool.folder()), error));
    }
    // No spool: straight into the folder, where the service is not the
    // folder's only writer.
    if (!deliveryInstalled(socket) && config.on && !config.folder.isEmpty()) {
        if (spool.deliverBytes(task.name, task.bytes, config.folder, &error)
            == Delivery::Delivered) {
            return true;
        }
        if (!quiet) {
            report(
                QStringLiteral("cannot write %1 into the folder either: %2").arg(task.name, error));
        }
    }
    return false;
}

void Writer::write(std::shared_ptr<Shared> shared, Config config, Spool spool, QString socket)
{
    spool.removeUnfinished();
    for (;;) {
        Task task;
        bool haveTask = false;
        bool look = false;
        std::deque<Task> retry;
        {
            std::unique_lock lock(shared->mutex);
            // Cleared under the same lock that looks for the next task, so waitIdle() cannot take
            // the moment between two tasks for the end of work.
            shared->writing = false;
            shared->idle.notify_all();
            const auto due
                = [&] { return shared->stopping || !shared->tasks.empty() || shared->lookDue; };
            // With nothing left over the thread sleeps until it is called. Otherwise it also wakes
            // after RetryMs, and the round then runs without a new task, for the retries alone.
            if (shared->unwritten.empty()) {
                shared->wake.wait(lock, due);
            } else {
                shared->wake.wait_for(lock, std::chrono::milliseconds(RetryMs), due);
            }
            look = shared->lookDue;
            shared->lookDue = false;
            retry.swap(shared->unwritten);
            // One task a round. As stopping counts only when no task was found, records queued
            // before the end are still tried.
            if (!shared->tasks.empty()) {
                task = std::move(shared->tasks.front());
                shared->tasks.pop_front();
                haveTask = true;
            }
            if (!haveTask && shared->stopping) {
                // The leftovers were taken out above for a retry that will not come now, and go
                // back to be named one by one.
                shared->unwritten.swap(retry);
                for (const Task &lost : shared->unwritten) {
                    report(QStringLiteral("%1 could be written nowhere, not even into the "
                                          "spool: the test is not recorded")
                               .arg(lost.name));
                }
                shared->writerDone = true;
                shared->idle.notify_all();
                // The copier waits for writerDone before it may end, so it has to be woken too.
                shared->wake.notify_all();
                return;
            }
            shared->writing = true;
        }
        // Those that waited go first, quietly: they were said once.
        bool placed = true;
        std::deque<Task> still;
        for (Task &waiting : retry) {
            // The first failure ends the trying, and the rest are kept in their order: if the
            // second of three fails, the first is placed and the third is not attempted.
            if (placed && place(waiting, config, spool, socket, true)) {
                report(QStringLiteral("%1 is recorded at last").arg(waiting.name));
                continue;
            }
            placed = false;
            still.push_back(std::move(waiting));
        }
        bool ok = true;
        if (haveTask) {
            // While older records still wait, the new one is not tried either: it joins them at
            // the back, and its caller is told false.
            ok = still.empty() && place(task, config, spool, socket, false);
            if (task.done) {
                // The pointer is null once the context is destroyed, and the callback is then
                // skipped. Queued, it runs in the context's event loop and not on this thread.
                if (QObject *context = task.context.data()) {
                    QMetaObject::invokeMethod(
                        context, [done = std::move(task.done), ok] { done(ok); },
                        Qt::QueuedConnection);
                }
            }
            if (!ok) {
                // The caller hears of a record once. Later tries only report(), so what the
                // callback holds is let go now and not kept through the wait.
                task.done = nullptr;
                still.push_back(std::move(task));
            }
        }
        // A record still waiting is proof enough that nothing can be written. Without one,
        // canRecord() is asked only if a look was due; otherwise this round's own writing has just
        // succeeded.
        const bool recordable = still.empty() && (!look || canRecord(config, spool, socket));
        {
            std::lock_guard lock(shared->mutex);
            for (Task &waiting : still) {
                shared->unwritten.push_back(std::move(waiting));
            }
            shared->recordable = recordable;
            // Also after a hand-in: a service that answers again takes what
            // waits in the spool.
            shared->copyDue = shared->copyDue || (haveTask && ok);
        }
        shared->wake.notify_all();
    }
}

void Writer::copy(std::shared_ptr<Shared> shared, Config config, Spool spool, QString socket)
{
    for (;;) {
        {
            std::unique_lock lock(shared->mutex);
            shared->copying = false;
            shared->idle.notify_all();
            // At the end, a copy still due is made once the last record is written.
            shared->wake.wait(
                lock, [&] { return shared->copyDue || (shared->stopping && shared->writerDone); });
            // A due copy goes before the end, so when stopping the thread makes one more pass for
            // the last records and leaves on the following round.
            if (!shared->copyDue) {
                shared->copierDone = true;
                shared->idle.notify_all();
                return;
            }
            // Cleared before the pass, not after: a record that reaches the spool meanwhile sets
            // it again and gets a pass of its own.
            shared->copyDue = false;
            shared->copying = true;
        }
        deliverAll(config, spool, socket);
    }
}

void Writer::deliverAll(const Config &config, Spool &spool, const QString &socket)
{
    if (!config.on || config.folder.isEmpty()) {
        return;
    }
    if (spool.waiting().isEmpty()) {
        return;
    }
    // One of the user's programs copies at a time: two would copy a record twice.
    ProcessLock lock;
    // tryLock() does not wait: if another program is copying, this pass is given up. The list of
    // waiting records is read again under the lock, as that program may have sent some since the
    // check above.
    if (!lock.tryLock(spool.folder() + QStringLiteral("/deliver.lock"))) {
        return;
    }
    if (deliveryInstalled(socket)) {
        // The service takes what waits; the folder is its own. A record it
        // refuses stays, and goes again with the next.
        for (const QString &name : spool.waiting()) {
            bool read = false;
            QString error;
            // The flag tells a failed read from an empty file. A record that cannot be read is
            // passed over and does not hold up those behind it.
            const QByteArray bytes = spool.read(name, &read, &error);
            if (!read) {
                report(QStringLiteral("cannot read %1 in the spool: %2").arg(name, error));
                continue;
            }
            const HandIn answer = handIn(socket, bytes);
            if (answer.outcome == HandIn::Taken) {
                // Removed only once the service has taken it: should the program end between the
                // two steps, the record is handed in again and not lost.
                spool.remove(name);
                continue;
            }
            report(QStringLiteral("%1 stays in the spool %2: the delivery service %3: %4")
                       .arg(name, QDir::toNativeSeparators(spool.folder()),
                            answer.outcome == HandIn::Refused ? QStringLiteral("refused it")
                                                              : QStringLiteral("did not take it"),
                            answer.text));
            // A failure ends the pass, as the records behind would meet the same service; a
            // refusal concerns this record alone, and the next one is tried.
            if (answer.outcome == HandIn::Failed) {
                return;
            }
        }
        return;
    }
    for (const QString &name : spool.waiting()) {
        QString error;
        const Delivery delivery = spool.deliver(name, config.folder, &error);
        if (delivery == Delivery::Delivered) {
            continue;
        }
        report(QStringLiteral("%1 stays in the spool %2: %3")
                   .arg(name, QDir::toNativeSeparators(spool.folder()), error));
        if (delivery == Delivery::FolderFailed) {
            // The folder is out of reach: the next record tries again.
            return;
        }
        // This record alone: the others go on.
    }
}

} // namespace journal
