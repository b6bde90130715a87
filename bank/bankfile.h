// The bank as a file (docs/bank.md): written from a bank, read back and
// checked by the compiled bank's rules. The file is kept on a share that a
// student may be able to write: whatever it holds, reading it ends in a bank
// or in a reason.
#pragma once

#include "current.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace bank {

// The newest format read; a file is written in the first one that holds it.
inline constexpr int BankFileFormat = 2;
// Far above a bank of 18 works of 22 questions with long sources.
inline constexpr qint64 BankFileMaxBytes = 4 * 1024 * 1024;
inline constexpr int BankFileMaxTextBytes = 16 * 1024;
inline constexpr int BankFileMaxWorks = 100;
inline constexpr int BankFileMaxQuestions = 100; // a work
inline constexpr int BankFileMaxRevision = 1000000;
inline constexpr int BankFileMaxEarlier = 100; // a question's kept revisions

struct BankReading
{
    // Set where the file is a bank that keeps every rule.
    std::shared_ptr<const Bank> bank;
    // Why not, in Russian: the place and what is wrong there.
    QString problem;
    // The rule broken, where the file has the bank's form but breaks one.
    Finding finding;
};

// The bank file's text: keys in the documented order, two blanks a level.
QByteArray bankFileJson(const Bank &bank);

// The bank in the bytes, its form checked (keys, kinds, counts, sizes), not
// its rules.
BankReading parseBankFile(const QByteArray &bytes);

// A bank file's bytes, or why they could not be had.
struct BankFileBytes
{
    QByteArray bytes;
    // Empty where the bytes were read.
    QString problem;
};

// The file's bytes: a plain file (a link is followed to it), at most
// BankFileMaxBytes. The only part of reading a bank file that touches the
// file system, so the part that can wait on a share that does not answer.
BankFileBytes readBankFileBytes(const QString &path);

// The bytes parsed and checked by the rules; a read that failed, refused
// for its problem.
BankReading bankFromFileBytes(const BankFileBytes &file);

// The file read (at most BankFileMaxBytes), parsed and checked by the rules:
// bankFromFileBytes(readBankFileBytes(path)).
BankReading readBankFile(const QString &path);

// Written whole or not at all: a reader sees the old file or the new one.
bool saveBankFile(const Bank &bank, const QString &path, QString *error);

} // namespace bank
