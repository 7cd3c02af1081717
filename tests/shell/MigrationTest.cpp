// Taking over an older installation's databases when the start database is
// missing.

#include <QDir>
#include <QFile>
#include <functional>

#include "shell/DataInitializeStart.h"
#include "shell/MeravoBASDatenbank.h"
#include "tests/shell/MainShellFixture.h"

namespace {

class MigrationTest : public MainShellFixture {
protected:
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
        for (const char *folder : {"db", "alt", "pfad"}) {
            QDir(path(QLatin1String(folder))).removeRecursively();
            QDir().mkpath(path(QLatin1String(folder)));
        }
        QFile::remove(path("config/Meravo50.ini"));
        QFile::remove(path("config/Meravo40.ini"));
        win::PrivateProfile::clearCache();
        c.setUp();
        testsupport::resetServices();
        EXPECT_TRUE(DataInitialize::EnsureStartDatabase());
        c.expect();
    }
}

}  // namespace
