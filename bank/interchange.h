// The bank in the forms Moodle exports and imports: Moodle XML and GIFT. A
// category a work (named by the work's title, which ends in its number), a
// multiple-choice question with one right answer, the source as the
// question's general feedback.
#pragma once

#include "current.h"

#include <QByteArray>
#include <QStringList>

namespace bank {

QByteArray moodleXml(const Bank &bank);
QByteArray gift(const Bank &bank);

// Far above any department's bank.
inline constexpr int ImportMaxBytes = 16 * 1024 * 1024;

struct Imported
{
    // The questions that fit the bank's form and each rule of a question,
    // their works in the order of the works' numbers.
    std::vector<WorkText> works;
    // What was left out, one line each: where, what, and why.
    QStringList leftOut;
    // Questions read, whether they fit or not.
    int questionsRead = 0;
};

Imported importMoodleXml(const QByteArray &bytes);
Imported importGift(const QByteArray &bytes);

// The work a Moodle category names: the number in the «… ЛР N09» its last
// part ends with, and that part as the work's title; 0 where it names none.
int workOfCategory(const QString &category, QString *title);

} // namespace bank
