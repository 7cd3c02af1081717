// Switching, exporting and copying databases, the manufacturer's database and
// the rework of the plan-to-area rows.

#include <sqlite3.h>
#include <QDir>
#include <cstring>
#include <QFile>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <cstdio>
#include <functional>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QTest>
#include <QScopeGuard>
#include <QTimer>

#include "framework/GAUGE.h"
#include "framework/Gauger.h"

#include "platform/db/Compact.h"
#include "platform/db/ReasonKinds.h"
#include "platform/db/RowRecordset.h"
#include "platform/db/SqliteBackend.h"
#include "shell/DBExport.h"
#include "shell/DBWechsel.h"
#include "shell/DataInitializeStart.h"
#include "shell/MeravoBASUpgrade.h"
#include "shell/MeravoBASDatenbank.h"
#include "util/LanguageBas.h"
#include "util/SystemReason.h"
#include "tests/shell/ShellWindowFixture.h"
#include "tests/shell/holder/DatabaseHolder.h"
#include "tests/support/FileSystemKindSeam.h"
#include "tests/support/FocusReturn.h"
#include "tests/support/FormWithWork.h"
#include "tests/support/GroupFolder.h"
#include "tests/support/KilledWriter.h"

namespace {

class DatabaseToolsTest : public ShellWindowFixture {
protected:
    void SetUp() override
    {
        ShellWindowFixture::SetUp();
        makeVersion40Database(dbFile());
        ASSERT_TRUE(DBTOOLS::ExecSQL("UPDATE MV_KLINIKDATEN SET KL_DBVERSION = 44, KL_TYP = 1 WHERE KL_RECID > 0"));
        shell::AktuelleDatenbank() = QStringLiteral("Daten.mdb");
        VBTools::WriteIni(QStringLiteral("Datenbank"), QStringLiteral("Aktuelle"), vb::Variant(QStringLiteral("Daten.mdb")));
    }

    // Another database file of the folder, made from the fixture.
    void copyOf(const QString &name, int version = 44)
    {
        DBTOOLS::CloseDB();
        ASSERT_TRUE(QFile::copy(dbFile(), path("db/") + name));
        std::unique_ptr<db::Database> other = db::engine().openDatabase(path("db/") + name);
        ASSERT_TRUE(other);
        ASSERT_TRUE(other->execute(QStringLiteral("UPDATE MV_KLINIKDATEN SET KL_DBVERSION = %1").arg(version),
                                   db::dbSQLPassThrough));
        other->close();
        ASSERT_TRUE(MeravoBAS::OpenAsCurrent(dbFile()));
    }

    QString currentFile() const { return QFileInfo(DBTOOLS::CurrentDB()->name()).fileName(); }

    QString iniCurrent()
    {
        win::PrivateProfile::clearCache();
        return VBTools::ReadIni(QStringLiteral("Datenbank"), QStringLiteral("Aktuelle"), vb::Variant(QString()))
            .toString();
    }
};

TEST_F(DatabaseToolsTest, SwitchListsTenRowsAndTakesAnotherDatabase)
{
    copyOf(QStringLiteral("Andere.mdb"));
    writeFile("db/Fremd.mdb", "kein SQLite");
    DBWechsel form;
    ASSERT_EQ(form.List1->count(), 10);
    EXPECT_EQ(form.List1->item(0)->text(), QStringLiteral("Andere.mdb"));
    EXPECT_EQ(form.List1->item(1)->text(), QStringLiteral("Daten.mdb"));
    EXPECT_EQ(form.List1->item(2)->text(), QStringLiteral("Fremd.mdb"));
    EXPECT_TRUE(form.List1->item(3)->text().isEmpty());

    // An empty row does nothing.
    form.List1->setCurrentRow(5);
    EXPECT_FALSE(form.Accept());
    EXPECT_EQ(currentFile(), QStringLiteral("Daten.mdb"));
    EXPECT_TRUE(boxes().isEmpty());

    // A foreign file is refused and the previous database is back.
    form.List1->setCurrentRow(2);
    EXPECT_FALSE(form.Accept());
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes().first().text, QStringLiteral("Die von Ihnen ausgewählt Datenbank ist keine Meravo  Datenbank"));
    EXPECT_EQ(currentFile(), QStringLiteral("Daten.mdb"));

    form.List1->setCurrentRow(0);
    EXPECT_TRUE(form.Accept());
    EXPECT_EQ(currentFile(), QStringLiteral("Andere.mdb"));
    EXPECT_EQ(shell::AktuelleDatenbank(), QStringLiteral("Andere.mdb"));
    EXPECT_EQ(iniCurrent(), QStringLiteral("Andere.mdb"));
    EXPECT_EQ(window->statusPanel(4), QStringLiteral("Andere.mdb"));
}

TEST_F(DatabaseToolsTest, SwitchLeavesAForeignSqliteFileAsItIs)
{
    const QString foreign = path("db/Fremd.mdb");
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
        other.setDatabaseName(foreign);
        ASSERT_TRUE(other.open());
        QSqlQuery q(other);
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA journal_mode=DELETE")));
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE Kunden (Name TEXT)")));
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO Kunden VALUES ('Muster')")));
        q.finish();
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
    const QByteArray before = readFile("db/Fremd.mdb");
    ASSERT_FALSE(before.isEmpty());

    DBWechsel form;
    form.List1->setCurrentRow(1);
    ASSERT_EQ(form.List1->currentItem()->text(), QStringLiteral("Fremd.mdb"));
    EXPECT_FALSE(form.Accept());
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes().first().text, QStringLiteral("Die von Ihnen ausgewählt Datenbank ist keine Meravo  Datenbank"));
    EXPECT_TRUE(readFile("db/Fremd.mdb") == before) << "the foreign file is unchanged";
    EXPECT_FALSE(QFile::exists(foreign + "-wal"));
    EXPECT_FALSE(QFile::exists(foreign + "-shm"));
    EXPECT_EQ(currentFile(), QStringLiteral("Daten.mdb"));
}

TEST_F(DatabaseToolsTest, SwitchUpgradesAnOlderDatabaseAndRefusesAVeryOldOne)
{
    copyOf(QStringLiteral("Alt38.mdb"), 38);
    DBWechsel form;
    form.List1->setCurrentRow(0);
    EXPECT_TRUE(form.Accept());
    EXPECT_EQ(currentFile(), QStringLiteral("Alt38.mdb"));
    EXPECT_EQ(MeravoBAS::ReadDBVersion(), 44);
}

// A switch to a database a step behind while another workstation writes in
// the file the switch leaves: the upgrade of the chosen file neither waits
// for nor holds the file left, so the switch goes on at once, and a
// colleague's save into the old file during the upgrade goes through.
TEST_F(DatabaseToolsTest, ASwitchsUpgradeNeitherWaitsForNorHoldsTheFileItLeaves)
{
    copyOf(QStringLiteral("Alt.mdb"), 43);
    const int limit = DataInitialize::OtherWorkstationWaitLimit();
    DataInitialize::SetOtherWorkstationWaitLimit(300);
    auto holder = std::make_unique<testsupport::DatabaseHolder>(dbFile(), "write");
    ASSERT_TRUE(holder->held);
    int colleaguesSave = -1;
    MeravoBAS::SetUpgradeHoldForTests([&] {
        holder.reset();
        sqlite3 *other = nullptr;
        if (sqlite3_open_v2(dbFile().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(other, 300);
            colleaguesSave = sqlite3_exec(
                other, "INSERT INTO MV_PLANRELA (PR_PLAN, PR_STATION, PR_POSITION, PR_GRUPPE) VALUES (9, 9, 9, 9)",
                nullptr, nullptr, nullptr);
        }
        sqlite3_close(other);
    });
    DBWechsel form;
    form.List1->setCurrentRow(0);
    ASSERT_EQ(form.List1->currentItem()->text(), QStringLiteral("Alt.mdb"));
    const bool switched = form.Accept();
    MeravoBAS::SetUpgradeHoldForTests(nullptr);
    DataInitialize::SetOtherWorkstationWaitLimit(limit);
    EXPECT_TRUE(switched);
    EXPECT_EQ(boxes().size(), 0) << (boxes().isEmpty() ? std::string() : boxes().first().text.toStdString());
    EXPECT_EQ(currentFile(), QStringLiteral("Alt.mdb"));
    EXPECT_EQ(MeravoBAS::ReadDBVersion(), 44);
    EXPECT_EQ(colleaguesSave, SQLITE_OK);
}

// A switch to a database a step behind while another workstation writes it
// past the wait: Abbrechen at the question goes back to the database the
// switch left. The session, the INI file and the status bar name that one,
// and a row saved afterwards lands in it; the chosen file is not upgraded.
TEST_F(DatabaseToolsTest, GivingUpTheWaitOfASwitchGoesBackToThePreviousDatabase)
{
    copyOf(QStringLiteral("Alt.mdb"), 43);
    window->setStatusPanel(4, QStringLiteral("Daten.mdb"));
    const int limit = DataInitialize::OtherWorkstationWaitLimit();
    DataInitialize::SetOtherWorkstationWaitLimit(300);
    testsupport::DatabaseHolder holder(path("db/Alt.mdb"), "write");
    ASSERT_TRUE(holder.held);
    testsupport::messages().answerNext(ui::AnswerCancel);
    DBWechsel form;
    form.List1->setCurrentRow(0);
    ASSERT_EQ(form.List1->currentItem()->text(), QStringLiteral("Alt.mdb"));
    EXPECT_FALSE(form.Accept());
    DataInitialize::SetOtherWorkstationWaitLimit(limit);
    holder.release();

    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes().first().text.startsWith(QStringLiteral("MSG9446 ["))) << boxes().first().text.toStdString();
    EXPECT_TRUE(boxes().first().text.contains(path("db/Alt.mdb")));
    EXPECT_FALSE(testsupport::exitRequests().requested());
    ASSERT_TRUE(DBTOOLS::IsConnected());
    EXPECT_EQ(currentFile(), QStringLiteral("Daten.mdb"));
    EXPECT_EQ(shell::AktuelleDatenbank(), QStringLiteral("Daten.mdb"));
    EXPECT_EQ(iniCurrent(), QStringLiteral("Daten.mdb"));
    EXPECT_EQ(window->statusPanel(4), QStringLiteral("Daten.mdb"));

    ASSERT_TRUE(DBTOOLS::ExecSQL("INSERT INTO MV_PLANRELA (PR_PLAN, PR_STATION, PR_POSITION, PR_GRUPPE) VALUES (7, 7, 7, 7)"));
    DBTOOLS::CloseDB();
    for (const char *name : {"Daten.mdb", "Alt.mdb"}) {
        std::unique_ptr<db::Database> d = db::engine().openDatabase(path("db/") + QLatin1String(name));
        ASSERT_TRUE(d) << name;
        auto rs = d->openRecordset(QStringLiteral("SELECT COUNT(*) FROM MV_PLANRELA WHERE PR_PLAN = 7"), db::dbOpenSnapshot);
        ASSERT_TRUE(rs) << name;
        EXPECT_EQ(rs->value(0).toLong(), std::strcmp(name, "Daten.mdb") == 0 ? 1 : 0) << name;
        rs.reset();
        if (std::strcmp(name, "Alt.mdb") == 0) {
            auto v = d->openRecordset(QStringLiteral("SELECT KL_DBVERSION FROM MV_KLINIKDATEN"), db::dbOpenSnapshot);
            ASSERT_TRUE(v);
            EXPECT_EQ(v->value(0).toLong(), 43);
        }
        d->close();
    }
}

// Datenbank wechseln while its switch waits for another workstation's write
// in the chosen file: Enter typed on the form (its OK is the default button)
// starts no second switch, and its close box closes it only once the switch
// is over. Either way the one switch goes through when the write ends.
TEST_F(DatabaseToolsTest, EnterOrACloseDuringTheSwitchsWaitStartsNoSecondSwitch)
{
    const int limit = DataInitialize::OtherWorkstationWaitLimit();
    DataInitialize::SetOtherWorkstationWaitLimit(20000);
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "Enter");
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(path("db/Alt.mdb") + QLatin1String(suffix));
        copyOf(QStringLiteral("Alt.mdb"), 43);
        auto holder = std::make_unique<testsupport::DatabaseHolder>(path("db/Alt.mdb"), "write");
        ASSERT_TRUE(holder->held);
        DBWechsel form;
        form.List1->setCurrentRow(0);
        ASSERT_EQ(form.List1->currentItem()->text(), QStringLiteral("Alt.mdb"));
        form.show();
        int okClicks = 0;
        QObject::connect(form.BMAccept, &QPushButton::clicked, &form, [&okClicks] { ++okClicks; });
        bool duringWait = false;
        bool visibleAfterClose = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, qApp, [&] {
            if (!GAUGE::GaugeWindow() || !GAUGE::GaugeWindow()->isVisible())
                return;
            watch.stop();
            if (closeBox) {
                form.close();
                visibleAfterClose = form.isVisible();
            } else {
                QApplication::setActiveWindow(&form);
                duringWait = QApplication::activeWindow() == &form;
                QTest::keyClick(QApplication::activeWindow(), Qt::Key_Return);
            }
            duringWait = duringWait || closeBox;
            holder->release();
        });
        watch.start(10);
        ++okClicks;
        const bool switched = form.Accept();
        watch.stop();
        holder.reset();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        EXPECT_TRUE(duringWait);
        EXPECT_EQ(okClicks, 1);
        EXPECT_TRUE(switched);
        if (closeBox)
            EXPECT_TRUE(visibleAfterClose) << "the form closes once the switch is over";
        EXPECT_FALSE(form.isVisible());
        EXPECT_TRUE(boxes().isEmpty()) << boxes().first().text.toStdString();
        EXPECT_EQ(currentFile(), QStringLiteral("Alt.mdb"));
        EXPECT_EQ(MeravoBAS::ReadDBVersion(), 44);
        EXPECT_EQ(iniCurrent(), QStringLiteral("Alt.mdb"));
        DBTOOLS::CloseDB();
        ASSERT_TRUE(MeravoBAS::OpenAsCurrent(dbFile()));
        shell::AktuelleDatenbank() = QStringLiteral("Daten.mdb");
        VBTools::WriteIni(QStringLiteral("Datenbank"), QStringLiteral("Aktuelle"), vb::Variant(QStringLiteral("Daten.mdb")));
    }
    DataInitialize::SetOtherWorkstationWaitLimit(limit);
}

TEST_F(DatabaseToolsTest, ExportCopiesWithoutPlansAndMakesTheCopyCurrent)
{
    DBExport form;
    EXPECT_FALSE(form.BMAccept->isEnabled());
    QTest::keyClicks(form.NeueDateiTxt, QStringLiteral("Kopie"));
    EXPECT_TRUE(form.BMAccept->isEnabled());
    form.Loeschen->setChecked(true);
    EXPECT_TRUE(form.Accept());
    EXPECT_EQ(currentFile(), QStringLiteral("Kopie.mdb"));
    EXPECT_EQ(text("SELECT COUNT(*) FROM MV_PLANUNG"), QStringLiteral("0"));
    EXPECT_EQ(text("SELECT COUNT(*) FROM MV_PLANRELA"), QStringLiteral("0"));
    EXPECT_EQ(text("SELECT KL_TYP FROM MV_KLINIKDATEN"), QStringLiteral("2"));
    EXPECT_EQ(shell::KlinikTyp(), 2);
    EXPECT_EQ(iniCurrent(), QStringLiteral("Kopie.mdb"));
    EXPECT_EQ(window->statusPanel(4), QStringLiteral("Kopie.mdb"));
    EXPECT_EQ(form.ExportDateiTxt->text(), QStringLiteral("Kopie.mdb"));
    EXPECT_TRUE(form.NeueDateiTxt->text().isEmpty());
    EXPECT_FALSE(form.BMAccept->isEnabled());
    // The source is unchanged, and nothing temporary is left.
    std::unique_ptr<db::Database> source = db::engine().openDatabase(dbFile(), 0, true);
    auto rs = source->openRecordset(QStringLiteral("SELECT COUNT(*) FROM MV_PLANUNG"), db::dbOpenSnapshot);
    EXPECT_EQ(rs->value(0).toLong(), 1);
    rs.reset();
    source->close();
    EXPECT_EQ(QDir(path("db")).entryList({QStringLiteral("*tmp*")}, QDir::Files | QDir::Hidden).size(), 0);
}

TEST_F(DatabaseToolsTest, ExportRefusesNamesAndOverwritesOnlyAfterTheQuestion)
{
    copyOf(QStringLiteral("Meravo.mdb"));
    copyOf(QStringLiteral("Alt.mdb"));
    struct Case {
        const char *name;
        int answer;  // 0: no question
        QString box;
        bool exported;
    };
    const Case cases[] = {
        {"../Weg", 0, msg(9404), false},
        {"meravo", ui::AnswerYes, QStringLiteral("Die Datenbank meravo.mdb kann nicht überschrieben werden."), false},
        {"alt", ui::AnswerNo, QString(), false},
        {"Daten", ui::AnswerYes, msg(9405, path("db/Daten.mdb")), false},
        {"alt", ui::AnswerYes, QStringLiteral("Die Datenbank wurde erfolgreich exportiert!"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::resetServices();
        if (c.answer)
            testsupport::messages().answerNext(c.answer);
        DBExport form;
        form.NeueDateiTxt->setText(QLatin1String(c.name));
        EXPECT_EQ(form.Accept(), c.exported);
        EXPECT_EQ(VBTools::WaitCursorLevel(), 0);
        if (!c.box.isEmpty()) {
            ASSERT_FALSE(boxes().isEmpty());
            EXPECT_EQ(boxes().last().text, c.box);
        }
        EXPECT_EQ(currentFile(), c.exported ? QStringLiteral("Alt.mdb") : QStringLiteral("Daten.mdb"));
    }
}

TEST_F(DatabaseToolsTest, PrintCopyGoesIntoTheChosenFolder)
{
    // A cancelled choice writes nothing.
    testsupport::dialogs().answerNext(ui::DialogAnswer::cancel());
    MeravoBAS::ErstelleDruckDiskette();
    EXPECT_FALSE(QFile::exists(path("stick/DATEN/MERAVO.mdb")));
    EXPECT_TRUE(boxes().isEmpty());

    // A file there that is no database of ours is not overwritten.
    QDir().mkpath(path("stick/DATEN"));
    writeFile("stick/DATEN/MERAVO.mdb", "alt");
    testsupport::dialogs().answerNext(ui::DialogAnswer::folder(path("stick")));
    MeravoBAS::ErstelleDruckDiskette();
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes().first().text, msg(9415, path("stick/DATEN/MERAVO.mdb")));
    EXPECT_EQ(readFile("stick/DATEN/MERAVO.mdb"), QByteArray("alt"));

    // A database of ours that the print database did not make (a plain copy
    // of the data file) is not replaced either.
    QFile::remove(path("stick/DATEN/MERAVO.mdb"));
    DBTOOLS::CloseDB();
    ASSERT_TRUE(QFile::copy(dbFile(), path("stick/DATEN/MERAVO.mdb")));
    ASSERT_TRUE(MeravoBAS::OpenAsCurrent(dbFile()));
    const QByteArray copy = readFile("stick/DATEN/MERAVO.mdb");
    testsupport::resetServices();
    testsupport::dialogs().answerNext(ui::DialogAnswer::folder(path("stick")));
    MeravoBAS::ErstelleDruckDiskette();
    EXPECT_EQ(shownTexts(), QStringList{msg(9521, path("stick/DATEN/MERAVO.mdb"))});
    EXPECT_TRUE(readFile("stick/DATEN/MERAVO.mdb") == copy);

    // An earlier print database is replaced.
    QFile::remove(path("stick/DATEN/MERAVO.mdb"));
    for (int round = 0; round < 2; ++round) {
        testsupport::resetServices();
        testsupport::dialogs().answerNext(ui::DialogAnswer::folder(path("stick")));
        MeravoBAS::ErstelleDruckDiskette();
        EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("Druck-Datenbank erfolgreich erstellt.")});
    }
    EXPECT_TRUE(MeravoBAS::IsMeravoDatabase(path("stick/DATEN/MERAVO.mdb")));
    // The current database stayed open.
    EXPECT_EQ(currentFile(), QStringLiteral("Daten.mdb"));
}

// On a network file system the export and the print database are made with
// the rollback journal, and the export opens as the current database there.
TEST_F(DatabaseToolsTest, OnANetworkFileSystemExportAndPrintCopyUseTheRollbackJournal)
{
    const testsupport::FileSystemIs network("network");
    DBExport form;
    form.NeueDateiTxt->setText(QStringLiteral("Kopie"));
    EXPECT_TRUE(form.Accept());
    EXPECT_EQ(currentFile(), QStringLiteral("Kopie.mdb"));
    EXPECT_EQ(text("SELECT KL_TYP FROM MV_KLINIKDATEN"), QStringLiteral("2"));

    QDir().mkpath(path("stick"));
    testsupport::dialogs().answerNext(ui::DialogAnswer::folder(path("stick")));
    MeravoBAS::ErstelleDruckDiskette();
    ASSERT_FALSE(boxes().isEmpty());
    EXPECT_EQ(boxes().last().text, QStringLiteral("Druck-Datenbank erfolgreich erstellt."));
    EXPECT_TRUE(MeravoBAS::IsMeravoDatabase(path("stick/DATEN/MERAVO.mdb")));
    for (const QString &file : {path("db/Kopie.mdb"), path("stick/DATEN/MERAVO.mdb")}) {
        EXPECT_EQ(testsupport::journalHeaderOf(file), QByteArray("\1\1")) << file.toStdString();
        for (const char *suffix : {"-wal", "-shm"})
            EXPECT_FALSE(QFile::exists(file + QLatin1String(suffix))) << file.toStdString() << suffix;
    }
}

// An export and a print database made in a folder that a group shares are
// the group's to write, with a user's umask of 0022.
TEST_F(DatabaseToolsTest, ExportAndPrintCopyInASharedFolderAreWritableByTheGroup)
{
    QDir().mkpath(path("stick/DATEN"));
    const testsupport::SharedGroupFolder db(path("db"));
    const testsupport::SharedGroupFolder stick(path("stick/DATEN"));
    ASSERT_TRUE(db.made() && stick.made());
    DBExport form;
    form.NeueDateiTxt->setText(QStringLiteral("Kopie"));
    EXPECT_TRUE(form.Accept());
    EXPECT_EQ(currentFile(), QStringLiteral("Kopie.mdb"));
    testsupport::dialogs().answerNext(ui::DialogAnswer::folder(path("stick")));
    MeravoBAS::ErstelleDruckDiskette();
    ASSERT_FALSE(boxes().isEmpty());
    EXPECT_EQ(boxes().last().text, QStringLiteral("Druck-Datenbank erfolgreich erstellt."));
    for (const QString &file : {path("db/Kopie.mdb"), path("stick/DATEN/MERAVO.mdb")})
        EXPECT_TRUE(testsupport::groupMayReadAndWrite(file)) << file.toStdString();
}

// A print database made under a umask of 0077 in a folder that a group
// shares (set-group-ID, the group may write there): the folder DATEN that
// the program makes and the file are the group's, so another user of the
// group reads it and makes a new one there.
TEST_F(DatabaseToolsTest, APrintCopyMadeUnderAStrictUmaskIsTheGroups)
{
    if (::geteuid() != 0) {
        std::fprintf(stderr, "passed over: another user needs administrator rights here\n");
        return;
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const gid_t group = 4242;  // a group of the workstations' users
    const QString stick = path("stick");
    const QString target = path("stick/DATEN/MERAVO.mdb");
    ASSERT_TRUE(QDir().mkpath(stick));
    ASSERT_EQ(::chown(QFile::encodeName(stick).constData(), uid_t(-1), group), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(stick).constData(), 02770), 0);
    // The other user reaches the sandbox and reads the data database.
    ASSERT_EQ(::chmod(QFile::encodeName(tmp.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path("db")).constData(), 0777), 0);
    for (const QString &name : QDir(path("db")).entryList(QDir::Files))
        ASSERT_EQ(::chmod(QFile::encodeName(path("db/") + name).constData(), 0666), 0);

    const mode_t umaskBefore = ::umask(077);
    testsupport::dialogs().answerNext(ui::DialogAnswer::folder(stick));
    MeravoBAS::ErstelleDruckDiskette();
    ::umask(umaskBefore);
    ASSERT_FALSE(boxes().isEmpty());
    EXPECT_EQ(boxes().last().text, QStringLiteral("Druck-Datenbank erfolgreich erstellt."));
    struct stat daten = {};
    ASSERT_EQ(::stat(QFile::encodeName(path("stick/DATEN")).constData(), &daten), 0);
    EXPECT_EQ(daten.st_gid, group);
    EXPECT_EQ(daten.st_mode & 02070, mode_t(02070)) << std::oct << daten.st_mode;
    EXPECT_TRUE(testsupport::groupMayReadAndWrite(target));

    EXPECT_EXIT(
        {
            const gid_t groups[] = {group};
            if (::setgroups(1, groups) != 0 || ::setgid(group) != 0 || ::setuid(65534) != 0)
                ::_exit(2);
            auto copy = db::engine().workspace(0)->openDatabase(target, 0, true);
            const bool read = copy && copy->tableExists(QStringLiteral("MV_KLINIKDATEN"));
            if (copy)
                copy->close();
            copy.reset();
            testsupport::resetServices();
            testsupport::dialogs().answerNext(ui::DialogAnswer::folder(stick));
            MeravoBAS::ErstelleDruckDiskette();
            const QString shown = boxes().isEmpty() ? QString() : boxes().last().text;
            if (read && shown == QStringLiteral("Druck-Datenbank erfolgreich erstellt.") &&
                MeravoBAS::IsMeravoDatabase(target))
                std::fprintf(stderr, "read and made anew\n");
            else
                std::fprintf(stderr, "read %d, shown: %s\n", int(read), qPrintable(shown));
            ::_exit(0);
        },
        ::testing::ExitedWithCode(0), "read and made anew");
}

// A print database that cannot be locked for writing is not replaced, and
// the box says so instead of naming a workstation that has it open.
TEST_F(DatabaseToolsTest, PrintCopyOverAFileThatCannotBeLockedSaysWhy)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString target = path("stick/DATEN/MERAVO.mdb");
    QDir().mkpath(path("stick/DATEN"));
    // An earlier print database, in rollback mode as on a stick.
    db::ErrorList made;
    ASSERT_TRUE(db::compactDatabaseFile(dbFile(), target, made, MeravoBAS::PrintDatabaseMark))
        << made.description().toStdString();
    ASSERT_EQ(QProcess::execute(QStringLiteral("sqlite3"), {target, QStringLiteral("PRAGMA journal_mode=DELETE")}), 0);
    const QByteArray before = readFile("stick/DATEN/MERAVO.mdb");
    // Anyone may reach the sandbox and rename in the folder; the old print
    // database allows only reading.
    const auto readAll = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const auto enterAll = QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    const auto writeAll = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    ASSERT_TRUE(QFile::setPermissions(tmp.path(), readAll | enterAll | QFileDevice::WriteOwner));
    ASSERT_TRUE(QFile::setPermissions(path("stick/DATEN"), readAll | enterAll | writeAll));
    ASSERT_TRUE(QFile::setPermissions(target, readAll));
    EXPECT_EXIT(
        {
            // Administrator rights would open the file for writing all the same.
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(2);
            testsupport::dialogs().answerNext(ui::DialogAnswer::folder(path("stick")));
            MeravoBAS::ErstelleDruckDiskette();
            const QString shown = boxes().isEmpty() ? QString() : boxes().last().text;
            if (shown == msg(9426, target) && readFile("stick/DATEN/MERAVO.mdb") == before)
                std::fprintf(stderr, "refused as not lockable\n");
            else
                std::fprintf(stderr, "shown: %s\n", qPrintable(shown));
            ::_exit(0);
        },
        ::testing::ExitedWithCode(0), "refused as not lockable");
    QFile::setPermissions(target, readAll | QFileDevice::WriteOwner);
}

TEST_F(DatabaseToolsTest, ManufacturerDatabaseIsCopiedOnlyWhenItIsOurs)
{
    const QString target = path("db/MERAVO_TREMMEL_SAUER.mdb");
    QDir().mkpath(path("medium/daten"));
    // The medium has no file; the file dialog is cancelled.
    testsupport::dialogs().answerNext(ui::DialogAnswer::cancel());
    MeravoBAS::ImportHerstellerDB(path("medium"));
    ASSERT_EQ(boxes().size(), 2);
    EXPECT_EQ(boxes().last().text, QStringLiteral("Import fehlgeschlagen."));
    EXPECT_FALSE(QFile::exists(target));

    // A file of another kind is refused and the existing file stays.
    writeFile("db/MERAVO_TREMMEL_SAUER.mdb", "bisher");
    writeFile("medium/daten/MERAVO_TREMMEL_SAUER.mdb", "fremd");
    testsupport::resetServices();
    testsupport::messages().answerNext(ui::AnswerYes);
    testsupport::dialogs().answerNext(ui::DialogAnswer::cancel());
    MeravoBAS::ImportHerstellerDB(path("medium"));
    EXPECT_EQ(readFile("db/MERAVO_TREMMEL_SAUER.mdb"), QByteArray("bisher"));
    EXPECT_EQ(boxes().last().text,
              QStringLiteral("Import fehlgeschlagen.\r\nAlte Tremmel & Sauer Datenbank wird wieder hergestellt."));

    // "No" to the question leaves the file.
    testsupport::resetServices();
    testsupport::messages().answerNext(ui::AnswerNo);
    MeravoBAS::ImportHerstellerDB(path("medium"));
    EXPECT_EQ(readFile("db/MERAVO_TREMMEL_SAUER.mdb"), QByteArray("bisher"));

    // One of ours, chosen in the dialog under a name of another case.
    DBTOOLS::CloseDB();
    ASSERT_TRUE(QFile::copy(dbFile(), path("medium/meravo_tremmel_sauer.mdb")));
    ASSERT_TRUE(MeravoBAS::OpenAsCurrent(dbFile()));
    testsupport::resetServices();
    testsupport::messages().answerNext(ui::AnswerYes);
    testsupport::dialogs().answerNext(ui::DialogAnswer::file(path("medium/meravo_tremmel_sauer.mdb")));
    MeravoBAS::ImportHerstellerDB(path("medium"));
    EXPECT_EQ(boxes().last().text, QStringLiteral("Die Datenbank wurde erfolgreich importiert."));
    EXPECT_TRUE(MeravoBAS::IsMeravoDatabase(target));
    EXPECT_EQ(currentFile(), QStringLiteral("Daten.mdb"));
}

TEST_F(DatabaseToolsTest, ReworkAddsMissingRowsAndMergesDuplicates)
{
    // Plan 1 lists areas 1 and 7 and has a row for area 1 only; plan 2 has
    // two rows for area 3; plan 3 has a list with text in it.
    ASSERT_TRUE(DBTOOLS::ExecSQL("UPDATE MV_PLANUNG SET PLA_STATION = '0001\\0007\\' WHERE PLA_RECID = 1"));
    ASSERT_TRUE(DBTOOLS::ExecSQL("INSERT INTO MV_PLANUNG (PLA_ABLAUF, PLA_OBJEKT, PLA_STATION) VALUES (1, 2, '0003\\')"));
    ASSERT_TRUE(DBTOOLS::ExecSQL("INSERT INTO MV_PLANRELA (PR_PLAN, PR_STATION, PR_POSITION, PR_GRUPPE) VALUES (2, 3, 5, 1)"));
    ASSERT_TRUE(DBTOOLS::ExecSQL("INSERT INTO MV_PLANRELA (PR_PLAN, PR_STATION, PR_POSITION, PR_GRUPPE) VALUES (2, 3, 6, 1)"));
    ASSERT_TRUE(DBTOOLS::ExecSQL("INSERT INTO MV_PLANUNG (PLA_ABLAUF, PLA_OBJEKT, PLA_STATION) VALUES (0, 1, 'x\\1; DROP\\')"));

    testsupport::messages().answerNext(ui::AnswerOk);
    MeravoBAS::UeberarbeiteDatenbank();
    EXPECT_EQ(boxes().last().text, QStringLiteral("Überarbeitung beendet"));
    EXPECT_EQ(text("SELECT PR_POSITION FROM MV_PLANRELA WHERE PR_PLAN = 1 AND PR_STATION = 1"), QStringLiteral("1"));
    EXPECT_EQ(text("SELECT PR_POSITION FROM MV_PLANRELA WHERE PR_PLAN = 1 AND PR_STATION = 7"), QStringLiteral("999999"));
    EXPECT_EQ(text("SELECT PR_GRUPPE FROM MV_PLANRELA WHERE PR_PLAN = 1 AND PR_STATION = 7"), QStringLiteral("1"));
    EXPECT_EQ(text("SELECT COUNT(*) FROM MV_PLANRELA WHERE PR_PLAN = 2 AND PR_STATION = 3"), QStringLiteral("1"));
    EXPECT_EQ(text("SELECT PR_POSITION FROM MV_PLANRELA WHERE PR_PLAN = 2"), QStringLiteral("999999"));
    EXPECT_EQ(text("SELECT COUNT(*) FROM MV_PLANRELA WHERE PR_PLAN = 3"), QStringLiteral("0"));
    EXPECT_EQ(VBTools::WaitCursorLevel(), 0);

    // Cancel changes nothing.
    testsupport::resetServices();
    ASSERT_TRUE(DBTOOLS::ExecSQL("DELETE FROM MV_PLANRELA WHERE PR_PLAN = 1 AND PR_STATION = 7"));
    testsupport::messages().answerNext(ui::AnswerCancel);
    MeravoBAS::UeberarbeiteDatenbank();
    EXPECT_EQ(text("SELECT COUNT(*) FROM MV_PLANRELA WHERE PR_PLAN = 1"), QStringLiteral("1"));
}

// A walk of the plan lines that ends on a read error (as after a wait, when
// another workstation holds the file) is told, and the rework never says it
// is done.
TEST_F(DatabaseToolsTest, ReworkWhoseWalkEndsOnAnErrorTellsItAndIsNotDone)
{
    ASSERT_TRUE(DBTOOLS::ExecSQL("INSERT INTO MV_PLANUNG (PLA_ABLAUF, PLA_OBJEKT, PLA_STATION) VALUES (1, 2, '0003\\')"));
    ASSERT_TRUE(DBTOOLS::ExecSQL("INSERT INTO MV_PLANUNG (PLA_ABLAUF, PLA_OBJEKT, PLA_STATION) VALUES (1, 2, '0004\\')"));
    testsupport::messages().answerNext(ui::AnswerOk);
    testsupport::messages().answerNext(ui::AnswerOk);  // the database's error report
    db::failWalksFromRow(1);
    MeravoBAS::UeberarbeiteDatenbank();
    db::failWalksFromRow(-1);
    ASSERT_EQ(boxes().size(), 2);
    EXPECT_EQ(boxes().last().text, LanguageBas::GetMsgText(9480));
    for (const auto &box : boxes())
        EXPECT_NE(box.text, QStringLiteral("Überarbeitung beendet"));
    EXPECT_EQ(VBTools::WaitCursorLevel(), 0);
}

// Another workstation's save holds the file when the rework reads (on a
// share, where a save keeps the others from reading) or when it writes: the
// box says by its number that the rework is not complete, with no statement
// and no internal word, never that it was done, and nothing is changed. Once
// the file is free the rework runs to its end and says so.
TEST_F(DatabaseToolsTest, ReworkDuringAnotherWorkstationsSaveSaysItIsNotDone)
{
    ASSERT_TRUE(DBTOOLS::ExecSQL("DELETE FROM MV_PLANRELA WHERE PR_PLAN > 0"));
    ASSERT_TRUE(DBTOOLS::ExecSQL("INSERT INTO MV_PLANUNG (PLA_ABLAUF, PLA_OBJEKT, PLA_STATION) VALUES (1, 2, '0003\\0004\\')"));
    const QString relations = QStringLiteral("SELECT COUNT(*) FROM MV_PLANRELA");
    const QString before = text(relations);
    const int busyTimeout = db::sqliteBusyTimeout();
    db::setSqliteBusyTimeout(200);
    struct Case {
        const char *name;
        const char *fileSystem;
        const char *hold;
    };
    for (const Case &c : {Case{"read refused by a save on a share", "network", "save"},
                          Case{"write refused by a write in progress", "local", "write"}}) {
        SCOPED_TRACE(c.name);
        testsupport::FileSystemIs kind(c.fileSystem);
        DBTOOLS::CloseDB();
        db::engine().workspace(0)->openDatabase(dbFile()).reset();
        ASSERT_TRUE(MeravoBAS::OpenAsCurrent(dbFile()));
        {
            testsupport::DatabaseHolder other(dbFile(), c.hold);
            ASSERT_TRUE(other.held);
            testsupport::resetServices();
            testsupport::messages().answerNext(ui::AnswerOk);
            MeravoBAS::UeberarbeiteDatenbank();
        }
        ASSERT_EQ(boxes().size(), 2);
        EXPECT_EQ(boxes().last().text, LanguageBas::GetMsgText(9480));
        for (const auto &box : boxes()) {
            EXPECT_FALSE(box.text.contains(QStringLiteral("beendet")));
            for (const char *word : {"SELECT", "INSERT", "UPDATE", "DELETE", "BeginTrans", "CommitTrans"})
                EXPECT_FALSE(box.text.contains(QLatin1String(word), Qt::CaseInsensitive)) << box.text.toStdString();
        }
        EXPECT_EQ(text(relations), before);
        EXPECT_EQ(VBTools::WaitCursorLevel(), 0);
    }
    db::setSqliteBusyTimeout(busyTimeout);

    testsupport::resetServices();
    testsupport::messages().answerNext(ui::AnswerOk);
    MeravoBAS::UeberarbeiteDatenbank();
    EXPECT_EQ(boxes().last().text, QStringLiteral("Überarbeitung beendet"));
    EXPECT_EQ(text("SELECT COUNT(*) FROM MV_PLANRELA WHERE PR_STATION IN (3, 4)"), QStringLiteral("2"));
}

TEST_F(DatabaseToolsTest, ReworkStopsAtAFailedInsertKeepingTheEntriesBefore)
{
    ASSERT_TRUE(DBTOOLS::ExecSQL("DELETE FROM MV_PLANRELA WHERE PR_PLAN > 0"));
    ASSERT_TRUE(DBTOOLS::ExecSQL("UPDATE MV_PLANUNG SET PLA_STATION = '0001\\0002\\0003\\' WHERE PLA_RECID = 1"));
    ASSERT_TRUE(DBTOOLS::CurrentDB()->execute(
        QStringLiteral("CREATE TRIGGER stop BEFORE INSERT ON MV_PLANRELA WHEN NEW.PR_STATION = 2 "
                       "BEGIN SELECT RAISE(ABORT, 'no'); END"),
        db::dbSQLPassThrough));
    testsupport::messages().answerNext(ui::AnswerOk);
    testsupport::messages().answerNext(ui::AnswerOk);  // the database's error report
    MeravoBAS::UeberarbeiteDatenbank();
    EXPECT_EQ(boxes().last().text, QStringLiteral("Fehler beim Speichern von PlanRela-Daten"));
    EXPECT_EQ(text("SELECT COUNT(*) FROM MV_PLANRELA WHERE PR_STATION = 1"), QStringLiteral("1"));
    EXPECT_EQ(text("SELECT COUNT(*) FROM MV_PLANRELA WHERE PR_STATION > 1"), QStringLiteral("0"));
    EXPECT_EQ(VBTools::WaitCursorLevel(), 0);
}

// A file that another workstation is saving into (on a share, where its save
// holds the file alone) is told as such, never as no database of ours: the
// switch, the switch to the manufacturer's database and the manufacturer's
// import say that it cannot be read now, and the session, the INI file and
// the status bar stay on the database they had.
TEST_F(DatabaseToolsTest, AFileAnotherWorkstationSavesIntoIsNoForeignFile)
{
    copyOf(QStringLiteral("Andere.mdb"));
    copyOf(QStringLiteral("Meravo.mdb"));
    QDir().mkpath(path("medium/daten"));
    const QString medium = path("medium/daten/MERAVO_TREMMEL_SAUER.mdb");
    ASSERT_TRUE(QFile::copy(path("db/Andere.mdb"), medium));
    window->setStatusPanel(4, QStringLiteral("Daten.mdb"));
    const int busyTimeout = db::sqliteBusyTimeout();
    db::setSqliteBusyTimeout(200);
    testsupport::FileSystemIs share("network");
    DBWechsel form;
    struct Case {
        const char *name;
        QString held;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"Datenbank wechseln", path("db/Andere.mdb"),
         [&form] {
             form.List1->setCurrentRow(0);
             EXPECT_FALSE(form.Accept());
         }},
        {"Wechsel zur Herstellerdatenbank", path("db/Meravo.mdb"), [] { MeravoBAS::WechselHerstellerDB(); }},
        {"Import der Herstellerdatenbank", medium, [this] { MeravoBAS::ImportHerstellerDB(path("medium")); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The file in rollback mode, as on a share.
        db::engine().workspace(0)->openDatabase(c.held).reset();
        testsupport::DatabaseHolder other(c.held, "save");
        ASSERT_TRUE(other.held);
        testsupport::resetServices();
        c.run();
        other.release();
        ASSERT_EQ(boxes().size(), 1) << boxes().last().text.toStdString();
        EXPECT_EQ(boxes().first().text, LanguageBas::GetMsgTextVar(9454, c.held));
        ASSERT_NE(DBTOOLS::CurrentDB(), nullptr);
        EXPECT_EQ(currentFile(), QStringLiteral("Daten.mdb"));
        EXPECT_EQ(shell::AktuelleDatenbank(), QStringLiteral("Daten.mdb"));
        EXPECT_EQ(iniCurrent(), QStringLiteral("Daten.mdb"));
        EXPECT_EQ(window->statusPanel(4), QStringLiteral("Daten.mdb"));
    }
    EXPECT_FALSE(QFile::exists(path("db/MERAVO_TREMMEL_SAUER.mdb")));
    db::setSqliteBusyTimeout(busyTimeout);
}

TEST_F(DatabaseToolsTest, ManufacturerSwitchNamesExtrasSeventy)
{
    copyOf(QStringLiteral("Meravo_TS.mdb"));
    VBTools::WriteIni(QStringLiteral("Datenbank"), QStringLiteral("Aktuelle"), vb::Variant(QStringLiteral("Meravo.mdb")));
    MeravoBAS::WechselHerstellerDB();
    EXPECT_EQ(currentFile(), QStringLiteral("Meravo_TS.mdb"));
    EXPECT_EQ(window->menuItemCaption(framework::MenuArray::Extras, 70),
              QStringLiteral("Wechseln nach Meravo 5.0 Datenbank"));
    EXPECT_EQ(boxes().last().text,
              QStringLiteral("Datenbank wurde gewechselt. Sie können nun mit der neuen Datenbank arbeiten."));
    // Back: "Meravo.mdb" is missing, the previous database comes back.
    testsupport::resetServices();
    MeravoBAS::WechselHerstellerDB();
    EXPECT_EQ(boxes().last().text,
              QStringLiteral("Die Datenbank ") + path("db/").toUpper() + QStringLiteral("Meravo.mdb existiert nicht"));
    EXPECT_EQ(currentFile(), QStringLiteral("Meravo_TS.mdb"));
}

// The switch, the export and the manufacturer's switch make another file the
// current database: the forms open on the one that goes (a tool form with a
// move made, a form with a typed record) close first, as at the program's
// end. Cancel at the question keeps them, and the database; the form that
// asks for the switch stays.
TEST_F(DatabaseToolsTest, ASwitchFirstClosesTheOtherFormsAsTheEndDoes)
{
    struct Switch {
        const char *name;
        QString iniCurrent;  // the data database as the INI file names it
        QString target;
        std::function<QWidget *()> open;  // the asking form, if any
        std::function<void(QWidget *)> run;
        bool askingStays;  // after the switch too
    };
    const Switch switches[] = {
        {"switch", QStringLiteral("Daten.mdb"), QStringLiteral("Andere.mdb"),
         [] {
             auto *f = new DBWechsel;
             f->List1->setCurrentRow(0);
             return f;
         },
         [](QWidget *f) { static_cast<DBWechsel *>(f)->Accept(); }, false},
        {"export", QStringLiteral("Daten.mdb"), QStringLiteral("Kopie.mdb"),
         [] {
             auto *f = new DBExport;
             f->NeueDateiTxt->setText(QStringLiteral("Kopie"));
             return f;
         },
         [](QWidget *f) { static_cast<DBExport *>(f)->Accept(); }, true},
        {"manufacturer's switch", QStringLiteral("Meravo.mdb"), QStringLiteral("Meravo_TS.mdb"),
         [] { return nullptr; }, [](QWidget *) { MeravoBAS::WechselHerstellerDB(); }, false},
    };
    for (const Switch &sw : switches) {
        for (const int answer : {ui::AnswerCancel, ui::AnswerYes, ui::AnswerNo}) {
            SCOPED_TRACE(sw.name);
            SCOPED_TRACE(answer);
            for (const char *name : {"Andere.mdb", "Meravo_TS.mdb", "Kopie.mdb"})
                for (const char *suffix : {"", "-wal", "-shm"})
                    QFile::remove(path("db/") + QLatin1String(name) + QLatin1String(suffix));
            copyOf(QStringLiteral("Andere.mdb"));
            copyOf(QStringLiteral("Meravo_TS.mdb"));
            shell::AktuelleDatenbank() = QStringLiteral("Daten.mdb");
            VBTools::WriteIni(QStringLiteral("Datenbank"), QStringLiteral("Aktuelle"), vb::Variant(sw.iniCurrent));
            testsupport::resetServices();
            // Both stay after their close, to be looked at.
            QWidget tool(window.get(), Qt::Window);
            tool.setWindowTitle(QStringLiteral("Stationen wechseln"));
            tool.show();
            testsupport::FormWithWork typed;
            typed.setParent(window.get(), Qt::Window);
            typed.setWindowTitle(QStringLiteral("Bereiche"));
            typed.show();
            QPointer<QWidget> asking = sw.open();
            if (asking)
                asking->show();
            testsupport::messages().answerNext(answer);

            sw.run(asking);
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

            EXPECT_TRUE(shownTexts().contains(msg(2595, QStringLiteral("Bereiche"))));
            EXPECT_EQ(typed.saves, answer == ui::AnswerYes ? 1 : 0);
            const bool cancelled = answer == ui::AnswerCancel;
            EXPECT_EQ(tool.isVisible(), cancelled);
            EXPECT_EQ(typed.isVisible(), cancelled);
            EXPECT_EQ(currentFile(), cancelled ? QStringLiteral("Daten.mdb") : sw.target);
            if (asking) {
                if (cancelled || sw.askingStays)
                    EXPECT_TRUE(asking->isVisible()) << "the asking form stays";
                delete asking.data();
            }
            DBTOOLS::CloseDB();
            ASSERT_TRUE(MeravoBAS::OpenAsCurrent(dbFile()));
        }
    }
}

}  // namespace

namespace {

using Holder = testsupport::DatabaseHolder;

TEST_F(DatabaseToolsTest, NoCopyReplacesADatabaseAnotherWorkstationHolds)
{
    struct Caller {
        const char *name;
        QString target;
        std::function<void(bool held)> run;  // held: the copy is refused
        QString done;                        // the last box of a copy made
        QString currentAfter;                // the current database after it
    };
    QDir().mkpath(path("medium/daten"));
    QDir().mkpath(path("stick/DATEN"));
    const Caller callers[] = {
        {"export", path("db/Ziel.mdb"),
         [](bool) {
             testsupport::messages().answerNext(ui::AnswerYes);
             DBExport form;
             form.NeueDateiTxt->setText(QStringLiteral("Ziel"));
             form.Accept();
         },
         QStringLiteral("Die Datenbank wurde erfolgreich exportiert!"), QStringLiteral("Ziel.mdb")},
        {"manufacturer's import", path("db/MERAVO_TREMMEL_SAUER.mdb"),
         [this](bool held) {
             if (!held)
                 testsupport::messages().answerNext(ui::AnswerYes);
             MeravoBAS::ImportHerstellerDB(path("medium"));
         },
         QStringLiteral("Die Datenbank wurde erfolgreich importiert."), QStringLiteral("Daten.mdb")},
        {"print copy", path("stick/DATEN/MERAVO.mdb"),
         [this](bool) {
             testsupport::dialogs().answerNext(ui::DialogAnswer::folder(path("stick")));
             MeravoBAS::ErstelleDruckDiskette();
         },
         QStringLiteral("Druck-Datenbank erfolgreich erstellt."), QStringLiteral("Daten.mdb")},
    };
    // "idle": the program on the file in rollback mode, as on a share,
    // waiting for its person with no lock of SQLite's held.
    const char *holders[] = {"write", "read", "idle", nullptr};
    for (const Caller &caller : callers) {
        for (const char *how : holders) {
            SCOPED_TRACE(std::string(caller.name) + " / " + (how ? how : "no holder"));
            testsupport::resetServices();
            DBTOOLS::CloseDB();
            shell::AktuelleDatenbank() = QStringLiteral("Daten.mdb");
            VBTools::WriteIni(QStringLiteral("Datenbank"), QStringLiteral("Aktuelle"),
                              vb::Variant(QStringLiteral("Daten.mdb")));
            for (const QString &file : {caller.target, caller.target + "-wal", caller.target + "-shm",
                                        path("medium/daten/MERAVO_TREMMEL_SAUER.mdb")})
                QFile::remove(file);
            // An earlier print database is one the program made.
            db::ErrorList made;
            ASSERT_TRUE(db::compactDatabaseFile(dbFile(), caller.target, made, MeravoBAS::PrintDatabaseMark))
                << made.description().toStdString();
            for (const char *suffix : {"-wal", "-shm"})
                QFile::remove(caller.target + QLatin1String(suffix));
            ASSERT_TRUE(QFile::copy(dbFile(), path("medium/daten/MERAVO_TREMMEL_SAUER.mdb")));
            ASSERT_TRUE(MeravoBAS::OpenAsCurrent(dbFile()));
            std::unique_ptr<Holder> holder;
            if (how) {
                holder = std::make_unique<Holder>(caller.target, how);
                ASSERT_TRUE(holder->held);
            }
            auto bytes = [](const QString &file) {
                QFile f(file);
                return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            };
            const QByteArray before = bytes(caller.target);
            const QByteArray walBefore = bytes(caller.target + "-wal");
            const bool idle = how && std::strcmp(how, "idle") == 0;
            if (how && !idle)
                ASSERT_FALSE(walBefore.isEmpty()) << "the holder's log has content";
            if (idle)
                ASSERT_FALSE(QFileInfo::exists(caller.target + "-shm")) << "nothing shows but the sign";

            caller.run(how != nullptr);

            ASSERT_FALSE(boxes().isEmpty());
            if (how) {
                EXPECT_EQ(boxes().last().text, msg(9405, caller.target));
                EXPECT_TRUE(bytes(caller.target) == before) << "the target is untouched";
                EXPECT_TRUE(bytes(caller.target + "-wal") == walBefore) << "its log is untouched";
                EXPECT_EQ(currentFile(), QStringLiteral("Daten.mdb")) << "the current database stays open";
            } else {
                EXPECT_EQ(boxes().last().text, caller.done);
                EXPECT_TRUE(MeravoBAS::IsMeravoDatabase(caller.target));
                EXPECT_EQ(currentFile(), caller.currentAfter);
            }
            holder.reset();
        }
    }
    EXPECT_EQ(testsupport::messages().pendingAnswers(), 0);
}

}  // namespace

TEST_F(DatabaseToolsTest, ExportFileNameComingBackAfterABoxKeepsItsTypedText)
{
    DBExport form;
    form.show();
    EXPECT_EQ(testsupport::typedAcrossWindowReturn(form.NeueDateiTxt, QStringLiteral("Ko"), QStringLiteral("pie")),
              QStringLiteral("Kopie"));
}

namespace {

// A copy over a file whose writer was killed mid-save: the unfinished save
// is rolled back first, and the new file at the path opens whole with only
// its own rows; success is told only then.
// A target whose writer died mid-save (its hot journal beside it) cannot be
// read as it is: the export and the print database, which must know what
// they replace, leave it and its journal byte for byte and say why; the
// manufacturer's import, which replaces its own file whatever it holds,
// rolls the save back and replaces it whole.
TEST_F(DatabaseToolsTest, ACopyOverAFileWhoseWriterDiedMidSaveLeavesItWholeOrAsItWas)
{
    struct Caller {
        const char *name;
        QString target;
        std::function<void()> run;
        bool replaced;
    };
    QDir().mkpath(path("medium/daten"));
    QDir().mkpath(path("stick/DATEN"));
    const Caller callers[] = {
        {"export", path("db/Ziel.mdb"),
         [] {
             testsupport::messages().answerNext(ui::AnswerYes);
             DBExport form;
             form.NeueDateiTxt->setText(QStringLiteral("Ziel"));
             form.Accept();
         },
         false},
        {"manufacturer's import", path("db/MERAVO_TREMMEL_SAUER.mdb"),
         [this] {
             testsupport::messages().answerNext(ui::AnswerYes);
             MeravoBAS::ImportHerstellerDB(path("medium"));
         },
         true},
        {"print copy over an earlier print database", path("stick/DATEN/MERAVO.mdb"),
         [this] {
             testsupport::dialogs().answerNext(ui::DialogAnswer::folder(path("stick")));
             MeravoBAS::ErstelleDruckDiskette();
         },
         false},
    };
    for (const Caller &caller : callers) {
        SCOPED_TRACE(caller.name);
        testsupport::resetServices();
        DBTOOLS::CloseDB();
        shell::AktuelleDatenbank() = QStringLiteral("Daten.mdb");
        VBTools::WriteIni(QStringLiteral("Datenbank"), QStringLiteral("Aktuelle"), vb::Variant(QStringLiteral("Daten.mdb")));
        for (const QString &file : {caller.target, path("medium/daten/MERAVO_TREMMEL_SAUER.mdb")})
            QFile::remove(file);
        // The earlier print database is one the program made.
        db::ErrorList made;
        ASSERT_TRUE(db::compactDatabaseFile(dbFile(), caller.target, made, MeravoBAS::PrintDatabaseMark))
            << made.description().toStdString();
        ASSERT_TRUE(QFile::copy(dbFile(), path("medium/daten/MERAVO_TREMMEL_SAUER.mdb")));
        ASSERT_TRUE(testsupport::killWriterMidSave(caller.target, QStringLiteral("MV_PLANUNG")));
        const QByteArray file = readFile(QDir(tmp.path()).relativeFilePath(caller.target));
        const QByteArray journal = readFile(QDir(tmp.path()).relativeFilePath(caller.target + "-journal"));
        ASSERT_FALSE(journal.isEmpty());
        ASSERT_TRUE(MeravoBAS::OpenAsCurrent(dbFile()));

        caller.run();

        ASSERT_FALSE(boxes().isEmpty());
        if (!caller.replaced) {
            // Told with the open's reason, never as a file of another kind.
            EXPECT_TRUE(boxes().last().text.startsWith(QStringLiteral("MSG9520 [") + caller.target + "] ["))
                << boxes().last().text.toStdString();
            EXPECT_FALSE(boxes().last().text.endsWith(QStringLiteral("[<VAR1>]"))) << boxes().last().text.toStdString();
            // The true reason: a save left unfinished, never a read-only file.
            EXPECT_TRUE(boxes().last().text.contains(util::SystemReason(db::reason::UnfinishedSave)))
                << boxes().last().text.toStdString();
            EXPECT_FALSE(boxes().last().text.contains(QStringLiteral("MSG%1").arg(10000 + db::err::ReadOnly)))
                << boxes().last().text.toStdString();
            EXPECT_TRUE(readFile(QDir(tmp.path()).relativeFilePath(caller.target)) == file) << "byte for byte";
            EXPECT_TRUE(readFile(QDir(tmp.path()).relativeFilePath(caller.target + "-journal")) == journal)
                << "the journal stays for the file's own program";
            EXPECT_EQ(testsupport::messages().pendingAnswers(), 0);
            continue;
        }
        EXPECT_EQ(boxes().last().text, QStringLiteral("Die Datenbank wurde erfolgreich importiert."));
        EXPECT_FALSE(QFileInfo::exists(caller.target + "-journal"));
        std::unique_ptr<db::Database> copy = db::engine().openDatabase(caller.target, 0, true);
        ASSERT_TRUE(copy) << db::engine().errors().description().toStdString();
        auto rs = copy->openRecordset(QStringLiteral("PRAGMA integrity_check"), db::dbOpenSnapshot);
        ASSERT_TRUE(rs);
        EXPECT_EQ(rs->value(0).toString(), QStringLiteral("ok"));
        rs.reset();
        EXPECT_FALSE(copy->tableExists(QStringLiteral("unfinished")));
        EXPECT_TRUE(copy->tableExists(QStringLiteral("MV_KLINIKDATEN")));
        copy->close();
    }
}

// The print database, an export and the manufacturer's import aimed at the
// start database or the data file, through a folder or file name of
// another case or a link, with no program holding them: refused, and the
// file stays byte for byte.
TEST_F(DatabaseToolsTest, NoCopyGoesOverTheInstallationsOwnDatabases)
{
    copyOf(QStringLiteral("Meravo.mdb"));
    auto link = [this](const QString &to, const QString &at) {
        QDir().mkpath(QFileInfo(path(at)).absolutePath());
        QFile::remove(path(at));
        ASSERT_TRUE(QFile::link(path(to), path(at)));
    };
    struct Case {
        const char *name;
        std::function<void()> prepare;
        std::function<void()> run;
        QString guarded;  // the file that must stay
        QString target;   // as the box names it
    };
    const Case cases[] = {
        {"print copy through a link named in another case to the database folder",
         [&] { link(QStringLiteral("db"), QStringLiteral("stick/Daten")); },
         [this] {
             testsupport::dialogs().answerNext(ui::DialogAnswer::folder(path("stick")));
             MeravoBAS::ErstelleDruckDiskette();
         },
         path("db/Meravo.mdb"), path("stick/Daten/Meravo.mdb")},
        {"print copy onto a link to the data file",
         [&] { link(QStringLiteral("db/Daten.mdb"), QStringLiteral("stick2/DATEN/MERAVO.mdb")); },
         [this] {
             testsupport::dialogs().answerNext(ui::DialogAnswer::folder(path("stick2")));
             MeravoBAS::ErstelleDruckDiskette();
         },
         dbFile(), path("stick2/DATEN/MERAVO.mdb")},
        {"export onto a link to the start database",
         [&] { link(QStringLiteral("db/Meravo.mdb"), QStringLiteral("db/Start.mdb")); },
         [] {
             testsupport::messages().answerNext(ui::AnswerYes);
             DBExport form;
             form.NeueDateiTxt->setText(QStringLiteral("Start"));
             form.Accept();
         },
         path("db/Meravo.mdb"), path("db/Start.mdb")},
        {"import onto a link to the start database",
         [&] { link(QStringLiteral("db/Meravo.mdb"), QStringLiteral("db/meravo_tremmel_sauer.mdb")); },
         [this] { MeravoBAS::ImportHerstellerDB(path("medium")); },
         path("db/Meravo.mdb"), path("db/meravo_tremmel_sauer.mdb")},
        {"import onto a link to the data file",
         [&] { link(QStringLiteral("db/Daten.mdb"), QStringLiteral("db/meravo_tremmel_sauer.mdb")); },
         [this] { MeravoBAS::ImportHerstellerDB(path("medium")); },
         dbFile(), path("db/meravo_tremmel_sauer.mdb")},
    };
    QDir().mkpath(path("medium/daten"));
    DBTOOLS::CloseDB();
    ASSERT_TRUE(QFile::copy(dbFile(), path("medium/daten/MERAVO_TREMMEL_SAUER.mdb")));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::resetServices();
        c.prepare();
        const QByteArray before = readFile(QDir(tmp.path()).relativeFilePath(c.guarded));
        ASSERT_FALSE(before.isEmpty());
        // No program holds the file: only the export has the data file open.
        DBTOOLS::CloseDB();
        if (QByteArray(c.name).startsWith("export"))
            ASSERT_TRUE(MeravoBAS::OpenAsCurrent(dbFile()));

        c.run();

        ASSERT_FALSE(boxes().isEmpty());
        EXPECT_EQ(boxes().last().text, msg(9414, c.target));
        EXPECT_TRUE(readFile(QDir(tmp.path()).relativeFilePath(c.guarded)) == before) << "byte for byte";
        EXPECT_EQ(testsupport::messages().pendingAnswers(), 0);
    }
}

// A second mount of a folder: bindfs where it is there and usable.
struct BindView {
    QString at;
    bool mounted = false;
    QString why;
    BindView(const QString &folder, const QString &view) : at(view)
    {
        QDir().mkpath(view);
        if (QStandardPaths::findExecutable(QStringLiteral("bindfs")).isEmpty()) {
            why = QStringLiteral("bindfs is not installed");
            return;
        }
        if (!QFileInfo(QStringLiteral("/dev/fuse")).exists()) {
            why = QStringLiteral("there is no /dev/fuse");
            return;
        }
        QProcess bindfs;
        bindfs.start(QStringLiteral("bindfs"), {folder, view});
        if (!bindfs.waitForFinished(30000) || bindfs.exitCode() != 0) {
            why = QStringLiteral("bindfs could not mount: ") + QString::fromLocal8Bit(bindfs.readAllStandardError());
            return;
        }
        mounted = true;
    }
    ~BindView()
    {
        if (mounted)
            QProcess::execute(QStringLiteral("fusermount"), {QStringLiteral("-u"), at});
    }
};

// No copy replaces a start database (its users and clinic table), whatever
// path, link or mount leads to it: a second mount of the database folder
// shows the file under another device, and a copy of it under another name
// is no file of the installation. The print database replaces only a print
// database.
TEST_F(DatabaseToolsTest, NoCopyReplacesAStartDatabaseWhateverPathOrMountLeadsToIt)
{
    copyOf(QStringLiteral("Meravo.mdb"));
    DBTOOLS::CloseDB();
    {
        std::unique_ptr<db::Database> start = db::engine().openDatabase(path("db/Meravo.mdb"));
        ASSERT_TRUE(start);
        ASSERT_TRUE(start->execute(QStringLiteral("INSERT INTO MV_USER (USR_NAME) VALUES ('SUPERVISOR')"),
                                   db::dbSQLPassThrough));
        start->close();
    }
    ASSERT_TRUE(QFile::copy(path("db/Meravo.mdb"), path("db/Kopie.mdb")));
    QDir().mkpath(path("stick2/DATEN"));
    ASSERT_TRUE(QFile::copy(path("db/Meravo.mdb"), path("stick2/DATEN/MERAVO.mdb")));
    std::unique_ptr<BindView> view;
    struct Case {
        const char *name;
        bool viaMount;
        std::function<void()> run;
        QString guarded;
        QString target;  // as the box names it
    };
    const Case cases[] = {
        {"print copy into a folder whose DATEN is a second mount of the database folder", true,
         [this] {
             testsupport::dialogs().answerNext(ui::DialogAnswer::folder(path("stick")));
             MeravoBAS::ErstelleDruckDiskette();
         },
         path("db/Meravo.mdb"), path("stick/DATEN/Meravo.mdb")},
        {"export onto a link to the start database through the second mount", true,
         [] {
             testsupport::messages().answerNext(ui::AnswerYes);
             DBExport form;
             form.NeueDateiTxt->setText(QStringLiteral("Ansicht"));
             form.Accept();
         },
         path("db/Meravo.mdb"), path("db/Ansicht.mdb")},
        {"export onto a copy of the start database", false,
         [] {
             testsupport::messages().answerNext(ui::AnswerYes);
             DBExport form;
             form.NeueDateiTxt->setText(QStringLiteral("Kopie"));
             form.Accept();
         },
         path("db/Kopie.mdb"), path("db/Kopie.mdb")},
        {"print copy onto a copy of the start database", false,
         [this] {
             testsupport::dialogs().answerNext(ui::DialogAnswer::folder(path("stick2")));
             MeravoBAS::ErstelleDruckDiskette();
         },
         path("stick2/DATEN/MERAVO.mdb"), path("stick2/DATEN/MERAVO.mdb")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.viaMount && !view)
            view = std::make_unique<BindView>(path("db"), path("stick/DATEN"));
        if (c.viaMount && !view->mounted) {
            std::fprintf(stderr, "passed over: %s (%s)\n", c.name, qPrintable(view->why));
            continue;
        }
        // The link is the only way in that case: in the database folder it
        // would be one of the folder's own files for the print copy.
        QFile::remove(path("db/Ansicht.mdb"));
        if (c.target == path("db/Ansicht.mdb"))
            ASSERT_TRUE(QFile::link(path("stick/DATEN/Meravo.mdb"), path("db/Ansicht.mdb")));
        testsupport::resetServices();
        const QByteArray before = readFile(QDir(tmp.path()).relativeFilePath(c.guarded));
        ASSERT_FALSE(before.isEmpty());
        DBTOOLS::CloseDB();
        if (QByteArray(c.name).startsWith("export"))
            ASSERT_TRUE(MeravoBAS::OpenAsCurrent(dbFile()));

        c.run();

        ASSERT_FALSE(boxes().isEmpty());
        EXPECT_EQ(boxes().last().text, msg(9491, c.target));
        EXPECT_TRUE(readFile(QDir(tmp.path()).relativeFilePath(c.guarded)) == before) << "byte for byte";
        EXPECT_EQ(testsupport::messages().pendingAnswers(), 0);
    }

    // A data file that is a start database itself (a new installation's):
    // an earlier print database of it is replaced, the file itself never,
    // however reached.
    DBTOOLS::CloseDB();
    {
        std::unique_ptr<db::Database> data = db::engine().openDatabase(dbFile());
        ASSERT_TRUE(data);
        ASSERT_TRUE(data->execute(QStringLiteral("INSERT INTO MV_USER (USR_NAME) VALUES ('SUPERVISOR')"),
                                  db::dbSQLPassThrough));
        data->close();
    }
    QDir().mkpath(path("stick3/DATEN"));
    db::ErrorList errors;
    ASSERT_TRUE(db::compactDatabaseFile(dbFile(), path("stick3/DATEN/MERAVO.mdb"), errors, MeravoBAS::PrintDatabaseMark))
        << errors.description().toStdString();
    testsupport::resetServices();
    testsupport::dialogs().answerNext(ui::DialogAnswer::folder(path("stick3")));
    MeravoBAS::ErstelleDruckDiskette();
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("Druck-Datenbank erfolgreich erstellt.")});
    // Another installation's start database in a DATEN folder, and a plain
    // copy of the data file there: neither is a print database, whatever
    // users the data file holds.
    QDir().mkpath(path("other/DATEN"));
    ASSERT_TRUE(QFile::copy(path("db/Meravo.mdb"), path("other/DATEN/MERAVO.mdb")));
    {
        std::unique_ptr<db::Database> other = db::engine().openDatabase(path("other/DATEN/MERAVO.mdb"));
        ASSERT_TRUE(other);
        ASSERT_TRUE(other->execute(QStringLiteral("INSERT INTO MV_USER (USR_NAME) VALUES ('ANDERE')"), db::dbSQLPassThrough));
        other->close();
    }
    QDir().mkpath(path("copy/DATEN"));
    ASSERT_TRUE(QFile::copy(dbFile(), path("copy/DATEN/MERAVO.mdb")));
    for (const char *folder : {"other", "copy"}) {
        SCOPED_TRACE(folder);
        const QString target = path(folder) + QStringLiteral("/DATEN/MERAVO.mdb");
        const QByteArray before = readFile(QDir(tmp.path()).relativeFilePath(target));
        testsupport::resetServices();
        testsupport::dialogs().answerNext(ui::DialogAnswer::folder(path(folder)));
        MeravoBAS::ErstelleDruckDiskette();
        EXPECT_EQ(shownTexts(), QStringList{msg(9491, target)});
        EXPECT_TRUE(readFile(QDir(tmp.path()).relativeFilePath(target)) == before) << "byte for byte";
    }
    if (view && view->mounted) {
        const QByteArray before = readFile("db/Meravo.mdb");
        testsupport::resetServices();
        testsupport::dialogs().answerNext(ui::DialogAnswer::folder(path("stick")));
        MeravoBAS::ErstelleDruckDiskette();
        EXPECT_EQ(shownTexts(), QStringList{msg(9491, path("stick/DATEN/Meravo.mdb"))});
        EXPECT_TRUE(readFile("db/Meravo.mdb") == before) << "byte for byte";
        // A writer of the start database killed mid-save: through the second
        // mount nothing is seen held, and the file cannot be read as it is.
        // It is never rolled back and replaced.
        ASSERT_TRUE(testsupport::killWriterMidSave(path("db/Meravo.mdb"), QStringLiteral("MV_PLANUNG")));
        const QByteArray broken = readFile("db/Meravo.mdb");
        const QByteArray journal = readFile("db/Meravo.mdb-journal");
        ASSERT_FALSE(journal.isEmpty());
        testsupport::resetServices();
        testsupport::dialogs().answerNext(ui::DialogAnswer::folder(path("stick")));
        MeravoBAS::ErstelleDruckDiskette();
        ASSERT_EQ(shownTexts().size(), 1);
        EXPECT_TRUE(shownTexts().first().startsWith(QStringLiteral("MSG9520 [") + path("stick/DATEN/Meravo.mdb") + "] ["))
            << shownTexts().first().toStdString();
        EXPECT_TRUE(readFile("db/Meravo.mdb") == broken) << "byte for byte";
        EXPECT_TRUE(readFile("db/Meravo.mdb-journal") == journal);
    }
    QFile::remove(path("db/Ansicht.mdb"));
    view.reset();
    if (!QFileInfo(QStringLiteral("/dev/fuse")).exists() ||
        QStandardPaths::findExecutable(QStringLiteral("bindfs")).isEmpty())
        GTEST_SKIP() << "the cases through a second mount need bindfs and /dev/fuse; the others ran";
}

// A print database made on a stick that is mounted read-only: the earlier
// print database there cannot be looked at, and a new one cannot be made;
// each is told with the system's true reason, never as a file that is not
// there, and the stick stays as it was.
TEST_F(DatabaseToolsTest, APrintDatabaseOnAReadOnlyStickIsToldWithTheTrueReason)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to mount a tmpfs and make it read-only";
    struct Case {
        const char *name;
        bool earlier;  // an earlier print database on the stick
        int message;
    };
    const Case cases[] = {
        {"an earlier print database", true, 9520},
        {"no print database yet", false, 9407},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString stick = path(c.earlier ? QStringLiteral("ro-stick-a") : QStringLiteral("ro-stick-b"));
        QDir().mkpath(stick);
        ASSERT_EQ(QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                                              QStringLiteral("-o"), QStringLiteral("size=16m"),
                                                              QStringLiteral("tmpfs"), stick}),
                  0);
        const auto unmount = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), stick}); });
        QDir().mkpath(stick + QStringLiteral("/DATEN"));
        const QString target = stick + QStringLiteral("/DATEN/MERAVO.mdb");
        if (c.earlier) {
            db::ErrorList made;
            ASSERT_TRUE(db::compactDatabaseFile(dbFile(), target, made, MeravoBAS::PrintDatabaseMark))
                << made.description().toStdString();
        }
        ASSERT_EQ(QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,ro"), stick}),
                  0);
        const QStringList before = QDir(stick + QStringLiteral("/DATEN")).entryList(QDir::Files | QDir::Hidden);
        testsupport::resetServices();
        testsupport::dialogs().answerNext(ui::DialogAnswer::folder(stick));
        MeravoBAS::ErstelleDruckDiskette();
        ASSERT_EQ(shownTexts().size(), 1) << shownTexts().join(QLatin1Char('\n')).toStdString();
        const QString told = shownTexts().first();
        EXPECT_TRUE(told.startsWith(QStringLiteral("MSG%1 [").arg(c.message))) << told.toStdString();
        EXPECT_TRUE(told.contains(util::SystemReason(EROFS))) << told.toStdString();
        EXPECT_FALSE(told.contains(util::SystemReason(ENOENT))) << told.toStdString();
        EXPECT_EQ(QDir(stick + QStringLiteral("/DATEN")).entryList(QDir::Files | QDir::Hidden), before);
    }
}

// A switch to a file this user may not read, or may read but not write,
// is refused before the switch as the log-in refuses it, with the system's
// reason and which permission is missing; the session stays on its file.
TEST_F(DatabaseToolsTest, ASwitchToAFileThisUserCannotWriteIsRefusedAsAtTheLogIn)
{
    copyOf(QStringLiteral("Andere.mdb"));
    struct Case {
        const char *name;
        int mode;     // the access refused
        int message;  // the reason's text
    };
    const Case cases[] = {
        {"not readable (another owner's file with mode 0600)", R_OK, 9522},
        {"readable but not writable", W_OK, 9523},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::resetServices();
        const QByteArray before = readFile("db/Andere.mdb");
        const int mode = c.mode;
        DataInitialize::SetFileAccessHookForTests([this, mode](const QString &file, int asked) {
            return file == path("db/Andere.mdb") && (asked & mode) ? EACCES : 0;
        });
        DBWechsel form;
        form.List1->setCurrentRow(0);
        ASSERT_EQ(form.List1->currentItem()->text(), QStringLiteral("Andere.mdb"));
        EXPECT_FALSE(form.Accept());
        DataInitialize::SetFileAccessHookForTests(nullptr);
        EXPECT_EQ(shownTexts(),
                  QStringList{msg(9494, path("db/Andere.mdb"),
                                  LanguageBas::GetMsgTextVar(c.message, util::SystemReason(EACCES)))});
        ASSERT_TRUE(DBTOOLS::IsConnected());
        EXPECT_EQ(currentFile(), QStringLiteral("Daten.mdb"));
        EXPECT_EQ(iniCurrent(), QStringLiteral("Daten.mdb"));
        EXPECT_TRUE(readFile("db/Andere.mdb") == before);
    }
}

// A database file that this user may not open (a file of another owner with
// mode 0600 refuses the open of its descriptor) is told as one that cannot
// be opened, with the reason, at once: never as another workstation's save.
TEST_F(DatabaseToolsTest, AFileThatCannotBeOpenedIsToldSoNeverAsAnotherWorkstationsSave)
{
    copyOf(QStringLiteral("Andere.mdb"));
    QDir().mkpath(path("medium/daten"));
    DBTOOLS::CloseDB();
    ASSERT_TRUE(QFile::copy(dbFile(), path("medium/daten/MERAVO_TREMMEL_SAUER.mdb")));
    ASSERT_TRUE(MeravoBAS::OpenAsCurrent(dbFile()));
    const QString noPermission = LanguageBas::GetMsgText(10000 + db::err::NoPermission);
    struct Case {
        const char *name;
        QString refused;  // the file whose open fails
        std::function<bool()> run;
        QString shown;
    };
    const Case cases[] = {
        {"switch", path("db/Andere.mdb"),
         [] {
             DBWechsel form;
             form.List1->setCurrentRow(0);
             return form.Accept();
         },
         msg(9494, path("db/Andere.mdb"), noPermission)},
        {"manufacturer's database", path("medium/daten/MERAVO_TREMMEL_SAUER.mdb"),
         [this] {
             MeravoBAS::ImportHerstellerDB(path("medium"));
             return QFileInfo::exists(path("db/MERAVO_TREMMEL_SAUER.mdb"));
         },
         msg(9494, path("medium/daten/MERAVO_TREMMEL_SAUER.mdb"), noPermission)},
        {"reopen", dbFile(),
         [] {
             DBTOOLS::CloseDB();
             return MeravoBAS::ReopenCurrent();
         },
         msg(9409, dbFile())},
        // The export and the print database cannot tell what the file is:
        // the open's reason, never "no database of this program".
        {"export", path("db/Andere.mdb"),
         [this] {
             testsupport::messages().answerNext(ui::AnswerYes);
             DBExport form;
             form.NeueDateiTxt->setText(QStringLiteral("Andere"));
             return form.Accept() || !QFileInfo::exists(path("db/Andere.mdb"));
         },
         msg(9520, path("db/Andere.mdb"), noPermission)},
        {"print copy", path("stick/DATEN/MERAVO.mdb"),
         [this] {
             testsupport::dialogs().answerNext(ui::DialogAnswer::folder(path("stick")));
             MeravoBAS::ErstelleDruckDiskette();
             return shownTexts().contains(QStringLiteral("Druck-Datenbank erfolgreich erstellt."));
         },
         msg(9520, path("stick/DATEN/MERAVO.mdb"), noPermission)},
    };
    QDir().mkpath(path("stick/DATEN"));
    ASSERT_TRUE(QFile::copy(path("db/Andere.mdb"), path("stick/DATEN/MERAVO.mdb")));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::resetServices();
        const QString refusedName = QFileInfo(c.refused).fileName();
        db::setSignOpenHook([refusedName](const QString &file) {
            return QFileInfo(file).fileName() == refusedName ? EACCES : 0;
        });
        const bool done = c.run();
        db::setSignOpenHook(nullptr);
        EXPECT_FALSE(done);
        // Told at once: nothing waited for another workstation.
        ASSERT_FALSE(shownTexts().isEmpty());
        if (c.shown.startsWith(QLatin1String("MSG9520"))) {
            // The open's reason, as the engine words it.
            EXPECT_TRUE(shownTexts().last().startsWith(c.shown.section(QStringLiteral("] ["), 0, 0) + "] ["))
                << shownTexts().last().toStdString();
            EXPECT_FALSE(shownTexts().last().endsWith(QStringLiteral("[<VAR1>]")));
        } else {
            EXPECT_EQ(shownTexts().last(), c.shown);
        }
        for (const QString &text : shownTexts()) {
            EXPECT_FALSE(text.contains(QLatin1String("anderer Arbeitsplatz")) || text.startsWith(QLatin1String("MSG9432")) ||
                         text.startsWith(QLatin1String("MSG9431")))
                << text.toStdString();
        }
        if (!DBTOOLS::IsConnected())
            ASSERT_TRUE(MeravoBAS::OpenAsCurrent(dbFile()));
        EXPECT_EQ(currentFile(), QStringLiteral("Daten.mdb"));
    }
}

}  // namespace
