// Reading a record file. A teacher's journal holds tens of thousands of
// them, read at every opening: this reads the bytes once, straight into the
// record, with the texts that repeat from file to file (titles, answers,
// names) made once. It takes JSON as RFC 8259 has it and nothing laxer.
#include "record.h"

#include <QHash>
#include <QSet>
#include <QTimeZone>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

namespace journal {

// The lookup key only wraps the caller's bytes, so a text already known costs no copy of them. The
// entry that is stored gets bytes of its own, since the cache may outlive the file's buffer.
QString TextCache::text(const char *utf8, qsizetype size)
{
    const QByteArray key = QByteArray::fromRawData(utf8, static_cast<int>(size));
    const auto it = m_texts.constFind(key);
    if (it != m_texts.constEnd()) {
        return *it;
    }
    const QString text = QString::fromUtf8(utf8, static_cast<int>(size));
    m_texts.insert(QByteArray(utf8, static_cast<int>(size)), text);
    return text;
}

namespace {

// Qt's own limit, so that a file Qt reads is not refused here for its depth.
constexpr int MaxDepth = 1024;

// A value of one of the keys a record has; anything else is read past.
struct Value
{
    // Missing is the starting kind, so a key that was absent can be told from one given as null.
    // The optional fields depend on that difference: absent is accepted, null is checked and
    // fails.
    enum Kind { Missing, Null, False, True, Number, String, Array, Object };
    Kind kind = Missing;
    double number = 0;
    QString text;

    bool isString() const { return kind == String; }
};

// isObject stays false for a list element of another kind. The element still takes its place in
// the list, so that a problem can be told with the right question number.
struct RawQuestion
{
    bool isObject = false;
    Value question, timeout, answer, right, seconds, revision;
};

struct RawRoster
{
    bool isObject = false;
    Value group, surname, name, patronymic;
};

// The record as read, before any check of its fields. Scanning fills it to the end of the file
// first, so damaged JSON is reported as such and not as a wrong field.
struct RawRecord
{
    Value format, id, version, bank, computer, account, student, group, work, title, started, ended,
        endedBy, right, wrong, grade, questions, bankId;
    std::vector<RawQuestion> list;
    RawRoster roster;
    Value rosterValue; // what "roster" was when not an object
};

// The names of one object's members so far. Most objects have a few: a
// list; one of thousands of members (a file made to be slow) a hash.
class MemberNames
{
public:
    // False when the name is there already. The names may be views into the file's bytes, so those
    // bytes must outlive this object.
    bool insert(const QByteArray &name)
    {
        if (m_few.size() < Few) {
            if (std::find(m_few.begin(), m_few.end(), name) != m_few.end()) {
                return false;
            }
            m_few.append(name);
            return true;
        }
        // The list is full at 24 names and grows no more, so from here on the hash alone decides.
        // It takes in the 24 once, on the first name past them; without that a repeat of an early
        // name would go unnoticed.
        if (m_many.isEmpty()) {
            for (const QByteArray &known : m_few) {
                m_many.insert(known);
            }
        }
        if (m_many.contains(name)) {
            return false;
        }
        m_many.insert(name);
        return true;
    }

private:
    static constexpr int Few = 24;
    QVarLengthArray<QByteArray, Few> m_few;
    QSet<QByteArray> m_many;
};

// One cursor over bytes the caller keeps alive. A method that meets broken JSON records the first
// error and returns false, and its callers pass that false straight up. A refusal is different: it
// is noted and the reading goes on, so that damage further along is still found. The cursor goes
// back only to decode an escaped text or name again, or to leave an unpaired escape to be read by
// itself.
class Scanner
{
public:
    Scanner(const char *data, qsizetype size, TextCache *cache)
        : m_begin(data), m_p(data), m_end(data + size), m_cache(cache)
    {
    }

    QString error() const { return m_error; }
    qsizetype offset() const { return m_p - m_begin; }
    // Whole JSON may still hold what a record never does: a name twice in
    // an object, a character refused in a text. The first such, or empty.
    QString refusal() const { return m_refusal; }

    void skipBlanks()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r')) {
            ++m_p;
        }
    }
    bool atEnd() const { return m_p == m_end; }
    // Blanks are skipped before the look, so the cursor may move even when the answer is false.
    // The character itself is consumed by take() alone.
    bool peek(char c)
    {
        skipBlanks();
        return m_p < m_end && *m_p == c;
    }
    bool take(char c)
    {
        if (peek(c)) {
            ++m_p;
            return true;
        }
        return false;
    }
    bool expect(char c, const char *what) { return take(c) || fail(what); }
    bool fail(const char *what)
    {
        // The innermost failure comes first and is the most exact, so the later ones on the way up
        // do not replace it.
        if (m_error.isEmpty()) {
            m_error = QString::fromUtf8(what);
        }
        return false;
    }

    // A value: its kind, and its text or number where it is one. Arrays
    // and objects are read past unless the caller reads them.
    bool value(Value *out, bool keepText, int depth, bool cacheable = true)
    {
        skipBlanks();
        if (m_p == m_end) {
            return fail("нет значения");
        }
        switch (*m_p) {
        case '"':
            out->kind = Value::String;
            // With keepText false the string is still checked to its closing quote, but no text is
            // made. cacheable is false for texts that would seldom repeat, which would only fill
            // the cache.
            return string(keepText ? &out->text : nullptr, cacheable);
        case '{':
            out->kind = Value::Object;
            return skip(depth);
        case '[':
            out->kind = Value::Array;
            return skip(depth);
        case 't':
            out->kind = Value::True;
            return word("true");
        case 'f':
            out->kind = Value::False;
            return word("false");
        case 'n':
            out->kind = Value::Null;
            return word("null");
        default:
            out->kind = Value::Number;
            // Whatever begins no other value lands here, so a stray letter is turned down by the
            // first digit test of number().
            return number(&out->number);
        }
    }

    // A string at the cursor; into text unless that is null.
    bool string(QString *text, bool cacheable = false)
    {
        if (!take('"')) {
            return fail("не хватает текста");
        }
        const char *start = m_p;
        bool plain = true;
        while (m_p < m_end && *m_p != '"') {
            const auto c = static_cast<unsigned char>(*m_p);
            if (c < 0x20) {
                return fail("управляющий символ в тексте");
            }
            if (c == '\\') {
                plain = false;
                // Checks the escape and steps over it without keeping anything. This is what stops
                // an escaped quote from ending the text early.
                if (!escape(nullptr)) {
                    return false;
                }
            } else if (c < 0x80) {
                // JSON allows this character unescaped, unlike those below 0x20, so it goes to the
                // refusals and does not count as a broken file.
                if (c == 0x7F) {
                    refuseCharacter(c);
                }
                ++m_p;
            } else if (!utf8Sequence()) {
                return fail("текст не в UTF-8");
            }
        }
        if (m_p == m_end) {
            return fail("текст не закрыт кавычкой");
        }
        // stop is left on the closing quote, while the cursor moves past it.
        const char *stop = m_p++;
        if (!text) {
            return true;
        }
        if (plain) {
            *text = m_cache && cacheable ? m_cache->text(start, stop - start)
                                         : QString::fromUtf8(start, static_cast<int>(stop - start));
            return true;
        }
        // Decoded again, now that it is known to be whole.
        QString decoded;
        decoded.reserve(static_cast<int>(stop - start));
        // escape() works at the cursor, so the cursor goes back to the start of the text for the
        // second pass and is then put where the first pass ended.
        const char *resume = m_p;
        m_p = start;
        while (m_p < stop) {
            if (*m_p == '\\') {
                // The result can be passed over: the first pass accepted these same bytes. A
                // refusal met again changes nothing, as the first one is kept.
                escape(&decoded);
                continue;
            }
            const char *run = m_p;
            // A backslash byte is never part of a multi-byte UTF-8 character, so a run that ends
            // at one holds whole characters.
            while (m_p < stop && *m_p != '\\') {
                ++m_p;
            }
            decoded += QString::fromUtf8(run, static_cast<int>(m_p - run));
        }
        m_p = resume;
        *text = decoded;
        return true;
    }

    // A member's name, as UTF-8: most are plain and need no copy. A name
    // the object has had already is refused.
    bool key(QByteArray *name, MemberNames *seen)
    {
        skipBlanks();
        const char *start = m_p + 1;
        // Tells where() to speak of a field's name; m_key still holds the member before this one.
        m_inKey = true;
        bool read = string(nullptr);
        // The cursor is now past the closing quote. For "id" it is 3 bytes beyond start, and less
        // the quote the length is 2.
        const qsizetype length = m_p - 1 - start;
        if (read && std::memchr(start, '\\', static_cast<std::size_t>(length))) {
            // Escaped: read again, now into its text.
            QString decoded;
            m_p = start - 1;
            read = string(&decoded);
            *name = decoded.toUtf8();
        } else if (read) {
            *name = QByteArray::fromRawData(start, static_cast<int>(length));
        }
        m_inKey = false;
        if (!read) {
            return false;
        }
        // A refusal and not an error: the object is still whole JSON, and the scan goes on to its
        // end.
        if (!seen->insert(*name)) {
            refuse(QStringLiteral("поле \"%1\" повторяется в одном объекте: какое из них верно, "
                                  "не сказать")
                       .arg(QString::fromUtf8(*name)));
        }
        m_key = *name;
        return true;
    }

    // The members of an object at the cursor, each handed to read(name),
    // which reads its value. depth counts the containers around the object.
    template<typename Read> bool members(int depth, Read read)
    {
        if (depth >= MaxDepth) {
            return fail("слишком глубокая вложенность");
        }
        if (!expect('{', "не объект")) {
            return false;
        }
        // The empty object is settled before the loop, because the loop demands a name each time
        // round. For the same reason a comma before the closing brace is an error.
        if (take('}')) {
            return true;
        }
        MemberNames seen;
        do {
            QByteArray name;
            if (!key(&name, &seen) || !expect(':', "не хватает двоеточия") || !read(name)) {
                return false;
            }
        } while (take(','));
        return expect('}', "объект не закрыт");
    }

private:
    bool word(const char *w)
    {
        // Only as many bytes as the word has are compared. With "truex" the word passes, and the x
        // then fails where a comma or a closing bracket is due.
        const std::size_t n = std::strlen(w);
        if (static_cast<std::size_t>(m_end - m_p) < n || std::memcmp(m_p, w, n) != 0) {
            return fail("не значение JSON");
        }
        m_p += static_cast<std::ptrdiff_t>(n);
        return true;
    }

    static bool digit(char c) { return c >= '0' && c <= '9'; }

    bool number(double *out)
    {
        const char *start = m_p;
        if (m_p < m_end && *m_p == '-') {
            ++m_p;
        }
        if (m_p == m_end || !digit(*m_p)) {
            return fail("не значение JSON");
        }
        // A leading zero stands alone: of 012 only the 0 is taken, and the 1 left over fails in
        // the caller.
        if (*m_p == '0') {
            ++m_p;
        } else {
            while (m_p < m_end && digit(*m_p)) {
                ++m_p;
            }
        }
        if (m_p < m_end && *m_p == '.') {
            ++m_p;
            if (m_p == m_end || !digit(*m_p)) {
                return fail("неверное число");
            }
            while (m_p < m_end && digit(*m_p)) {
                ++m_p;
            }
        }
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
            ++m_p;
            if (m_p < m_end && (*m_p == '+' || *m_p == '-')) {
                ++m_p;
            }
            if (m_p == m_end || !digit(*m_p)) {
                return fail("неверное число");
            }
            while (m_p < m_end && digit(*m_p)) {
                ++m_p;
            }
        }
        bool ok = false;
        const double d
            = QByteArray::fromRawData(start, static_cast<int>(m_p - start)).toDouble(&ok);
        // A number can be well formed and still too big for a double, as 1e999 is. Refusing it
        // here means the later checks see finite values only.
        if (!ok || !std::isfinite(d)) {
            return fail("число вне пределов");
        }
        *out = d;
        return true;
    }

    // Four hex digits as a number, or -1 with the cursor unmoved. For 0435 the value goes 0, 4,
    // 67, 1077, which is the letter е.
    int hex4()
    {
        if (m_end - m_p < 4) {
            return -1;
        }
        int value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_p[i];
            const int v = digit(c)       ? c - '0'
                : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                         : -1;
            if (v < 0) {
                return -1;
            }
            value = value * 16 + v;
        }
        m_p += 4;
        return value;
    }

    // An escape at the cursor, appended to out unless that is null. What it
    // stands for may be whole JSON and still refused: a control character,
    // a bidirectional formatting one, half of a surrogate pair.
    bool escape(QString *out)
    {
        ++m_p; // the backslash
        if (m_p == m_end) {
            return fail("текст не закрыт кавычкой");
        }
        const char c = *m_p++;
        char16_t unit = 0;
        switch (c) {
        case '"':
        case '\\':
        case '/':
            unit = static_cast<char16_t>(c);
            break;
        case 'b':
            unit = u'\b';
            break;
        case 'f':
            unit = u'\f';
            break;
        case 'n':
            unit = u'\n';
            break;
        case 'r':
            unit = u'\r';
            break;
        case 't':
            unit = u'\t';
            break;
        case 'u': {
            const int code = hex4();
            if (code < 0) {
                return fail("неверная запись \\u");
            }
            unit = static_cast<char16_t>(code);
            break;
        }
        default:
            return fail("неизвестная запись после \\");
        }
        if (QChar::isHighSurrogate(unit)) {
            // Whole only with its other half, escaped right after it.
            const char *half = m_p;
            int low = -1;
            if (m_end - m_p >= 2 && m_p[0] == '\\' && m_p[1] == 'u') {
                m_p += 2;
                low = hex4();
            }
            if (low < 0 || !QChar::isLowSurrogate(static_cast<char32_t>(low))) {
                m_p = half;
                refuseHalf(unit);
            } else {
                // The pair is judged as the one character it stands for: D83D and DE00 make
                // U+1F600. In the text it remains two UTF-16 units.
                refuseCharacter(QChar::surrogateToUcs4(unit, static_cast<char16_t>(low)));
                if (out) {
                    out->append(QChar(unit));
                    out->append(QChar(static_cast<char16_t>(low)));
                }
                return true;
            }
        } else if (QChar::isLowSurrogate(unit)) {
            // The half is still appended below, but the refusal keeps a record from being made of
            // it.
            refuseHalf(unit);
        } else {
            refuseCharacter(unit);
        }
        if (out) {
            out->append(QChar(unit));
        }
        return true;
    }

    // One multi-byte UTF-8 character: no overlong forms, no surrogates,
    // nothing above U+10FFFF.
    bool utf8Sequence()
    {
        const auto at = [&](std::ptrdiff_t i) { return static_cast<unsigned char>(m_p[i]); };
        const unsigned char lead = at(0);
        int length = 0;
        char32_t code = 0;
        // The bounds on the first byte do part of the work: C0 and C1 could begin only overlong
        // forms, and F5 and up only codes past the end of Unicode. Two-byte codes need no further
        // check. D1 91 gives 0x11 shifted by 6, plus 0x11, which is U+0451, ё.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
        } else {
            return false;
        }
        // Must come before the loop, which reads the following bytes without looking at the end.
        if (m_end - m_p < length) {
            return false;
        }
        for (int i = 1; i < length; ++i) {
            if ((at(i) & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (at(i) & 0x3F);
        }
        // What the first byte cannot rule out: E0 9F BF would be 0x7FF, which fits in two bytes,
        // and ED A0 80 would be the surrogate D800.
        if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF)))
            || (length == 4 && (code < 0x10000 || code > 0x10FFFF))) {
            return false;
        }
        refuseCharacter(code);
        m_p += length;
        return true;
    }

    void refuse(const QString &why)
    {
        if (m_refusal.isEmpty()) {
            m_refusal = why;
        }
    }
    QString where() const
    {
        return m_inKey ? QStringLiteral("имя поля")
                       : QStringLiteral("поле \"%1\"").arg(QString::fromUtf8(m_key));
    }
    void refuseCharacter(char32_t code)
    {
        // Every character beyond ASCII passes through here, so once there is a refusal the rest
        // are not classified.
        if (!m_refusal.isEmpty()) {
            return;
        }
        const char *what = isControlCharacter(code) ? "управляющий знак"
            : isDirectionCharacter(code)            ? "знак направления письма"
            : isInvisibleCharacter(code)            ? "невидимый знак"
                                                    : nullptr;
        // The code is padded to four digits, so 7F is told as U+007F, while a longer one such as
        // 1F600 is left as it is.
        if (what) {
            refuse(QStringLiteral("%1: %2 U+%3 — в записи такого не бывает")
                       .arg(where(), QString::fromUtf8(what),
                            QString::number(code, 16).toUpper().rightJustified(4, u'0')));
        }
    }
    void refuseHalf(char16_t unit)
    {
        refuse(QStringLiteral("%1: половина суррогатной пары \\u%2 без второй — не знак Юникода")
                   .arg(where(), QString::number(unit, 16).toUpper().rightJustified(4, u'0')));
    }

    // An array or object at the cursor, read past with all it holds;
    // depth counts the containers it is in.
    bool skip(int depth)
    {
        skipBlanks();
        if (m_p == m_end) {
            return fail("нет значения");
        }
        const char open = *m_p;
        if (open != '{' && open != '[') {
            Value ignored;
            return value(&ignored, false, depth);
        }
        // Each level of nesting is a further call, so this limit also bounds the stack. Containers
        // at depths 0 to 1023 are read; one inside them all, at 1024, is an error.
        if (depth >= MaxDepth) {
            return fail("слишком глубокая вложенность");
        }
        ++m_p;
        const char close = open == '{' ? '}' : ']';
        if (take(close)) {
            return true;
        }
        // Objects the record has no use for are held to the same rule on repeated names, so a
        // repeat deep in an unknown field refuses the record too.
        MemberNames seen;
        do {
            QByteArray name;
            if (open == '{' && (!key(&name, &seen) || !expect(':', "не хватает двоеточия"))) {
                return false;
            }
            if (!skip(depth + 1)) {
                return false;
            }
        } while (take(','));
        return expect(close, "не закрыт список или объект");
    }

    const char *m_begin;
    const char *m_p;
    const char *m_end;
    // May be null; then each text is made anew.
    TextCache *m_cache;
    QString m_error;
    QString m_refusal;
    QByteArray m_key; // the member whose value is being read
    bool m_inKey = false;
};

// The record's checks, key by key: the first that fails is the problem.
class Checks
{
public:
    // where goes in front of each problem, such as "roster: ", so that the same key names can be
    // told apart between the record and its parts.
    explicit Checks(QString where = {}) : m_where(std::move(where)) { }

    // A text that is too long is still returned. The caller goes on with it, and the problem noted
    // here is what stops the record.
    QString text(const Value &v, const char *key, int longest = MaxTextLength)
    {
        if (!v.isString()) {
            fail(key, "текст");
            return {};
        }
        // The size in UTF-16 units is at hand, so the characters are counted only when it exceeds
        // the limit. A text over it in units may still be within it in characters, as some take
        // two units.
        if (v.text.size() > longest && characterCount(v.text) > longest) {
            setProblem(QStringLiteral("%1поле \"%2\" длиннее %3 знаков (%4)")
                           .arg(m_where, QLatin1String(key))
                           .arg(longest)
                           .arg(characterCount(v.text)));
        }
        return v.text;
    }
    int integer(const Value &v, const char *key, int low, int high)
    {
        const double d = v.number;
        // The range is tested before the cast, so a huge number never reaches the conversion to
        // int. 3.0 passes as 3, and 3.5 fails on the floor.
        if (v.kind != Value::Number || d != std::floor(d) || d < low || d > high) {
            fail(key, "целое число в допустимых пределах");
            return 0;
        }
        return static_cast<int>(d);
    }
    double number(const Value &v, const char *key, double low, double high)
    {
        if (v.kind != Value::Number || !(v.number >= low && v.number <= high)) {
            fail(key, "число в допустимых пределах");
            // Zero stands for a failure as well and may itself be in range, so only problem()
            // tells the two apart.
            return 0;
        }
        return v.number;
    }
    bool flag(const Value &v, const char *key, bool optional = false)
    {
        // Optional covers an absent key only; null or a number is still a problem.
        if (optional && v.kind == Value::Missing) {
            return false;
        }
        if (v.kind != Value::True && v.kind != Value::False) {
            fail(key, "true или false");
            return false;
        }
        return v.kind == Value::True;
    }
    QDateTime time(const Value &v, const char *key)
    {
        const QString t = text(v, key);
        const QDateTime parsed = isoTime(t);
        if (m_problem.isEmpty() && !parsed.isValid()) {
            fail(key, "время");
        }
        return parsed;
    }
    void fail(const char *key, const char *what)
    {
        if (m_problem.isEmpty()) {
            m_problem = QStringLiteral("%1поле \"%2\" — не %3")
                            .arg(m_where, QLatin1String(key), QString::fromUtf8(what));
        }
    }
    void setProblem(const QString &problem)
    {
        // An earlier problem stands, and handing over an empty one does nothing. This lets the
        // checks of a part pass on their result without asking whether there is one.
        if (m_problem.isEmpty()) {
            m_problem = problem;
        }
    }
    QString problem() const { return m_problem; }

private:
    // As the program writes it, 2026-12-15T10:42:07+03:00, read directly;
    // any other form as Qt reads ISO 8601.
    static QDateTime isoTime(const QString &t)
    {
        // A character that is not a digit gives -1, and the range tests below turn it down because
        // each has a lower bound.
        const auto digits = [&](int from, int count) {
            int value = 0;
            for (int i = from; i < from + count; ++i) {
                const char16_t c = t[i].unicode();
                if (c < u'0' || c > u'9') {
                    return -1;
                }
                value = value * 10 + (c - u'0');
            }
            return value;
        };
        // The length is tested first, so the fixed positions, here and in digits(), are all inside
        // the text.
        if (t.size() == 25 && t[4] == u'-' && t[7] == u'-' && t[10] == u'T' && t[13] == u':'
            && t[16] == u':' && (t[19] == u'+' || t[19] == u'-') && t[22] == u':') {
            const int year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
            const int hour = digits(11, 2), minute = digits(14, 2), second = digits(17, 2);
            const int offsetHours = digits(20, 2), offsetMinutes = digits(23, 2);
            const QDate date(year, month, day);
            if (year >= 1 && date.isValid() && hour >= 0 && hour < 24 && minute >= 0 && minute < 60
                && second >= 0 && second < 60 && offsetHours >= 0 && offsetHours < 24
                && offsetMinutes >= 0 && offsetMinutes < 60) {
                // Seconds ahead of UTC: +03:00 gives 10800, and -03:30 gives -12600, the sign
                // applying to hours and minutes alike.
                const int offset
                    = (t[19] == u'-' ? -1 : 1) * (offsetHours * 3600 + offsetMinutes * 60);
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
                return QDateTime(date, QTime(hour, minute, second),
                                 QTimeZone::fromSecondsAheadOfUtc(offset));
#else
                // The same day and time, told at that offset.
                QDateTime time(date, QTime(hour, minute, second), Qt::UTC);
                time.setOffsetFromUtc(offset);
                return time;
#endif
            }
        }
        // A text of the usual shape with a value out of range comes here as well, and Qt has the
        // last word. What it cannot read gives an invalid time, which time() reports.
        return QDateTime::fromString(t, Qt::ISODate);
    }

    QString m_where;
    QString m_problem;
};

// Looks into the same bytes without a copy, so the array must outlive the view.
std::string_view view(const QByteArray &bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

bool readQuestion(Scanner &in, RawQuestion *q)
{
    // The depth is 2 because the record and its list are around the question; the values inside it
    // are then at 3.
    return in.members(2, [&](const QByteArray &bytes) {
        using namespace std::string_view_literals;
        const std::string_view name = view(bytes);
        Value *v = name == "question"sv ? &q->question
            : name == "timeout"sv       ? &q->timeout
            : name == "answer"sv        ? &q->answer
            : name == "right"sv         ? &q->right
            : name == "seconds"sv       ? &q->seconds
            : name == "revision"sv      ? &q->revision
                                        : nullptr;
        // An unknown key is read past with no text kept, but its value is still checked as JSON.
        Value ignored;
        return in.value(v ? v : &ignored, v != nullptr, 3);
    });
}

bool readRoster(Scanner &in, RawRoster *r)
{
    return in.members(1, [&](const QByteArray &bytes) {
        using namespace std::string_view_literals;
        const std::string_view name = view(bytes);
        Value *v = name == "group"sv ? &r->group
            : name == "surname"sv    ? &r->surname
            : name == "name"sv       ? &r->name
            : name == "patronymic"sv ? &r->patronymic
                                     : nullptr;
        Value ignored;
        return in.value(v ? v : &ignored, v != nullptr, 2);
    });
}

bool readRecord(Scanner &in, RawRecord *r)
{
    return in.members(0, [&](const QByteArray &bytes) {
        using namespace std::string_view_literals;
        const std::string_view name = view(bytes);
        if (name == "roster"sv) {
            // Anything but an object keeps only its kind, and the field check then reports it. A
            // null is reported too, since only an absent roster is accepted.
            if (!in.peek('{')) {
                return in.value(&r->rosterValue, false, 1);
            }
            r->roster.isObject = true;
            return readRoster(in, &r->roster);
        }
        if (name == "questions"sv) {
            // A second "questions" starts the list over and does not add to the first. The
            // repeated name has been noted as a refusal by then.
            r->list.clear();
            if (!in.peek('[')) {
                return in.value(&r->questions, false, 1);
            }
            r->questions.kind = Value::Array;
            in.take('[');
            if (in.take(']')) {
                return true;
            }
            do {
                // Whatever the element is, one entry is added, so positions and the count of
                // questions stay true to the file.
                RawQuestion q;
                if (in.peek('{')) {
                    q.isObject = true;
                    if (!readQuestion(in, &q)) {
                        return false;
                    }
                } else {
                    Value ignored;
                    if (!in.value(&ignored, false, 2)) {
                        return false;
                    }
                }
                r->list.push_back(std::move(q));
            } while (in.take(','));
            return in.expect(']', "список не закрыт");
        }
        // One row for each simple key: the member of the record it fills and whether its text is
        // worth caching. The id and the times are not, as they differ from record to record. For a
        // number the flag has no effect.
        struct Key
        {
            std::string_view name;
            Value RawRecord::*value;
            bool cacheable;
        };
        static constexpr Key keys[] = {
            {"format", &RawRecord::format, false},    {"id", &RawRecord::id, false},
            {"version", &RawRecord::version, true},   {"bank", &RawRecord::bank, true},
            {"computer", &RawRecord::computer, true}, {"account", &RawRecord::account, true},
            {"student", &RawRecord::student, true},   {"group", &RawRecord::group, true},
            {"work", &RawRecord::work, false},        {"title", &RawRecord::title, true},
            {"started", &RawRecord::started, false},  {"ended", &RawRecord::ended, false},
            {"ended_by", &RawRecord::endedBy, true},  {"right", &RawRecord::right, false},
            {"wrong", &RawRecord::wrong, false},      {"grade", &RawRecord::grade, true},
            {"bank_id", &RawRecord::bankId, true},
        };
        for (const Key &key : keys) {
            if (name == key.name) {
                return in.value(&(r->*key.value), true, 1, key.cacheable);
            }
        }
        // A key not in the table is no error, so a record with additional fields can still be
        // read.
        Value ignored;
        return in.value(&ignored, false, 1);
    });
}

Parsed notComplete(const Scanner &in)
{
    return {std::nullopt,
            QStringLiteral("не целый JSON (байт %1: %2) — файл записан не до конца или испорчен")
                .arg(in.offset())
                .arg(in.error())};
}

} // namespace

// Gives a record or the reason there is none, never both. The order is fixed: the bytes are
// scanned to the end, then come the format, the refusals and the fields. Each step gives its own
// reason, so a damaged file is not taken for one with a wrong field.
Parsed fromJson(const QByteArray &bytes, TextCache *cache)
{
    // A file of blanks alone counts as empty too.
    if (bytes.trimmed().isEmpty()) {
        return {std::nullopt, QStringLiteral("пустой файл")};
    }
    const char *data = bytes.constData();
    qsizetype size = bytes.size();
    // A byte order mark, as an editor may leave it.
    if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) {
        data += 3;
        size -= 3;
    }
    Scanner in(data, size, cache);
    RawRecord raw;
    // The array is read through only to choose the message: a whole one is some other JSON file, a
    // broken one is damaged.
    if (in.peek('[')) {
        Value ignored;
        if (!in.value(&ignored, false, 0)) {
            return notComplete(in);
        }
        in.skipBlanks();
        if (!in.atEnd()) {
            in.fail("после конца есть еще текст");
            return notComplete(in);
        }
        return {std::nullopt, QStringLiteral("JSON, но не объект: не запись журнала")};
    }
    if (!in.peek('{')) {
        in.fail("не значение JSON");
        return notComplete(in);
    }
    if (!readRecord(in, &raw)) {
        return notComplete(in);
    }
    in.skipBlanks();
    // One complete object must be all there is. Without this test, leftovers of another text after
    // it would pass unnoticed.
    if (!in.atEnd()) {
        in.fail("после конца есть еще текст");
        return notComplete(in);
    }

    if (raw.format.kind != Value::Number) {
        return {std::nullopt, QStringLiteral("нет поля \"format\": не запись журнала")};
    }
    if (raw.format.number != std::floor(raw.format.number) || raw.format.number < 1) {
        return {std::nullopt,
                QStringLiteral("поле \"format\" — не целое число от 1: не запись журнала")};
    }
    // Checked before refusals and fields, so that a record of a newer format is told as newer and
    // not blamed for what this version does not know.
    if (raw.format.number > Format) {
        return {std::nullopt,
                QStringLiteral("формат %1 новее тех, что читает эта версия программы (до %2)")
                    .arg(raw.format.number)
                    .arg(Format)};
    }
    if (!in.refusal().isEmpty()) {
        return {std::nullopt, in.refusal()};
    }
    // The checks below run on after a failure, with empty or zero values, and the first problem is
    // kept. So the order of these lines decides which problem is told.
    Checks f;
    Record r;
    r.id = f.text(raw.id, "id");
    r.version = f.text(raw.version, "version");
    r.bankDate = f.text(raw.bank, "bank");
    r.computer = f.text(raw.computer, "computer");
    r.account = f.text(raw.account, "account");
    r.student = f.text(raw.student, "student", MaxStudentLength);
    // Format 2: the group and the roster's entry, when there are any.
    // A bank file's id, where one was asked.
    if (raw.bankId.kind != Value::Missing) {
        r.bankId = f.text(raw.bankId, "bank_id");
    }
    if (raw.group.kind != Value::Missing) {
        r.group = f.text(raw.group, "group");
    }
    if (raw.rosterValue.kind != Value::Missing && !raw.roster.isObject) {
        f.fail("roster", "объект");
    }
    if (raw.roster.isObject) {
        // Separate checks give the roster's fields their own prefix. The result is handed to f
        // afterwards, where any earlier problem still comes first.
        Checks c(QStringLiteral("roster: "));
        r.roster.group = c.text(raw.roster.group, "group");
        r.roster.surname = c.text(raw.roster.surname, "surname");
        r.roster.name = c.text(raw.roster.name, "name");
        if (raw.roster.patronymic.kind != Value::Missing) {
            r.roster.patronymic = c.text(raw.roster.patronymic, "patronymic");
        }
        // The surname and the group may not be empty, while the name may.
        if (c.problem().isEmpty() && (r.roster.surname.isEmpty() || r.roster.group.isEmpty())) {
            c.setProblem(QStringLiteral("roster: нет фамилии или группы"));
        }
        f.setProblem(c.problem());
    }
    r.work = f.integer(raw.work, "work", 0, 999);
    r.title = f.text(raw.title, "title");
    r.started = f.time(raw.started, "started");
    r.ended = f.time(raw.ended, "ended");
    const std::optional<Ending> ending = endingFromName(f.text(raw.endedBy, "ended_by"));
    if (!ending) {
        f.fail("ended_by", "grade, exit или quit");
    }
    // Quit only fills the place when the ending was unknown. The problem set just above keeps such
    // a record from being returned.
    r.endedBy = ending.value_or(Ending::Quit);
    r.right = f.integer(raw.right, "right", 0, 6);
    r.wrong = f.integer(raw.wrong, "wrong", 0, 6);
    r.grade = f.text(raw.grade, "grade");
    if (f.problem().isEmpty() && !isRecordId(r.id)) {
        f.fail("id", "32 шестнадцатеричные цифры");
    }
    if (raw.questions.kind != Value::Array) {
        f.fail("questions", "список");
    }
    if (raw.list.size() > 6) {
        f.setProblem(QStringLiteral("больше шести вопросов"));
    }
    // Stops at the first question with a problem, and does not start when the record's own fields
    // had one.
    for (std::size_t i = 0; i < raw.list.size() && i < 6 && f.problem().isEmpty(); ++i) {
        const RawQuestion &given = raw.list[i];
        if (!given.isObject) {
            f.setProblem(QStringLiteral("вопрос %1 — не объект").arg(i + 1));
            break;
        }
        Checks q(QStringLiteral("вопрос %1: ").arg(i + 1));
        Question question;
        const QString place = q.text(given.question, "question");
        if (q.problem().isEmpty() && !parsePlace(place, &question.work, &question.number)) {
            q.fail("question", "номер вида «работа.вопрос»");
        }
        question.timedOut = q.flag(given.timeout, "timeout", true);
        // A question that timed out needs no answer, and one given there is not looked at. When
        // "timeout" is absent the question counts as answered in time.
        if (!question.timedOut) {
            question.answer = q.text(given.answer, "answer");
        }
        question.right = q.flag(given.right, "right");
        question.seconds = q.number(given.seconds, "seconds", 0, 1e6);
        if (given.revision.kind != Value::Missing) {
            const double revision = q.number(given.revision, "revision", 1, 1e6);
            // The range alone would let 1.5 through. Its upper bound of a million also keeps the
            // cast below within int.
            if (revision != std::floor(revision)) {
                q.fail("revision", "целое число");
            }
            question.revision = static_cast<int>(revision);
        }
        f.setProblem(q.problem());
        r.questions.append(question);
    }
    // One problem anywhere drops the whole record; a record read in part is not returned.
    if (!f.problem().isEmpty()) {
        return {std::nullopt, f.problem()};
    }
    return {std::move(r), {}};
}

} // namespace journal
