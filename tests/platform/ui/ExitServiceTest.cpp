// The end question before the program's end, and ends asked for again while
// one is under way: from inside the question (a save it started) or from the
// end itself (code the process's exit runs).

#include <functional>
#include <gtest/gtest.h>

#include "platform/ui/ExitService.h"
#include "tests/support/TestSupport.h"

namespace {

using ui::ExitService;
using Question = ui::ExitService::Question;

// Counts the ends; `onEnd` runs inside each.
class CountingExit : public ExitService {
public:
    int ends = 0;
    std::function<void()> onEnd;

protected:
    void end(int) override
    {
        ++ends;
        if (onEnd)
            onEnd();
    }
};

class ExitServiceTest : public ::testing::Test {
protected:
    void SetUp() override { ExitService::install(&exits); }
    void TearDown() override
    {
        ExitService::setEndQuestion({});
        ExitService::install(&testsupport::exitRequests());
    }

    CountingExit exits;
};

TEST_F(ExitServiceTest, AnEndThatSkipsTheQuestionNeverAsksIt)
{
    int asked = 0;
    ExitService::setEndQuestion([&] {
        ++asked;
        return false;
    });
    EXPECT_TRUE(ExitService::instance().exitProgram(0, Question::Skip));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(exits.ends, 1);

    // The question still stands before every other end.
    EXPECT_FALSE(ExitService::instance().exitProgram(0));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(exits.ends, 1);
}

TEST_F(ExitServiceTest, AnEndAskedForAgainWhileOneIsUnderWayIsNotStartedAgain)
{
    struct Case {
        const char *name;
        // The end asked for from inside the question, or from inside the end.
        bool fromQuestion;
        Question inner;
        // The question's own answer.
        bool agreed;
        bool innerResult;
        bool outerResult;
        int questions;
        int ends;
    };
    const Case cases[] = {
        // The question that is out answers for both.
        {"an asking end inside the question, agreed", true, Question::Ask, true, false, true, 1, 1},
        {"an asking end inside the question, kept", true, Question::Ask, false, false, false, 1, 0},
        // A save the question started found its database gone: the program
        // ends then, whatever the question would have answered.
        {"an end without question inside the question", true, Question::Skip, false, true, true, 1, 1},
        {"an asking end inside the end", false, Question::Ask, true, true, true, 1, 1},
        {"an end without question inside the end", false, Question::Skip, true, true, true, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exits.ends = 0;
        int questions = 0;
        int innerCalls = 0;
        bool innerResult = !c.innerResult;
        // Asked for once only, so that an unguarded end can't recurse for ever.
        const auto endAgain = [&] {
            if (innerCalls++ == 0)
                innerResult = ExitService::instance().exitProgram(0, c.inner);
        };
        ExitService::setEndQuestion([&] {
            ++questions;
            if (c.fromQuestion)
                endAgain();
            return c.agreed;
        });
        exits.onEnd = c.fromQuestion ? std::function<void()>() : std::function<void()>(endAgain);

        EXPECT_EQ(ExitService::instance().exitProgram(0), c.outerResult);
        EXPECT_EQ(innerCalls, 1);
        EXPECT_EQ(innerResult, c.innerResult);
        EXPECT_EQ(questions, c.questions);
        EXPECT_EQ(exits.ends, c.ends);
    }
}

}  // namespace
