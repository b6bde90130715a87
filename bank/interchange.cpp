/*
 * Writes a bank out as Moodle XML or GIFT and reads both forms back into works. In both, a
 * category holds for the questions after it, so the writers put it first and the readers carry the
 * latest one along. The readers gather Candidate records and note in them why a question has the
 * wrong form; sorted() then applies the bank's rules and groups what passes by work. A question
 * that fails adds a line to leftOut, and the rest go on. Writing and reading mirror each other:
 * categoryPath() pairs with workOfCategory(), giftEscaped() with GiftScanner.
 */
#include "interchange.h"

#include "documents.h"

#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <map>

namespace bank {

namespace {

// Ends in a single slash, so the title put after it becomes the last part of the path, the one
// part workOfCategory() keeps.
constexpr auto CategoryRoot = "$course$/top/";

// A string's sizes and places: int in Qt 5, qsizetype in Qt 6.
using Size = decltype(QString().size());

QString toQ(Text text)
{
    // A string_view need not end in a zero byte, so the length has to be passed.
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// A slash inside a Moodle category's name is written twice.
QString categoryPath(Text title)
{
    // Only the title's slashes are doubled; the root's stay single and divide. "A/B ЛР N09"
    // becomes "$course$/top/A//B ЛР N09", and workOfCategory() reads "A/B ЛР N09" back from it.
    return QLatin1String(CategoryRoot) + toQ(title).replace(u'/', QStringLiteral("//"));
}

QString place(int work, int number)
{
    // Work 9, question 3 gives "9.3"; the writers count questions from 1 within a work.
    return QStringLiteral("%1.%2").arg(work).arg(number);
}

// Puts a backslash before the characters GIFT gives a meaning to: "a=b" becomes "a\=b". The
// backslash is itself in the set, or GiftScanner::until() would take one in the text for the start
// of an escape.
QString giftEscaped(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (QStringLiteral("~=#{}:\\").contains(c)) {
            out += u'\\';
        }
        out += c;
    }
    return out;
}

// One question as read, before it is checked.
struct Candidate
{
    // The raw path as the file has it; sorted() finds the work in it.
    QString category;
    QString name;
    QString text;
    QStringList right;
    QStringList wrong;
    QString source;
    // Empty while nothing speaks against the question. Once set, sorted() reports it and skips its
    // own checks.
    QString unfit; // why it is no multiple-choice question of one right answer
};

QString shortText(const QString &text)
{
    // Line breaks become spaces here, which keeps an entry of leftOut on one line.
    const QString simple = text.simplified();
    // A text of 61 characters or more is cut to 59 and the ellipsis, 60 in all.
    return simple.size() > 60 ? simple.left(59) + QChar(u'…') : simple;
}

// Sorts the candidates into works, each checked by the rules of a question.
Imported sorted(const std::vector<Candidate> &candidates, Imported imported)
{
    // Keyed by the work's number, so the works come out in that order however the file arranges
    // its categories; within a work the questions keep the file's order.
    std::map<int, WorkText> works;
    for (const Candidate &c : candidates) {
        ++imported.questionsRead;
        const QString what = c.name.isEmpty()
            ? QStringLiteral("«%1»").arg(shortText(c.text))
            : QStringLiteral("%1 «%2»").arg(c.name.left(40), shortText(c.text));
        const auto leaveOut = [&](const QString &why) {
            imported.leftOut << QStringLiteral("%1: %2").arg(what, why);
        };
        // Goes before the counts: a reader may have given up before it collected any answers, and
        // "0 right answers" would then hide the real reason.
        if (!c.unfit.isEmpty()) {
            leaveOut(c.unfit);
            continue;
        }
        if (c.right.size() != 1) {
            leaveOut(QStringLiteral("верных ответов %1, а не один").arg(c.right.size()));
            continue;
        }
        if (c.wrong.size() != 3) {
            leaveOut(QStringLiteral("неверных ответов %1, а не три").arg(c.wrong.size()));
            continue;
        }
        // Filled only when a work is found, so it is used below the check for 0.
        QString title;
        const int work = workOfCategory(c.category, &title);
        if (work == 0) {
            leaveOut(QStringLiteral("категория %1 не называет работу («… ЛР N09»)")
                         .arg(c.category.isEmpty() ? QStringLiteral("не задана")
                                                   : QStringLiteral("«%1»").arg(c.category)));
            continue;
        }
        QuestionText q;
        q.text = c.text.toUtf8().toStdString();
        // The right answer has to be field 0: questionFault() compares the others with it, and the
        // writers mark it as the right one.
        q.answers[0] = c.right[0].toUtf8().toStdString();
        for (int f = 0; f < 3; ++f) {
            q.answers[static_cast<std::size_t>(f + 1)] = c.wrong[f].toUtf8().toStdString();
        }
        q.source = c.source.toUtf8().toStdString();
        // Holds views into q's strings, not copies, so q must stay unmoved until questionFault()
        // is done; it is moved into its work only afterwards.
        const BankQuestion view {
            q.text, {{q.answers[0], q.answers[1], q.answers[2], q.answers[3]}}, q.source};
        // Imported questions obey the same rules as built-in ones, so a source that cites a
        // document outside the register leaves the question out.
        if (const Rule rule = questionFault(view, CitedDocuments); rule != Rule::none) {
            leaveOut(ruleText(rule));
            continue;
        }
        // Creates the work at its first accepted question, so a category whose questions all fail
        // leaves no empty work behind.
        WorkText &w = works[work];
        // Zero marks a fresh entry, since work is at least 1 here. The first accepted question
        // gives the title; a later category with the same number but another title changes
        // nothing.
        if (w.labNumber == 0) {
            w.labNumber = work;
            w.title = title.toUtf8().toStdString();
        }
        w.questions.push_back(std::move(q));
    }
    for (auto &[number, work] : works) {
        imported.works.push_back(std::move(work));
    }
    return imported;
}

// HTML as a Moodle editor leaves it, made plain: tags out, entities read.
QString plainFromHtml(QString html)
{
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    // Tags go before entities are read. The other way round, "&lt;b&gt;" would turn into "<b>" and
    // be removed as a tag, though the author of the text meant it to be seen.
    html.replace(tags, QString());
    // The x chooses the base: "&#65;" and "&#x41;" both give "A".
    static const QRegularExpression numeric(QStringLiteral("&#(x?)([0-9a-fA-F]{1,6});"));
    QString out;
    Size last = 0;
    auto it = numeric.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += html.mid(last, m.capturedStart() - last);
        // Stays false for hexadecimal digits without the x, as in "&#4A;", which the pattern lets
        // through; such a reference is dropped.
        bool ok = false;
        const char32_t code = m.captured(2).toUInt(&ok, m.captured(1).isEmpty() ? 10 : 16);
        // Zero, surrogates and numbers past 0x10FFFF are no characters, so they yield nothing.
        out += ok && code > 0 && code < 0x110000 && (code < 0xD800 || code > 0xDFFF)
            ? QString::fromUcs4(&code, 1)
            : QString();
        last = m.capturedEnd();
    }
    out += html.mid(last);
    out.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    out.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    out.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    out.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    // The ampersand comes last, so "&amp;lt;" ends as the text "&lt;" and is not read a second
    // time into "<".
    out.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return out.simplified();
}

} // namespace

// Collects characters and starts afresh at each single slash, so only the last part is left:
// "x/a//b ЛР N09" gives the title "a/b ЛР N09" and returns 9.
int workOfCategory(const QString &category, QString *title)
{
    // The last part of the path: a single slash divides, a double one is a slash.
    QString last;
    for (Size i = 0; i < category.size(); ++i) {
        if (category[i] == u'/') {
            if (i + 1 < category.size() && category[i + 1] == u'/') {
                last += u'/';
                // Steps over the second slash of the pair, which would otherwise be taken for a
                // divider.
                ++i;
            } else {
                last.clear();
            }
        } else {
            last += category[i];
        }
    }
    last = last.trimmed();
    static const QRegularExpression tail(QStringLiteral(" ЛР N(\\d\\d)$"));
    const QRegularExpressionMatch m = tail.match(last);
    // "N00" is refused because 0 is the answer for no work; what is returned otherwise lies in 1
    // to 99.
    if (!m.hasMatch() || m.captured(1).toInt() < 1) {
        return 0;
    }
    // The title may be null when only the number is wanted; it is left untouched when 0 is
    // returned.
    if (title) {
        *title = last;
    }
    return m.captured(1).toInt();
}

// Writes, for each block, a question of type "category" and then the block's questions, the order
// that importMoodleXml() relies on to place them.
QByteArray moodleXml(const Bank &bank)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("quiz"));
    // Moodle wraps most texts in a <text> element of their own; the format attribute is left out
    // when none is given.
    const auto textElement
        = [&xml](const QString &name, const QString &text, const QString &format = {}) {
              xml.writeStartElement(name);
              if (!format.isEmpty()) {
                  xml.writeAttribute(QStringLiteral("format"), format);
              }
              xml.writeTextElement(QStringLiteral("text"), text);
              xml.writeEndElement();
          };
    // Declares the texts as plain, so the reader only trims them and does not run them through
    // plainFromHtml(), which would strip anything between angle brackets.
    const QString plain = QStringLiteral("plain_text");
    for (const LabBlock &block : bank.blocks()) {
        xml.writeStartElement(QStringLiteral("question"));
        xml.writeAttribute(QStringLiteral("type"), QStringLiteral("category"));
        textElement(QStringLiteral("category"), categoryPath(block.title));
        xml.writeEndElement();
        int number = 0;
        for (const BankQuestion &q : block.questions) {
            ++number;
            xml.writeStartElement(QStringLiteral("question"));
            xml.writeAttribute(QStringLiteral("type"), QStringLiteral("multichoice"));
            textElement(QStringLiteral("name"), place(block.labNumber, number));
            textElement(QStringLiteral("questiontext"), toQ(q.text), plain);
            textElement(QStringLiteral("generalfeedback"), toQ(q.source), plain);
            xml.writeTextElement(QStringLiteral("defaultgrade"), QStringLiteral("1"));
            xml.writeTextElement(QStringLiteral("penalty"), QStringLiteral("0"));
            xml.writeTextElement(QStringLiteral("hidden"), QStringLiteral("0"));
            // The reader takes a question without this for one with several right answers.
            xml.writeTextElement(QStringLiteral("single"), QStringLiteral("true"));
            // The right answer is written first every time, so Moodle has to shuffle them.
            xml.writeTextElement(QStringLiteral("shuffleanswers"), QStringLiteral("1"));
            xml.writeTextElement(QStringLiteral("answernumbering"), QStringLiteral("none"));
            for (std::size_t f = 0; f < q.answers.field.size(); ++f) {
                xml.writeStartElement(QStringLiteral("answer"));
                xml.writeAttribute(QStringLiteral("fraction"),
                                   f == 0 ? QStringLiteral("100") : QStringLiteral("0"));
                xml.writeAttribute(QStringLiteral("format"), plain);
                xml.writeTextElement(QStringLiteral("text"), toQ(q.answers.field[f]));
                xml.writeEndElement();
            }
            xml.writeEndElement();
        }
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

// Gives questions of the form "::9.3::text {", then "=right", three "~wrong" lines, "####source"
// and "}". The newline that opens each piece leaves a blank line before it, which is what ends a
// question in GIFT.
QByteArray gift(const Bank &bank)
{
    QString out = QStringLiteral("// Тамвирон: банк %1\n").arg(bank.id());
    for (const LabBlock &block : bank.blocks()) {
        // The path is not escaped: the reader takes the rest of this line as it stands.
        out += QStringLiteral("\n$CATEGORY: %1\n").arg(categoryPath(block.title));
        int number = 0;
        for (const BankQuestion &q : block.questions) {
            ++number;
            // Both values go into one arg() call, so a "%1" or "%2" inside a question's text is
            // not taken for a place to fill.
            out += QStringLiteral("\n::%1::%2 {\n")
                       .arg(giftEscaped(place(block.labNumber, number)), giftEscaped(toQ(q.text)));
            for (std::size_t f = 0; f < q.answers.field.size(); ++f) {
                out += (f == 0 ? u'=' : u'~') + giftEscaped(toQ(q.answers.field[f])) + u'\n';
            }
            out += QStringLiteral("####%1\n}\n").arg(giftEscaped(toQ(q.source)));
        }
    }
    return out.toUtf8();
}

Imported importMoodleXml(const QByteArray &bytes)
{
    Imported imported;
    // A file of exactly the limit is still read; a larger one is refused before any parsing.
    if (bytes.size() > ImportMaxBytes) {
        imported.leftOut << QStringLiteral("файл больше %1 байт: не читается").arg(ImportMaxBytes);
        return imported;
    }
    QXmlStreamReader xml(bytes);
    std::vector<Candidate> candidates;
    QString category;
    // The text of <name><text>…</text></name> and the like, in its format.
    const auto readText = [&xml]() {
        // The attributes belong to the element the reader stands on, so they are taken before it
        // moves on to the children.
        const bool html = xml.attributes().value(QStringLiteral("format")) == QLatin1String("html");
        QString text;
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("text")) {
                // Markup written as real elements inside <text> would be an error without this
                // mode; with it, their text is kept.
                text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            } else {
                xml.skipCurrentElement();
            }
        }
        return html ? plainFromHtml(text) : text.trimmed();
    };
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("quiz")) {
        imported.leftOut << QStringLiteral("не Moodle XML: нет элемента <quiz>");
        return imported;
    }
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("question")) {
            xml.skipCurrentElement();
            continue;
        }
        const QString type = xml.attributes().value(QStringLiteral("type")).toString();
        if (type == QLatin1String("category")) {
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("category")) {
                    // Stays in force for the questions that follow, until the next category.
                    category = readText();
                } else {
                    xml.skipCurrentElement();
                }
            }
            continue;
        }
        Candidate c;
        c.category = category;
        // A question with no <single> element counts as one with several right answers.
        bool single = false;
        while (xml.readNextStartElement()) {
            const auto name = xml.name();
            if (name == QLatin1String("name")) {
                c.name = readText();
            } else if (name == QLatin1String("questiontext")) {
                c.text = readText();
            } else if (name == QLatin1String("generalfeedback")) {
                c.source = readText();
            } else if (name == QLatin1String("single")) {
                const QString value = xml.readElementText().trimmed();
                single = value == QLatin1String("true") || value == QLatin1String("1");
            } else if (name == QLatin1String("answer")) {
                // Zero also when the attribute is absent or no number, which puts the answer among
                // the wrong ones.
                const double fraction
                    = xml.attributes().value(QStringLiteral("fraction")).toString().toDouble();
                const QString text = readText();
                if (fraction >= 100) {
                    c.right << text;
                } else if (fraction == 0) {
                    c.wrong << text;
                } else {
                    // Any partial or negative share, such as 50 or -50, rules the question out,
                    // since the bank knows only right and wrong.
                    c.unfit = QStringLiteral("ответ с долей балла %1 %").arg(fraction);
                }
            } else {
                xml.skipCurrentElement();
            }
        }
        // The type replaces a reason found earlier, being the more basic one; the lack of a single
        // right answer is noted only when there is no other reason.
        if (type != QLatin1String("multichoice")) {
            c.unfit = QStringLiteral("вопрос типа «%1», а не «multichoice»").arg(type.left(40));
        } else if (!single && c.unfit.isEmpty()) {
            c.unfit = QStringLiteral("вопрос с несколькими верными ответами");
        }
        candidates.push_back(std::move(c));
    }
    // Broken XML ends the loops above like a normal end would, so the error is asked for here.
    // What was read before it still goes to sorted().
    if (xml.hasError()) {
        imported.leftOut << QStringLiteral("XML испорчен (строка %1: %2): дальше не читается")
                                .arg(xml.lineNumber())
                                .arg(xml.errorString());
    }
    return sorted(candidates, std::move(imported));
}

namespace {

// GIFT's text up to an unescaped stop character, its escapes read.
struct GiftScanner
{
    // A reference, so the string must outlive the scanner.
    const QString &s;
    Size pos = 0;

    bool atEnd() const { return pos >= s.size(); }
    QChar peek() const { return atEnd() ? QChar() : s[pos]; }

    // Stops on the stop character without passing it, or at the end if there is none; the caller
    // checks atEnd() and steps over it. With "=" as the stop, "a\=b=c" gives "a=b" and leaves pos
    // on the second "=".
    QString until(const QString &stops)
    {
        QString out;
        while (!atEnd() && !stops.contains(s[pos])) {
            // A backslash that ends the string has nothing to escape and is kept as a character.
            if (s[pos] == u'\\' && pos + 1 < s.size()) {
                const QChar next = s[pos + 1];
                out += next == u'n' ? QChar(u'\n') : next;
                pos += 2;
            } else {
                out += s[pos++];
            }
        }
        return out;
    }
};

Candidate giftQuestion(const QString &chunk, const QString &category)
{
    Candidate c;
    c.category = category;
    GiftScanner in {chunk};
    if (chunk.startsWith(QStringLiteral("::"))) {
        in.pos = 2;
        c.name = in.until(QStringLiteral(":")).trimmed();
        // until() halts at the first unescaped colon, so a lone one inside the name also counts as
        // an unclosed name.
        if (in.s.mid(in.pos, 2) != QStringLiteral("::")) {
            c.unfit = QStringLiteral("имя вопроса не закрыто «::»");
            return c;
        }
        in.pos += 2;
    }
    QString text = in.until(QStringLiteral("{")).trimmed();
    if (text.startsWith(u'[')) {
        // With no closing bracket this is -1, and mid(0) below keeps the text whole.
        const Size close = text.indexOf(u']');
        const QString format = text.mid(1, close - 1);
        text = text.mid(close + 1).trimmed();
        if (format == QLatin1String("html")) {
            text = plainFromHtml(text);
        }
    }
    c.text = text;
    if (in.atEnd()) {
        c.unfit = QStringLiteral("нет ответов в {…}: описание, а не вопрос");
        return c;
    }
    ++in.pos; // {
    const Size answersStart = in.pos;
    // Run only to move pos to the closing brace; its result has lost the escapes and is of no use
    // for splitting answers.
    in.until(QStringLiteral("}"));
    if (in.atEnd()) {
        c.unfit = QStringLiteral("ответы не закрыты «}»");
        return c;
    }
    ++in.pos; // }
    // Text after the braces means the answers fill a gap in a sentence.
    if (!chunk.mid(in.pos).trimmed().isEmpty()) {
        c.unfit = QStringLiteral("вопрос с пропуском слова, а не с выбором ответа");
        return c;
    }
    // Answers by the raw text, where = ~ # still show whether they were escaped.
    const QString raw = chunk.mid(answersStart, in.pos - 1 - answersStart);
    const QString bare = raw.trimmed();
    if (bare.isEmpty()) {
        c.unfit = QStringLiteral("вопрос-эссе, а не с выбором ответа");
        return c;
    }
    if (bare.startsWith(u'#')) {
        c.unfit = QStringLiteral("числовой вопрос, а не с выбором ответа");
        return c;
    }
    if (!bare.startsWith(u'=') && !bare.startsWith(u'~')) {
        c.unfit = QStringLiteral("вопрос «верно/неверно», а не с выбором ответа");
        return c;
    }
    // Each round finds a mark, steps over it and reads what belongs to it: "=Да ~Нет ####Источник"
    // gives a right answer, a wrong one and the source.
    GiftScanner a {raw};
    while (!a.atEnd()) {
        a.until(QStringLiteral("=~#"));
        if (a.atEnd()) {
            break;
        }
        const QChar mark = a.s[a.pos++];
        if (mark == u'#') {
            // One "#" is already behind pos, so three more make the "####" of general feedback.
            if (a.s.mid(a.pos, 3) == QStringLiteral("###")) {
                a.pos += 3;
                c.source = a.until(QStringLiteral("=~")).trimmed();
            } else {
                a.until(QStringLiteral("=~")); // an answer's feedback
            }
            continue;
        }
        QString answer = a.until(QStringLiteral("=~#")).trimmed();
        if (answer.contains(QStringLiteral("->"))) {
            c.unfit = QStringLiteral("вопрос на соответствие, а не с выбором ответа");
            return c;
        }
        // A weight, as Moodle reads it: "%50%" before the answer; "%" alone is a text.
        static const QRegularExpression weight(QStringLiteral("^%(-?\\d+(?:\\.\\d+)?)%"));
        // The mark decides unless a weight follows: "~%100%Да" is a right answer "Да", and
        // "=%0%Да" a wrong one.
        bool right = mark == u'=';
        if (const QRegularExpressionMatch m = weight.match(answer); m.hasMatch()) {
            const double percent = m.captured(1).toDouble();
            if (percent != 0 && percent != 100) {
                c.unfit = QStringLiteral("ответ с долей балла %1 %").arg(percent);
                return c;
            }
            right = percent == 100;
            answer = answer.mid(m.capturedLength()).trimmed();
        }
        (right ? c.right : c.wrong) << answer;
    }
    return c;
}

} // namespace

Imported importGift(const QByteArray &bytes)
{
    Imported imported;
    if (bytes.size() > ImportMaxBytes) {
        imported.leftOut << QStringLiteral("файл больше %1 байт: не читается").arg(ImportMaxBytes);
        return imported;
    }
    QString text = QString::fromUtf8(bytes);
    // Left in, the mark would stand before the first line's "//", "::" or "$CATEGORY:" and keep it
    // from being recognised.
    if (text.startsWith(QChar(0xFEFF))) {
        text.remove(0, 1);
    }
    std::vector<Candidate> candidates;
    QString category;
    QString chunk;
    // Closes the question gathered so far under the category in force; with nothing but blanks
    // gathered it adds none.
    const auto endChunk = [&] {
        if (!chunk.trimmed().isEmpty()) {
            candidates.push_back(giftQuestion(chunk.trimmed(), category));
        }
        chunk.clear();
    };
    const QStringList lines = text.split(u'\n');
    // Kept from line to line: between braces, a blank line or "$CATEGORY:" belongs to the answers
    // and ends nothing.
    bool inAnswers = false;
    for (QString line : lines) {
        if (line.endsWith(u'\r')) {
            line.chop(1);
        }
        const QString bare = line.trimmed();
        if (bare.startsWith(QStringLiteral("//"))) {
            continue;
        }
        if (!inAnswers && bare.startsWith(QStringLiteral("$CATEGORY:"))) {
            // Must run before the category changes, or the question above this line would land in
            // the new one.
            endChunk();
            // "$CATEGORY:" is 10 characters long.
            category = bare.mid(10).trimmed();
            continue;
        }
        if (bare.isEmpty() && !inAnswers) {
            endChunk();
            continue;
        }
        chunk += line + u'\n';
        // Whether this line leaves an answer list open: unescaped braces.
        for (Size i = 0; i < line.size(); ++i) {
            // Skips the escaped character too, so "\{" and "\}" in a text open and close nothing.
            if (line[i] == u'\\') {
                ++i;
            } else if (line[i] == u'{') {
                inAnswers = true;
            } else if (line[i] == u'}') {
                inAnswers = false;
            }
        }
    }
    // The last question may have no blank line after it.
    endChunk();
    return sorted(candidates, std::move(imported));
}

} // namespace bank
