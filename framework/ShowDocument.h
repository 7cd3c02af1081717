#pragma once

// Shows a file with the desktop's program for it. When no program shows it,
// a box says so with the file and the reason the launcher gave.

#include <QString>

#include "platform/ui/MessageService.h"

namespace framework {

// True when the launcher started; a launcher that fails later shows the box
// from the event loop when it ends.
bool ShowDocument(const QString &path, int style = ui::Information);

}  // namespace framework
