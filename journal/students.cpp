/*
 * Finds which roster entry a record belongs to. The constructor appends the teachers' additions to
 * the roster and builds hash lookups from folded, sorted words to positions in it; nothing changes
 * the roster afterwards, so those positions stay good. identify() parses the typed name and tries
 * the entry chosen in the dialog, then a teacher's assignment, then matches() on the exact words.
 * Only when these fail does near() look for entries that almost fit.
 */
#include "students.h"

#include <algorithm>

namespace journal {

// int in Qt 5.
using Size = decltype(QString().size());

namespace {

QStringList wordsOf(const QString &part)
{
    QStringList words;
    for (const QString &word : part.split(u' ', Qt::SkipEmptyParts)) {
        const QString folded = foldWord(word);
        if (!folded.isEmpty()) {
            words << folded;
        }
    }
    return words;
}

// Sorting makes the order of typing irrelevant: the words "b a" and "a b" in group g both give
// "g|a b", and with no group "|a b". The list is taken by value, so the caller's order survives
// the sort.
QString sortedKey(QStringList words, const QString &group)
{
    std::sort(words.begin(), words.end());
    return group + u'|' + words.join(u' ');
}

// Optimal string alignment distance, stopping once it is past one.
bool withinOneSlip(const QString &a, const QString &b)
{
    const Size n = a.size(), m = b.size();
    if (std::abs(n - m) > 1) {
        return false;
    }
    // With equal lengths, one differing place is a slip, and two only as a swap: "ivna" and "ivan"
    // first differ at 2, and the letters at 2 and 3 are each other's.
    if (n == m) {
        Size first = -1;
        int differ = 0;
        for (Size i = 0; i < n; ++i) {
            if (a[i] != b[i]) {
                if (++differ == 1) {
                    first = i;
                }
            }
        }
        if (differ <= 1) {
            return true;
        }
        // Two neighbours swapped.
        return differ == 2 && first + 1 < n && a[first] == b[first + 1] && a[first + 1] == b[first]
            && a.mid(first + 2) == b.mid(first + 2);
    }
    const QString &longer = n > m ? a : b;
    const QString &shorter = n > m ? b : a;
    // One letter too many or too few: "anna" without its letter at 1 is "ana", so the two are one
    // slip apart. remove() changes its string, hence the copy.
    for (Size i = 0; i < longer.size(); ++i) {
        if (QString(longer).remove(i, 1) == shorter) {
            return true;
        }
    }
    return false;
}

struct EntryWords
{
    QString surname, name;
    QStringList patronymic;
};

EntryWords entryWords(const RosterEntry &e)
{
    return {foldWord(e.surname), foldWord(e.name), wordsOf(e.patronymic)};
}

} // namespace

Directory::Directory(Roster roster, const Decisions &decisions) : m_roster(std::move(roster))
{
    // Additions go in before the indexing below, so that they are found like the roster's own
    // entries, and at the end, so that they move none of those.
    for (const AddedStudent &added : decisions.added) {
        m_roster.entries.push_back(added.entry);
    }
    for (std::size_t i = 0; i < m_roster.entries.size(); ++i) {
        const RosterEntry &e = m_roster.entries[i];
        const int index = static_cast<int>(i);
        const QString group = groupKey(e.group);
        const EntryWords w = entryWords(e);
        const QString brief = sortedKey({w.surname, w.name}, group);
        m_byWords[brief].push_back(index);
        m_byWordsAlone[sortedKey({w.surname, w.name}, QString())].push_back(index);
        // An entry with a patronymic is filed under both keys. Two namesakes of one group thus
        // share the brief key, which makes a short typed name ambiguous, while the full name still
        // tells them apart.
        if (!w.patronymic.isEmpty()) {
            const QStringList all = QStringList {w.surname, w.name} + w.patronymic;
            m_byWords[sortedKey(all, group)].push_back(index);
            m_byWordsAlone[sortedKey(all, QString())].push_back(index);
        }
        m_byGroup[group].push_back(index);
        // insert() replaces, so of entries with the same group and key the last one wins, an
        // addition over the roster's own.
        m_byEntryKey.insert(group + u'|' + e.key(), index);
    }
    // This needs m_byEntryKey complete, since entryOf() reads it. An assignment to an entry no
    // longer in the roster is dropped, and its name is matched by words again.
    for (auto it = decisions.assigned.begin(); it != decisions.assigned.end(); ++it) {
        const int entry = entryOf(it->entry);
        if (entry >= 0) {
            m_assigned.insert(it.key(), entry);
        }
    }
}

int Directory::entryOf(const RosterChoice &choice) const
{
    const RosterEntry e {choice.group, choice.surname, choice.name, choice.patronymic};
    return m_byEntryKey.value(groupKey(choice.group) + u'|' + e.key(), -1);
}

std::vector<int> Directory::matches(const TypedName &name) const
{
    if (name.words.size() < 2) {
        return {};
    }
    if (name.group.isEmpty()) {
        // No group (an account's full name): the whole name, patronymic
        // and all, of one student of the roster.
        if (name.words.size() < 3) {
            return {};
        }
        std::vector<int> found;
        for (const int entry : m_byWordsAlone.value(sortedKey(name.words, QString()))) {
            // The key does not tell whether a patronymic was among its words, so the entry itself
            // is asked.
            if (!m_roster.entries[std::size_t(entry)].patronymic.isEmpty()) {
                found.push_back(entry);
            }
        }
        return found;
    }
    return m_byWords.value(sortedKey(name.words, name.group));
}

std::vector<int> Directory::near(const TypedName &name) const
{
    std::vector<int> found;
    const auto add = [&](int entry) {
        if (std::find(found.begin(), found.end(), entry) == found.end()) {
            found.push_back(entry);
        }
    };
    // The right words in another group.
    if (name.words.size() >= 2) {
        // Names without a group that matches() turned down for having only two words also find
        // their candidates here.
        for (const int entry : m_byWordsAlone.value(sortedKey(name.words, QString()))) {
            add(entry);
        }
    }
    // In the group: a slip in one word, or initials for the name.
    for (const int entry : m_byGroup.value(name.group)) {
        const EntryWords w = entryWords(m_roster.entries[std::size_t(entry)]);
        const QStringList &typed = name.words;
        if (typed.isEmpty()) {
            continue;
        }
        const bool surnameNear = std::any_of(typed.begin(), typed.end(), [&](const QString &t) {
            return withinOneSlip(t, w.surname);
        });
        const bool nameNear = std::any_of(typed.begin(), typed.end(), [&](const QString &t) {
            // A typed word of one or two characters counts as an initial, and only its first
            // letter is compared: "ab" passes for "anna".
            return withinOneSlip(t, w.name) || (t.size() <= 2 && w.name.startsWith(t.left(1)));
        });
        if (surnameNear && (nameNear || typed.size() == 1)) {
            add(entry);
        }
    }
    // Entries with the very same words were added first, so the cut takes the looser guesses.
    if (found.size() > 8) {
        found.resize(8);
    }
    return found;
}

Identity Directory::identify(const Record &record) const
{
    Identity id;
    const TypedName typed = parseTypedName(record.group.isEmpty() ? record.student
                                                                  : record.student
                                                   + QStringLiteral(", ") + record.group);
    // Set before the first return, so that the key is there whatever the outcome.
    id.typedKey = typed.key();
    if (!hasRoster()) {
        id.match = Match::NoRoster;
        return id;
    }
    if (record.roster.isSet()) {
        // A choice whose entry is gone from the roster is no failure: the record goes on as if its
        // name had been typed.
        const int entry = entryOf(record.roster);
        if (entry >= 0) {
            id.match = Match::Chosen;
            id.entry = entry;
            return id;
        }
    }
    // Asked before the words are matched, so a teacher's decision settles an ambiguous name and
    // overrides an exact match.
    if (const auto assigned = m_assigned.constFind(id.typedKey);
        assigned != m_assigned.constEnd()) {
        id.match = Match::Assigned;
        id.entry = *assigned;
        return id;
    }
    std::vector<int> found = matches(typed);
    if (found.size() == 1) {
        id.match = Match::Matched;
        id.entry = found.front();
        return id;
    }
    if (found.size() > 1) {
        id.match = Match::Ambiguous;
        id.candidates = std::move(found);
        return id;
    }
    id.match = Match::Unmatched;
    id.candidates = near(typed);
    return id;
}

} // namespace journal
