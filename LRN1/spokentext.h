// What screen readers are given of the bank's texts.
#pragma once

#include <QString>

// The text with every Latin letter that looks like a Cyrillic one, inside a
// word that has Cyrillic letters, replaced by that Cyrillic letter: a Russian
// voice then reads "Hа" (Latin H) as the Russian word it is drawn as, not as
// an English letter. Words of Latin letters alone (TN-C, PE, m1, IEC, Roman
// numerals) and Roman numerals with a letter after them (IIа) stay as they are.
// Only for reading out: the screen shows, and scoring compares, the stored text.
QString spokenText(const QString &text);
