/*
 * Checks that hidden form controls run their handlers synchronously: the tests look at the results
 * right after each call, with no event loop running.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "platform/ui/HiddenControls.h"

using namespace ui;

TEST(HiddenControls, CheckBoxRunsItsHandlersOnEveryChangeBeforeTheSetterReturns)
{
    QWidget form;
    auto *mode = new HiddenCheckBox(&form, "FormShowMode");
    QList<int> seen;
    mode->onChange(&form, [&](int v) { seen.append(v); });
    mode->setValue(2);
    EXPECT_EQ(seen, QList<int>{2});
    // The value is 2 already, so no handler runs and seen gains only the 0 and 1 that follow.
    mode->setValue(2);
    mode->setValue(0);
    mode->setValue(1);
    EXPECT_EQ(seen, (QList<int>{2, 0, 1}));
    EXPECT_EQ(mode->Value(), 1);
    EXPECT_FALSE(mode->isVisible());
    EXPECT_EQ(form.findChild<HiddenCheckBox *>("FormShowMode"), mode);
}

TEST(HiddenControls, OptionButtonPulseRunsTheHandlerEachTimeAndButtonsAreNotExclusive)
{
    QWidget form;
    auto *callback = new HiddenOptionButton(&form, "SeekTabCallBack");
    auto *other = new HiddenOptionButton(&form, "TabCallBack");
    int runs = 0;
    callback->onClick(&form, [&] { ++runs; });
    other->setValue(true);
    callback->pulse();
    EXPECT_EQ(runs, 1);
    // The first pulse left the button True, yet a second one must click again without a reset in
    // between.
    callback->pulse();
    EXPECT_EQ(runs, 2);
    callback->setValue(true);
    EXPECT_EQ(runs, 2) << "already True: no click";
    EXPECT_TRUE(other->Value());
    callback->setValue(false);
    EXPECT_EQ(runs, 2);
}
