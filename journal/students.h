// Who took each test: the roster's student a record names, or the typed
// name matched to one, or, without a roster or a match, one student for
// every spelling of the same name and group.
#pragma once

#include "decisions.h"
#include "names.h"
#include "record.h"
#include "roster.h"

#include <QHash>
#include <QString>

#include <vector>

namespace journal {

enum class Match {
    Chosen, // picked from the roster in the dialog (format 2)
    // Typed: surname, name, (patronymic) and group agree with one entry;
    // or, with no group (an account's full name), surname, name and
    // patronymic agree with one entry of the whole roster.
    Matched,
    Assigned, // typed, and a teacher said who it is
    Ambiguous, // typed: agrees with more than one entry
    Unmatched, // typed: agrees with none
    NoRoster, // no roster to match against
};

struct Identity
{
    Match match = Match::NoRoster;
    int entry = -1; // into the roster, for Chosen, Matched and Assigned
    QString typedKey; // TypedName::key() of the record's name
    std::vector<int> candidates; // entries it agrees with (Ambiguous), or that are near (Unmatched)

    bool known() const { return entry >= 0; }
};

class Directory
{
public:
    Directory() = default;
    // The roster with the teachers' additions, and their assignments.
    Directory(Roster roster, const Decisions &decisions);

    const Roster &roster() const { return m_roster; }
    bool hasRoster() const { return !m_roster.entries.empty(); }

    Identity identify(const Record &record) const;
    // The entries a typed name agrees with.
    std::vector<int> matches(const TypedName &name) const;
    // Entries of the name's group whose surname is one typing slip from the
    // name's words, or of another group with the same words: for the teacher
    // to choose from.
    std::vector<int> near(const TypedName &name) const;
    // The entry a chosen roster entry is now, or -1.
    int entryOf(const RosterChoice &choice) const;

private:
    Roster m_roster;
    QHash<QString, std::vector<int>> m_byWords; // group|sorted words (with and without patronymic)
    QHash<QString, std::vector<int>> m_byWordsAlone; // the same without the group
    QHash<QString, std::vector<int>> m_byGroup; // groupKey
    QHash<QString, int> m_assigned; // typed key → entry
    QHash<QString, int> m_byEntryKey; // group|entry key → entry
};

} // namespace journal
