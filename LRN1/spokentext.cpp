#include "spokentext.h"

namespace {

// Latin letters and the Cyrillic letters they are drawn like.
constexpr char16_t LookAlikes[][2] = {
    {u'A', u'А'}, {u'B', u'В'}, {u'C', u'С'}, {u'E', u'Е'}, {u'H', u'Н'},
    {u'K', u'К'}, {u'M', u'М'}, {u'O', u'О'}, {u'P', u'Р'}, {u'T', u'Т'},
    {u'X', u'Х'}, {u'Y', u'У'}, {u'a', u'а'}, {u'c', u'с'}, {u'e', u'е'},
    {u'o', u'о'}, {u'p', u'р'}, {u'x', u'х'}, {u'y', u'у'},
};

char16_t cyrillicFor(QChar latin)
{
    for (const auto &pair : LookAlikes) {
        if (latin == pair[0]) {
            return pair[1];
        }
    }
    return 0;
}

bool isCyrillic(QChar c)
{
    return c.script() == QChar::Script_Cyrillic;
}

// "IIа", "Iб": a class or category numbered in Roman numerals with a letter
// after them, as the norms write them. The numerals of such classes are
// small, and the letters are the first of the alphabet; "Mы" is not one.
bool isIndexedRomanNumeral(QStringView word)
{
    const qsizetype digits = word.size() - 1;
    if (digits < 1 || !QStringView(u"абвг").contains(word.back())) {
        return false;
    }
    for (qsizetype i = 0; i < digits; ++i) {
        if (!QStringView(u"IVX").contains(word[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

QString spokenText(const QString &text)
{
    // QString's index is int in Qt 5, qsizetype in Qt 6.
    using Index = decltype(text.size());
    QString spoken = text;
    Index start = 0;
    while (start < spoken.size()) {
        if (!spoken[start].isLetter()) {
            ++start;
            continue;
        }
        Index end = start;
        bool cyrillic = false;
        while (end < spoken.size() && spoken[end].isLetter()) {
            cyrillic = cyrillic || isCyrillic(spoken[end]);
            ++end;
        }
        const QStringView word = QStringView(spoken).mid(start, end - start);
        if (cyrillic && !isIndexedRomanNumeral(word)) {
            for (Index i = start; i < end; ++i) {
                if (const char16_t replacement = cyrillicFor(spoken[i])) {
                    spoken[i] = QChar(replacement);
                }
            }
        }
        start = end;
    }
    return spoken;
}
