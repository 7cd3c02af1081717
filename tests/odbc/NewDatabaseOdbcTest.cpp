// A new database made from the schema description on the PostgreSQL test
// server, through ODBC with the profile of a SQL Server: every table and
// column of the description, and the clinic record at the current version.
// The tables are made by the engine's table definitions and by the SQL
// Server table statements (which the backend rewrites for PostgreSQL); the
// rows go in by statements of the SQL Server dialect.

#include "data/DataSchema.h"
#include "tests/odbc/ServerSchemaFixture.h"

namespace {

class NewDatabaseOdbc : public ServerSchemaFixture {};

TEST_F(NewDatabaseOdbc, ServerDatabaseGetsEveryTableAndColumnWithItsTypeAndTheClinicRecord)
{
    const DataSchema::Description d = description();
    DataSchema::NewDatabase options;
    options.route = DataSchema::Route::EngineDefinitions;
    ASSERT_TRUE(DataSchema::CreateSchema(d, options, true)) << DataSchema::LastError().toStdString();
    db::Database *database = DBTOOLS::CurrentDB();
    ASSERT_NE(database, nullptr);
    database->refreshDefinitions();
    expectTablesAsDescribed(*database, d);

    EXPECT_EQ(vb::Val(firstValue("SELECT KL_DBVERSION FROM MV_KLINIKDATEN").toString()), DataSchema::CurrentVersion);
    EXPECT_EQ(firstValue("SELECT KL_TYP FROM MV_KLINIKDATEN").toLong(), 1);
    // New rows count up and take the defaults.
    for (const char *name : {"'Erstes'", "'Zweites'"})
        ASSERT_TRUE(DBTOOLS::ExecSQL(QStringLiteral("INSERT INTO MV_CHECKPOINT (CHE_BEZEICH) VALUES (%1)").arg(name)))
            << DBTOOLS::GetLastErrorText().toStdString();
    EXPECT_EQ(firstValue("SELECT CHE_RECID FROM MV_CHECKPOINT WHERE CHE_BEZEICH = 'Zweites'").toLong(), 2);
    EXPECT_EQ(firstValue("SELECT CHE_OBJEKT FROM MV_CHECKPOINT WHERE CHE_RECID = 1").toLong(), 0);

    // Run again, as after an interruption: the tables stay, nothing doubles.
    EXPECT_TRUE(DataSchema::CreateSchema(d, options, true)) << DataSchema::LastError().toStdString();
    EXPECT_EQ(firstValue("SELECT COUNT(*) FROM MV_KLINIKDATEN").toLong(), 1);
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(NewDatabaseOdbc, TheSqlServerTableStatementsMakeTheSameTables)
{
    const DataSchema::Description d = description();
    ASSERT_TRUE(DataSchema::CreateSchema(d, DataSchema::NewDatabase{}, true)) << DataSchema::LastError().toStdString();
    db::Database *database = DBTOOLS::CurrentDB();
    database->refreshDefinitions();
    expectTablesAsDescribed(*database, d);
    EXPECT_EQ(vb::Val(firstValue("SELECT KL_DBVERSION FROM MV_KLINIKDATEN").toString()), DataSchema::CurrentVersion);
    EXPECT_TRUE(DataSchema::CreateSchema(d, DataSchema::NewDatabase{}, true)) << DataSchema::LastError().toStdString();
    EXPECT_EQ(firstValue("SELECT COUNT(*) FROM MV_KLINIKDATEN").toLong(), 1);
    EXPECT_TRUE(boxes().isEmpty());
}

}  // namespace
