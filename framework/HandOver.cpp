/*
 * Resetting assigns into the same static, so held references stay valid.
 */
#include "framework/HandOver.h"

namespace framework {

HandOverValues &HandOver()
{
    static HandOverValues values;
    return values;
}

void ResetHandOver()
{
    HandOver() = HandOverValues();
}

}  // namespace framework
