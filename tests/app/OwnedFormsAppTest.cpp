// The forms the main window's commands open, on the demo installation: each
// is owned by the main window as the window manager sees it, the main window
// takes no input while one is open, its close request ends nothing, and the
// end of the session asks every window with unsaved work. A plan editor's
// close asks each look-up window it opened.

#include "tests/app/DemoAppFixture.h"

#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QWindow>

#include "catalogs/CatalogueForm.h"
#include "planning/PLANHand.h"
#include "planning/PlanEditor.h"
#include "planning/PlanungAW.h"
#include "platform/ui/ExitService.h"

namespace {

using shell::CommandSource;

class OwnedFormsApp : public DemoAppFixture {
protected:
    QStringList shownTexts() const
    {
        QStringList texts;
        for (const auto &box : testsupport::messages().shown())
            texts << box.text;
        return texts;
    }

    // Closes every form but the main window, deleting them as the event loop would.
    void closeAllForms()
    {
        closeForms();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
};

TEST_F(OwnedFormsApp, EveryCommandFormIsADialogWindowOwnedByTheMainWindow)
{
    struct Case {
        CommandSource source;
        int index;
    };
    using S = CommandSource;
    // Every command whose form keeps the main window disabled; the layout
    // designer runs modal in place.
    const Case cases[] = {
        {S::Datei, 30},      {S::Datei, 31},      {S::Datei, 40},      {S::Datei, 45},      {S::Datei, 50},
        {S::Datei, 79},      {S::Datei, 80},      {S::Bearbeiten, 10}, {S::Bearbeiten, 15}, {S::Bearbeiten, 16},
        {S::Bearbeiten, 17}, {S::Bearbeiten, 20}, {S::Bearbeiten, 40}, {S::Bearbeiten, 46}, {S::Bearbeiten, 50},
        {S::Bearbeiten, 60}, {S::Kataloge, 1},    {S::Kataloge, 5},    {S::Kataloge, 20},   {S::Kataloge, 50},
        {S::Kataloge, 60},   {S::Kataloge, 70},   {S::Kataloge, 80},   {S::Kataloge, 90},   {S::Extras, 20},
        {S::Extras, 23},     {S::Extras, 25},     {S::Extras, 31},     {S::Extras, 40},     {S::Extras, 50},
        {S::Extras, 60},
    };
    ASSERT_TRUE(mainWindow->isVisible());
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(int(c.source)).arg(c.index).toStdString());
        QAction *command = mainWindow->action(c.source, c.index);
        ASSERT_NE(command, nullptr);
        const QSet<QWidget *> before = shownWindows();
        command->trigger();
        QApplication::processEvents();
        const QSet<QWidget *> opened = shownWindows() - before;
        ASSERT_EQ(opened.size(), 1) << shownTexts().join(QLatin1Char('|')).toStdString();
        QWidget *form = *opened.cbegin();
        EXPECT_EQ(form->windowType(), Qt::Dialog) << form->objectName().toStdString();
        ASSERT_NE(form->windowHandle(), nullptr);
        EXPECT_EQ(form->windowHandle()->transientParent(), mainWindow->windowHandle())
            << form->objectName().toStdString();
        EXPECT_FALSE(mainWindow->isWindowEnabled());
        closeAllForms();
        EXPECT_TRUE(mainWindow->isWindowEnabled()) << form->objectName().toStdString();
    }

    // A dialog without owner shown while a form is open (a chooser, a
    // message) is owned by the main window too.
    mainWindow->action(CommandSource::Kataloge, 5)->trigger();
    QApplication::processEvents();
    QDialog chooser;
    chooser.show();
    ASSERT_NE(chooser.windowHandle(), nullptr);
    EXPECT_EQ(chooser.windowHandle()->transientParent(), mainWindow->windowHandle());
}

TEST_F(OwnedFormsApp, WhileAFormIsOpenTheMainWindowTakesNoInputAndItsCloseRequestEndsNothing)
{
    QPointer<CatalogueForm> areas = areasWithTypedRecord();
    ASSERT_TRUE(areas);
    ASSERT_EQ(areas->state(), 1);
    EXPECT_TRUE(areas->isEnabled());
    testsupport::exitRequests().reset();

    // A click on the main window brings the form forward.
    mainWindow->activateWindow();
    ASSERT_TRUE(activeBecomes(mainWindow.get()));
    QTest::mouseClick(mainWindow->centralWidget(), Qt::LeftButton);
    EXPECT_TRUE(activeBecomes(areas));

    // Its keys open no menu.
    mainWindow->activateWindow();
    ASSERT_TRUE(activeBecomes(mainWindow.get()));
    QTest::keyClick(mainWindow.get(), Qt::Key_K, Qt::AltModifier);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(mainWindow->menuBar()->activeAction(), nullptr);

    // Its close request (close box, Alt+F4, the window manager) asks
    // nothing and ends nothing; the form comes forward with its text.
    EXPECT_FALSE(mainWindow->close());
    QApplication::processEvents();
    EXPECT_FALSE(testsupport::exitRequests().requested());
    EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(areas);
    EXPECT_TRUE(areas->isVisible());
    EXPECT_EQ(areas->Bezeich->text(), QStringLiteral("Station 9 Geriatrie"));
    EXPECT_TRUE(activeBecomes(areas));

    testsupport::messages().answerNext(ui::AnswerNo);
    EXPECT_TRUE(areas->close());
}

TEST_F(OwnedFormsApp, TheSessionsEndAsksEveryWindowWithUnsavedWorkAndCancelKeepsTheProgram)
{
    QPointer<CatalogueForm> areas = areasWithTypedRecord();
    ASSERT_TRUE(areas);
    ASSERT_EQ(areas->state(), 1);
    testsupport::exitRequests().reset();

    testsupport::messages().answerNext(ui::AnswerCancel);
    EXPECT_FALSE(mainWindow->confirmProgramEnd());
    EXPECT_EQ(shownTexts(), QStringList{question(areas)});
    ASSERT_TRUE(areas);
    EXPECT_TRUE(areas->isVisible());
    EXPECT_EQ(areas->Bezeich->text(), QStringLiteral("Station 9 Geriatrie"));
    EXPECT_FALSE(testsupport::exitRequests().requested());

    testsupport::messages().clear();
    testsupport::messages().answerNext(ui::AnswerNo);
    EXPECT_TRUE(mainWindow->confirmProgramEnd());
    EXPECT_EQ(shownTexts(), QStringList{question(areas)});
}

// The look-up windows an editor opened: each with a new or changed record
// asks in turn when the editor closes, and Cancel at any keeps them all.
TEST_F(OwnedFormsApp, ClosingAnEditorAsksEachLookUpWindowItOpened)
{
    struct Case {
        const char *name;
        std::function<void(MainMenu &)> open;
        std::function<QList<CatalogueForm *>(QWidget *editor)> lookUps;
    };
    const auto typed = [](CatalogueForm *form, const QString &text) {
        if (form->state() != 1)
            form->BMAccept->click();
        QTest::keyClicks(form->Bezeich, text);
        return form;
    };
    const auto standardText = [typed](QWidget *) {
        CatalogueForm *text = shownForm<CatalogueForm>(QStringLiteral("STDText"));
        return text ? QList<CatalogueForm *>{typed(text, QStringLiteral("Hautschutz Standard"))}
                    : QList<CatalogueForm *>{};
    };
    const Case cases[] = {
        {"skin protection, Standardtext",
         [](MainMenu &w) { w.action(CommandSource::Bearbeiten, 20)->trigger(); },
         [standardText](QWidget *editor) {
             static_cast<PLANHand *>(editor)->BMStandardtextClick();
             QApplication::processEvents();
             return standardText(editor);
         }},
        {"leaflets, Standardtext",
         [](MainMenu &w) { w.action(CommandSource::Bearbeiten, 15)->trigger(); },
         [standardText](QWidget *editor) {
             static_cast<PlanungAW *>(editor)->BMStandardtextClick();
             QApplication::processEvents();
             return standardText(editor);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QSet<QWidget *> before = shownWindows();
        c.open(*mainWindow);
        QApplication::processEvents();
        const QSet<QWidget *> opened = shownWindows() - before;
        ASSERT_EQ(opened.size(), 1);
        QPointer<QWidget> editor = *opened.cbegin();
        const QList<CatalogueForm *> found = c.lookUps(editor);
        const QList<QPointer<CatalogueForm>> lookUps(found.cbegin(), found.cend());
        ASSERT_FALSE(lookUps.isEmpty());
        QStringList texts;
        QStringList questions;
        for (const QPointer<CatalogueForm> &f : lookUps) {
            ASSERT_EQ(f->state(), 1);
            ASSERT_EQ(f->parentWidget(), editor.data());
            texts << f->Bezeich->text();
            questions << question(f);
        }
        // The editor's own line, if it asks, is discarded; Cancel at the
        // last look-up keeps every window open with its text.
        auto *planEditor = qobject_cast<PlanEditor *>(editor.data());
        ASSERT_NE(planEditor, nullptr);
        if (planEditor->FormShowMode->Value() == 1) {
            questions.prepend(question(editor));
            testsupport::messages().answerNext(ui::AnswerNo);
        }
        for (int i = 0; i + 1 < lookUps.size(); ++i)
            testsupport::messages().answerNext(ui::AnswerNo);
        testsupport::messages().answerNext(ui::AnswerCancel);
        EXPECT_FALSE(editor->close());
        QApplication::processEvents();
        EXPECT_EQ(shownTexts(), questions);
        ASSERT_TRUE(editor);
        EXPECT_TRUE(editor->isVisible());
        for (int i = 0; i < lookUps.size(); ++i) {
            ASSERT_TRUE(lookUps[i]);
            EXPECT_TRUE(lookUps[i]->isVisible());
            EXPECT_EQ(lookUps[i]->Bezeich->text(), texts[i]);
        }
        testsupport::messages().clear();
        for (int i = 0; i < questions.size(); ++i)
            testsupport::messages().answerNext(ui::AnswerNo);
        EXPECT_TRUE(editor->close());
        closeAllForms();
        testsupport::messages().clear();
    }
}

}  // namespace
