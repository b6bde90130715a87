// The record's reading as it was first written, on Qt's own JSON parser:
// the reader's tests hold the program's own reader to it. Qt's parser takes
// more than RFC 8259 does (a bare control character, "1.", an unknown
// escape), so the program's reader may refuse what this takes, never the
// other way round.
#pragma once

#include "journal/record.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

namespace reference {

// Reads the fields of one object, noting the first that is missing or of
// the wrong kind.
class Fields
{
public:
    explicit Fields(const QJsonObject &object, QString where = {})
        : m_object(object), m_where(std::move(where))
    {
    }

    QString text(const char *key)
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (!v.isString()) {
            fail(key, "text");
            return {};
        }
        return v.toString();
    }
    int integer(const char *key, int low, int high)
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        const double d = v.toDouble(-1);
        if (!v.isDouble() || d != std::floor(d) || d < low || d > high) {
            fail(key, "a whole number in range");
            return 0;
        }
        return static_cast<int>(d);
    }
    double number(const char *key, double low, double high)
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        const double d = v.toDouble(-1);
        if (!v.isDouble() || !(d >= low && d <= high)) {
            fail(key, "a number in range");
            return 0;
        }
        return d;
    }
    bool flag(const char *key, bool optional = false)
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (optional && v.isUndefined()) {
            return false;
        }
        if (!v.isBool()) {
            fail(key, "true or false");
            return false;
        }
        return v.toBool();
    }
    QDateTime time(const char *key)
    {
        const QDateTime t = QDateTime::fromString(text(key), Qt::ISODate);
        if (m_problem.isEmpty() && !t.isValid()) {
            fail(key, "a time");
        }
        return t;
    }
    void fail(const char *key, const char *what)
    {
        if (m_problem.isEmpty()) {
            m_problem = QStringLiteral("%1\"%2\" is not %3")
                            .arg(m_where, QLatin1String(key), QLatin1String(what));
        }
    }
    QString problem() const { return m_problem; }
    void setProblem(const QString &problem)
    {
        if (m_problem.isEmpty()) {
            m_problem = problem;
        }
    }

private:
    QJsonObject m_object;
    QString m_where;
    QString m_problem;
};

} // namespace reference

// Which text of a record read back holds what no record may (a refused
// character, half a surrogate pair, too many characters); empty when none.
inline QString refusedText(const journal::Record &r)
{
    const auto refused = [](const QString &text, int longest) {
        for (decltype(text.size()) i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                if (journal::isInvisibleCharacter(QChar::surrogateToUcs4(c, text[i + 1]))) {
                    return true;
                }
                ++i;
            } else if (c.isSurrogate() || journal::isControlCharacter(c.unicode())
                       || journal::isDirectionCharacter(c.unicode())
                       || journal::isInvisibleCharacter(c.unicode())) {
                return true;
            }
        }
        return journal::characterCount(text) > longest;
    };
    const std::pair<const char *, const QString *> texts[] = {
        {"version", &r.version},
        {"bank", &r.bankDate},
        {"computer", &r.computer},
        {"account", &r.account},
        {"group", &r.group},
        {"title", &r.title},
        {"grade", &r.grade},
        {"roster", &r.roster.group},
        {"roster", &r.roster.surname},
        {"roster", &r.roster.name},
        {"roster", &r.roster.patronymic},
    };
    if (refused(r.student, journal::MaxStudentLength)) {
        return QStringLiteral("student");
    }
    for (const auto &[key, text] : texts) {
        if (refused(*text, journal::MaxTextLength)) {
            return QLatin1String(key);
        }
    }
    for (const journal::Question &q : r.questions) {
        if (refused(q.answer, journal::MaxTextLength)) {
            return QStringLiteral("answer");
        }
    }
    return {};
}

inline journal::Parsed referenceFromJson(const QByteArray &bytes)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        if (bytes.trimmed().isEmpty()) {
            return {std::nullopt, QStringLiteral("empty")};
        }
        return {std::nullopt,
                QStringLiteral("not complete JSON (%1 at byte %2): half-written or damaged")
                    .arg(error.errorString())
                    .arg(error.offset)};
    }
    if (!document.isObject()) {
        return {std::nullopt, QStringLiteral("JSON, but not an object")};
    }
    const QJsonObject o = document.object();
    const QJsonValue format = o.value(QStringLiteral("format"));
    if (!format.isDouble()) {
        return {std::nullopt, QStringLiteral("no \"format\": not a journal record")};
    }
    if (format.toDouble() > journal::Format) {
        return {std::nullopt,
                QStringLiteral("format %1, newer than this program reads (%2)")
                    .arg(format.toDouble())
                    .arg(journal::Format)};
    }
    reference::Fields f(o);
    journal::Record r;
    r.id = f.text("id");
    r.version = f.text("version");
    r.bankDate = f.text("bank");
    if (o.contains(QStringLiteral("bank_id"))) {
        r.bankId = f.text("bank_id");
    }
    r.computer = f.text("computer");
    r.account = f.text("account");
    r.student = f.text("student");
    r.work = f.integer("work", 0, 999);
    r.title = f.text("title");
    r.started = f.time("started");
    r.ended = f.time("ended");
    const std::optional<journal::Ending> ending = journal::endingFromName(f.text("ended_by"));
    if (!ending) {
        f.fail("ended_by", "grade, exit or quit");
    }
    r.endedBy = ending.value_or(journal::Ending::Quit);
    r.right = f.integer("right", 0, 6);
    r.wrong = f.integer("wrong", 0, 6);
    r.grade = f.text("grade");
    static const QRegularExpression idPattern(QStringLiteral("^[0-9a-f]{32}$"));
    if (f.problem().isEmpty() && !idPattern.match(r.id).hasMatch()) {
        f.fail("id", "32 hexadecimal digits");
    }
    const QJsonValue list = o.value(QStringLiteral("questions"));
    if (!list.isArray()) {
        f.fail("questions", "a list");
    }
    const QJsonArray questions = list.toArray();
    if (questions.size() > 6) {
        f.setProblem(QStringLiteral("more than six questions"));
    }
    static const QRegularExpression place(QStringLiteral("^([0-9]{1,3})\\.([0-9]{1,3})$"));
    using Index = decltype(questions.size()); // int in Qt 5
    for (Index i = 0; i < questions.size() && i < 6 && f.problem().isEmpty(); ++i) {
        if (!questions[i].isObject()) {
            f.setProblem(QStringLiteral("question %1 is not an object").arg(i + 1));
            break;
        }
        reference::Fields q(questions[i].toObject(), QStringLiteral("question %1: ").arg(i + 1));
        journal::Question question;
        const QRegularExpressionMatch m = place.match(q.text("question"));
        if (q.problem().isEmpty() && !m.hasMatch()) {
            q.fail("question", "work.number");
        }
        question.work = m.captured(1).toInt();
        question.number = m.captured(2).toInt();
        question.timedOut = q.flag("timeout", true);
        if (!question.timedOut) {
            question.answer = q.text("answer");
        }
        question.right = q.flag("right");
        question.seconds = q.number("seconds", 0, 1e6);
        if (questions[i].toObject().contains(QStringLiteral("revision"))) {
            question.revision = q.integer("revision", 1, 1000000);
        }
        f.setProblem(q.problem());
        r.questions.append(question);
    }
    if (!f.problem().isEmpty()) {
        return {std::nullopt, f.problem()};
    }
    return {r, {}};
}
