/*
 * Turns names and groups as typed into forms that can be compared, and splits one typed line into
 * name words and a group. The words and the group both pass through foldWord, so case, ё and
 * punctuation are gone before anything is compared. parseTypedName settles the group first and
 * takes what is left as the name; key() then joins the sorted words and the group, so the order of
 * typing does not matter.
 */
#include "names.h"

#include "roster.h"

#include <algorithm>

namespace journal {

QString foldText(QStringView text)
{
    QString folded = text.toString().toCaseFolded();
    folded.replace(QChar(u'ё'), QChar(u'е'));
    return folded;
}

QString foldWord(QStringView word)
{
    QString folded;
    folded.reserve(static_cast<decltype(folded.size())>(word.size()));
    for (const QChar c : foldText(word)) {
        if (c.isLetterOrNumber()) {
            folded += c;
        }
    }
    return folded;
}

// The hyphen drops out with other punctuation: ИБ-21 and иб21 both give иб21.
QString groupKey(const QString &group)
{
    return foldWord(group);
}

bool looksLikePatronymic(const QString &word)
{
    static const char16_t *const endings[]
        = {u"ович", u"евич", u"ьич", u"овна", u"евна", u"ична", u"инична", u"оглы", u"кызы"};
    // The endings are in lower case, so the word must be folded already. The length test keeps a
    // bare four-letter ending from counting as a patronymic.
    if (word.size() < 5) {
        return false;
    }
    return std::any_of(std::begin(endings), std::end(endings),
                       [&](const char16_t *ending) { return word.endsWith(QStringView(ending)); });
}

namespace {

bool hasDigit(QStringView word)
{
    return std::any_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); });
}

bool allLetters(QStringView word)
{
    return !word.isEmpty()
        && std::all_of(word.begin(), word.end(), [](QChar c) { return c.isLetter(); });
}

} // namespace

TypedName parseTypedName(const QString &typed)
{
    // Words as blanks and commas part them; a hyphen stays inside a word
    // (Петрова-Водкина, ИБ-21).
    QStringList raw;
    QString word;
    for (const QChar c : typed) {
        if (c.isSpace() || c == u',' || c == u';') {
            if (!word.isEmpty()) {
                raw << word;
                word.clear();
            }
        } else {
            word += c;
        }
    }
    if (!word.isEmpty()) {
        raw << word;
    }

    TypedName name;
    int groupAt = -1;
    for (int i = 0; i < raw.size(); ++i) {
        if (hasDigit(raw[i])) {
            groupAt = i;
            break;
        }
    }
    int groupFrom = groupAt;
    if (groupAt >= 0) {
        QString group = raw[groupAt];
        // A subgroup: ИБ-21/1, ИБ-21(1).
        const auto cut = std::min(group.indexOf(u'/') < 0 ? group.size() : group.indexOf(u'/'),
                                  group.indexOf(u'(') < 0 ? group.size() : group.indexOf(u'('));
        // A sign that is absent counts as the full length, so the nearer of the two cuts and a
        // group with neither stays whole.
        group.truncate(cut);
        // ИБ 21: the digits alone, the letters a short word before them.
        if (groupAt > 0 && !group.isEmpty() && group[0].isDigit() && raw[groupAt - 1].size() <= 4
            && allLetters(raw[groupAt - 1])) {
            group.prepend(raw[groupAt - 1]);
            // Moving the start back keeps the letters out of the name: ИБ 21 becomes ИБ21, and
            // neither part is left among the words.
            groupFrom = groupAt - 1;
        }
        name.group = groupKey(group);
    }
    for (int i = 0; i < raw.size(); ++i) {
        if (groupAt >= 0 && i >= groupFrom && i <= groupAt) {
            continue;
        }
        // A subgroup typed apart after the group (ИБ-21 /1) is no name.
        if (groupAt >= 0 && i > groupAt && hasDigit(raw[i])) {
            continue;
        }
        const QString folded = foldWord(raw[i]);
        if (!folded.isEmpty()) {
            name.words << folded;
        }
    }
    return name;
}

QString TypedName::key() const
{
    QStringList kept;
    for (const QString &word : words) {
        // A patronymic goes only when more than two words were typed, so a surname with such an
        // ending survives beside a single name.
        if (!(words.size() > 2 && looksLikePatronymic(word))) {
            kept << word;
        }
    }
    std::sort(kept.begin(), kept.end());
    return kept.join(u' ') + u'|' + group;
}

} // namespace journal
