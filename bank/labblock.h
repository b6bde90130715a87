// The constant form of the question bank. Plain C++ with no Qt, so the
// data can be checked by the compiler and read by tools without a display.
#pragma once

#include <algorithm>
#include <array>
#include <compare>
#include <cstdint>
#include <span>
#include <string_view>

namespace bank {

// Texts are UTF-8 in the source; every character must also exist in
// Windows-1251, the code page the course material was written in.
using Text = std::string_view;

// Fields 0 to 3 of an answer record: the right answer, then three wrong ones.
struct AnswerSet
{
    std::array<Text, 4> field;
};

struct BankQuestion
{
    Text text;
    AnswerSet answers;
    // The documents the right answer rests on, separated by "; ", each named
    // as the register of cited documents names it and followed by its clause,
    // table or topic where it has one. For the teacher's review only:
    // students never see it.
    Text source = {};
};

// A calendar day.
struct Date
{
    int year = 0;
    int month = 0;
    int day = 0;

    constexpr bool isSet() const { return year != 0; }
    friend constexpr auto operator<=>(const Date &, const Date &) = default;
};

enum class DocumentKind { law, norm, book };
// A book has no status: it is neither in force nor withdrawn.
enum class DocumentStatus { none, inForce, withdrawn };

// One document of the register that the sources cite.
struct CitedDocument
{
    // A law's or a norm's number, as sources cite it; a book has none and is
    // cited by its title.
    Text number;
    Text title;
    DocumentKind kind;
    DocumentStatus status = DocumentStatus::none;
    // Where one is set: the first day on which the document is no longer
    // valid ("действует до 01.03.2027" is valid up to 28.02.2027).
    Date validUntil = {};

    constexpr Text citedAs() const { return number.empty() ? title : number; }
};

struct LabBlock
{
    int labNumber;
    Text title;
    std::span<const BankQuestion> questions;

    constexpr int questionCount() const { return static_cast<int>(questions.size()); }
};

inline constexpr int QuestionsPerBlockMin = 6;
inline constexpr int QuestionsPerBlockMax = 22;
inline constexpr int QuestionTextMin = 20;
inline constexpr int QuestionTextMax = 164;
inline constexpr int AnswerTextMin = 1;
inline constexpr int AnswerTextMax = 122;

// ---------------------------------------------------------------------------
// Compile-time checks. A broken rule stops the build with an error of the
// form "in instantiation of BankCheck<Work, Question, Rule>", which names the
// work, the question (0 for the block itself) and the rule.

enum class Rule {
    none,
    questionCountOutOfRange,
    titleMalformed,
    questionTooShort,
    questionTooLong,
    answerEmpty,
    answerTooLong,
    answerStartsOrEndsWithBlank,
    wrongAnswerEqualsRight,
    notUtf8,
    notInWindows1251,
    controlCharacter,
    sourceMissing,
    sourceNotInRegister,
    // Of the bank as a whole: its works are those of the selection window.
    worksNotThoseOfTheSelection,
    // Measured in the test window's faces, at run time only.
    questionDoesNotFit,
    answerDoesNotFit,
};

namespace detail {

// Decodes one UTF-8 sequence at pos; returns the code point, or -1.
constexpr std::int32_t decodeAt(Text s, std::size_t &pos)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(pos);
    int extra = 0;
    std::int32_t cp = 0;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07;
    } else {
        return -1;
    }
    if (pos + extra >= s.size()) {
        return -1;
    }
    for (int i = 1; i <= extra; ++i) {
        const unsigned char b = byte(pos + i);
        if ((b & 0xC0) != 0x80) {
            return -1;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    pos += extra + 1;
    return cp;
}

// The upper half of Windows-1251, 0x80 to 0xFF (0x98 is unassigned).
// clang-format off
inline constexpr std::array<char16_t, 128> Cp1251High = {
    u'Ђ', u'Ѓ', u'‚', u'ѓ', u'„', u'…', u'†', u'‡', u'€', u'‰', u'Љ', u'‹', u'Њ', u'Ќ', u'Ћ', u'Џ',
    u'ђ', u'‘', u'’', u'“', u'”', u'•', u'–', u'—', 0,    u'™', u'љ', u'›', u'њ', u'ќ', u'ћ', u'џ',
    u'\u00A0', u'Ў', u'ў', u'Ј', u'¤', u'Ґ', u'¦', u'§', u'Ё', u'©', u'Є', u'«', u'¬', u'\u00AD', u'®', u'Ї',
    u'°', u'±', u'І', u'і', u'ґ', u'µ', u'¶', u'·', u'ё', u'№', u'є', u'»', u'ј', u'Ѕ', u'ѕ', u'ї',
    u'А', u'Б', u'В', u'Г', u'Д', u'Е', u'Ж', u'З', u'И', u'Й', u'К', u'Л', u'М', u'Н', u'О', u'П',
    u'Р', u'С', u'Т', u'У', u'Ф', u'Х', u'Ц', u'Ч', u'Ш', u'Щ', u'Ъ', u'Ы', u'Ь', u'Э', u'Ю', u'Я',
    u'а', u'б', u'в', u'г', u'д', u'е', u'ж', u'з', u'и', u'й', u'к', u'л', u'м', u'н', u'о', u'п',
    u'р', u'с', u'т', u'у', u'ф', u'х', u'ц', u'ч', u'ш', u'щ', u'ъ', u'ы', u'ь', u'э', u'ю', u'я',
};
// clang-format on

constexpr bool inWindows1251(std::int32_t cp)
{
    // А to я, 0xC0 to 0xFF, most of every text: no need to look them up.
    if (cp < 0x80 || (cp >= 0x0410 && cp <= 0x044F)) {
        return true;
    }
    for (char16_t c : Cp1251High) {
        if (c != 0 && c == cp) {
            return true;
        }
    }
    return false;
}

struct TextScan
{
    int characters = 0;
    Rule fault = Rule::none;
};

// Counts characters and checks the repertoire of one text.
constexpr TextScan scan(Text s)
{
    TextScan result;
    std::size_t pos = 0;
    while (pos < s.size()) {
        const std::int32_t cp = decodeAt(s, pos);
        if (cp < 0) {
            result.fault = Rule::notUtf8;
            return result;
        }
        if (cp < 0x20 || cp == 0x7F) {
            result.fault = Rule::controlCharacter;
            return result;
        }
        if (!inWindows1251(cp)) {
            result.fault = Rule::notInWindows1251;
            return result;
        }
        ++result.characters;
    }
    return result;
}

constexpr bool titleWellFormed(const LabBlock &block)
{
    // "<name> ЛР N<two digits>", the digits being the work's number.
    const Text title = block.title;
    const char digits[2] = {static_cast<char>('0' + block.labNumber / 10),
                            static_cast<char>('0' + block.labNumber % 10)};
    const Text tail = " ЛР N";
    if (block.labNumber < 1 || block.labNumber > 99 || title.size() <= tail.size() + 2) {
        return false;
    }
    const Text end = title.substr(title.size() - tail.size() - 2);
    return end.substr(0, tail.size()) == tail && end[tail.size()] == digits[0]
        && end[tail.size() + 1] == digits[1] && title.front() != ' '
        && scan(title).fault == Rule::none;
}

} // namespace detail

// Calls visit with each citation of a source: the parts between "; " that
// stand outside brackets and quotes.
template<typename Visit> constexpr void forEachCitation(Text source, Visit &&visit)
{
    // Byte by byte: the compiler runs this for every source of every build.
    constexpr char openQuote[] = "«";
    constexpr char closeQuote[] = "»";
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < source.size(); ++i) {
        const char c = source[i];
        const char next = i + 1 < source.size() ? source[i + 1] : '\0';
        if (c == '(' || (c == openQuote[0] && next == openQuote[1])) {
            ++depth;
        } else if (c == ')' || (c == closeQuote[0] && next == closeQuote[1])) {
            --depth;
        } else if (depth == 0 && c == ';' && next == ' ') {
            visit(source.substr(start, i - start));
            start = i + 2;
        }
    }
    visit(source.substr(start));
}

// The place in the register of the document a citation names, or -1: the
// citation's first words are the document's number (or a book's title), then
// it ends or goes on with a clause (", п. 3"), a topic (" (шум)"), a note
// (": ...") or a quoted title (" «...»"). A place, not a pointer: GCC's
// UndefinedBehaviorSanitizer makes comparing addresses no constant expression.
constexpr int citedDocument(Text citation, std::span<const CitedDocument> documents)
{
    for (std::size_t i = 0; i < documents.size(); ++i) {
        const Text name = documents[i].citedAs();
        // Numbers differ most in their last characters: those first.
        if (name.empty() || name.size() > citation.size()
            || name.back() != citation[name.size() - 1] || !citation.starts_with(name)) {
            continue;
        }
        const Text rest = citation.substr(name.size());
        if (rest.empty() || rest.starts_with(", ") || rest.starts_with(" (")
            || rest.starts_with(": ") || rest.starts_with(" «")) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Whether a question's source cites the document.
constexpr bool restsOn(const BankQuestion &question, const CitedDocument &document,
                       std::span<const CitedDocument> documents)
{
    bool cited = false;
    forEachCitation(question.source, [&](Text citation) {
        const int place = citedDocument(citation, documents);
        cited = cited
            || (place >= 0
                && documents[static_cast<std::size_t>(place)].citedAs() == document.citedAs());
    });
    return cited;
}

constexpr bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

constexpr int daysInMonth(int year, int month)
{
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

constexpr bool isValidDate(Date date)
{
    return date.year >= 1 && date.year <= 9999 && date.month >= 1 && date.month <= 12
        && date.day >= 1 && date.day <= daysInMonth(date.year, date.month);
}

// The same day some months later; the last day of a shorter month stands in
// for a day it lacks (31 August and six months is 28 or 29 February).
constexpr Date addMonths(Date date, int months)
{
    const int index = date.year * 12 + (date.month - 1) + months;
    Date later {index / 12, index % 12 + 1, date.day};
    later.day = std::min(later.day, daysInMonth(later.year, later.month));
    return later;
}

// Whether a document may be relied on on the given day. A book has no
// validity and always may.
constexpr bool validOn(const CitedDocument &document, Date day)
{
    if (document.status == DocumentStatus::withdrawn) {
        return false;
    }
    return !document.validUntil.isSet() || day < document.validUntil;
}

// Whether a document still valid on the given day stops being valid within
// the following months.
constexpr bool expiresWithin(const CitedDocument &document, Date day, int months)
{
    return validOn(document, day) && document.validUntil.isSet()
        && document.validUntil <= addMonths(day, months);
}

// A text without its last character (UTF-8 aware), for a copy that lost a letter.
constexpr Text dropLastLetter(Text s)
{
    std::size_t end = s.size();
    while (end > 0 && (static_cast<unsigned char>(s[end - 1]) & 0xC0) == 0x80) {
        --end;
    }
    return s.substr(0, end > 0 ? end - 1 : 0);
}

struct Finding
{
    int work = 0;
    int question = 0;
    Rule rule = Rule::none;
};

// The first broken rule of one question, its sources checked against a register.
constexpr Rule questionFault(const BankQuestion &q, std::span<const CitedDocument> documents)
{
    const detail::TextScan text = detail::scan(q.text);
    if (text.fault != Rule::none) {
        return text.fault;
    }
    if (text.characters < QuestionTextMin) {
        return Rule::questionTooShort;
    }
    if (text.characters > QuestionTextMax) {
        return Rule::questionTooLong;
    }
    for (std::size_t f = 0; f < q.answers.field.size(); ++f) {
        const Text answer = q.answers.field[f];
        const detail::TextScan a = detail::scan(answer);
        if (a.fault != Rule::none) {
            return a.fault;
        }
        if (a.characters < AnswerTextMin) {
            return Rule::answerEmpty;
        }
        if (a.characters > AnswerTextMax) {
            return Rule::answerTooLong;
        }
        if (answer.front() == ' ' || answer.back() == ' ') {
            return Rule::answerStartsOrEndsWithBlank;
        }
        if (f > 0 && answer == q.answers.field[0]) {
            return Rule::wrongAnswerEqualsRight;
        }
    }
    const detail::TextScan source = detail::scan(q.source);
    if (source.fault != Rule::none) {
        return source.fault;
    }
    if (source.characters == 0) {
        return Rule::sourceMissing;
    }
    bool registered = true;
    forEachCitation(q.source, [&](Text citation) {
        registered = registered && citedDocument(citation, documents) >= 0;
    });
    return registered ? Rule::none : Rule::sourceNotInRegister;
}

// The first broken rule of a block, checking its sources against a register.
constexpr Finding firstFault(const LabBlock &block, std::span<const CitedDocument> documents)
{
    const int work = block.labNumber;
    if (block.questionCount() < QuestionsPerBlockMin
        || block.questionCount() > QuestionsPerBlockMax) {
        return {work, 0, Rule::questionCountOutOfRange};
    }
    if (!detail::titleWellFormed(block)) {
        return {work, 0, Rule::titleMalformed};
    }
    int number = 0;
    for (const BankQuestion &q : block.questions) {
        ++number;
        if (const Rule rule = questionFault(q, documents); rule != Rule::none) {
            return {work, number, rule};
        }
    }
    return {};
}

// ---------------------------------------------------------------------------
// Checks of the register itself. A broken rule stops the build with an error
// naming RegisterCheck<Document, Rule>: the document's place in the register,
// counted from 1, and the rule.

enum class RegisterRule {
    none,
    nameMissing,
    notWindows1251Text,
    bookWithNumberOrStatus,
    lawOrNormWithoutNumberOrStatus,
    federalLawWithoutDate,
    dateMalformed,
    dateOnDocumentNotInForce,
    listedTwice,
    neverCited,
};

struct RegisterFinding
{
    int document = 0;
    RegisterRule rule = RegisterRule::none;
};

namespace detail {

// The day of "ДД.ММ.ГГГГ", or an unset one.
constexpr Date russianDay(Text s)
{
    if (s.size() != 10 || s[2] != '.' || s[5] != '.') {
        return {};
    }
    int parts[3] = {};
    const std::size_t starts[3] = {0, 3, 6};
    const std::size_t lengths[3] = {2, 2, 4};
    for (int p = 0; p < 3; ++p) {
        for (std::size_t i = starts[p]; i < starts[p] + lengths[p]; ++i) {
            if (s[i] < '0' || s[i] > '9') {
                return {};
            }
            parts[p] = parts[p] * 10 + (s[i] - '0');
        }
    }
    const Date day {parts[2], parts[1], parts[0]};
    return isValidDate(day) ? day : Date {};
}

// Federal laws' numbers start again every year, so a federal law is named by
// its day and its number: "Федеральный закон от 22.07.2008 № 123-ФЗ".
constexpr bool federalLawDated(Text number)
{
    constexpr Text law = "Федеральный закон ";
    constexpr Text from = "от ";
    constexpr Text sign = " № ";
    constexpr Text suffix = "-ФЗ";
    if (!number.starts_with(law)) {
        return true;
    }
    const Text rest = number.substr(law.size());
    if (!rest.starts_with(from) || rest.size() < from.size() + 10 + sign.size() + suffix.size()) {
        return false;
    }
    const Text tail = rest.substr(from.size() + 10);
    return russianDay(rest.substr(from.size(), 10)).isSet() && tail.starts_with(sign)
        && tail.ends_with(suffix) && tail.size() > sign.size() + suffix.size();
}

} // namespace detail

constexpr RegisterFinding firstRegisterFault(std::span<const CitedDocument> documents)
{
    int place = 0;
    for (const CitedDocument &d : documents) {
        ++place;
        if (d.title.empty() || d.citedAs().empty()) {
            return {place, RegisterRule::nameMissing};
        }
        if (detail::scan(d.number).fault != Rule::none
            || detail::scan(d.title).fault != Rule::none) {
            return {place, RegisterRule::notWindows1251Text};
        }
        const bool book = d.kind == DocumentKind::book;
        if (book
            && (!d.number.empty() || d.status != DocumentStatus::none || d.validUntil.isSet())) {
            return {place, RegisterRule::bookWithNumberOrStatus};
        }
        if (!book && (d.number.empty() || d.status == DocumentStatus::none)) {
            return {place, RegisterRule::lawOrNormWithoutNumberOrStatus};
        }
        if (!detail::federalLawDated(d.number)) {
            return {place, RegisterRule::federalLawWithoutDate};
        }
        if (d.validUntil.isSet() && !isValidDate(d.validUntil)) {
            return {place, RegisterRule::dateMalformed};
        }
        if (d.validUntil.isSet() && d.status != DocumentStatus::inForce) {
            return {place, RegisterRule::dateOnDocumentNotInForce};
        }
        for (std::size_t earlier = 0; earlier + 1 < static_cast<std::size_t>(place); ++earlier) {
            if (documents[earlier].citedAs() == d.citedAs()) {
                return {place, RegisterRule::listedTwice};
            }
        }
    }
    return {};
}

template<int Document, RegisterRule Broken> struct RegisterCheck
{
    static_assert(Broken == RegisterRule::none,
                  "the register of cited documents breaks a rule: the instantiation of "
                  "RegisterCheck above names the document (its place, from 1) and the rule");
    static constexpr bool passed = true;
};

template<int Work, int Question, Rule Broken> struct BankCheck
{
    static_assert(Broken == Rule::none,
                  "the bank breaks a rule: the instantiation of BankCheck above names "
                  "the work, the question (0: the block itself) and the rule");
    static constexpr bool passed = true;
};

} // namespace bank
