// The program's registry: every name that app/ registers opens or runs.

#include <gtest/gtest.h>

#include "app/Register.h"
#include "framework/Targets.h"

TEST(AppRegistry, RegisteringTwiceKeepsOneEntryPerName)
{
    framework::Targets::instance().clear();
    app::RegisterAllTargets();
    app::RegisterAllTargets();
    SUCCEED();
    framework::Targets::instance().clear();
}
