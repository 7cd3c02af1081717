// A new database made from the schema description: the description itself,
// the database file it creates, the refusal of an existing file and the
// version-40 database kept for the schema upgrade.

#include <QDir>
#include <QFileInfo>

#include "data/DataSchema.h"
#include "platform/vb/Strings.h"
#include "tests/data/SchemaFixture.h"
#include "util/VBToolsProfile.h"

namespace {

// Checks DataSchema from two sides: the parsed description as plain data, and the database that a
// creation leaves behind. The creating tests go through CreateDatabaseFile or
// makeVersion40Database, which leave the new file open as DBTOOLS::CurrentDB(), and then read it
// back with SQL or columnDefs. Settings are read back the same way, so each creating call must
// have succeeded before the reads mean anything. That is why those calls stand in ASSERT_TRUE or
// are followed by a test of CurrentDB().
class NewDatabaseTest : public SchemaFixture {
protected:
    QString dbFile() const { return path("db/Meravo.mdb"); }

    // Gives counts and flags as text as well, so they are compared with "1" and not with 1. Where
    // Null matters, the tests ask firstValue directly.
    static QString text(const QString &sql) { return firstValue(sql).toString(); }
};

TEST_F(NewDatabaseTest, DescriptionCoversEveryRegisteredTableWithPrefixedColumnsAndOneCounter)
{
    const DataSchema::Description d = description();
    EXPECT_EQ(d.version, DataSchema::CurrentVersion);
    // The upper bound is itself a table number, so the loop includes it.
    for (qint16 nr = 1; nr <= DBTOOLS::GetTabUpperBound(); ++nr) {
        // Every database table of the registry, and the link list with its prefix.
        if (DBTOOLS::IsSQLTable(nr) || !DBTOOLS::GetTabPrefix(nr).isEmpty())
            EXPECT_NE(d.table(vb::Variant(nr)), nullptr) << "table " << nr << " is not described";
    }
    // The opposite direction: whatever is described must also be registered.
    for (const DataSchema::Table &t : d.tables) {
        // A table can also be given by name, and then toLong below would yield no usable number.
        ASSERT_TRUE(t.isNumber());
        const qint16 nr = qint16(t.table.toLong());
        const QString prefix = DBTOOLS::GetTabPrefix(nr);
        EXPECT_FALSE(t.name().isEmpty()) << "table " << nr << " is not registered";
        EXPECT_GT(t.counterPosition(), 0) << "table " << nr << " has no counter";
        for (const DataSchema::Column &c : t.columns)
            EXPECT_TRUE(c.name.startsWith(prefix)) << c.name.toStdString() << " lacks the prefix of table " << nr;
    }
}

TEST_F(NewDatabaseTest, MalformedOrUnsafeLinesAreRefusedWithTheirLine)
{
    // The line is appended to the three good lines of head, so it must be wrong on its own or
    // against those lines.
    struct Case {
        const char *name;
        const char *line;
    };
    // Column lines hold table, column, type, size, default and flag, separated by tabs; index
    // lines hold the word index, table, name, kind and column. Limits are tested just past the
    // edge: size 256 against 255, and the default "abc" with 3 characters in a column of 2.
    const Case cases[] = {
        {"unknown type", "15\tBA_X\t9\t0"},
        {"time of day cannot be declared", "15\tBA_X\t13\t0"},
        {"text without size", "15\tBA_X\t10\t0"},
        {"text longer than 255", "15\tBA_X\t10\t256"},
        {"size is no number", "15\tBA_X\t10\tzehn"},
        {"unknown flag", "15\tBA_X\t4\t0\t\tprimary"},
        {"numeric default that is no number", "15\tBA_X\t4\t0\teins"},
        {"text default longer than the column", "15\tBA_X\t10\t2\tabc"},
        {"default of a counter", "15\tBA_X\t14\t0\t0\tkey"},
        {"column name with a statement", "15\tBA_X; DROP TABLE MV_USER\t4\t0"},
        {"table name with a blank", "MV X\tX_A\t4\t0"},
        {"table number outside the registry", "401\tX_A\t4\t0"},
        {"too few fields", "15\tBA_X"},
        {"described twice", "15\tBA_CODE\t10\t10"},
        {"second counter", "15\tBA_X\t14\t0"},
        {"second key", "15\tBA_X\t4\t0\t\tkey"},
        {"index on an unknown column", "index\t15\tMV_BEREICHI9\tplain\tBA_NOTHERE"},
        {"index of an undescribed table", "index\t16\tMV_KI1\tplain\tKO_CODE"},
        {"index of unknown kind", "index\t15\tMV_BEREICHI9\tclustered\tBA_CODE"},
        {"index name with a statement", "index\t15\tI1 ON X; --\tplain\tBA_CODE"},
    };
    const QString head = QStringLiteral("version\t44\n15\tBA_RECID\t14\t0\t\tkey\n15\tBA_CODE\t10\t10\n");
    for (const Case &c : cases) {
        DataSchema::Description d;
        QString error;
        EXPECT_FALSE(DataSchema::Parse(head + QLatin1String(c.line), d, error)) << c.name;
        EXPECT_TRUE(error.startsWith(QLatin1String("line 4:"))) << c.name << ": " << error.toStdString();
    }

    DataSchema::Description d;
    QString error;
    // The missing version concerns the whole text, so a message is required but no line number.
    EXPECT_FALSE(DataSchema::Parse(QStringLiteral("15\tBA_RECID\t14\t0\t\tkey\n"), d, error)) << "without version";
    EXPECT_FALSE(error.isEmpty());
    // Comments, blank lines and CRLF ends are skipped over, and a column line may stop after the
    // type. Version 3 passes just as 44 does above, so Parse does not compare the version with
    // CurrentVersion.
    EXPECT_TRUE(DataSchema::Parse(QStringLiteral("# c\r\n\r\nversion\t3\r\n15\tBA_RECID\t14\r\n"), d, error))
        << error.toStdString();
    EXPECT_EQ(d.version, 3);
}

TEST_F(NewDatabaseTest, NewFileHasEveryDescribedColumnWithItsTypeAndTheClinicRecordAtTheCurrentVersion)
{
    const DataSchema::Description d = description();
    ASSERT_TRUE(DataSchema::CreateDatabaseFile(dbFile(), d, {}, true)) << DataSchema::LastError().toStdString();
    EXPECT_TRUE(DataSchema::LastError().isEmpty());
    db::Database *database = DBTOOLS::CurrentDB();
    ASSERT_NE(database, nullptr);
    // Both sides are made canonical because the same file can be spelled with different paths.
    EXPECT_EQ(QFileInfo(database->name()).canonicalFilePath(), QFileInfo(dbFile()).canonicalFilePath());

    expectTablesAsDescribed(*database, d);

    EXPECT_EQ(text("SELECT COUNT(*) FROM MV_KLINIKDATEN"), QStringLiteral("1"));
    EXPECT_EQ(vb::Val(text("SELECT KL_DBVERSION FROM MV_KLINIKDATEN")), DataSchema::CurrentVersion);
    EXPECT_EQ(text("SELECT KL_TYP FROM MV_KLINIKDATEN"), QStringLiteral("1"));
    // Default options create the clinic record but no user; Kind::Start adds one.
    EXPECT_EQ(text("SELECT COUNT(*) FROM MV_USER"), QStringLiteral("0"));
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(NewDatabaseTest, EngineDefinitionsMakeTheSameTablesAsTheTableStatements)
{
    const DataSchema::Description d = description();
    ASSERT_TRUE(DataSchema::CreateDatabaseFile(dbFile(), d, {}, true));
    // Collected before the second creation, because CurrentDB() stands for the other file
    // afterwards. Entry i belongs to d.tables.at(i).
    QList<QList<db::ColumnDef>> byStatements;
    for (const DataSchema::Table &t : d.tables)
        byStatements.append(DBTOOLS::CurrentDB()->columnDefs(t.name()));

    DataSchema::NewDatabase options;
    options.route = DataSchema::Route::EngineDefinitions;
    // A second file name is needed, since a creation refuses a file that exists.
    ASSERT_TRUE(DataSchema::CreateDatabaseFile(path("db/other.mdb"), d, options, true))
        << DataSchema::LastError().toStdString();
    expectTablesAsDescribed(*DBTOOLS::CurrentDB(), d);
    for (qsizetype i = 0; i < d.tables.size(); ++i) {
        const QList<db::ColumnDef> defs = DBTOOLS::CurrentDB()->columnDefs(d.tables.at(i).name());
        // Must stop the test on a difference, because the loop below uses one index for both
        // lists.
        ASSERT_EQ(defs.size(), byStatements.at(i).size());
        for (qsizetype c = 0; c < defs.size(); ++c) {
            const db::ColumnDef &a = byStatements.at(i).at(c);
            const db::ColumnDef &b = defs.at(c);
            EXPECT_TRUE(a.name == b.name && a.type == b.type && a.size == b.size && a.required == b.required &&
                        a.autoIncrement == b.autoIncrement)
                << a.name.toStdString() << " / " << b.name.toStdString();
        }
    }
    EXPECT_EQ(vb::Val(text("SELECT KL_DBVERSION FROM MV_KLINIKDATEN")), DataSchema::CurrentVersion);
}

TEST_F(NewDatabaseTest, NewRowsGetCountingKeysAndTheDefaults)
{
    ASSERT_TRUE(DataSchema::CreateDatabaseFile(dbFile(), description(), {}, true));
    for (const char *name : {"'Erstes'", "'Zweites'"})
        ASSERT_TRUE(DBTOOLS::ExecSQL(QStringLiteral("INSERT INTO MV_CHECKPOINT (CHE_BEZEICH) VALUES (%1)").arg(name)));
    // The second insert gets key 2, so counting starts at 1 and goes up by 1. The row was stored
    // as 'Zweites' and is searched as 'zweites': comparing text ignores case.
    EXPECT_EQ(text("SELECT CHE_RECID FROM MV_CHECKPOINT WHERE CHE_BEZEICH = 'zweites'"), QStringLiteral("2"));
    // The insert names only CHE_BEZEICH, so the 0 comes from the described default; without it the
    // column would be Null.
    EXPECT_EQ(text("SELECT CHE_OBJEKT FROM MV_CHECKPOINT WHERE CHE_RECID = 1"), QStringLiteral("0"));
    // The areas of a plan line outgrow a text of 255 characters.
    const QString areas = QStringLiteral("0001\\").repeated(100);
    // "0001\" has 5 characters, so 100 of them make 500.
    ASSERT_TRUE(DBTOOLS::ExecSQL(QStringLiteral("INSERT INTO MV_PLANUNG (PLA_STATION) VALUES ('%1')").arg(areas)));
    EXPECT_EQ(text("SELECT PLA_STATION FROM MV_PLANUNG"), areas);
}

TEST_F(NewDatabaseTest, StartDatabaseGetsTheSupervisorWithThePasswordHashAndAllRights)
{
    DataSchema::NewDatabase options;
    options.kind = DataSchema::Kind::Start;
    options.clinicCode = QStringLiteral("4711");
    // The apostrophe would end an SQL literal early if it were not escaped; the name must come
    // back unchanged.
    options.clinicName = QStringLiteral("Klinikum O'Neill");
    // Handed over ready made: it must arrive in USR_PASSWORD character for character, not hashed
    // again.
    options.supervisorPasswordHash = QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA");
    ASSERT_TRUE(DataSchema::CreateDatabaseFile(dbFile(), description(), options, true))
        << DataSchema::LastError().toStdString();

    EXPECT_EQ(text("SELECT KL_CODE FROM MV_KLINIKDATEN"), options.clinicCode);
    EXPECT_EQ(text("SELECT KL_BEZEICH FROM MV_KLINIKDATEN"), options.clinicName);
    EXPECT_EQ(text("SELECT COUNT(*) FROM MV_USER"), QStringLiteral("1"));
    EXPECT_EQ(text("SELECT USR_NAME FROM MV_USER"), QStringLiteral("SUPERVISOR"));
    EXPECT_EQ(text("SELECT USR_PASSWORD FROM MV_USER"), options.supervisorPasswordHash);
    // The rights lie together in one column as profile text, so each is read by section and key.
    const vb::Variant setting = firstValue("SELECT USR_SETTING FROM MV_USER");
    for (const char *key : {"SUPERVISOR", "BEARBEITEN", "LAYOUT"})
        EXPECT_EQ(VBTools::GetProfileValue(setting, QStringLiteral("BERECHTIGUNG"), QLatin1String(key)),
                  QStringLiteral("1"))
            << key;

    // Run again on the same database, as after an interruption: nothing doubles.
    EXPECT_TRUE(DataSchema::CreateSchema(description(), options, true)) << DataSchema::LastError().toStdString();
    EXPECT_EQ(text("SELECT COUNT(*) FROM MV_USER"), QStringLiteral("1"));
    EXPECT_EQ(text("SELECT COUNT(*) FROM MV_KLINIKDATEN"), QStringLiteral("1"));
}

TEST_F(NewDatabaseTest, ExistingFileIsRefusedAndLeftAsItWas)
{
    ASSERT_TRUE(DataSchema::CreateDatabaseFile(dbFile(), description(), {}, true));
    // Makes the file differ from a newly created one, so that a silent re-creation would show in
    // the bytes.
    ASSERT_TRUE(DBTOOLS::ExecSQL(QStringLiteral("UPDATE MV_KLINIKDATEN SET KL_BEZEICH = 'Bestand'")));
    // Closed before the bytes are read, and so that CurrentDB() can be expected to stay null after
    // each refusal.
    DBTOOLS::CloseDB();
    // The refusal must not depend on the content: a file that is no database is kept as well.
    writeFile("db/other.mdb", "not a database");

    for (const char *name : {"db/Meravo.mdb", "db/other.mdb"}) {
        const QByteArray before = readFile(name);
        // The time catches a rewrite with identical bytes, which comparing the content would miss.
        const QDateTime modified = QFileInfo(path(name)).lastModified();
        EXPECT_FALSE(DataSchema::CreateDatabaseFile(path(name), description(), {}, true)) << name;
        EXPECT_FALSE(DataSchema::LastError().isEmpty()) << name;
        EXPECT_EQ(readFile(name), before) << name;
        EXPECT_EQ(QFileInfo(path(name)).lastModified(), modified) << name;
        EXPECT_EQ(DBTOOLS::CurrentDB(), nullptr) << name;
    }
}

TEST_F(NewDatabaseTest, FailedCreationLeavesNoFileBehind)
{
    DataSchema::Description d = description();
    // A table the registry does not know stops the creation half-way.
    DataSchema::Description unregistered;
    QString error;
    // Parse accepts 399 although it is not registered, while 401 is refused as outside the
    // registry. The error therefore arises only during creation.
    ASSERT_TRUE(DataSchema::Parse(QStringLiteral("version\t44\n399\tX_RECID\t14\t0\t\tkey\n"), unregistered, error));
    // Index 3 puts three good tables in front, so the file already has content when the creation
    // fails.
    d.tables.insert(3, unregistered.tables.first());

    EXPECT_FALSE(DataSchema::CreateDatabaseFile(dbFile(), d, {}, true));
    EXPECT_TRUE(DataSchema::LastError().contains(QLatin1String("399"))) << DataSchema::LastError().toStdString();
    EXPECT_FALSE(QFileInfo::exists(dbFile()));
    EXPECT_EQ(DBTOOLS::CurrentDB(), nullptr);

    // A server profile makes no database file.
    DBTOOLS::SetServerType(ServerType::MSSQL);
    // Uses the good description, so only the server type can be the reason for the refusal.
    EXPECT_FALSE(DataSchema::CreateDatabaseFile(dbFile(), description(), {}, true));
    EXPECT_FALSE(QFileInfo::exists(dbFile()));
}

TEST_F(NewDatabaseTest, DescriptionIsLookedUpInTheProgramFolder)
{
    EXPECT_EQ(DataSchema::DefaultFile(), path("prog/MeravoSchema.tsv"));
    DataSchema::Description d;
    QString error;
    EXPECT_FALSE(DataSchema::Load(DataSchema::DefaultFile(), d, error));
    EXPECT_TRUE(error.contains(QLatin1String("MeravoSchema.tsv"))) << error.toStdString();
    // QFile::copy does not overwrite, so this also requires that the program folder had no
    // description before.
    ASSERT_TRUE(QFile::copy(QStringLiteral(MERAVO_SCHEMA_FILE), DataSchema::DefaultFile()));
    EXPECT_TRUE(DataSchema::Load(DataSchema::DefaultFile(), d, error)) << error.toStdString();
    EXPECT_EQ(d.version, DataSchema::CurrentVersion);
}

TEST_F(NewDatabaseTest, Version40DatabaseLacksWhatLaterVersionsAdd)
{
    makeVersion40Database(dbFile());
    db::Database *database = DBTOOLS::CurrentDB();
    ASSERT_NE(database, nullptr);

    EXPECT_EQ(vb::Val(text("SELECT KL_DBVERSION FROM MV_KLINIKDATEN")), 40);
    const QList<db::ColumnDef> objects = database->columnDefs(QStringLiteral("MV_CHECKPOINT"));
    EXPECT_EQ(findColumn(objects, QStringLiteral("CHE_OBJEKT")), nullptr);
    EXPECT_EQ(findColumn(objects, QStringLiteral("CHE_CHECKPOINT")), nullptr);
    // A column that must be there shows that the missing ones above do not come from an empty
    // list.
    EXPECT_NE(findColumn(objects, QStringLiteral("CHE_GRUPPE")), nullptr);
    EXPECT_EQ(findColumn(database->columnDefs(QStringLiteral("MV_BEREICH")), QStringLiteral("BA_NOPRINT")), nullptr);
    // Kept in a variable because station is a pointer used after the search.
    const QList<db::ColumnDef> plans = database->columnDefs(QStringLiteral("MV_PLANUNG"));
    const db::ColumnDef *station = findColumn(plans, "PLA_STATION");
    ASSERT_NE(station, nullptr);
    EXPECT_EQ(station->type, db::dbText);
    // With this size the 500 characters of the plan line test would not fit.
    EXPECT_EQ(station->size, 255);

    // The rows the upgrade works on.
    EXPECT_EQ(text("SELECT COUNT(*) FROM MV_DESINFEKT"), QStringLiteral("4"));
    EXPECT_TRUE(firstValue("SELECT DES_LINK FROM MV_DESINFEKT WHERE DES_CODE = 'D1'").isNull());
    EXPECT_EQ(text("SELECT COUNT(*) FROM MV_CHECKPOINT"), QStringLiteral("2"));
    EXPECT_EQ(text("SELECT PLA_STATION FROM MV_PLANUNG"), QStringLiteral("0001\\"));
}

}  // namespace
