#include <gtest/gtest.h>

#include "util/VBTools.h"

TEST(VBToolsEmptyTests, IsEmptyText)
{
    EXPECT_TRUE(VBTools::IsEmptyText("  "));
    EXPECT_TRUE(VBTools::IsEmptyText(""));
    EXPECT_FALSE(VBTools::IsEmptyText(" a "));
}
