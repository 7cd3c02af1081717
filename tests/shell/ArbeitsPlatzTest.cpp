// The workstation record where the clinic record's schema version lets it
// act: a first load makes the row with its users and dates, and the version
// test across workstations with its set flag.

#include "shell/ArbeitsPlatzCls.h"
#include "shell/ShellState.h"
#include "tests/shell/MainShellFixture.h"
#include "util/VBToolsProfile.h"

namespace {

// Runs the workstation record against its table in a fresh database and reads the stored rows back
// by SQL. The record is one shared instance, and it depends on two globals: the schema version in
// KlinikDaten and the product number. SetUp sets both, then resets the instance so that no test
// starts with another's record; tests that need other values change the globals themselves. Stored
// versions sit inside a profile text in ARP_SETTING, which the two helpers write and read.
class Workstation : public MainShellFixture {
protected:
    void SetUp() override
    {
        MainShellFixture::SetUp();
        makeVersion40Database(dbFile());
        ASSERT_TRUE(DBTOOLS::ExecSQL(QStringLiteral(
            "CREATE TABLE MV_ARBEITSPLATZ (ARP_RECID INTEGER PRIMARY KEY AUTOINCREMENT, ARP_BEZEICH TEXT, "
            "ARP_SERVERNAME TEXT, ARP_PROGRAMM INTEGER, ARP_PORT TEXT, ARP_POSITION TEXT, ARP_SETTING TEXT, "
            "ARP_LASTUSER TEXT, ARP_LASTCHANGE DATETIME, ARP_FIRSTUSER TEXT, ARP_FIRSTCHANGE DATETIME)")));
        shell::KlinikDaten().DBVERSION = 420;
        VBTools::SetGlobalValue(VBTools::GVProduktID, vb::Variant(30));
        ArbeitsPlatzCls::reset();
    }
    void TearDown() override
    {
        // The reset and the zeroed version keep this test's record and schema from reaching tests
        // of other fixtures.
        ArbeitsPlatzCls::reset();
        shell::KlinikDaten().DBVERSION = 0;
        MainShellFixture::TearDown();
    }
    // Adds a workstation as another machine would have left it, with the version inside the
    // [System] section of the setting text. The last arg call fills %3 and %4 together. The ASSERT
    // ends only this helper, not the calling test.
    void row(const QString &name, int program, const QString &version, const QString &lastChange)
    {
        ASSERT_TRUE(DBTOOLS::ExecSQL(
            QStringLiteral("INSERT INTO MV_ARBEITSPLATZ (ARP_BEZEICH, ARP_PROGRAMM, ARP_SETTING, ARP_LASTCHANGE) "
                           "VALUES ('%1', %2, '[System]\r\nVersion=%3\r\n', '%4')")
                .arg(name)
                .arg(program)
                .arg(version, lastChange)));
    }
    // Takes the setting text of the named row and picks the version out of it, so a test sees what
    // was stored and not what the record holds in memory.
    QString version(const QString &name)
    {
        return VBTools::GetProfileValue(
            firstValue(QStringLiteral("SELECT ARP_SETTING FROM MV_ARBEITSPLATZ WHERE ARP_BEZEICH = '%1'").arg(name)),
            QStringLiteral("System"), QStringLiteral("Version"));
    }
};

TEST_F(Workstation, AFirstLoadMakesTheRowWithItsUsersAndDates)
{
    ArbeitsPlatzCls &record = ArbeitsPlatzCls::instance();
    // The user is set before any row exists; Load then has to carry the name into the new row, as
    // both last and first user.
    record.LastUser(QStringLiteral("ANNA"));
    record.Load();
    EXPECT_EQ(text("SELECT COUNT(*) FROM MV_ARBEITSPLATZ"), QStringLiteral("1"));
    EXPECT_EQ(text("SELECT ARP_LASTUSER FROM MV_ARBEITSPLATZ"), QStringLiteral("ANNA"));
    EXPECT_EQ(text("SELECT ARP_FIRSTUSER FROM MV_ARBEITSPLATZ"), QStringLiteral("ANNA"));
    EXPECT_FALSE(firstValue("SELECT ARP_LASTCHANGE FROM MV_ARBEITSPLATZ").isNull());
    EXPECT_FALSE(firstValue("SELECT ARP_FIRSTCHANGE FROM MV_ARBEITSPLATZ").isNull());
    // The test never sets Name: the record finds its own, and the row must be stored under it.
    EXPECT_EQ(version(record.Name), ArbeitsPlatzCls::ProgrammVersion());
    EXPECT_GT(record.Key, 0);
    EXPECT_FALSE(record.IsNew()) << "the first user is known";
}

TEST_F(Workstation, VersionTestAgainstTheNewestRowOfTheProgram)
{
    // PC1 is the newest row of program 30. OTHER has a later date but belongs to program 21, so a
    // choice by date alone would pick the wrong row.
    row(QStringLiteral("PC1"), 30, QStringLiteral("6.0.05"), QStringLiteral("2024-01-02"));
    row(QStringLiteral("PC2"), 30, QStringLiteral("5.9.00"), QStringLiteral("2023-01-02"));
    row(QStringLiteral("OTHER"), 21, QStringLiteral("1.0.00"), QStringLiteral("2024-05-02"));
    ArbeitsPlatzCls &record = ArbeitsPlatzCls::instance();
    // Relies on the switch being off when the test starts. Even 9.9.99, far from any stored
    // version, passes then.
    EXPECT_TRUE(record.CheckProgrammVersion(30, QStringLiteral("9.9.99"), 9401, true)) << "off without the switch";
    EXPECT_TRUE(boxes().isEmpty());

    ArbeitsPlatzCls::setVersionTestSwitch(true);
    // 6.0.01 is lower than the 6.0.05 of PC1 and still passes without a message, whereas 6.1.00
    // below is refused.
    EXPECT_TRUE(record.CheckProgrammVersion(30, QStringLiteral("6.0.01"), 9401, true));
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_FALSE(record.CheckProgrammVersion(30, QStringLiteral("6.1.00"), 9401, false));
    EXPECT_EQ(boxes().size(), 1);
    EXPECT_EQ(version(QStringLiteral("PC1")), QStringLiteral("6.0.05")) << "no set flag, nothing written";

    // The answer is still false with the set flag, but the new version is now written to both rows
    // of program 30, and the row of program 21 keeps its own.
    EXPECT_FALSE(record.CheckProgrammVersion(30, QStringLiteral("6.1.00"), 9401, true));
    EXPECT_EQ(version(QStringLiteral("PC1")), QStringLiteral("6.1.00"));
    EXPECT_EQ(version(QStringLiteral("PC2")), QStringLiteral("6.1.00"));
    EXPECT_EQ(version(QStringLiteral("OTHER")), QStringLiteral("1.0.00"));
}

TEST_F(Workstation, TheVersionTextHasATwoDigitRevision)
{
    // The version is spelled out here, so a new program version needs a new expected text.
    EXPECT_EQ(ArbeitsPlatzCls::ProgrammVersion(), QStringLiteral("6.0.05"));
}

// The saves at log-in and end write only what this program changed since it
// read its row: an administrator's change of its settings and position in
// the meantime stays beside them.
TEST_F(Workstation, SavesKeepWhatWasChangedElsewhereSinceTheRead)
{
    ArbeitsPlatzCls &record = ArbeitsPlatzCls::instance();
    // Makes the row that the UPDATE statements below change; without it they would match nothing.
    record.Load();
    const QString where = QStringLiteral(" WHERE ARP_BEZEICH = '%1'").arg(record.Name);
    ASSERT_TRUE(DBTOOLS::ExecSQL(QStringLiteral("UPDATE MV_ARBEITSPLATZ SET ARP_SETTING = "
                                                "'[System]\r\nVersion=%1\r\n[Admin]\r\nX=1\r\n', "
                                                "ARP_POSITION = 'P1'")
                                     .arg(ArbeitsPlatzCls::ProgrammVersion()) +
                                 where));
    // Reads the row again so that X=1 and P1 are what the record knows. The check after it proves
    // this, otherwise the later 2 could not show that a stale value was replaced.
    record.Load();
    ASSERT_EQ(record.Options(QStringLiteral("Admin"), QStringLiteral("X")), QStringLiteral("1"));

    ASSERT_TRUE(DBTOOLS::ExecSQL(QStringLiteral("UPDATE MV_ARBEITSPLATZ SET ARP_SETTING = "
                                                "'[System]\r\nVersion=%1\r\n[Admin]\r\nX=2\r\n', "
                                                "ARP_POSITION = 'P2'")
                                     .arg(ArbeitsPlatzCls::ProgrammVersion()) +
                                 where));
    // With four arguments Options sets a value, with two it reads one. This is the program's own
    // change, made while the record still holds X=1 and the table already has X=2.
    record.Options(QStringLiteral("Liste"), QStringLiteral("Breite"), QString(), QStringLiteral("40"));
    // Both forms of the save run in turn, and neither may put the old X=1 or P1 back.
    ASSERT_TRUE(record.Save(true));
    ASSERT_TRUE(record.Save(false));

    const vb::Variant stored = firstValue(QStringLiteral("SELECT ARP_SETTING FROM MV_ARBEITSPLATZ") + where);
    EXPECT_EQ(VBTools::GetProfileValue(stored, QStringLiteral("Admin"), QStringLiteral("X")), QStringLiteral("2"));
    EXPECT_EQ(VBTools::GetProfileValue(stored, QStringLiteral("Liste"), QStringLiteral("Breite")), QStringLiteral("40"));
    EXPECT_EQ(VBTools::GetProfileValue(stored, QStringLiteral("System"), QStringLiteral("Version")),
              ArbeitsPlatzCls::ProgrammVersion());
    EXPECT_EQ(text(QStringLiteral("SELECT ARP_POSITION FROM MV_ARBEITSPLATZ") + where), QStringLiteral("P2"));
    // The record itself has taken over the foreign value too, not just the table.
    EXPECT_EQ(record.Options(QStringLiteral("Admin"), QStringLiteral("X")), QStringLiteral("2"));
}

// Below schema 420 the record never touches its table: the last user lives
// in memory only.
TEST_F(Workstation, BelowSchema420TheLastUserIsKeptInMemoryOnly)
{
    // Lowered before the record is first used in this test, so nothing is read or written under
    // schema 420.
    shell::KlinikDaten().DBVERSION = 44;
    ArbeitsPlatzCls &record = ArbeitsPlatzCls::instance();
    EXPECT_TRUE(record.LastUser().isEmpty());
    record.LastUser(QStringLiteral("ANNA"));
    record.LastUser(QStringLiteral("BERT"));
    EXPECT_EQ(record.LastUser(), QStringLiteral("BERT"));
    EXPECT_GT(record.LastUserChange(), 0);
    // Load must neither make a row nor clear the user held in memory, and Save reports false
    // because nothing is stored.
    record.Load();
    EXPECT_FALSE(record.Save(false));
    EXPECT_EQ(text("SELECT COUNT(*) FROM MV_ARBEITSPLATZ"), QStringLiteral("0"));
    EXPECT_EQ(record.LastUser(), QStringLiteral("BERT"));
}

// The activity log writes for other products only; this one is product 30.
TEST_F(Workstation, TheActivityLogWritesNothingForProducts21And30)
{
    ASSERT_TRUE(DBTOOLS::ExecSQL(QStringLiteral(
        "CREATE TABLE MV_USERLOG (ULG_RECID INTEGER PRIMARY KEY AUTOINCREMENT, ULG_USER TEXT, ULG_USERKEY INTEGER, "
        "ULG_PROGRAMM INTEGER, ULG_USERTYPE INTEGER, ULG_ACTIVITYKEY INTEGER, ULG_DATUM DATETIME, ULG_APKEY INTEGER, "
        "ULG_TABELLE INTEGER, ULG_TABELLEKEY INTEGER, ULG_VAR1 TEXT, ULG_VAR2 TEXT, ULG_VAR3 TEXT, ULG_EXTLOG TEXT)")));
    // Product 12 is the counter-check: it proves that the table and the call can produce a row, so
    // the zero counts for 30 and 21 mean something.
    const std::pair<int, bool> cases[] = {{30, false}, {21, false}, {12, true}};
    for (const auto &[product, writes] : cases) {
        VBTools::SetGlobalValue(VBTools::GVProduktID, vb::Variant(product));
        // Emptied on each pass, so the count belongs to the current product alone.
        ASSERT_TRUE(DBTOOLS::ExecSQL(QStringLiteral("DELETE FROM MV_USERLOG")));
        EXPECT_EQ(UserLogCls::instance().LogActivity(1, QStringLiteral("ANNA"), QString(), QString(), QString(),
                                                     QStringLiteral("ANNA")),
                  writes)
            << product;
        EXPECT_EQ(text("SELECT COUNT(*) FROM MV_USERLOG"), writes ? QStringLiteral("1") : QStringLiteral("0")) << product;
    }
}

}  // namespace
