#include "bankfetch.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

// All the reading thread touches besides its own stack: held by the thread
// and, until it has waited, by the fetch. The process's exit destroys none
// of it, so a thread that wakes from the share late harms nothing.
struct BankFileFetch::Shared
{
    std::mutex mutex;
    std::condition_variable done;
    std::optional<bank::BankFileBytes> file;
};

BankFileFetch::BankFileFetch(const QString &path)
    : BankFileFetch(path.isEmpty() ? Read()
                                   // A copy of its own, shared with no string
                                   // of the main thread.
                                   : Read([path = QString(path.constData(), path.size())] {
                                         return bank::readBankFileBytes(path);
                                     }))
{
}

BankFileFetch::BankFileFetch(Read read)
    : m_shared(std::make_shared<Shared>()), m_begun(std::chrono::steady_clock::now())
{
    if (!read) {
        m_shared->file.emplace();
        return;
    }
    // std::thread, not QThread: Qt ends a program whose QThread is still
    // running when it is destroyed, and the thread may never end.
    std::thread([shared = m_shared, read = std::move(read)] {
        bank::BankFileBytes file = read();
        const std::lock_guard lock(shared->mutex);
        shared->file = std::move(file);
        shared->done.notify_all();
    }).detach();
}

BankFileFetch::~BankFileFetch() = default;

std::optional<bank::BankFileBytes> BankFileFetch::wait(std::chrono::milliseconds within)
{
    if (!m_shared) {
        return std::nullopt;
    }
    std::optional<bank::BankFileBytes> file;
    {
        std::unique_lock lock(m_shared->mutex);
        if (m_shared->done.wait_until(lock, m_begun + within,
                                      [this] { return m_shared->file.has_value(); })) {
            file = std::exchange(m_shared->file, std::nullopt);
        }
    }
    m_shared.reset();
    return file;
}
