#include "tests/shell/ShellFixture.h"

#include <QFileInfo>
#include <QProcess>
#include <functional>

#include "platform/db/Engine.h"
#include "shell/Passwords.h"
#include "tests/support/FolderContents.h"
#include "util/VBToolsProfile.h"

namespace {

class InstallTest : public ShellFixture {
protected:
    shell::InstallOptions options(bool demo)
    {
        shell::InstallOptions o;
        o.folder = installation();
        o.programFolder = path("prog");
        o.demoFolder = QStringLiteral(MERAVO_DEMO_DIR);
        o.demo = demo;
        o.supervisorPassword = QStringLiteral("Anfang1");
        return o;
    }
    // The rows of a select on a database file, each row's columns joined by "|".
    QStringList rows(const QString &file, const QString &select)
    {
        QStringList out;
        auto d = db::engine().workspace(0)->openDatabase(file);
        if (!d)
            return out;
        auto rs = d->openRecordset(select, db::dbOpenSnapshot);
        for (; rs && !rs->eof(); rs->moveNext()) {
            QStringList cols;
            for (int i = 0; i < rs->fieldCount(); ++i)
                cols << rs->value(i).toString();
            out << cols.join(QLatin1Char('|'));
        }
        return out;
    }
};

TEST_F(InstallTest, MakesFoldersIniAndStartDatabaseWithAHashedSupervisor)
{
    QString error;
    shell::InstallOptions o = options(false);
    o.maintenanceSecret = QStringLiteral("Geheim!");
    ASSERT_EQ(shell::Install(o, &error), shell::InstallResult::Made) << error.toStdString();
    for (const char *key : {"Database", "HTMLSymbole", "Formular", "SYMBOLE", "HTMLini", "Produkte"}) {
        const QString folder = iniValue("Directory", QLatin1String(key));
        EXPECT_TRUE(folder.startsWith(installation()) && folder.endsWith(QLatin1Char('/'))) << key;
        EXPECT_TRUE(QFileInfo(folder).isDir()) << key;
    }
    EXPECT_EQ(iniValue("Directory", "system"), path("prog/"));
    EXPECT_EQ(iniValue("Datenbank", "Aktuelle"), QStringLiteral("Meravo.mdb"));
    const QString secret = iniValue("Options", "Wartungsgeheimnis");
    EXPECT_TRUE(Passwords::VerifySecret(QStringLiteral("Geheim!"), secret));
    EXPECT_FALSE(Passwords::VerifySecret(QStringLiteral("geheim!"), secret));

    const QStringList users = rows(dbFolder() + "Meravo.mdb", "SELECT USR_NAME, USR_PASSWORD, USR_SETTING FROM MV_USER");
    ASSERT_EQ(users.size(), 1);
    const QStringList u = users.first().split(QLatin1Char('|'));
    EXPECT_EQ(u.at(0), QStringLiteral("SUPERVISOR"));
    EXPECT_TRUE(Passwords::Verify(QStringLiteral("ANFANG1"), u.at(1)));
    EXPECT_FALSE(u.at(1).contains(QStringLiteral("ANFANG1"), Qt::CaseInsensitive));
    EXPECT_TRUE(u.at(2).contains(QStringLiteral("BEARBEITEN=1")));
    const QStringList clinic = rows(dbFolder() + "Meravo.mdb", "SELECT KL_DBVERSION, KL_TYP, KL_SETTING FROM MV_KLINIKDATEN");
    ASSERT_EQ(clinic.size(), 1);
    EXPECT_TRUE(clinic.first().startsWith(QStringLiteral("44|1|")));
    EXPECT_TRUE(clinic.first().contains(QStringLiteral("[EINSTELLUNGEN]")));
    EXPECT_FALSE(QFileInfo::exists(dbFolder() + "Meravo50.mdb"));
}

TEST_F(InstallTest, AnExistingInstallationIsKeptAndAFailedRunLeavesNothing)
{
    QString error;
    ASSERT_EQ(shell::Install(options(false), &error), shell::InstallResult::Made);
    const QByteArray before = [this] {
        QFile f(iniFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    EXPECT_EQ(shell::Install(options(true), &error), shell::InstallResult::Kept);
    QFile f(iniFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);

    // A demo file that breaks in the middle: nothing of the run stays.
    QDir(path("baddemo")).mkpath(QStringLiteral("."));
    QFile bad(path("baddemo/Demo.tsv"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("table\t14\nRECID\tCODE\tBEZEICH\n1\tH1\ttäglich\n2\tH2\n");
    bad.close();
    shell::InstallOptions o = options(true);
    o.folder = path("neu/inst");
    o.demoFolder = path("baddemo");
    EXPECT_EQ(shell::Install(o, &error), shell::InstallResult::Failed);
    EXPECT_TRUE(error.contains(QStringLiteral("line 4"))) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path("neu")));

    o.demoFolder = QStringLiteral(MERAVO_DEMO_DIR);
    o.supervisorPassword = QStringLiteral("  ");
    EXPECT_EQ(shell::Install(o, &error), shell::InstallResult::Failed);
    EXPECT_FALSE(QFileInfo::exists(path("neu")));
}

TEST_F(InstallTest, AnExistingFolderIsKeptOnlyWholeAndOtherwiseRefusedSayingWhatItLacks)
{
    struct Case {
        const char *name;
        std::function<void()> damage;
        const char *lacks;  // "" = whole, kept
    };
    const auto sql = [this](const char *file, const char *statement) {
        auto d = db::engine().workspace(0)->openDatabase(dbFolder() + QLatin1String(file));
        ASSERT_TRUE(d);
        ASSERT_TRUE(d->execute(QLatin1String(statement)));
        d->close();
    };
    const auto replace = [this](const char *file, const QByteArray &bytes) {
        QFile f(dbFolder() + QLatin1String(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    const Case cases[] = {
        {"whole", [] {}, ""},
        {"an older schema", [&] { sql("Meravo.mdb", "UPDATE MV_KLINIKDATEN SET KL_DBVERSION = 40"); }, ""},
        {"no start database", [this] { QFile::remove(dbFolder() + "Meravo.mdb"); }, "Meravo.mdb"},
        {"a start database without users", [&] { sql("Meravo.mdb", "DROP TABLE MV_USER"); }, "MV_USER"},
        {"a start database that is no database", [&] { replace("Meravo.mdb", "no database"); }, "Meravo.mdb"},
        {"no data database", [this] { QFile::remove(dbFolder() + "Meravo50.mdb"); }, "Meravo50.mdb"},
        {"no database folder", [this] { setIni("Directory", "Database", QString()); }, "Database"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(installation()).removeRecursively();
        QString error;
        ASSERT_EQ(shell::Install(options(true), &error), shell::InstallResult::Made) << error.toStdString();
        c.damage();
        DBTOOLS::CloseDB();
        error.clear();
        const shell::InstallResult result = shell::Install(options(true), &error);
        if (QLatin1String(c.lacks).isEmpty()) {
            EXPECT_EQ(result, shell::InstallResult::Kept) << error.toStdString();
        } else {
            EXPECT_EQ(result, shell::InstallResult::Failed);
            EXPECT_TRUE(error.contains(QLatin1String("not whole")) && error.contains(QLatin1String(c.lacks)))
                << error.toStdString();
            EXPECT_TRUE(QFileInfo::exists(iniFile())) << "the folder stays as it was";
        }
    }
}

// A folder without its INI file that holds a file the install would write is
// refused, and every file in it keeps its bytes; an INI file in another
// letter case is found, and its installation kept as it is.
TEST_F(InstallTest, AFolderHoldingFilesOfAnInstallationKeepsEveryByte)
{
    const auto withoutIni = [this](bool demo) {
        return [this, demo] {
            install(demo);
            ASSERT_TRUE(QFile::rename(iniFile(), path("config/Meravo.INI")));
        };
    };
    // The databases of a demo installation copied into a new folder, the
    // database folder and its files named as `db` and `start` say.
    const auto copiedDatabases = [this](const char *db, const char *start) {
        return [this, db, start] {
            install(true);
            ASSERT_TRUE(QDir().rename(installation(), path("orig")));
            const QString to = path("inst/") + QLatin1String(db) + QLatin1Char('/');
            ASSERT_TRUE(QDir().mkpath(to));
            ASSERT_TRUE(QFile::copy(path("orig/db/Meravo.mdb"), to + QLatin1String(start)));
            ASSERT_TRUE(QFile::copy(path("orig/db/Meravo50.mdb"), to + QStringLiteral("Meravo50.mdb")));
        };
    };
    struct Case {
        const char *name;
        std::function<void()> make;  // fills the installation's folder
        bool demo;                   // the run's
        const char *names;           // a file the refusal names; "" when the folder is kept
    };
    const Case cases[] = {
        {"an installation without its INI", withoutIni(false), false, "db/Meravo.mdb"},
        {"a demo installation without its INI", withoutIni(true), true, "db/Meravo50.mdb"},
        {"a demo installation without its INI, installed plain", withoutIni(true), false, "db/Meravo.mdb"},
        {"a user's own sample import file",
         [this] {
             QDir().mkpath(path("inst/beispiele"));
             QFile f(path("inst/beispiele/Desinfektionsmittel.txt"));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("Eigene Liste\tBacillol\n");
         },
         true, "beispiele/Desinfektionsmittel.txt"},
        {"a copied database folder", copiedDatabases("db", "Meravo.mdb"), false, "db/Meravo.mdb"},
        {"a copied database folder in capitals", copiedDatabases("DB", "MERAVO.MDB"), true, "DB/MERAVO.MDB"},
        {"the INI file as meravo.ini",
         [this] {
             install(false);
             ASSERT_TRUE(QFile::rename(iniFile(), path("inst/meravo.ini")));
         },
         true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(path("inst")).removeRecursively();
        QDir(path("orig")).removeRecursively();
        QFile::remove(path("config/Meravo.INI"));
        c.make();
        if (HasFatalFailure())
            return;
        const QMap<QString, QByteArray> before = testsupport::folderContents(installation());
        QString error;
        const shell::InstallResult result = shell::Install(options(c.demo), &error);
        DBTOOLS::CloseDB();
        const QMap<QString, QByteArray> after = testsupport::folderContents(installation());
        if (QLatin1String(c.names).isEmpty()) {
            EXPECT_EQ(result, shell::InstallResult::Kept) << error.toStdString();
            // The check of a kept installation opens its databases, which
            // may leave the engine's empty companion files.
            for (auto it = before.begin(); it != before.end(); ++it)
                EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
        } else {
            EXPECT_EQ(result, shell::InstallResult::Failed);
            EXPECT_TRUE(error.contains(path("inst/") + QLatin1String(c.names)) &&
                        error.contains(QLatin1String("nothing was changed")))
                << error.toStdString();
            EXPECT_EQ(after, before);
        }
    }
}

// A demo whose sample import file is missing fails after its pictures were
// copied: the message names the missing file, and nothing of the run stays.
TEST_F(InstallTest, AFailedDemoNamesTheMissingFileAndTakesItsCopiesAlong)
{
    const QString from = QStringLiteral(MERAVO_DEMO_DIR "/");
    for (const char *name : {"Demo.tsv", "Hersteller.tsv"}) {
        QDir().mkpath(path("baddemo"));
        ASSERT_TRUE(QFile::copy(from + QLatin1String(name), path("baddemo/") + QLatin1String(name)));
    }
    for (const char *sub : {"symbole", "produkte"}) {
        QDir().mkpath(path("baddemo/") + QLatin1String(sub));
        for (const QString &name : QDir(from + QLatin1String(sub)).entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(from + QLatin1String(sub) + QLatin1Char('/') + name,
                                    path("baddemo/") + QLatin1String(sub) + QLatin1Char('/') + name));
    }
    ASSERT_FALSE(QDir(path("baddemo/symbole")).isEmpty());
    shell::InstallOptions o = options(true);
    o.folder = path("neu/inst");
    o.demoFolder = path("baddemo");
    QString error;
    EXPECT_EQ(shell::Install(o, &error), shell::InstallResult::Failed);
    EXPECT_TRUE(error.startsWith(path("baddemo/Desinfektionsmittel.txt") + QStringLiteral(" cannot be read")))
        << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path("neu")));
}

// The INI's question whose answer No ends the program gets that answer in
// the install step, and the step fails with the question's text; the folder
// keeps every byte (no trial copy of the INI file stays beside it). The
// question comes before any connection, so no server is needed.
TEST_F(InstallTest, AQuestionWhoseNoEndsTheProgramFailsTheInstallStep)
{
    install(false);
    const QString question = QStringLiteral("Die Datenbank wird gerade gesichert. Trotzdem anmelden?");
    const std::pair<const char *, QString> server[] = {
        {"Servertype", QStringLiteral("MSSERVER")},  {"DSNName", QStringLiteral("nirgends")},
        {"UID", QStringLiteral("meravo")},          {"DataBaseName", QStringLiteral("meravo")},
        {"ServerPassword", DBTOOLS::EncodeText(QStringLiteral("Rolle-1"))}, {"Message", question},
    };
    for (const auto &[key, value] : server)
        setIni(QStringLiteral("SQL Server"), QLatin1String(key), value);
    const QMap<QString, QByteArray> before = testsupport::folderContents(installation());
    const QStringList runs[] = {
        {installation(), QStringLiteral("--server"), QStringLiteral("nirgends"), QStringLiteral("--database"),
         QStringLiteral("meravo"), QStringLiteral("--user"), QStringLiteral("meravo")},
        {installation(), QStringLiteral("--update-server-password")},
    };
    for (const QStringList &args : runs) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("MERAVO_SERVER_PASSWORD"), QStringLiteral("Rolle-1"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(MERAVO_INSTALL_PROGRAM), args);
        p.closeWriteChannel();
        ASSERT_TRUE(p.waitForFinished(120000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 1) << out.toStdString() << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("\"%1\" was answered No").arg(question))) << err.toStdString();
        EXPECT_FALSE(out.contains(QLatin1String("kept")) || out.contains(QLatin1String("updated"))) << out.toStdString();
        EXPECT_EQ(testsupport::folderContents(installation()), before);
    }
}

TEST_F(InstallTest, ServerNamesTheDriverCannotTakeBareAreRefusedBeforeAnythingIsWritten)
{
    const QString names[] = {QString(), QStringLiteral("a;b"), QStringLiteral("{a"), QStringLiteral(" a"),
                             QStringLiteral("a "), QStringLiteral("a\nb"), QStringLiteral("a\tb"),
                             QStringLiteral("'a'"), QStringLiteral("\"a\"")};
    for (const char *what : {"data source", "database", "role"}) {
        for (const QString &name : names) {
            SCOPED_TRACE(std::string(what) + " [" + name.toStdString() + "]");
            shell::ServerInstallOptions o;
            o.base = options(false);
            o.dataSource = QStringLiteral("KELVOR");
            o.database = QStringLiteral("meravo");
            o.user = QStringLiteral("a=b}c");
            o.serverPassword = QStringLiteral("Rolle-1");
            (QLatin1String(what) == QLatin1String("data source") ? o.dataSource
             : QLatin1String(what) == QLatin1String("database")  ? o.database
                                                                  : o.user) = name;
            QString error;
            EXPECT_EQ(shell::InstallServer(o, &error), shell::InstallResult::Failed);
            EXPECT_TRUE(error.contains(QStringLiteral("the %1 name").arg(QLatin1String(what))) &&
                        error.contains(QLatin1String("cannot be used")))
                << error.toStdString();
            EXPECT_FALSE(QFileInfo::exists(installation()));
        }
    }
}

TEST_F(InstallTest, TheDemoDataHoldsEveryKindAndConsistentRelations)
{
    QString error;
    ASSERT_EQ(shell::Install(options(true), &error), shell::InstallResult::Made) << error.toStdString();
    EXPECT_EQ(iniValue("Datenbank", "Aktuelle"), QStringLiteral("Meravo50.mdb"));
    const QString data = dbFolder() + "Meravo50.mdb";
    // Every catalogue has rows; areas and plans of every kind exist.
    for (const char *table : {"MV_GRUPPEN", "MV_HAEUFIGKEIT", "MV_KONZENTRATIONEN", "MV_PERSONAL", "MV_SYMBOLE",
                              "MV_CHECKPOINT", "MV_DESINFEKT", "MV_STDTEXT", "MV_BEREICH", "MV_PLANUNG"}) {
        const QStringList n = rows(data, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)));
        EXPECT_GT(n.value(0).toInt(), 0) << table;
    }
    EXPECT_EQ(rows(data, "SELECT DISTINCT BA_TYP FROM MV_BEREICH ORDER BY BA_TYP").join(","), QStringLiteral("0,1,2,3"));
    EXPECT_EQ(rows(data, "SELECT DISTINCT PLA_ABLAUF FROM MV_PLANUNG ORDER BY PLA_ABLAUF").join(","),
              QStringLiteral("0,1,2,3,4"));
    EXPECT_EQ(rows(data, "SELECT KL_BEZEICH, KL_TYP FROM MV_KLINIKDATEN").value(0),
              QStringLiteral("Klinikum Lindenhain|1"));

    // Every id a plan line names exists, its areas are of the line's kind, and
    // the relation rows are exactly the line's areas.
    const int areaKindOf[] = {1, 0, 1, 2, 3};
    const QStringList plans = rows(data, "SELECT PLA_RECID, PLA_ABLAUF, PLA_OBJEKT, PLA_STATION, PLA_HAEUFIGKEIT, "
                                         "PLA_PERSONAL, PLA_DESINFEKTION, PLA_RTFWARUM FROM MV_PLANUNG");
    for (const QString &p : plans) {
        const QStringList c = p.split(QLatin1Char('|'));
        SCOPED_TRACE(c.at(0).toStdString());
        EXPECT_EQ(rows(data, "SELECT COUNT(*) FROM MV_CHECKPOINT WHERE CHE_RECID = " + c.at(2)).value(0), "1");
        QStringList areas;
        for (const QString &a : c.at(3).split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
            areas << QString::number(a.toInt());
            EXPECT_EQ(rows(data, "SELECT BA_TYP FROM MV_BEREICH WHERE BA_RECID = " + a).value(0),
                      QString::number(areaKindOf[c.at(1).toInt()]));
        }
        for (const auto &[list, table, key] :
             {std::tuple{c.at(4), "MV_HAEUFIGKEIT", "HAE_RECID"}, std::tuple{c.at(5), "MV_PERSONAL", "PE_RECID"}}) {
            for (const QString &id : list.split(QLatin1Char('\\'), Qt::SkipEmptyParts))
                EXPECT_EQ(rows(data, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = %3").arg(table, key, id)).value(0),
                          "1");
        }
        for (const QString &pair : c.at(6).split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
            EXPECT_EQ(rows(data, "SELECT COUNT(*) FROM MV_DESINFEKT WHERE DES_RECID = " + pair.section('~', 0, 0)).value(0), "1");
            EXPECT_EQ(rows(data, "SELECT COUNT(*) FROM MV_KONZENTRATIONEN WHERE KO_RECID = " + pair.section('~', 1, 1)).value(0), "1");
        }
        QStringList related = rows(data, "SELECT PR_STATION FROM MV_PLANRELA WHERE PR_PLAN = " + c.at(0));
        related.sort();
        areas.sort();
        EXPECT_EQ(related, areas);
        EXPECT_TRUE(c.at(7).startsWith(QStringLiteral("{\\rtf1")));
        EXPECT_FALSE(c.at(7).contains(QLatin1Char('\'')));
    }
    EXPECT_TRUE(QFileInfo::exists(path("inst/symbole/SYM1.jpg")));
    // The demo's own metafiles and product documents are copied.
    EXPECT_TRUE(QFileInfo::exists(path("inst/symbole/SYM6.wmf")));
    EXPECT_TRUE(QFileInfo::exists(path("inst/produkte/Lindocid-Sicherheitsdatenblatt.pdf")));
}

// Every page kind of the imprint gets its set, with the place and the font
// the print used for a kind without one, in the start and the data database:
// a later save of the settings form then moves no imprint.
TEST_F(InstallTest, EveryImprintSetIsWrittenAsThePrintUsedIt)
{
    QString error;
    ASSERT_EQ(shell::Install(options(true), &error), shell::InstallResult::Made) << error.toStdString();
    for (const char *file : {"Meravo.mdb", "Meravo50.mdb"}) {
        SCOPED_TRACE(file);
        const QStringList clinic = rows(dbFolder() + QLatin1String(file), "SELECT KL_SETTING FROM MV_KLINIKDATEN");
        ASSERT_EQ(clinic.size(), 1);
        const vb::Variant setting(clinic.first());
        for (const QString suffix : {QString(), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}) {
            SCOPED_TRACE(suffix.toStdString());
            const QString E = QStringLiteral("EINSTELLUNGEN");
            EXPECT_EQ(VBTools::GetProfileValue(setting, E, QStringLiteral("CopyrightX") + suffix), QStringLiteral("175"));
            EXPECT_EQ(VBTools::GetProfileValue(setting, E, QStringLiteral("CopyrightY") + suffix), QStringLiteral("175"));
            EXPECT_EQ(VBTools::GetProfileValue(setting, E, QStringLiteral("CopyrightFont") + suffix),
                      QStringLiteral("{(0,0,0),8,-11,0,0,0,400,0,0,0,0,3,2,1,34,Arial}"));
        }
    }
}

}  // namespace
