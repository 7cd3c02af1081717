// Shift + print in a plan editor opens the layout design loop owned by the editor.

#include <gtest/gtest.h>

#include <QWidget>

#include "planning/PlanForms.h"
#include "platform/ui/KeyState.h"
#include "tests/planning/PlanningFixture.h"

namespace {

class DesignFromEditor : public PlanningFixture {
protected:
    void TearDown() override
    {
        // The installed pointer refers to the member keys, which dies with the fixture, so it is
        // taken out first.
        ui::KeyState::install(nullptr);
        PlanningFixture::TearDown();
    }
    ui::FakeKeyState keys;
};

TEST_F(DesignFromEditor, ShiftPrintRunsTheDesignLoopWithTheEditorAsOwner)
{
    QObject *owner = nullptr;
    int calls = 0;
    framework::Targets::instance().registerRoutine(QStringLiteral("HygienePrinting.DesignLayouts"),
                                                   [&](const QVariantList &args) {
                                                       ++calls;
                                                       owner = args.value(0).value<QObject *>();
                                                       return QVariant(true);
                                                   });
    ui::KeyState::install(&keys);
    // The key can be added after the install because the form code asks the same object through
    // its address.
    keys.held.insert(Qt::Key_Shift);
    // The editor is never shown; the test only compares its address with the first argument the
    // routine received.
    QWidget editor;
    PlanForms::openPrint(&editor, 0, 1, 4);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(owner, &editor);
}

}  // namespace
