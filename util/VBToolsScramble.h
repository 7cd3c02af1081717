#pragma once

// The character substitution with which the program keeps a few values out of
// plain sight in its own code. Applying it twice gives back the text.

#include <QString>

namespace VBTools {

// The scrambled (or unscrambled) text, of the same length; characters outside
// the substitution alphabet pass unchanged.
QString ScrambleText(const QString &text);
// ScrambleText of the text without blanks at both ends.
QString ScrambleTrimmed(const QString &text);

}  // namespace VBTools
