// Taking over an older installation's databases when the start database is
// missing; the shell's files when a full disk cuts them short.

#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <functional>

#include <sqlite3.h>

#include "platform/ui/DocumentOpener.h"
#include "shell/DataInitializeStart.h"
#include "shell/ISQL.h"
#include "shell/Import.h"
#include "shell/MeravoBASDatenbank.h"
#include "tests/shell/MainShellFixture.h"
#include "tests/support/CutWrite.h"
#include "tests/support/FileSystemKindSeam.h"
#include "tests/support/FolderContents.h"
#include "tests/support/GroupFolder.h"

namespace {

class MigrationTest : public MainShellFixture {
protected:
    // Empty folders and no older INI files, for the next case of a table.
    void startOver()
    {
        for (const char *folder : {"db", "alt", "pfad"}) {
            QDir(path(QLatin1String(folder))).removeRecursively();
            QDir().mkpath(path(QLatin1String(folder)));
        }
        QFile::remove(path("config/Meravo50.ini"));
        QFile::remove(path("config/Meravo40.ini"));
        win::PrivateProfile::clearCache();
    }

    void SetUp() override
    {
        MainShellFixture::SetUp();
        writeIni(QStringLiteral("[Options]\nPFAD=%1\n").arg(path("pfad/")).toUtf8());
        DBTOOLS::CloseDB();
    }

    // Files of a folder, sorted.
    QStringList filesIn(const char *folder) const
    {
        return QDir(path(QLatin1String(folder))).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    }

    // An older installation whose databases lie in `folder`.
    void olderInstallation(const QString &folder)
    {
        writeFile("config/Meravo50.ini", "[Directory]\n");
        writeFile("config/Meravo40.ini", QStringLiteral("[Directory]\nDataBase=%1\n").arg(folder).toUtf8());
        QDir().mkpath(folder);
    }

    void ours(const QString &file)
    {
        makeVersion40Database(file);
        DBTOOLS::CloseDB();
    }

    // The older installation's "Sonder.mdb", made in a folder of its own by
    // `statements`; `crashed`: its files as a crash leaves them, copied
    // while the connection is still open, else as a close leaves them.
    void olderDatabase(const QByteArray &statements, bool crashed)
    {
        QDir(path("scratch")).removeRecursively();
        QDir().mkpath(path("scratch"));
        sqlite3 *h = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path("scratch/Sonder.mdb")).constData(), &h), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(h, statements.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        if (!crashed)
            sqlite3_close(h);
        ASSERT_TRUE(QFile::copy(path("scratch/Sonder.mdb"), path("alt/Sonder.mdb")));
        if (crashed) {
            ASSERT_TRUE(QFile::copy(path("scratch/Sonder.mdb-wal"), path("alt/Sonder.mdb-wal")));
            sqlite3_close(h);
        }
    }

    // The names of the table Liste in `file`, in order.
    QStringList namesIn(const char *file)
    {
        QStringList names;
        sqlite3 *h = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(path(QLatin1String(file))).constData(), &h, SQLITE_OPEN_READONLY,
                            nullptr) != SQLITE_OK) {
            sqlite3_close(h);
            return names;
        }
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(h, "SELECT Name FROM Liste ORDER BY Name", -1, &stmt, nullptr) == SQLITE_OK)
            while (sqlite3_step(stmt) == SQLITE_ROW)
                names << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        sqlite3_close(h);
        return names;
    }
};

TEST_F(MigrationTest, OldDatabasesAreTakenOverWithoutOverwritingAny)
{
    struct Case {
        const char *name;
        std::function<void()> setUp;
        std::function<void()> expect;
    };
    const Case cases[] = {
        {"meravo16.mdb is compacted into Meravo.mdb",
         [this] {
             QDir().mkpath(path("pfad"));
             ours(path("pfad/meravo16.mdb"));
         },
         [this] {
             EXPECT_TRUE(MeravoBAS::IsMeravoDatabase(path("db/Meravo.mdb")));
             EXPECT_TRUE(boxes().isEmpty());
         }},
        {"a meravo16.mdb that is no SQLite file is refused",
         [this] {
             QDir().mkpath(path("pfad"));
             writeFile("pfad/meravo16.mdb", "Standard Jet DB");
         },
         [this] {
             EXPECT_FALSE(QFile::exists(path("db/Meravo.mdb")));
             EXPECT_EQ(boxes().size(), 1);
             EXPECT_EQ(readFile("pfad/meravo16.mdb"), QByteArray("Standard Jet DB"));
         }},
        {"52 old files give 51 copies",
         [this] {
             olderInstallation(path("alt/"));
             writeFile("alt/meravo40.mdb", "40");
             for (int i = 1; i <= 51; ++i)
                 writeFile(QStringLiteral("alt/Datei%1.mdb").arg(i, 2, 10, QLatin1Char('0')), "x");
         },
         [this] {
             EXPECT_EQ(filesIn("db").size(), 51);
             EXPECT_TRUE(boxes().isEmpty());
         }},
        {"a same-named file in folder 1 is kept byte for byte",
         [this] {
             olderInstallation(path("alt/"));
             writeFile("alt/meravo40.mdb", "40");
             writeFile("alt/Meravo50.mdb", "alt");
             writeFile("alt/Sonder.mdb", "sonder");
             writeFile("db/meravo50.MDB", "aktuell");
         },
         [this] {
             EXPECT_EQ(readFile("db/meravo50.MDB"), QByteArray("aktuell"));
             EXPECT_FALSE(QFile::exists(path("db/Meravo50.mdb")));
             EXPECT_EQ(readFile("db/Sonder.mdb"), QByteArray("sonder"));
             EXPECT_EQ(readFile("db/Meravo.mdb"), QByteArray("40")) << "the old start database, renamed";
             ASSERT_EQ(boxes().size(), 1);
             EXPECT_EQ(boxes().first().text, msg(9425, QStringLiteral("Meravo50.mdb")));
         }},
        {"an old folder equal to folder 1 copies nothing",
         [this] {
             olderInstallation(path("db/"));
             writeFile("db/Meravo40.mdb", "40");
             writeFile("db/Andere.mdb", "andere");
         },
         [this] {
             EXPECT_EQ(filesIn("db"), (QStringList{"Andere.mdb", "Meravo.mdb"}));
             EXPECT_EQ(readFile("db/Meravo.mdb"), QByteArray("40"));
             EXPECT_TRUE(boxes().isEmpty());
         }},
        {"Meravo40.mdb is renamed only while Meravo.mdb is missing",
         [this] {
             olderInstallation(path("alt/"));
             writeFile("alt/Meravo40.mdb", "40");
             writeFile("alt/Meravo.mdb", "start");
         },
         [this] {
             EXPECT_EQ(filesIn("db"), (QStringList{"Meravo.mdb", "Meravo40.mdb"}));
             EXPECT_EQ(readFile("db/Meravo.mdb"), QByteArray("start"));
             EXPECT_EQ(readFile("db/Meravo40.mdb"), QByteArray("40"));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        c.setUp();
        testsupport::resetServices();
        EXPECT_TRUE(DataInitialize::EnsureStartDatabase());
        c.expect();
    }
}

// An older program ended by a crash leaves rows committed only to its
// database's log: the copy in folder 1 holds them, and the older folder is
// not touched (no shared-memory file made there).
TEST_F(MigrationTest, RowsOnlyInAnOlderDatabasesLogAreTakenOverAndTheOlderFolderIsUntouched)
{
    olderInstallation(path("alt/"));
    writeFile("alt/meravo40.mdb", "40");
    olderDatabase("CREATE TABLE Liste(Name TEXT); INSERT INTO Liste VALUES('im Hauptteil');"
                  "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                  "INSERT INTO Liste VALUES('nur im Log 1'); INSERT INTO Liste VALUES('nur im Log 2');",
                  true);
    const auto older = testsupport::folderContents(path("alt"));
    ASSERT_GT(older.value(QStringLiteral("/Sonder.mdb-wal")).size(), 0);

    testsupport::resetServices();
    EXPECT_TRUE(DataInitialize::EnsureStartDatabase());
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_EQ(filesIn("db"), (QStringList{"Meravo.mdb", "Sonder.mdb"}));
    EXPECT_EQ(testsupport::folderContents(path("alt")), older);
    EXPECT_EQ(namesIn("db/Sonder.mdb"), (QStringList{"im Hauptteil", "nur im Log 1", "nur im Log 2"}));
}

// The files taken over get the journal mode of folder 1's file system,
// whatever the older file's mode and wherever it was merged: on a share the
// rollback journal, on a local disk the write-ahead log for a file in WAL
// mode, and a file in rollback mode keeps it.
TEST_F(MigrationTest, TakenOverDatabasesGetTheJournalModeOfFolder1)
{
    struct Case {
        const char *name;
        const char *fileSystem;
        bool wal;      // the older file is in WAL mode
        bool withLog;  // and its log holds committed rows
        QByteArray mode;
    };
    const Case cases[] = {
        {"in WAL mode with rows in its log, onto a share", "network", true, true, "\1\1"},
        {"in WAL mode without a log, onto a share", "network", true, false, "\1\1"},
        {"in rollback mode, onto a share", "network", false, false, "\1\1"},
        {"in WAL mode with rows in its log, onto a local disk", "local", true, true, "\2\2"},
        {"in WAL mode without a log, onto a local disk", "local", true, false, "\2\2"},
        {"in rollback mode, onto a local disk", "local", false, false, "\1\1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const char *folder : {"db", "alt"}) {
            QDir(path(QLatin1String(folder))).removeRecursively();
            QDir().mkpath(path(QLatin1String(folder)));
        }
        olderInstallation(path("alt/"));
        writeFile("alt/meravo40.mdb", "40");
        const QByteArray mode = c.wal ? "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;" : "";
        olderDatabase("CREATE TABLE Liste(Name TEXT); INSERT INTO Liste VALUES('im Hauptteil');" + mode +
                          "INSERT INTO Liste VALUES('zuletzt');",
                      c.withLog);
        ASSERT_EQ(QFile::exists(path("alt/Sonder.mdb-wal")), c.withLog);
        ASSERT_EQ(testsupport::journalHeaderOf(path("alt/Sonder.mdb")), c.wal ? QByteArray("\2\2") : "\1\1");
        const auto older = testsupport::folderContents(path("alt"));

        // Only folder 1 is the share: the older folder and the temporary
        // ones are local.
        const QByteArray fileSystem = QByteArray(c.fileSystem) == "network"
                                          ? "network:" + QFile::encodeName(path("db"))
                                          : QByteArray(c.fileSystem);
        testsupport::FileSystemIs kind(fileSystem.constData());
        win::PrivateProfile::clearCache();
        testsupport::resetServices();
        EXPECT_TRUE(DataInitialize::EnsureStartDatabase());
        EXPECT_TRUE(boxes().isEmpty());
        EXPECT_EQ(filesIn("db"), (QStringList{"Meravo.mdb", "Sonder.mdb"}));
        EXPECT_EQ(testsupport::journalHeaderOf(path("db/Sonder.mdb")), c.mode);
        EXPECT_EQ(testsupport::folderContents(path("alt")), older);
        EXPECT_EQ(namesIn("db/Sonder.mdb"), (QStringList{"im Hauptteil", "zuletzt"}));
    }
}

// Every database the take-over puts into a folder that a group shares is
// the group's to write, with a user's umask of 0022: compacted, copied byte
// for byte or merged with its log. A folder of one user's keeps the umask's
// mode.
TEST_F(MigrationTest, TakenOverDatabasesInASharedFolderAreWritableByTheGroup)
{
    struct Case {
        const char *name;
        bool shared;
        std::function<void()> setUp;
        QStringList made;
    };
    const Case cases[] = {
        {"meravo16.mdb compacted", true,
         [this] {
             QDir().mkpath(path("pfad"));
             ours(path("pfad/meravo16.mdb"));
         },
         {"Meravo.mdb"}},
        {"files copied, one with rows in its log", true,
         [this] {
             olderInstallation(path("alt/"));
             writeFile("alt/meravo40.mdb", "40");
             olderDatabase("CREATE TABLE Liste(Name TEXT); PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                           "INSERT INTO Liste VALUES('nur im Log');",
                           true);
         },
         {"Meravo.mdb", "Sonder.mdb"}},
        {"a folder that no group shares", false,
         [this] {
             olderInstallation(path("alt/"));
             writeFile("alt/meravo40.mdb", "40");
         },
         {"Meravo.mdb"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        c.setUp();
        testsupport::SharedGroupFolder umask(path("db"));
        if (!c.shared)
            ASSERT_TRUE(QFile::setPermissions(path("db"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                              QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                              QFileDevice::ExeGroup));
        ASSERT_TRUE(umask.made());
        testsupport::resetServices();
        EXPECT_TRUE(DataInitialize::EnsureStartDatabase());
        EXPECT_TRUE(boxes().isEmpty());
        EXPECT_EQ(filesIn("db"), c.made);
        for (const QString &file : c.made)
            EXPECT_EQ(testsupport::groupMayReadAndWrite(path("db/") + file), c.shared) << file.toStdString();
    }
}

// The shell's writers with an older file in place, each under a size limit
// that cuts its new file within the last 16 KB, which a buffered save would
// put in place and call saved.
class ShellCutWriteTest : public MigrationTest {
protected:
    void SetUp() override
    {
        MigrationTest::SetUp();
        LanguageBas::CloseLanguageDB();
        testsupport::addLanguageMessages(path("prog/language.mdb"), {{9427, 4}, {9428, 4}});
        LanguageBas::InitLanguage(600, QString(), QString(), path("prog/"), true);
        ui::DocumentOpener::install(&opener);
    }
    void TearDown() override
    {
        ui::DocumentOpener::install(nullptr);
        MigrationTest::TearDown();
    }

    // What the boxes said; failed when one of them is `failure`'s message.
    static testsupport::Told toldBy(const QString &failure)
    {
        testsupport::Told told;
        for (const auto &box : testsupport::messages().shown()) {
            told.failed = told.failed || box.text.startsWith(failure);
            told.text += box.text + QLatin1Char('\n');
        }
        return told;
    }

    ui::RecordingDocumentOpener opener;
};

TEST_F(ShellCutWriteTest, ACutFileIsToldAndLeavesTheOlderFileWhole)
{
    const QString reason = testsupport::cutReason();

    // The migration copies the older version's start database into folder 1,
    // which holds no file of that name: the older version's file stays whole
    // and nothing is left beside it or in folder 1. The copy is one buffer's
    // worth past a whole read chunk: the last part is the one held back.
    shell.setFolder(1, path("mig/db/"));
    olderInstallation(path("mig/alt/"));
    QByteArray database((1 << 20) + 16 * 1024, 'd');
    database.replace(0, 16, QByteArray("SQLite format 3\0", 16));
    for (const testsupport::Cut &cut : testsupport::lastPartCuts) {
        SCOPED_TRACE(std::string("the migration's copy, ") + cut.name);
        QDir(path("mig/db")).removeRecursively();
        QDir().mkpath(path("mig/db"));
        const testsupport::CutWriteRun run = testsupport::runCutWrite(
            path("mig/alt/meravo40.mdb"), database, cut.limit(database.size()),
            [] {
                testsupport::resetServices();
                DataInitialize::EnsureStartDatabase();
                return toldBy(QStringLiteral("Fehler beim kopieren der Datei : meravo40.mdb"));
            },
            path("mig"));
        testsupport::expectRefusedAndUntouched(run, {QStringLiteral("meravo40.mdb\r\n\r\n") + reason});
    }

    // The structure dump of the interactive SQL window.
    makeVersion40Database(dbFile());
    VBTools::SetGlobalValue(VBTools::GVSupervisor, vb::Variant(true));
    ISQL form;
    form.MainTab->setCurrentIndex(2);
    const QString dump = ISQL::DumpFile();
    QDir().mkpath(QFileInfo(dump).absolutePath());

    // The import's error log, in a folder 1 of its own beside the database.
    QDir().mkpath(path("log"));
    writeFile("log/Desc.ini", "[Header]\nDelimiter=|\n[Desinfektion]\nBezeichnung=1\nWirkstoff=2\n");
    QByteArray lines;
    for (int i = 0; i < 120; ++i)
        lines += "|Ethanol " + QByteArray::number(i) + "\n";
    writeFile("import.txt", "[Header]\nSource = Desc.ini\n[DATA]\n" + lines);
    const QString log = path("log/error.txt");

    const testsupport::CutWriter writers[] = {
        {"the structure dump", dump, QByteArray(3000, 'o'),
         [&form] {
             testsupport::resetServices();
             testsupport::messages().answerNext(ui::AnswerNo);
             form.DumpStructure();
             return toldBy(QStringLiteral("MSG9428"));
         },
         {msg(9428, dump, reason)}},
        {"the import's error log", log, QByteArray(3000, 'o'),
         [this] {
             testsupport::resetServices();
             shell.setFolder(1, path("log/"));
             Import::ImportiereDatei(path("import.txt"));
             return toldBy(QStringLiteral("MSG9427"));
         },
         {msg(9427, log, reason)}},
    };
    for (const testsupport::CutWriter &w : writers)
        testsupport::expectEveryCutRefused(w);
}

// A copy cut short leaves nothing in folder 1: the other files are copied all
// the same, and the next start takes the failed one over whole.
TEST_F(ShellCutWriteTest, AFailedCopyIsTakenOverAtTheNextStart)
{
    olderInstallation(path("alt/"));
    const QByteArray start((1 << 20) + 8 * 1024, 's');
    writeFile("alt/meravo40.mdb", start);
    writeFile("alt/Sonder.mdb", "sonder");
    const testsupport::ChildRun cut = testsupport::runWithFileSizeLimit((1 << 20) + 4 * 1024, [] {
        testsupport::resetServices();
        DataInitialize::EnsureStartDatabase();
        return testsupport::messages().shown().value(0).text.toUtf8();
    });
    ASSERT_TRUE(cut.finished);
    EXPECT_EQ(QString::fromUtf8(cut.report),
              QStringLiteral("Fehler beim kopieren der Datei : meravo40.mdb\r\n\r\n") + testsupport::cutReason());
    EXPECT_EQ(filesIn("db"), QStringList{"Sonder.mdb"});
    EXPECT_EQ(readFile("alt/meravo40.mdb"), start);

    testsupport::resetServices();
    EXPECT_TRUE(DataInitialize::EnsureStartDatabase());
    EXPECT_EQ(readFile("db/Meravo.mdb"), start);
    EXPECT_EQ(readFile("db/Sonder.mdb"), QByteArray("sonder"));
    EXPECT_EQ(shownTexts(), QStringList{msg(9425, QStringLiteral("Sonder.mdb"))});
}

}  // namespace
