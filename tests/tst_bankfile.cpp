// The bank as a file: written from the compiled bank, read back, held to the
// compiled bank's own rules, refused whole when it is not a bank, and the
// program then asking the compiled bank; the bank's Moodle XML and GIFT.
#include "records.h"
#include "support.h"

#include "LRN1/textfit.h"
#include "bank/bank.h"
#include "bank/bankfile.h"
#include "bank/interchange.h"
#include "journal/config.h"
#include "start/bankfetch.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
#include <QXmlStreamReader>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace {

using bank::Rule;

// Rules of one question, broken one at a time in work 9's third question.
// The compiler finds each (the static_assert below), and so must a reader
// of a bank file holding it (brokenRulesAreFound): the same rows, both paths.
constexpr const bank::BankQuestion &Base = bank::lab09Questions[2];
// The rows below rebuild an answer set from these four, so that a row differs from the base
// question just where its name says. Field 0 is the right answer: repeating it in another field is
// a fault, while repeating Wrong1 is not.
constexpr auto Right = Base.answers.field[0];
constexpr auto Wrong1 = Base.answers.field[1];
constexpr auto Wrong2 = Base.answers.field[2];
constexpr auto Wrong3 = Base.answers.field[3];

// A row serves twice: the compile-time loop hands its question to questionFault, and
// brokenRulesAreFound writes the same question into a bank file. Rows with Rule::none are as
// important as the rest, since they hold what must not be refused.
struct BrokenQuestion
{
    // Also the name of the data row in brokenRulesAreFound_data, which adds the names from
    // changes() to the same table; keep the two sets distinct so that a failure points to one row.
    const char *name;
    bank::BankQuestion question;
    // The single rule expected back. A row must therefore break one rule and no other, or the
    // result would depend on the order in which the rules are tried.
    Rule rule;
};

// clang-format off
constexpr BrokenQuestion BrokenQuestions[] = {
    {"none broken", Base, Rule::none},
    {"a question too short", {"Что такое пыль?", Base.answers, Base.source}, Rule::questionTooShort},
    {"a question too long", {"Какие из перечисленных мер относятся к основным способам защиты работающих от воздействия производственной пыли при измерении её концентрации в воздухе рабочей зоны цеха?", Base.answers, Base.source}, Rule::questionTooLong},
    {"a question with a tab", {"Что такое ПДК\tвредного вещества?", Base.answers, Base.source}, Rule::controlCharacter},
    {"a question with a character outside Windows-1251", {"Что такое ПДК ✓ вредного вещества?", Base.answers, Base.source}, Rule::notInWindows1251},
    {"an empty answer", {Base.text, {{Right, Wrong1, "", Wrong3}}, Base.source}, Rule::answerEmpty},
    {"an answer too long", {Base.text, {{Right, "мельчайшие капли жидкости, образующиеся при конденсации паров в воздухе рабочей зоны и оседающие на оборудовании цеха за смену", Wrong2, Wrong3}}, Base.source}, Rule::answerTooLong},
    {"an answer with a leading blank", {Base.text, {{Right, Wrong1, Wrong2, " вдвое больше"}}, Base.source}, Rule::answerStartsOrEndsWithBlank},
    {"a wrong answer equal to the right one", {Base.text, {{Right, Wrong1, Right, Wrong3}}, Base.source}, Rule::wrongAnswerEqualsRight},
    {"two equal wrong answers, as the compiled bank has", {Base.text, {{Right, Wrong1, Wrong1, Wrong3}}, Base.source}, Rule::none},
    {"an answer with a line break", {Base.text, {{Right, Wrong1, "две\nстроки", Wrong3}}, Base.source}, Rule::controlCharacter},
    {"no source", {Base.text, Base.answers, ""}, Rule::sourceMissing},
    {"a source outside the register", {Base.text, Base.answers, "ГОСТ 12.1.003-83, п. 2"}, Rule::sourceNotInRegister},
    {"a registered source, then one that is not", {Base.text, Base.answers, "ГОСТ 12.1.005-88; ГОСТ 12.1.003-83"}, Rule::sourceNotInRegister},
};
// clang-format on

constexpr bool compilerFindsEachRule()
{
    for (const BrokenQuestion &row : BrokenQuestions) {
        // Compared for equality, not just for being a fault: a row refused under another rule
        // fails too, and a row marked none fails as soon as anything is reported.
        if (bank::questionFault(row.question, bank::CitedDocuments) != row.rule) {
            return false;
        }
    }
    return true;
}
// The whole table comes down to one truth value, so a mismatch stops the build without naming the
// row. It also requires questionFault and the rows to remain usable in constant expressions.
static_assert(compilerFindsEachRule());

QString toQ(bank::Text text)
{
    return bank::toQString(text);
}

// The compiled bank is written and parsed anew on each call, so a test can alter its copy without
// touching that of another. A failed parse would show as an empty object, not as an error.
QJsonObject compiledFile()
{
    return QJsonDocument::fromJson(bank::bankFileJson(bank::compiled())).object();
}

// QJsonObject keeps its keys sorted, so "bank" comes before "format" here, while bankFileJson
// writes "format" first. Byte comparisons in the tests are therefore made between two outputs of
// bankFileJson, not against these bytes.
QByteArray bytesOf(const QJsonObject &file)
{
    return QJsonDocument(file).toJson();
}

// A read held until the test lets it go, as on a share that does not
// answer; at most for a while, so that a fault cannot hang the suite.
struct HeldRead
{
    // Guards both flags, which the reading thread and the test thread touch.
    std::mutex mutex;
    std::condition_variable changed;
    // Set once and not cleared, so a release that comes before hold() has begun to wait is not
    // lost: the wait tests the flag before it sleeps.
    bool letGo = false;
    // Becomes true when hold() leaves its wait, whether let go or timed out. While it is false the
    // read is known not to have finished.
    bool ended = false;

    void hold()
    {
        std::unique_lock lock(mutex);
        // The condition is tested again after each wakeup, so a spurious one does not end the
        // wait. The result is ignored: after 30 seconds the read goes on as if let go. That limit
        // has to stay well above BankFileWait, or the read would no longer outlast the start's
        // patience.
        changed.wait_for(lock, std::chrono::seconds(30), [this] { return letGo; });
        ended = true;
    }
    void release()
    {
        const std::lock_guard lock(mutex);
        letGo = true;
        changed.notify_all();
    }
    bool hasEnded()
    {
        const std::lock_guard lock(mutex);
        return ended;
    }
};

// A change made to the compiled bank's file.
using Change = std::function<void(QJsonObject &)>;

// Work's place among the blocks: work 9 is the fifth.
constexpr int Work9 = 4;

// The place counts from 0 in the file's order and is not the work's number; it must exist. Work 9,
// for instance, is reached with 4.
void changeBlock(QJsonObject &file, int at, const std::function<void(QJsonObject &)> &change)
{
    QJsonArray blocks = file.value(u"blocks").toArray();
    QJsonObject block = blocks[at].toObject();
    change(block);
    // QJsonArray and QJsonObject are values, so what was taken out above is a copy. The block goes
    // back into the array and the array back into the file; without either step the change would
    // be lost.
    blocks[at] = block;
    file.insert(u"blocks"_qs, blocks);
}

// Leaves the outer copying to changeBlock and does the same one level down. The question counts
// from 0, while messages, revision() and version() count from 1: index 2 in block Work9 is
// question 9.3.
void changeQuestion(QJsonObject &file, int at, int question,
                    const std::function<void(QJsonObject &)> &change)
{
    changeBlock(file, at, [&](QJsonObject &block) {
        QJsonArray questions = block.value(u"questions").toArray();
        QJsonObject q = questions[question].toObject();
        change(q);
        questions[question] = q;
        block.insert(u"questions"_qs, questions);
    });
}

// Replaces the three keys a BankQuestion covers and leaves the question's other keys alone. An
// empty answer or source is written as an empty text, so the reader meets a broken rule and not a
// missing key. The answers keep their order, the right one first.
void setQuestion(QJsonObject &q, const bank::BankQuestion &question)
{
    q.insert(u"text"_qs, toQ(question.text));
    QJsonArray answers;
    for (const bank::Text answer : question.answers.field) {
        answers.append(toQ(answer));
    }
    q.insert(u"answers"_qs, answers);
    q.insert(u"source"_qs, toQ(question.source));
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Opening with WriteOnly empties an existing file, which lets many data rows reuse one name. A
    // short write counts as failure, and the file is closed on return, before a test reads it
    // back.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Runs a program to its end within the limit; its exit code, -1 if it did not end.
int run(const QString &program, const QStringList &arguments, QByteArray *err = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    // False comes back on a timeout and also when the program could not be started. In both cases
    // the process is killed and given five more seconds to go, so that the QProcess is not
    // destroyed with its child still running.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
        return -1;
    }
    if (err) {
        *err = process.readAllStandardError();
    }
    // A crashed program has no exit code worth comparing, so it too becomes -1, which differs from
    // both the 0 and the 1 that the tests expect.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// A GIFT text with its escapes read, as any GIFT reader reads it.
QString unescapedGift(const QString &text)
{
    QString out;
    // A backslash is dropped and the character after it taken as it stands: in "a\=b" the index
    // moves from the backslash to the equals sign, giving "a=b", and a doubled backslash gives
    // one. A backslash at the very end has nothing to escape and is kept.
    for (decltype(text.size()) i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\' && i + 1 < text.size()) {
            ++i;
        }
        out += text[i];
    }
    return out;
}

} // namespace

// Lets addColumn and QFETCH carry a Rule in a test table. The macro has to stand outside any
// namespace and ahead of the first use of the type as a column.
Q_DECLARE_METATYPE(bank::Rule)

class TestBankFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // The directory lives as long as the test object and goes with it. What one test writes stays
    // visible to those after it, so a name is either its test's own or overwritten before it is
    // read.
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    // QtTest calls this once before the tests and runs none of them if it fails. The windows must
    // exist first, because several tests use Form3, either to measure texts against it or to load
    // a work into it.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        support::createWindows();
    }

    // Called after each test function and each of its data rows, failed ones included, so the bank
    // in use is reset before the next one starts.
    void cleanup() { bank::setInUse(nullptr); }

    // The compiled bank's own file reads back as the compiled bank, byte for
    // byte when written again: its quirks (a question twice, two equal wrong
    // answers, a misspelt title) are no broken rule.
    void theCompiledBanksFileReadsBack()
    {
        const bank::Bank &compiled = bank::compiled();
        const QByteArray bytes = bank::bankFileJson(compiled);
        const bank::BankReading reading = bank::parseBankFile(bytes);
        QVERIFY2(reading.bank, qPrintable(reading.problem));
        // Comparing the written bytes covers what the field comparisons below could miss, such as
        // the order of keys and the layout. Reading and writing again must change nothing.
        QCOMPARE(bank::bankFileJson(*reading.bank), bytes);
        QCOMPARE(reading.bank->id(), compiled.id());
        QCOMPARE(reading.bank->questionCount(), bank::TotalQuestions);
        // Parsing judges the form alone and can hand over a bank that breaks a rule, so the rules
        // are asked separately here.
        QCOMPARE(int(bank::firstFault(*reading.bank).rule), int(Rule::none));
        // A third question, apart from form and rules: whether the texts fit the window that shows
        // them. It needs the real Form3, made in initTestCase.
        QCOMPARE(int(firstUnfitText(*Form3, *reading.bank).finding.rule), int(Rule::none));
        for (const bank::LabBlock *block : bank::LabBlocks) {
            const bank::LabBlock *read = reading.bank->find(block->labNumber);
            QVERIFY(read);
            QCOMPARE(read->title, block->title);
            for (int q = 0; q < block->questionCount(); ++q) {
                const auto i = static_cast<std::size_t>(q);
                QCOMPARE(read->questions[i].text, block->questions[i].text);
                QCOMPARE(read->questions[i].answers.field, block->questions[i].answers.field);
                QCOMPARE(read->questions[i].source, block->questions[i].source);
                // Questions are numbered from 1 here, hence q + 1. Everything in the compiled bank
                // counts as its first revision.
                QCOMPARE(reading.bank->revision(block->labNumber, q + 1), 1);
            }
        }
        // The compiled bank's id is its texts': the same in every build of them.
        QCOMPARE(compiled.id(), bank::contentId(compiled.works()));
        // QUuid::fromString gives a null id for text that is no UUID, so this holds the compiled
        // id to the form the reader demands of a file.
        QVERIFY(!QUuid::fromString(compiled.id()).isNull());
    }

    void revisionsAreKept()
    {
        QJsonObject file = compiledFile();
        changeQuestion(file, Work9, 2, [](QJsonObject &q) { q.insert(u"revision"_qs, 7); });
        const bank::BankReading reading = bank::parseBankFile(bytesOf(file));
        QVERIFY2(reading.bank, qPrintable(reading.problem));
        QCOMPARE(reading.bank->revision(9, 3), 7);
        QCOMPARE(reading.bank->revision(9, 2), 1);
        // A place beyond the work's end gives 0. That cannot be mistaken for a real revision,
        // since these start at 1 and the reader refuses a file that says 0.
        QCOMPARE(reading.bank->revision(9, 99), 0);
        // The line break straight after the number, with no comma, also pins the revision as the
        // last key written for that question.
        QVERIFY(bank::bankFileJson(*reading.bank).contains("\"revision\": 7\n"));
    }

    // A rewritten question keeps its earlier forms: each found by its
    // revision, written back as read, in the format that has them.
    void earlierRevisionsAreKept()
    {
        QJsonObject file = compiledFile();
        // Needed before the list is added: in format 1 the reader refuses "earlier" as a key it
        // does not know.
        file.insert(u"format"_qs, 2);
        const bank::LabBlock *work9 = bank::compiled().find(9);
        const QString first = bank::toQString(work9->questions[2].text);
        changeQuestion(file, Work9, 2, [&](QJsonObject &q) {
            // Copied before the question is rewritten below, so it still has the original text,
            // answers and source. That makes it the first revision, and the second is built from
            // it by changing the text alone.
            QJsonObject before = q;
            before.remove(u"revision"_qs);
            before.insert(u"revision"_qs, 1);
            QJsonObject second = before;
            second.insert(u"revision"_qs, 2);
            second.insert(u"text"_qs, u"Вторая редакция вопроса о производственной пыли?"_qs);
            q.insert(u"text"_qs, u"Третья редакция вопроса о производственной пыли?"_qs);
            q.insert(u"revision"_qs, 3);
            // Oldest first, and both below the current 3; the reader refuses a list in any other
            // order.
            q.insert(u"earlier"_qs, QJsonArray {before, second});
        });
        const bank::BankReading reading = bank::parseBankFile(bytesOf(file));
        QVERIFY2(reading.bank, qPrintable(reading.problem));
        const bank::Bank &read = *reading.bank;
        QCOMPARE(read.revision(9, 3), 3);
        QCOMPARE(bank::toQString(read.version(9, 3, 1)->text), first);
        QVERIFY(bank::toQString(read.version(9, 3, 2)->text).startsWith(u"Вторая"));
        QVERIFY(bank::toQString(read.version(9, 3, 3)->text).startsWith(u"Третья"));
        // The last argument is a revision and not an index. Revision 4 lies above the current 3,
        // and question 9.2 has had no second revision, so both give null.
        QCOMPARE(read.version(9, 3, 4), nullptr);
        QCOMPARE(read.version(9, 2, 2), nullptr);
        // Only the current form is asked.
        QVERIFY(bank::toQString(read.find(9)->questions[2].text).startsWith(u"Третья"));

        const QByteArray written = bank::bankFileJson(read);
        // The writer puts the format first and chooses it by content: 2 for this bank, which has
        // earlier forms, and 1 for the compiled bank, which has none.
        QVERIFY(written.startsWith("{\n  \"format\": 2,\n"));
        const bank::BankReading again = bank::parseBankFile(written);
        QVERIFY2(again.bank, qPrintable(again.problem));
        QCOMPARE(bank::bankFileJson(*again.bank), written);
        // A bank without earlier forms stays in the first format.
        QVERIFY(bank::bankFileJson(bank::compiled()).startsWith("{\n  \"format\": 1,\n"));
    }

    // A retired question stays in its place in the file and is asked nowhere:
    // the work's others keep their numbers, revisions and rules.
    void retiredQuestionsAreKeptNotAsked()
    {
        // A work of more than six, so that it keeps enough.
        int at = 0;
        // A work of exactly six would fall to five and break the rule on the number of questions,
        // as the end of this test shows. The loop has no bound, so it relies on the compiled bank
        // having a larger work.
        while (bank::compiled().blocks()[static_cast<std::size_t>(at)].questionCount() <= 6) {
            ++at;
        }
        // From here on the work is named in two ways: "at" is its place in the file, for changing
        // the JSON, and "lab" its number, for asking the bank.
        const int lab = bank::compiled().blocks()[static_cast<std::size_t>(at)].labNumber;
        QJsonObject file = compiledFile();
        changeQuestion(file, at, 2, [](QJsonObject &q) { q.insert(u"retired"_qs, true); });
        // The question after the retired one gets a revision of its own, so a slip by one place
        // would show: revision 4 has to be found at place 4, not at place 3.
        changeQuestion(file, at, 3, [](QJsonObject &q) { q.insert(u"revision"_qs, 4); });
        const QByteArray bytes = bytesOf(file);
        const bank::BankReading reading = bank::parseBankFile(bytes);
        QVERIFY2(reading.bank, qPrintable(reading.problem));
        // Despite its name this is the work chosen by the loop above, in its compiled form, and
        // serves as the measure for what was read.
        const bank::LabBlock *work9 = bank::compiled().find(lab);
        const bank::LabBlock *read = reading.bank->find(lab);
        QCOMPARE(read->questionCount(), work9->questionCount() - 1);
        QCOMPARE(reading.bank->retiredCount(), 1);
        for (const bank::BankQuestion &q : read->questions) {
            QVERIFY(q.text != work9->questions[2].text);
        }
        // The list of asked questions closes up over the retired one: its index 2 now holds what
        // is index 3, the fourth question, in the compiled work.
        QCOMPARE(read->questions[2].text, work9->questions[3].text);
        // Records name a question by its place: the retired one's stays
        // taken, the next keeps its number 4.
        QCOMPARE(reading.bank->placeOf(lab, 2), 2);
        // placeOf turns a number among the asked questions into a place in the file. With place 3
        // retired, the asked questions 1, 2 and 3 stand at places 1, 2 and 4.
        QCOMPARE(reading.bank->placeOf(lab, 3), 4);
        QCOMPARE(reading.bank->revision(lab, 4), 4);
        // The places include the retired one, so this count stays as compiled while
        // questionCount() has gone down by one.
        QCOMPARE(reading.bank->placeCount(lab), work9->questionCount());
        // Looked up by place and revision, a retired question is still found. The pointer is
        // checked first because the next line reads through it.
        QVERIFY(reading.bank->version(lab, 3, 1));
        QCOMPARE(reading.bank->version(lab, 3, 1)->text, work9->questions[2].text);
        QCOMPARE(int(bank::firstFault(*reading.bank).rule), int(Rule::none));

        // Unlike the block's list of questions, works() gives all places with a mark on the
        // retired ones, so index 2 here is the retired question itself.
        const std::vector<bank::WorkText> works = reading.bank->works();
        const bank::WorkText &work = works[static_cast<std::size_t>(at)];
        QVERIFY(work.questions[2].retired);
        QCOMPARE(work.questions[2].text, std::string(work9->questions[2].text));
        const QByteArray written = bank::bankFileJson(*reading.bank);
        QCOMPARE(written.count("\"retired\": true"), 1);
        const bank::BankReading again = bank::parseBankFile(written);
        QVERIFY2(again.bank, qPrintable(again.problem));
        QCOMPARE(bank::bankFileJson(*again.bank), written);

        // Retired last and retired first come back in their places too.
        for (const int place : {0, work9->questionCount() - 1}) {
            // At either end the retired question has an asked neighbour on one side only, where
            // putting it back in its place is easiest to get wrong.
            QJsonObject edge = compiledFile();
            changeQuestion(edge, at, place, [](QJsonObject &q) { q.insert(u"retired"_qs, true); });
            const bank::BankReading edgeReading = bank::parseBankFile(bytesOf(edge));
            QVERIFY2(edgeReading.bank, qPrintable(edgeReading.problem));
            const auto edgeWorks = edgeReading.bank->works();
            QVERIFY(edgeWorks[static_cast<std::size_t>(at)]
                        .questions[static_cast<std::size_t>(place)]
                        .retired);
            QCOMPARE(int(edgeWorks[static_cast<std::size_t>(at)].questions.size()),
                     work9->questionCount());
        }

        // Retired questions are not counted: a work of six with one retired has five.
        int six = 0;
        // Six is the smallest number a work may have, so losing one question is enough to break
        // the rule. The loop relies on such a work being there.
        while (bank::compiled().blocks()[static_cast<std::size_t>(six)].questionCount() != 6) {
            ++six;
        }
        QJsonObject tooFew = compiledFile();
        changeQuestion(tooFew, six, 0, [](QJsonObject &q) { q.insert(u"retired"_qs, true); });
        const bank::BankReading few = bank::parseBankFile(bytesOf(tooFew));
        // The form is still good, so the parse succeeds; that there are too few questions comes
        // out only when firstFault is asked.
        QVERIFY(few.bank);
        QCOMPARE(int(bank::firstFault(*few.bank).rule), int(Rule::questionCountOutOfRange));
    }

    void brokenRulesAreFound_data()
    {
        QTest::addColumn<int>("broken"); // a row of BrokenQuestions, put in as 9.3
        QTest::addColumn<int>("change"); // or a row of changes()
        QTest::addColumn<int>("work");
        QTest::addColumn<int>("question");
        QTest::addColumn<Rule>("rule");
        for (int i = 0; i < int(std::size(BrokenQuestions)); ++i) {
            const BrokenQuestion &row = BrokenQuestions[i];
            // The question is expected as 3 because the row is put in at index 2 of work 9. For
            // rows without a fault the work and question are placeholders that the test does not
            // compare.
            QTest::newRow(row.name) << i << -1 << 9 << (row.rule == Rule::none ? 0 : 3) << row.rule;
        }
        for (int i = 0; i < int(changes().size()); ++i) {
            const Case &c = changes()[std::size_t(i)];
            // The index is enough to find the case again, since changes() returns the same list on
            // each call.
            QTest::newRow(c.name) << -1 << i << c.work << c.question << c.rule;
        }
    }

    // Each broken in one rule, and read: the rule, the work and the question.
    void brokenRulesAreFound()
    {
        QFETCH(int, broken);
        QFETCH(int, change);
        QFETCH(int, work);
        QFETCH(int, question);
        QFETCH(Rule, rule);
        QJsonObject file = compiledFile();
        if (broken >= 0) {
            const BrokenQuestion &row = BrokenQuestions[broken];
            // Index 2 is the very question the rows were built from, so putting in the "none
            // broken" row leaves its texts as they were.
            changeQuestion(file, Work9, 2, [&](QJsonObject &q) { setQuestion(q, row.question); });
        } else {
            changes()[std::size_t(change)].change(file);
        }
        const QString name = path(u"broken.json"_qs);
        QVERIFY(writeFile(name, bytesOf(file)));
        // This goes through a real file and through the rules as well: readBankFile withholds the
        // bank when a rule is broken, while parseBankFile would hand it over.
        const bank::BankReading reading = bank::readBankFile(name);
        QCOMPARE(int(reading.finding.rule), int(rule));
        QCOMPARE(bool(reading.bank), rule == Rule::none);
        if (rule != Rule::none) {
            QCOMPARE(reading.finding.work, work);
            QCOMPARE(reading.finding.question, question);
            QVERIFY2(reading.problem.contains(bank::ruleText(rule)), qPrintable(reading.problem));
        }
    }

    // Not a bank's form: refused with where and what, never a crash.
    void malformedFilesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("problem");
        // These two helpers start from a good file and change one thing, so that the fault named
        // in the row is the only one the reader can meet.
        const auto changed = [](const Change &change) {
            QJsonObject file = compiledFile();
            change(file);
            return bytesOf(file);
        };
        const auto inQuestion = [&](const std::function<void(QJsonObject &)> &change) {
            return changed([&](QJsonObject &f) { changeQuestion(f, Work9, 2, change); });
        };
        const QByteArray whole = bank::bankFileJson(bank::compiled());
        QTest::newRow("empty") << QByteArray() << u"не JSON"_qs;
        QTest::newRow("cut short") << whole.left(whole.size() / 2) << u"не JSON"_qs;
        QTest::newRow("a list") << QByteArray("[]") << u"не объект"_qs;
        QTest::newRow("a newer format")
            << changed([](QJsonObject &f) { f.insert(u"format"_qs, 3); }) << u"формат 3 новее"_qs;
        QTest::newRow("a format in words")
            << changed([](QJsonObject &f) { f.insert(u"format"_qs, u"1"_qs); })
            << u"«format» — не целое"_qs;
        QTest::newRow("no id") << changed([](QJsonObject &f) { f.remove(u"bank"_qs); })
                               << u"нет ключа «bank»"_qs;
        QTest::newRow("an id not a UUID")
            << changed([](QJsonObject &f) { f.insert(u"bank"_qs, u"2026-12-01"_qs); })
            << u"не UUID"_qs;
        // The key is known for a question but not at the top of the file; a key in the wrong place
        // is refused, not skipped.
        QTest::newRow("a key the format lacks")
            << changed([](QJsonObject &f) { f.insert(u"retired"_qs, QJsonArray()); })
            << u"лишний ключ «retired»"_qs;
        QTest::newRow("blocks not a list")
            << changed([](QJsonObject &f) { f.insert(u"blocks"_qs, 18); }) << u"не список"_qs;
        // Without a readable number the message can only count: index 4 is the fifth work in
        // order. Once "lab" reads well, as in the row on the title, the message says work 9.
        QTest::newRow("a work's number with a fraction") << changed([](QJsonObject &f) {
            changeBlock(f, Work9, [](QJsonObject &b) { b.insert(u"lab"_qs, 9.5); });
        }) << u"работа 5 по порядку: «lab» — не целое число"_qs;
        QTest::newRow("a work's number in words") << changed([](QJsonObject &f) {
            changeBlock(f, Work9, [](QJsonObject &b) { b.insert(u"lab"_qs, u"9"_qs); });
        }) << u"«lab» — не целое число"_qs;
        QTest::newRow("a title not a text") << changed([](QJsonObject &f) {
            changeBlock(f, Work9, [](QJsonObject &b) { b.insert(u"title"_qs, 9); });
        }) << u"работа 9: «title» — не текст"_qs;
        QTest::newRow("three answers") << inQuestion([](QJsonObject &q) {
            QJsonArray a = q.value(u"answers").toArray();
            a.removeLast();
            q.insert(u"answers"_qs, a);
        }) << u"работа 9, вопрос 3: «answers» — не список из четырёх"_qs;
        // Index 1 in the list is answer 2 in the message, which counts from 1.
        QTest::newRow("an answer a number") << inQuestion([](QJsonObject &q) {
            QJsonArray a = q.value(u"answers").toArray();
            a[1] = 3;
            q.insert(u"answers"_qs, a);
        }) << u"ответ 2 — не текст"_qs;
        QTest::newRow("no source key") << inQuestion([](QJsonObject &q) { q.remove(u"source"_qs); })
                                       << u"нет ключа «source»"_qs;
        QTest::newRow("revision 0")
            << inQuestion([](QJsonObject &q) { q.insert(u"revision"_qs, 0); })
            << u"«revision» — не целое"_qs;
        QTest::newRow("a revision with a fraction")
            << inQuestion([](QJsonObject &q) { q.insert(u"revision"_qs, 1.5); })
            << u"«revision» — не целое"_qs;
        // One character over the bound. The bound is in bytes, and a Latin letter takes one byte
        // in UTF-8, so characters and bytes agree here; a Cyrillic letter takes two.
        QTest::newRow("a text beyond its bound") << inQuestion([](QJsonObject &q) {
            q.insert(u"text"_qs, QString(bank::BankFileMaxTextBytes + 1, u'a'));
        }) << u"«text» длиннее"_qs;
        // The loop stops at one work more than the limit, the smallest number that must be
        // refused. The row on questions below does the same.
        QTest::newRow("more works than any bank") << changed([](QJsonObject &f) {
            QJsonArray blocks = f.value(u"blocks").toArray();
            while (blocks.size() <= bank::BankFileMaxWorks) {
                blocks.append(blocks[0]);
            }
            f.insert(u"blocks"_qs, blocks);
        }) << u"работ больше"_qs;
        QTest::newRow("more questions than any work") << changed([](QJsonObject &f) {
            changeBlock(f, Work9, [](QJsonObject &b) {
                QJsonArray questions = b.value(u"questions").toArray();
                while (questions.size() <= bank::BankFileMaxQuestions) {
                    questions.append(questions[0]);
                }
                b.insert(u"questions"_qs, questions);
            });
        }) << u"вопросов больше"_qs;
        // A number is not taken for a truth value, not even 1.
        QTest::newRow("retired not a truth value")
            << inQuestion([](QJsonObject &q) { q.insert(u"retired"_qs, 1); })
            << u"«retired» — не true или false"_qs;
        // Earlier revisions: only in the format that has them, each a
        // question's own form, oldest first and below the current one.
        const auto earlier = [&](int format, int revision, const QJsonValue &list) {
            // Format, revision and list are set together, so a row can vary one of them while the
            // other two remain valid.
            return changed([=](QJsonObject &f) {
                f.insert(u"format"_qs, format);
                changeQuestion(f, Work9, 2, [&](QJsonObject &q) {
                    q.insert(u"revision"_qs, revision);
                    q.insert(u"earlier"_qs, list);
                });
            });
        };
        // A complete earlier form, good apart from the revision a row may choose badly, so that
        // rows can spoil one thing in it.
        const auto before = [](int revision) {
            return QJsonObject {{u"revision"_qs, revision},
                                {u"text"_qs, u"Прежний текст вопроса о пыли?"_qs},
                                {u"answers"_qs, QJsonArray {u"а"_qs, u"б"_qs, u"в"_qs, u"г"_qs}},
                                {u"source"_qs, u"ГОСТ 12.1.005-88"_qs}};
        };
        QTest::newRow("earlier revisions in the first format")
            << earlier(1, 2, QJsonArray {before(1)}) << u"лишний ключ «earlier»"_qs;
        QTest::newRow("earlier revisions not a list")
            << earlier(2, 2, QJsonObject {}) << u"«earlier» — не список"_qs;
        // The current revision is 2, so 1 is the only earlier one possible; that is where the
        // range "от 1 до 1" in the message comes from.
        QTest::newRow("an earlier revision as high as the current")
            << earlier(2, 2, QJsonArray {before(2)})
            << u"«earlier», 1-я: «revision» — не целое число от 1 до 1"_qs;
        // The first entry, 3, is below the current 5 and passes. The second is 2 and does not come
        // after 3, so the message names the second entry.
        QTest::newRow("earlier revisions out of order")
            << earlier(2, 5, QJsonArray {before(3), before(2)}) << u"«earlier», 2-я: «revision»"_qs;
        QTest::newRow("an earlier revision with three answers") << [&] {
            QJsonObject three = before(1);
            three.insert(u"answers"_qs, QJsonArray {u"а"_qs, u"б"_qs, u"в"_qs});
            return earlier(2, 2, QJsonArray {three});
        }() << u"«earlier», 1-я: «answers» — не список из четырёх"_qs;
        // An earlier form has fewer keys than a current question: "retired" is known for the
        // question and refused here.
        QTest::newRow("an earlier revision with a key of its own") << [&] {
            QJsonObject retired = before(1);
            retired.insert(u"retired"_qs, true);
            return earlier(2, 2, QJsonArray {retired});
        }() << u"«earlier», 1-я: лишний ключ «retired»"_qs;
        // The revisions run from 1 upwards without a gap, and the current one is one higher than
        // the last, so the number of entries is all that is wrong.
        QTest::newRow("more earlier revisions than a file keeps") << [&] {
            QJsonArray many;
            for (int r = 1; r <= bank::BankFileMaxEarlier + 1; ++r) {
                many.append(before(r));
            }
            return earlier(2, bank::BankFileMaxEarlier + 2, many);
        }() << u"прежних редакций больше"_qs;
        // A parser that calls itself for each bracket without a limit could run out of stack on
        // this. It has to end as an ordinary parse error.
        QTest::newRow("nested deeper than any parser goes")
            << QByteArray(100000, '[') << u"не JSON"_qs;
        // Blanks alone are no JSON either, so a message about the size shows that the size is
        // checked before the text is parsed.
        QTest::newRow("larger than any bank")
            << QByteArray(int(bank::BankFileMaxBytes) + 1, ' ') << u"больше"_qs;
    }

    void malformedFilesAreRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, problem);
        const bank::BankReading reading = bank::parseBankFile(bytes);
        QVERIFY(!reading.bank);
        QVERIFY2(reading.problem.contains(problem), qPrintable(reading.problem));
    }

    // Random damage to a real file: a bank read is written back as it was
    // read; anything else is refused with a reason.
    void damagedFilesNeverCrash()
    {
        const QByteArray whole = bank::bankFileJson(bank::compiled());
        // A fixed seed gives the same damage on each run, so a failure can be repeated.
        QRandomGenerator random(31);
        int read = 0;
        for (int i = 0; i < 1500; ++i) {
            QByteArray bytes = whole;
            const int edits = 1 + int(random.bounded(4));
            // One to four edits. An edit may leave nothing behind, and then there is no place to
            // choose for the next one, so the loop stops early.
            for (int e = 0; e < edits && !bytes.isEmpty(); ++e) {
                const int at = int(random.bounded(bytes.size()));
                switch (random.bounded(4)) {
                case 0:
                    bytes[at] = char(random.bounded(256));
                    break;
                case 1:
                    bytes.remove(at, 1 + int(random.bounded(40)));
                    break;
                case 2:
                    // A piece of the file itself, up to 30 bytes, is copied in elsewhere. This
                    // doubles keys, quotes and brackets, damage closer to real JSON than a random
                    // byte. mid() makes its copy before the insertion moves anything.
                    bytes.insert(at, bytes.mid(int(random.bounded(bytes.size())), 30));
                    break;
                default:
                    bytes.truncate(at);
                }
            }
            const bank::BankReading reading = bank::parseBankFile(bytes);
            if (reading.bank) {
                ++read;
                // The damaged bytes cannot serve as the measure, because damage may lie in the
                // layout, which writing does not keep. The first rewriting is compared with the
                // second instead.
                const QByteArray again = bank::bankFileJson(*reading.bank);
                const bank::BankReading second = bank::parseBankFile(again);
                QVERIFY(second.bank);
                QCOMPARE(bank::bankFileJson(*second.bank), again);
                // The result is not used. The call shows that the rules can be run to their end on
                // texts that came out of random damage.
                bank::firstFault(*reading.bank); // whatever it holds
            } else {
                QVERIFY(!reading.problem.isEmpty());
            }
        }
        qInfo("%d of 1500 damaged files still had the bank's form", read);
    }

    // The program's choice at start: a file that cannot be asked leaves the
    // compiled bank in use, and one line says which file and why.
    void fallsBackToTheCompiledBank_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes"); // "missing": no file; "folder": a folder
        QTest::addColumn<QString>("said");
        const QByteArray whole = bank::bankFileJson(bank::compiled());
        const auto changed = [](int question, const std::function<void(QJsonObject &)> &change) {
            QJsonObject file = compiledFile();
            changeQuestion(file, Work9, question, change);
            return bytesOf(file);
        };
        QTest::newRow("no file") << u"none.json"_qs << QByteArray("missing") << u"файла нет"_qs;
        // The bytes are a sign to the test to make a folder under this name; it exists but cannot
        // be read as a file.
        QTest::newRow("a folder") << u"folder.json"_qs << QByteArray("folder")
                                  << u"не обычный файл"_qs;
        // The length is given because the bytes end in two zeros, at which a plain C string would
        // stop.
        QTest::newRow("garbage") << u"garbage.json"_qs << QByteArray("\x89PNG\r\n\x1a\n\0\0", 10)
                                 << u"не JSON"_qs;
        QTest::newRow("cut short")
            << u"short.json"_qs << whole.left(whole.size() - 100) << u"не JSON"_qs;
        // Blanks after the closing brace leave the JSON valid, so the size is the only thing
        // wrong: the bank plus the full limit in blanks is over the limit.
        QTest::newRow("too large")
            << u"large.json"_qs << whole + QByteArray(int(bank::BankFileMaxBytes), ' ')
            << u"файл больше"_qs;
        QTest::newRow("one rule broken") << u"rule.json"_qs << changed(2, [](QJsonObject &q) {
            QJsonArray a = q.value(u"answers").toArray();
            a[3] = a[0];
            q.insert(u"answers"_qs, a);
        }) << u"работа 9, вопрос 3: неправильный ответ совпадает с правильным"_qs;
        // Within the rules' lengths, too wide for the window's faces.
        QString words;
        // Ten words of 15 wide letters, each with a blank, make 160 characters; dropping the last
        // blank and adding the question mark makes 160 again. Being separate words they can wrap,
        // so it is the height that runs out and not the width.
        for (int i = 0; i < 10; ++i) {
            words += QString(15, u'Щ') + u' ';
        }
        QTest::newRow("a question taller than its box")
            << u"tall.json"_qs
            << changed(4, [&](QJsonObject &q) { q.insert(u"text"_qs, words.trimmed() + u'?'); })
            << u"работа 9, вопрос 5: вопрос не помещается"_qs;
        // Exactly the longest answer the rules allow, so the rule on length stays quiet and the
        // check against the button has to find it.
        QTest::newRow("an answer wider than its button")
            << u"wide.json"_qs
            << changed(0,
                       [](QJsonObject &q) {
                           QJsonArray a = q.value(u"answers").toArray();
                           a[2] = QString(bank::AnswerTextMax, u'Ш');
                           q.insert(u"answers"_qs, a);
                       })
            << u"работа 9, вопрос 1: ответ не помещается"_qs;
    }

    void fallsBackToTheCompiledBank()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, said);
        const QString file = path(name);
        // "folder" and "missing" are signs and not contents; for "missing" nothing is written and
        // the name stays without a file.
        if (bytes == "folder") {
            QVERIFY(QDir(m_dir.path()).mkpath(name));
        } else if (bytes != "missing") {
            QVERIFY(writeFile(file, bytes));
        }
        // Read on the start's own thread, the file is said as when read here.
        BankFileFetch fetch(file);
        const std::optional<bank::BankFileBytes> fetched = fetch.wait(BankFileWait);
        // An empty optional would mean that the wait ran out. A missing or unreadable file is
        // still an answer in time, so a value is required in all these rows.
        QVERIFY(fetched);
        QCOMPARE(chooseBank(file, fetched), chooseBank(file));
        const QString line = chooseBank(file);
        QVERIFY(bank::inUse().isCompiled());
        // The line must begin with the program, the subject and the path in the system's own
        // notation, so that whoever reads it knows which file is meant.
        QVERIFY2(
            line.startsWith(u"tamviron: bank: "_qs + QDir::toNativeSeparators(file) + u": "_qs),
            qPrintable(line));
        QVERIFY2(line.contains(said), qPrintable(line));
        QVERIFY2(line.endsWith(u"; вопросы — из встроенного банка"_qs), qPrintable(line));
        QVERIFY(!line.contains(u'\n'));
        // And the test window asks the compiled bank's questions.
        Form3->LoadLabBlock(9);
        QCOMPARE(QuestionCount, bank::lab09.questionCount());
        // The window's Questions count from 1 and the compiled array from 0, hence i - 1.
        for (int i = 1; i <= QuestionCount; ++i) {
            QCOMPARE(Questions[i].text, toQ(bank::lab09Questions[std::size_t(i - 1)].text));
        }
    }

    // A lab computer whose configuration names a good file asks its texts:
    // a question rewritten there is the one the test window shows.
    void aGoodFileIsAsked()
    {
        // With no file named there is nothing to report: the line is empty and the compiled bank
        // is in use.
        QCOMPARE(chooseBank(QString()), QString());
        QVERIFY(bank::inUse().isCompiled());
        const QString rewritten = u"Какой вопрос задан из файла банка кафедры?"_qs;
        QJsonObject file = compiledFile();
        // All of work 2's questions get the same text, so whichever one the window shows first,
        // the caption can be compared. Block 1 in the file's order is work 2.
        for (int q = 0; q < bank::lab02.questionCount(); ++q) {
            changeQuestion(file, 1, q, [&](QJsonObject &o) {
                o.insert(u"text"_qs, rewritten);
                o.insert(u"revision"_qs, 2);
            });
        }
        const QString name = path(u"good.json"_qs);
        QVERIFY(writeFile(name, bytesOf(file)));
        BankFileFetch fetch(name);
        // An empty line is the sign of success; any text would mean that the compiled bank had
        // been kept.
        QCOMPARE(chooseBank(name, fetch.wait(BankFileWait)), QString());
        QVERIFY(!bank::inUse().isCompiled());
        QCOMPARE(bank::inUse().revision(2, 1), 2);
        support::chooseLab(2);
        QVERIFY(Form3->isVisible());
        QCOMPARE(Form3->Label4->caption(), rewritten);
        QCOMPARE(Form3->Label1->caption(), toQ(bank::lab02.title));
        // The test is left before another work is loaded into the same window below.
        support::leaveTest();
        // The other works as compiled.
        Form3->LoadLabBlock(9);
        QCOMPARE(Questions[3].text, toQ(bank::lab09Questions[2].text));
    }

    // The start waits for the bank file a while, no longer: a read that has
    // not ended is given up and the compiled bank asked, said in one line;
    // the thread left behind touches only what it owns when it ends later.
    void theStartWaitsForTheFileAWhile_data()
    {
        QTest::addColumn<int>("readMs"); // -1: until let go
        QTest::newRow("read at once") << 0;
        QTest::newRow("read while the start waits") << 200;
        QTest::newRow("a share that does not answer") << -1;
    }

    void theStartWaitsForTheFileAWhile()
    {
        QFETCH(int, readMs);
        // No file needs to be there: the bytes come from the function given to the fetch, and the
        // name serves for the line that is said.
        const QString name = u"/srv/share/bank.json"_qs;
        auto held = std::make_shared<HeldRead>();
        // Watches the shared object without keeping it alive, so that the end of the test can tell
        // when the thread has dropped its own copy.
        const std::weak_ptr<HeldRead> heldByTheThread = held;
        std::optional<bank::BankFileBytes> fetched;
        {
            // The function holds a copy of the shared pointer, not a reference to this test's
            // variables. The inner scope destroys the fetch before the read is let go: a
            // destructor that waited for the thread would sit there until hold() gave up, and
            // hasEnded() would then be true below.
            BankFileFetch fetch([held, readMs] {
                if (readMs < 0) {
                    held->hold();
                } else {
                    std::this_thread::sleep_for(std::chrono::milliseconds(readMs));
                }
                return bank::BankFileBytes {bank::bankFileJson(bank::compiled()), {}};
            });
            fetched = fetch.wait(BankFileWait);
        }
        const QString line = chooseBank(name, fetched);
        if (readMs >= 0) {
            // Both 0 and 200 ms lie within the limit, so the bytes arrive and the file's bank is
            // taken into use.
            QVERIFY(fetched);
            QCOMPARE(line, QString());
            QVERIFY(!bank::inUse().isCompiled());
        } else {
            QVERIFY(!fetched);
            QCOMPARE(
                line,
                u"tamviron: bank: %1: не прочитан за 2 с; вопросы — из встроенного банка"_qs.arg(
                    QDir::toNativeSeparators(name)));
            QVERIFY(bank::inUse().isCompiled());
            // The fetch is gone and the read still waits: nothing waited for it.
            QVERIFY(!held->hasEnded());
            held->release();
        }
        // Drops the test's own share; the weak pointer could not expire while this one lasted.
        held.reset();
        // The thread ends and lets go of all it held.
        QTRY_VERIFY_WITH_TIMEOUT(heldByTheThread.expired(), 10000);
    }

    // A record tells which bank was asked where it was a file's, and reads
    // back so (the delivery service writes what it read); with the compiled
    // bank it is as it always was.
    void recordsNameTheFilesBank_data()
    {
        QTest::addColumn<QString>("bankId");
        QTest::newRow("the compiled bank") << QString();
        QTest::newRow("a bank file") << bank::compiled().id();
    }

    void recordsNameTheFilesBank()
    {
        QFETCH(QString, bankId);
        journal::Record r
            = records::make(u"Иванова Мария"_qs, 9, records::at(12, 15, 10), {1, 1, 0});
        r.bankId = bankId;
        const QByteArray json = journal::toJson(r);
        // With the compiled bank the key is left out altogether, not written as an empty text.
        QCOMPARE(json.contains("\"bank_id\""), !bankId.isEmpty());
        const journal::Parsed parsed = journal::fromJson(json);
        QVERIFY2(parsed.record, qPrintable(parsed.problem));
        QCOMPARE(parsed.record->bankId, bankId);
        // Equal bytes, not just an equal id, so nothing else in the record may change on the way
        // through.
        QCOMPARE(journal::toJson(*parsed.record), json);
    }

    // [bank] beside [journal], or alone: the bank file named, the journal
    // as its own keys say, and nothing said of a group it knows.
    void configuration_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("bankFile");
        QTest::addColumn<bool>("journal");
        QTest::addColumn<QString>("problem");
        QTest::newRow("[bank] alone") << QByteArray("[bank]\nfile=/srv/bank/bank.json\n")
                                      << u"/srv/bank/bank.json"_qs << false << QString();
        // Blanks around the equals sign and at the end of the line do not belong to the path.
        QTest::newRow("[bank] and [journal]")
            << QByteArray("[journal]\nfolder=/srv/j\n\n[bank]\nfile = /srv/b.json \n")
            << u"/srv/b.json"_qs << true << QString();
        QTest::newRow("[journal] alone")
            << QByteArray("[journal]\nfolder=/srv/j\n") << QString() << true << QString();
        // A relative path is not resolved against any folder: it is dropped with a problem
        // reported, and bankFile stays empty.
        QTest::newRow("a relative file") << QByteArray("[bank]\nfile=bank.json\n") << QString()
                                         << false << u"не полный путь: встроенный банк"_qs;
        QTest::newRow("an empty file")
            << QByteArray("[bank]\nfile=\n") << QString() << false << u"пуст: встроенный банк"_qs;
        QTest::newRow("a misspelt key") << QByteArray("[bank]\nfiel=/srv/b.json\n") << QString()
                                        << false << u"неизвестный ключ «fiel» в группе [bank]"_qs;
        // Group names are matched with their case, so [Bank] is reported and its keys have no
        // effect.
        QTest::newRow("a misspelt group") << QByteArray("[Bank]\nfile=/srv/b.json\n") << QString()
                                          << false << u"группа [Bank] не читается"_qs;
        // A key counts only within its own group: "file" is known in [bank] and unknown here.
        QTest::newRow("a file key in [journal]")
            << QByteArray("[journal]\nfile=/srv/b.json\n") << QString() << false
            << u"неизвестный ключ «file» в группе [journal]"_qs;
    }

    void configuration()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, bankFile);
        QFETCH(bool, journal);
        QFETCH(QString, problem);
        const QString name = path(u"tamviron.conf"_qs);
        QVERIFY(writeFile(name, file));
        const journal::Config config = journal::configFromFiles({name});
        QCOMPARE(config.bankFile, bankFile);
        QCOMPARE(config.on, journal);
        const QString said = config.problems.join(u"; "_qs);
        if (problem.isEmpty()) {
            QVERIFY2(config.problems.isEmpty(), qPrintable(said));
        } else {
            QVERIFY2(said.contains(problem), qPrintable(said));
        }
    }

    // The first system file that names a bank file names it, whichever
    // turns the journal on.
    void theFirstFileNamesTheBank()
    {
        const QString a = path(u"etc.conf"_qs);
        const QString b = path(u"local.conf"_qs);
        QVERIFY(writeFile(a, "[bank]\nfile=/srv/a.json\n"));
        QVERIFY(writeFile(b, "[journal]\nfolder=/srv/j\n[bank]\nfile=/srv/b.json\n"));
        // The order of the list decides. The first file names the bank, so the second one's [bank]
        // gives way without being reported as a problem, while its [journal] still takes effect.
        const journal::Config config = journal::configFromFiles({a, b});
        QVERIFY(config.on);
        QCOMPARE(config.folder, u"/srv/j"_qs);
        QCOMPARE(config.bankFile, u"/srv/a.json"_qs);
        QVERIFY2(config.problems.isEmpty(), qPrintable(config.problems.join(u"; "_qs)));
    }

    // Read by Qt's own XML reader, not the import's: a category a work, 194
    // single-answer questions of four answers with one right, the right one
    // the bank's; and well-formed to libxml2.
    void moodleXmlParsesBack()
    {
        const QByteArray xml = bank::moodleXml(bank::compiled());
        QXmlStreamReader in(xml);
        QStringList categories;
        int questions = 0;
        QVERIFY(in.readNextStartElement());
        QCOMPARE(in.name().toString(), u"quiz"_qs);
        // The text of the element's <text>, the element read to its end.
        const auto textOf = [&in] {
            // Enters the child, takes its text, then skips to the end of the element around it.
            // Without that last step the reader would still be inside, and the loop over the
            // sibling elements would end too soon.
            in.readNextStartElement();
            const QString value = in.readElementText();
            in.skipCurrentElement();
            return value;
        };
        while (in.readNextStartElement()) {
            QCOMPARE(in.name().toString(), u"question"_qs);
            const QString type = in.attributes().value(u"type"_qs).toString();
            QString name;
            QString single;
            QString shuffle;
            QString text;
            QStringList right;
            int answers = 0;
            while (in.readNextStartElement()) {
                const QString element = in.name().toString();
                if (element == u"category"_qs) {
                    categories << textOf();
                } else if (element == u"name"_qs) {
                    name = textOf();
                } else if (element == u"questiontext"_qs) {
                    text = textOf();
                } else if (element == u"answer"_qs) {
                    ++answers;
                    const QString fraction = in.attributes().value(u"fraction"_qs).toString();
                    // Half marks and negative ones are not accepted in the export: an answer is
                    // worth all or nothing.
                    QVERIFY2(fraction == u"100"_qs || fraction == u"0"_qs, qPrintable(fraction));
                    const QString value = textOf();
                    if (fraction == u"100"_qs) {
                        right << value;
                    }
                } else if (element == u"single"_qs) {
                    single = in.readElementText();
                } else if (element == u"shuffleanswers"_qs) {
                    shuffle = in.readElementText();
                } else {
                    in.skipCurrentElement();
                }
            }
            // Moodle gives a category in the form of a question, with none of the parts checked
            // below, so it is passed over and not counted.
            if (type == u"category"_qs) {
                continue;
            }
            QCOMPARE(type, u"multichoice"_qs);
            ++questions;
            QCOMPARE(single, u"true"_qs);
            QCOMPARE(shuffle, u"1"_qs);
            QCOMPARE(answers, 4);
            QCOMPARE(right.size(), 1);
            // The name is the question's place: "9.3" leads to work 9 and index 2. value() gives
            // an empty text for a missing part where plain indexing would go out of bounds, and
            // the check on the block then fails with the name shown.
            const QStringList placeParts = name.split(u'.');
            const bank::LabBlock *block = bank::findLabBlock(placeParts.value(0).toInt());
            QVERIFY2(block, qPrintable(name));
            const bank::BankQuestion &q
                = block->questions[std::size_t(placeParts.value(1).toInt() - 1)];
            QCOMPARE(text, toQ(q.text));
            QCOMPARE(right[0], toQ(q.answers.field[0]));
        }
        // The loop ends in the same way at the end of the document and at an error in it, so the
        // reader has to be asked which it was.
        QVERIFY2(!in.hasError(), qPrintable(in.errorString()));
        QCOMPARE(questions, bank::TotalQuestions);
        QCOMPARE(categories.size(), 18);
        QCOMPARE(categories[0], u"$course$/top/"_qs + toQ(bank::lab01.title));

        const QString xmllint = QStandardPaths::findExecutable(u"xmllint"_qs);
        if (xmllint.isEmpty()) {
            QSKIP("no xmllint (libxml2-utils) here");
        }
        const QString file = path(u"bank.xml"_qs);
        QVERIFY(writeFile(file, xml));
        QByteArray err;
        QCOMPARE(run(xmllint, {u"--noout"_qs, file}, &err), 0);
        // xmllint can print a warning and still exit with 0, so its error output must be empty as
        // well.
        QVERIFY2(err.isEmpty(), err.constData());
    }

    // Read line by line as GIFT is written: a title, one = and three ~, the
    // special characters escaped.
    void giftParsesBack()
    {
        const QString gift = QString::fromUtf8(bank::gift(bank::compiled()));
        const QStringList lines = gift.split(u'\n');
        // Matches a title line such as "::9.3::text {" and captures the work, the question and the
        // text, still escaped. Other lines do not match and are passed over; the count at the end
        // shows whether a title was missed.
        static const QRegularExpression head(u"^::(\\d+)\\.(\\d+)::(.*) \\{$"_qs);
        int questions = 0;
        for (decltype(lines.size()) i = 0; i < lines.size(); ++i) {
            const QRegularExpressionMatch m = head.match(lines[i]);
            if (!m.hasMatch()) {
                continue;
            }
            ++questions;
            const bank::LabBlock *block = bank::findLabBlock(m.captured(1).toInt());
            QVERIFY(block);
            const bank::BankQuestion &q = block->questions[std::size_t(m.captured(2).toInt() - 1)];
            QCOMPARE(unescapedGift(m.captured(3)), toQ(q.text));
            // A question takes seven lines: the title at i, four answers at i + 1 to i + 4, the
            // source at i + 5 and the closing brace at i + 6. The bound is checked once, before
            // any of them is read.
            QVERIFY(i + 6 < lines.size());
            QVERIFY(lines[i + 1].startsWith(u'='));
            QCOMPARE(unescapedGift(lines[i + 1].mid(1)), toQ(q.answers.field[0]));
            for (int f = 1; f < 4; ++f) {
                QVERIFY2(lines[i + 1 + f].startsWith(u'~'), qPrintable(lines[i + 1 + f]));
                QCOMPARE(unescapedGift(lines[i + 1 + f].mid(1)), toQ(q.answers.field[f]));
            }
            QVERIFY(lines[i + 5].startsWith(u"####"_qs));
            QCOMPARE(lines[i + 6], u"}"_qs);
            // Nothing GIFT reads as markup is left bare.
            static const QRegularExpression bare(u"(?<!\\\\)[~=#{}:]"_qs);
            // This looks at the captured text before its escapes are read: a special character
            // with no backslash straight before it would be taken by GIFT as markup.
            QVERIFY2(!bare.match(m.captured(3)).hasMatch(), qPrintable(m.captured(3)));
        }
        QCOMPARE(questions, bank::TotalQuestions);
    }

    void importRoundTrip_data()
    {
        QTest::addColumn<bool>("moodleXml");
        QTest::newRow("Moodle XML") << true;
        QTest::newRow("GIFT") << false;
    }

    // Exported and imported again: the compiled bank's own file, byte for byte.
    void importRoundTrip()
    {
        QFETCH(bool, moodleXml);
        const bank::Bank &compiled = bank::compiled();
        bank::Imported imported = moodleXml ? bank::importMoodleXml(bank::moodleXml(compiled))
                                            : bank::importGift(bank::gift(compiled));
        QVERIFY2(imported.leftOut.isEmpty(), qPrintable(imported.leftOut.join(u'\n')));
        QCOMPARE(imported.questionsRead, bank::TotalQuestions);
        // The id is worked out before the works are moved away in the next line. As the compiled
        // bank's id comes from its texts in the same way, equal files also mean equal ids.
        const QString id = bank::contentId(imported.works);
        const auto made = bank::Bank::make(id, std::move(imported.works));
        QCOMPARE(bank::bankFileJson(*made), bank::bankFileJson(compiled));
    }

    // Questions Moodle has and this bank cannot take: each listed with why,
    // the good ones taken.
    void importListsWhatDoesNotFit_data()
    {
        QTest::addColumn<bool>("moodleXml");
        QTest::addColumn<QString>("question"); // a GIFT question, or a Moodle XML <question>
        QTest::addColumn<QString>("why"); // empty: taken
        const auto gift = [](const char *name, const QString &question, const QString &why) {
            QTest::newRow(name) << false << question << why;
        };
        gift(
            "GIFT: a good one",
            u"::x::Что называют производственной пылью в цехе? {=а ~б ~в ~г####ГОСТ 12.1.005-88}"_qs,
            {});
        // The escaped tilde belongs to the right answer, which reads "а ~ б", and the wrong ones
        // are в, г and д. Taken for a separator it would make four wrong answers, and the question
        // would be refused.
        gift(
            "GIFT: escapes",
            u"::x::Что называют знаком \\= и \\{скобкой\\}\\: ответ? {=а \\~ б ~в ~г ~д####ГОСТ 12.1.005-88}"_qs,
            {});
        gift("GIFT: true or false", u"::x::Пыль вредна для здоровья работающих? {T}"_qs,
             u"«верно/неверно»"_qs);
        gift("GIFT: two right answers",
             u"Что называют производственной пылью в цехе? {=а =б ~в ~г####ГОСТ 12.1.005-88}"_qs,
             u"верных ответов 2"_qs);
        gift("GIFT: three answers",
             u"Что называют производственной пылью в цехе? {=а ~б ~в####ГОСТ 12.1.005-88}"_qs,
             u"неверных ответов 2"_qs);
        gift("GIFT: a partial weight",
             u"Что называют производственной пылью в цехе? {=а ~%50%б ~в ~г}"_qs,
             u"долей балла 50"_qs);
        gift("GIFT: numeric", u"Сколько миллиграммов пыли допускается в кубометре? {#4}"_qs,
             u"числовой"_qs);
        gift("GIFT: a missing word",
             u"Пыль {=вредна ~полезна ~безразлична ~целебна} для здоровья."_qs,
             u"пропуском слова"_qs);
        // Here the form is one the bank could take; the question falls to the bank's own rules, so
        // the reason is the rule's text.
        gift("GIFT: a rule broken",
             u"Что называют производственной пылью в цехе? {=а ~б ~а ~г####ГОСТ 12.1.005-88}"_qs,
             bank::ruleText(Rule::wrongAnswerEqualsRight));
        gift("GIFT: no source", u"Что называют производственной пылью в цехе? {=а ~б ~в ~г}"_qs,
             bank::ruleText(Rule::sourceMissing));
        const auto xml = [](const char *name, const QString &question, const QString &why) {
            QTest::newRow(name) << true << question << why;
        };
        // One right answer and three wrong ones, shared by the rows below, so that a row's fault
        // lies in what is put around them.
        const QString answers
            = u"<answer fraction=\"100\"><text>а</text></answer><answer fraction=\"0\"><text>б</text></answer><answer fraction=\"0\"><text>в</text></answer><answer fraction=\"0\"><text>г</text></answer>"_qs;
        const QString feedback
            = u"<generalfeedback><text>ГОСТ 12.1.005-88</text></generalfeedback>"_qs;
        // Within CDATA the XML reader leaves the tags and the ampersand escape as they are, so
        // they reach the import as HTML, which it has to turn into plain text.
        xml("XML: a good one in HTML",
            u"<question type=\"multichoice\"><questiontext format=\"html\"><text><![CDATA[<p>Что называют <b>производственной</b> пылью &amp; дымом?</p>]]></text></questiontext><single>true</single>"_qs
                + answers + feedback + u"</question>"_qs,
            {});
        xml("XML: true or false",
            u"<question type=\"truefalse\"><questiontext><text>Пыль вредна для здоровья работающих?</text></questiontext></question>"_qs,
            u"типа «truefalse»"_qs);
        // Only one answer carries full marks, yet the question is refused: its "single" flag
        // decides.
        xml("XML: several right answers",
            u"<question type=\"multichoice\"><questiontext><text>Что называют производственной пылью в цехе?</text></questiontext><single>false</single>"_qs
                + answers + feedback + u"</question>"_qs,
            u"несколькими верными"_qs);
        xml("XML: a partial fraction",
            u"<question type=\"multichoice\"><questiontext><text>Что называют производственной пылью в цехе?</text></questiontext><single>true</single><answer fraction=\"33.3\"><text>д</text></answer>"_qs
                + answers + feedback + u"</question>"_qs,
            u"долей балла 33.3"_qs);
    }

    void importListsWhatDoesNotFit()
    {
        QFETCH(bool, moodleXml);
        QFETCH(QString, question);
        QFETCH(QString, why);
        const QString work = toQ(bank::lab09.title);
        // The question is set under work 9's category in either format, because the import takes
        // the work from there and would otherwise leave the question out for that reason alone.
        const bank::Imported imported = moodleXml
            ? bank::importMoodleXml(
                (u"<?xml version=\"1.0\"?><quiz><question type=\"category\"><category><text>$course$/top/"_qs
                 + work + u"</text></category></question>"_qs + question + u"</quiz>"_qs)
                    .toUtf8())
            : bank::importGift(
                (u"$CATEGORY: $course$/top/"_qs + work + u"\n\n"_qs + question + u"\n"_qs)
                    .toUtf8());
        // The category that comes first is not counted as a question, though Moodle XML writes it
        // as one.
        QCOMPARE(imported.questionsRead, 1);
        if (why.isEmpty()) {
            QVERIFY2(imported.leftOut.isEmpty(), qPrintable(imported.leftOut.join(u'\n')));
            QCOMPARE(int(imported.works.size()), 1);
            QCOMPARE(imported.works[0].labNumber, 9);
            QCOMPARE(imported.works[0].title, work.toStdString());
            // Plain text: no markup, no escapes left.
            const bank::QuestionText &q = imported.works[0].questions[0];
            const QString text = QString::fromStdString(q.text);
            QVERIFY2(text.startsWith(u"Что называют "_qs), qPrintable(text));
            QVERIFY2(!text.contains(u'<') && !text.contains(u'\\'), qPrintable(text));
            QVERIFY(!QString::fromStdString(q.answers[0]).contains(u'\\'));
            QCOMPARE(QString::fromStdString(q.source), u"ГОСТ 12.1.005-88"_qs);
        } else {
            QCOMPARE(int(imported.leftOut.size()), 1);
            QVERIFY2(imported.leftOut[0].contains(why), qPrintable(imported.leftOut[0]));
            // A category by itself makes no work; with its only question left out the result is
            // empty.
            QVERIFY(imported.works.empty());
        }
    }

    // A question outside any category of a work is listed, not guessed into one.
    void importNeedsTheWork()
    {
        const bank::Imported imported = bank::importGift(
            "Что называют производственной пылью в цехе? {=а ~б ~в ~г####ГОСТ 12.1.005-88}\n");
        QCOMPARE(int(imported.leftOut.size()), 1);
        QVERIFY2(imported.leftOut[0].contains(u"категория не задана"_qs),
                 qPrintable(imported.leftOut[0]));
        // A doubled slash is a slash within a name and a single one separates categories. The
        // work's number is read from the last name, so a category above it does no harm. A caller
        // who does not want the title may pass null.
        QCOMPARE(bank::workOfCategory(u"$course$/top/Тамвирон/Шум 1//2 ЛР N02"_qs, nullptr), 2);
        QString title;
        QCOMPARE(bank::workOfCategory(u"$course$/top/Шум 1//2 ЛР N02"_qs, &title), 2);
        QCOMPARE(title, u"Шум 1/2 ЛР N02"_qs);
        // The number stands in the upper category and not in the last one, which gives 0 for no
        // work.
        QCOMPARE(bank::workOfCategory(u"$course$/top/ЛР N02/Шум"_qs, nullptr), 0);
    }

    // The command: an import written as a bank file the program then reads.
    void importCommand()
    {
        const QString exporter = QStringLiteral(BANK_EXPORT_PATH);
        const QString xml = path(u"cmd.xml"_qs);
        const QString out = path(u"cmd.json"_qs);
        QCOMPARE(run(exporter, {u"--moodle-xml"_qs, xml}), 0);
        QCOMPARE(run(exporter, {u"--import"_qs, xml, u"--bank"_qs, out}), 0);
        const bank::BankReading reading = bank::readBankFile(out);
        QVERIFY2(reading.bank, qPrintable(reading.problem));
        // The id comes from the texts, so an equal id tells that all of them survived the way out
        // and back.
        QCOMPARE(reading.bank->id(), bank::compiled().id());
        // Nine questions of work 9 left out: too few for the work, no file.
        QFile file(xml);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        // All occurrences are replaced, so the questions of all works now allow several answers
        // and are left out; the message checked below names the first of them, 1.1.
        bytes.replace("<single>true</single>", "<single>false</single>");
        QVERIFY(writeFile(xml, bytes));
        // The file from the first import has to go, or its presence would say nothing about the
        // second run.
        QFile::remove(out);
        QByteArray err;
        // An exit code of 1 is the command's own refusal; a crash or a hang would come back from
        // run() as -1.
        QCOMPARE(run(exporter, {u"--import"_qs, xml, u"--bank"_qs, out}, &err), 1);
        QVERIFY(!QFile::exists(out));
        QVERIFY2(err.contains("не взят: 1.1 "), err.constData());
        QVERIFY2(err.contains("файл не записан"), err.constData());
    }

private:
    // The counterpart of BrokenQuestion for faults that no single question holds: the change is
    // given the whole file, and the place expected in the finding is stated with it.
    struct Case
    {
        const char *name;
        Change change;
        int work;
        // 0 in all these cases, because the fault belongs to the work or the bank and the finding
        // names no question.
        int question;
        Rule rule;
    };

    // Rules of a work and of the bank as a whole.
    static const std::vector<Case> &changes()
    {
        static const std::vector<Case> cases = {
            {"work 9 with five questions",
             [](QJsonObject &f) {
                 changeBlock(f, Work9, [](QJsonObject &b) {
                     QJsonArray q = b.value(u"questions").toArray();
                     while (q.size() > 5) {
                         q.removeLast();
                     }
                     b.insert(u"questions"_qs, q);
                 });
             },
             9, 0, Rule::questionCountOutOfRange},
            {"work 9 with 23 questions",
             [](QJsonObject &f) {
                 changeBlock(f, Work9, [](QJsonObject &b) {
                     QJsonArray q = b.value(u"questions").toArray();
                     // Filled up with copies of the first question. A question that appears twice
                     // breaks no rule, so the number is the only fault.
                     while (q.size() < 23) {
                         q.append(q[0]);
                     }
                     b.insert(u"questions"_qs, q);
                 });
             },
             9, 0, Rule::questionCountOutOfRange},
            {"a title without the work's number",
             [](QJsonObject &f) {
                 changeBlock(f, Work9, [](QJsonObject &b) {
                     b.insert(u"title"_qs, u"Определение концентрации пыли."_qs);
                 });
             },
             9, 0, Rule::titleMalformed},
            {"a title with another work's number",
             [](QJsonObject &f) {
                 changeBlock(f, Work9, [](QJsonObject &b) {
                     b.insert(u"title"_qs, u"Определение концентрации пыли. ЛР N19"_qs);
                 });
             },
             9, 0, Rule::titleMalformed},
            {"a work missing",
             [](QJsonObject &f) {
                 // With work 9 gone, work 10 stands in its place. The finding names the work that
                 // was met there, not the one that is missing, hence 10.
                 QJsonArray blocks = f.value(u"blocks").toArray();
                 blocks.removeAt(Work9);
                 f.insert(u"blocks"_qs, blocks);
             },
             10, 0, Rule::worksNotThoseOfTheSelection},
            {"two works swapped",
             [](QJsonObject &f) {
                 QJsonArray blocks = f.value(u"blocks").toArray();
                 // Kept as a value before its place is overwritten. The first wrong place now
                 // holds work 10, which is why the finding is the same as for a missing work.
                 const QJsonValue nine = blocks[Work9];
                 blocks[Work9] = blocks[Work9 + 1];
                 blocks[Work9 + 1] = nine;
                 f.insert(u"blocks"_qs, blocks);
             },
             10, 0, Rule::worksNotThoseOfTheSelection},
            {"a work the selection window lacks",
             [](QJsonObject &f) {
                 // The 18 works are in order and one more follows, a copy of the first, so the
                 // finding names work 1 although it stands last.
                 QJsonArray blocks = f.value(u"blocks").toArray();
                 blocks.append(blocks[0]);
                 f.insert(u"blocks"_qs, blocks);
             },
             1, 0, Rule::worksNotThoseOfTheSelection},
            {"no works", [](QJsonObject &f) { f.insert(u"blocks"_qs, QJsonArray()); }, 0, 0,
             Rule::worksNotThoseOfTheSelection},
        };
        return cases;
    }
};

// Makes the application object and runs the test slots. The moc output has to be included after
// the class, because a class with Q_OBJECT is defined in this source and not in a header.
QTEST_MAIN(TestBankFile)
#include "tst_bankfile.moc"
