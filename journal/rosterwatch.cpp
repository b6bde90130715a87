/*
 * Loads a roster on a detached thread and hands the result back to the watch's own thread. The
 * constructor and look() both go through start(), which copies what the thread needs; the thread
 * posts a Found, and found() alone updates the roster, the error and the remembered size and time.
 * Thread and watch share only a small locked block, so either may end first. entryNamed() stands
 * apart from this and matches a full name against a loaded roster.
 */
#include "rosterwatch.h"

#include "names.h"

#include <QFileInfo>
#include <QMetaObject>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <thread>

namespace journal {

namespace {

void report(const QString &path, const QString &message)
{
    std::fprintf(stderr, "tamviron: journal: roster %s: %s\n", qUtf8Printable(path),
                 qUtf8Printable(message));
}

// A name's words folded, sorted: the same person in either order.
QStringList sortedWords(const QStringList &parts)
{
    QStringList words;
    for (const QString &part : parts) {
        // A single part may hold a whole name, as entryNamed() passes it, so each part is split
        // into words before folding.
        for (const QString &word : part.split(u' ', Qt::SkipEmptyParts)) {
            const QString folded = foldWord(word);
            if (!folded.isEmpty()) {
                words << folded;
            }
        }
    }
    words.sort();
    return words;
}

} // namespace

// What the reading thread and the watch share: the watch, while it lives.
struct RosterWatch::Shared
{
    // Guards owner: the thread holds it while posting, the destructor while clearing.
    std::mutex mutex;
    RosterWatch *owner = nullptr;
};

struct RosterWatch::Found
{
    bool unchanged = false; // the same size and time as the last reading's
    RosterReading reading;
    qint64 size = -1;
    QDateTime modified;
};

RosterWatch::RosterWatch(QString path, QObject *parent, int lookEveryMs)
    : QObject(parent), m_path(std::move(path)), m_lookEveryMs(lookEveryMs),
      m_shared(std::make_shared<Shared>())
{
    // Must be set before start(), or a quick thread would find no owner and drop its result.
    m_shared->owner = this;
    start();
}

RosterWatch::~RosterWatch()
{
    // Waits at most for a thread that is posting its result, not for one still reading. A call
    // already queued is discarded by Qt along with the destroyed object.
    std::lock_guard lock(m_shared->mutex);
    m_shared->owner = nullptr;
}

void RosterWatch::look()
{
    if (m_looking || (m_sinceLook.isValid() && m_sinceLook.elapsed() < m_lookEveryMs)) {
        return;
    }
    start();
}

void RosterWatch::start()
{
    m_looking = true;
    m_sinceLook.start();
    // Everything is captured by value, so the thread never touches the watch's members, which may
    // change or vanish meanwhile.
    std::thread([shared = m_shared, path = m_path, size = m_size, modified = m_modified] {
        Found result;
        const QFileInfo info(path);
        // The size is -1 until a file's size has been recorded, so the first look always reads.
        if (info.exists() && size >= 0 && info.size() == size && info.lastModified() == modified) {
            result.unchanged = true;
        } else {
            result.reading = readRoster(path);
            // A refused file's size and time are kept too, so it is not read again until it
            // changes.
            result.size = result.reading.size >= 0 ? result.reading.size
                                                   : (info.exists() ? info.size() : -1);
            result.modified
                = result.reading.modified.isValid() ? result.reading.modified : info.lastModified();
        }
        std::lock_guard lock(shared->mutex);
        if (RosterWatch *owner = shared->owner) {
            QMetaObject::invokeMethod(
                owner, [owner, result = std::move(result)] { owner->found(result); },
                Qt::QueuedConnection);
        }
    }).detach();
}

void RosterWatch::found(const Found &result)
{
    m_looking = false;
    if (result.unchanged) {
        return;
    }
    m_size = result.size;
    m_modified = result.modified;
    const RosterReading &reading = result.reading;
    if (reading.error.isEmpty()) {
        m_error.clear();
        // A new object each time: whoever holds the previous roster keeps it intact.
        m_roster = std::make_shared<const Roster>(reading.roster);
        const QStringList &problems = reading.roster.problems;
        if (!problems.isEmpty()) {
            report(m_path,
                   problems.size() == 1 ? problems.first()
                                        : QStringLiteral("%1 (and %2 more)")
                                              .arg(problems.first())
                                              .arg(problems.size() - 1));
        }
    } else {
        // The same error at each look is reported once; a successful reading clears it, so a later
        // recurrence is reported again.
        if (reading.error != m_error) {
            report(m_path,
                   reading.error
                       + (m_roster ? QStringLiteral(" (the roster read before stays)")
                                   : QStringLiteral(" (names are typed)")));
        }
        m_error = reading.error;
    }
    emit changed();
}

int entryNamed(const Roster &roster, const QString &fullName)
{
    const QStringList named = sortedWords({fullName});
    // One word alone is too little to tell a student by.
    if (named.size() < 2) {
        return -1;
    }
    // Without its patronymic, for a roster that lists none.
    QStringList withoutPatronymic = named;
    withoutPatronymic.erase(
        std::remove_if(withoutPatronymic.begin(), withoutPatronymic.end(), looksLikePatronymic),
        withoutPatronymic.end());
    int found = -1;
    for (std::size_t i = 0; i < roster.entries.size(); ++i) {
        const RosterEntry &entry = roster.entries[i];
        const QStringList whole = sortedWords({entry.surname, entry.name, entry.patronymic});
        const QStringList two = sortedWords({entry.surname, entry.name});
        // A name given without a patronymic also matches an entry that has one. With «Гончарова
        // Анна Петровна» and an entry lacking the patronymic, dropping «Петровна» leaves two words
        // that equal the entry's.
        const bool same = named == whole || named == two
            || (entry.patronymic.isEmpty() && withoutPatronymic.size() == 2
                && withoutPatronymic == two);
        if (!same) {
            continue;
        }
        if (found >= 0) {
            return -1; // two such students: neither is taken
        }
        found = static_cast<int>(i);
    }
    return found;
}

} // namespace journal
