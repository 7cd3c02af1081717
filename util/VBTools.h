#pragma once

// The program-wide helper module: text, number, list and profile routines.

#include <QString>

#include "platform/vb/Variant.h"

namespace VBTools {

// True when the text without blanks at both ends is empty.
bool IsEmptyText(const QString &text);

}  // namespace VBTools
