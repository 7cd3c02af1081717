/*
 * Checks the progress gauge that GAUGE drives through free functions and shows in a Gauger window.
 * GaugeStart or GaugeShowText opens the window and disables the owner, GaugeStep counts records
 * and tells the caller by its result whether to go on, and GaugeClose removes the window and gives
 * the owner its state back. The state inside GAUGE outlives the window, so position and break
 * result can still be read after closing.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QWidget>

#include "framework/GAUGE.h"
#include "framework/Gauger.h"
#include "tests/framework/FrameworkFixture.h"

namespace {

class Gauge : public FrameworkFixture {
protected:
    void TearDown() override
    {
        // Some tests end with the gauge still open. It has to go here, while owner still exists,
        // because members are destroyed only after TearDown.
        GAUGE::GaugeClose(nullptr);
        FrameworkFixture::TearDown();
    }

    // Asks GAUGE anew on each call, so the result follows a replaced window and is null once the
    // gauge is closed.
    Gauger *window() const { return GAUGE::GaugeWindow(); }

    // The needle turns round (235, 215) with a length of 140: position 0 ends at (95, 215), the
    // middle at (235, 75), and the right end would be (375, 215). A failed ASSERT leaves only this
    // helper, not the calling test.
    void expectNeedleEnd(double x, double y)
    {
        ASSERT_NE(window(), nullptr);
        EXPECT_NEAR(window()->Line1->X2(), x, 0.01);
        EXPECT_NEAR(window()->Line1->Y2(), y, 0.01);
    }

    QWidget owner;
};

TEST_F(Gauge, StepSizeKeepsNeedleMovesNearOneHundredTwenty)
{
    struct Case {
        qint32 records, step, maximum;
    };
    // The expected values follow a step that doubles from 1 while records / step is above 120, up
    // to 256, and a maximum of the whole quotient plus 1. For 1000 records, 1000 / 8 = 125 is too
    // many and 1000 / 16 = 62 fits, so the maximum is 63. At 100000 the step stays at 256 and the
    // maximum grows to 391.
    const Case cases[] = {
        {0, 1, 1},       {100, 1, 101},    {120, 1, 121},     {121, 2, 61},
        {241, 2, 121},   {1000, 16, 63},   {30720, 256, 121}, {100000, 256, 391},
    };
    for (const Case &c : cases) {
        GAUGE::GaugeStart(&owner, QStringLiteral("Druck"), 0, c.records, true);
        const GAUGE::State s = GAUGE::GaugeState();
        EXPECT_EQ(s.stepSize, c.step) << c.records;
        EXPECT_EQ(s.maximum, c.maximum) << c.records;
        EXPECT_EQ(s.countdown, c.step) << c.records;
        GAUGE::GaugeClose(&owner);
    }
}

TEST_F(Gauge, StartShowsTachoAndDisablesOwner)
{
    owner.show();
    GAUGE::GaugeStart(&owner, QStringLiteral("Drucken"), 0, 100, true);
    ASSERT_NE(window(), nullptr);
    EXPECT_FALSE(owner.isEnabled());
    EXPECT_TRUE(window()->isVisible());
    EXPECT_EQ(window()->windowTitle(), QStringLiteral("Drucken"));
    EXPECT_EQ(window()->property("Tag").toString(), QStringLiteral("GAUGE"));
    EXPECT_FALSE(window()->TachoBild->isHidden());
    EXPECT_EQ(window()->UsedTimeLab->text(), QStringLiteral("TIME"));
    EXPECT_EQ(window()->UsedRecordsLab->text(), QStringLiteral("RECORDS"));
    EXPECT_TRUE(window()->BMBreak->isEnabled());
    EXPECT_EQ(window()->BMBreak->text(), QStringLiteral("TXT7"));
    EXPECT_TRUE(window()->DisplayLab->isHidden());
    EXPECT_TRUE(GAUGE::GaugeState().active);
    expectNeedleEnd(95, 215);

    GAUGE::GaugeClose(&owner);
    EXPECT_EQ(window(), nullptr);
    EXPECT_TRUE(owner.isEnabled());
    EXPECT_FALSE(GAUGE::GaugeState().active);
}

TEST_F(Gauge, BreakNotAllowedDisablesButtonWithThirdText)
{
    GAUGE::GaugeStart(&owner, QString(), 0, 10, false);
    ASSERT_NE(window(), nullptr);
    EXPECT_FALSE(window()->BMBreak->isEnabled());
    EXPECT_EQ(window()->BMBreak->text(), QStringLiteral("WAIT"));
}

TEST_F(Gauge, NeedleSweepsHalfCircle)
{
    // 99 records: maximum 100, so position 50 points straight up.
    GAUGE::GaugeStart(&owner, QString(), 50, 99, true);
    expectNeedleEnd(235, 75);
    EXPECT_NEAR(window()->Line1->X1(), 235, 0.01);
    EXPECT_NEAR(window()->Line1->Y1(), 215, 0.01);
}

TEST_F(Gauge, HundredRecordsMoveOnEveryStepAndCloseRunsToTheEnd)
{
    GAUGE::GaugeStart(&owner, QString(), 0, 100, true);
    for (int n = 1; n <= 100; ++n) {
        ASSERT_TRUE(GAUGE::GaugeStep(n));
        ASSERT_EQ(GAUGE::GaugeState().position, n);
    }
    // Just short of the right end.
    EXPECT_LT(window()->Line1->X2(), 375);
    EXPECT_EQ(window()->UsedRecords->text(), QStringLiteral(" 100"));

    // window() is null after the close, so only a separate QPointer can show that the Gauger
    // itself was deleted, and at once.
    QPointer<Gauger> shown = window();
    GAUGE::GaugeClose(&owner);
    // Closing runs the needle from 100 on to the maximum, 100 / 1 + 1 = 101, and this does not
    // count as a break.
    EXPECT_EQ(GAUGE::GaugeState().position, 101);
    EXPECT_FALSE(GAUGE::GaugeState().breakResult);
    EXPECT_TRUE(shown.isNull());
}

TEST_F(Gauge, DisplayIsUpdatedOnlyEveryStepSizeRecords)
{
    GAUGE::GaugeStart(&owner, QString(), 0, 1000, true);  // step 16
    // Time passes only by moving the fixture's clock. The 75 seconds must stay off the display
    // until the sixteenth step refreshes it.
    clock.current = clock.current.addSecs(75);
    for (int n = 1; n <= 15; ++n)
        GAUGE::GaugeStep(n);
    EXPECT_EQ(GAUGE::GaugeState().position, 0);
    EXPECT_EQ(window()->UsedRecords->text(), QStringLiteral("0"));
    EXPECT_EQ(window()->UsedTime->text(), QStringLiteral("00:00"));

    // The sixteenth call uses up the countdown: the position moves on by one, the countdown is
    // loaded with 16 again, and both texts catch up together.
    GAUGE::GaugeStep(16);
    EXPECT_EQ(GAUGE::GaugeState().position, 1);
    EXPECT_EQ(GAUGE::GaugeState().countdown, 16);
    EXPECT_EQ(window()->UsedRecords->text(), QStringLiteral(" 16"));
    EXPECT_EQ(window()->UsedTime->text(), QStringLiteral("01:15"));
}

TEST_F(Gauge, StepWithoutGaugeGoesOnAndChangesNothing)
{
    // An earlier gauge may have left its values in the state, so the test compares before with
    // after instead of expecting fixed numbers.
    const GAUGE::State before = GAUGE::GaugeState();
    EXPECT_TRUE(GAUGE::GaugeStep(5));
    const GAUGE::State after = GAUGE::GaugeState();
    EXPECT_EQ(after.position, before.position);
    EXPECT_EQ(after.countdown, before.countdown);
    EXPECT_EQ(window(), nullptr);
}

TEST_F(Gauge, BreakButtonEndsTheOperation)
{
    GAUGE::GaugeStart(&owner, QString(), 0, 100, true);
    EXPECT_TRUE(GAUGE::GaugeStep(1));
    window()->BMBreak->click();
    EXPECT_TRUE(window()->UserBreak->isChecked());
    EXPECT_FALSE(GAUGE::GaugeStep(2));
    // Taken after the refused step, so the comparison below shows what the close alone does to the
    // needle; without a break it would run on to 101.
    const qint32 position = GAUGE::GaugeState().position;

    GAUGE::GaugeClose(&owner);
    EXPECT_EQ(GAUGE::GaugeState().position, position) << "the needle must not run on after a break";
    EXPECT_TRUE(GAUGE::GaugeState().breakResult);
    EXPECT_TRUE(owner.isEnabled());

    // The next gauge starts without a break.
    GAUGE::GaugeStart(&owner, QString(), 0, 100, true);
    EXPECT_FALSE(GAUGE::GaugeState().breakResult);
    EXPECT_TRUE(GAUGE::GaugeStep(1));
}

// The queued click is delivered only when events are processed. GaugeStep has to do that before it
// settles its result, or the click would count only from a later call.
TEST_F(Gauge, StepRunsPendingWindowEventsSoAQueuedClickBreaks)
{
    GAUGE::GaugeStart(&owner, QString(), 0, 100, true);
    // The click arrives as a window event while the caller's loop runs.
    QMetaObject::invokeMethod(window()->BMBreak, &QPushButton::click, Qt::QueuedConnection);
    EXPECT_FALSE(GAUGE::GaugeStep(1));
}

// The window refuses to close but notes a break, so it stays valid for the caller, who learns of
// the request from the next GaugeStep.
TEST_F(Gauge, CloseRequestFromWindowManagerCountsAsBreak)
{
    GAUGE::GaugeStart(&owner, QString(), 0, 100, true);
    QPointer<Gauger> shown = window();
    EXPECT_FALSE(shown->close());
    EXPECT_FALSE(shown.isNull());
    EXPECT_FALSE(GAUGE::GaugeStep(1));
}

TEST_F(Gauge, CloseRequestWithoutBreakAllowedIsRefused)
{
    GAUGE::GaugeStart(&owner, QString(), 0, 100, false);
    EXPECT_FALSE(window()->close());
    EXPECT_TRUE(GAUGE::GaugeStep(1));
}

TEST_F(Gauge, ShowTextDisplaysMessageWithoutDial)
{
    struct Case {
        vb::Variant message;
        QString replacement;
        QString shown;
    };
    // A string is shown as it stands, while a number is looked up as a message whose placeholder
    // takes the replacement. An empty replacement leaves the placeholder visible.
    const Case cases[] = {
        {vb::Variant(QStringLiteral("Bitte warten ...")), QString(), QStringLiteral("Bitte warten ...")},
        {vb::Variant(2392), QString(), QStringLiteral("MSG2392 [<VAR>]")},
        {vb::Variant(22002), QStringLiteral("Plan 7"), QStringLiteral("MSG22002 [Plan 7]")},
    };
    for (const Case &c : cases) {
        GAUGE::GaugeShowText(&owner, c.message, QStringLiteral("Export"), c.replacement);
        ASSERT_NE(window(), nullptr);
        EXPECT_EQ(window()->DisplayLab->text(), c.shown);
        EXPECT_EQ(window()->windowTitle(), QStringLiteral("Export"));
        EXPECT_FALSE(window()->DisplayLab->isHidden());
        EXPECT_FALSE(window()->DisplayFrame->isHidden());
        EXPECT_TRUE(window()->TachoBild->isHidden());
        EXPECT_TRUE(window()->Line1->isHidden());
        EXPECT_TRUE(window()->UsedTimeLab->isHidden());
        EXPECT_TRUE(window()->UsedRecordsLab->isHidden());
        EXPECT_EQ(window()->height(), Gauger::twipsToPixels(Gauger::TextHeight));
        EXPECT_FALSE(owner.isEnabled());
        GAUGE::GaugeClose(&owner);
        EXPECT_TRUE(owner.isEnabled());
    }
}

// The second box finds the owner already disabled by the first. That must not be taken for the
// owner's own state, or the last GaugeClose would leave it disabled.
TEST_F(Gauge, SecondShowTextReplacesTheBoxAndOwnerStaysDisabled)
{
    GAUGE::GaugeShowText(&owner, vb::Variant(QStringLiteral("eins")), QString());
    QPointer<Gauger> first = window();
    GAUGE::GaugeShowText(&owner, vb::Variant(QStringLiteral("zwei")), QString());
    EXPECT_TRUE(first.isNull());
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(window()->DisplayLab->text(), QStringLiteral("zwei"));
    EXPECT_FALSE(owner.isEnabled());

    GAUGE::SetGaugeText(vb::Variant(QStringLiteral("  drei  ")));
    EXPECT_EQ(window()->DisplayLab->text(), QStringLiteral("drei"));
    GAUGE::SetGaugeText(vb::Variant(2392));
    EXPECT_EQ(window()->DisplayLab->text(), QStringLiteral("MSG2392 [<VAR>]"));

    GAUGE::GaugeClose(&owner);
    EXPECT_TRUE(owner.isEnabled());
    EXPECT_EQ(window(), nullptr);
}

TEST_F(Gauge, ShowTextClosesARunningTachoFirst)
{
    GAUGE::GaugeStart(&owner, QString(), 0, 100, true);
    GAUGE::GaugeShowText(&owner, vb::Variant(QStringLiteral("Ende")), QString());
    // Position 101 shows that the tacho went through the full close, with its run to the maximum,
    // before the text box took its place.
    EXPECT_EQ(GAUGE::GaugeState().position, 101);
    EXPECT_FALSE(owner.isEnabled());
    EXPECT_TRUE(window()->TachoBild->isHidden());
}

TEST_F(Gauge, OperationsWithoutGaugeDoNothing)
{
    GAUGE::SetGaugeText(vb::Variant(QStringLiteral("x")));
    GAUGE::GaugeHide();
    GAUGE::SetGaugeBreakCaption(QStringLiteral("Stopp"));
    GAUGE::GaugeClose(&owner);
    EXPECT_EQ(window(), nullptr);
    EXPECT_FALSE(GAUGE::GaugeUserBreak());
}

TEST_F(Gauge, BreakCaptionAndHideWhileShown)
{
    GAUGE::GaugeStart(&owner, QString(), 0, 10, true);
    GAUGE::SetGaugeBreakCaption(QStringLiteral("Stopp"));
    EXPECT_EQ(window()->BMBreak->text(), QStringLiteral("Stopp"));
    GAUGE::GaugeHide();
    EXPECT_FALSE(window()->isVisible());
    EXPECT_FALSE(GAUGE::GaugeUserBreak());
}

// An owner hidden when the gauge came (the main window before the log-in)
// is never shown by it, and gets back the enabled state it had; a shown
// owner is enabled again, unless another form had taken its input before
// the gauge came (that form gives it back).
TEST_F(Gauge, AHiddenOwnerStaysHiddenAndKeepsItsState)
{
    // enabledBefore is both the state set before the gauge comes and the one expected after it has
    // gone; in between the owner is disabled in every case.
    struct Case {
        const char *name;
        bool shown;
        bool enabledBefore;
        bool tacho;
    };
    const Case cases[] = {
        {"hidden, enabled, text", false, true, false},
        {"hidden, disabled, text", false, false, false},
        {"hidden, enabled, tacho", false, true, true},
        {"shown, text", true, true, false},
        {"shown, disabled, text", true, false, false},
        {"shown, disabled, tacho", true, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget w;
        w.setVisible(c.shown);
        w.setEnabled(c.enabledBefore);
        if (c.tacho)
            GAUGE::GaugeStart(&w, QString(), 0, 10, true);
        else
            GAUGE::GaugeShowText(&w, vb::Variant(QStringLiteral("Bitte warten")), QString());
        EXPECT_FALSE(w.isEnabled());
        GAUGE::GaugeClose(&w);
        EXPECT_EQ(w.isVisible(), c.shown);
        EXPECT_EQ(w.isEnabled(), c.enabledBefore);
    }
}

}  // namespace
