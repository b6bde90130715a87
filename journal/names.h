// Names as students type them and rosters write them, folded so that one
// person is one person: case, ё and е, blanks and punctuation aside.
#pragma once

#include <QString>
#include <QStringList>

namespace journal {

// Lower case with ё as е: for comparing and searching texts.
QString foldText(QStringView text);

// A word folded to its letters and digits: «Королёв,» and «королев» are one.
QString foldWord(QStringView word);

// A name typed in «Фамилия, имя, группа»: its words and its group.
struct TypedName
{
    QStringList words; // the words of the name, folded, in the order typed
    QString group; // the group folded (groupKey), or empty when none was found
    // The words less a patronymic (found by its ending), sorted: the
    // student's key without a roster.
    QString key() const;
};

// The group is the word with a digit in it (ИБ-21, ИБ21, ИБ-21/1: a
// subgroup after '/' is not part of it), with a short word of letters just
// before it when the digits stand alone (ИБ 21).
TypedName parseTypedName(const QString &typed);

// Whether the word ends as a Russian patronymic does (-ович, -евна, -ична, оглы…).
bool looksLikePatronymic(const QString &foldedWord);

} // namespace journal
