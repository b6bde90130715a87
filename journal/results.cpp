/*
 * Turns a set of journal entries into tables that can be filtered, sorted and counted by row. The
 * Results constructor does the heavy work: it tells students apart, folds the searchable texts,
 * grades each test against the key and the cancellations, and ranks names and computers. After
 * that, select() and sort() mostly look numbers up by row, and the row lists they give go to
 * totalsOf(). unknownNames() and cancellationChanges() go through the whole Results by its public
 * methods and leave it unchanged. A row is the same index in the entries and in the per-row
 * vectors, so these must stay equally long.
 */
#include "results.h"

#include <QCollator>

#include <algorithm>
#include <numeric>
#include <unordered_map>

namespace journal {

// A rank outside the words, such as the -1 of a test with no grade, gives an empty string.
// isRegraded() relies on this: no grade here equals an empty grade in the record.
QString gradeWord(int rank)
{
    if (rank < 0 || rank >= GradeCount) {
        return {};
    }
    const std::u16string_view word = bank::GradeWords[static_cast<std::size_t>(rank)];
    return QString::fromUtf16(word.data(), static_cast<int>(word.size()));
}

// A word not among the known ones ranks at GradeCount and an empty one at GradeCount + 1, so an
// ascending order puts missing grades last.
int gradeRank(const QString &grade)
{
    for (int i = 0; i < GradeCount; ++i) {
        if (grade == gradeWord(i)) {
            return i;
        }
    }
    return grade.isEmpty() ? GradeCount + 1 : GradeCount;
}

namespace {

// Simplifying leaves single spaces between words, which select() needs to split the filter's text.
// Searched texts and the filter must both pass through here, or equal words would not match.
QString folded(const QString &text)
{
    return foldText(text.simplified());
}

} // namespace

namespace {

// Texts of a test, as its block has them: the same text is the same object.
template<int N> struct TextsKey
{
    const RecordBlock *block;
    const QString *texts[N];

    bool operator==(const TextsKey &o) const
    {
        // The pointers are compared, not the characters. Equal texts held in two objects give two
        // keys, which costs a second identification but does not split the student, since the
        // number comes from the roster entry or the typed key.
        return block == o.block && std::equal(std::begin(texts), std::end(texts), o.texts);
    }
};

struct TextsHash
{
    template<int N> std::size_t operator()(const TextsKey<N> &k) const
    {
        std::size_t h = std::hash<const void *>()(k.block);
        for (const QString *t : k.texts) {
            // FNV's 64-bit prime, cut to a 32-bit size_t where it is one.
            h = h * static_cast<std::size_t>(1099511628211u) ^ std::hash<const void *>()(t);
        }
        return h;
    }
};

// A static list, so that problemsOf() can return a reference for rows that have no list of their
// own.
const QStringList &noProblems()
{
    static const QStringList none;
    return none;
}

// Index 0 is a real place in m_problemLists, so "none" needs a value that is not used as an index.
constexpr quint32 NoProblems = 0xFFFFFFFFu;

} // namespace

Results::Results(Entries entries, Context context)
    : m_entries(std::move(entries)), m_context(std::move(context))
{
    // An empty directory stands in for a missing one, so the reference below and directory() have
    // an object to refer to.
    if (!m_context.directory) {
        m_context.directory = std::make_shared<const Directory>();
    }
    const Directory &directory = *m_context.directory;
    const Cancellations cancelled = m_context.decisions.cancellations();
    const std::size_t n = m_entries.size();
    m_whoOf.resize(n);
    m_whereOf.resize(n);
    m_problemOf.resize(n, NoProblems);
    m_accepted.resize(n);
    m_graded.resize(n);
    m_started.resize(n);

    // A student: a roster's entry, or else one spelling of a name and group.
    const int rostered = static_cast<int>(directory.roster().entries.size());
    // Both maps lead to a student's number, an index into m_studentNames. An entry holds -1 until
    // a test of that student is met; a name that is not in the roster is numbered by its typed key
    // instead.
    std::vector<int> studentOfEntry(std::size_t(rostered), -1);
    QHash<QString, int> studentOfTyped;
    static constexpr Text WhoTexts[6] = {
        Text::Student,       Text::Group,      Text::RosterGroup,
        Text::RosterSurname, Text::RosterName, Text::RosterPatronymic,
    };
    std::unordered_map<TextsKey<6>, quint32, TextsHash> whoIndex;
    std::unordered_map<TextsKey<2>, quint32, TextsHash> whereIndex;
    for (std::size_t i = 0; i < n; ++i) {
        const RecordRef r = m_entries.at(i);
        TextsKey<6> key {r.block(), {}};
        for (int t = 0; t < 6; ++t) {
            key.texts[t] = &r.text(WhoTexts[t]);
        }
        // Identifying and folding are done at the first row with these texts; later rows with the
        // same key just take the index found.
        auto found = whoIndex.find(key);
        if (found == whoIndex.end()) {
            const Record whole = r.record();
            Who who;
            // The index is taken before the push, when the size is the place the new identity will
            // get.
            who.identity = static_cast<int>(m_identities.size());
            m_identities.push_back(directory.identify(whole));
            const Identity &id = m_identities.back();
            if (id.entry >= 0 && id.entry < rostered) {
                // Two spellings identified as the same entry share a number. If the first one met
                // makes student 4, known becomes 4 and the second spelling gets 4 as well, so
                // their attempts are counted as one student's.
                int &known = studentOfEntry[std::size_t(id.entry)];
                if (known < 0) {
                    known = static_cast<int>(m_studentNames.size());
                    m_studentNames.push_back(
                        directory.roster().entries[std::size_t(id.entry)].fullName());
                }
                who.student = known;
            } else {
                auto it = studentOfTyped.find(id.typedKey);
                if (it == studentOfTyped.end()) {
                    it = studentOfTyped.insert(id.typedKey,
                                               static_cast<int>(m_studentNames.size()));
                    m_studentNames.push_back(whole.student.simplified());
                }
                who.student = *it;
            }
            // The line breaks keep a filter word from matching across the end of one text and the
            // start of the next. The group goes in both folded and as its key, so either way of
            // writing it is found.
            QString search = folded(whole.student) + u'\n' + folded(whole.group) + u'\n'
                + groupKey(whole.group);
            // The roster's spelling is added to the typed one, so a student is also found by the
            // full name when the test has a misspelt one.
            if (id.entry >= 0) {
                const RosterEntry &e = directory.roster().entries[std::size_t(id.entry)];
                search += u'\n' + folded(e.fullName()) + u'\n' + folded(e.group) + u'\n'
                    + groupKey(e.group);
            }
            who.search = search;
            // The size must be read before the push below, while it is still the new element's
            // index.
            found = whoIndex.emplace(key, static_cast<quint32>(m_who.size())).first;
            m_who.push_back(std::move(who));
        }
        m_whoOf[i] = found->second;
        const TextsKey<2> place {r.block(), {&r.account(), &r.computer()}};
        auto where = whereIndex.find(place);
        if (where == whereIndex.end()) {
            // Here the element is pushed first, so its index is the size less one.
            m_where.push_back({0, folded(r.account()) + u'\n' + folded(r.computer())});
            where = whereIndex.emplace(place, static_cast<quint32>(m_where.size() - 1)).first;
        }
        m_whereOf[i] = where->second;

        const QStringList &checks = r.checks();
        const QStringList &doubts = m_entries.doubts(i);
        // Checks and doubts become one list, and any text in it keeps the test out of the totals
        // until it is accepted. Rows without problems need no lookup among the accepted, as
        // counts() lets them through by the empty list.
        if (!checks.isEmpty() || !doubts.isEmpty()) {
            m_problemOf[i] = static_cast<quint32>(m_problemLists.size());
            m_problemLists.push_back(checks + doubts);
            m_accepted[i] = m_context.decisions.accepted.contains(r.id());
        }
        // marksOf() reads just the entries, so it can be called while the per-row tables are still
        // being filled. The flag tells gradeMarks() whether the test went on to its grade.
        const Grading g
            = gradeMarks(marksOf(static_cast<int>(i)), r.endedBy() == Ending::Grade, cancelled);
        // Stored in one byte each to keep a row small, so the counts have to stay within 127.
        m_graded[i] = {static_cast<qint8>(g.right), static_cast<qint8>(g.wrong),
                       static_cast<qint8>(g.counted), static_cast<qint8>(g.grade)};
        m_started[i] = r.startedMs();
    }

    // Ordered once per name, not once per comparison; as Russian, whatever
    // the reader's own language.
    const std::vector<QString> &names = m_studentNames;
    // Numeric mode compares digits as numbers, so 2 comes before 10.
    QCollator collator(QLocale(QLocale::Russian, QLocale::Russia));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    std::vector<int> order(names.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return collator.compare(names[std::size_t(a)], names[std::size_t(b)]) < 0;
    });
    m_nameRank.resize(names.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        // Turns the sorted list around, from place to student into student to place. With order
        // {2, 0, 1}, student 2 gets rank 0, student 0 rank 1 and student 1 rank 2. Students with
        // equal names still get different ranks, so sorting by name does not mix their tests.
        m_nameRank[std::size_t(order[i])] = static_cast<int>(i);
    }

    // The computers' order, any case alike, for sorting by them.
    std::vector<const QString *> computerOf(m_where.size());
    for (const auto &[key, w] : whereIndex) {
        // The second text of the key is the computer. Pointers into the entries are enough here,
        // so no name is copied.
        computerOf[w] = key.texts[1];
    }
    std::vector<std::size_t> byComputer(m_where.size());
    std::iota(byComputer.begin(), byComputer.end(), std::size_t(0));
    std::stable_sort(byComputer.begin(), byComputer.end(), [&](std::size_t a, std::size_t b) {
        return computerOf[a]->compare(*computerOf[b], Qt::CaseInsensitive) < 0;
    });
    int rank = 0;
    for (std::size_t k = 0; k < byComputer.size(); ++k) {
        // The rank grows just where the name differs from the one before. PC1, pc1 and PC2 get 0,
        // 0 and 1, so one computer used under several logins has one rank and its rows keep their
        // order in a stable sort.
        if (k > 0
            && computerOf[byComputer[k - 1]]->compare(*computerOf[byComputer[k]],
                                                      Qt::CaseInsensitive)
                != 0) {
            ++rank;
        }
        m_where[byComputer[k]].computerRank = rank;
    }
}

// The reference stays good as long as the Results does.
const QStringList &Results::problemsOf(int row) const
{
    const quint32 list = m_problemOf[static_cast<std::size_t>(row)];
    return list == NoProblems ? noProblems() : m_problemLists[list];
}

// The place made by formOf() is what cancellations are keyed by, so a cancelled question is
// recognised by it and not by its position in the test.
MarkedQuestions Results::marksOf(int row) const
{
    const RecordRef r = at(row);
    MarkedQuestions marks;
    const int count = r.questionCount();
    for (int i = 0; i < count; ++i) {
        const QuestionRef q = r.question(i);
        marks.push_back({formOf(q.work, q.number, q.revision), q.keyMark, q.right});
    }
    return marks;
}

// The numbers come from the table filled by the constructor. The key's marks are not kept there,
// so they are read from the record again, in the order of the questions.
Grading Results::grading(int row) const
{
    const Graded &g = m_graded[static_cast<std::size_t>(row)];
    Grading out;
    out.right = g.right;
    out.wrong = g.wrong;
    out.counted = g.counted;
    out.grade = g.grade;
    const RecordRef r = at(row);
    const int count = r.questionCount();
    for (int i = 0; i < count; ++i) {
        out.keyMarks.push_back(r.question(i).keyMark);
    }
    return out;
}

ContextReading readContext(const QString &folder, const QString &rosterPath)
{
    ContextReading reading;
    reading.rosterPath = rosterPath;
    // The decisions are read before the directory is made, because the directory is built from
    // them as well as from the roster.
    reading.decisions = readDecisions(folder);
    if (!rosterPath.isEmpty()) {
        reading.roster = readRoster(rosterPath);
    }
    // A roster that failed to read is replaced by an empty one, while its error stays in the
    // reading for the caller to show.
    Roster roster = reading.roster.error.isEmpty() ? reading.roster.roster : Roster();
    reading.context.decisions = reading.decisions.decisions;
    reading.context.directory
        = std::make_shared<const Directory>(std::move(roster), reading.context.decisions);
    return reading;
}

// A grade cancelled or worked out differently counts as a change even when the numbers of right
// and wrong answers agree.
bool Results::isRegraded(int row) const
{
    const RecordRef r = at(row);
    const Graded &g = m_graded[static_cast<std::size_t>(row)];
    return g.right != r.right() || g.wrong != r.wrong() || gradeWord(g.grade) != r.grade();
}

std::vector<int> Results::select(const Filter &filter) const
{
    // With no words in the filter the tables below are empty and each row passes the text test.
    const QStringList words = folded(filter.text).split(u' ', Qt::SkipEmptyParts);
    // Each student once, and each login at each computer, not each test:
    // a word is in one of the two.
    std::vector<signed char> whoHas(m_who.size() * std::size_t(words.size()), -1);
    std::vector<signed char> whereHas(m_where.size() * std::size_t(words.size()), -1);
    const auto has
        = [&](std::vector<signed char> &memo, std::size_t at, int word, const QString &search) {
              // One cell per text and word: -1 not looked at yet, 0 absent, 1 found. With 3 words,
              // word 1 of text 2 is at 2 * 3 + 1 = 7.
              signed char &known = memo[at * std::size_t(words.size()) + std::size_t(word)];
              if (known < 0) {
                  known = search.contains(words[word]) ? 1 : 0;
              }
              return known == 1;
          };
    std::vector<int> rows;
    rows.reserve(m_entries.size());
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const RecordRef r = m_entries.at(i);
        if (filter.work != 0 && r.work() != filter.work) {
            continue;
        }
        // The day is worked out just when a bound is set. Both bounds belong to the range, and an
        // invalid one leaves its side open.
        if (filter.from.isValid() || filter.to.isValid()) {
            const QDate day = r.startedDay();
            if ((filter.from.isValid() && day < filter.from)
                || (filter.to.isValid() && day > filter.to)) {
                continue;
            }
        }
        // Each word must be found, but different words may be found in different places: one in
        // the name, another in the computer. The search stops at the first word that is in
        // neither.
        bool all = true;
        for (int w = 0; w < words.size() && all; ++w) {
            all = has(whoHas, m_whoOf[i], w, m_who[m_whoOf[i]].search)
                || has(whereHas, m_whereOf[i], w, m_where[m_whereOf[i]].search);
        }
        if (!all) {
            continue;
        }
        rows.push_back(static_cast<int>(i));
    }
    // Equal starts keep the order of the entries. The choice of last attempts below needs the rows
    // in this order.
    std::stable_sort(rows.begin(), rows.end(), [this](int a, int b) {
        return m_started[std::size_t(a)] < m_started[std::size_t(b)];
    });

    if (filter.lastAttemptOnly) {
        // The latest start of each student at each work wins.
        QHash<qint64, int> last;
        last.reserve(static_cast<decltype(last.size())>(rows.size()));
        for (const int row : rows) {
            // Student and work packed in one number: student 3 at work 5 gives 3 * 1024 + 5 =
            // 3077. Two pairs cannot meet as long as works stay within 0..1023.
            const qint64 key = qint64(studentOf(row)) * 1024 + at(row).work();
            // Inserting replaces the earlier row under the key, so the latest start is what
            // remains.
            last.insert(key, row);
        }
        std::vector<int> kept;
        kept.reserve(static_cast<std::size_t>(last.size()));
        // A second pass over the rows, since a hash has no order of its own and the result must
        // stay sorted by start.
        for (const int row : rows) {
            const qint64 key = qint64(studentOf(row)) * 1024 + at(row).work();
            if (last.value(key) == row) {
                kept.push_back(row);
            }
        }
        rows = std::move(kept);
    }
    // Applied after the last attempts are chosen: a student who left one test half-way and later
    // finished the same work is not listed when both filters are on.
    if (filter.unfinishedOnly) {
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [this](int row) { return at(row).endedBy() == Ending::Grade; }),
                   rows.end());
    }
    return rows;
}

void Results::sort(std::vector<int> &rows, Column column, Qt::SortOrder order) const
{
    // Each column is turned into one number, so a single comparison serves them all. Texts are
    // compared through the ranks made in the constructor.
    const auto key = [&](int row) -> qint64 {
        const Graded &g = m_graded[std::size_t(row)];
        switch (column) {
        case Column::Started:
            return m_started[std::size_t(row)];
        case Column::Student:
            return m_nameRank[std::size_t(studentOf(row))];
        case Column::Work:
            return at(row).work();
        case Column::Right:
            return g.right;
        case Column::Wrong:
            return g.wrong;
        // A test that counts but has no grade comes between the graded ones and those that do not
        // count.
        case Column::Grade:
            // Those that do not count after every grade.
            return counts(row) ? (g.grade >= 0 ? g.grade : GradeCount + 1) : GradeCount + 2;
        case Column::Ending:
            return static_cast<qint64>(at(row).endedBy());
        case Column::Computer:
            return m_where[m_whereOf[std::size_t(row)]].computerRank;
        }
        return 0;
    };
    // Keys are worked out once per row, not at each comparison.
    std::vector<std::pair<qint64, int>> keyed;
    keyed.reserve(rows.size());
    for (const int row : rows) {
        keyed.emplace_back(key(row), row);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [order](const auto &a, const auto &b) {
        // Descending order swaps the comparison and does not reverse the result, which would turn
        // round rows with equal keys.
        return order == Qt::AscendingOrder ? a.first < b.first : a.first > b.first;
    });
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i] = keyed[i].second;
    }
}

Totals totalsOf(const Results &results, const std::vector<int> &rows)
{
    Totals totals;
    totals.tests = static_cast<int>(rows.size());
    for (const int row : rows) {
        // The order of the tests puts a row under one heading: one that neither counts nor was
        // finished goes to notCounted alone. Of 10 rows, 2 not counted and 1 unfinished leave 7
        // for the grades, and counted() gives 8.
        if (!results.counts(row)) {
            ++totals.notCounted;
            continue;
        }
        if (results.at(row).endedBy() != Ending::Grade) {
            ++totals.unfinished;
            continue;
        }
        const int rank = results.gradeOf(row);
        if (rank >= 0 && rank < GradeCount) {
            ++totals.grades[rank];
        }
    }
    return totals;
}

std::vector<UnknownName> unknownNames(const Results &results)
{
    std::vector<UnknownName> names;
    // Without a roster there is nothing for a name to be missing from.
    if (!results.directory().hasRoster()) {
        return names;
    }
    // Holds indices and not pointers, as the vector may move its elements when it grows.
    QHash<QString, std::size_t> byKey;
    for (int row = 0; row < results.size(); ++row) {
        const Identity &id = results.identity(row);
        if (id.match != Match::Unmatched && id.match != Match::Ambiguous) {
            continue;
        }
        auto it = byKey.constFind(id.typedKey);
        if (it == byKey.constEnd()) {
            it = byKey.insert(id.typedKey, names.size());
            // Starts at zero tests; the increment below counts this first one too.
            names.push_back(
                {id.typedKey, results.at(row).student().simplified(), id.match, 0, id.candidates});
        }
        UnknownName &name = names[*it];
        ++name.tests;
        // Tests with the same typed key may bring different candidates, so their lists are merged
        // without repeats.
        for (const int c : id.candidates) {
            if (std::find(name.candidates.begin(), name.candidates.end(), c)
                == name.candidates.end()) {
                name.candidates.push_back(c);
            }
        }
    }
    // Names with equally many tests stay in the order they were first met.
    std::stable_sort(names.begin(), names.end(),
                     [](const UnknownName &a, const UnknownName &b) { return a.tests > b.tests; });
    return names;
}

std::vector<GradeChange> cancellationChanges(const Results &results, int form,
                                             std::optional<Cancel> how)
{
    // Works on a copy, so the question can be tried as cancelled or restored without touching the
    // decisions in force.
    Cancellations cancelled = results.decisions().cancellations();
    if (how) {
        cancelled.insert(form, *how);
    } else {
        cancelled.remove(form);
    }
    std::vector<GradeChange> changes;
    for (int row = 0; row < results.size(); ++row) {
        // Tests that were not finished or do not count are left out, as their grade is not in the
        // totals either.
        if (results.at(row).endedBy() != Ending::Grade || !results.counts(row)) {
            continue;
        }
        const MarkedQuestions marks = results.marksOf(row);
        const bool asked = std::any_of(marks.begin(), marks.end(),
                                       [&](const MarkedQuestion &q) { return q.place == form; });
        if (!asked) {
            continue;
        }
        const int after = gradeMarks(marks, true, cancelled).grade;
        // The grade before was worked out with the decisions in force, so a difference can come
        // just from this one question.
        if (after != results.gradeOf(row)) {
            changes.push_back({row, results.gradeOf(row), after});
        }
    }
    return changes;
}

} // namespace journal
