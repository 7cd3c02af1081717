#include <gtest/gtest.h>

#include "platform/win/Environment.h"

TEST(EnvironmentService, FakeReplacesTheRealOneAndIsRemovedAgain)
{
    win::FakeEnvironment fake;
    fake.variables.insert("CLIENTNAME", "WS12");
    win::Environment::install(&fake);
    EXPECT_EQ(win::Environment::instance().variable("CLIENTNAME"), QString("WS12"));
    EXPECT_EQ(win::Environment::instance().variable("MISSING"), QString());
    win::Environment::install(nullptr);
    EXPECT_TRUE(win::Environment::instance().windowsFolder().endsWith('/'));
}
