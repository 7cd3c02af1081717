#pragma once

// The database runtime on the PostgreSQL test server through the profile of
// a SQL Server ("Servertype=MSSERVER" in the INI file), with the schema
// description at hand: a test database of its own is made, opened as the
// current database and dropped again.

#include "data/DataSchema.h"
#include "tests/data/SchemaFixture.h"
#include "tests/odbc/OdbcFixture.h"

class ServerSchemaFixture : public SchemaFixture {
protected:
    void SetUp() override
    {
        if (!OdbcTestDatabase::available())
            GTEST_SKIP() << OdbcTestDatabase::kSkipReason;
        SchemaFixture::SetUp();
        std::string error;
        ASSERT_TRUE(server.create(&error)) << error;
        scopedEngine = std::make_unique<db::ScopedEngine>(db::createDefaultEngine());
        writeIni(QStringLiteral("[SQL Server]\nServertype=MSSERVER\nDSNName=%1\nUID=%2\nDataBaseName=%3\n"
                                "ServerPassword=%4\n")
                     .arg(OdbcTestDatabase::item(QStringLiteral("DSN")), OdbcTestDatabase::item(QStringLiteral("UID")),
                          server.name(), DBTOOLS::EncodeText(OdbcTestDatabase::item(QStringLiteral("PWD"))))
                     .toUtf8());
        DBTOOLS::ResetServerDefinition();
        ASSERT_TRUE(DBTOOLS::OpenDB(QString(), QString(), 0, true, false))
            << DBTOOLS::GetLastErrorText().toStdString() << errorText(db::engine().errors());
        ASSERT_EQ(DBTOOLS::GetServerType(), ServerType::MSSQL);
    }

    void TearDown() override
    {
        if (!OdbcTestDatabase::available())
            return;
        resetRuntime();
        server.drop();
        SchemaFixture::TearDown();
    }

    OdbcTestDatabase server;
};

// The same with the program's tables made in the test database.
class ProgramTablesOnServer : public ServerSchemaFixture {
protected:
    void SetUp() override
    {
        ServerSchemaFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        DataSchema::NewDatabase options;
        options.route = DataSchema::Route::EngineDefinitions;
        ASSERT_TRUE(DataSchema::CreateSchema(description(), options, true)) << DataSchema::LastError().toStdString();
    }

    void exec(const QString &sql) { ASSERT_TRUE(DBTOOLS::ExecSQL(sql)) << DBTOOLS::GetLastErrorText().toStdString(); }
};
