// The bank file's bytes read on a thread of their own, begun early at start,
// so that a share that does not answer holds up the start by a bounded wait
// and no more.
#pragma once

#include "bank/bankfile.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// How long the start waits for the bank file, from the read's beginning.
inline constexpr std::chrono::seconds BankFileWait {2};

class BankFileFetch
{
public:
    using Read = std::function<bank::BankFileBytes()>;

    // Begins reading the file at path; an empty path reads nothing.
    explicit BankFileFetch(const QString &path);
    // Begins read instead (for the tests).
    explicit BankFileFetch(Read read);
    BankFileFetch(const BankFileFetch &) = delete;
    BankFileFetch &operator=(const BankFileFetch &) = delete;
    // Never waits: a thread stuck on the share is left to end with the process.
    ~BankFileFetch();

    // The bytes, where the read ends within `within` of its beginning; none
    // where it does not. Once: afterwards the thread owns all it uses.
    std::optional<bank::BankFileBytes> wait(std::chrono::milliseconds within);

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    std::chrono::steady_clock::time_point m_begun;
};
