// What the teachers decided about a journal, kept beside its records so that
// every teacher of the department sees it: which roster entry a typed name
// is, which records that do not add up count all the same, which questions
// are cancelled, and the students added to the roster.
#pragma once

#include "regrade.h"
#include "roster.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <vector>

namespace journal {

// Its name in the journal's folder: not *.json, so never taken for a record.
inline constexpr auto DecisionsFileName = "tamviron-decisions.txt";

// Who decided and when, for the teacher who signs.
struct Stamp
{
    QString by; // the login
    QDateTime at;
};

struct Assignment
{
    QString typed; // the name as typed once (one of the spellings it stands for)
    RosterChoice entry;
    Stamp stamp;
};

struct Acceptance
{
    QString file; // the record's file when accepted
    Stamp stamp;
};

struct Cancellation
{
    Cancel how = Cancel::Right;
    Stamp stamp;
};

struct AddedStudent
{
    RosterEntry entry;
    Stamp stamp;
};

struct Decisions
{
    QHash<QString, Assignment> assigned; // by the typed name's key (TypedName::key)
    QHash<QString, Acceptance> accepted; // by record id
    QHash<int, Cancellation> cancelled; // by formOf
    std::vector<AddedStudent> added;

    Cancellations cancellations() const;
    bool isEmpty() const
    {
        return assigned.isEmpty() && accepted.isEmpty() && cancelled.isEmpty() && added.empty();
    }
};

struct DecisionsReading
{
    Decisions decisions;
    // Why the file was not taken (damaged, of a newer format, or made by
    // someone other than the folder's owner in a folder students write to):
    // empty when it was, or when there is none.
    QString problem;
};

QByteArray decisionsToJson(const Decisions &decisions);
DecisionsReading decisionsFromJson(const QByteArray &bytes);

// The file in a journal folder: read, checked that a student did not put it
// there (on Linux its owner is the folder's, or the reader's, and no one
// else may write it).
DecisionsReading readDecisions(const QString &folder);
// Written whole or not at all, readable by the department's teachers.
bool writeDecisions(const QString &folder, const Decisions &decisions, QString *error);

// This user and now.
Stamp stampNow();

} // namespace journal
