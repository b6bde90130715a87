#include "bankfile.h"

#include "exportjson.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <optional>

namespace bank {

namespace {

QByteArray indent(int level)
{
    return QByteArray(2 * level, ' ');
}

void appendText(QByteArray &out, int level, const char *key, Text text, bool last = false)
{
    out += indent(level) + '"' + key + "\": ";
    appendJsonString(out, text);
    out += last ? "\n" : ",\n";
}

void appendAsked(QByteArray &out, int level, Text text, const std::array<std::string, 4> &answers,
                 Text source, bool last = false)
{
    appendText(out, level, "text", text);
    out += indent(level) + "\"answers\": [\n";
    for (std::size_t f = 0; f < answers.size(); ++f) {
        out += indent(level + 1);
        appendJsonString(out, answers[f]);
        out += f + 1 < answers.size() ? ",\n" : "\n";
    }
    out += indent(level) + "],\n";
    appendText(out, level, "source", source, last);
}

QString quoted(const QString &key)
{
    return QStringLiteral("«%1»").arg(key);
}

// The keys an object must have, no more: a misspelt key is said, not passed
// over, since what it meant to say would be lost.
QString keysProblem(const QJsonObject &object, const QStringList &keys,
                    const QStringList &optional = {})
{
    for (const QString &key : keys) {
        if (!object.contains(key)) {
            return QStringLiteral("нет ключа %1").arg(quoted(key));
        }
    }
    const QStringList present = object.keys();
    for (const QString &key : present) {
        if (!keys.contains(key) && !optional.contains(key)) {
            return QStringLiteral("лишний ключ %1").arg(quoted(key.left(40)));
        }
    }
    return {};
}

// A whole number within the bounds, or nothing.
std::optional<int> wholeNumber(const QJsonValue &value, int least, int most)
{
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double number = value.toDouble();
    if (!(number >= least && number <= most) || std::floor(number) != number) {
        return std::nullopt;
    }
    return static_cast<int>(number);
}

struct TextField
{
    std::string text;
    QString problem;
};

TextField textField(const QJsonValue &value, const QString &what)
{
    if (!value.isString()) {
        return {{}, QStringLiteral("%1 — не текст").arg(what)};
    }
    const QByteArray bytes = value.toString().toUtf8();
    if (bytes.size() > BankFileMaxTextBytes) {
        return {{}, QStringLiteral("%1 длиннее %2 байт").arg(what).arg(BankFileMaxTextBytes)};
    }
    return {bytes.toStdString(), {}};
}

// A question's text, answers and source, of itself or of an earlier revision.
QString readAsked(const QJsonObject &question, std::string &text,
                  std::array<std::string, 4> &answers, std::string &source)
{
    TextField field
        = textField(question.value(QStringLiteral("text")), quoted(QStringLiteral("text")));
    if (!field.problem.isEmpty()) {
        return field.problem;
    }
    text = std::move(field.text);
    const QJsonValue answersValue = question.value(QStringLiteral("answers"));
    if (!answersValue.isArray() || answersValue.toArray().size() != 4) {
        return QStringLiteral("«answers» — не список из четырёх ответов");
    }
    const QJsonArray list = answersValue.toArray();
    for (int f = 0; f < 4; ++f) {
        field = textField(list[f], QStringLiteral("ответ %1").arg(f + 1));
        if (!field.problem.isEmpty()) {
            return field.problem;
        }
        answers[static_cast<std::size_t>(f)] = std::move(field.text);
    }
    field = textField(question.value(QStringLiteral("source")), quoted(QStringLiteral("source")));
    if (!field.problem.isEmpty()) {
        return field.problem;
    }
    source = std::move(field.text);
    return {};
}

// The earlier revisions, oldest first, each below the next and the current.
QString readEarlier(const QJsonValue &value, int current, std::vector<EarlierText> &earlier)
{
    if (!value.isArray()) {
        return QStringLiteral("«earlier» — не список");
    }
    const QJsonArray list = value.toArray();
    if (list.size() > BankFileMaxEarlier) {
        return QStringLiteral("«earlier»: прежних редакций больше %1").arg(BankFileMaxEarlier);
    }
    int below = 0;
    for (int i = 0; i < list.size(); ++i) {
        const QString where = QStringLiteral("«earlier», %1-я").arg(i + 1);
        if (!list[i].isObject()) {
            return QStringLiteral("%1: не объект").arg(where);
        }
        const QJsonObject object = list[i].toObject();
        if (const QString problem
            = keysProblem(object,
                          {QStringLiteral("revision"), QStringLiteral("text"),
                           QStringLiteral("answers"), QStringLiteral("source")});
            !problem.isEmpty()) {
            return QStringLiteral("%1: %2").arg(where, problem);
        }
        EarlierText e;
        const std::optional<int> revision
            = wholeNumber(object.value(QStringLiteral("revision")), below + 1, current - 1);
        if (!revision) {
            return QStringLiteral("%1: «revision» — не целое число от %2 до %3")
                .arg(where)
                .arg(below + 1)
                .arg(current - 1);
        }
        e.revision = *revision;
        below = e.revision;
        if (const QString problem = readAsked(object, e.text, e.answers, e.source);
            !problem.isEmpty()) {
            return QStringLiteral("%1: %2").arg(where, problem);
        }
        earlier.push_back(std::move(e));
    }
    return {};
}

BankReading refused(const QString &problem)
{
    return {nullptr, problem, {}};
}

} // namespace

QByteArray bankFileJson(const Bank &bank)
{
    QByteArray out = "{\n";
    // By place, not by number: a file may hold a number twice until checked.
    const std::vector<WorkText> works = bank.works();
    // The first format where it can be: a file without earlier revisions
    // is read by every program that reads bank files.
    const bool earlier = std::any_of(works.begin(), works.end(), [](const WorkText &work) {
        return std::any_of(work.questions.begin(), work.questions.end(),
                           [](const QuestionText &q) { return !q.earlier.empty(); });
    });
    out += indent(1) + "\"format\": " + QByteArray::number(earlier ? 2 : 1) + ",\n";
    out += indent(1) + "\"bank\": \"" + bank.id().toUtf8() + "\",\n";
    out += indent(1) + "\"blocks\": [\n";
    for (std::size_t b = 0; b < works.size(); ++b) {
        const WorkText &work = works[b];
        out += indent(2) + "{\n";
        out += indent(3) + "\"lab\": " + QByteArray::number(work.labNumber) + ",\n";
        appendText(out, 3, "title", work.title);
        out += indent(3) + "\"questions\": [\n";
        for (std::size_t q = 0; q < work.questions.size(); ++q) {
            const QuestionText &question = work.questions[q];
            out += indent(4) + "{\n";
            appendAsked(out, 5, question.text, question.answers, question.source);
            out += indent(5) + "\"revision\": " + QByteArray::number(question.revision);
            // Only where set: a file without retired questions stays as it was.
            out += question.retired ? ",\n" + indent(5) + "\"retired\": true" : QByteArray();
            if (!question.earlier.empty()) {
                out += ",\n" + indent(5) + "\"earlier\": [\n";
                for (std::size_t e = 0; e < question.earlier.size(); ++e) {
                    const EarlierText &before = question.earlier[e];
                    out += indent(6) + "{\n";
                    out += indent(7) + "\"revision\": " + QByteArray::number(before.revision)
                        + ",\n";
                    appendAsked(out, 7, before.text, before.answers, before.source, true);
                    out += indent(6) + (e + 1 < question.earlier.size() ? "},\n" : "}\n");
                }
                out += indent(5) + "]";
            }
            out += "\n";
            out += indent(4) + (q + 1 < work.questions.size() ? "},\n" : "}\n");
        }
        out += indent(3) + "]\n";
        out += indent(2) + (b + 1 < works.size() ? "},\n" : "}\n");
    }
    out += indent(1) + "]\n}\n";
    return out;
}

BankReading parseBankFile(const QByteArray &bytes)
{
    if (bytes.size() > BankFileMaxBytes) {
        return refused(QStringLiteral("файл больше %1 байт").arg(BankFileMaxBytes));
    }
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        return refused(QStringLiteral("не JSON (байт %1: %2) — файл записан не до конца или "
                                      "испорчен")
                           .arg(error.offset)
                           .arg(error.errorString()));
    }
    if (!document.isObject()) {
        return refused(QStringLiteral("не объект JSON"));
    }
    const QJsonObject top = document.object();
    // The format first: a newer file may have other keys.
    bool earlierAllowed = false;
    if (top.contains(QStringLiteral("format"))) {
        const std::optional<int> format
            = wholeNumber(top.value(QStringLiteral("format")), 1, 1000000);
        if (!format) {
            return refused(QStringLiteral("«format» — не целое число от 1"));
        }
        if (*format > BankFileFormat) {
            return refused(QStringLiteral("формат %1 новее, чем эта программа читает (%2)")
                               .arg(*format)
                               .arg(BankFileFormat));
        }
        earlierAllowed = *format >= 2;
    }
    if (const QString problem = keysProblem(
            top, {QStringLiteral("format"), QStringLiteral("bank"), QStringLiteral("blocks")});
        !problem.isEmpty()) {
        return refused(problem);
    }
    const QUuid id = QUuid::fromString(top.value(QStringLiteral("bank")).toString());
    if (id.isNull()) {
        return refused(QStringLiteral("«bank» — не UUID"));
    }
    const QJsonValue blocksValue = top.value(QStringLiteral("blocks"));
    if (!blocksValue.isArray()) {
        return refused(QStringLiteral("«blocks» — не список"));
    }
    const QJsonArray blocks = blocksValue.toArray();
    if (blocks.size() > BankFileMaxWorks) {
        return refused(QStringLiteral("работ больше %1").arg(BankFileMaxWorks));
    }
    std::vector<WorkText> works;
    for (int b = 0; b < blocks.size(); ++b) {
        const QString where = QStringLiteral("работа %1 по порядку").arg(b + 1);
        const auto at = [&where](const QString &problem) {
            return refused(QStringLiteral("%1: %2").arg(where, problem));
        };
        if (!blocks[b].isObject()) {
            return at(QStringLiteral("не объект"));
        }
        const QJsonObject block = blocks[b].toObject();
        if (const QString problem = keysProblem(
                block,
                {QStringLiteral("lab"), QStringLiteral("title"), QStringLiteral("questions")});
            !problem.isEmpty()) {
            return at(problem);
        }
        const std::optional<int> lab = wholeNumber(block.value(QStringLiteral("lab")), 1, 99);
        if (!lab) {
            return at(QStringLiteral("«lab» — не целое число от 1 до 99"));
        }
        WorkText work;
        work.labNumber = *lab;
        const QString workWhere = QStringLiteral("работа %1").arg(*lab);
        TextField title
            = textField(block.value(QStringLiteral("title")), quoted(QStringLiteral("title")));
        if (!title.problem.isEmpty()) {
            return refused(QStringLiteral("%1: %2").arg(workWhere, title.problem));
        }
        work.title = std::move(title.text);
        const QJsonValue questionsValue = block.value(QStringLiteral("questions"));
        if (!questionsValue.isArray()) {
            return refused(QStringLiteral("%1: «questions» — не список").arg(workWhere));
        }
        const QJsonArray questions = questionsValue.toArray();
        if (questions.size() > BankFileMaxQuestions) {
            return refused(
                QStringLiteral("%1: вопросов больше %2").arg(workWhere).arg(BankFileMaxQuestions));
        }
        for (int q = 0; q < questions.size(); ++q) {
            const auto inQuestion = [&](const QString &problem) {
                return refused(
                    QStringLiteral("%1, вопрос %2: %3").arg(workWhere).arg(q + 1).arg(problem));
            };
            if (!questions[q].isObject()) {
                return inQuestion(QStringLiteral("не объект"));
            }
            const QJsonObject question = questions[q].toObject();
            if (const QString problem
                = keysProblem(question,
                              {QStringLiteral("text"), QStringLiteral("answers"),
                               QStringLiteral("source"), QStringLiteral("revision")},
                              earlierAllowed ? QStringList {QStringLiteral("retired"),
                                                            QStringLiteral("earlier")}
                                             : QStringList {QStringLiteral("retired")});
                !problem.isEmpty()) {
                return inQuestion(problem);
            }
            QuestionText text;
            if (const QString problem = readAsked(question, text.text, text.answers, text.source);
                !problem.isEmpty()) {
                return inQuestion(problem);
            }
            const std::optional<int> revision
                = wholeNumber(question.value(QStringLiteral("revision")), 1, BankFileMaxRevision);
            if (!revision) {
                return inQuestion(QStringLiteral("«revision» — не целое число от 1 до %1")
                                      .arg(BankFileMaxRevision));
            }
            text.revision = *revision;
            if (question.contains(QStringLiteral("retired"))) {
                const QJsonValue retired = question.value(QStringLiteral("retired"));
                if (!retired.isBool()) {
                    return inQuestion(QStringLiteral("«retired» — не true или false"));
                }
                text.retired = retired.toBool();
            }
            if (question.contains(QStringLiteral("earlier"))) {
                if (const QString problem = readEarlier(question.value(QStringLiteral("earlier")),
                                                        text.revision, text.earlier);
                    !problem.isEmpty()) {
                    return inQuestion(problem);
                }
            }
            work.questions.push_back(std::move(text));
        }
        works.push_back(std::move(work));
    }
    return {Bank::make(id.toString(QUuid::WithoutBraces), std::move(works)), {}, {}};
}

BankFileBytes readBankFileBytes(const QString &path)
{
    // Not a pipe or a device, which a read could wait on for ever.
    const QFileInfo info(path);
    if (!info.exists()) {
        return {{}, QStringLiteral("файла нет")};
    }
    if (!info.isFile()) {
        return {{}, QStringLiteral("не обычный файл")};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {{}, QStringLiteral("не читается (%1)").arg(file.errorString())};
    }
    QByteArray bytes = file.read(BankFileMaxBytes + 1);
    if (bytes.size() > BankFileMaxBytes) {
        return {{}, QStringLiteral("файл больше %1 байт").arg(BankFileMaxBytes)};
    }
    return {std::move(bytes), {}};
}

BankReading bankFromFileBytes(const BankFileBytes &file)
{
    if (!file.problem.isEmpty()) {
        return refused(file.problem);
    }
    BankReading reading = parseBankFile(file.bytes);
    if (!reading.bank) {
        return reading;
    }
    reading.finding = firstFault(*reading.bank);
    if (reading.finding.rule != Rule::none) {
        reading.problem = findingText(reading.finding);
        reading.bank.reset();
    }
    return reading;
}

BankReading readBankFile(const QString &path)
{
    return bankFromFileBytes(readBankFileBytes(path));
}

bool saveBankFile(const Bank &bank, const QString &path, QString *error)
{
    QSaveFile file(path);
    const QByteArray bytes = bankFileJson(bank);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error) {
            *error = file.errorString();
        }
        return false;
    }
    return true;
}

} // namespace bank
