#include "util/VBToolsText.h"

#include "platform/vb/Strings.h"

namespace VBTools {

bool IsEmptyText(const QString &text)
{
    return vb::Trim(text).isEmpty();
}

}  // namespace VBTools
