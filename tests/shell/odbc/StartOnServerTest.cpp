// Start-up whose INI file names a database server: the start and data
// database are one server database, made from the schema description with
// SUPERVISOR as standard user.

#include "data/DataSchema.h"
#include "shell/Passwords.h"
#include "tests/odbc/OdbcFixture.h"
#include "tests/shell/ShellFixture.h"

namespace {

class StartOnServer : public ShellFixture {
protected:
    void SetUp() override
    {
        if (!OdbcTestDatabase::available())
            GTEST_SKIP() << OdbcTestDatabase::kSkipReason;
        ShellFixture::SetUp();
        std::string error;
        ASSERT_TRUE(server.create(&error)) << error;
        install();
        QFile ini(iniFile());
        ASSERT_TRUE(ini.open(QIODevice::Append));
        ini.write(QStringLiteral("[SQL Server]\nServertype=MSSERVER\nDSNName=%1\nUID=%2\nDataBaseName=%3\n"
                                 "ServerPassword=%4\n")
                      .arg(OdbcTestDatabase::item(QStringLiteral("DSN")), OdbcTestDatabase::item(QStringLiteral("UID")),
                           server.name(), DBTOOLS::EncodeText(OdbcTestDatabase::item(QStringLiteral("PWD"))))
                      .toUtf8());
        ini.close();
        win::PrivateProfile::clearCache();
    }
    void TearDown() override
    {
        if (!OdbcTestDatabase::available())
            return;
        ShellFixture::TearDown();
        server.drop();
    }

    OdbcTestDatabase server;
};

TEST_F(StartOnServer, TheStandardUserStartsOnTheServerDatabase)
{
    // The server database, made as the install step makes a start database.
    shell.iniFile = iniFile();
    DBTOOLS::InitTabRegistry(400);
    VBTools::SetGlobalValue(VBTools::GVEdition, vb::Variant(qint32(30)));
    DataInitialize::InitTabellen();
    ASSERT_TRUE(DBTOOLS::OpenDB(QString(), QString(), 0, true, false)) << DBTOOLS::GetLastErrorText().toStdString();
    ASSERT_TRUE(DBTOOLS::IsServer());
    DataSchema::Description description;
    QString error;
    ASSERT_TRUE(DataSchema::Load(QStringLiteral(MERAVO_SCHEMA_FILE), description, error));
    DataSchema::NewDatabase options;
    options.kind = DataSchema::Kind::Start;
    options.route = DataSchema::Route::EngineDefinitions;
    options.clinicName = QStringLiteral("Klinik am Server");
    options.supervisorPasswordHash = Passwords::Hash(QStringLiteral("QUORTA"));
    ASSERT_TRUE(DataSchema::CreateSchema(description, options, true)) << DataSchema::LastError().toStdString();
    ASSERT_TRUE(DBTOOLS::ExecSQL(QStringLiteral("UPDATE MV_USER SET USR_MENU = '1' WHERE USR_NAME = 'SUPERVISOR'")));
    resetProgramState();

    ASSERT_TRUE(runMain()) << shownTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(DBTOOLS::IsServer());
    EXPECT_TRUE(DBTOOLS::IsConnected());
    EXPECT_EQ(User::UserDaten().Name, QStringLiteral("SUPERVISOR"));
    EXPECT_EQ(shell::AktuelleDatenbank(), server.name());
    EXPECT_TRUE(window.caption().contains(QStringLiteral("( Klinik am Server )")));
    EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join(QLatin1Char('|')).toStdString();
}

}  // namespace
