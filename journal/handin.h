// Handing a record to the lab's delivery service, tamviron-deliver, where
// it is installed (Linux): the service learns the account from the kernel,
// not from the record, and only it writes into the journal folder.
//
// One connection, one record: the program sends the record and closes its
// side; the service answers one line once the record is on its disk,
// "ok NAME", "refused WHY" (it will not take this record) or "error WHY"
// (it cannot take one now), and closes.
#pragma once

#include <QByteArray>
#include <QString>

namespace journal {

// The largest record the service takes; the program's are a few KB.
inline constexpr int HandInMaxBytes = 64 * 1024;
// How long a hand-in may take, the connection included (at most a second
// of it): less than the grade waits, so that a service that does not
// answer leaves time to put the record into the user's own spool.
inline constexpr int HandInWaitMs = 1500;
inline constexpr int HandInConnectMs = 1000;

// The service's socket: /run/tamviron/deliver.socket, in a folder only
// root makes, never one named by the environment, which a student of a
// shared account sets for the next. Empty where there is no such service
// (Windows).
QString deliverySocket();
// Another socket, for the tests' own services (set before a Writer is made).
void setDeliverySocket(const QString &socket);

// Whether the service is installed: its socket is there. It may still not
// answer.
bool deliveryInstalled(const QString &socket);

struct HandIn
{
    enum Outcome {
        Taken, // on the service's disk
        Refused, // the service will not take this record
        Failed, // no answer, or the service cannot take one now
    };
    Outcome outcome = Failed;
    QString text; // the record's file name when taken, otherwise why not
};

HandIn handIn(const QString &socket, const QByteArray &record, int waitMs = HandInWaitMs,
              int connectMs = HandInConnectMs);

// The service's answer for the program, one line.
QByteArray handInAnswer(HandIn::Outcome outcome, const QString &text);

} // namespace journal
