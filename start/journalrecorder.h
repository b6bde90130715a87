// The journal of tests, when the system's configuration turns it on: asks
// each student's name (or takes the account's), records each run of the
// test window and hands the record to the journal's thread.
#pragma once

#include "LRN1/tform3.h"
#include "journal/account.h"
#include "journal/config.h"
#include "journal/record.h"
#include "journal/rosterwatch.h"
#include "journal/writer.h"

#include <QElapsedTimer>
#include <QObject>

#include <memory>
#include <optional>

class TForm2;
class StudentForm;

class JournalRecorder : public QObject, public TForm3::Observer
{
    Q_OBJECT
public:
    // Watches the two windows; the spool folder is the user's unless named.
    JournalRecorder(const journal::Config &config, TForm2 *form2, TForm3 *form3,
                    const QString &spoolFolder = {});
    ~JournalRecorder() override;

    // A run cut short by the program's end is recorded, and the journal's
    // thread gets a few seconds to finish; the spool keeps the rest.
    void programEnding();

    // Tests: waits until the journal's thread has nothing to do.
    void waitIdle();
    // The id of the record begun last.
    QString lastId() const { return m_record.id; }
    // The roster's file as last read, where the configuration names one.
    journal::RosterWatch *rosterWatch() const { return m_rosterWatch; }
    // Has the journal's thread look again whether anything can be written,
    // and write what waits for it (tests; a test about to start does it too).
    void lookAgain() { m_writer->lookAgain(); }
    // The selection window's line while the journal cannot record a test.
    forms::TLabel *notRecordedLine() const { return m_notRecorded; }
    // How often the line follows what the journal's thread found, and how
    // often that thread looks again while nothing can be written.
    static constexpr int LineMs = 1000;
    static constexpr int LookAgainMs = 20000;
    // Tests: another account than the one logged in.
    void setAccount(const journal::Account &account) { m_account = account; }

    // How long the grade may wait for the spool at most: a spool that does
    // not answer must not keep the student from the grade.
    static constexpr int GradeWaitMs = 2000;
    static constexpr int ExitWaitMs = 3000;

    void runStarted() override;
    void questionShown(int question) override;
    void answered(const QString &answer, bool right) override;
    void timedOut() override;
    void runGraded(std::function<void()> showGrade) override;
    void windowHidden() override;

private:
    void beforeTest(int labNumber, std::function<void()> start);
    void rosterChanged();
    // The student as the roster lists them, into the record.
    void setRosterEntry(const journal::RosterEntry &entry);
    void submit(journal::Ending ending, std::function<void()> whenSafe = {});
    // The question on show as the record holds it, with its seconds so far.
    journal::Question shownQuestion() const;

#ifdef Q_OS_WIN
    // Windows ends a session with WM_ENDSESSION to each top-level window, then
    // ends the process: the run in progress is recorded on the first.
    class SessionEnd;
    std::unique_ptr<SessionEnd> m_sessionEnd;
#endif
    journal::Config m_config;
    journal::Account m_account;
    QString m_computer;
    TForm2 *m_form2;
    TForm3 *m_form3;
    StudentForm *m_studentForm = nullptr;
    journal::RosterWatch *m_rosterWatch = nullptr;
    forms::TLabel *m_notRecorded = nullptr;
    void followRecordable();
    std::unique_ptr<journal::Writer> m_writer;

    QString m_student; // for the run about to start
    std::optional<journal::RosterEntry> m_entry; // and whom the roster has
    bool m_running = false;
    journal::Record m_record;
    int m_question = 0;
    QElapsedTimer m_questionClock;
};
