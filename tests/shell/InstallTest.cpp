#include "tests/shell/ShellFixture.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <functional>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "data/DataSchema.h"
#include "platform/db/Engine.h"
#include "platform/win/WholeFile.h"
#include "shell/InstallUndo.h"
#include "shell/Passwords.h"
#include "tests/support/CaseSlice.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/FileSystemKindSeam.h"
#include "tests/support/FolderContents.h"
#include "tests/support/ProgramOnTerminal.h"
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
    // The installation's folder as a user had it before the first run:
    // only a file of their own. What it holds.
    QMap<QString, QByteArray> folderWithOwnFile()
    {
        QDir(installation()).removeRecursively();
        QDir().mkpath(installation());
        QFile own(path("inst/notizen.txt"));
        if (own.open(QIODevice::WriteOnly))
            own.write("Hygienebegehung am Montag\n");
        own.close();
        return testsupport::folderContents(installation());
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

// Words of a message that would advise taking away what a folder holds.
bool advisesRemoving(const QString &message)
{
    static const QRegularExpression words(QStringLiteral("\\b(remov\\w*|delet\\w*|empty\\w*|rm|rmdir|erase\\w*)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    return words.match(message).hasMatch();
}

// Folders that hold whole databases but no whole installation: each refusal
// names what is missing and why, advises taking nothing away, and leaves
// every byte; the INI file is named as it is named in the folder.
TEST_F(InstallTest, AFolderWithDatabasesIsRefusedSayingWhatIsMissingAndNeverAdvisedAway)
{
    const auto link = [this](const QString &target) {
        ASSERT_TRUE(QFile::remove(iniFile()));
        ASSERT_TRUE(QFile::link(target, iniFile()));
    };
    struct Case {
        const char *name;
        std::function<void()> make;  // fills the installation's folder
        std::function<QStringList()> says;
        std::function<QStringList()> saysNot;
    };
    const Case cases[] = {
        {"a copied installation whose INI file names the old folder's databases",
         [this] {
             shell::InstallOptions o = options(true);
             o.folder = path("orig");
             QString error;
             ASSERT_EQ(shell::Install(o, &error), shell::InstallResult::Made) << error.toStdString();
             DBTOOLS::CloseDB();
             QProcess cp;
             cp.start(QStringLiteral("cp"), {QStringLiteral("-a"), path("orig"), installation()});
             ASSERT_TRUE(cp.waitForFinished() && cp.exitCode() == 0);
             ASSERT_TRUE(QDir().rename(path("orig"), path("moved")));
         },
         [this] {
             return QStringList{"not whole", path("orig/db/"), "does not exist", "Database=" + path("inst/db/"),
                                "left as they are"};
         },
         [] { return QStringList(); }},
        {"an INI file that is a link to a disk that is not mounted",
         [&] {
             install(true);
             link(path("usb/meravo/Meravo.INI"));
         },
         [this] {
             return QStringList{"not whole", iniFile(), path("usb/meravo/Meravo.INI"), "does not exist", "mount",
                                "left as they are"};
         },
         [] { return QStringList(); }},
        {"an INI file that is a link to a file that is no INI file",
         [&] {
             install(false);
             QFile notes(path("notizen.txt"));
             ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
             notes.write("Dienstplan Station 3\n");
             notes.close();
             link(path("notizen.txt"));
         },
         [this] { return QStringList{"not whole", path("notizen.txt"), "no INI file", "left as they are"}; },
         [] { return QStringList(); }},
        {"an INI file named meravo.ini whose database folder is gone",
         [this] {
             install(false);
             ASSERT_TRUE(QFile::rename(iniFile(), path("inst/meravo.ini")));
             VBTools::WriteIni(QStringLiteral("Directory"), QStringLiteral("Database"),
                               vb::Variant(path("weg/db/")), path("inst/meravo.ini"));
             win::PrivateProfile::clearCache();
         },
         [this] { return QStringList{"not whole", path("inst/meravo.ini"), path("weg/db/"), "does not exist"}; },
         [] { return QStringList{QStringLiteral("Meravo.INI")}; }},
        {"a start database that is gone",
         [this] {
             install(false);
             ASSERT_TRUE(QFile::remove(dbFolder() + "Meravo.mdb"));
         },
         [this] {
             return QStringList{"not whole", dbFolder() + "Meravo.mdb",
                                path("inst/") + " holds no database file, only Meravo.INI, db/", "left as it is"};
         },
         [] { return QStringList(); }},
        {"a workstation's installation whose shared database folder is readied for a take-over",
         [this] {
             install(false);
             ASSERT_TRUE(QDir().mkpath(path("share/db")));
             VBTools::WriteIni(QStringLiteral("Directory"), QStringLiteral("Database"), vb::Variant(path("share/db/")),
                               iniFile());
             win::PrivateProfile::clearCache();
         },
         [this] {
             return QStringList{"not whole", path("share/db/Meravo.mdb"), "the shared folder that an older installation is to be taken over into",
                                "Aktuelle= line of " + iniFile(), "left as they are"};
         },
         [] { return QStringList(); }},
        {"an INI file that is a link to one that is gone, in a folder without databases",
         [this] {
             folderWithOwnFile();
             ASSERT_TRUE(QFile::link(path("usb/meravo/Meravo.INI"), iniFile()));
         },
         [this] {
             return QStringList{"not whole", iniFile(), path("usb/meravo/Meravo.INI"), "does not exist",
                                path("inst/") + " holds no database file, only Meravo.INI, notizen.txt,"};
         },
         [] { return QStringList{QStringLiteral("the databases in")}; }},
        {"databases whose INI file was moved away",
         [this] {
             install(true);
             ASSERT_TRUE(QFile::rename(iniFile(), path("config/Meravo.INI")));
         },
         [this] {
             return QStringList{dbFolder() + "Meravo.mdb", "put that INI file back", "otherwise choose another folder"};
         },
         [] { return QStringList(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const char *folder : {"inst", "orig", "moved"})
            QDir(path(QLatin1String(folder))).removeRecursively();
        QFile::remove(path("config/Meravo.INI"));
        c.make();
        if (HasFatalFailure())
            return;
        DBTOOLS::CloseDB();
        const QMap<QString, QByteArray> before = testsupport::folderContents(installation());
        QString error;
        EXPECT_EQ(shell::Install(options(true), &error), shell::InstallResult::Failed);
        DBTOOLS::CloseDB();
        for (const QString &named : c.says())
            EXPECT_TRUE(error.contains(named)) << named.toStdString() << " in: " << error.toStdString();
        for (const QString &named : c.saysNot())
            EXPECT_FALSE(error.contains(named)) << named.toStdString() << " in: " << error.toStdString();
        EXPECT_FALSE(advisesRemoving(error)) << error.toStdString();
        // The whole-ness check opens the databases read-only, which may
        // leave the engine's empty companion files.
        const QMap<QString, QByteArray> after = testsupport::folderContents(installation());
        for (auto it = before.begin(); it != before.end(); ++it)
            EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
    }
}

// Runs `run` in a child process whose hook of the stages gets `reached`;
// the child leaves at once where `stop` says so, as a killed run would.
// Gives what the child reported, empty when it stopped.
QByteArray runInChild(const std::function<QString(const std::function<void(shell::InstallStage)> &)> &run,
                      const std::function<bool(shell::InstallStage)> &stop)
{
    const testsupport::ChildRun child = testsupport::runWithFileSizeLimit(RLIM_INFINITY, [&] {
        const QString said = run([&](shell::InstallStage stage) {
            if (stop(stage))
                ::_exit(0);
        });
        return ("ran to its end: " + said).toUtf8();
    });
    return child.finished ? child.report : QByteArray("the child failed");
}

struct ToolRun {
    bool exited = false;  // else ended by a signal
    int status = -1;
    QString out;
    QString err;
};

// meravo-install with `args`, `config` as its Windows folder, no password
// from the environment but `supervisor`'s and standard input closed;
// `inChild` runs in its process before the program starts.
ToolRun runTool(const QStringList &args, const QString &config, const QString &supervisor = QString(),
                const std::function<void()> &inChild = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("MERAVO_SERVER_PASSWORD"));
    env.remove(QStringLiteral("MERAVO_SUPERVISOR_PASSWORD"));
    if (!supervisor.isEmpty())
        env.insert(QStringLiteral("MERAVO_SUPERVISOR_PASSWORD"), supervisor);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    if (inChild)
        p.setChildProcessModifier(inChild);
    p.start(QStringLiteral(MERAVO_INSTALL_PROGRAM), args);
    p.closeWriteChannel();
    if (!p.waitForFinished(300000))
        return {};
    return {p.exitStatus() == QProcess::NormalExit, p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Every file, folder and link under `root` by its path below it: a file by
// the sha256 of its bytes, a link by its target, never followed.
QMap<QString, QString> listing(const QString &root)
{
    QMap<QString, QString> all;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        const QFileInfo info = it.fileInfo();
        QFile f(p);
        all.insert(p.mid(root.size()),
                   info.isSymLink()              ? QStringLiteral("link to ") + info.symLinkTarget()
                   : info.isDir()                ? QStringLiteral("folder")
                   : f.open(QIODevice::ReadOnly) ? QString::fromLatin1(
                                                       QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                                           .toHex())
                                                 : QStringLiteral("unreadable"));
    }
    return all;
}

// A run stopped at each of its stages, or inside a step, then run again:
// the folder is never kept as whole unless the run wrote its INI file, the
// refusal names the files the record proves the stopped run made (and no
// other), and the way out leaves the folder, folders included, as it was
// before the run, but for what the user put there since; nothing outside
// the folder changes, whatever link or record edit points there.
TEST_F(InstallTest, AnInterruptedRunIsNeverKeptAndItsRerunNamesOnlyItsOwnFiles)
{
    using shell::InstallStage;
    // What the user does after the stop, before running again.
    // `inst` is the installation's folder, `outside` one outside it, both with a "/".
    using After = std::function<void(const QString &inst, const QString &outside)>;
    struct Case {
        const char *name;
        bool server;
        bool demo;
        InstallStage stage;
        After after = {};
        const char *kept = "";  // in what the way out keeps or refuses
        bool fresh = false;     // the installation folder is missing before the run
        const char *made = "";  // the stop comes once the run has made this path
        bool noReplaceRefused = false;  // the file system refuses a rename's no-replace flag
    };
    const auto replace = [](const char *file, const char *bytes) {
        return [file, bytes](const QString &inst, const QString &) {
            ASSERT_TRUE(QFile::remove(inst + QLatin1String(file)));
            QFile f(inst + QLatin1String(file));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
    };
    const auto put = [](const char *file, const char *bytes) {
        return [file, bytes](const QString &inst, const QString &) {
            QDir().mkpath(QFileInfo(inst + QLatin1String(file)).absolutePath());
            QFile f(inst + QLatin1String(file));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
    };
    // Another database written into the run's own file, as cp does: the
    // same file, the same inode and birth time.
    const auto copyOver = [this](const char *file) {
        return [this, file](const QString &inst, const QString &) {
            QFile backup(path("prog/language.mdb"));
            ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
            QFile f(inst + QLatin1String(file));
            ASSERT_TRUE(f.exists());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(backup.readAll());
        };
    };
    // Other bytes of the same size written into the file, and its times set
    // back, as touch -r does.
    const auto sameSizeAndTimes = [](const char *file) {
        return [file](const QString &inst, const QString &) {
            const QByteArray name = QFile::encodeName(inst + QLatin1String(file));
            struct stat before {};
            ASSERT_EQ(::stat(name.constData(), &before), 0);
            QFile f(inst + QLatin1String(file));
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            f.write(QByteArray(int(before.st_size), 'x'));
            f.close();
            const struct timespec times[2] = {before.st_atim, before.st_mtim};
            ASSERT_EQ(::utimensat(AT_FDCWD, name.constData(), times, 0), 0);
        };
    };
    const auto edit = [](const QByteArray &line) {
        return [line](const QString &inst, const QString &) {
            QFile f(shell::UnfinishedInstallRecord(inst));
            ASSERT_TRUE(f.open(QIODevice::Append));
            f.write(line);
        };
    };
    const Case cases[] = {
        {"files", false, false, InstallStage::Files},
        {"start database", false, false, InstallStage::StartDatabase},
        {"last step", false, false, InstallStage::LastStep},
        {"demo data database", false, true, InstallStage::DataDatabase},
        {"demo pictures copied", false, true, InstallStage::DemoFiles},
        {"demo samples written", false, true, InstallStage::Samples},
        {"demo last step", false, true, InstallStage::LastStep},
        {"server files", true, false, InstallStage::Files},
        {"server demo samples", true, true, InstallStage::Samples},
        {"server connection", true, true, InstallStage::Server},
        {"a folder the run made", false, true, InstallStage::DemoFiles, {}, "", true},
        {"stopped after its INI file was written", false, true, InstallStage::Ini},
        {"inside a copy, its file made and not filled", false, true, InstallStage::FileMade},
        {"inside the start database's step, its file made and not filled", false, false, InstallStage::FileMade},
        {"a database put in the folder since", false, true, InstallStage::StartDatabase,
         put("db/Meravo50.mdb", "Sicherung der Datenbank\n")},
        {"a sample put in the folder since", false, true, InstallStage::DataDatabase,
         put("beispiele/Desinfektionsmittel.txt", "eigene Liste\n")},
        {"a sample put over the run's own", false, true, InstallStage::Samples,
         replace("beispiele/Desinfektionsmittel.txt", "eigene Liste\n"), "another file"},
        {"a picture put over the run's own", false, true, InstallStage::DemoFiles,
         replace("symbole/SYM1.jpg", "Bild des Hauses\n"), "another file"},
        {"a recorded folder replaced by a link to one outside", false, true, InstallStage::DemoFiles,
         [](const QString &inst, const QString &outside) {
             ASSERT_TRUE(QDir(inst + QStringLiteral("symbole")).removeRecursively());
             ASSERT_TRUE(QFile::link(outside, inst + QStringLiteral("symbole")));
         },
         "passes through symbole"},
        {"a link put at a recorded file", false, true, InstallStage::DemoFiles,
         [](const QString &inst, const QString &outside) {
             ASSERT_TRUE(QFile::remove(inst + QStringLiteral("symbole/logo.gif")));
             ASSERT_TRUE(QFile::link(outside + QStringLiteral("logo.gif"), inst + QStringLiteral("symbole/logo.gif")));
         },
         "it is a link"},
        {"a record naming the user's file", false, false, InstallStage::StartDatabase,
         edit("Made900=file 1 2 - notizen.txt\n"), "notizen.txt: it is another file"},
        {"a record naming a path with ..", false, false, InstallStage::Files,
         edit("Made900=file 1 2 - db/../notizen.txt\nMade901=folder 1 2 - ../outside\n"), "db/../notizen.txt"},
        {"a record naming an absolute path", false, false, InstallStage::Files,
         [](const QString &inst, const QString &outside) {
             QFile f(shell::UnfinishedInstallRecord(inst));
             ASSERT_TRUE(f.open(QIODevice::Append));
             f.write("Made900=copy 1 2 - " + QFile::encodeName(outside + QStringLiteral("logo.gif")) + "\n");
         },
         "not a plain path"},
        {"a database copied over the run's own after the databases' step", false, true, InstallStage::DataDatabase,
         copyOver("db/Meravo.mdb"), "db/Meravo.mdb: it was changed since the run wrote it"},
        {"a database copied over the run's own at the last step", false, true, InstallStage::LastStep,
         copyOver("db/Meravo50.mdb"), "db/Meravo50.mdb: it was changed since the run wrote it"},
        {"a database copied to the run's own name inside the database's step", false, false,
         InstallStage::StartDatabase, put("db/Meravo.mdb", "Sicherung der Datenbank\n")},
        {"a picture written over in place with the same size and times", false, true, InstallStage::DemoFiles,
         sameSizeAndTimes("symbole/SYM1.jpg"), "symbole/SYM1.jpg: it was changed since the run wrote it"},
        {"a folder made, its line not yet written", false, true, InstallStage::Unrecorded, {}, "", false, "symbole"},
        {"a copy made, its line not yet written", false, true, InstallStage::Unrecorded, {}, "", false,
         "symbole/SYM1.jpg.unfinished"},
        {"a database made under the run's own name, its line not yet written", false, false,
         InstallStage::Unrecorded, {}, "", false, "db/Meravo.mdb.unfinished"},
        {"a sample folder made, its line not yet written", true, true, InstallStage::Unrecorded, {}, "", false,
         "beispiele"},
        {"a copy made, its line not yet written, and written since", false, true, InstallStage::Unrecorded,
         put("symbole/SYM1.jpg.unfinished", "Bild des Hauses\n"),
         "symbole/SYM1.jpg.unfinished: the run stopped while making it", false, "symbole/SYM1.jpg.unfinished"},
        {"a copy made empty, then written into by the user", false, true, InstallStage::FileMade,
         put("symbole/logo.gif.unfinished", "Logo des Hauses\n"),
         "symbole/logo.gif.unfinished: the run stopped before the record proved its content", false,
         "symbole/logo.gif.unfinished"},
        {"a copy's content written", false, true, InstallStage::CopyWritten, {}, "", false,
         "symbole/logo.gif.unfinished"},
        {"a copy's content written, then a file written at the copy's name", false, true, InstallStage::CopyWritten,
         put("symbole/logo.gif", "Logo des Hauses\n"), "", false, "symbole/logo.gif.unfinished"},
        {"a copy's mode set", false, true, InstallStage::CopyModeSet, {}, "", false, "symbole/logo.gif.unfinished"},
        {"a copy's mode set, then a file written at the copy's name", false, true, InstallStage::CopyModeSet,
         put("symbole/logo.gif", "Logo des Hauses\n"), "", false, "symbole/logo.gif.unfinished"},
        {"a database moved into place, its line not yet written", false, false, InstallStage::Moved, {}, "", false,
         "db/Meravo.mdb"},
        {"a copy moved into place, its line not yet written", false, true, InstallStage::Moved, {}, "", false,
         "symbole/logo.gif"},
        {"a copy moved into place, its line not yet written, and written over since", false, true,
         InstallStage::Moved, put("symbole/logo.gif", "Logo des Hauses\n"),
         "symbole/logo.gif: it was changed since the run wrote it", false, "symbole/logo.gif"},
        {"a database linked at its name, not yet unlinked at the run's own", false, false, InstallStage::Linked, {},
         "", false, "db/Meravo.mdb", true},
        {"a copy linked at its name, not yet unlinked at the run's own", false, true, InstallStage::Linked, {}, "",
         false, "symbole/logo.gif", true},
        {"a record cut short", false, true, InstallStage::DemoFiles,
         [](const QString &inst, const QString &outside) {
             QFile f(shell::UnfinishedInstallRecord(inst));
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             ASSERT_TRUE(f.resize(f.size() - 7));
         },
         "cut short"},
    };
    const auto install = [this](const Case &c, const std::function<void(shell::InstallStage)> &hook) {
        QString error;
        win::setNoReplaceRenameRefused(c.noReplaceRefused);
        shell::InstallOptions o = options(c.demo);
        o.stageReached = hook;
        if (!c.server)
            return QString::number(int(shell::Install(o, &error))) + QLatin1Char(' ') + error;
        shell::ServerInstallOptions s;
        s.base = o;
        s.dataSource = QStringLiteral("nirgends");
        s.database = QStringLiteral("meravo");
        s.user = QStringLiteral("meravo");
        s.serverPassword = QStringLiteral("Rolle-1");
        return QString::number(int(shell::InstallServer(s, &error))) + QLatin1Char(' ') + error;
    };
    const QString failed = QString::number(int(shell::InstallResult::Failed)) + QLatin1Char(' ');
    for (const Case &c : cases) {
        if (!testsupport::inCaseSlice(std::size_t(&c - cases)))
            continue;
        SCOPED_TRACE(c.name);
        // The hospital's own pictures, outside the installation.
        QDir(path("outside")).removeRecursively();
        QDir().mkpath(path("outside"));
        for (const char *picture : {"SYM1.jpg", "logo.gif"}) {
            QFile f(path("outside/") + QLatin1String(picture));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("Bild des Krankenhauses: ") + picture);
        }
        const QMap<QString, QString> outside = listing(path("outside"));
        folderWithOwnFile();
        if (c.fresh)
            QDir(installation()).removeRecursively();
        const QMap<QString, QString> first = listing(installation());

        const QByteArray child = runInChild(
            [&](const auto &hook) { return install(c, hook); },
            [&](InstallStage s) {
                return s == c.stage && (!*c.made || QFileInfo::exists(installation() + QLatin1Char('/') + c.made));
            });
        ASSERT_TRUE(child.isEmpty()) << child.toStdString();
        const QString record = shell::UnfinishedInstallRecord(installation());
        ASSERT_FALSE(record.isEmpty());
        // A server run's record holds the role's password.
        struct stat recordMode {};
        ASSERT_EQ(::stat(QFile::encodeName(record).constData(), &recordMode), 0);
        if (c.server)
            EXPECT_EQ(recordMode.st_mode & 0777, 0600u);
        const QMap<QString, QString> left = listing(installation());
        QStringList made;
        for (auto it = left.begin(); it != left.end(); ++it)
            if (!first.contains(it.key()) && it.value() != QLatin1String("folder") &&
                it.key() != QLatin1String("/Meravo.INI.unfinished"))
                made.append(it.key().mid(1));
        ASSERT_NE(left, first);

        if (c.after)
            c.after(installation() + QLatin1Char('/'), path("outside/"));
        const QMap<QString, QString> touched = listing(installation());
        // A copy or database that the run was filling under its own name,
        // not yet recorded as filled: nothing proves its bytes the run's,
        // so the way out keeps it as it keeps the user's files.
        QStringList unproven;
        {
            shell::RecordReading look;
            QString error;
            ASSERT_TRUE(shell::readRecord(installation(), record, false, look, &error)) << error.toStdString();
            for (const QString &k : look.kept)
                if (k.contains(QLatin1String(": the run stopped before the record proved its content")))
                    unproven.append(k.section(QStringLiteral(": "), 0, 0).mid(installation().size() + 1));
            // With a database, its log and shared-memory file that the run made.
            for (const QString &k : look.kept)
                for (const QString &file : QStringList(unproven))
                    if (k.contains(QStringLiteral(": it belongs to %1/%2, which is kept").arg(installation(), file)))
                        unproven.append(k.section(QStringLiteral(": "), 0, 0).mid(installation().size() + 1));
        }
        for (const QString &file : unproven) {
            EXPECT_TRUE(file.contains(QLatin1String(".unfinished"))) << file.toStdString();
            EXPECT_TRUE(left.contains(QLatin1Char('/') + file)) << file.toStdString();
        }
        // A copy stopped while being filled, as the run left it, holds its
        // source's bytes: its content proves it the run's.
        if ((c.stage == InstallStage::CopyWritten || c.stage == InstallStage::CopyModeSet) && !c.after)
            EXPECT_TRUE(unproven.isEmpty()) << unproven.join(QLatin1Char(' ')).toStdString();
        // What the user changed since the stop, with the folders that hold
        // it: the way out keeps all of it.
        QMap<QString, QString> expected = first;
        QStringList theirs;
        for (auto it = touched.begin(); it != touched.end(); ++it) {
            if ((left.value(it.key()) == it.value() && !unproven.contains(it.key().mid(1))) ||
                it.key() == QLatin1String("/Meravo.INI.unfinished"))
                continue;
            theirs.append(it.key().mid(1));
            for (QString at = it.key(); !at.isEmpty(); at = at.left(at.lastIndexOf(QLatin1Char('/'))))
                expected.insert(at, touched.value(at));
        }

        if (c.stage == InstallStage::Ini) {
            // That run had finished: the way out removes nothing, and a run
            // again keeps the installation, removes only the record and links
            // the installation for the user, who has no INI file of their own.
            QStringList removed, kept;
            QString error;
            EXPECT_FALSE(shell::RemoveUnfinishedInstall(installation(), &removed, &kept, &error));
            EXPECT_TRUE(removed.isEmpty()) << removed.join(QLatin1Char(' ')).toStdString();
            EXPECT_TRUE(error.contains(QLatin1String("meravo-install"))) << error.toStdString();
            EXPECT_EQ(listing(installation()), touched);
            const QString link = path("config/Meravo.INI");
            ASSERT_FALSE(QFileInfo(link).isSymLink() || QFileInfo::exists(link));
            const ToolRun again = runTool({installation()}, path("config"));
            EXPECT_TRUE(again.exited && again.status == 0) << again.err.toStdString();
            EXPECT_TRUE(again.out.startsWith(QStringLiteral("kept: ") + iniFile()) && again.out.contains(record))
                << again.out.toStdString();
            EXPECT_TRUE(again.out.contains(QStringLiteral("linked %1 to %2").arg(link, iniFile())))
                << again.out.toStdString();
            EXPECT_EQ(QFileInfo(link).symLinkTarget(), iniFile());
            // The check opens the databases as the program does, which may
            // leave their companions; every other byte stays.
            const auto withoutCompanions = [](QMap<QString, QString> files) {
                static const QRegularExpression companion(QStringLiteral("-(wal|shm)$"));
                files.removeIf([](const auto &f) { return companion.match(f.key()).hasMatch(); });
                return files;
            };
            QMap<QString, QString> whole = withoutCompanions(touched);
            whole.remove(QStringLiteral("/Meravo.INI.unfinished"));
            EXPECT_EQ(withoutCompanions(listing(installation())), whole);
            EXPECT_EQ(listing(path("outside")), outside);
            continue;
        }
        for (const bool server : {false, true}) {
            SCOPED_TRACE(server ? "run again on the server" : "run again");
            const QString again = install({c.name, server, c.demo, InstallStage::Files}, {});
            DBTOOLS::CloseDB();
            EXPECT_TRUE(again.startsWith(failed)) << again.toStdString();
            EXPECT_TRUE(again.contains(QLatin1String("interrupted"))) << again.toStdString();
            // The files it names as the run's are the run's and no other.
            const QStringList named = QRegularExpression(QStringLiteral("the folder holds (.*)\\. It is no installation"))
                                          .match(again)
                                          .captured(1)
                                          .split(QStringLiteral(", "));
            for (const QString &file : made) {
                const QString at = QLatin1Char('/') + file;
                EXPECT_EQ(named.contains(file), touched.value(at) == left.value(at) && !unproven.contains(file))
                    << file.toStdString() << " in: " << again.toStdString();
            }
            for (const QString &file : theirs)
                EXPECT_FALSE(named.contains(file)) << file.toStdString() << " in: " << again.toStdString();
            EXPECT_FALSE(named.contains(QLatin1String("notizen.txt"))) << again.toStdString();
            EXPECT_TRUE(again.contains(QLatin1String(c.kept))) << again.toStdString();
            EXPECT_EQ(listing(installation()), touched);
        }

        // The way out takes away exactly what the run made.
        QStringList removed, kept;
        QString error;
        ASSERT_TRUE(shell::RemoveUnfinishedInstall(installation(), &removed, &kept, &error)) << error.toStdString();
        // What is at a path the run had filled is named as kept.
        for (const QString &file : theirs)
            EXPECT_EQ(kept.join(QLatin1Char(' ')).contains(
                          QRegularExpression(QLatin1Char('/') + QRegularExpression::escape(file) + QStringLiteral("/?: "))),
                      left.contains(QLatin1Char('/') + file))
                << file.toStdString() << " in: " << kept.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(kept.join(QLatin1Char(' ')).contains(QLatin1String(c.kept)))
            << kept.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(listing(installation()), expected) << "removed: " << removed.join(QLatin1Char(' ')).toStdString()
                                                     << "; kept: " << kept.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(QFileInfo::exists(installation()), !c.fresh || !theirs.isEmpty());
        EXPECT_EQ(listing(path("outside")), outside);
        if (!c.server && theirs.isEmpty()) {
            EXPECT_EQ(shell::Install(options(c.demo), &error), shell::InstallResult::Made) << error.toStdString();
            DBTOOLS::CloseDB();
        }
        // A run again names each file kept under the run's own name, to be
        // removed once checked.
        if (!unproven.isEmpty()) {
            const QString again = install({c.name, false, c.demo, InstallStage::Files}, {});
            DBTOOLS::CloseDB();
            EXPECT_TRUE(again.startsWith(failed)) << again.toStdString();
            for (const QString &file : unproven)
                EXPECT_TRUE(again.contains(installation() + QLatin1Char('/') + file)) << again.toStdString();
            EXPECT_TRUE(again.contains(QLatin1String("once checked it may be removed"))) << again.toStdString();
            EXPECT_EQ(listing(installation()), expected);
        }
    }
}

// A file system that refuses a rename's no-replace flag (NFS): the run moves
// its files by a link and an unlink instead, and still never over a file put
// at a name meanwhile.
TEST_F(InstallTest, ARenameThatRefusesItsNoReplaceFlagIsMadeByALinkAndReplacesNothing)
{
    struct Case {
        const char *name;
        bool demo;
        const char *planted;  // put at its name once the run has made the file under its own ("" = none)
    };
    const Case cases[] = {
        {"a file install", false, ""},
        {"a demo install", true, ""},
        {"a database planted at its name", false, "db/Meravo.mdb"},
        {"a picture planted at its name", true, "symbole/logo.gif"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QMap<QString, QByteArray> before = folderWithOwnFile();
        const QString planted = installation() + QLatin1Char('/') + QLatin1String(c.planted);
        shell::InstallOptions o = options(c.demo);
        o.stageReached = [&](shell::InstallStage stage) {
            if (*c.planted && stage == shell::InstallStage::FileMade &&
                QFileInfo::exists(shell::InstallUndo::makingName(planted)) && !QFileInfo::exists(planted)) {
                QFile f(planted);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write("Sicherung\n");
            }
        };
        win::setNoReplaceRenameRefused(true);
        QString error;
        const shell::InstallResult result = shell::Install(o, &error);
        win::setNoReplaceRenameRefused(false);
        DBTOOLS::CloseDB();
        const QMap<QString, QByteArray> after = testsupport::folderContents(installation());
        if (!*c.planted) {
            EXPECT_EQ(result, shell::InstallResult::Made) << error.toStdString();
            EXPECT_TRUE(after.contains(QStringLiteral("/db/Meravo.mdb")));
            EXPECT_EQ(after.value(QStringLiteral("/notizen.txt")), before.value(QStringLiteral("/notizen.txt")));
            for (const QString &name : after.keys())
                EXPECT_FALSE(name.endsWith(QLatin1String(".unfinished"))) << name.toStdString();
            continue;
        }
        EXPECT_EQ(result, shell::InstallResult::Failed);
        EXPECT_TRUE(error.contains(QStringLiteral("%1 exists already; it is left as it is").arg(planted)))
            << error.toStdString();
        QMap<QString, QByteArray> expected = before;
        expected.insert(QLatin1Char('/') + QLatin1String(c.planted), "Sicherung\n");
        for (QString at = QFileInfo(QLatin1String(c.planted)).path(); at != QLatin1String(".");
             at = QFileInfo(at).path())
            expected.insert(QLatin1Char('/') + at, "<dir>");
        EXPECT_EQ(after, expected);
    }
}

// A full disk: a database whose log cannot be moved into it when it is
// closed, and a last step whose opening of a new database cannot write
// beside it. The run fails with the engine's reason, and the folder is as
// it was before the run.
TEST_F(InstallTest, AFullDiskFailsTheRunWithItsReasonAndLeavesTheFolderAsItWas)
{
    using shell::InstallStage;
    struct Case {
        const char *name;
        bool demo;
        InstallStage stage;
        const char *database;  // whose file may no longer grow from that stage on ("" = none)
        const char *says;
        rlim_t limit = 0;      // without a database: how far any file may grow from that stage on
        const char *syncFails = "";  // instead: the file whose sync fails from that stage on
    };
    const Case cases[] = {
        {"the start database's close", false, InstallStage::StartDatabase, "db/Meravo.mdb.unfinished",
         "was not written whole"},
        {"the sample database's close", true, InstallStage::Samples, "beispiele/daten/Hersteller.mdb.unfinished",
         "was not written whole"},
        {"the last step's open", true, InstallStage::LastStep, "", "does not open as the program opens it"},
        {"the demo data's commit", true, InstallStage::StartDatabase, "db/Meravo.mdb.unfinished-wal",
         "the demo data could not be stored: "},
        // The INI file is cut within its text, which its writer holds back
        // until the end.
        {"the INI file's write", true, InstallStage::BeforeIni, "", "Meravo.INI cannot be written: File too large", 200},
        // A share that tells its write error only at the sync.
        {"the INI file's sync", true, InstallStage::BeforeIni, "", "Meravo.INI cannot be written: Input/output error",
         0, "/Meravo.INI"},
        {"the empty database's sync", false, InstallStage::Files, "",
         "db/Meravo.mdb.unfinished cannot be written: Input/output error", 0, "/db/Meravo.mdb.unfinished"},
        {"a copy's sync", true, InstallStage::Files, "",
         "symbole/logo.gif cannot be written: Input/output error", 0, "/symbole/logo.gif.unfinished"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QMap<QString, QByteArray> before = folderWithOwnFile();
        ASSERT_TRUE(before.contains(QStringLiteral("/notizen.txt")));
        const QByteArray report = runInChild(
            [&](const auto &hook) {
                shell::InstallOptions o = options(c.demo);
                o.stageReached = hook;
                QString error;
                const shell::InstallResult result = shell::Install(o, &error);
                return QString::number(int(result)) + QLatin1Char(' ') + error;
            },
            [&](InstallStage stage) {
                if (stage == c.stage && *c.syncFails) {
                    const QString fails = QLatin1String(c.syncFails);
                    win::setSyncFailure([fails](const QString &file) { return file.endsWith(fails) ? EIO : 0; });
                } else if (stage == c.stage) {
                    // From here no file grows past its size: a disk that is full.
                    const QString file = path("inst/") + QLatin1String(c.database);
                    const rlim_t size = QLatin1String(c.database).isEmpty() ? c.limit : rlim_t(QFileInfo(file).size());
                    const struct rlimit limit = {size, size};
                    ::setrlimit(RLIMIT_FSIZE, &limit);
                }
                return false;
            });
        const QString said = QString::fromUtf8(report);
        EXPECT_TRUE(said.startsWith(QStringLiteral("ran to its end: %1 ").arg(int(shell::InstallResult::Failed))))
            << said.toStdString();
        EXPECT_TRUE(said.contains(QLatin1String(c.says))) << said.toStdString();
        // A reason without the time of the error list, on one line.
        EXPECT_FALSE(said.contains(QRegularExpression(QStringLiteral("\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d|[\\r\\n]"))))
            << said.toStdString();
        const QRegularExpressionMatch reason = QRegularExpression(QStringLiteral(":\\s*(\\S[^:]*)$")).match(said);
        EXPECT_TRUE(reason.hasMatch()) << said.toStdString();
        EXPECT_EQ(testsupport::folderContents(installation()), before);
    }
}

// Failures that end in the engine's or the system's reason: a table the
// engine does not make, and folders the system does not make.
TEST_F(InstallTest, AFailureEndsInTheReasonOfTheEngineOrTheSystem)
{
    install(false);
    const auto inTheWay = [this](const char *file) {
        QDir(installation()).removeRecursively();
        QDir().mkpath(installation());
        QFile f(path("inst/") + QLatin1String(file));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("eigene Datei\n");
    };
    const auto run = [this](bool demo) {
        QString error;
        EXPECT_EQ(shell::Install(options(demo), &error), shell::InstallResult::Failed);
        DBTOOLS::CloseDB();
        return error;
    };
    struct Case {
        const char *name;
        std::function<QString()> force;
        std::function<QString()> failed;  // what the message says failed
    };
    const Case cases[] = {
        {"a table whose column defaults the engine cannot set",
         [] {
             // The engine rebuilds the table beside a view of the name it
             // builds in, which it cannot drop as a table.
             QString why;
             DataSchema::Description description;
             EXPECT_TRUE(DataSchema::Load(DataSchema::DefaultFile(), description, why)) << why.toStdString();
             auto d = db::engine().workspace(0)->createDatabase(QDir::current().filePath("Voll.mdb"));
             EXPECT_TRUE(d && d->execute(QStringLiteral("CREATE VIEW \"MV_PLANRELA$rebuild\" AS SELECT 1 AS X"),
                                         db::dbSQLPassThrough));
             DBTOOLS::SetCurrentDB(std::move(d));
             DataSchema::NewDatabase data;
             data.kind = DataSchema::Kind::Data;
             EXPECT_FALSE(DataSchema::CreateSchema(description, data, true));
             DBTOOLS::CloseDB();
             return DataSchema::LastError();
         },
         [] { return QStringLiteral("table MV_PLANRELA (210) was not created"); }},
        {"a file where the database folder belongs",
         [&] {
             inTheWay("db");
             return run(false);
         },
         [this] { return path("inst/db cannot be made"); }},
        {"a file where the samples folder belongs",
         [&] {
             inTheWay("beispiele");
             return run(true);
         },
         [this] { return path("inst/beispiele/daten cannot be made"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString error = c.force();
        EXPECT_TRUE(error.startsWith(c.failed() + QStringLiteral(": "))) << error.toStdString();
        // The reason itself ends the message: not empty, and no time or
        // statement after it.
        const QString reason = error.mid(c.failed().size() + 2);
        EXPECT_FALSE(reason.trimmed().isEmpty()) << error.toStdString();
        EXPECT_FALSE(reason.contains(QLatin1Char('\r')) || reason.contains(QLatin1Char('\n'))) << error.toStdString();
    }
}

// meravo-install with `args` on a terminal of its own, with no password in
// its environment and `config` as its Windows folder; the terminal's side
// of the test goes to `terminal`.
pid_t startOnTerminal(const QStringList &args, const QString &config, int &terminal)
{
    QByteArray home = "XDG_CONFIG_HOME=" + QFile::encodeName(config);
    return testsupport::startOnTerminal(
        QByteArrayLiteral(MERAVO_INSTALL_PROGRAM), args,
        [&home] {
            for (const char *name : {"MERAVO_SUPERVISOR_PASSWORD", "MERAVO_SERVER_PASSWORD"})
                ::unsetenv(name);
            ::putenv(home.data());
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        },
        terminal);
}

using testsupport::readTerminal;

// A folder that meravo-install refuses is refused before any password is
// asked: on a terminal, no prompt comes before the folder's reason.
TEST_F(InstallTest, AFolderThatIsRefusedIsRefusedBeforeAPasswordIsAsked)
{
    struct Case {
        const char *name;
        std::function<void()> folder;
        bool server;
        const char *says;
    };
    const Case cases[] = {
        {"an INI file linked to one that is gone",
         [this] { ASSERT_TRUE(QFile::link(path("gone/Meravo.INI"), path("inst/Meravo.INI"))); }, false,
         "does not exist"},
        {"a server installation's INI file linked to one that is gone",
         [this] { ASSERT_TRUE(QFile::link(path("gone/Meravo.INI"), path("inst/Meravo.INI"))); }, true,
         "holds no database file, only Meravo.INI, notizen.txt,"},
        {"a database of an installation without its INI file",
         [this] {
             QDir().mkpath(path("inst/db"));
             QFile f(path("inst/db/Meravo.mdb"));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("Datenbank\n");
         },
         false, "holds no Meravo.INI but files"},
        {"a server installation's folder that an interrupted run left",
         [this] {
             QFile f(path("inst/Meravo.INI.unfinished"));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("[SQL Server]\nServertype=MSSERVER\n[Unfinished install]\n");
         },
         true, "interrupted"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        folderWithOwnFile();
        c.folder();
        const QMap<QString, QByteArray> held = testsupport::folderContents(installation());
        QStringList args{installation()};
        if (c.server)
            args << QStringLiteral("--server") << QStringLiteral("nirgends") << QStringLiteral("--database")
                 << QStringLiteral("meravo") << QStringLiteral("--user") << QStringLiteral("meravo");
        int terminal = -1;
        const pid_t child = startOnTerminal(args, path("config"), terminal);
        ASSERT_GE(child, 0);
        // Every prompt of the tool names a password: one shown is ended.
        const QByteArray shown = readTerminal(terminal, "assword");
        if (shown.contains("assword"))
            ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::close(terminal);
        EXPECT_FALSE(shown.contains("assword")) << shown.toStdString();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << shown.toStdString();
        EXPECT_TRUE(shown.contains(c.says)) << shown.toStdString();
        EXPECT_EQ(testsupport::folderContents(installation()), held);
    }
}

// Ctrl+C, Ctrl+\\, a kill or a closed terminal at meravo-install's password
// prompt on a terminal: the terminal has its echo back, and the run ends by
// that signal, having written nothing.
TEST_F(InstallTest, AStopAtAPasswordPromptGivesTheTerminalBack)
{
    for (const int stop : {SIGINT, SIGTERM, SIGQUIT, SIGHUP}) {
        SCOPED_TRACE(strsignal(stop));
        QDir(installation()).removeRecursively();
        int terminal = -1;
        const pid_t child = startOnTerminal({installation()}, path("config"), terminal);
        ASSERT_GE(child, 0);
        // Waits for the prompt itself, however long the start takes.
        const QByteArray shown = readTerminal(terminal, "SUPERVISOR's first password: ");
        ASSERT_TRUE(shown.contains("SUPERVISOR's first password: ")) << shown.toStdString();
        termios mode{};
        ASSERT_EQ(::tcgetattr(terminal, &mode), 0);
        EXPECT_EQ(mode.c_lflag & ECHO, tcflag_t(0));
        ::kill(child, stop);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == stop) << status;
        ASSERT_EQ(::tcgetattr(terminal, &mode), 0);
        EXPECT_NE(mode.c_lflag & ECHO, tcflag_t(0));
        ::close(terminal);
        EXPECT_FALSE(QFileInfo::exists(installation()));
    }
}

// Under a file-size limit (ulimit -f) a write past it fails as on a full
// disk: meravo-install is not ended by the limit's signal but fails the run
// with the reason, and the run is undone.
TEST_F(InstallTest, AWritePastTheFileSizeLimitFailsTheRunWithItsReason)
{
    const QMap<QString, QByteArray> before = folderWithOwnFile();
    const ToolRun run = runTool({installation(), QStringLiteral("--demo")}, path("config"), QStringLiteral("Anfang-12"), [] {
        // As a shell's ulimit leaves it: the signal at its default.
        std::signal(SIGXFSZ, SIG_DFL);
        const struct rlimit limit = {64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_TRUE(run.exited) << "ended by a signal: " << run.status;
    EXPECT_EQ(run.status, 1) << run.err.toStdString();
    const QRegularExpressionMatch reason =
        QRegularExpression(QStringLiteral("^meravo-install: .*:\\s*(\\S[^:\n]*)\n$")).match(run.err);
    EXPECT_TRUE(reason.hasMatch()) << run.err.toStdString();
    EXPECT_FALSE(run.out.contains(QLatin1String("installed"))) << run.out.toStdString();
    EXPECT_EQ(testsupport::folderContents(installation()), before);
}

// A server installation on a data source that no odbc.ini holds says so,
// and which files it looked in.
TEST_F(InstallTest, AnUnknownDataSourceIsSaidToBeMissingFromTheFilesLookedIn)
{
    QDir().mkpath(path("odbc"));
    QFile user(path("odbc/user.ini"));
    ASSERT_TRUE(user.open(QIODevice::WriteOnly));
    user.write("[KELVOR]\nDriver=PostgreSQL Unicode\nDatabase=meravo\nUsername=meravo\n");
    user.close();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ODBCINI"), path("odbc/user.ini"));
    env.insert(QStringLiteral("ODBCSYSINI"), path("odbc"));
    env.insert(QStringLiteral("MERAVO_SERVER_PASSWORD"), QStringLiteral("Rolle-1"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(MERAVO_INSTALL_PROGRAM), {installation(), QStringLiteral("--server"), QStringLiteral("nirgends")});
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
    for (const QString &named :
         {QStringLiteral("no data source nirgends was found"), path("odbc/user.ini"), path("odbc/odbc.ini")})
        EXPECT_TRUE(err.contains(named)) << named.toStdString() << " in: " << err.toStdString();
    EXPECT_FALSE(err.contains(QLatin1String("names no"))) << err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(installation()));
}

}  // namespace

// meravo-install makes every database in the journal of the installation's
// file system: on a share the rollback journal, which works there, and on a
// local file system the write-ahead log. The kind comes through the test
// seam that the tool inherits.
TEST_F(InstallTest, TheDemoInstallationMakesEveryDatabaseInTheJournalOfItsFileSystem)
{
    struct Case {
        const char *kind;
        QByteArray header;  // bytes 18 and 19 of each database file
    };
    for (const Case &c : {Case{"network", "\1\1"}, Case{"local", "\2\2"}}) {
        SCOPED_TRACE(c.kind);
        const testsupport::FileSystemIs kind(c.kind);
        const QString folder = path("inst-") + QLatin1String(c.kind);
        const ToolRun run = runTool({folder, QStringLiteral("--demo")}, path("config-") + QLatin1String(c.kind),
                                    QStringLiteral("Anfang-12"));
        ASSERT_TRUE(run.exited);
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        QStringList databases;
        QDirIterator it(folder, {QStringLiteral("*.mdb*")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            databases << it.next();
        EXPECT_TRUE(databases.contains(folder + QStringLiteral("/db/Meravo.mdb"))) << databases.join(' ').toStdString();
        EXPECT_TRUE(databases.contains(folder + QStringLiteral("/db/Meravo50.mdb"))) << databases.join(' ').toStdString();
        for (const QString &file : databases) {
            EXPECT_TRUE(file.endsWith(QLatin1String(".mdb"))) << "no journal or log is left: " << file.toStdString();
            EXPECT_EQ(testsupport::journalHeaderOf(file), c.header) << file.toStdString();
        }
    }
}
