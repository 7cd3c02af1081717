/*
 * Checks the password rule, the stored form of passwords and the login dialog. The plain tests
 * call the functions directly, while the dialog tests either build a Login themselves and look at
 * its controls, or run the whole start-up through startWith, which passes the open dialog to a
 * list of steps. Such a run is judged by its return value, the logged-in user, the failed tries
 * and the message numbers shown. User data and global values outlive a run, so the loops over
 * login cases reset them between cases.
 */
#include "tests/shell/ShellFixture.h"
#include "tests/support/FocusReturn.h"

#include <QFocusEvent>
#include <QLabel>
#include <QFrame>
#include <QPushButton>
#include <QLineEdit>
#include <QTest>

#include "platform/db/Engine.h"
#include "shell/Passwords.h"

namespace {

// "  AB  " has six characters and no run of three, so its failure shows that outer blanks do not
// count. "AaAb" passes because the run check tells capitals from small letters, and "ÄÖÜß" passes
// because characters are counted, not UTF-8 bytes.
TEST(PasswordRule, FourCharactersAndNoCharacterThreeTimesInARow)
{
    struct Case {
        const char *password;
        bool ok;
    };
    const Case cases[] = {
        {"ABCD", true},    {"ABC", false},     {"AAAB", false},  {"BAAA", false},  {"ABBBC", false},
        {"AaAb", true},    {"  AB  ", false},  {"AABB", true},   {"", false},      {"1112", false},
        {"ÄÖÜß", true},    {"aaab", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(User::PruefePasswort(QString::fromUtf8(c.password)), c.ok) << c.password;
}

TEST(PasswordHash, VerifiesTheTypedPasswordWithoutRegardToCaseAndNothingElse)
{
    // The hash is made from a text with outer blanks and small letters, so the matches below show
    // that both are evened out on each side.
    const QString hash = Passwords::Hash(QStringLiteral(" straße "));
    ASSERT_TRUE(Passwords::IsHash(hash));
    // The stored text must not contain the password in readable form; the search uses capitals
    // because case is evened out before hashing.
    EXPECT_FALSE(hash.contains(QStringLiteral("STRA")));
    struct Case {
        const char *typed;
        bool ok;
    };
    // ß must stay ß when case is evened out. A full conversion to capitals, as in
    // QString::toUpper, turns it into SS, and then "STRASSE" would wrongly open an account whose
    // password is "straße".
    const Case cases[] = {
        {"straße", true}, {"STRAßE", true}, {"  Straße", true}, {"STRASSE", false}, {"strasse", false},
        {"", false},      {"straß", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Passwords::Verify(QString::fromUtf8(c.typed), hash), c.ok) << c.typed;
    // An empty password has no hash and never verifies; neither does the lock value.
    EXPECT_TRUE(Passwords::Hash(QStringLiteral("   ")).isEmpty());
    // An empty stored value matches nothing, so a user row without a password cannot be entered
    // with an empty box.
    EXPECT_FALSE(Passwords::Verify(QString(), QString()));
    EXPECT_FALSE(Passwords::IsHash(Passwords::LockValue()));
    EXPECT_GT(Passwords::LockValue().size(), 25);
    // Typing the lock value itself must fail too; a plain comparison of typed and stored text
    // would let it through.
    for (const QString &typed : {QString(), Passwords::LockValue(), QStringLiteral("*"), QStringLiteral("QUORTA")})
        EXPECT_FALSE(Passwords::Verify(typed, Passwords::LockValue()));
    // Two hashes of one password differ (their salts), and both verify.
    const QString again = Passwords::Hash(QStringLiteral("STRAßE"));
    EXPECT_NE(again, hash);
    EXPECT_TRUE(Passwords::Verify(QStringLiteral("straße"), again));
}

class LoginTest : public ShellFixture {
protected:
    // Runs start-up with the steps on the login dialog; true when it started.
    bool startWith(std::function<void(Login &)> steps)
    {
        // The steps are registered first because runMain opens the dialog itself and gives its
        // result only when the dialog is done.
        whenLoginDialog(std::move(steps));
        return runMain();
    }
};

// As splash screen the window carries the title, sized as its labels measure
// it, and no login controls; the dialog brings them, in their places.
TEST_F(LoginTest, TheSplashScreenGrowsIntoTheDialog)
{
    Login login;
    login.show();
    for (QLabel *l : {login.ProjektLab, login.VersionLab, login.Rights}) {
        SCOPED_TRACE(l->objectName().toStdString());
        EXPECT_FALSE(l->text().isEmpty());
        EXPECT_EQ(l->size(), l->sizeHint());
    }
    // QRect::right() is the last pixel inside the rectangle, hence the + 1: a label at x 10 with
    // width 50 has right() 59, and Rights starts at 60, directly beside it.
    EXPECT_EQ(login.Rights->pos(), QPoint(login.ProjektLab->geometry().right() + 1, login.ProjektLab->y()));
    // The input controls do not exist before FormMode becomes 1, and BMOK is still null, so code
    // that uses them must set the mode first.
    EXPECT_EQ(login.findChild<QLineEdit *>(), nullptr);
    EXPECT_EQ(login.BMOK, nullptr);
    EXPECT_TRUE(login.Line1->isVisible());

    // The mode is set twice on purpose: the second call must not build the controls again, so
    // there are still exactly two line edits.
    login.FormMode->setValue(1);
    login.FormMode->setValue(1);
    EXPECT_EQ(login.findChildren<QLineEdit *>().size(), 2);
    for (QWidget *w : {static_cast<QWidget *>(login.User), static_cast<QWidget *>(login.PasswortLab),
                       static_cast<QWidget *>(login.BenutzerName), static_cast<QWidget *>(login.Password),
                       static_cast<QWidget *>(login.BMOK), static_cast<QWidget *>(login.BMAbbruch)})
        EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
    // The line runs from the left edge of the password label to the right edge of the password
    // box, two pixels above the OK button. With the label at x 20 and right() at 219 its width is
    // 219 - 20 + 1 = 200.
    EXPECT_EQ(login.Line1->geometry(),
              QRect(login.PasswortLab->x(), login.BMOK->y() - 2,
                    login.Password->geometry().right() - login.PasswortLab->x() + 1, 2));
    EXPECT_FALSE(login.Mode->isVisible());
    login.close();
}

TEST_F(LoginTest, NamesAreTypedInCapitalsAndHashBecomesTheMaintenanceUser)
{
    Login login;
    login.FormMode->setValue(1);
    login.show();
    login.BenutzerName->clear();
    login.BenutzerName->setFocus();
    // Each character is sent as the text of a key event, so ü and ß arrive without needing a key
    // code. The box capitalises ü but keeps ß as one character.
    for (const QChar c : QString::fromUtf8("müller-ß"))
        QTest::sendKeyEvent(QTest::Click, login.BenutzerName, Qt::Key_unknown, QString(c), Qt::NoModifier);
    EXPECT_EQ(login.BenutzerName->text(), QString::fromUtf8("MÜLLER-ß"));
    // Focus changes as the window sees them when the user moves on.
    auto moveToPassword = [&login] {
        // sendEvent runs the handlers before it returns, so the checks after moveToPassword see
        // their result, whether or not the test window is really active.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(login.BenutzerName, &out);
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(login.Password, &in);
    };
    // The replacement happens on leaving the name box. OK is then enabled although this test types
    // no password, whereas a name made only of blanks disables it.
    login.BenutzerName->setText(QStringLiteral("#"));
    moveToPassword();
    EXPECT_EQ(login.BenutzerName->text(), QStringLiteral("HYGIENEWARTUNG"));
    EXPECT_TRUE(login.BMOK->isEnabled());
    login.BenutzerName->setText(QStringLiteral("  "));
    moveToPassword();
    EXPECT_FALSE(login.BMOK->isEnabled());
    login.close();
}

// The password box gets no focus here, so the state of OK has to follow the text of the two boxes
// and not the focus handlers.
TEST_F(LoginTest, OkIsReadyWhenNameAndPasswordAreFilledWithoutEnteringThePasswordBox)
{
    Login login;
    login.FormMode->setValue(1);
    login.show();
    login.BenutzerName->setFocus();
    // The password first, then the name typed; then the name emptied.
    login.Password->setText(QStringLiteral("geheim"));
    login.BenutzerName->clear();
    EXPECT_FALSE(login.BMOK->isEnabled());
    QTest::keyClicks(login.BenutzerName, QStringLiteral("meier"));
    EXPECT_TRUE(login.BMOK->isEnabled());
    login.BenutzerName->clear();
    EXPECT_FALSE(login.BMOK->isEnabled());
    login.close();
}

TEST_F(LoginTest, LoginCases)
{
    struct Case {
        const char *name;
        const char *user;
        const char *password;
        bool ok;
        // Used only when ok is true. It differs from the typed name in case: "supervisor" must log
        // in as SUPERVISOR.
        const char *as = "SUPERVISOR";  // the user logged in
    };
    // Quotes in the input must be treated as plain text. Pasted unescaped into USR_NAME = '...',
    // the name ' OR ''=' would give USR_NAME = '' OR ''='', which is true for every row.
    const Case cases[] = {
        {"right", "SUPERVISOR", "QUORTA", true},
        {"apostrophe in a real name", "O'NEILL", "KLEE7", true, "O'NEILL"},
        {"apostrophe name, wrong password", "O'NEILL", "QUORTA", false},
        {"always-true text as the name", "' OR ''='", "QUORTA", false},
        {"always-true text as the password", "SUPERVISOR", "' OR ''='", false},
        {"always-true text as both", "' OR ''='", "' OR ''='", false},
        {"password in other case", "SUPERVISOR", "quorta", true},
        {"name in other case", "supervisor", "QUORTA", true},
        {"wrong password", "SUPERVISOR", "QUORTX", false},
        {"empty password", "SUPERVISOR", "", false},
        {"apostrophe in the name", "SUPER'VISOR", "QUORTA", false},
        {"apostrophe in the password", "SUPERVISOR", "QUO'RTA", false},
        {"maintenance user typed", "HYGIENEWARTUNG", "QUORTA", false},
    };
    install();
    {
        auto d = db::engine().workspace(0)->openDatabase(dbFolder() + QStringLiteral("Meravo.mdb"));
        ASSERT_TRUE(d);
        // The second user copies the menu and settings of SUPERVISOR, so the two differ only in
        // name and password. The doubled quote stores the name as O'NEILL.
        ASSERT_TRUE(d->execute(QStringLiteral("INSERT INTO MV_USER (USR_NAME, USR_PASSWORD, USR_MENU, USR_SETTING) "
                                              "SELECT 'O''NEILL', '%1', USR_MENU, USR_SETTING FROM MV_USER WHERE "
                                              "USR_NAME = 'SUPERVISOR'")
                                   .arg(Passwords::Hash(QStringLiteral("KLEE7")))));
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetProgramState();
        testsupport::resetServices();
        const bool started = startWith([&c](Login &login) {
            typeLogin(login, QString::fromUtf8(c.user), QString::fromUtf8(c.password));
            // A refused login leaves the dialog open, so the steps must cancel it for start-up to
            // come to an end.
            if (!c.ok) {
                EXPECT_EQ(login.failedTries(), 1);
                login.BMAbbruch->click();
            }
        });
        EXPECT_EQ(started, c.ok);
        EXPECT_EQ(User::UserDaten().Name, c.ok ? QString::fromUtf8(c.as) : QString());
        EXPECT_EQ(shownMessage(6030), !c.ok);
    }
}

TEST_F(LoginTest, TheMaintenanceSecretNeedsSupervisorsOwnPassword)
{
    // The secret is fixed at installation and compared exactly, unlike a password: "WARTUNG!"
    // fails where "quorta" passes for QUORTA. It counts only with SUPERVISOR as the user and only
    // leads to a second question.
    struct Case {
        const char *name;
        const char *secret;  // set at install; "" = none
        const char *user;
        const char *typed;
        const char *second;  // SUPERVISOR's password after message 6031; nullptr = not asked
        bool maintenance;
        bool loggedIn;
    };
    const Case cases[] = {
        {"no secret set", "", "SUPERVISOR", "Wartung!", nullptr, false, false},
        {"wrong secret", "Wartung!", "SUPERVISOR", "Wartung?", nullptr, false, false},
        {"secret in other case", "Wartung!", "SUPERVISOR", "WARTUNG!", nullptr, false, false},
        {"secret with another user", "Wartung!", "GAST", "Wartung!", nullptr, false, false},
        {"secret, then a wrong password", "Wartung!", "SUPERVISOR", "Wartung!", "FALSCH", false, false},
        {"secret, then SUPERVISOR's password", "Wartung!", "supervisor", "Wartung!", "quorta", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The secret is set by install, so each case needs a fresh installation without the files
        // of the case before.
        QDir(installation()).removeRecursively();
        install(false, QString::fromUtf8(c.secret));
        testsupport::resetServices();
        const bool started = startWith([&c](Login &login) {
            typeLogin(login, QString::fromUtf8(c.user), QString::fromUtf8(c.typed));
            EXPECT_EQ(login.awaitingSupervisorPassword(), c.second != nullptr);
            if (c.second)
                typeLogin(login, QString::fromUtf8(c.user), QString::fromUtf8(c.second));
            // With the right secret and then a wrong password the count is still 1: the accepted
            // secret is not a failed try.
            if (!c.loggedIn) {
                EXPECT_EQ(login.failedTries(), 1);
                login.BMAbbruch->click();
            }
        });
        EXPECT_EQ(started, c.loggedIn);
        EXPECT_EQ(shownMessage(6031), c.second != nullptr);
        EXPECT_EQ(VBTools::GetGlobalValue(VBTools::GVWartungSupervisor).toBool(), c.maintenance);
        if (c.maintenance) {
            // The session runs as the maintenance user, not as SUPERVISOR whose password was
            // typed. Record number 0 and a password value that an empty entry does not match go
            // with it.
            EXPECT_EQ(User::UserDaten().Name, QStringLiteral("HYGIENEWARTUNG"));
            EXPECT_EQ(User::UserDaten().RECID, 0);
            EXPECT_FALSE(Passwords::Verify(QString(), User::UserDaten().Password));
            EXPECT_TRUE(window.isTopMenuVisible(600));
            EXPECT_TRUE(VBTools::GetGlobalValue(VBTools::GVBearbeiten).toBool());
        }
        resetProgramState();
    }
}

}  // namespace

// After "wrong password" the login comes back to the front: the name and
// password typed so far stay.
TEST_F(LoginTest, FieldsComingBackAfterABoxKeepTheirTypedText)
{
    Login login;
    login.FormMode->setValue(1);
    login.show();
    // The second half is typed after the window has come back. If the returning focus selected the
    // whole text, "VISOR" would replace "SUPER" instead of following it.
    EXPECT_EQ(testsupport::typedAcrossWindowReturn(login.BenutzerName, QStringLiteral("SUPER"), QStringLiteral("VISOR")),
              QStringLiteral("SUPERVISOR"));
    EXPECT_EQ(testsupport::typedAcrossWindowReturn(login.Password, QStringLiteral("Fenster"), QStringLiteral("-Test1")),
              QStringLiteral("Fenster-Test1"));
    login.close();
}
