// The close box of a plan editor on the demo installation, with a catalogue
// form it opened as look-up: each window with unsaved work asks once, and
// Cancel at any of them keeps all of them open.

#include "tests/app/DemoAppFixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "catalogs/CatalogueForm.h"
#include "planning/Planung.h"
#include "platform/grid/KeyCodes.h"
#include "platform/grid/SpreadGrid.h"

namespace {

using shell::CommandSource;

class CloseQuestionApp : public DemoAppFixture {
protected:
    QStringList shownTexts() const
    {
        QStringList texts;
        for (const auto &box : testsupport::messages().shown())
            texts << box.text;
        return texts;
    }
};

TEST_F(CloseQuestionApp, ThePlanEditorAsksForTheLookUpItOpenedBeforeItCloses)
{
    QAction *command = mainWindow->action(CommandSource::Bearbeiten, 10);
    ASSERT_NE(command, nullptr);
    command->trigger();
    QApplication::processEvents();
    QPointer<Planung> editor = shownForm<Planung>();
    ASSERT_TRUE(editor);
    // A new line, and Insert in its area grid opens the areas as look-up.
    editor->BMAccept->click();
    editor->Listtab->SetActiveCell(2, 1);
    int key = grid::vk::Insert;
    editor->GridKeyDown(editor->Listtab, key, 0);
    QApplication::processEvents();
    QPointer<CatalogueForm> areas = shownForm<CatalogueForm>(QStringLiteral("Bereiche"));
    ASSERT_TRUE(areas);
    areas->BMAccept->click();
    QTest::keyClicks(areas->Bezeich, QStringLiteral("Station 9 Geriatrie"));
    ASSERT_EQ(areas->state(), 1);
    const qint32 areasBefore = DBTOOLS::CountRecords(15, vb::Variant(), true).value();
    const QStringList questions = {LanguageBas::GetMsgTextVar(2595, editor->windowTitle()),
                                   LanguageBas::GetMsgTextVar(2595, areas->windowTitle())};

    // The editor's line discarded, the areas kept: both stay open.
    testsupport::messages().answerNext(ui::AnswerNo);
    testsupport::messages().answerNext(ui::AnswerCancel);
    EXPECT_FALSE(editor->close());
    EXPECT_EQ(shownTexts(), questions);
    ASSERT_TRUE(editor && areas);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(editor->IsNewLine());
    EXPECT_TRUE(areas->isVisible());
    EXPECT_EQ(areas->Bezeich->text(), QStringLiteral("Station 9 Geriatrie"));

    // Both discarded: both close, each asked once more.
    testsupport::messages().clear();
    testsupport::messages().answerNext(ui::AnswerNo);
    testsupport::messages().answerNext(ui::AnswerNo);
    EXPECT_TRUE(editor->close());
    QApplication::processEvents();
    EXPECT_EQ(shownTexts(), questions);
    EXPECT_TRUE(areas.isNull() || !areas->isVisible());
    const DBTOOLS::RowCount areasAfter = DBTOOLS::CountRecords(15, vb::Variant(), true);
    ASSERT_TRUE(areasAfter.known());
    EXPECT_EQ(areasAfter.value(), areasBefore);
}

}  // namespace
