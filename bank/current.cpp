#include "current.h"

#include "bank.h"

#include <QUuid>

namespace bank {

namespace {

std::shared_ptr<const Bank> chosen;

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
        m_blocks.push_back(*block);
        m_revisions.emplace_back(block->questions.size(), 1);
        m_retired.emplace_back();
    }
    m_id = contentId(this->works());
}

Bank::Bank(Private, QString id, std::vector<WorkText> works) : m_id(std::move(id))
{
    const auto keep = [this](std::string text) {
        m_texts.push_back(std::move(text));
        return Text(m_texts.back());
    };
    m_questions.reserve(works.size());
    for (WorkText &work : works) {
        std::vector<BankQuestion> questions;
        std::vector<int> revisions;
        std::vector<std::pair<std::size_t, QuestionText>> retired;
        for (std::size_t at = 0; at < work.questions.size(); ++at) {
            QuestionText &q = work.questions[at];
            if (q.retired) {
                retired.emplace_back(at, std::move(q));
                continue;
            }
            BankQuestion question;
            question.text = keep(std::move(q.text));
            for (std::size_t f = 0; f < q.answers.size(); ++f) {
                question.answers.field[f] = keep(std::move(q.answers[f]));
            }
            question.source = keep(std::move(q.source));
            questions.push_back(question);
            revisions.push_back(q.revision);
        }
        m_questions.push_back(std::move(questions));
        m_revisions.push_back(std::move(revisions));
        m_retired.push_back(std::move(retired));
        m_blocks.push_back({work.labNumber, keep(std::move(work.title)), m_questions.back()});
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

int Bank::revision(int labNumber, int question) const
{
    for (std::size_t b = 0; b < m_blocks.size(); ++b) {
        if (m_blocks[b].labNumber == labNumber) {
            const std::vector<int> &revisions = m_revisions[b];
            return question >= 1 && question <= static_cast<int>(revisions.size())
                ? revisions[static_cast<std::size_t>(question - 1)]
                : 0;
        }
    }
    return 0;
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
    for (const auto &retired : m_retired) {
        total += static_cast<int>(retired.size());
    }
    return total;
}

std::vector<WorkText> Bank::works() const
{
    std::vector<WorkText> works;
    for (std::size_t b = 0; b < m_blocks.size(); ++b) {
        const LabBlock &block = m_blocks[b];
        WorkText work {block.labNumber, std::string(block.title), {}};
        const auto &retired = m_retired[b];
        auto nextRetired = retired.begin();
        const auto putRetired = [&] {
            while (nextRetired != retired.end() && nextRetired->first <= work.questions.size()) {
                work.questions.push_back(nextRetired->second);
                ++nextRetired;
            }
        };
        for (std::size_t q = 0; q < block.questions.size(); ++q) {
            putRetired();
            const BankQuestion &question = block.questions[q];
            QuestionText text;
            text.text = std::string(question.text);
            for (std::size_t f = 0; f < text.answers.size(); ++f) {
                text.answers[f] = std::string(question.answers.field[f]);
            }
            text.source = std::string(question.source);
            text.revision = m_revisions[b][q];
            work.questions.push_back(std::move(text));
        }
        putRetired();
        for (; nextRetired != retired.end(); ++nextRetired) {
            work.questions.push_back(nextRetired->second);
        }
        works.push_back(std::move(work));
    }
    return works;
}

const Bank &compiled()
{
    static const Bank bank {Bank::Private {}};
    return bank;
}

const Bank &inUse()
{
    return chosen ? *chosen : compiled();
}

void setInUse(std::shared_ptr<const Bank> bank)
{
    chosen = std::move(bank);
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
        return QStringLiteral("в работе не от %1 до %2 вопросов")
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
