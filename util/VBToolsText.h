#pragma once

// Text and number helpers of the helper module.

#include <QString>

#include "platform/vb/Variant.h"

namespace VBTools {

// True when the text without blanks at both ends is empty.
bool IsEmptyText(const QString &text);

}  // namespace VBTools
