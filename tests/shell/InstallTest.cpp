#include "tests/shell/ShellFixture.h"

#include <QFileInfo>
#include <functional>

#include "platform/db/Engine.h"
#include "shell/Passwords.h"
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
