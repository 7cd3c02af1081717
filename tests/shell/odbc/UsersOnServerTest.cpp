// The users' table on the PostgreSQL test server: clear passwords of an
// older database are hashed at start-up, or the server's reason is said and
// still no clear password opens the program; a user save that fails leaves
// the other users' standard mark.

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "shell/UserInst.h"
#include "tests/shell/odbc/ServerShellFixture.h"

namespace {

class UsersOnServer : public ServerShellFixture {
protected:
    static int passwordColumnSize()
    {
        for (const db::FieldInfo &f : DBTOOLS::CurrentDB()->tableFields(QStringLiteral("MV_USER")))
            if (f.name.compare(QLatin1String("USR_PASSWORD"), Qt::CaseInsensitive) == 0)
                return f.size;
        return 0;
    }
    // The users of an older database: SUPERVISOR and PFLEGE with clear
    // passwords in a column of 20 characters.
    void olderUsers(const QString &supervisorMenu)
    {
        makeServerDatabase(QStringLiteral("Klinik am Server"));
        ASSERT_FALSE(HasFatalFailure());
        execServer(QStringLiteral("UPDATE mv_user SET usr_password = 'QUORTA', usr_menu = '%1'").arg(supervisorMenu));
        execServer(QStringLiteral("INSERT INTO mv_user (usr_name, usr_password, usr_menu) VALUES ('PFLEGE', 'ALT1', '0')"));
        execServer(QStringLiteral("ALTER TABLE mv_user ALTER COLUMN usr_password TYPE varchar(20)"));
        ASSERT_EQ(passwordColumnSize(), 20);
    }
};

TEST_F(UsersOnServer, ClearPasswordsInANarrowColumnAreHashedAtStart)
{
    olderUsers(QStringLiteral("1"));
    ASSERT_FALSE(HasFatalFailure());
    resetProgramState();
    ASSERT_TRUE(runMain()) << shownTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(passwordColumnSize(), 255);
    const QString supervisor = serverValue(QStringLiteral("SELECT usr_password FROM mv_user WHERE usr_name = 'SUPERVISOR'"));
    EXPECT_TRUE(Passwords::Verify(QStringLiteral("quorta"), supervisor));
    EXPECT_TRUE(Passwords::Verify(QStringLiteral("alt1"),
                                  serverValue(QStringLiteral("SELECT usr_password FROM mv_user WHERE usr_name = 'PFLEGE'"))));
}

TEST_F(UsersOnServer, ALoginThatMayNotAlterTheUsersTableIsToldWhyAndAClearPasswordStaysRefused)
{
    const QString limited = qEnvironmentVariable("MERAVO_ODBC_PG_USER");
    if (limited.isEmpty())
        GTEST_SKIP() << "MERAVO_ODBC_PG_USER is not set: scripts/test makes that login";
    olderUsers(QStringLiteral("0"));
    ASSERT_FALSE(HasFatalFailure());
    // What a workstation's login may do: read and write rows, never change a table.
    execServer(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO meravo_user"));
    execServer(QStringLiteral("GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA public TO meravo_user"));
    resetProgramState();
    QString user, password;
    for (const QString &part : limited.split(QLatin1Char(';'))) {
        if (part.startsWith(QLatin1String("UID="), Qt::CaseInsensitive))
            user = part.mid(4);
        if (part.startsWith(QLatin1String("PWD="), Qt::CaseInsensitive))
            password = part.mid(4);
    }
    setIni(QStringLiteral("SQL Server"), QStringLiteral("UID"), user);
    setIni(QStringLiteral("SQL Server"), QStringLiteral("ServerPassword"), DBTOOLS::EncodeText(password));

    bool refused = false;
    whenLoginDialog([&refused](Login &login) {
        typeLogin(login, QStringLiteral("SUPERVISOR"), QStringLiteral("quorta"));
        refused = login.failedTries() == 1;
        login.BMAbbruch->click();
    });
    EXPECT_FALSE(runMain());
    EXPECT_TRUE(refused);
    EXPECT_TRUE(shownMessage(6030));
    // One box says why, with the server's own reason, before the login.
    const QString head = LanguageBas::GetMsgText(6032).section(QStringLiteral("<VAR>"), 0, 0);
    ASSERT_FALSE(head.isEmpty());
    const QStringList texts = shownTexts();
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_TRUE(texts.first().startsWith(head)) << texts.first().toStdString();
    // The server's refusal: insufficient privilege.
    EXPECT_TRUE(texts.first().contains(QLatin1String("42501"))) << texts.first().toStdString();

    // The stored password is as it was: nothing half done.
    auto check = db::engine().openDatabase(server.name(), db::dbDriverNoPrompt, false, server.connectString());
    ASSERT_TRUE(check);
    auto rs = check->openRecordset(QStringLiteral("SELECT usr_password FROM mv_user WHERE usr_name = 'SUPERVISOR'"),
                                   db::dbOpenSnapshot);
    ASSERT_TRUE(rs && !rs->eof());
    EXPECT_EQ(rs->value(0).toString(), QStringLiteral("QUORTA"));
    rs.reset();
    check->close();
}

TEST_F(UsersOnServer, AStandardUserWhoseInsertFailsLeavesTheOtherUsersMark)
{
    makeServerDatabase(QStringLiteral("Klinik am Server"));
    ASSERT_FALSE(HasFatalFailure());
    execServer(QStringLiteral("UPDATE mv_user SET usr_menu = '1'"));
    resetProgramState();
    ASSERT_TRUE(runMain()) << shownTexts().join(QLatin1Char('|')).toStdString();
    for (const QString &sql : refusingTrigger(QStringLiteral("mv_user"), QStringLiteral("INSERT")))
        execServer(sql);
    testsupport::resetServices();

    QPointer<UserInst> f = new UserInst(nullptr);
    f->show();
    f->BMAccept->click();  // a new user
    f->Namen->setText(QStringLiteral("ABCD"));
    f->Passwort[0]->setText(QStringLiteral("NEU1"));
    f->Passwort[1]->setText(QStringLiteral("NEU1"));
    f->StdUser->setChecked(true);
    f->BMAccept->click();
    ASSERT_FALSE(shownTexts().isEmpty());
    EXPECT_EQ(shownTexts().last(), QStringLiteral("Fehler beim Speichern der Userdaten"));
    EXPECT_EQ(serverValue(QStringLiteral("SELECT usr_menu FROM mv_user WHERE usr_name = 'SUPERVISOR'")), QStringLiteral("1"));
    EXPECT_EQ(serverValue(QStringLiteral("SELECT COUNT(*) FROM mv_user")), QStringLiteral("1"));
    // The refused user is still the form's unsaved input: its close asks.
    EXPECT_EQ(f->Namen->text(), QStringLiteral("ABCD"));
    testsupport::messages().answerNext(ui::AnswerNo);
    f->close();
    QApplication::processEvents();
    delete f.data();
}

// Another supervisor's change of the user's rights between this form's read
// and its save: refused with the message on the server as on a file, the
// other's change kept.
TEST_F(UsersOnServer, ASaveOverAUserChangedElsewhereIsRefusedAndTheOtherChangeKept)
{
    makeServerDatabase(QStringLiteral("Klinik am Server"));
    ASSERT_FALSE(HasFatalFailure());
    execServer(QStringLiteral("UPDATE mv_user SET usr_menu = '1'"));
    execServer(QStringLiteral("INSERT INTO mv_user (usr_name, usr_password, usr_menu, usr_setting) VALUES ('PFLEGE1', "
                              "'x', '0', '[BERECHTIGUNG]\r\nSUPERVISOR=1\r\nLAYOUT=1\r\nBEARBEITEN=1\r\n')"));
    resetProgramState();
    ASSERT_TRUE(runMain()) << shownTexts().join(QLatin1Char('|')).toStdString();
    testsupport::resetServices();

    QPointer<UserInst> f = new UserInst(nullptr);
    f->show();
    f->ShowUser(serverValue(QStringLiteral("SELECT usr_recid FROM mv_user WHERE usr_name = 'PFLEGE1'")).toInt());
    ASSERT_TRUE(f->Super->isChecked());
    execServer(QStringLiteral("UPDATE mv_user SET usr_setting = '[BERECHTIGUNG]\r\nSUPERVISOR=0\r\nLAYOUT=1\r\n"
                              "BEARBEITEN=1\r\n' WHERE usr_name = 'PFLEGE1'"));
    f->Layout->click();
    f->BMAccept->click();
    ASSERT_FALSE(shownTexts().isEmpty());
    EXPECT_EQ(shownTexts().last(), LanguageBas::GetMsgText(8010));
    EXPECT_TRUE(serverValue(QStringLiteral("SELECT usr_setting FROM mv_user WHERE usr_name = 'PFLEGE1'"))
                    .contains(QStringLiteral("SUPERVISOR=0")));
    EXPECT_FALSE(f->Super->isChecked()) << "the form shows the stored rights";
    f->close();
    QApplication::processEvents();
    delete f.data();
}

}  // namespace
