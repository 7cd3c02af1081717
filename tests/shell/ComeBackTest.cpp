// The routines that close the data database to come back to it (the clinic
// record's read and save, the settings, the user forms, a refused switch)
// take back only the file they closed. A file moved or restored meanwhile
// ends the program as a refused save into it does: the file at the path gets
// nothing of the session.

#include "tests/shell/ShellFixture.h"

#include <QListWidget>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/db/Engine.h"
#include "shell/DBWechsel.h"
#include "shell/MeravoBASDatenbank.h"
#include "shell/UserForms.h"
#include "util/SystemReason.h"
#include "util/VBToolsSystem.h"

namespace {

enum class At { Same, Backup, Nothing };  // what is at the path afterwards

struct Way {
    const char *tag;
    const char *name;
    At at;
};

struct Work {
    const char *tag;
    const char *name;
    std::function<void()> run;
};

const Way ways[] = {{"Unmoved", "left where it is", At::Same},
                    {"Restored", "replaced by a backup moved into place", At::Backup},
                    {"Removed", "removed", At::Nothing}};

const QString SavedPlace = QStringLiteral("Nach der Sicherung");

const Work works[] = {
    {"ClinicRead", "the clinic record's read", [] { framework::StartDatabase::instance()->ReadKlinikDaten(); }},
    {"ClinicSave", "the clinic record's save",
     [] {
         framework::StartDatabase *start = framework::StartDatabase::instance();
         if (!start->OpenStartDatabaseExclusive())
             return;
         DBTOOLS::ExecSQL(QStringLiteral("UPDATE MV_KLINIKDATEN SET KL_TEL = '0815'"), 0, false, true);
         start->CheckStartDB(true);
         start->ReopenDataDatabase();
     }},
    {"Settings", "the settings' reopen", [] { MeravoBAS::ReopenCurrent(); }},
    {"UserForms", "the user forms' reopen",
     [] {
         if (shell::OpenStartForUserForm(nullptr))
             shell::LeaveUserForm();
     }},
    {"RefusedSwitch", "a refused switch",
     [] {
         DBWechsel form;
         const QList<QListWidgetItem *> foreign =
             form.List1->findItems(QStringLiteral("Fremd.mdb"), Qt::MatchExactly);
         if (foreign.isEmpty())
             return;
         form.List1->setCurrentItem(foreign.first());
         form.Accept();
     }},
};

class ComeBack : public ShellFixture, public ::testing::WithParamInterface<std::tuple<int, int>> {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        install(true);
        whenLoginDialog([](Login &login) { typeLogin(login, QStringLiteral("SUPERVISOR"), QStringLiteral("quorta")); });
        ASSERT_TRUE(runMain());
        QFile foreign(dbFolder() + QStringLiteral("Fremd.mdb"));
        ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
        foreign.write("kein SQLite");
        foreign.close();
        testsupport::resetServices();
    }

    QString dataFile() const { return dbFolder() + QStringLiteral("Meravo50.mdb"); }

    // The clinic record's place as a connection of its own reads the file at
    // the path ("" when it cannot).
    QString placeAtPath()
    {
        std::unique_ptr<db::Database> d = db::engine().openDatabase(dataFile(), 0, true);
        if (!d)
            return QString();
        auto rs = d->openRecordset(QStringLiteral("SELECT KL_ORT FROM MV_KLINIKDATEN"), db::dbOpenSnapshot);
        const QString place = rs && !rs->eof() ? rs->value(0).toString().trimmed() : QString();
        rs.reset();
        d->close();
        return place;
    }
};

TEST_P(ComeBack, TakesBackOnlyTheFileItClosed)
{
    const Way &way = ways[std::get<0>(GetParam())];
    const Work &work = works[std::get<1>(GetParam())];
    SCOPED_TRACE(way.name);
    SCOPED_TRACE(work.name);
    ASSERT_TRUE(QFileInfo(DBTOOLS::CurrentDB()->name()).absoluteFilePath() == QFileInfo(dataFile()).absoluteFilePath());
    // The administrator's backup; then the session saves a row.
    const QString backup = path("Sicherung.mdb");
    ASSERT_TRUE(QFile::copy(dataFile(), backup));
    const QString backupPlace = placeAtPath();
    ASSERT_FALSE(backupPlace.isEmpty());
    ASSERT_NE(backupPlace, SavedPlace);
    ASSERT_TRUE(DBTOOLS::ExecSQL(QStringLiteral("UPDATE MV_KLINIKDATEN SET KL_ORT = '%1'").arg(SavedPlace), 0,
                                 false, true));
    if (way.at == At::Backup)
        ASSERT_EQ(std::rename(QFile::encodeName(backup).constData(), QFile::encodeName(dataFile()).constData()), 0);
    else if (way.at == At::Nothing)
        ASSERT_TRUE(QFile::remove(dataFile()));

    work.run();

    // No log of the file is left at the path.
    const QString gone =
        LanguageBas::GetMsgTextVar(2384, QFileInfo(dataFile()).absoluteFilePath(), QStringLiteral("–"));
    const QStringList shown = shownTexts();
    if (way.at == At::Same) {
        // Back on the file, its saved row and all.
        EXPECT_FALSE(shown.contains(gone));
        EXPECT_FALSE(testsupport::exitRequests().requested());
        ASSERT_NE(DBTOOLS::CurrentDB(), nullptr);
        EXPECT_EQ(QFileInfo(DBTOOLS::CurrentDB()->name()).absoluteFilePath(), QFileInfo(dataFile()).absoluteFilePath());
        DBTOOLS::CloseDB();
        EXPECT_EQ(placeAtPath(), SavedPlace);
        return;
    }
    // (The refused switch tells its refusal first.)
    EXPECT_TRUE(shown.contains(gone)) << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(testsupport::exitRequests().requested());
    EXPECT_EQ(testsupport::exitRequests().code(), VBTools::DatabaseGoneStatus);
    // Nothing of the session reaches the file at the path, nor makes one.
    DBTOOLS::CloseDB();
    if (way.at == At::Backup)
        EXPECT_EQ(placeAtPath(), backupPlace);
    else
        EXPECT_FALSE(QFileInfo::exists(dataFile()));
}

// The data file moved away while its log is used by another workstation (as
// the kernel's lock table tells): the close of each of these routines keeps
// the log aside under a name of its own, and the message of the file gone
// names that log, not "none".
class ComeBackKeptLog : public ComeBack {};

TEST_P(ComeBackKeptLog, TheMessageNamesTheLogTheCloseKeptAside)
{
    const Work &work = works[std::get<1>(GetParam())];
    SCOPED_TRACE(work.name);
    ASSERT_TRUE(DBTOOLS::ExecSQL(QStringLiteral("UPDATE MV_KLINIKDATEN SET KL_ORT = '%1'").arg(SavedPlace), 0,
                                 false, true));
    struct stat shm = {};
    ASSERT_EQ(::stat(QFile::encodeName(dataFile() + QStringLiteral("-shm")).constData(), &shm), 0);
    const QString table = path("locks");
    {
        QFile locks(table);
        ASSERT_TRUE(locks.open(QIODevice::WriteOnly));
        locks.write(QStringLiteral("1: POSIX  ADVISORY  READ %1 %2:%3:%4 128 128\n")
                        .arg(qint64(::getpid()) + 1)
                        .arg(major(shm.st_dev), 2, 16, QLatin1Char('0'))
                        .arg(minor(shm.st_dev), 2, 16, QLatin1Char('0'))
                        .arg(quint64(shm.st_ino))
                        .toLatin1());
    }
    db::setLockTablePath(table);
    const QString aside = path("Meravo50-alt.mdb");
    ASSERT_EQ(std::rename(QFile::encodeName(dataFile()).constData(), QFile::encodeName(aside).constData()), 0);

    work.run();
    db::setLockTablePath(QString());

    const QStringList keptLogs = QDir(dbFolder()).entryList({QStringLiteral("Meravo50.mdb-wal.kept-*")}, QDir::Files);
    ASSERT_EQ(keptLogs.size(), 1) << keptLogs.join(QLatin1Char(' ')).toStdString();
    const QStringList shown = shownTexts();
    const QString absolute = QFileInfo(dataFile()).absoluteFilePath();
    EXPECT_FALSE(shown.contains(LanguageBas::GetMsgTextVar(2384, absolute, QStringLiteral("–"))))
        << shown.join(QLatin1Char('|')).toStdString();
    const QString told = LanguageBas::GetMsgTextVar(2384, absolute, QStringLiteral("\x01"));
    const QString before = told.section(QLatin1Char('\x01'), 0, 0);
    const QString after = told.section(QLatin1Char('\x01'), 1);
    const auto namesKeptLog = [&](const QString &text) {
        return text.startsWith(before) && text.endsWith(after) &&
               text.mid(before.size(), text.size() - before.size() - after.size()).endsWith(keptLogs.first());
    };
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), namesKeptLog)) << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(testsupport::exitRequests().requested());
    EXPECT_EQ(testsupport::exitRequests().code(), VBTools::DatabaseGoneStatus);
    DBTOOLS::CloseDB();
}

// A path that cannot be looked up for a while (a folder that cannot be
// searched, a share that does not answer) is no file gone: the reopen fails
// with the reason, the program runs on, and once the folder is back the
// reopen finds the file with the session's saved row.
class ComeBackWhileTheLookupFails : public ComeBack {};

TEST_F(ComeBackWhileTheLookupFails, TheReopenFailsWithItsReasonAndTheProgramRunsOn)
{
    struct Case {
        const char *name;
        int error;
        std::function<void(const QString &folder)> block;  // makes the lookups below `folder` fail
        std::function<void(const QString &folder)> unblock;
    };
    const QString aside = path("db-beiseite");
    std::vector<Case> cases = {
        {"a loop of links where the folder was", ELOOP,
         [aside](const QString &folder) {
             ASSERT_TRUE(QDir().rename(folder, aside));
             ASSERT_TRUE(QFile::link(folder, folder));
         },
         [aside](const QString &folder) {
             ASSERT_TRUE(QFile::remove(folder));
             ASSERT_TRUE(QDir().rename(aside, folder));
         }},
    };
    // A folder that cannot be searched stops only a user other than root.
    if (::geteuid() != 0)
        cases.push_back({"a folder that cannot be searched", EACCES,
                         [](const QString &folder) { ASSERT_TRUE(QFile::setPermissions(folder, {})); },
                         [](const QString &folder) {
                             ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner |
                                                                           QFile::ExeOwner));
                         }});
    const QString folder = QDir::cleanPath(dbFolder());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString place = c.name;
        ASSERT_TRUE(DBTOOLS::ExecSQL(QStringLiteral("UPDATE MV_KLINIKDATEN SET KL_ORT = '%1'").arg(place), 0, false,
                                     true));
        testsupport::resetServices();
        c.block(folder);
        // The session stays on the data database it has open.
        EXPECT_TRUE(MeravoBAS::ReopenCurrent());
        c.unblock(folder);
        const QString reason = util::SystemReason(c.error);
        const QStringList shown = shownTexts();
        EXPECT_TRUE(shown.contains(LanguageBas::GetMsgTextVar(9430, dataFile(), reason)))
            << shown.join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(shown.contains(
            LanguageBas::GetMsgTextVar(2384, QFileInfo(dataFile()).absoluteFilePath(), QStringLiteral("–"))));
        EXPECT_FALSE(testsupport::exitRequests().requested());

        // The folder back, the reopen takes the very file again.
        EXPECT_TRUE(MeravoBAS::ReopenCurrent());
        EXPECT_FALSE(testsupport::exitRequests().requested());
        DBTOOLS::CloseDB();
        EXPECT_EQ(placeAtPath(), place);
        ASSERT_TRUE(MeravoBAS::ReopenCurrent());
    }
}

INSTANTIATE_TEST_SUITE_P(Work, ComeBackKeptLog,
                         ::testing::Combine(::testing::Values(0), ::testing::Range(0, int(std::size(works)))),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>> &info) {
                             return std::string(works[std::get<1>(info.param)].tag);
                         });

INSTANTIATE_TEST_SUITE_P(WaysAndWork, ComeBack,
                         ::testing::Combine(::testing::Range(0, int(std::size(ways))),
                                            ::testing::Range(0, int(std::size(works)))),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>> &info) {
                             return std::string(ways[std::get<0>(info.param)].tag) + "_" +
                                    works[std::get<1>(info.param)].tag;
                         });

}  // namespace
