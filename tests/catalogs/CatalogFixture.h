/*
 * Gives a test its own small installation and the means to drive a form in it. SetUp installs the
 * fakes as process-wide services, then fills the program's globals, and makes the database last
 * because that needs both; TearDown deletes the windows first and takes the rest away after them.
 * Between the two, a test writes and reads the database with exec(), value() and count(), acts as
 * the user with type(), search() and answerNext(), and checks the message boxes through boxes()
 * and messageNumbers(). The services keep pointers to members of the fixture, so a derived SetUp
 * must call this one first and a derived TearDown must call this one last.
 */
#pragma once

// A sandbox for the catalogue forms: Windows, program, database and log
// folders in a temporary folder, a fixed clock, a language database whose
// messages read "MSG<n> [<VAR>]" and whose texts read "T<n>", a new data
// database made from the schema description, and a clean set of hand-over
// values. Message boxes go through the scripted service of the test main.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "catalogs/CatalogueForm.h"
#include "data/DBTOOLS.h"
#include "data/DataInitialize.h"
#include "data/DataSchema.h"
#include "framework/HandOver.h"
#include "platform/db/Engine.h"
#include "platform/db/JetRewriter.h"
#include "platform/db/SqliteBackend.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/ui/HiddenControls.h"
#include "platform/vb/Dates.h"
#include "platform/win/Environment.h"
#include "platform/win/PrivateProfile.h"
#include "tests/support/LanguageDb.h"
#include "tests/support/TestSupport.h"
#include "util/Global.h"
#include "util/LanguageBas.h"
#include "util/ProjektDefaultsCLS.h"
#include "util/ShellServices.h"
#include "util/VBToolsGlobals.h"

// Googletest finds this overload by the argument's type and uses it when a comparison of QString
// values fails. The quotes make an empty text and blanks at the ends visible.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

class CatalogFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT here leaves SetUp at once; googletest then skips the test's body but
        // still runs TearDown.
        ASSERT_TRUE(tmp.isValid());
        for (const char *sub : {"config", "prog", "db", "home", "state", "sym", "prod"})
            QDir(tmp.path()).mkpath(QLatin1String(sub));
        env.windowsDir = path("config/");
        env.programDir = path("prog/");
        env.variables.insert("HOME", path("home"));
        env.variables.insert("XDG_STATE_HOME", path("state"));
        win::Environment::install(&env);
        clock.current = QDateTime(QDate(2026, 5, 4), QTime(12, 0, 1));
        win::Clock::install(&clock);
        // The lambda reads clock.current at each call, so a test moves the time by changing that
        // member. It holds this, which is why TearDown clears the source before the fixture is
        // gone.
        vb::setClockSource([this] { return clock.current; });
        shell.setFolder(1, path("db/"));
        shell.setFolder(15, path("prod/"));
        shell.setFolder(17, path("sym/"));
        util::ShellServices::install(&shell);
        win::PrivateProfile::clearCache();
        GLOBAL::ReleaseAll();
        // The language file has to be written before InitLanguage opens it in the prog folder.
        makeLanguageDb();
        LanguageBas::InitLanguage(6000, QString(), QString(), path("prog/"), true);
        VBTools::InitGlobalValues(400);
        VBTools::SetGlobalValue(VBTools::GVEdition, vb::Variant(30));
        VBTools::SetGlobalValue(VBTools::GVBearbeiten, vb::Variant(true));
        GLOBAL::ProjektDefaults().UserCanDel = true;
        GLOBAL::ProjektDefaults().UserCanNew = true;
        GLOBAL::ProjektDefaults().UserCanModify = true;
        DBTOOLS::InitTabRegistry(400);
        DataInitialize::InitTabellen();
        framework::ResetHandOver();
        // The rewriter is process-wide. The one found here is kept so that TearDown can put it
        // back.
        previousRewriter = db::statementRewriter();
        db::setStatementRewriter(db::rewriteJetStatement);
        DBTOOLS::SetServerDefinition(ServerDefinition());
        DataSchema::Description d;
        QString error;
        ASSERT_TRUE(DataSchema::Load(QStringLiteral(MERAVO_CATALOG_SCHEMA), d, error)) << error.toStdString();
        ASSERT_TRUE(DataSchema::CreateDatabaseFile(path("db/Meravo.mdb"), d, {}, true))
            << DataSchema::LastError().toStdString();
        // Cleared as the last step, so that boxes() starts a test empty whatever the set-up itself
        // may have shown.
        testsupport::messages().clear();
    }

    void TearDown() override
    {
        // Deleting an editor also deletes the look-ups it owns, which may stand later in this
        // list. The QPointer of such a form has turned null by then, and deleting null does
        // nothing; plain pointers would be deleted twice. This runs before the database is closed
        // and the services are removed, so the forms go while both are still there.
        QList<QPointer<QWidget>> windows;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<CatalogueForm *>(w) || w->objectName().startsWith(QLatin1String("Planung")) ||
                w->objectName() == QLatin1String("PLANHand"))
                windows.append(w);
        }
        for (const QPointer<QWidget> &w : windows)
            delete w.data();
        DBTOOLS::CloseDB();
        db::setStatementRewriter(previousRewriter);
        DBTOOLS::SetServerDefinition(ServerDefinition());
        LanguageBas::CloseLanguageDB();
        GLOBAL::ReleaseAll();
        framework::ResetHandOver();
        vb::setClockSource(nullptr);
        util::ShellServices::install(nullptr);
        win::Clock::install(nullptr);
        win::Environment::install(nullptr);
        win::PrivateProfile::clearCache();
    }

    QString path(const QString &relative) const { return tmp.path() + QLatin1Char('/') + relative; }

    static void exec(const QString &sql)
    {
        // A failed ASSERT returns from exec() only: the test is marked as failed but runs on. The
        // macro needs a void function, so this helper cannot return a result.
        ASSERT_TRUE(DBTOOLS::ExecSQL(sql, 0, false, true)) << sql.toStdString() << ": "
                                                          << DBTOOLS::GetLastErrorText().toStdString();
    }
    static QString value(const QString &sql)
    {
        DBTOOLS::RecordsetPtr rs;
        if (!DBTOOLS::OpenRS(rs, sql, db::dbOpenSnapshot, 0, true) || !rs || rs->recordCount() == 0)
            return QStringLiteral("<none>");
        return DBTOOLS::NoNull(rs->value(0)).toString();
    }
    static int count(const QString &sql) { return value(sql).toInt(); }

    static const QList<ui::ScriptedMessageService::Shown> &boxes() { return testsupport::messages().shown(); }
    static QStringList messageNumbers()
    {
        QStringList numbers;
        // "MSG2100 [Station]" is cut at the first blank to "MSG2100" and then to "2100". A box
        // whose text does not begin with MSG is listed with its whole text.
        for (const auto &b : boxes())
            numbers << (b.text.startsWith(QLatin1String("MSG")) ? b.text.section(QLatin1Char(' '), 0, 0).mid(3) : b.text);
        return numbers;
    }
    static void answerNext(int answer) { testsupport::messages().answerNext(answer); }

    // Types into a line edit as the user does (marks the form changed).
    static void type(QLineEdit *box, const QString &text)
    {
        // QLineEdit sends textEdited for a user's input but not for setText(), and the forms
        // notice a change by that signal, so it is sent by hand.
        box->setText(text);
        emit box->textEdited(text);
    }

    // Shows the form as the active window and clicks Neu.
    static void showAndClickNew(CatalogueForm *form)
    {
        form->show();
        QApplication::setActiveWindow(form);
        QTest::mouseClick(form->BMAccept, Qt::LeftButton);
    }

    // Searches by typing the criterion into a column of SuchTab.
    static void search(CatalogueForm *form, int column, const QString &text)
    {
        // The signal carries the cell but not the text, so the text has to be in the cell before
        // it is sent.
        form->SuchTab->setCellText(column, 1, text);
        emit form->SuchTab->editModeChanged(column, 1, 0, true);
    }

    // A plan editor stand-in with its hidden TabCallBack button.
    struct FakeEditor {
        QWidget *window = nullptr;
        int pulses = 0;
        QString received;
        int receivedCode = 0;
    };
    // The returned pointer owns the record of what was received, not the window: a test deletes
    // the window itself, or TearDown does by its object name. The button writes through a plain
    // pointer to the record, so keep the result for as long as the window can be pulsed.
    std::unique_ptr<FakeEditor> makeEditor(const QString &name)
    {
        auto editor = std::make_unique<FakeEditor>();
        editor->window = new QWidget;
        editor->window->setObjectName(name);
        auto *button = new ui::HiddenOptionButton(editor->window, QStringLiteral("TabCallBack"));
        FakeEditor *e = editor.get();
        button->onClick(editor->window, [e] {
            ++e->pulses;
            // Copied during the pulse, because the form sets the caller code back to 0 once it has
            // handed back.
            e->received = framework::HandOver().TabCallBackText;
            e->receivedCode = framework::HandOver().TabCallBackCode;
        });
        return editor;
    }

    // These four are lent to the global services by pointer or by path. TearDown takes them out
    // again before the members are destroyed.
    QTemporaryDir tmp;
    win::FakeEnvironment env;
    win::FakeClock clock;
    util::ShellServices shell;

private:
    db::StatementRewriter previousRewriter;

    void makeLanguageDb()
    {
        QList<testsupport::LanguageText> texts;
        for (int n : {1, 4, 6, 29, 48, 51, 58, 60, 216, 217, 270, 679, 1153, 1842})
            texts.append({n, QStringLiteral("T%1").arg(n)});
        // The cancel button's own caption, so that its access key is there.
        texts.append({7, QStringLiteral("A&bbrechen")});
        QList<testsupport::LanguageMessage> list;
        // A message that a test expects as "MSG<n>" needs its number in this list. The two
        // questions among them, 22020 and 2595, get the other kind number.
        for (int n : {540, 2100, 2595, 5010, 5600, 5601, 8000, 8001, 8002, 8005, 8021, 8022, 8023, 8024, 8025, 8026, 8040, 8041, 8042, 8043, 8044, 8045, 22002, 22020, 22030, 22040, 22050, 22150, 9402, 9541})
            list.append({n, n == 22020 || n == 2595 ? 2 : 3, QStringLiteral("MSG%1 [<VAR>]").arg(n)});
        testsupport::writeLanguageDb(path("prog/language.mdb"), texts, list);
    }
};
