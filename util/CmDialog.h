#pragma once

// The main window's common dialog control. One instance serves every caller,
// so properties that a call does not set (the filter, say) stay as the
// previous call left them. Its dialogs are owned by the main window.

#include "platform/ui/CommonDialogs.h"

namespace util {

ui::CommonDialog &cmDialog();

}  // namespace util
