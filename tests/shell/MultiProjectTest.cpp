// The operations of the multi-project edition and the uncalled operations of
// the main module.

#include <QDir>

#include "data/DataInitialize.h"
#include "platform/db/LinkedTables.h"
#include "shell/MeravoBASProjekt.h"
#include "shell/Passwords.h"
#include "tests/shell/MainShellFixture.h"
#include "tests/support/FileSystemKindSeam.h"

namespace {

using MultiProjectTest = MainShellFixture;

// The same number means something else in each mode: 4 is "Umgebung" in mode 0 but "BAK" in mode
// 1. Pairs without an entry, such as 0/0, 9/1 and 1/3, must give an empty string.
TEST(LaborArtTest, NamesCodesAndLongNames)
{
    struct Case {
        int number;
        int mode;
        const char *name;
    };
    const Case cases[] = {{1, 0, "Steri"},       {4, 0, "Umgebung"}, {8, 0, "Umwelt"},
                          {4, 1, "BAK"},         {6, 1, "SBAK"},     {8, 1, "UMW"},
                          {5, 2, "phy.-chem.- bakt. Untersuchung"},  {6, 2, "Standarduntersuchung (bakteriologische)"},
                          {0, 0, ""},            {9, 1, ""},         {1, 3, ""}};
    for (const Case &c : cases)
        EXPECT_EQ(DataInitialize::GetLaborArt(c.number, c.mode), QString::fromUtf8(c.name)) << c.number << "/" << c.mode;
}

TEST_F(MultiProjectTest, MaintenanceUserIsCreatedLocked)
{
    makeVersion40Database(dbFile());
    EXPECT_TRUE(MeravoBAS::AnlegenWartungsbenutzer());
    EXPECT_EQ(text("SELECT USR_MENU FROM MV_USER WHERE USR_NAME = 'HYGIENEWARTUNG'"), QStringLiteral("1111111100"));
    const QString stored = text("SELECT USR_PASSWORD FROM MV_USER WHERE USR_NAME = 'HYGIENEWARTUNG'");
    // The new user gets the lock value instead of a hash, so the row exists but no typed password
    // opens it, not even an empty one.
    EXPECT_TRUE(Passwords::IsLockValue(stored));
    EXPECT_FALSE(Passwords::Verify(QString(), stored));
    // A second call finds the user.
    EXPECT_TRUE(MeravoBAS::AnlegenWartungsbenutzer());
    // The count shows that the second call returned true because it found the row, not because it
    // added another.
    EXPECT_EQ(text("SELECT COUNT(*) FROM MV_USER WHERE USR_NAME = 'HYGIENEWARTUNG'"), QStringLiteral("1"));
}

TEST_F(MultiProjectTest, AreasWithPlansOfAKind)
{
    makeVersion40Database(dbFile());
    // The answer depends on both arguments: area 1 has plans of kind 0 but none of kind 2, and
    // area 2 has none of kind 0. The test adds no rows, so these plans come from
    // makeVersion40Database.
    EXPECT_TRUE(MeravoBAS::BereichHatPlaene(1, 0));
    EXPECT_FALSE(MeravoBAS::BereichHatPlaene(1, 2));
    EXPECT_FALSE(MeravoBAS::BereichHatPlaene(2, 0));
}

TEST_F(MultiProjectTest, StaffCodeRepairTouchesOnlyItsRow)
{
    makeVersion40Database(dbFile());
    // Both rows carry the code '10000' and differ only in PE_RECID. A repair that matched on
    // PE_CODE would change both; the expected result is 8888 for record 10000 and an untouched
    // code for record 10001.
    ASSERT_TRUE(DBTOOLS::ExecSQL("INSERT INTO MV_PERSONAL (PE_RECID, PE_CODE, PE_BEZEICH) VALUES (10000, '10000', 'A')"));
    ASSERT_TRUE(DBTOOLS::ExecSQL("INSERT INTO MV_PERSONAL (PE_RECID, PE_CODE, PE_BEZEICH) VALUES (10001, '10000', 'B')"));
    MeravoBAS::KorrigierePersonalCode();
    EXPECT_EQ(text("SELECT PE_CODE FROM MV_PERSONAL WHERE PE_RECID = 10000"), QStringLiteral("8888"));
    EXPECT_EQ(text("SELECT PE_CODE FROM MV_PERSONAL WHERE PE_RECID = 10001"), QStringLiteral("10000"));
}

TEST_F(MultiProjectTest, CentralTablesAreLinkedReadOnlyAndRemoved)
{
    // The central database with the shared standard texts.
    QDir().mkpath(path("zentral"));
    shell.setFolder(14, path("zentral/"));
    makeVersion40Database(path("zentral/Meravo40.mdb"));
    ASSERT_TRUE(DBTOOLS::ExecSQL("INSERT INTO MV_STDTEXT (STD_CODE, STD_BEZEICH) VALUES ('Z1', 'Zentral')"));
    // These two tables only have to exist in the central database for the linking, so one dummy
    // column is enough. IF NOT EXISTS leaves a table alone that is already there.
    for (const char *table : {"MV_KLINIKEN", "MV_PROJEKT"})
        ASSERT_TRUE(DBTOOLS::CurrentDB()->execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (X INTEGER)").arg(QLatin1String(table)),
                                                  db::dbSQLPassThrough));
    // The statements so far went to the central file, the database made last. It is closed here so
    // that the next one made, the project database, becomes the current one.
    DBTOOLS::CloseDB();
    makeVersion40Database(dbFile());

    ASSERT_TRUE(MeravoBAS::VerbindeZentralTabellen());
    // MV_STDTEXT2 is the link in the project database; the row read through it was inserted into
    // MV_STDTEXT of the central one.
    EXPECT_EQ(text("SELECT STD_BEZEICH FROM MV_STDTEXT2"), QStringLiteral("Zentral"));
    // Linked tables take no changes.
    EXPECT_FALSE(DBTOOLS::CurrentDB()->execute(QStringLiteral("DELETE FROM MV_STDTEXT2"), db::dbSQLPassThrough));
    MeravoBAS::TrenneZentralTabellen();
    EXPECT_FALSE(db::isLinkedTable(*DBTOOLS::CurrentDB(), QStringLiteral("MV_STDTEXT2")));
    EXPECT_FALSE(testsupport::exitRequests().requested());
}

// On a network file system a central database that the program made in WAL
// mode on a local one is switched to the rollback journal when it is
// attached, and its tables are linked as before.
TEST_F(MultiProjectTest, OnANetworkFileSystemTheCentralDatabaseUsesTheRollbackJournal)
{
    QDir().mkpath(path("zentral"));
    shell.setFolder(14, path("zentral/"));
    {
        // The block ends the life of "local" before "network" is created below, so the two
        // settings never overlap.
        const testsupport::FileSystemIs local("local");
        makeVersion40Database(path("zentral/Meravo40.mdb"));
        ASSERT_TRUE(DBTOOLS::ExecSQL("INSERT INTO MV_STDTEXT (STD_CODE, STD_BEZEICH) VALUES ('Z1', 'Zentral')"));
        // The database is closed while the file system still counts as local; its header is then
        // read from the closed file.
        DBTOOLS::CloseDB();
    }
    ASSERT_EQ(testsupport::journalHeaderOf(path("zentral/Meravo40.mdb")), QByteArray("\2\2"));
    const testsupport::FileSystemIs network("network");
    makeVersion40Database(dbFile());

    ASSERT_TRUE(MeravoBAS::VerbindeZentralTabellen());
    EXPECT_EQ(text("SELECT STD_BEZEICH FROM MV_STDTEXT2"), QStringLiteral("Zentral"));
    EXPECT_EQ(testsupport::journalHeaderOf(path("zentral/Meravo40.mdb")), QByteArray("\1\1"));
    // After the switch to the rollback journal no write-ahead log may be left beside the database.
    EXPECT_FALSE(QFile::exists(path("zentral/Meravo40.mdb-wal")));
    MeravoBAS::TrenneZentralTabellen();
    EXPECT_FALSE(testsupport::exitRequests().requested());
}

TEST_F(MultiProjectTest, ProjectThatCannotOpenNamesItsHolder)
{
    QDir().mkpath(path("zentral"));
    shell.setFolder(14, path("zentral/"));
    shell.setFolder(18, path("projekte/"));
    const QString folder = MeravoBAS::GetProjektPfad(3);
    // The lock file is keyed by the project folder, and its value is the holder. The message below
    // shows it in capitals: "platz7" becomes "PLATZ7".
    VBTools::WriteIni(QStringLiteral("Database"), folder, vb::Variant(QStringLiteral("platz7")), MeravoBAS::ProjektLockDatei());
    EXPECT_FALSE(MeravoBAS::OeffneProjekt(3, true));
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes().first().text, QStringLiteral("Das Projekt ") + folder + QStringLiteral(" wird zur Zeit von \r\nPLATZ7") +
                                        QStringLiteral(" bearbeitet oder ist nicht vorhanden."));
    // The box of the first call is cleared, so the last check sees only the second call, which
    // passes false and must fail without a message.
    testsupport::resetServices();
    EXPECT_FALSE(MeravoBAS::OeffneProjekt(4, false));
    EXPECT_TRUE(boxes().isEmpty());
}

}  // namespace
