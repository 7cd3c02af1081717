// The database runtime against real database files in a temporary folder.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <unistd.h>

#include "platform/db/Compact.h"
#include "platform/db/ReasonKinds.h"
#include "platform/db/RowRecordset.h"
#include "platform/db/SqliteBackend.h"
#include "platform/ui/MessageService.h"
#include "tests/data/DataFixture.h"
#include "tests/support/KilledWriter.h"
#include "util/SystemReason.h"
#include "util/VBToolsSystem.h"

namespace {

class SqliteRuntimeTest : public DataFixture {
protected:
    void SetUp() override
    {
        DataFixture::SetUp();
        db::setSqliteBusyTimeout(100);
        makeStartDatabase();
    }

    void TearDown() override
    {
        DataFixture::TearDown();
        db::setSqliteBusyTimeout(db::kSqliteBusyTimeoutMs);
    }

    QString startDb() const { return path("db/Meravo.mdb"); }

    // The start database with two tables, in rollback-journal mode as a file
    // that was never opened by the program, or in the journal mode given.
    void makeStartDatabase(const char *journalMode = "DELETE")
    {
        sqlite3 *h = nullptr;
        ASSERT_EQ(sqlite3_open(startDb().toUtf8().constData(), &h), SQLITE_OK);
        exec(h, QByteArray("PRAGMA journal_mode=") + journalMode);
        exec(h, "CREATE TABLE MV_BEREICH (BA_RECID INTEGER PRIMARY KEY, BA_CODE VARCHAR(10) UNIQUE, "
                "BA_BEZ VARCHAR(200));"
                "CREATE TABLE MV_PLANUNG (PLA_RECID INTEGER PRIMARY KEY, PLA_BA INTEGER, PLA_TEXT VARCHAR(200));");
        exec(h, "BEGIN");
        for (int i = 1; i <= 300; ++i)
            exec(h, QStringLiteral("INSERT INTO MV_BEREICH (BA_CODE, BA_BEZ) VALUES ('B%1', 'Bereich %1 %2')")
                        .arg(i)
                        .arg(QString(60, QLatin1Char('x')))
                        .toUtf8());
        exec(h, "COMMIT");
        sqlite3_close(h);
    }

    static void exec(sqlite3 *h, const QByteArray &sql)
    {
        char *error = nullptr;
        EXPECT_EQ(sqlite3_exec(h, sql.constData(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
    }

    bool open() { return DBTOOLS::OpenDB(QString(), QString(), -1, false); }

    // The rows of MV_BEREICH in `file`, read by a connection of its own.
    static qint64 areasIn(const QString &file)
    {
        auto d = db::engine().openDatabase(file, 0, true);
        if (!d)
            return -1;
        auto rs = d->openRecordset(QStringLiteral("SELECT COUNT(*) FROM MV_BEREICH"), db::dbOpenSnapshot);
        return rs && !rs->eof() ? rs->value(0).toLong() : -1;
    }

    // Runs the event loop until `done` holds or `ms` have passed; whether it holds.
    static bool runEventsUntil(const std::function<bool()> &done, int ms)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return done();
    }

    vb::Variant scalar(const QString &sql)
    {
        DBTOOLS::RecordsetPtr rs;
        if (!DBTOOLS::OpenRS(rs, sql, db::dbOpenSnapshot, 0, true) || rs->eof())
            return vb::Variant();
        return rs->value(0);
    }
};

// A refused statement's box tells the database's reason with its number and
// never the statement, which goes to the system protocol instead; the last
// error text keeps it for the trace.
TEST_F(SqliteRuntimeTest, ABoxOfARefusedStatementShowsTheReasonAndProtocolsTheStatement)
{
    ASSERT_TRUE(open());
    struct Case {
        const char *name;
        QString statement;
        std::function<bool(const QString &)> run;
    };
    const Case cases[] = {
        {"read", QStringLiteral("SELECT BA_GIBTSNICHT FROM MV_BEREICH"),
         [](const QString &sql) {
             DBTOOLS::RecordsetPtr rs;
             return DBTOOLS::OpenRS(rs, sql, db::dbOpenSnapshot);
         }},
        {"write", QStringLiteral("UPDATE MV_BEREICH SET BA_GIBTSNICHT = 1"),
         [](const QString &sql) { return DBTOOLS::ExecSQL(sql, 0); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::resetServices();
        EXPECT_FALSE(c.run(c.statement));
        ASSERT_EQ(boxes().size(), 1);
        const QString box = boxes().first().text;
        EXPECT_TRUE(box.contains(QStringLiteral(" (Fehler %1)").arg(DBTOOLS::GetLastDBError()))) << box.toStdString();
        EXPECT_FALSE(box.contains(QStringLiteral("BA_GIBTSNICHT = 1"))) << box.toStdString();
        EXPECT_FALSE(box.contains(QStringLiteral("SELECT"), Qt::CaseInsensitive)) << box.toStdString();
        EXPECT_FALSE(box.contains(QStringLiteral("UPDATE"), Qt::CaseInsensitive)) << box.toStdString();
        EXPECT_TRUE(DBTOOLS::GetLastErrorText().contains(c.statement));
        QString protocol;
        for (const QFileInfo &f : QDir(path("state/meravo")).entryInfoList({QStringLiteral("*Systemprotokolle.HTML")})) {
            QFile file(f.filePath());
            if (file.open(QIODevice::ReadOnly))
                protocol += QString::fromUtf8(file.readAll());
        }
        EXPECT_TRUE(protocol.contains(c.statement)) << protocol.toStdString();
    }
    // A silenced error shows nothing.
    testsupport::resetServices();
    DBTOOLS::RecordsetPtr rs;
    EXPECT_FALSE(DBTOOLS::OpenRS(rs, QStringLiteral("SELECT BA_STILL FROM MV_BEREICH"), db::dbOpenSnapshot, 0, true));
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(SqliteRuntimeTest, TheStartDatabaseOpensExclusively)
{
    ASSERT_TRUE(open());
    EXPECT_TRUE(DBTOOLS::IsConnected());
    EXPECT_TRUE(DBTOOLS::CurrentDB()->exclusive());
    EXPECT_TRUE(boxes().isEmpty());
    // The open holds nothing while the program waits: another workstation
    // opens it and writes meanwhile.
    auto other = db::engine().openDatabase(startDb());
    ASSERT_NE(other, nullptr) << db::engine().errors().description().toStdString();
    EXPECT_TRUE(other->execute(QStringLiteral("INSERT INTO MV_PLANUNG (PLA_BA, PLA_TEXT) VALUES (1, 'andere')")))
        << db::engine().errors().description().toStdString();
    other.reset();
    DBTOOLS::CloseDB();
    EXPECT_FALSE(DBTOOLS::IsConnected());
    EXPECT_NE(db::engine().openDatabase(startDb()), nullptr);
}

TEST_F(SqliteRuntimeTest, TheStartDatabaseIsFoundWithoutRegardToCase)
{
    ASSERT_TRUE(QFile::rename(startDb(), path("db/MERAVO.MDB")));
    ASSERT_TRUE(open());
    EXPECT_EQ(DBTOOLS::CurrentDB()->name(), path("db/MERAVO.MDB"));
}

TEST_F(SqliteRuntimeTest, AMissingStartDatabaseNamesItsPath)
{
    QFile::remove(startDb());
    EXPECT_FALSE(open());
    expectOneMessage(2388, ui::Critical, startDb().toUpper());
    EXPECT_FALSE(QFileInfo::exists(startDb())) << "nothing is created";

    testsupport::resetServices();
    EXPECT_FALSE(DBTOOLS::OpenDB(QString(), QString(), -1, false, false));
    EXPECT_TRUE(boxes().isEmpty());
}

struct BadFile {
    const char *name;
    int number;
};

class BadStartDatabaseTest : public SqliteRuntimeTest, public ::testing::WithParamInterface<BadFile> {
protected:
    // Makes the start database bad in the case's way; the other program's
    // connection (for a lock) is kept open until the test ends.
    void spoil(const std::string &kind)
    {
        if (kind == "NotADatabase") {
            writeFile("db/Meravo.mdb", QByteArray("Dies ist keine Datenbank.\n").repeated(300));
        } else if (kind == "Damaged") {
            QByteArray bytes = readFile("db/Meravo.mdb");
            ASSERT_GT(bytes.size(), 3 * 4096);
            for (int i = 4096; i < 3 * 4096; ++i)
                bytes[i] = char(i * 31 + 7);
            writeFile("db/Meravo.mdb", bytes);
        } else if (kind == "Locked") {
            ASSERT_EQ(sqlite3_open(startDb().toUtf8().constData(), &other), SQLITE_OK);
            exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT;");
        }
    }

    void TearDown() override
    {
        sqlite3_close(other);
        SqliteRuntimeTest::TearDown();
    }

    sqlite3 *other = nullptr;
};

TEST_P(BadStartDatabaseTest, ReportsTheErrorAndWritesNothing)
{
    const BadFile &c = GetParam();
    spoil(c.name);
    const QByteArray before = readFile("db/Meravo.mdb");

    EXPECT_FALSE(open());
    EXPECT_FALSE(DBTOOLS::IsConnected());
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes().first().style, ui::OkOnly);
    EXPECT_TRUE(boxes().first().text.startsWith(" Fehler beim Öffnen der Datenbank  ")) << boxes().first().text.toStdString();
    // The number stands apart from the text, never glued to its last word.
    const QString told = boxes().first().text;
    EXPECT_TRUE(told.endsWith(QStringLiteral(" (Fehler %1)").arg(c.number))) << told.toStdString();
    EXPECT_FALSE(told.chopped(QStringLiteral(" (Fehler %1)").arg(c.number).size()).back().isDigit()) << told.toStdString();
    EXPECT_TRUE(DBTOOLS::GetLastErrorText().contains(QStringLiteral(" (Fehler %1)\r").arg(c.number)));

    testsupport::resetServices();
    EXPECT_FALSE(DBTOOLS::OpenDB(QString(), QString(), -1, false, false));
    EXPECT_TRUE(boxes().isEmpty());

    EXPECT_EQ(readFile("db/Meravo.mdb"), before);
    EXPECT_FALSE(QFileInfo::exists(startDb() + "-wal"));
    EXPECT_FALSE(QFileInfo::exists(startDb() + "-journal"));
}

INSTANTIATE_TEST_SUITE_P(Open, BadStartDatabaseTest,
                         ::testing::Values(BadFile{"NotADatabase", db::err::UnrecognizedFormat},
                                           BadFile{"Damaged", db::err::CorruptDatabase},
                                           BadFile{"Locked", db::err::FileInUse}),
                         [](const ::testing::TestParamInfo<BadFile> &info) { return std::string(info.param.name); });

TEST_F(SqliteRuntimeTest, StatementsCountTheirRowsAndReportTheirErrors)
{
    ASSERT_TRUE(open());
    ASSERT_TRUE(DBTOOLS::ExecSQL("UPDATE MV_BEREICH SET BA_BEZ = 'neu' WHERE BA_RECID <= 2", 0));
    EXPECT_EQ(DBTOOLS::GetRecordsAffected(), 2);
    EXPECT_EQ(DBTOOLS::GetLastDauer(), 7.0);

    struct Case {
        const char *sql;
        int number;
    };
    const Case cases[] = {
        {"INSERT INTO MV_BEREICH (BA_CODE) VALUES ('B1')", db::err::DuplicateKey},
        {"   ", db::err::InvalidStatement},
        {"", db::err::InvalidStatement},
        {"DELETE FROM MV_NICHTDA", db::err::TableNotFound},
    };
    for (const Case &c : cases) {
        testsupport::resetServices();
        EXPECT_FALSE(DBTOOLS::ExecSQL(c.sql, 0)) << c.sql;
        EXPECT_EQ(DBTOOLS::GetLastDBError(), c.number) << c.sql;
        EXPECT_EQ(DBTOOLS::GetRecordsAffected(), 0);
        ASSERT_EQ(boxes().size(), 1);
        EXPECT_EQ(boxes().first().style, ui::Exclamation);
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM MV_BEREICH").toLong(), 300);
}

// The current database renamed while the program has it open: the next save
// is refused, message 2384 names the file and the program ends as when the
// server can't be reached again; the rows saved before are in the renamed
// file, and no log is left at the path.
TEST_F(SqliteRuntimeTest, ASaveIntoTheCurrentDatabaseGoneFromItsPathEndsTheProgram)
{
    struct Case {
        const char *name;
        std::function<bool()> open;
    };
    const Case cases[] = {
        {"the start database", [this] { return open(); }},
        {"a data database",
         [this] {
             auto database = db::engine().workspace(0)->openDatabase(startDb(), 0, false, QString());
             const bool opened = database != nullptr;
             if (opened)
                 DBTOOLS::SetCurrentDB(std::move(database));
             return opened;
         }},
    };
    const QString renamed = path("db/Meravo-alt.mdb");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.open());
        ASSERT_TRUE(DBTOOLS::ExecSQL("DELETE FROM MV_BEREICH WHERE BA_RECID > 200", 0));
        ASSERT_TRUE(QFile::rename(startDb(), renamed));
        testsupport::resetServices();

        EXPECT_FALSE(DBTOOLS::ExecSQL("DELETE FROM MV_BEREICH", 0));
        EXPECT_EQ(DBTOOLS::GetLastDBError(), db::err::FileNotFound);
        ASSERT_FALSE(boxes().isEmpty());
        EXPECT_EQ(boxes().first().text, QStringLiteral("MSG2384 [%1] [–]").arg(startDb()));
        EXPECT_EQ(boxes().first().style, ui::Critical);
        EXPECT_TRUE(testsupport::exitRequests().requested());
        EXPECT_EQ(testsupport::exitRequests().code(), VBTools::DatabaseGoneStatus);

        EXPECT_TRUE(DBTOOLS::CloseDB());
        for (const char *suffix : {"", "-wal", "-shm"})
            EXPECT_FALSE(QFileInfo::exists(startDb() + QLatin1String(suffix))) << suffix;
        EXPECT_EQ(areasIn(renamed), 200);
        ASSERT_TRUE(QFile::remove(renamed));
        makeStartDatabase();
    }
}

// A backup moved onto the current database while the program is idle: the
// program notices within seconds, without a save, moves the row saved into
// its own file, ends as after a refused save and leaves no log at the path,
// so another program that opens the path then sees the backup's rows only.
// A box that lets the test look at the files while it shows.
class LookingMessages : public ui::ScriptedMessageService {
public:
    int show(const QString &text, const QString &title, int style) override
    {
        if (look)
            look();
        return ScriptedMessageService::show(text, title, style);
    }
    std::function<void()> look;
};

// Also with a list opened after the save and left open, as a form leaves it:
// while message 2384 shows, the backup at the path has its own rows only and
// no log of the old file is there.
TEST_F(SqliteRuntimeTest, TheProgramEndsOnItsOwnWhenItsDatabaseFileIsReplacedByABackup)
{
    for (const bool listOpen : {false, true}) {
        SCOPED_TRACE(listOpen ? "a list open" : "no list open");
        // A file the program made itself, with its saves in the log at the path.
        DBTOOLS::CloseDB();
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(startDb() + QLatin1String(suffix));
        makeStartDatabase("WAL");
        const QString backup = path("db/backup.mdb");
        QFile::remove(backup);
        ASSERT_TRUE(QFile::copy(startDb(), backup));
        ASSERT_TRUE(open());
        ASSERT_TRUE(DBTOOLS::ExecSQL("INSERT INTO MV_BEREICH (BA_CODE, BA_BEZ) VALUES ('NEU', 'gespeichert')", 0));
        DBTOOLS::RecordsetPtr list;
        if (listOpen)
            ASSERT_TRUE(DBTOOLS::OpenRS(list, "SELECT * FROM MV_BEREICH ORDER BY BA_CODE", db::dbOpenDynaset, 0));
        ASSERT_TRUE(QFileInfo::exists(startDb() + QStringLiteral("-wal")));
        testsupport::resetServices();
        LookingMessages messages;
        qint64 whileShown = -1;
        bool logWhileShown = true;
        messages.look = [&] {
            logWhileShown = QFileInfo::exists(startDb() + QStringLiteral("-wal")) ||
                            QFileInfo::exists(startDb() + QStringLiteral("-shm"));
            whileShown = areasIn(startDb());
        };
        ui::MessageService::install(&messages);
        ASSERT_EQ(std::rename(QFile::encodeName(backup).constData(), QFile::encodeName(startDb()).constData()), 0);

        EXPECT_TRUE(runEventsUntil([] { return testsupport::exitRequests().requested(); }, 5000));
        ui::MessageService::install(&testsupport::messages());
        EXPECT_EQ(testsupport::exitRequests().code(), VBTools::DatabaseGoneStatus);
        ASSERT_FALSE(messages.shown().isEmpty());
        EXPECT_EQ(messages.shown().first().text, QStringLiteral("MSG2384 [%1] [–]").arg(startDb()));
        EXPECT_FALSE(logWhileShown);
        EXPECT_EQ(whileShown, 300);
        list.reset();
        DBTOOLS::CloseDB();
        EXPECT_EQ(areasIn(startDb()), 300);
    }
}

// Work that closes, reopens or replaces the current database by the
// program's own hand, and a transaction that lasts over a second,
// never make the watch end the program; the saves are kept.
TEST_F(SqliteRuntimeTest, TheWatchOfTheDatabaseFileLeavesNormalWorkAlone)
{
    const QString copy = path("db/Kopie.mdb");
    ASSERT_TRUE(QFile::copy(startDb(), copy));
    struct Work {
        const char *name;
        std::function<bool()> run;
    };
    const auto save = [](const char *code) {
        return DBTOOLS::ExecSQL(
            QStringLiteral("INSERT INTO MV_BEREICH (BA_CODE, BA_BEZ) VALUES ('%1', 'x')").arg(QLatin1String(code)), 0);
    };
    const Work works[] = {
        {"a close and a reopen", [&] { return DBTOOLS::CloseDB() && open() && save("R1"); }},
        {"a switch to another database file",
         [&] {
             auto other = db::engine().workspace(0)->openDatabase(copy, 0, false, QString());
             if (!other)
                 return false;
             DBTOOLS::SetCurrentDB(std::move(other));
             return save("S1");
         }},
        {"a transaction that lasts",
         [&] {
             return DBTOOLS::InTransaction([&] {
                 runEventsUntil([] { return false; }, 1500);
                 return save("T1");
             });
         }},
    };
    ASSERT_TRUE(open());
    for (const Work &work : works) {
        SCOPED_TRACE(work.name);
        testsupport::resetServices();
        EXPECT_TRUE(work.run());
        runEventsUntil([] { return testsupport::exitRequests().requested(); }, 1500);
        EXPECT_FALSE(testsupport::exitRequests().requested());
        EXPECT_TRUE(boxes().isEmpty());
    }
    const QString current = DBTOOLS::CurrentDB()->name();
    DBTOOLS::CloseDB();
    EXPECT_EQ(areasIn(startDb()), 301);
    EXPECT_EQ(areasIn(copy), 302);
    EXPECT_EQ(current, copy);
}

TEST_F(SqliteRuntimeTest, RecordsetsOfEachTypeReadTheRows)
{
    ASSERT_TRUE(open());
    for (int type : {db::dbOpenDynaset, db::dbOpenSnapshot, db::dbOpenForwardOnly}) {
        DBTOOLS::RecordsetPtr rs;
        ASSERT_TRUE(DBTOOLS::OpenRS(rs, "SELECT BA_RECID, BA_CODE FROM MV_BEREICH WHERE BA_RECID > 298 ORDER BY 1",
                                    type, 0))
            << type;
        QStringList codes;
        for (; !rs->eof(); rs->moveNext())
            codes << rs->value(QStringLiteral("BA_CODE")).toString();
        EXPECT_EQ(codes, (QStringList{"B299", "B300"})) << type;
    }
    // A failed open leaves the caller's recordset as it was.
    DBTOOLS::RecordsetPtr rs;
    ASSERT_TRUE(DBTOOLS::OpenRS(rs, "SELECT BA_CODE FROM MV_BEREICH WHERE BA_RECID = 5"));
    db::Recordset *kept = rs.get();
    EXPECT_FALSE(DBTOOLS::OpenRS(rs, "SELECT X FROM MV_NICHTDA", db::dbOpenDynaset, 0, true));
    EXPECT_EQ(rs.get(), kept);
    EXPECT_EQ(rs->value(0).toString(), "B5");
    EXPECT_EQ(DBTOOLS::GetLastDBError(), db::err::TableNotFound);
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(SqliteRuntimeTest, TransactionsCommitAndRollBack)
{
    ASSERT_TRUE(open());
    ASSERT_TRUE(DBTOOLS::DBBeginTrans());
    ASSERT_TRUE(DBTOOLS::ExecSQL("DELETE FROM MV_BEREICH", 0));
    ASSERT_TRUE(DBTOOLS::DBRollback());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM MV_BEREICH").toLong(), 300);
    ASSERT_TRUE(DBTOOLS::DBBeginTrans());
    ASSERT_TRUE(DBTOOLS::ExecSQL("DELETE FROM MV_BEREICH WHERE BA_RECID > 100", 0));
    ASSERT_TRUE(DBTOOLS::DBCommitTrans());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM MV_BEREICH").toLong(), 100);
}

TEST_F(SqliteRuntimeTest, ABatchLinksItsRowsToTheNewKeyOrLeavesNothingBehind)
{
    ASSERT_TRUE(open());
    const QString &m = DBTOOLS::BatchMarker;
    ASSERT_TRUE(DBTOOLS::ExecSQL(m + "INSERT INTO BEREICH_ID (BA_CODE, BA_BEZ) VALUES ('NEU', 'siehe PLAN_ID.TEXT')" +
                                     m + "INSERT INTO PLAN_ID (PLA_BA, PLA_TEXT) VALUES (" + DBTOOLS::RecidMarker +
                                     ", 'erste')" + m,
                                 0));
    const qint32 id = scalar("SELECT BA_RECID FROM MV_BEREICH WHERE BA_CODE = 'NEU'").toLong();
    EXPECT_EQ(id, 301);
    EXPECT_EQ(scalar("SELECT PLA_BA FROM MV_PLANUNG WHERE PLA_TEXT = 'erste'").toLong(), id);
    EXPECT_EQ(scalar("SELECT BA_BEZ FROM MV_BEREICH WHERE BA_CODE = 'NEU'").toString(), "siehe PLAN_ID.TEXT")
        << "a value that contains a logical name is stored as typed";

    EXPECT_FALSE(DBTOOLS::ExecSQL(m + "INSERT INTO BEREICH_ID (BA_CODE) VALUES ('ZWEI')" + m +
                                      "INSERT INTO BEREICH_ID (BA_CODE) VALUES ('B1')" + m +
                                      "DELETE FROM MV_PLANUNG",
                                  0, false, true));
    EXPECT_EQ(DBTOOLS::GetLastDBError(), db::err::DuplicateKey);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM MV_BEREICH WHERE BA_CODE = 'ZWEI'").toLong(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM MV_PLANUNG").toLong(), 1);
}

TEST_F(SqliteRuntimeTest, RecordsetChangesGiveTheNewKey)
{
    ASSERT_TRUE(open());
    DBTOOLS::RecordsetPtr rs;
    ASSERT_TRUE(DBTOOLS::OpenRS(rs, "SELECT * FROM MV_BEREICH WHERE BA_RECID = 0"));
    ASSERT_TRUE(DBTOOLS::RSAddNew(rs.get()));
    ASSERT_TRUE(rs->setValue(QStringLiteral("BA_CODE"), vb::Variant("RS")));
    qint32 recid = 0;
    EXPECT_EQ(DBTOOLS::UpdateWithRecid(rs.get(), recid), 301);
    EXPECT_EQ(DBTOOLS::GetLastRecid(0), 301);

    ASSERT_TRUE(DBTOOLS::RSAddNew(rs.get()));
    ASSERT_TRUE(rs->setValue(QStringLiteral("BA_CODE"), vb::Variant("B1")));
    EXPECT_EQ(DBTOOLS::UpdateWithRecid(rs.get(), recid, 2, std::nullopt, true), 0);
    EXPECT_EQ(DBTOOLS::GetLastDBError(), db::err::DuplicateKey);
    EXPECT_EQ(boxes().size(), 1) << "mode 2 reports";

    DBTOOLS::RecordsetPtr snap;
    ASSERT_TRUE(DBTOOLS::OpenRS(snap, "SELECT * FROM MV_BEREICH", db::dbOpenSnapshot));
    testsupport::resetServices();
    EXPECT_FALSE(DBTOOLS::RSAddNew(snap.get(), 1));
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_EQ(DBTOOLS::GetLastDBError(), 0);
    EXPECT_FALSE(DBTOOLS::RSEdit(snap.get()));
    EXPECT_EQ(boxes().size(), 1);

    ASSERT_TRUE(DBTOOLS::OpenRS(rs, "SELECT * FROM MV_BEREICH WHERE BA_CODE = 'RS'"));
    ASSERT_TRUE(DBTOOLS::RSDelete(rs.get()));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM MV_BEREICH WHERE BA_CODE = 'RS'").toLong(), 0);
}

TEST_F(SqliteRuntimeTest, ARowChangedMeanwhileIsEditedAfterAsking)
{
    ASSERT_TRUE(open());
    DBTOOLS::RecordsetPtr mine, theirs;
    ASSERT_TRUE(DBTOOLS::OpenRS(mine, "SELECT * FROM MV_BEREICH WHERE BA_RECID = 7"));
    ASSERT_TRUE(DBTOOLS::OpenRS(theirs, "SELECT * FROM MV_BEREICH WHERE BA_RECID = 7"));
    ASSERT_TRUE(DBTOOLS::RSEdit(theirs.get()));
    theirs->setValue(QStringLiteral("BA_BEZ"), vb::Variant("von anderen"));
    ASSERT_TRUE(DBTOOLS::RSUpdate(theirs.get()));

    testsupport::messages().answerNext(ui::AnswerYes);
    ASSERT_TRUE(DBTOOLS::RSEdit(mine.get()));
    ASSERT_EQ(boxes().size(), 2);
    EXPECT_EQ(boxes()[1].text, "MSG6880 [<VAR>] [<VAR1>]");
    EXPECT_EQ(mine->value(QStringLiteral("BA_BEZ")).toString(), "von anderen");
    mine->setValue(QStringLiteral("BA_BEZ"), vb::Variant("meins"));
    ASSERT_TRUE(DBTOOLS::RSUpdate(mine.get()));
    EXPECT_EQ(scalar("SELECT BA_BEZ FROM MV_BEREICH WHERE BA_RECID = 7").toString(), "meins");
}

}  // namespace

namespace {

// A small file system of its own (tmpfs), mounted for the test; root only.
struct SmallFileSystem {
    QString at;
    bool mounted = false;
    explicit SmallFileSystem(const QString &folder) : at(folder)
    {
        QDir().mkpath(folder);
        mounted = ::geteuid() == 0 &&
                  QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                                              QStringLiteral("-o"), QStringLiteral("size=256k"),
                                                              QStringLiteral("tmpfs"), folder}) == 0;
    }
    bool readOnly()
    {
        return QProcess::execute(QStringLiteral("mount"),
                                 {QStringLiteral("-o"), QStringLiteral("remount,ro"), at}) == 0;
    }
    ~SmallFileSystem()
    {
        if (mounted)
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), at});
    }
};

}  // namespace

// A save that meets a full disk, or a folder on a file system mounted
// read-only, is told with the system's reason, in the program's words: the
// two need different help, and the bare engine number says neither.
TEST_F(SqliteRuntimeTest, AFullDiskAndAReadOnlyFileSystemAreToldWithTheSystemsReason)
{
    SmallFileSystem small(path("klein"));
    if (!small.mounted)
        GTEST_SKIP() << "needs root to mount a small tmpfs";
    const QString file = path("klein/Daten.mdb");
    ASSERT_TRUE(QFile::copy(startDb(), file));
    struct Case {
        const char *name;
        std::function<bool()> prepare;
        QString statement;
        int systemError;
    };
    const Case cases[] = {
        {"full disk", [] { return true; },
         QStringLiteral("INSERT INTO MV_PLANUNG (PLA_BA, PLA_TEXT) SELECT a.BA_RECID, a.BA_BEZ || b.BA_BEZ FROM "
                        "MV_BEREICH a, MV_BEREICH b"),
         ENOSPC},
        // Rollback journal: a save makes its journal in the folder.
        {"read-only file system", [&small] { return small.readOnly(); },
         QStringLiteral("UPDATE MV_BEREICH SET BA_BEZ = 'neu'"), EROFS},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.prepare());
        // Refused by the open (a log that cannot be made) or by the save.
        auto d = db::engine().openDatabase(file, 0, false);
        if (d)
            EXPECT_FALSE(d->execute(c.statement, db::dbSQLPassThrough));
        const db::ErrorList &errors = d ? d->errors() : db::engine().errors();
        ASSERT_FALSE(errors.isEmpty());
        const db::DbError error = errors.items().last();
        EXPECT_EQ(error.systemError, c.systemError) << error.number << " " << error.description.toStdString();
        EXPECT_TRUE(DBTOOLS::EngineErrorText(error).contains(util::SystemReason(c.systemError)))
            << DBTOOLS::EngineErrorText(error).toStdString();
        if (d)
            d->close();
    }
}

namespace {

// Whether `text` holds the C library's (English) words for `code`.
bool hasLibraryWords(const QString &text, int code)
{
    return code > 0 && text.contains(QString::fromLocal8Bit(std::strerror(code)), Qt::CaseInsensitive);
}

}  // namespace

// Every refusal that carries a system reason tells it in the program's
// words: the true reason (a read-only file system, not the "not there" of
// a companion file SQLite tried last; a save left unfinished, not "read-only"),
// never the C library's or SQLite's English, and no number glued to it.
TEST_F(SqliteRuntimeTest, EveryRefusalWithASystemReasonTellsTheTrueOneInGerman)
{
    const bool root = ::geteuid() == 0;
    const QString notAFolder = path("kein-ordner");
    {
        QFile blocker(notAFolder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    const QString closed = path("verschlossen");
    QDir().mkpath(closed);
    // A file system of its own per case, full or read-only (root only).
    std::vector<std::unique_ptr<SmallFileSystem>> mounts;
    const auto mounted = [&](const char *name, bool readOnly, QString *at) {
        mounts.push_back(std::make_unique<SmallFileSystem>(path(QString::fromLatin1(name))));
        *at = mounts.back()->at;
        return mounts.back()->mounted && (!readOnly || mounts.back()->readOnly());
    };
    // Rows a recordset holds in the temporary folder `folder`: the walk ends
    // with the folder's refusal (message 9540).
    const auto heldRowsIn = [&](const QString &folder) -> std::optional<db::DbError> {
        const QByteArray tempBefore = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(folder));
        db::limitNewRecordsets(4, 512);
        std::optional<db::DbError> refused;
        {
            auto d = db::engine().workspace(0)->openDatabase(startDb(), 0, true);
            // Rows without lasting keys, which the recordset holds whole.
            auto rs = d ? d->openRecordset(QStringLiteral("SELECT BA_BEZ || '' AS B, BA_RECID * 2 AS M FROM "
                                                          "MV_BEREICH ORDER BY BA_BEZ"),
                                           db::dbOpenSnapshot)
                        : nullptr;
            if (rs) {
                for (int walked = 0; !rs->eof() && walked < 1000; rs->moveNext())
                    ++walked;
                if (rs->walkFailed() && !db::engine().errors().isEmpty())
                    refused = db::engine().errors().items().last();
            }
        }
        db::limitNewRecordsets(-1, -1);
        qputenv("TMPDIR", tempBefore);
        return refused;
    };
    // The database opened as the program opens it (for writing, or only to
    // read what it is, as the export and the print database do).
    const auto openRefused = [](const QString &file, bool readOnly) -> std::optional<db::DbError> {
        auto d = db::engine().workspace(0)->openDatabase(file, 0, readOnly);
        if (d) {
            // The first read of a read-only open is where SQLite looks.
            const QStringList tables = d->tableNames();
            if (d->errors().isEmpty())
                return std::nullopt;
            return d->errors().items().last();
        }
        return db::engine().errors().isEmpty() ? std::nullopt
                                               : std::optional<db::DbError>(db::engine().errors().items().last());
    };
    struct Case {
        const char *name;
        bool needsRoot;
        std::function<std::optional<db::DbError>()> refuse;  // nullopt: could not be set up
        int reason;
        int number;  // the engine's number; 0 for the held rows' refusal
    };
    const Case cases[] = {
        {"held rows: TMPDIR names a file", false, [&] { return heldRowsIn(notAFolder); }, ENOTDIR, 0},
        {"held rows: a folder this user may not write", false,
         [&] {
             QFile::setPermissions(closed, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
             auto refused = heldRowsIn(closed);
             QFile::setPermissions(closed, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
             return refused;
         },
         EACCES, 0},
        {"held rows: a full disk", true,
         [&]() -> std::optional<db::DbError> {
             QString at;
             if (!mounted("voll", false, &at))
                 return std::nullopt;
             // Filled but for a few bytes.
             QFile filler(at + QStringLiteral("/filler"));
             if (filler.open(QIODevice::WriteOnly))
                 while (filler.write(QByteArray(4096, 'x')) == 4096) {
                 }
             filler.close();
             return heldRowsIn(at);
         },
         ENOSPC, 0},
        {"held rows: a read-only file system", true,
         [&]() -> std::optional<db::DbError> {
             QString at;
             return mounted("nurlesen-zeilen", true, &at) ? heldRowsIn(at) : std::nullopt;
         },
         EROFS, 0},
        // A file in WAL mode on a stick mounted read-only: SQLite's last
        // errno is that of the log it could not find.
        {"open: a read-only file system", true,
         [&]() -> std::optional<db::DbError> {
             QString at;
             if (!mounts.emplace_back(std::make_unique<SmallFileSystem>(path("nurlesen")))->mounted)
                 return std::nullopt;
             at = mounts.back()->at;
             const QString file = at + QStringLiteral("/Druck.mdb");
             sqlite3 *h = nullptr;
             if (!QFile::copy(startDb(), file) || sqlite3_open(QFile::encodeName(file).constData(), &h) != SQLITE_OK)
                 return std::nullopt;
             sqlite3_exec(h, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
             sqlite3_close(h);
             if (!mounts.back()->readOnly())
                 return std::nullopt;
             return openRefused(file, true);
         },
         EROFS, db::err::CannotOpenFile},
        // A writer killed mid-save left its journal: a read-only look at the
        // file cannot roll it back, and the file is not "read-only".
        {"open: a save left unfinished", false,
         [&]() -> std::optional<db::DbError> {
             const QString file = path("db/Halb.mdb");
             if (!QFile::copy(startDb(), file) || !testsupport::killWriterMidSave(file, QStringLiteral("MV_PLANUNG")))
                 return std::nullopt;
             return openRefused(file, true);
         },
         db::reason::UnfinishedSave, db::err::CannotOpenFile},
        // An empty file (a copy just begun) is told as empty; a file with
        // other content is no database, which is all that is known of it.
        {"open: an empty file", false,
         [&]() -> std::optional<db::DbError> {
             const QString file = path("db/Leer.mdb");
             if (!QFile(file).open(QIODevice::WriteOnly))
                 return std::nullopt;
             return openRefused(file, false);
         },
         db::reason::EmptyFile, db::err::UnrecognizedFormat},
        {"open: a file that is no database", false,
         [&]() -> std::optional<db::DbError> {
             const QString file = path("db/Text.mdb");
             QFile text(file);
             if (!text.open(QIODevice::WriteOnly) || text.write(QByteArray(4096, 'x')) != 4096)
                 return std::nullopt;
             text.close();
             return openRefused(file, false);
         },
         0, db::err::UnrecognizedFormat},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !root) {
            std::fprintf(stderr, "passed over: %s (needs root to mount a small tmpfs)\n", c.name);
            continue;
        }
        if (c.reason == EACCES && root) {
            std::fprintf(stderr, "passed over: %s (root may write any folder)\n", c.name);
            continue;
        }
        const std::optional<db::DbError> refused = c.refuse();
        ASSERT_TRUE(refused.has_value()) << "not refused, or not set up";
        EXPECT_EQ(refused->systemError, c.reason) << refused->number << " " << refused->description.toStdString();
        if (c.number != 0)
            EXPECT_EQ(refused->number, c.number) << refused->description.toStdString();
        const QString told = DBTOOLS::EngineErrorText(*refused);
        const QString reason = util::SystemReason(c.reason);
        if (c.number == 0) {
            QString folder, engineReason;
            ASSERT_TRUE(db::heldRowsRefused(*refused, &folder, &engineReason));
            EXPECT_EQ(told, QStringLiteral("MSG9540 [%1] [%2]").arg(folder, reason));
        } else {
            EXPECT_TRUE(told.startsWith(QStringLiteral("MSG%1").arg(10000 + c.number))) << told.toStdString();
            EXPECT_TRUE(told.contains(reason)) << told.toStdString();
            EXPECT_FALSE(told.contains(QLatin1String("MSG13027"))) << "never told as read-only";
        }
        EXPECT_FALSE(hasLibraryWords(told, c.reason)) << told.toStdString();
        for (const char *english : {"No such file", "Unrecognized", "database", "Read-only", "No space", "directory"})
            EXPECT_FALSE(told.contains(QLatin1String(english), Qt::CaseInsensitive)) << told.toStdString();
        EXPECT_FALSE(told.contains(util::SystemReason(ENOENT))) << "never the companion file's \"not there\"";
        if (c.reason != db::reason::EmptyFile)
            EXPECT_FALSE(told.contains(util::SystemReason(db::reason::EmptyFile))) << told.toStdString();
        EXPECT_FALSE(told.back().isDigit()) << told.toStdString();
    }
}

// A backup copy (compact) that finds no room, or a folder it may not write,
// leaves nothing in that folder (its temporary file and that file's
// journal go too) and says why.
TEST_F(SqliteRuntimeTest, ACopyThatIsRefusedLeavesNothingInTheFolderAndSaysWhy)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to mount a small tmpfs";
    // A source larger than the small file system.
    {
        sqlite3 *h = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(startDb()).constData(), &h), SQLITE_OK);
        exec(h, "CREATE TABLE BIG (X BLOB); WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE "
                "i < 200) INSERT INTO BIG SELECT randomblob(4000) FROM c");
        sqlite3_close(h);
    }
    struct Case {
        const char *name;
        bool readOnly;
        int reason;
    };
    const Case cases[] = {
        {"a full disk", false, ENOSPC},
        {"a read-only file system", true, EROFS},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SmallFileSystem small(path(c.readOnly ? QStringLiteral("ziel-nurlesen") : QStringLiteral("ziel-voll")));
        ASSERT_TRUE(small.mounted);
        if (c.readOnly)
            ASSERT_TRUE(small.readOnly());
        db::ErrorList errors;
        EXPECT_FALSE(db::compactDatabaseFile(startDb(), small.at + QStringLiteral("/Kopie.mdb"), errors));
        ASSERT_FALSE(errors.isEmpty());
        EXPECT_EQ(errors.items().last().systemError, c.reason) << errors.description().toStdString();
        const QString told = DBTOOLS::EngineErrorsText(errors);
        EXPECT_TRUE(told.contains(util::SystemReason(c.reason))) << told.toStdString();
        EXPECT_EQ(QDir(small.at).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList())
            << "nothing left in the folder";
    }
}
