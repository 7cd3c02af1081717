/*
 * Drives the user administration form and the password form through their widgets and then checks
 * three things: the rows stored in the start database, the message boxes shown, and which database
 * is current. While one of these forms is open, the start database takes the place of the data
 * database as the current one; closing gives the data database back. The helpers therefore read
 * through the form's connection when there is one and through a connection of their own otherwise.
 * Message boxes are recorded and answered by a test service: an answer has to be queued before the
 * click or close that raises the question, and resetServices separates one case's boxes from the
 * next. Several tests play another workstation by writing to the same file over a second
 * connection, some of them with shortened timeouts that are put back at the end.
 */
#include "tests/shell/ShellFixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <cstring>
#include <future>
#include <sqlite3.h>
#include <thread>

#include "platform/db/Engine.h"
#include "platform/ui/HiddenControls.h"
#include "shell/Passwords.h"
#include "shell/UserInst.h"
#include "shell/UserPass.h"
#include "tests/shell/holder/DatabaseHolder.h"
#include "util/VBToolsProfile.h"

namespace {

// Started with SUPERVISOR as standard user, so no login dialog; the forms
// then work on the start database of the installation.
class UserFormsTest : public ShellFixture {
protected:
    // The mark in USR_MENU has to be stored before runMain, which reads it to choose the user to
    // start with. The services are reset last, so that a message from the start does not count in
    // a test's own checks.
    void SetUp() override
    {
        ShellFixture::SetUp();
        install(true);
        exec(QStringLiteral("UPDATE MV_USER SET USR_MENU = '1'"));
        ASSERT_TRUE(runMain());
        testsupport::resetServices();
    }
    QString startDb() const { return dbFolder() + QStringLiteral("Meravo.mdb"); }
    // Runs one statement on a connection of its own, closed again on return. Tests also use it
    // with a form open, to play a save from elsewhere. A failing ASSERT leaves only this helper:
    // the failure is recorded, but the calling test goes on.
    void exec(const QString &sql)
    {
        auto d = db::engine().workspace(0)->openDatabase(startDb());
        ASSERT_TRUE(d);
        ASSERT_TRUE(d->execute(sql)) << sql.toStdString();
    }
    // Column values of the users, "NAME|PASSWORD|MENU|SETTING", ordered by name.
    // Read through the form's connection while a form holds the start database.
    QStringList users()
    {
        QStringList out;
        const QString sql =
            QStringLiteral("SELECT USR_NAME, USR_PASSWORD, USR_MENU, USR_SETTING, USR_RECID FROM MV_USER ORDER BY USR_NAME");
        std::unique_ptr<db::Database> own;
        db::Database *d = DBTOOLS::CurrentDB();
        // The suffix tells the two databases apart: "Meravo50.mdb" does not end in "Meravo.mdb",
        // so with the data database current a separate connection is opened. That connection is
        // declared before the recordset and so outlives it.
        if (!d || !d->name().endsWith(QStringLiteral("Meravo.mdb"))) {
            own = db::engine().workspace(0)->openDatabase(startDb());
            d = own.get();
        }
        if (!d)
            return out;
        auto rs = d->openRecordset(sql, db::dbOpenSnapshot);
        for (; rs && !rs->eof(); rs->moveNext()) {
            QStringList c;
            // The fifth value is the record number, which userField returns as field 4. A '|'
            // inside a value would shift the fields behind it.
            for (int i = 0; i < 5; ++i)
                c << rs->value(i).toString();
            out << c.join(QLatin1Char('|'));
        }
        return out;
    }
    QString userField(const QString &name, int field)
    {
        for (const QString &u : users())
            if (u.section(QLatin1Char('|'), 0, 0) == name)
                return u.section(QLatin1Char('|'), field, field);
        return QStringLiteral("<none>");
    }
    qint32 recidOf(const QString &name) { return userField(name, 4).toInt(); }

    // Lets a closing form finish, its deletion included.
    static void settle()
    {
        // processEvents alone does not delete objects waiting on deleteLater when no event loop
        // has returned, so those events are sent explicitly. Repeating the round handles what an
        // earlier round has posted.
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // The form has no parent. Tests that look at it after closing keep it in a QPointer, since it
    // may already be deleted by then.
    UserInst *openInst()
    {
        auto *f = new UserInst(nullptr);
        f->show();
        return f;
    }
    // Needs the form in state 0, where BMAccept starts a new user; in state 1 the same button
    // saves. The helper stops before saving, so the caller can still set rights or change the
    // surroundings before its own click.
    static void newUser(UserInst &f, const QString &name, const QString &p1, const QString &p2)
    {
        f.BMAccept->click();  // state 0: a new user
        EXPECT_EQ(f.FormShowMode->Value(), 1);
        f.Namen->setText(name);
        f.Passwort[0]->setText(p1);
        f.Passwort[1]->setText(p2);
    }
    // A click on the box itself, where a user clicks.
    static void tick(QCheckBox *box)
    {
        // QTest clicks the centre of a widget by default, which on a wide check box can lie beyond
        // the box and its label. Eight pixels from the left at half height lands on the box.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    }
    QString lastText() const
    {
        const auto &shown = testsupport::messages().shown();
        return shown.isEmpty() ? QString() : shown.last().text;
    }
};

TEST_F(UserFormsTest, UserInstHoldsTheStartDatabaseAndGivesItBack)
{
    UserInst *f = openInst();
    EXPECT_TRUE(DBTOOLS::CurrentDB()->exclusive());
    EXPECT_TRUE(DBTOOLS::CurrentDB()->name().endsWith(QStringLiteral("Meravo.mdb")));
    // Set to false by hand, so that the true expected below can only come from closing the form.
    window.enabled = false;
    f->close();
    QApplication::processEvents();
    EXPECT_TRUE(DBTOOLS::CurrentDB()->name().endsWith(QStringLiteral("Meravo50.mdb")));
    EXPECT_FALSE(DBTOOLS::CurrentDB()->exclusive());
    EXPECT_TRUE(window.enabled);
}

TEST_F(UserFormsTest, ANewUserIsSavedWithAHashAndCanBeDeletedAtOnce)
{
    QPointer<UserInst> f = openInst();
    newUser(*f, QStringLiteral("ABCD"), QStringLiteral("neu1"), QStringLiteral("neu1"));
    f->Bearbeiten->setChecked(true);
    f->BMAccept->click();
    EXPECT_EQ(f->FormShowMode->Value(), 0);
    EXPECT_TRUE(testsupport::messages().shown().isEmpty()) << lastText().toStdString();
    const QString hash = userField(QStringLiteral("ABCD"), 1);
    // Typed as "neu1" and verified as "NEU1": the case of a password does not count.
    EXPECT_TRUE(Passwords::Verify(QStringLiteral("NEU1"), hash));
    EXPECT_TRUE(userField(QStringLiteral("ABCD"), 3).contains(QStringLiteral("BEARBEITEN=1")));
    // After the save the form shows the stored user under its new record number. That is what lets
    // BMDel work at once, without picking the user again.
    EXPECT_EQ(f->shownRecid(), recidOf(QStringLiteral("ABCD")));
    ASSERT_TRUE(f->BMDel->isEnabled());
    testsupport::messages().answerNext(ui::AnswerOk);
    f->BMDel->click();
    EXPECT_EQ(userField(QStringLiteral("ABCD"), 0), QStringLiteral("<none>"));
    // Only SUPERVISOR from the installation is left.
    EXPECT_EQ(users().size(), 1);
    f->close();
}

TEST_F(UserFormsTest, EntriesAreCheckedBeforeAnythingIsWritten)
{
    struct Case {
        const char *name;
        const char *user;
        const char *p1;
        const char *p2;
        std::function<QString()> expected;  // the box shown; "" = saved
    };
    // Both helpers return a function, so that one table can mix numbered messages, fixed texts
    // and, with an empty result, the case that saves.
    const auto msg = [](int n) { return [n] { return LanguageBas::GetMsgText(n); }; };
    const auto text = [](const char *t) { return [t] { return QString::fromUtf8(t); }; };
    // The saving case has to stay last: it moves the standard-user mark to SUPER, while the
    // refused cases expect SUPERVISOR to still have it. "supervisor" collides with SUPERVISOR
    // because case is ignored, but "SUPER" is only the beginning of that name and must be
    // accepted.
    const Case cases[] = {
        {"name of three characters", "ABC", "NEU1", "NEU1", msg(6060)},
        {"password breaks the rule", "ABCD", "AAA1", "AAA1", msg(6012)},
        {"password empty", "ABCD", "", "", msg(6012)},
        {"confirmation differs", "ABCD", "NEU1", "NEU2",
         text("Fehler bei Passworteingabe, bitte geben Sie das Passwort erneut ein.")},
        {"name exists in other case", "supervisor", "NEU1", "NEU1", text("Ein User mit diesem Namen existiert bereits.")},
        {"a longer name does not block a shorter one", "SUPER", "NEU1", "NEU1", [] { return QString(); }},
    };
    UserInst *f = openInst();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::resetServices();
        const int before = users().size();
        newUser(*f, QString::fromUtf8(c.user), QString::fromUtf8(c.p1), QString::fromUtf8(c.p2));
        // Ticked in the refused cases too. A save that cleared the other users' marks before
        // checking the entries would show up as SUPERVISOR losing its "1".
        f->StdUser->setChecked(true);
        f->BMAccept->click();
        const QString expected = c.expected();
        if (expected.isEmpty()) {
            EXPECT_EQ(users().size(), before + 1);
        } else {
            EXPECT_EQ(lastText(), expected);
            EXPECT_EQ(users().size(), before);
            EXPECT_EQ(f->FormShowMode->Value(), 1);
            // A refused save leaves the other users' standard mark.
            EXPECT_EQ(userField(QStringLiteral("SUPERVISOR"), 2), QStringLiteral("1"));
            // In state 1 this button drops the entries and leaves the form open. The next newUser
            // relies on the state 0 that follows.
            f->BMEnd->click();  // cancel the new user
            EXPECT_EQ(f->FormShowMode->Value(), 0);
        }
    }
    // The saved standard user took the mark from SUPERVISOR in the same save.
    EXPECT_EQ(userField(QStringLiteral("SUPERVISOR"), 2), QStringLiteral("0"));
    EXPECT_EQ(userField(QStringLiteral("SUPER"), 2), QStringLiteral("1"));
    f->close();
}

TEST_F(UserFormsTest, AShownUserKeepsThePasswordWhenBothBoxesStayEmpty)
{
    exec(QStringLiteral("INSERT INTO MV_USER (USR_NAME, USR_PASSWORD, USR_MENU, USR_SETTING) VALUES ('PFLEGE', '%1', "
                        "'0', '')")
             .arg(Passwords::Hash(QStringLiteral("alt1"))));
    const QString before = userField(QStringLiteral("PFLEGE"), 1);
    UserInst *f = openInst();
    f->ShowUser(recidOf(QStringLiteral("PFLEGE")));
    EXPECT_EQ(f->Namen->text(), QStringLiteral("PFLEGE"));
    EXPECT_FALSE(f->Namen->isEnabled());
    // The boxes stay empty for a stored user, so empty boxes on saving mean "unchanged". For a new
    // user the same empty boxes are refused with 6012.
    EXPECT_TRUE(f->Passwort[0]->text().isEmpty());
    // Changing a right is enough to put the form into state 1; without that the next BMAccept
    // click would start a new user instead of saving this one.
    f->Layout->click();
    EXPECT_EQ(f->FormShowMode->Value(), 1);
    f->BMAccept->click();
    // Compares the stored text itself. Verifying the password would not notice that it had been
    // hashed and written again.
    EXPECT_EQ(userField(QStringLiteral("PFLEGE"), 1), before);
    EXPECT_TRUE(userField(QStringLiteral("PFLEGE"), 3).contains(QStringLiteral("LAYOUT=1")));
    f->close();
}

TEST_F(UserFormsTest, SupervisorCannotBeDeleted)
{
    UserInst *f = openInst();
    f->ShowUser(recidOf(QStringLiteral("SUPERVISOR")));
    // The button is enabled for SUPERVISOR as well; the refusal comes only with the click.
    ASSERT_TRUE(f->BMDel->isEnabled());
    f->BMDel->click();
    EXPECT_EQ(lastText(), QStringLiteral("Der Benutzer SUPERVISOR kann nicht gelöscht werden !"));
    EXPECT_EQ(users().size(), 1);
    f->close();
}

TEST_F(UserFormsTest, WithoutTheSupervisorRightTheFormCloses)
{
    // Taken away before the form is opened, so the form has to notice while opening, say so once
    // and close itself, giving the data database back.
    VBTools::SetGlobalValue(VBTools::GVSupervisor, vb::Variant(false));
    QPointer<UserInst> f = openInst();
    settle();
    EXPECT_TRUE(f.isNull() || !f->isVisible());
    EXPECT_EQ(testsupport::messages().shown().size(), 1);
    EXPECT_TRUE(DBTOOLS::CurrentDB()->name().endsWith(QStringLiteral("Meravo50.mdb")));
}

TEST_F(UserFormsTest, SaveAndDeleteAreRefusedWhenTheRightIsGone)
{
    const QString refusal = QStringLiteral("Der aktuelle Benutzer besitzt nicht das Recht, Benutzer zu verwalten!");
    QPointer<UserInst> f = openInst();
    newUser(*f, QStringLiteral("ABCD"), QStringLiteral("neu1"), QStringLiteral("neu1"));
    f->BMAccept->click();
    // This user is stored while the right is still there, so that the delete further down has
    // something to refuse.
    ASSERT_EQ(userField(QStringLiteral("ABCD"), 0), QStringLiteral("ABCD"));
    const QStringList before = users();

    // The right is taken away while the form is open.
    VBTools::SetGlobalValue(VBTools::GVSupervisor, vb::Variant(false));
    // Starting and filling in a new user still works without the right; it is the save that checks
    // it again.
    newUser(*f, QStringLiteral("EFGH"), QStringLiteral("neu2"), QStringLiteral("neu2"));
    f->BMAccept->click();
    EXPECT_EQ(lastText(), refusal);
    EXPECT_EQ(users(), before) << "no user saved";

    f->BMEnd->click();  // discard the new one
    f->ShowUser(recidOf(QStringLiteral("ABCD")));
    // The refused save has already shown the same text, so lastText alone could be matching the
    // old box. The count proves that the delete raised one of its own.
    const qsizetype shown = testsupport::messages().shown().size();
    f->BMDel->click();  // refused before the question is asked
    ASSERT_GT(testsupport::messages().shown().size(), shown);
    EXPECT_EQ(lastText(), refusal);
    EXPECT_EQ(users(), before) << "no user deleted";
    VBTools::SetGlobalValue(VBTools::GVSupervisor, vb::Variant(true));
    f->close();
}

TEST_F(UserFormsTest, AStartDatabaseHeldElsewhereLeavesTheProgramRunning)
{
    // Both waits are cut short, so that the form gives up on the held file quickly. They are not
    // part of the fixture's objects and are put back at the end for the tests that follow.
    db::setSqliteBusyTimeout(50);
    const int limit = DataInitialize::OtherWorkstationWaitLimit();
    DataInitialize::SetOtherWorkstationWaitLimit(100);
    // Past the wait: "Abbrechen" keeps the data database.
    testsupport::messages().answerNext(ui::AnswerCancel);
    // Another workstation in the middle of a write: an open of its own that
    // waits idle would hold nothing.
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(startDb().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // BEGIN EXCLUSIVE takes the write lock at once, whereas a plain BEGIN would take none until a
    // statement needs it.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    window.enabled = false;
    QPointer<UserInst> f = openInst();
    settle();
    EXPECT_TRUE(f.isNull() || !f->isVisible());
    EXPECT_FALSE(testsupport::exitRequests().requested());
    EXPECT_GE(testsupport::messages().shown().size(), 1);
    // Giving up must leave the program as it was before the form was opened: the data database
    // current and the window enabled again, although the start database was never obtained.
    ASSERT_NE(DBTOOLS::CurrentDB(), nullptr);
    EXPECT_TRUE(DBTOOLS::CurrentDB()->name().endsWith(QStringLiteral("Meravo50.mdb")));
    EXPECT_TRUE(window.enabled);
    EXPECT_EQ(lastText(), LanguageBas::GetMsgTextVar(9452, startDb()));
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    DataInitialize::SetOtherWorkstationWaitLimit(limit);
    db::setSqliteBusyTimeout(db::kSqliteBusyTimeoutMs);
}

// A save that another workstation's write refuses (past the busy timeout)
// says so in German and stores nothing: the typed entries stay and the form
// is still editing, so that Speichern stores them once the write has ended.
TEST_F(UserFormsTest, ASaveRefusedByAnotherWorkstationsWriteKeepsTheTypedEntries)
{
    // The steps are separate functions because the lock has to begin after open and end between
    // typeAndSave and saveAgain. The `told` number is the message of the refused save, and
    // `stored` looks into the database.
    struct Case {
        const char *name;
        std::function<QWidget *()> open;
        std::function<void(QWidget *)> typeAndSave;
        std::function<void(QWidget *)> saveAgain;
        int told;
        std::function<bool()> stored;
    };
    const Case cases[] = {
        {"a new user in Benutzerrechte", [this]() -> QWidget * { return openInst(); },
         [](QWidget *w) {
             auto *f = static_cast<UserInst *>(w);
             newUser(*f, QStringLiteral("ABCD"), QStringLiteral("neu1"), QStringLiteral("neu1"));
             f->BMAccept->click();
             EXPECT_EQ(f->FormShowMode->Value(), 1);
             EXPECT_EQ(f->Namen->text(), QStringLiteral("ABCD"));
             EXPECT_EQ(f->Passwort[0]->text(), QStringLiteral("neu1"));
             EXPECT_TRUE(f->BMAccept->isEnabled());
         },
         [](QWidget *w) { static_cast<UserInst *>(w)->BMAccept->click(); }, 8046,
         [this] { return Passwords::Verify(QStringLiteral("NEU1"), userField(QStringLiteral("ABCD"), 1)); }},
        {"a new password",
         []() -> QWidget * {
             auto *f = new UserPass(nullptr);
             f->show();
             return f;
         },
         [](QWidget *w) {
             auto *f = static_cast<UserPass *>(w);
             // QUORTA is SUPERVISOR's password after the installation, the starting point of the
             // password tests here.
             f->OldPass->setText(QStringLiteral("QUORTA"));
             f->NewPass->setText(QStringLiteral("NEU1"));
             f->ConfirmPass->setText(QStringLiteral("NEU1"));
             // setText stands in for typing, so the form's state is brought up to date by hand.
             // The close box test types with keyClicks and reaches state 1 without this call.
             f->SetFormMode();
             QTest::mouseClick(f->BMAccept, Qt::LeftButton);
             EXPECT_TRUE(f->isVisible());
             EXPECT_EQ(f->NewPass->text(), QStringLiteral("NEU1"));
         },
         [](QWidget *w) { QTest::mouseClick(static_cast<UserPass *>(w)->BMAccept, Qt::LeftButton); }, 8047,
         [this] { return Passwords::Verify(QStringLiteral("NEU1"), userField(QStringLiteral("SUPERVISOR"), 1)); }},
    };
    const int busyTimeout = db::sqliteBusyTimeout();
    db::setSqliteBusyTimeout(200);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::resetServices();
        QPointer<QWidget> f = c.open();
        // Taken only after the form is open, so that the save meets the lock and not the opening.
        // `held` is checked because without the lock the first save would simply succeed.
        auto other = std::make_unique<testsupport::DatabaseHolder>(startDb(), "write");
        ASSERT_TRUE(other->held);
        c.typeAndSave(f);
        // Released before the database is read below, so that the check itself does not run into
        // the lock.
        other.reset();
        ASSERT_EQ(testsupport::messages().shown().size(), 1) << lastText().toStdString();
        EXPECT_EQ(lastText(), LanguageBas::GetMsgText(c.told));
        EXPECT_FALSE(c.stored());
        testsupport::resetServices();
        // Nothing is typed again: this save can only succeed with the entries that the refused one
        // left in the form.
        c.saveAgain(f);
        settle();
        EXPECT_TRUE(testsupport::messages().shown().isEmpty()) << lastText().toStdString();
        EXPECT_TRUE(c.stored());
        // The password form closes itself after a successful change, while the user form stays
        // open and still has to be closed.
        if (f)
            f->close();
        settle();
    }
    db::setSqliteBusyTimeout(busyTimeout);
}

TEST_F(UserFormsTest, UserInstCloseBoxAsksBeforeUnsavedEntriesAreLost)
{
    struct Case {
        const char *name;
        const char *user;
        int answer;
        bool closes;
        int refusal;  // the message of a refused save; 0 = none
        bool saved;
    };
    // "MNO" has three characters, so answering yes leads to a save that is refused with 6060. The
    // form then stays open, with two boxes shown: the question and the refusal.
    const Case cases[] = {
        {"save", "ABCD", ui::AnswerYes, true, 0, true},
        {"discard", "EFGH", ui::AnswerNo, true, 0, false},
        {"cancel", "IJKL", ui::AnswerCancel, false, 0, false},
        {"save refused: name too short", "MNO", ui::AnswerYes, false, 6060, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::resetServices();
        QPointer<UserInst> f = openInst();
        f->BMAccept->click();
        QTest::keyClicks(f->Namen, QString::fromUtf8(c.user));
        QTest::keyClicks(f->Passwort[0], QStringLiteral("neu1"));
        QTest::keyClicks(f->Passwort[1], QStringLiteral("neu1"));
        ASSERT_EQ(f->FormShowMode->Value(), 1);
        // close() asks its question before it returns, so the answer has to be waiting already.
        // Its result is false when the form refuses to close.
        testsupport::messages().answerNext(c.answer);
        EXPECT_EQ(f->close(), c.closes);
        const auto &shown = testsupport::messages().shown();
        ASSERT_EQ(shown.size(), c.refusal ? 2 : 1);
        EXPECT_EQ(shown.first().text, LanguageBas::GetMsgTextVar(2595, QStringLiteral("Benutzerrechte")));
        EXPECT_EQ(shown.first().style, ui::Question | ui::YesNoCancel);
        if (c.refusal)
            EXPECT_EQ(shown.last().text, LanguageBas::GetMsgText(c.refusal));
        if (!c.closes) {
            ASSERT_TRUE(f && f->isVisible());
            EXPECT_EQ(f->Namen->text(), QString::fromUtf8(c.user));
            EXPECT_EQ(f->FormShowMode->Value(), 1);
            // The entries are still unsaved, so the second close asks again; this time they are
            // discarded, which leaves the start database free for the next case.
            testsupport::messages().answerNext(ui::AnswerNo);
            EXPECT_TRUE(f->close());
        }
        settle();
        EXPECT_TRUE(f.isNull() || !f->isVisible());
        EXPECT_EQ(userField(QString::fromUtf8(c.user), 0) == QString::fromUtf8(c.user), c.saved);
        EXPECT_TRUE(DBTOOLS::CurrentDB()->name().endsWith(QStringLiteral("Meravo50.mdb")));
    }
}

TEST_F(UserFormsTest, UserPassCloseBoxAsksBeforeATypedPasswordIsLost)
{
    struct Case {
        const char *name;
        const char *oldPass;
        int answer;
        bool closes;
        int refusal;  // the message of a refused change; 0 = none
        const char *password;  // SUPERVISOR's afterwards
    };
    // "save" has to come last: it changes SUPERVISOR's password, and the cases before it both type
    // "quorta" and expect QUORTA to be stored.
    const Case cases[] = {
        {"discard", "quorta", ui::AnswerNo, true, 0, "QUORTA"},
        {"cancel", "quorta", ui::AnswerCancel, false, 0, "QUORTA"},
        {"save refused: wrong old password", "falsch", ui::AnswerYes, false, 6040, "QUORTA"},
        {"save", "quorta", ui::AnswerYes, true, 0, "neu1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::resetServices();
        QPointer<UserPass> f = new UserPass(nullptr);
        f->show();
        QTest::keyClicks(f->OldPass, QString::fromUtf8(c.oldPass));
        QTest::keyClicks(f->NewPass, QStringLiteral("neu1"));
        QTest::keyClicks(f->ConfirmPass, QStringLiteral("neu1"));
        ASSERT_EQ(f->FormShowMode->Value(), 1);
        testsupport::messages().answerNext(c.answer);
        EXPECT_EQ(f->close(), c.closes);
        const auto &shown = testsupport::messages().shown();
        ASSERT_EQ(shown.size(), c.refusal ? 2 : 1);
        EXPECT_EQ(shown.first().text, LanguageBas::GetMsgTextVar(2595, f->windowTitle()));
        if (c.refusal)
            EXPECT_EQ(shown.last().text, LanguageBas::GetMsgText(c.refusal));
        if (!c.closes) {
            ASSERT_TRUE(f && f->isVisible());
            // A refused change empties the boxes as the accept button does.
            EXPECT_EQ(f->NewPass->text(), QLatin1String(c.refusal ? "" : "neu1"));
            // After a refused change the emptied form is back in state 0 and closes without a
            // question. Only the cancelled case still has something to ask about, so only then is
            // an answer queued.
            if (f->FormShowMode->Value() == 1)
                testsupport::messages().answerNext(ui::AnswerNo);
            EXPECT_TRUE(f->close());
        }
        settle();
        EXPECT_TRUE(f.isNull() || !f->isVisible());
        EXPECT_TRUE(Passwords::Verify(QString::fromUtf8(c.password), userField(QStringLiteral("SUPERVISOR"), 1)));
    }
}

TEST_F(UserFormsTest, UserPassChecksTheOldPasswordAndTheRules)
{
    struct Case {
        const char *name;
        const char *oldPass;
        const char *newPass;
        const char *confirm;
        int message;  // 0 = changed
    };
    // The changing case stands last, because the refused ones check that QUORTA is still valid.
    // "NE1" is too short (6012), while "NEEE1" is long enough but repeats a letter three times
    // (6010). "Neu1" and "NEU1" count as equal, so the last case passes the confirmation.
    const Case cases[] = {
        {"wrong old password", "falsch", "NEU1", "NEU1", 6040},
        {"new one too short", "QUORTA", "NE1", "NE1", 6012},
        {"new one breaks the rule", "QUORTA", "NEEE1", "NEEE1", 6010},
        {"confirmation differs", "QUORTA", "NEU1", "NEU2", 6020},
        {"changed", "quorta", "Neu1", "NEU1", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::resetServices();
        QPointer<UserPass> f = new UserPass(nullptr);
        f->show();
        ASSERT_TRUE(DBTOOLS::CurrentDB()->exclusive());
        for (const auto &[box, value] : {std::pair{f->OldPass, c.oldPass}, std::pair{f->NewPass, c.newPass},
                                         std::pair{f->ConfirmPass, c.confirm}})
            box->setText(QString::fromUtf8(value));
        f->SetFormMode();
        f->BMAccept->click();
        settle();
        if (c.message) {
            ASSERT_FALSE(f.isNull() || !f->isVisible());
            EXPECT_EQ(lastText(), LanguageBas::GetMsgText(c.message));
            // A refusal empties the boxes whichever entry was at fault, so the old password has to
            // be typed again as well.
            EXPECT_TRUE(f->OldPass->text().isEmpty() && f->NewPass->text().isEmpty());
            EXPECT_EQ(f->FormShowMode->Value(), 0);
            EXPECT_TRUE(Passwords::Verify(QStringLiteral("QUORTA"), userField(QStringLiteral("SUPERVISOR"), 1)));
            f->close();
        } else {
            EXPECT_TRUE(f.isNull() || !f->isVisible());
            EXPECT_TRUE(Passwords::Verify(QStringLiteral("neu1"), userField(QStringLiteral("SUPERVISOR"), 1)));
            // The logged-in user's data in memory must follow the change and hold the same hash as
            // the row, since the old text no longer matches what is stored.
            EXPECT_EQ(User::UserDaten().Password, userField(QStringLiteral("SUPERVISOR"), 1));
        }
        settle();
        EXPECT_TRUE(DBTOOLS::CurrentDB()->name().endsWith(QStringLiteral("Meravo50.mdb")));
    }
}

// The rights text as a Benutzerrechte save writes it.
QString rightsText(bool super, bool layout, bool edit)
{
    // Each call edits the text in place, so the result is one section with three entries such as
    // LAYOUT=1. A right that is not given is written as 0 and not left out.
    QString text;
    const QString section = QStringLiteral("BERECHTIGUNG");
    VBTools::SetProfileValue(text, section, QStringLiteral("SUPERVISOR"), vb::Variant(super ? 1 : 0));
    VBTools::SetProfileValue(text, section, QStringLiteral("LAYOUT"), vb::Variant(layout ? 1 : 0));
    VBTools::SetProfileValue(text, section, QStringLiteral("BEARBEITEN"), vb::Variant(edit ? 1 : 0));
    return text;
}

bool hasRight(const QString &setting, const char *key)
{
    return VBTools::GetProfileLong(vb::Variant(setting), QStringLiteral("BERECHTIGUNG"), QLatin1String(key)) == 1;
}

// Another supervisor's save (another connection) comes between this form's
// read of PFLEGE1 and its save: a change of the same column is refused with
// the message and the stored user shown, the other's change kept; a change
// of another column is saved beside it.
// What the form holds as read after a save is what is stored: a second save
// of the same form, with nothing changed elsewhere, is never refused.
TEST_F(UserFormsTest, OneFormSavesTwiceInARow)
{
    exec(QStringLiteral("INSERT INTO MV_USER (USR_NAME, USR_PASSWORD, USR_MENU, USR_SETTING) VALUES ('PFLEGE', '%1', "
                        "'0', '')")
             .arg(Passwords::Hash(QStringLiteral("alt1"))));
    UserInst *f = openInst();
    f->ShowUser(recidOf(QStringLiteral("PFLEGE")));
    // First only the standard-user mark: the rights text is not written.
    tick(f->StdUser);
    // This save writes the mark and leaves the rights column empty. The form has to remember both
    // as they now stand, or the next save would take its own change for somebody else's.
    QTest::mouseClick(f->BMAccept, Qt::LeftButton);
    EXPECT_EQ(userField(QStringLiteral("PFLEGE"), 2), QStringLiteral("1"));
    EXPECT_EQ(userField(QStringLiteral("PFLEGE"), 3), QString());
    EXPECT_EQ(f->FormShowMode->Value(), 0);
    // Then a right.
    tick(f->Layout);
    EXPECT_TRUE(f->Layout->isChecked());
    EXPECT_EQ(f->FormShowMode->Value(), 1);
    QTest::mouseClick(f->BMAccept, Qt::LeftButton);
    // Covers both saves: a refusal of either one would have left a box here.
    EXPECT_TRUE(testsupport::messages().shown().isEmpty()) << lastText().toStdString();
    EXPECT_TRUE(userField(QStringLiteral("PFLEGE"), 3).contains(QStringLiteral("LAYOUT=1")));
    f->close();
}

TEST_F(UserFormsTest, ASaveOverAUserChangedOrDeletedElsewhereIsRefusedAndTheOtherChangeKept)
{
    struct Case {
        const char *name;
        const char *elsewhere;  // the other workstation's save; %1 = a rights text
        bool refused;
    };
    // A conflict is judged by column. The form changes USR_SETTING, so another save of USR_SETTING
    // or a deleted row refuses it, while a change of USR_MENU does not. Only the first statement
    // contains %1; in the others the arg call below replaces nothing.
    const Case cases[] = {
        {"rights changed", "UPDATE MV_USER SET USR_SETTING = '%1' WHERE USR_NAME = 'PFLEGE1'", true},
        {"user deleted", "DELETE FROM MV_USER WHERE USR_NAME = 'PFLEGE1'", true},
        {"standard-user mark changed", "UPDATE MV_USER SET USR_MENU = '1' WHERE USR_NAME = 'PFLEGE1'", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::resetServices();
        // Removes what the previous case left, so that the name exists only once and the form
        // starts from a user with the three rights set.
        exec(QStringLiteral("DELETE FROM MV_USER WHERE USR_NAME = 'PFLEGE1'"));
        exec(QStringLiteral("INSERT INTO MV_USER (USR_NAME, USR_PASSWORD, USR_MENU, USR_SETTING) VALUES ('PFLEGE1', "
                            "'%1', '0', '%2')")
                 .arg(Passwords::Hash(QStringLiteral("alt1")), rightsText(true, true, true)));
        QPointer<UserInst> f = openInst();
        f->ShowUser(recidOf(QStringLiteral("PFLEGE1")));
        ASSERT_TRUE(f->Super->isChecked() && f->Layout->isChecked());

        // B takes the supervisor right away (or deletes the user, or marks it).
        exec(QString::fromLatin1(c.elsewhere).arg(rightsText(false, true, true)));
        // A, whose form still shows the user as read, ticks off Layout.
        f->Layout->click();
        ASSERT_EQ(f->FormShowMode->Value(), 1);
        // In the first case SUPERVISOR, LAYOUT and BEARBEITEN were read as 1,1,1, the other save
        // stored 0,1,1 and this form wants 1,0,1. Writing that blindly would hand the supervisor
        // right back, so the save has to notice that the column is no longer as read.
        QTest::mouseClick(f->BMAccept, Qt::LeftButton);

        const QString setting = userField(QStringLiteral("PFLEGE1"), 3);
        if (!c.refused) {
            EXPECT_TRUE(testsupport::messages().shown().isEmpty()) << lastText().toStdString();
            EXPECT_FALSE(hasRight(setting, "LAYOUT"));
            EXPECT_TRUE(hasRight(setting, "SUPERVISOR"));
            // The form had read "0" here. Keeping "1" shows that the save writes the changed
            // column and not the whole row as it was read.
            EXPECT_EQ(userField(QStringLiteral("PFLEGE1"), 2), QStringLiteral("1")) << "the other's mark is kept";
        } else {
            ASSERT_EQ(testsupport::messages().shown().size(), 1);
            EXPECT_EQ(lastText(), LanguageBas::GetMsgText(8010));
            // Unlike a save refused by a lock, which keeps the typed entries for another try, this
            // one drops them and shows what is stored now.
            EXPECT_EQ(f->FormShowMode->Value(), 0);
            // The branch is chosen by the case's name in the table; renaming it there without
            // changing it here would run the wrong checks.
            if (std::strcmp(c.name, "user deleted") == 0) {
                EXPECT_EQ(setting, QStringLiteral("<none>")) << "the deleted user is not written again";
                EXPECT_EQ(f->shownRecid(), 0);
                EXPECT_TRUE(f->Namen->text().isEmpty());
            } else {
                EXPECT_FALSE(hasRight(setting, "SUPERVISOR")) << "the other's change is kept";
                EXPECT_TRUE(hasRight(setting, "LAYOUT"));
                EXPECT_FALSE(f->Super->isChecked()) << "the form shows the stored rights";
                EXPECT_TRUE(f->Layout->isChecked());
            }
        }
        f->close();
        settle();
    }
}

// Two supervisors make a user of the same name at once: the other's row is
// written while this form's save is between its first look and its write.
TEST_F(UserFormsTest, TwoNewUsersOfOneNameAtOnceStoreOne)
{
    QPointer<UserInst> f = openInst();
    newUser(*f, QStringLiteral("ABCD"), QStringLiteral("neu1"), QStringLiteral("neu1"));
    // Carries the result of the insert to the main thread. The click below waits for it, so the
    // other row is written but not yet committed when the form starts its save.
    std::promise<bool> inserted;
    std::thread other([&] {
        sqlite3 *h = nullptr;
        bool ok = sqlite3_open(QFile::encodeName(startDb()).constData(), &h) == SQLITE_OK;
        sqlite3_busy_timeout(h, 10000);
        // BEGIN IMMEDIATE takes the write lock before the insert, and the transaction is left
        // open. Until the commit other connections do not see the row, so the form's first look
        // finds the name free.
        ok = ok && sqlite3_exec(h,
                                "BEGIN IMMEDIATE; INSERT INTO MV_USER (USR_NAME, USR_PASSWORD, USR_MENU, USR_SETTING) "
                                "VALUES ('ABCD', 'x', '0', '')",
                                nullptr, nullptr, nullptr) == SQLITE_OK;
        inserted.set_value(ok);
        // Held while the form looks for the name; its save then waits for
        // this write and finds the row.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // The 300 ms before this commit must stay below the form's busy timeout. Otherwise the
        // save would be refused for the lock and never get to find the duplicate name.
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(h);
    });
    ASSERT_TRUE(inserted.get_future().get());
    QTest::mouseClick(f->BMAccept, Qt::LeftButton);
    // Joined before the checks, so that the commit is done and the thread no longer uses this
    // test's variables.
    other.join();
    EXPECT_EQ(lastText(), QStringLiteral("Ein User mit diesem Namen existiert bereits."));
    EXPECT_EQ(userField(QStringLiteral("ABCD"), 1), QStringLiteral("x")) << "the other's user alone is stored";
    // The pattern is tied to the start of the line and the first separator, so it counts rows
    // named exactly ABCD and not longer names.
    EXPECT_EQ(users().filter(QRegularExpression(QStringLiteral("^ABCD\\|"))).size(), 1);
    EXPECT_EQ(f->FormShowMode->Value(), 1) << "the typed values stay";
    // Marks the form as having nothing unsaved, so that close() does not ask its question.
    f->FormShowMode->setValue(0);
    f->close();
}

// The password form writes over the password it checked, and only that.
TEST_F(UserFormsTest, UserPassRefusesAPasswordChangedElsewhereMeanwhile)
{
    QPointer<UserPass> f = new UserPass(nullptr);
    f->show();
    // Changed after the form was opened, so the form still goes by the password from before.
    exec(QStringLiteral("UPDATE MV_USER SET USR_PASSWORD = '%1' WHERE USR_NAME = 'SUPERVISOR'")
             .arg(Passwords::Hash(QStringLiteral("ANDERS1"))));
    auto save = [&](const char *oldPass) {
        for (const auto &[box, value] : {std::pair{f->OldPass, oldPass}, std::pair{f->NewPass, "NEU1"},
                                         std::pair{f->ConfirmPass, "NEU1"}})
            box->setText(QString::fromLatin1(value));
        f->SetFormMode();
        QTest::mouseClick(f->BMAccept, Qt::LeftButton);
        settle();
    };
    // The message is 8010, changed elsewhere, and not 6040, wrong old password: QUORTA passes the
    // form's check, and only the write finds a different password in the row.
    save("QUORTA");
    ASSERT_FALSE(f.isNull());
    EXPECT_EQ(lastText(), LanguageBas::GetMsgText(8010));
    EXPECT_TRUE(Passwords::Verify(QStringLiteral("ANDERS1"), userField(QStringLiteral("SUPERVISOR"), 1)));
    // The next try is checked against the stored password.
    save("ANDERS1");
    // ANDERS1 is accepted as the old password without reopening the form, so the refused try must
    // have made it take over the stored one.
    EXPECT_TRUE(Passwords::Verify(QStringLiteral("NEU1"), userField(QStringLiteral("SUPERVISOR"), 1)));
    EXPECT_TRUE(f.isNull() || !f->isVisible());
}

}  // namespace
