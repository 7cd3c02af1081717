#pragma once

// A database of its own on the PostgreSQL test server, opened as the current
// database through ODBC with the profile of a SQL Server (skipped without the
// server). PostgreSQL does not read the SQL Server table statements, so
// tables are made by the engine's table definitions.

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

    // Every table of the description in the server database.
    bool createSchema()
    {
        DataSchema::NewDatabase options;
        options.route = DataSchema::Route::EngineDefinitions;
        return DataSchema::CreateSchema(description(), options, true);
    }

    OdbcTestDatabase server;
};
