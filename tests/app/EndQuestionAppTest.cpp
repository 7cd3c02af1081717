// Every way the program ends asks every window with unsaved work, on the
// demo installation: "Beenden", "Ende", any other end of the program and the
// desktop session's end; Cancel keeps the program with the typed text. An end
// because the server database can't be reached asks nothing. A
// tool form leaves the main window disabled while another form holds it, an
// agreed session end counts only for the close it brings, and a click on the
// main window brings back a minimized form that holds it.

#include "tests/app/DemoAppFixture.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <cstdio>
#include <functional>

#include "data/DBTOOLSState.h"
#include "html/HTMLLayouter.h"
#include "planning/Reihenfolge.h"
#include "platform/db/FakeEngine.h"
#include "platform/grid/KeyCodes.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/report/Designer.h"
#include "platform/ui/ExitService.h"
#include "platform/ui/HiddenControls.h"
#include "shell/DataInitializeStart.h"
#include "shell/System.h"
#include "shell/UserInst.h"
#include "shell/UserPass.h"
#include "util/VBTools.h"

namespace {

using shell::CommandSource;

// The desktop session's end as commitData sees it.
struct ScriptedSessionEnd : MainMenu::SessionEnd {
    bool allowsInteraction() override { return true; }
    void release() override { released = true; }
    void cancel() override { cancelled = true; }
    bool released = false;
    bool cancelled = false;
};

class EndQuestionApp : public DemoAppFixture {
protected:
    static qint32 areaCount()
    {
        const DBTOOLS::RowCount areas = DBTOOLS::CountRecords(15, vb::Variant(), true);
        return areas.known() ? areas.value() : -1;
    }
};

TEST_F(EndQuestionApp, EveryEndOfTheProgramAsksAndCancelKeepsTheProgramWithTheTypedText)
{
    struct Case {
        const char *name;
        std::function<void()> end;
    };
    const Case cases[] = {
        {"Datei -> Beenden", [this] { trigger(CommandSource::Datei, 99); }},
        {"toolbar Ende", [this] { trigger(CommandSource::Toolbar, 14); }},
        {"the end after the INI's question or a failed upgrade", [] { VBTools::EndProgram(); }},
    };
    QPointer<CatalogueForm> areas = areasWithTypedRecord();
    ASSERT_TRUE(areas);
    ASSERT_EQ(areas->state(), 1);
    const qint32 before = areaCount();
    // The main window left enabled while the form has typed text.
    mainWindow->setWindowEnabled(true);
    testsupport::exitRequests().reset();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::messages().clear();
        testsupport::messages().answerNext(ui::AnswerCancel);
        c.end();
        EXPECT_EQ(shownTexts(), QStringList{question(areas)});
        EXPECT_FALSE(testsupport::exitRequests().requested());
        ASSERT_TRUE(areas);
        EXPECT_TRUE(areas->isVisible());
        EXPECT_EQ(areas->state(), 1);
        EXPECT_EQ(areas->Bezeich->text(), QStringLiteral("Station 9 Geriatrie"));
        EXPECT_TRUE(mainWindow->isWindowEnabled());
    }

    // Discarded, the program ends; nothing was saved.
    testsupport::messages().clear();
    testsupport::messages().answerNext(ui::AnswerNo);
    trigger(CommandSource::Datei, 99);
    EXPECT_EQ(shownTexts(), QStringList{question(areas)});
    EXPECT_TRUE(testsupport::exitRequests().requested());
    EXPECT_EQ(testsupport::exitRequests().code(), 0);
    EXPECT_EQ(areaCount(), before);
    testsupport::messages().answerNext(ui::AnswerNo);
    EXPECT_TRUE(areas->close());
}

// On a server installation the direct connection starts afresh after each
// transaction. When the server can't be reached for it, message 2383 says the
// program ends, and it does: no window is asked to save into a database out
// of reach, and what the transaction did is reported as done.
TEST_F(EndQuestionApp, AServerOutOfReachAfterATransactionEndsTheProgramWithoutAsking)
{
    constexpr int direct = db::dbSQLPassThrough;
    struct Case {
        const char *name;
        // Ends a transaction on the direct connection; its result.
        std::function<bool()> run;
        const char *ending;
    };
    const Case cases[] = {
        {"a commit",
         [] {
             DBTOOLS::Transaction transaction(direct, false);
             return transaction.started() && transaction.commit();
         },
         "commitTrans"},
        {"a rollback", [] { return DBTOOLS::DBBeginTrans(direct, false) && DBTOOLS::DBRollback(direct, false); },
         "rollback"},
    };
    QPointer<CatalogueForm> areas = areasWithTypedRecord();
    ASSERT_TRUE(areas);
    ASSERT_EQ(areas->state(), 1);
    const qint32 before = areaCount();

    // Message 2383 whatever the server's reason.
    const QStringList lostConnection =
        LanguageBas::GetMsgTextVar(2383, QStringLiteral("\x01"), QStringLiteral("\x01")).split(QStringLiteral("\x01"));
    ASSERT_EQ(lostConnection.size(), 3);

    // The server installation's direct workspace; its server refuses every
    // new connection.
    db::FakeEngine server;
    DBTOOLS::detail::state().odbcWorkspace =
        server.createWorkspace(QStringLiteral("NewODBCWorkspace"), QString(), QString(), db::dbUseODBC);
    DBTOOLS::SetServerType(ServerType::MSSQL);
    auto restore = qScopeGuard([] {
        DBTOOLS::SetServerType(ServerType::Jet);
        DBTOOLS::detail::state().odbcWorkspace = nullptr;
    });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::messages().clear();
        testsupport::exitRequests().reset();
        server.clearCalls();
        server.failNext(QStringLiteral("openConnection"),
                        {db::DbError{db::err::OdbcCallFailed, QStringLiteral("Verbindung abgelehnt"), QStringLiteral("ODBC")}});

        EXPECT_TRUE(c.run());
        QStringList steps;
        for (const db::FakeCall &call : server.calls())
            steps << call.operation;
        // Ended once, never undone: no roll-back after the commit.
        EXPECT_EQ(steps, (QStringList{QStringLiteral("beginTrans"), QString::fromUtf8(c.ending),
                                      QStringLiteral("openConnection")}));
        const QStringList shown = shownTexts();
        ASSERT_EQ(shown.size(), 1) << shown.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(shown.first().startsWith(lostConnection.first()) && shown.first().endsWith(lostConnection.last()))
            << shown.first().toStdString();
        EXPECT_TRUE(testsupport::exitRequests().requested());
        // A failed end, for a session script or wrapper to see.
        EXPECT_NE(testsupport::exitRequests().code(), 0);
        // The form was neither asked nor saved.
        ASSERT_TRUE(areas);
        EXPECT_EQ(areas->state(), 1);
        EXPECT_EQ(areas->Bezeich->text(), QStringLiteral("Station 9 Geriatrie"));
    }
    restore.dismiss();
    DBTOOLS::SetServerType(ServerType::Jet);
    DBTOOLS::detail::state().odbcWorkspace = nullptr;
    EXPECT_EQ(areaCount(), before);
    testsupport::messages().answerNext(ui::AnswerNo);
    EXPECT_TRUE(areas->close());
}

// The data database removed, renamed or replaced by another file while the
// program has it open: the save is refused, message 2384 names the file and
// the program ends with status 1, asking nothing. Nothing reaches the file
// now at the path, and once the program has closed its connection no log of
// the old file is left there: a backup put there opens with its own rows only.
TEST_F(EndQuestionApp, ASaveIntoADataDatabaseGoneFromItsPathEndsTheProgramWithoutAsking)
{
    const QString data = DBTOOLS::CurrentDB()->name();
    const QString file = QFileInfo(data).absoluteFilePath();
    const QString backup = path(QStringLiteral("backup.mdb"));
    const qint32 backupAreas = areaCount();
    // The administrator's backup, taken while the file was closed.
    DBTOOLS::CloseDB();
    ASSERT_TRUE(QFile::copy(data, backup));
    ASSERT_TRUE(DataInitialize::ReopenCurrentDataDatabase());
    const auto move = [](const QString &from, const QString &to) {
        return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
    };
    struct Way {
        const char *name;
        std::function<bool()> apply;
        bool replaced;  // another file is at the path afterwards
    };
    const Way ways[] = {
        {"removed", [&] { return QFile::remove(data); }, false},
        {"renamed", [&] { return move(data, data + QStringLiteral(".alt")); }, false},
        {"replaced by a copy moved into place",
         [&] { return QFile::copy(backup, data + QStringLiteral(".neu")) && move(data + QStringLiteral(".neu"), data); },
         true},
        {"removed, then a copy put in its place", [&] { return QFile::remove(data) && QFile::copy(backup, data); },
         true},
    };
    const auto bytesOf = [](const QString &name) {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        testsupport::messages().clear();
        testsupport::exitRequests().reset();
        QPointer<CatalogueForm> areas = areasWithTypedRecord();
        ASSERT_TRUE(areas);
        ASSERT_TRUE(way.apply());
        const QByteArray atPath = bytesOf(data);

        areas->BMAccept->click();
        QApplication::processEvents();
        const QStringList shown = shownTexts();
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_EQ(shown.first(), LanguageBas::GetMsgTextVar(2384, file, QStringLiteral("–")));
        // What the form tells after it (here, where the end is only recorded)
        // is the file gone, never a rule of the data.
        for (const QString &text : shown.mid(1))
            EXPECT_TRUE(text.contains(file) && text.contains(QStringLiteral(" (Fehler %1)").arg(db::err::FileNotFound)))
                << text.toStdString();
        EXPECT_TRUE(testsupport::exitRequests().requested());
        EXPECT_EQ(testsupport::exitRequests().code(), VBTools::DatabaseGoneStatus);
        testsupport::messages().answerNext(ui::AnswerNo);
        closeForms();

        // The end closes the database.
        DBTOOLS::CloseDB();
        EXPECT_EQ(bytesOf(data), atPath);
        EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("-wal")));
        EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("-shm")));
        if (!way.replaced) {
            EXPECT_FALSE(QFileInfo::exists(data));
            ASSERT_TRUE(QFile::copy(backup, data));
        }
        ASSERT_TRUE(DataInitialize::ReopenCurrentDataDatabase());
        EXPECT_EQ(areaCount(), backupAreas);
        QFile::remove(data + QStringLiteral(".alt"));
    }
}

TEST_F(EndQuestionApp, AToolFormLeavesTheMainWindowDisabledWhileAnotherFormHoldsIt)
{
    struct Case {
        const char *name;
        const char *tool;
        // The tool form opens before the catalogue form, or while it is open.
        bool openedFirst;
        CommandSource source;
        int index;
    };
    const Case cases[] = {
        {"Stationen wechseln", "StatWechsel", true, CommandSource::Extras, 5},
        {"Häufigkeiten löschen from Wartung", "Loeschen", false, CommandSource::Pro, 50},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::messages().clear();
        testsupport::exitRequests().reset();
        if (c.openedFirst)
            trigger(c.source, c.index);
        QPointer<CatalogueForm> areas = areasWithTypedRecord();
        ASSERT_TRUE(areas);
        if (!c.openedFirst)
            trigger(c.source, c.index);
        QPointer<QWidget> tool = framework::Targets::instance().find(QString::fromUtf8(c.tool));
        ASSERT_TRUE(tool);
        ASSERT_TRUE(tool->isVisible());

        EXPECT_TRUE(tool->close());
        QApplication::processEvents();
        EXPECT_FALSE(mainWindow->isWindowEnabled());

        // "Beenden" and "Ende" end nothing; the record stays.
        mainWindow->action(CommandSource::Datei, 99)->trigger();
        mainWindow->action(CommandSource::Toolbar, 14)->trigger();
        QApplication::processEvents();
        EXPECT_FALSE(testsupport::exitRequests().requested());
        ASSERT_TRUE(areas);
        EXPECT_TRUE(areas->isVisible());
        EXPECT_EQ(areas->Bezeich->text(), QStringLiteral("Station 9 Geriatrie"));

        // The form that held it enables it when it goes.
        testsupport::messages().answerNext(ui::AnswerNo);
        EXPECT_TRUE(areas->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        EXPECT_TRUE(mainWindow->isWindowEnabled());
        closeForms();
    }
}

// Each form that asks on its own close is asked when the program ends.
TEST_F(EndQuestionApp, TheSessionsEndAsksEveryFormWithACloseQuestion)
{
    struct Case {
        const char *name;
        std::function<QWidget *()> openAndChange;
        std::function<bool(QWidget *)> changed;
    };
    const auto editing = [](auto *form) { return form->FormShowMode->Value() == 1; };
    const Case cases[] = {
        {"Systemeinstellungen",
         [this]() -> QWidget * {
             trigger(CommandSource::Extras, 40);
             auto *form = shownForm<System>();
             if (form)
                 QTest::mouseClick(form->DesInfCHK, Qt::LeftButton);
             return form;
         },
         [editing](QWidget *w) { return editing(static_cast<System *>(w)); }},
        {"Benutzerrechte",
         [this]() -> QWidget * {
             trigger(CommandSource::Extras, 31);
             auto *form = shownForm<UserInst>();
             if (form) {
                 form->BMAccept->click();
                 QTest::keyClicks(form->Namen, QStringLiteral("MEIER"));
             }
             return form;
         },
         [editing](QWidget *w) { return editing(static_cast<UserInst *>(w)); }},
        {"Passwort ändern",
         [this]() -> QWidget * {
             mainWindow->setWindowEnabled(false);
             auto *form = qobject_cast<UserPass *>(
                 framework::Targets::instance().open(QStringLiteral("UserPass"), mainWindow.get()));
             if (form) {
                 QTest::keyClicks(form->OldPass, QStringLiteral("quorta"));
                 QTest::keyClicks(form->NewPass, QStringLiteral("Neu-2026"));
                 QTest::keyClicks(form->ConfirmPass, QStringLiteral("Neu-2026"));
             }
             return form;
         },
         [editing](QWidget *w) { return editing(static_cast<UserPass *>(w)); }},
        {"Reihenfolge Gruppen",
         [this]() -> QWidget * {
             trigger(CommandSource::Bearbeiten, 60);
             auto *form = shownForm<Reihenfolge>();
             if (form) {
                 form->SortTab->SetActiveCell(1, 1);
                 int key = grid::vk::Down;
                 emit form->SortTab->keyDown(key, 2);
             }
             return form;
         },
         [editing](QWidget *w) { return editing(static_cast<Reihenfolge *>(w)); }},
        {"HTML Layout",
         [this]() -> QWidget * {
             trigger(CommandSource::Datei, 79);
             auto *form = shownForm<HTMLLayouter>();
             if (form)
                 QTest::keyClicks(form->BeschrTXT, QStringLiteral(" Stand 2026"));
             return form;
         },
         [editing](QWidget *w) { return editing(static_cast<HTMLLayouter *>(w)); }},
        {"Druck Layout",
         [this]() -> QWidget * {
             const QStringList layouts = QDir(layoutFolder()).entryList({QStringLiteral("*.lst")}, QDir::Files);
             if (layouts.isEmpty())
                 return nullptr;
             // Shown as the layout command shows it, without its modal loop.
             auto *form = new report::Designer(mainWindow.get(), QStringLiteral("Meravo"),
                                               QDir(layoutFolder()).filePath(layouts.first()), {}, {});
             form->setAttribute(Qt::WA_DeleteOnClose);
             form->show();
             form->select(0);
             form->Rahmen->click();
             return form;
         },
         [](QWidget *w) { return static_cast<report::Designer *>(w)->changed(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::messages().clear();
        QPointer<QWidget> form = c.openAndChange();
        ASSERT_TRUE(form);
        ASSERT_TRUE(form->isVisible());
        ASSERT_TRUE(c.changed(form));
        testsupport::messages().clear();

        // Cancel: the session's end is cancelled, the form keeps its change.
        ScriptedSessionEnd cancelled;
        testsupport::messages().answerNext(ui::AnswerCancel);
        mainWindow->commitData(cancelled);
        ASSERT_EQ(testsupport::messages().shown().size(), 1);
        EXPECT_EQ(ui::buttonsOf(testsupport::messages().shown().first().style), ui::YesNoCancel);
        EXPECT_TRUE(cancelled.cancelled);
        ASSERT_TRUE(form);
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(c.changed(form));

        // Discarded: the end goes on.
        testsupport::messages().clear();
        ScriptedSessionEnd agreed;
        testsupport::messages().answerNext(ui::AnswerNo);
        mainWindow->commitData(agreed);
        EXPECT_EQ(testsupport::messages().shown().size(), 1);
        EXPECT_TRUE(agreed.released);
        EXPECT_FALSE(agreed.cancelled);

        // The close right after it asks nothing more.
        testsupport::messages().clear();
        EXPECT_TRUE(form->close());
        EXPECT_TRUE(testsupport::messages().shown().isEmpty());
        closeForms();
        mainWindow->setWindowEnabled(true);
    }
}

// Another program cancels the logout after this one agreed: every question
// comes again, and the main window's close ends nothing while a form holds it.
TEST_F(EndQuestionApp, ALogoutCancelledElsewhereLeavesEveryQuestionInPlace)
{
    for (const bool typedAfter : {true, false}) {
        SCOPED_TRACE(typedAfter ? "typed after the cancelled logout" : "nothing typed after it");
        testsupport::messages().clear();
        testsupport::exitRequests().reset();
        QPointer<CatalogueForm> areas = areasWithTypedRecord();
        ASSERT_TRUE(areas);

        ScriptedSessionEnd end;
        testsupport::messages().answerNext(ui::AnswerNo);
        mainWindow->commitData(end);
        ASSERT_FALSE(end.cancelled);
        ASSERT_EQ(shownTexts(), QStringList{question(areas)});
        // The session's end is cancelled elsewhere: no quit follows.
        QApplication::processEvents();

        QString text = areas->Bezeich->text();
        if (typedAfter) {
            QTest::keyClicks(areas->Bezeich, QStringLiteral(" Nord"));
            text += QStringLiteral(" Nord");
        }
        EXPECT_FALSE(mainWindow->close());
        QApplication::processEvents();
        EXPECT_FALSE(testsupport::exitRequests().requested());

        testsupport::messages().clear();
        testsupport::messages().answerNext(ui::AnswerCancel);
        EXPECT_FALSE(areas->close());
        EXPECT_EQ(shownTexts(), QStringList{question(areas)});
        ASSERT_TRUE(areas);
        EXPECT_TRUE(areas->isVisible());
        EXPECT_EQ(areas->Bezeich->text(), text);

        testsupport::messages().answerNext(ui::AnswerNo);
        EXPECT_TRUE(areas->close());
        closeForms();
    }
}

// A window manager may minimize the form that holds the main window.
TEST_F(EndQuestionApp, TheMainWindowBringsBackAMinimizedFormThatHoldsIt)
{
    struct Case {
        const char *name;
        std::function<void(MainMenu &)> reach;
    };
    const Case cases[] = {
        {"click", [](MainMenu &w) { QTest::mouseClick(w.centralWidget(), Qt::LeftButton); }},
        {"close box", [](MainMenu &w) { w.close(); }},
    };
    QPointer<CatalogueForm> areas = areasWithTypedRecord();
    ASSERT_TRUE(areas);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        areas->setWindowState(areas->windowState() | Qt::WindowMinimized);
        ASSERT_TRUE(areas->isMinimized());
        mainWindow->activateWindow();
        c.reach(*mainWindow);
        QApplication::processEvents();
        EXPECT_FALSE(areas->isMinimized());
        EXPECT_TRUE(activeBecomes(areas));
    }
    testsupport::messages().answerNext(ui::AnswerNo);
    EXPECT_TRUE(areas->close());
}

}  // namespace
