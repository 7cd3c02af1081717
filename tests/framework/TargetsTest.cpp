// The registry of targets and the hand-over values.

#include <gtest/gtest.h>

#include <QDialog>
#include <QTimer>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include "framework/HandOver.h"
#include "framework/Targets.h"

namespace {

// The registry is one shared instance for the whole process, so it is emptied before and after
// each test. Otherwise a "Planung" registered by one test would still be known in
// UnknownNamesOpenAndRunNothing.
struct TargetsTest : ::testing::Test {
    framework::Targets &targets = framework::Targets::instance();
    void SetUp() override { targets.clear(); }
    void TearDown() override { targets.clear(); }
};

TEST_F(TargetsTest, UnknownNamesOpenAndRunNothing)
{
    EXPECT_FALSE(targets.has(QStringLiteral("Planung")));
    EXPECT_EQ(targets.open(QStringLiteral("Planung")), nullptr);
    // An unknown routine answers with an invalid QVariant, which a caller can tell apart from a
    // real 0 or empty text.
    EXPECT_FALSE(targets.call(QStringLiteral("StatWechsel.TestAendernPlan")).isValid());
    EXPECT_EQ(targets.find(QStringLiteral("Planung")), nullptr);
}

TEST_F(TargetsTest, ModelessFormIsShownFoundAndForgottenWhenClosed)
{
    QWidget owner;
    targets.registerForm(QStringLiteral("Planung"), [](QWidget *o) {
        auto *w = new QWidget(o);
        w->setObjectName(QStringLiteral("Planung"));
        return w;
    });
    QWidget *form = targets.open(QStringLiteral("Planung"), &owner);
    ASSERT_NE(form, nullptr);
    // The factory made a plain child widget, which would normally be drawn inside its owner. open
    // turns it into a window of its own and still keeps the owner as parent.
    EXPECT_TRUE(form->isWindow());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->parentWidget(), &owner);
    EXPECT_EQ(targets.find(QStringLiteral("Planung")), form);
    form->close();
    // Deleting by hand does not clash with a pending deferred delete, as Qt discards that together
    // with the object.
    delete form;  // WA_DeleteOnClose would do this in the event loop
    EXPECT_EQ(targets.find(QStringLiteral("Planung")), nullptr);
}

// The window manager learns a form's owner only from a window of the dialog
// type; a form made as a plain window would stack as an unrelated window.
TEST_F(TargetsTest, AFormWithAnOwnerIsADialogWindowWhoseTransientParentIsTheOwner)
{
    struct Case {
        const char *name;
        Qt::WindowFlags flags;
    };
    const Case cases[] = {{"child widget", Qt::Widget}, {"plain window", Qt::Window}};
    QWidget owner;
    // Showing the owner creates its native window. Without it windowHandle() would be null, and
    // the comparison of the transient parent below would have no window to check against.
    owner.show();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Registering the name again replaces the factory of the previous pass. The reference to c
        // is good for this pass, in which open runs the factory.
        targets.registerForm(QStringLiteral("Planung"), [&c](QWidget *o) { return new QWidget(o, c.flags); });
        QPointer<QWidget> form = targets.open(QStringLiteral("Planung"), &owner);
        ASSERT_TRUE(form);
        EXPECT_EQ(form->windowType(), Qt::Dialog);
        EXPECT_TRUE(form->windowFlags() & Qt::WindowMinMaxButtonsHint);
        EXPECT_TRUE(form->windowFlags() & Qt::WindowCloseButtonHint);
        ASSERT_NE(form->windowHandle(), nullptr);
        EXPECT_EQ(form->windowHandle()->transientParent(), owner.windowHandle());
        // Each form is removed before the next case opens its own; the QPointer would already be
        // null if the form had gone by itself.
        delete form.data();
    }
}

TEST_F(TargetsTest, ModalDialogReturnsAfterItClosed)
{
    bool shown = false;
    targets.registerForm(QStringLiteral("InfoForm"), [&](QWidget *o) {
        auto *d = new QDialog(o);
        // The timer fires once the dialog's own event loop runs, while open is still waiting. It
        // closes the dialog from inside; without it open would never return. Writing to shown by
        // reference works because open outlasts the dialog.
        QTimer::singleShot(0, d, [d, &shown] {
            shown = d->isVisible();
            d->accept();
        });
        return d;
    });
    // A modal call has no form left to hand back, so it returns null even on success; shown is
    // what proves that the dialog was up.
    EXPECT_EQ(targets.open(QStringLiteral("InfoForm"), nullptr, framework::ShowAs::Modal), nullptr);
    EXPECT_TRUE(shown);
}

TEST_F(TargetsTest, RoutinesGetTheirArgumentsAndAnswer)
{
    targets.registerRoutine(QStringLiteral("Sum"), [](const QVariantList &args) {
        int sum = 0;
        for (const QVariant &a : args)
            sum += a.toInt();
        return QVariant(sum);
    });
    // The arguments reach the routine as one list in call order: 1 + 2 + 39 = 42.
    EXPECT_EQ(targets.call(QStringLiteral("Sum"), {1, 2, 39}).toInt(), 42);
    targets.unregister(QStringLiteral("Sum"));
    EXPECT_FALSE(targets.hasRoutine(QStringLiteral("Sum")));
}

TEST(HandOverTest, ResetRestoresTheDefaults)
{
    // HandOver() gives access to shared values, so what is written here is seen by later calls.
    // Both start from non-default values, so that the reset has something to undo.
    framework::HandOver().PlanungsArt = 3;
    framework::HandOver().TabCallBackText = QStringLiteral("ABC");
    framework::ResetHandOver();
    EXPECT_EQ(framework::HandOver().PlanungsArt, 0);
    EXPECT_TRUE(framework::HandOver().TabCallBackText.isEmpty());
}

}  // namespace
