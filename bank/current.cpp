#include "current.h"

#include "bank.h"

#include <QUuid>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace bank {

namespace {

// A bank once in use is kept to the end: a reading thread may still hold
// it when another takes its place (the teacher's window after a save).
std::atomic<const Bank *> chosen {nullptr};
std::mutex keptMutex;
std::vector<std::shared_ptr<const Bank>> &kept()
{
    static std::vector<std::shared_ptr<const Bank>> banks;
    return banks;
}

// Fixed for ever: the namespace of the banks' name-based ids.
const QUuid &idNamespace()
{
    static const QUuid space(QStringLiteral("6f2c7b9e-4d1a-5e3b-9c8f-0a1b2c3d4e5f"));
    return space;
}

void appendField(QByteArray &out, std::string_view text)
{
    // Length first: no text can be mistaken for the end of another.
    out += QByteArray::number(static_cast<qulonglong>(text.size()));
    out += ':';
    out.append(text.data(), static_cast<int>(text.size()));
}

} // namespace

Bank::Bank(Private) : m_compiled(true)
{
    for (const LabBlock *block : LabBlocks) {
        WorkText work {block->labNumber, std::string(block->title), {}};
        std::vector<int> places;
        std::vector<Version> versions;
        for (const BankQuestion &question : block->questions) {
            QuestionText text;
            text.text = std::string(question.text);
            for (std::size_t f = 0; f < text.answers.size(); ++f) {
                text.answers[f] = std::string(question.answers.field[f]);
            }
            text.source = std::string(question.source);
            work.questions.push_back(std::move(text));
            places.push_back(static_cast<int>(places.size()) + 1);
            versions.push_back({places.back(), 1, question});
        }
        m_works.push_back(std::move(work));
        m_places.push_back(std::move(places));
        m_versions.push_back(std::move(versions));
        m_blocks.push_back(*block);
    }
    m_id = contentId(m_works);
}

Bank::Bank(Private, QString id, std::vector<WorkText> works)
    : m_id(std::move(id)), m_works(std::move(works))
{
    const auto keep = [this](const std::string &text) {
        m_texts.push_back(text);
        return Text(m_texts.back());
    };
    const auto viewOf = [&keep](const std::string &text, const std::array<std::string, 4> &answers,
                                const std::string &source) {
        BankQuestion question;
        question.text = keep(text);
        for (std::size_t f = 0; f < answers.size(); ++f) {
            question.answers.field[f] = keep(answers[f]);
        }
        question.source = keep(source);
        return question;
    };
    m_questions.reserve(m_works.size());
    for (const WorkText &work : m_works) {
        std::vector<BankQuestion> questions;
        std::vector<int> places;
        std::vector<Version> versions;
        for (std::size_t at = 0; at < work.questions.size(); ++at) {
            const QuestionText &q = work.questions[at];
            const int place = static_cast<int>(at) + 1;
            const BankQuestion question = viewOf(q.text, q.answers, q.source);
            versions.push_back({place, q.revision, question});
            for (const EarlierText &e : q.earlier) {
                versions.push_back({place, e.revision, viewOf(e.text, e.answers, e.source)});
            }
            if (!q.retired) {
                questions.push_back(question);
                places.push_back(place);
            }
        }
        m_questions.push_back(std::move(questions));
        m_places.push_back(std::move(places));
        m_versions.push_back(std::move(versions));
        m_blocks.push_back({work.labNumber, keep(work.title), m_questions.back()});
    }
}

std::shared_ptr<const Bank> Bank::make(QString id, std::vector<WorkText> works)
{
    return std::make_shared<const Bank>(Private {}, std::move(id), std::move(works));
}

const LabBlock *Bank::find(int labNumber) const
{
    for (const LabBlock &block : m_blocks) {
        if (block.labNumber == labNumber) {
            return &block;
        }
    }
    return nullptr;
}

int Bank::placeOf(int labNumber, int asked) const
{
    for (std::size_t b = 0; b < m_blocks.size(); ++b) {
        if (m_blocks[b].labNumber == labNumber) {
            const std::vector<int> &places = m_places[b];
            return asked >= 1 && asked <= static_cast<int>(places.size())
                ? places[static_cast<std::size_t>(asked - 1)]
                : 0;
        }
    }
    return 0;
}

int Bank::placeCount(int labNumber) const
{
    for (std::size_t b = 0; b < m_blocks.size(); ++b) {
        if (m_blocks[b].labNumber == labNumber) {
            return static_cast<int>(m_works[b].questions.size());
        }
    }
    return 0;
}

int Bank::revision(int labNumber, int place) const
{
    for (std::size_t b = 0; b < m_blocks.size(); ++b) {
        if (m_blocks[b].labNumber == labNumber) {
            const std::vector<QuestionText> &questions = m_works[b].questions;
            return place >= 1 && place <= static_cast<int>(questions.size())
                ? questions[static_cast<std::size_t>(place - 1)].revision
                : 0;
        }
    }
    return 0;
}

const Bank::Version *Bank::findVersion(int labNumber, int place, int revision) const
{
    for (std::size_t b = 0; b < m_blocks.size(); ++b) {
        if (m_blocks[b].labNumber != labNumber) {
            continue;
        }
        for (const Version &v : m_versions[b]) {
            if (v.place == place && v.revision == revision) {
                return &v;
            }
        }
        return nullptr;
    }
    return nullptr;
}

const BankQuestion *Bank::version(int labNumber, int place, int revision) const
{
    const Version *v = findVersion(labNumber, place, revision);
    return v ? &v->question : nullptr;
}

int Bank::questionCount() const
{
    int total = 0;
    for (const LabBlock &block : m_blocks) {
        total += block.questionCount();
    }
    return total;
}

int Bank::retiredCount() const
{
    int total = 0;
    for (const WorkText &work : m_works) {
        total += static_cast<int>(std::count_if(work.questions.begin(), work.questions.end(),
                                                [](const QuestionText &q) { return q.retired; }));
    }
    return total;
}

std::vector<WorkText> Bank::works() const
{
    return m_works;
}

const Bank &compiled()
{
    static const Bank bank {Bank::Private {}};
    return bank;
}

const Bank &inUse()
{
    const Bank *bank = chosen.load(std::memory_order_acquire);
    return bank ? *bank : compiled();
}

void setInUse(std::shared_ptr<const Bank> bank)
{
    const std::lock_guard lock(keptMutex);
    // Tests set the same few again and again: one each.
    if (bank && std::find(kept().begin(), kept().end(), bank) == kept().end()) {
        kept().push_back(bank);
    }
    chosen.store(bank.get(), std::memory_order_release);
}

std::array<const Bank *, 2> banksOf(const QString &bankId)
{
    const Bank &file = inUse();
    const Bank &built = compiled();
    if (bankId.isEmpty()) {
        return {&built, nullptr};
    }
    return {!file.isCompiled() && bankId == file.id() ? &file : nullptr,
            bankId == built.id() ? &built : nullptr};
}

const BankQuestion *askedQuestion(const QString &bankId, int labNumber, int place, int revision,
                                  bool *missing)
{
    const int asked = std::max(revision, 1);
    bool has = false;
    bool placed = false;
    for (const Bank *b : banksOf(bankId)) {
        if (!b) {
            continue;
        }
        has = true;
        placed = placed || (place >= 1 && place <= b->placeCount(labNumber));
        if (const BankQuestion *q = b->version(labNumber, place, asked)) {
            if (missing) {
                *missing = false;
            }
            return q;
        }
    }
    if (missing) {
        *missing = has && !placed;
    }
    return nullptr;
}

QString contentId(const std::vector<WorkText> &works)
{
    QByteArray canonical;
    for (const WorkText &work : works) {
        canonical += QByteArray::number(work.labNumber);
        appendField(canonical, work.title);
        for (const QuestionText &q : work.questions) {
            appendField(canonical, q.text);
            for (const std::string &answer : q.answers) {
                appendField(canonical, answer);
            }
            appendField(canonical, q.source);
        }
    }
    return QUuid::createUuidV5(idNamespace(), canonical).toString(QUuid::WithoutBraces);
}

Finding firstFault(const Bank &bank)
{
    const std::vector<LabBlock> &blocks = bank.blocks();
    if (const int misplaced = firstMisnumberedBlock(blocks); misplaced >= 0) {
        const std::size_t at = static_cast<std::size_t>(misplaced);
        return {at < blocks.size() ? blocks[at].labNumber : 0, 0,
                Rule::worksNotThoseOfTheSelection};
    }
    for (const LabBlock &block : blocks) {
        if (const Finding finding = firstFault(block, CitedDocuments); finding.rule != Rule::none) {
            return finding;
        }
    }
    return {};
}

QString ruleText(Rule rule)
{
    switch (rule) {
    case Rule::none:
        return QStringLiteral("правила соблюдены");
    case Rule::questionCountOutOfRange:
        return QStringLiteral("в работе должно быть от %1 до %2 вопросов")
            .arg(QuestionsPerBlockMin)
            .arg(QuestionsPerBlockMax);
    case Rule::titleMalformed:
        return QStringLiteral("название работы не кончается её номером («… ЛР N09»)");
    case Rule::questionTooShort:
        return QStringLiteral("вопрос короче %1 знаков").arg(QuestionTextMin);
    case Rule::questionTooLong:
        return QStringLiteral("вопрос длиннее %1 знаков").arg(QuestionTextMax);
    case Rule::answerEmpty:
        return QStringLiteral("ответ пуст");
    case Rule::answerTooLong:
        return QStringLiteral("ответ длиннее %1 знаков").arg(AnswerTextMax);
    case Rule::answerStartsOrEndsWithBlank:
        return QStringLiteral("ответ начинается или кончается пробелом");
    case Rule::wrongAnswerEqualsRight:
        return QStringLiteral("неправильный ответ совпадает с правильным");
    case Rule::notUtf8:
        return QStringLiteral("текст не в UTF-8");
    case Rule::notInWindows1251:
        return QStringLiteral("знак вне кодировки Windows-1251");
    case Rule::controlCharacter:
        return QStringLiteral("управляющий знак (перевод строки, табуляция) в тексте");
    case Rule::sourceMissing:
        return QStringLiteral("нет источника");
    case Rule::sourceNotInRegister:
        return QStringLiteral("источник ссылается на документ вне перечня");
    case Rule::worksNotThoseOfTheSelection:
        return QStringLiteral("работы не те или не в том порядке, что в окне выбора работы");
    case Rule::questionDoesNotFit:
        return QStringLiteral("вопрос не помещается в поле вопроса окна теста");
    case Rule::answerDoesNotFit:
        return QStringLiteral("ответ не помещается в одну строку кнопки окна теста");
    }
    return {};
}

QString findingText(const Finding &finding)
{
    const QString work
        = finding.work > 0 ? QStringLiteral("работа %1").arg(finding.work) : QStringLiteral("банк");
    return finding.question > 0 ? QStringLiteral("%1, вопрос %2: %3")
                                      .arg(work)
                                      .arg(finding.question)
                                      .arg(ruleText(finding.rule))
                                : QStringLiteral("%1: %2").arg(work, ruleText(finding.rule));
}

} // namespace bank
