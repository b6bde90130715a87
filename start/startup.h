// The program's start-up, callable from the main routine and from test probes.
#pragma once

#include "bank/bankfile.h"

#include <QString>

#include <functional>
#include <optional>

class TForm2;
extern TForm2 *Form2;

// The journal, where the system's configuration turns it on; else none.
class JournalRecorder;
extern JournalRecorder *Journal;

// Sets the application up, creates the two windows (the selection window
// first, so it is the main window), runs the event loop and returns 0.
// afterCreate, when given, runs once the windows exist (for test probes).
int runTamviron(int argc, char *argv[], const std::function<void()> &afterCreate = {});

// The bank the test window asks: the bank file at path (the system's
// configuration, [bank] file=) where it keeps every rule of the compiled
// bank and each text fits the test window (Form3 must exist), otherwise the
// compiled bank. Returns the line said on standard error when the file is
// not asked; empty when it is, or when path is.
QString chooseBank(const QString &path);
// The same for the file's bytes as read; none: they were not read within
// BankFileWait, and the compiled bank is asked.
QString chooseBank(const QString &path, const std::optional<bank::BankFileBytes> &file);
