// Whether a bank's texts fit the test window in the faces in use: each
// question in the question box, each answer on one line of an answer button.
// The bank's own rules (bank/labblock.h) bound the lengths in characters;
// only the window can say whether the letters fit.
#pragma once

#include "bank/current.h"

#include <QString>

class TForm3;

struct TextFit
{
    bank::Finding finding; // rule none: every text fits
    int field = -1; // the answer, 0 the right one; -1 the question
    int needed = 0; // pixels: the question's height, an answer's width
    int room = 0;
    QString text;
};

// Measured on the window's own question box and first answer button, whose
// captions are put back after.
TextFit firstUnfitText(TForm3 &form, const bank::LabBlock &block);
// Texts that are also the measured bank's are not measured again: a bank
// file is asked instead of the compiled bank, which is asked unmeasured, so
// a text of the compiled bank that did not fit would not fit either way.
TextFit firstUnfitText(TForm3 &form, const bank::Bank &bank, const bank::Bank *measured = nullptr);
