#pragma once

// An installation whose INI file names a database server: the start and data
// database are one server database of its own, made from the schema
// description with SUPERVISOR (and left open as the current database).
// Skipped without the PostgreSQL test server.

#include "data/DataSchema.h"
#include "shell/Passwords.h"
#include "tests/odbc/OdbcFixture.h"
#include "tests/shell/ShellFixture.h"

class ServerShellFixture : public ShellFixture {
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

    // Opens the server database as the current one and gives it the schema
    // of a start database, as the install step makes one.
    void makeServerDatabase(const QString &clinicName)
    {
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
        options.clinicName = clinicName;
        options.supervisorPasswordHash = Passwords::Hash(QStringLiteral("QUORTA"));
        ASSERT_TRUE(DataSchema::CreateSchema(description, options, true)) << DataSchema::LastError().toStdString();
    }

    // The server's own SQL, as it stands.
    static void execServer(const QString &sql)
    {
        ASSERT_TRUE(DBTOOLS::ExecSQL(sql, db::dbSQLPassThrough)) << DBTOOLS::GetLastErrorText().toStdString();
    }
    // The first value a query of the current database gives, as text;
    // "<none>" without a row.
    static QString serverValue(const QString &sql)
    {
        DBTOOLS::RecordsetPtr rs;
        if (!DBTOOLS::OpenRS(rs, sql, db::dbOpenSnapshot, db::dbSQLPassThrough, true) || !rs || rs->eof())
            return QStringLiteral("<none>");
        return rs->value(0).toString();
    }

    OdbcTestDatabase server;
};
