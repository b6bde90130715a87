#include "journalrecorder.h"

#include "LRN1/selection.h"
#include "LRN1/teststate.h"
#include "Labi/labi.h"
#include "Labi/studentform.h"
#include "Labi/tform2.h"
#include "bank/current.h"

#include "bankdate.h"

#include <QTimer>

#include "forms/controls.h"

#include <memory>

#ifdef Q_OS_WIN
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <windows.h>

// The filter's result is a qintptr from Qt 6 on, a long before.
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
using NativeResult = qintptr;
#else
using NativeResult = long;
#endif

class JournalRecorder::SessionEnd : public QAbstractNativeEventFilter
{
public:
    explicit SessionEnd(JournalRecorder *recorder) : m_recorder(recorder)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~SessionEnd() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray &, void *message, NativeResult *) override
    {
        const auto *msg = static_cast<const MSG *>(message);
        if (msg->message == WM_ENDSESSION && msg->wParam && !m_done) {
            m_done = true;
            m_recorder->programEnding();
        }
        return false;
    }

private:
    JournalRecorder *m_recorder;
    bool m_done = false;
};
#endif

JournalRecorder::JournalRecorder(const journal::Config &config, TForm2 *form2, TForm3 *form3,
                                 const QString &spoolFolder)
    : m_config(config), m_account(journal::currentAccount()), m_computer(journal::computerName()),
      m_form2(form2), m_form3(form3)
{
    m_writer = std::make_unique<journal::Writer>(
        m_config, spoolFolder.isEmpty() ? journal::Spool::defaultFolder() : spoolFolder);
    if (m_config.student == journal::StudentFrom::Ask) {
        m_studentForm = new StudentForm(form2);
    }
    if (!m_config.roster.isEmpty()) {
        m_rosterWatch = new journal::RosterWatch(m_config.roster, this);
        connect(m_rosterWatch, &journal::RosterWatch::changed, this,
                &JournalRecorder::rosterChanged);
    }
    if (m_studentForm || m_rosterWatch) {
        form2->beforeTest = [this](int labNumber, std::function<void()> start) {
            beforeTest(labNumber, std::move(start));
        };
    }
    // Under the list's «Выход», only while no test can be recorded.
    static constexpr forms::LabelDesign NotRecordedLine {"JournalLine",
                                                         8,
                                                         532,
                                                         784,
                                                         16,
                                                         StudentForm::NotRecorded,
                                                         11,
                                                         forms::Bold,
                                                         forms::colors::Red,
                                                         Qt::AlignHCenter,
                                                         false,
                                                         false};
    m_notRecorded = forms::makeLabel(form2, NotRecordedLine);
    m_notRecorded->hide();
    auto *follow = new QTimer(this);
    follow->setInterval(LineMs);
    connect(follow, &QTimer::timeout, this, &JournalRecorder::followRecordable);
    follow->start();
    auto *look = new QTimer(this);
    look->setInterval(LookAgainMs);
    connect(look, &QTimer::timeout, this, [this] {
        if (!m_writer->recordable()) {
            m_writer->lookAgain();
        }
    });
    look->start();
    form3->observer = this;
#ifdef Q_OS_WIN
    m_sessionEnd = std::make_unique<SessionEnd>(this);
#endif
}

JournalRecorder::~JournalRecorder()
{
    m_form3->observer = nullptr;
    m_form2->beforeTest = nullptr;
    delete m_studentForm;
    if (m_writer) {
        m_writer->finish(ExitWaitMs);
    }
}

void JournalRecorder::waitIdle()
{
    m_writer->waitIdle();
}

void JournalRecorder::followRecordable()
{
    const bool recordable = m_writer->recordable();
    if (m_notRecorded->isHidden() != recordable) {
        m_notRecorded->setVisible(!recordable);
    }
    if (m_studentForm) {
        m_studentForm->setWarning(recordable ? QString()
                                             : QString::fromUtf16(StudentForm::NotRecorded));
    }
}

void JournalRecorder::beforeTest(int labNumber, std::function<void()> start)
{
    // What the journal's thread found last, said in the form; it looks again.
    followRecordable();
    m_writer->lookAgain();
    // The file may have changed since: what a look finds reaches the form
    // while it is open.
    if (m_rosterWatch) {
        m_rosterWatch->look();
    }
    if (!m_studentForm) {
        start();
        return;
    }
    m_studentForm->Ask(labNumber,
                       [this, start = std::move(start)](const StudentForm::Answer &answer) {
                           m_student = answer.student;
                           m_entry = answer.entry;
                           start();
                       });
}

void JournalRecorder::rosterChanged()
{
    if (m_studentForm) {
        // A roster that cannot be read: the name is typed, whatever the configuration says.
        m_studentForm->setRoster(m_rosterWatch->roster(),
                                 m_config.rosterOnly && m_rosterWatch->roster());
    }
}

void JournalRecorder::setRosterEntry(const journal::RosterEntry &entry)
{
    m_record.group = entry.group;
    m_record.roster.group = entry.group;
    m_record.roster.surname = entry.surname;
    m_record.roster.name = entry.name;
    m_record.roster.patronymic = entry.patronymic;
}

void JournalRecorder::runStarted()
{
    m_record = journal::Record();
    m_record.id = journal::newId();
    m_record.version = QStringLiteral(TAMVIRON_VERSION);
    m_record.bankDate = QStringLiteral(BANK_DATE);
    // Which bank was asked, where it is not the compiled one.
    m_record.bankId = bank::inUse().isCompiled() ? QString() : bank::inUse().id();
    m_record.computer = m_computer;
    m_record.account = m_account.login;
    if (m_config.student == journal::StudentFrom::Account) {
        m_record.student = m_account.fullName.isEmpty() ? m_account.login : m_account.fullName;
        const auto roster = m_rosterWatch ? m_rosterWatch->roster() : nullptr;
        const int entry = roster ? journal::entryNamed(*roster, m_account.fullName) : -1;
        if (entry >= 0) {
            setRosterEntry(roster->entries[static_cast<size_t>(entry)]);
        }
    } else {
        m_record.student = m_student;
        if (m_entry) {
            setRosterEntry(*m_entry);
        }
        // Asked again before the next test.
        m_student.clear();
        m_entry.reset();
    }
    m_record.work = LabNumber;
    if (const bank::LabBlock *block = bank::inUse().find(LabNumber)) {
        m_record.title = bank::toQString(block->title);
    }
    m_record.started = QDateTime::currentDateTime();
    m_running = true;
    m_question = 0;
}

void JournalRecorder::questionShown(int question)
{
    m_question = question;
    m_questionClock.start();
}

void JournalRecorder::answered(const QString &answer, bool right)
{
    if (!m_running) {
        return;
    }
    journal::Question q = shownQuestion();
    q.answer = answer;
    q.right = right;
    m_record.questions.append(q);
}

void JournalRecorder::timedOut()
{
    if (!m_running) {
        return;
    }
    journal::Question q = shownQuestion();
    q.timedOut = true;
    m_record.questions.append(q);
}

journal::Question JournalRecorder::shownQuestion() const
{
    journal::Question q;
    q.work = m_record.work;
    q.number = m_question;
    q.seconds = static_cast<double>(m_questionClock.elapsed()) / 1000.0;
    // A bank file's question is known by its place in the file and its
    // revision: retiring another or editing this one after the test changes
    // neither what the record names nor how it is graded.
    if (const bank::Bank &asked = bank::inUse(); !asked.isCompiled()) {
        q.number = asked.placeOf(q.work, m_question);
        q.revision = asked.revision(q.work, q.number);
    }
    return q;
}

void JournalRecorder::runGraded(std::function<void()> showGrade)
{
    if (!m_running) {
        showGrade();
        return;
    }
    const QString word = gradeFor(RightCount);
    m_record.grade = word.isEmpty() ? GradeText : word;
    submit(journal::Ending::Grade, std::move(showGrade));
}

void JournalRecorder::windowHidden()
{
    if (m_running) {
        submit(journal::Ending::Exit);
    }
}

void JournalRecorder::programEnding()
{
    if (m_running) {
        submit(journal::Ending::Quit);
    }
    if (m_writer) {
        m_writer->finish(ExitWaitMs);
    }
}

void JournalRecorder::submit(journal::Ending ending, std::function<void()> whenSafe)
{
    m_running = false;
    m_record.endedBy = ending;
    m_record.ended = QDateTime::currentDateTime();
    m_record.right = RightCount;
    m_record.wrong = WrongCount;
    if (!whenSafe) {
        m_writer->submit(journal::fileName(m_record), journal::toJson(m_record), nullptr, {});
        return;
    }
    // The grade shows once the record is on the disk, or after GradeWaitMs
    // whatever the spool does: whichever comes first, once.
    auto shown = std::make_shared<bool>(false);
    auto show = [shown, whenSafe = std::move(whenSafe)] {
        if (!*shown) {
            *shown = true;
            whenSafe();
        }
    };
    m_writer->submit(journal::fileName(m_record), journal::toJson(m_record), this,
                     [show](bool) { show(); });
    QTimer::singleShot(GradeWaitMs, this, show);
}
