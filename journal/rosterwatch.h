// The roster file as the dialog needs it: read at start and again when it
// changes (its size or time), always on a thread of its own, so that a
// share that is slow or gone never holds up a window. A file that cannot
// be read is said once on standard error; the one read before it stays.
#pragma once

#include "roster.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <memory>

namespace journal {

class RosterWatch : public QObject
{
    Q_OBJECT
public:
    // Starts reading at once; looks again at most every lookEveryMs.
    explicit RosterWatch(QString path, QObject *parent = nullptr, int lookEveryMs = LookEveryMs);
    // Never waits for a reading: a thread stuck on the share is left to end
    // with the process.
    ~RosterWatch() override;

    // Looks whether the file changed and reads it again if so, on the
    // thread; at most once in its interval, and never while a look runs.
    void look();

    // The roster last read; null until one is.
    std::shared_ptr<const Roster> roster() const { return m_roster; }
    // Why the file could not be read at the last look; empty if it could.
    QString error() const { return m_error; }
    bool looking() const { return m_looking; }

    static constexpr int LookEveryMs = 3000;

signals:
    // The roster is new, or could not be read: each look that found something.
    void changed();

private:
    struct Shared;
    struct Found;
    void start();
    void found(const Found &result);

    QString m_path;
    int m_lookEveryMs;
    std::shared_ptr<Shared> m_shared;
    std::shared_ptr<const Roster> m_roster;
    QString m_error;
    qint64 m_size = -1; // of the file last read or refused
    QDateTime m_modified;
    QElapsedTimer m_sinceLook; // from the last look's start
    bool m_looking = false;
};

// The entry of the roster a name (surname, name, optional patronymic, in
// either order; case, ё and е aside) names when it names exactly one, or
// -1: how an account's full name finds the student's group.
int entryNamed(const Roster &roster, const QString &fullName);

} // namespace journal
