/*
 * Holds the shared dialog object, which the first call builds.
 */
#include "util/CmDialog.h"

namespace util {

ui::CommonDialog &cmDialog()
{
    static ui::CommonDialog dialog;
    return dialog;
}

}  // namespace util
