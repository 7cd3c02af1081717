#include "tests/shell/ShellFixture.h"

#include <QTest>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "framework/GAUGE.h"
#include "framework/Gauger.h"
#include "framework/StartDatabase.h"
#include "platform/db/Compact.h"
#include "platform/db/Engine.h"
#include "platform/db/FileSystemKind.h"
#include "platform/db/SqliteBackend.h"
#include "platform/win/Paths.h"
#include "shell/DataInitializeStart.h"
#include "shell/MainMenu.h"
#include "shell/MeravoBASUpgrade.h"
#include "shell/Passwords.h"
#include "util/ProjektDefaultsCLS.h"
#include "platform/db/ReasonKinds.h"
#include "util/SystemReason.h"
#include "util/VBToolsProtocol.h"
#include "tests/shell/holder/DatabaseHolder.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/FileSystemKindSeam.h"
#include "tests/support/Unwritable.h"

namespace {

using framework::MenuArray;

// Runs statements on a database file through a connection of its own.
void execOn(const QString &file, const QStringList &statements)
{
    auto d = db::engine().workspace(0)->openDatabase(file);
    ASSERT_TRUE(d) << db::engine().errors().description().toStdString();
    for (const QString &s : statements)
        ASSERT_TRUE(d->execute(s)) << s.toStdString() << ": " << d->errors().description().toStdString();
}

QVariant valueOn(const QString &file, const QString &select)
{
    auto d = db::engine().workspace(0)->openDatabase(file);
    if (!d)
        return QVariant();
    auto rs = d->openRecordset(select, db::dbOpenSnapshot);
    if (!rs || rs->eof())
        return QVariant();
    return rs->value(0).toString();
}

// Answers each box through `answer` and keeps its text and style.
struct Answering : ui::MessageService {
    std::function<int()> answer;
    QList<QPair<QString, int>> shown;
    int show(const QString &text, const QString &, int style) override
    {
        shown.append({text, style});
        return answer();
    }
};

class StartupTest : public ShellFixture {
protected:
    QString startDb() const { return dbFolder() + QStringLiteral("Meravo.mdb"); }
    void loginAsSupervisor()
    {
        whenLoginDialog([](Login &login) { typeLogin(login, QStringLiteral("SUPERVISOR"), QStringLiteral("quorta")); });
    }
    // A start that logs in as SUPERVISOR, each box answered by `boxes`.
    bool startAnswering(ui::MessageService &boxes)
    {
        ui::MessageService::install(&boxes);
        resetProgramState();
        testsupport::resetServices();
        loginAsSupervisor();
        const bool ran = runMain();
        ui::MessageService::install(&testsupport::messages());
        return ran;
    }
};

TEST_F(StartupTest, TheDemoStartsToTheLoginAndThenToTheMainWindowOfTheSampleClinic)
{
    install(true);
    loginAsSupervisor();
    ASSERT_TRUE(runMain());
    EXPECT_FALSE(testsupport::exitRequests().requested());
    EXPECT_EQ(window.loads, 1);
    EXPECT_EQ(window.shows, 1);
    EXPECT_EQ(window.caption(), QString(QChar(174)) + QStringLiteral("  Meravo  Hygieneplanung   ( Klinikum Lindenhain )"));
    EXPECT_EQ(window.statusPanel(4), QStringLiteral("Meravo50.mdb"));
    EXPECT_EQ(window.statusPanel(3), QStringLiteral("SUPERVISOR"));
    EXPECT_EQ(shell::AktuelleDatenbank(), QStringLiteral("Meravo50.mdb"));
    EXPECT_EQ(User::UserDaten().Name, QStringLiteral("SUPERVISOR"));
    for (qint16 c : {VBTools::GVSupervisor, VBTools::GVBearbeiten, VBTools::GVLayout, VBTools::GVBearbeitenKopie})
        EXPECT_TRUE(VBTools::GetGlobalValue(c).toBool()) << c;
    EXPECT_EQ(VBTools::GetGlobalValue(VBTools::GVLoeschAbfrage).toLong(), 1);
    EXPECT_EQ(VBTools::GetGlobalValue(VBTools::GVProduktID).toLong(), 30);
    EXPECT_FALSE(window.isTopMenuVisible(600));
    EXPECT_FALSE(window.isMenuItemVisible(MenuArray::Extras, 70));
    EXPECT_TRUE(window.isMenuItemVisible(MenuArray::Datei, 85));
    EXPECT_EQ(iniValue("Environment", "LastUser"), QStringLiteral("SUPERVISOR"));
    // The imprint table takes the clinic record's positions, one set for
    // each page kind.
    EXPECT_EQ(print.inits, 1);
    for (int kind = 0; kind < framework::ImprintKinds; ++kind)
        EXPECT_EQ(print.Imprint(kind).x, 175) << kind;
    EXPECT_TRUE(GLOBAL::ProjektDefaults().UserCanModify);
    // The demo's data database is the current one, shared.
    ASSERT_NE(DBTOOLS::CurrentDB(), nullptr);
    EXPECT_FALSE(DBTOOLS::CurrentDB()->exclusive());
    {
        const DBTOOLS::RowCount rows = DBTOOLS::CountRecords(203, vb::Variant());
        EXPECT_TRUE(rows.known() && rows.value() > 0);
    }
}

// The catalogue forms reach the start database through the framework seam
// that start-up installs: the clinic record, and the switch there and back.
TEST_F(StartupTest, StartUpOffersTheStartDatabaseToTheCatalogueForms)
{
    install(true);
    loginAsSupervisor();
    ASSERT_TRUE(runMain());
    framework::StartDatabase *start = framework::StartDatabase::instance();
    ASSERT_NE(start, nullptr);
    QHash<QString, QString> clinic = start->KlinikDaten();
    EXPECT_EQ(clinic.value(QStringLiteral("BEZEICH")).trimmed(), QStringLiteral("Klinikum Lindenhain"));
    EXPECT_EQ(clinic.value(QStringLiteral("RECID")).toInt(), shell::KlinikDaten().RECID);
    // The other layers read the clinic record's schema version through the shell services.
    EXPECT_GT(shell::KlinikDaten().DBVERSION, 0);
    EXPECT_EQ(util::ShellServices::instance().clinicField(QStringLiteral("DBVERSION")).toInt(),
              shell::KlinikDaten().DBVERSION);
    EXPECT_EQ(start->KlinikTyp(), 1);
    EXPECT_EQ(start->AktuelleDatenbank(), QStringLiteral("Meravo50.mdb"));

    ASSERT_TRUE(start->OpenStartDatabaseExclusive());
    ASSERT_NE(DBTOOLS::CurrentDB(), nullptr);
    EXPECT_TRUE(DBTOOLS::CurrentDB()->exclusive());
    ASSERT_TRUE(DBTOOLS::ExecSQL(QStringLiteral("UPDATE MV_KLINIKDATEN SET KL_ORT = 'Neustadt'"), 0, false, true));
    ASSERT_TRUE(start->CheckStartDB(true));
    EXPECT_EQ(start->KlinikDaten().value(QStringLiteral("ORT")).trimmed(), QStringLiteral("Neustadt"));
    // The code goes trimmed through the program; the address form's save
    // compares with it as stored.
    ASSERT_TRUE(DBTOOLS::ExecSQL(QStringLiteral("UPDATE MV_KLINIKDATEN SET KL_CODE = '4711 '"), 0, false, true));
    ASSERT_TRUE(start->CheckStartDB(true));
    EXPECT_EQ(shell::KlinikDaten().CODE, QStringLiteral("4711"));
    EXPECT_EQ(start->KlinikDaten().value(QStringLiteral("CODE")), QStringLiteral("4711"));
    EXPECT_EQ(start->KlinikDaten().value(QStringLiteral("CODE_AS_STORED")), QStringLiteral("4711 "));
    start->SetKlinikTyp(2);
    EXPECT_EQ(shell::KlinikTyp(), 2);

    ASSERT_TRUE(start->ReopenDataDatabase());
    EXPECT_FALSE(DBTOOLS::CurrentDB()->exclusive());
    // Back on the demo's data database, which holds the sample catalogues.
    {
        const DBTOOLS::RowCount rows = DBTOOLS::CountRecords(203, vb::Variant());
        EXPECT_TRUE(rows.known() && rows.value() > 0);
    }
    EXPECT_EQ(testsupport::messages().shown().size(), 0);
}

TEST_F(StartupTest, WrongPasswordsCountAndTheThirdEndsTheProgram)
{
    install();
    whenLoginDialog([](Login &login) {
        typeLogin(login, QStringLiteral("SUPERVISOR"), QStringLiteral("falsch"));
        EXPECT_EQ(login.failedTries(), 1);
        EXPECT_TRUE(login.Password->text().isEmpty());
        typeLogin(login, QStringLiteral("NIEMAND"), QStringLiteral("QUORTA"));
        typeLogin(login, QStringLiteral("SUPERVISOR"), QString());
    });
    EXPECT_FALSE(runMain());
    EXPECT_TRUE(testsupport::exitRequests().requested());
    EXPECT_TRUE(shownMessage(6030));
    EXPECT_TRUE(shownMessage(15));
    EXPECT_EQ(window.shows, 0);
}

TEST_F(StartupTest, CancelInTheLoginUnloadsTheMainWindowAndEnds)
{
    install();
    whenLoginDialog([](Login &login) { login.BMAbbruch->click(); });
    EXPECT_FALSE(runMain());
    EXPECT_EQ(window.unloads, 1);
    EXPECT_TRUE(testsupport::exitRequests().requested());
}

TEST_F(StartupTest, TheLoginDispatch)
{
    struct Case {
        const char *name;
        bool standardUser;
        bool ctrl;
        const char *extra;
        bool dialog;
    };
    const Case cases[] = {
        {"no standard user", false, false, "", true},
        {"standard user", true, false, "", false},
        {"standard user, Ctrl held", true, true, "", true},
        {"standard user, developer mode", true, false, " .VB=1", true},
        {"developer tag other than 1", true, false, " .VB=2", false},
    };
    install();
    execOn(startDb(), {QStringLiteral("UPDATE MV_USER SET USR_MENU = '0'")});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetProgramState();
        testsupport::resetServices();
        setIni("Environment", "LastUser", QString());
        execOn(startDb(), {QStringLiteral("UPDATE MV_USER SET USR_MENU = '%1'").arg(c.standardUser ? 1 : 0)});
        keys.held.clear();
        if (c.ctrl)
            keys.held.insert(Qt::Key_Control);
        bool dialogCame = false;
        if (c.dialog)
            whenLoginDialog([&dialogCame](Login &login) {
                dialogCame = true;
                typeLogin(login, QStringLiteral("SUPERVISOR"), QStringLiteral("QUORTA"));
            });
        ASSERT_TRUE(runMain(QLatin1String(c.extra)));
        EXPECT_EQ(dialogCame, c.dialog);
        EXPECT_EQ(User::UserDaten().Name, QStringLiteral("SUPERVISOR"));
        EXPECT_EQ(iniValue("Environment", "LastUser"), QStringLiteral("SUPERVISOR"));
        EXPECT_EQ(shell::Entwicklermodus(), QLatin1String(c.extra) == QLatin1String(" .VB=1"));
    }
}

TEST_F(StartupTest, MenusFollowTheUsersRights)
{
    install();
    const QString rights = QStringLiteral("[BERECHTIGUNG]\r\nSUPERVISOR=0\r\nLAYOUT=0\r\nBEARBEITEN=0\r\n");
    execOn(startDb(), {QStringLiteral("INSERT INTO MV_USER (USR_NAME, USR_PASSWORD, USR_MENU, USR_SETTING) "
                                      "VALUES ('LESER', '%1', '0', '%2')")
                           .arg(Passwords::Hash(QStringLiteral("lesen")), rights)});
    whenLoginDialog([](Login &login) { typeLogin(login, QStringLiteral("LESER"), QStringLiteral("LESEN")); });
    ASSERT_TRUE(runMain());
    for (int item : {35, 40, 45, 47, 48, 50, 60})
        EXPECT_FALSE(window.isMenuItemVisible(MenuArray::Bearbeiten, item)) << item;
    EXPECT_TRUE(window.isMenuItemVisible(MenuArray::Bearbeiten, 46));
    for (int item : {5, 20, 25, 30})
        EXPECT_FALSE(window.isMenuItemVisible(MenuArray::Extras, item)) << item;
    for (int item : {79, 80, 84, 85})
        EXPECT_FALSE(window.isMenuItemVisible(MenuArray::Datei, item)) << item;
    for (int button = 8; button <= 12; ++button)
        EXPECT_FALSE(window.isToolbarButtonVisible(button)) << button;
    EXPECT_TRUE(window.isToolbarButtonVisible(7));
    EXPECT_FALSE(VBTools::GetGlobalValue(VBTools::GVSupervisor).toBool());
}

TEST_F(StartupTest, ALoginThroughTheUsersLinkedIniKeepsTheLinkAndWritesTheInstallationsIni)
{
    install(true);
    const QString link = path("config/Meravo.INI");
    EXPECT_TRUE(shell::LinkUserIni(iniFile(), path("config")).startsWith(QLatin1String("linked"))) << "first link";
    ASSERT_TRUE(QFileInfo(link).isSymLink());
    // Plain start: the search finds the link.
    loginAsSupervisor();
    ASSERT_TRUE(MeravoBAS::Main(QString())) << shownTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(DataInitialize::GetIniDatei(), QStringLiteral("Meravo.INI"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), iniFile());
    EXPECT_EQ(iniValue("Environment", "LastUser"), QStringLiteral("SUPERVISOR"));

    // A file or link of that name, in any letter case, stays as it is.
    const QString other = path("other/Meravo.INI");
    EXPECT_TRUE(shell::LinkUserIni(other, path("config")).contains(QLatin1String("left as it is")));
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), iniFile());
    QFile::remove(link);
    QFile lower(path("config/meravo.ini"));
    ASSERT_TRUE(lower.open(QIODevice::WriteOnly));
    lower.close();
    EXPECT_TRUE(shell::LinkUserIni(other, path("config")).contains(QLatin1String("left as it is")));
    EXPECT_FALSE(QFileInfo(link).isSymLink());
}

// What is in the user's Meravo.INI place when an installation is linked, what
// the line then says, and that the command it gives does what it says.
TEST_F(StartupTest, TheUsersIniPlaceIsLinkedOnlyWhereNothingWholeIsThere)
{
    const QString config = path("config");
    const QString place = path("config/Meravo.INI");
    const QString other = path("other/Meravo.INI");
    const QString gone = path("gone disk/Meravo.INI");  // a blank: the command must quote it
    QDir().mkpath(path("inst"));
    QDir().mkpath(path("other"));
    for (const QString &f : {iniFile(), other}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(f.toUtf8());
    }
    struct Case {
        const char *name;
        std::function<void()> before;
        QStringList says;
        QString linkedAfter;      // the place's link target after the run; "" = no link
        const char *command;      // the start of the command the line gives, run after the check
        QString linkedAfterThat;  // the place's link target after the command
    };
    const Case cases[] = {
        {"a link whose installation is gone", [&] { QFile::link(gone, place); },
         {QStringLiteral("replaced the link ") + place, gone, iniFile()}, iniFile(), "ln -sf ", gone},
        {"a link to another installation", [&] { QFile::link(other, place); },
         {QStringLiteral("left as it is"), QStringLiteral("points to ") + other}, other, "ln -s --backup", iniFile()},
        {"the INI file of another installation", [&] { QFile::copy(other, place); },
         {QStringLiteral("left as it is"), QStringLiteral("an installation of its own")}, QString(), "ln -s --backup",
         iniFile()},
        {"a link to this installation", [&] { QFile::link(iniFile(), place); },
         {QStringLiteral("links this installation already")}, iniFile(), nullptr, iniFile()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(config).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(config));
        c.before();
        const QString line = shell::LinkUserIni(iniFile(), config);
        for (const QString &said : c.says)
            EXPECT_TRUE(line.contains(said)) << said.toStdString() << ": " << line.toStdString();
        EXPECT_EQ(QFileInfo(place).symLinkTarget(), c.linkedAfter) << line.toStdString();
        if (!c.command)
            continue;
        const qsizetype at = line.indexOf(QLatin1String(c.command));
        ASSERT_GE(at, 0) << line.toStdString();
        const QString command = line.mid(at).section(QStringLiteral("; or start"), 0, 0);
        QProcess sh;
        sh.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
        ASSERT_TRUE(sh.waitForFinished(60000));
        EXPECT_EQ(sh.exitCode(), 0) << command.toStdString() << ": " << sh.readAllStandardError().toStdString();
        EXPECT_EQ(QFileInfo(place).symLinkTarget(), c.linkedAfterThat) << command.toStdString();
        // Whatever stood there before is kept.
        if (QLatin1String(c.name) == QLatin1String("the INI file of another installation")) {
            QFile kept(place + QStringLiteral(".~1~"));
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), other.toUtf8());
        }
    }
}

// A link left by an installation that is gone is named, with its target, by
// the message that no INI file was found.
TEST_F(StartupTest, TheIniNotFoundMessageNamesALinkWhoseTargetIsGone)
{
    const QString gone = path("gone/Meravo.INI");
    ASSERT_TRUE(QDir().mkpath(path("config")));
    ASSERT_TRUE(QFile::link(gone, path("config/Meravo.INI")));
    resetProgramState();
    testsupport::resetServices();
    EXPECT_FALSE(MeravoBAS::Main(QString()));
    const QString shown = shownTexts().value(0);
    EXPECT_TRUE(shown.contains(QStringLiteral(" nicht gefunden"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(path("config/Meravo.INI") + QStringLiteral(" verweist auf ") + gone))
        << shown.toStdString();
}

TEST_F(StartupTest, TheIniFileSearch)
{
    struct Case {
        const char *name;
        QStringList files;  // relative to the sandbox
        QString expected;   // "" = the bare name only
        bool found;
    };
    const Case cases[] = {
        {"Windows folder first", {"config/Meravo.INI", "prog/Meravo.INI"}, "Meravo.INI", true},
        {"program folder", {"prog/Meravo.INI"}, "prog/Meravo.INI", true},
        {"Meravo6 in the Windows folder", {"config/Meravo6.INI"}, "Meravo6.INI", true},
        {"Meravo6 in the program folder", {"prog/Meravo6.INI"}, "prog/Meravo6.INI", true},
        {"none", {}, "Meravo6.INI", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const char *f : {"config/Meravo.INI", "prog/Meravo.INI", "config/Meravo6.INI", "prog/Meravo6.INI"})
            QFile::remove(path(QLatin1String(f)));
        for (const QString &f : c.files) {
            QFile file(path(f));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        resetProgramState();
        testsupport::resetServices();
        const bool started = MeravoBAS::Main(QString());
        EXPECT_FALSE(started);
        const QString expected = c.expected.contains(QLatin1Char('/')) ? path(c.expected) : c.expected;
        EXPECT_EQ(DataInitialize::GetIniDatei(), expected);
        if (!c.found) {
            // The name, then the folders searched and how an installation
            // is made.
            const QString shown = shownTexts().value(0);
            EXPECT_TRUE(shown.startsWith(QStringLiteral("Meravo6.INI nicht gefunden"))) << shown.toStdString();
            for (const QString &named : {path("config/"), path("prog/"), QStringLiteral("meravo-install")})
                EXPECT_TRUE(shown.contains(named)) << shown.toStdString();
        }
        else  // found, but its folders are missing
            EXPECT_TRUE(shownTexts().value(0).contains(QStringLiteral("HTMLSYMBOLE=")));
        EXPECT_TRUE(testsupport::exitRequests().requested());
    }
}

TEST_F(StartupTest, AWrongFolderEndsTheStartAndNamesItsKey)
{
    struct Case {
        const char *name;
        const char *section;
        const char *key;
        QString value;
        QString shownKey;  // "" = the start goes on
    };
    const Case cases[] = {
        {"products folder missing", "Directory", "Produkte", "/nowhere/", "Produkte="},
        {"products folder empty", "Directory", "Produkte", "", "Produkte="},
        {"HTML symbols upper-cased", "Directory", "HTMLSymbole", "/nowhere/", "HTMLSYMBOLE="},
        {"database folder", "Directory", "Database", "/nowhere/", "Database="},
        // Beside the real folder, in a folder that is not empty: a wrong
        // entry, never a share that is not connected.
        {"database folder misspelt", "Directory", "Database", path("dbx/"), "Database="},
        {"HTML target may be empty", "Default Directory", "HTML-PLAN", "", ""},
    };
    install();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString old = iniValue(QLatin1String(c.section), QLatin1String(c.key));
        setIni(QLatin1String(c.section), QLatin1String(c.key), c.value);
        resetProgramState();
        testsupport::resetServices();
        if (c.shownKey.isEmpty())
            loginAsSupervisor();
        const bool started = runMain();
        if (c.shownKey.isEmpty()) {
            EXPECT_TRUE(started);
        } else {
            EXPECT_FALSE(started);
            ASSERT_EQ(testsupport::messages().shown().size(), 1);
            const auto &box = testsupport::messages().shown().first();
            EXPECT_TRUE(box.text.contains(c.shownKey + c.value)) << box.text.toStdString();
            EXPECT_TRUE(box.text.endsWith(QStringLiteral("Meravo wird beendet !")));
            EXPECT_EQ(ui::symbolOf(box.style), ui::Exclamation);
            EXPECT_TRUE(testsupport::exitRequests().requested());
        }
        setIni(QLatin1String(c.section), QLatin1String(c.key), old);
    }
}

TEST_F(StartupTest, TheDataDatabaseFallsBackToTheStartDatabase)
{
    struct Case {
        const char *name;
        QString aktuelle;
        std::function<void(const QString &file)> make;  // makes folder 1 + aktuelle
        bool message;
        QString expected;
    };
    const auto versionDb = [this](int version) {
        return [this, version](const QString &file) {
            ASSERT_TRUE(QFile::copy(startDb(), file));
            execOn(file, {QStringLiteral("UPDATE MV_KLINIKDATEN SET KL_DBVERSION = '%1'").arg(version)});
        };
    };
    const Case cases[] = {
        {"missing file", "Fehlt.mdb", nullptr, false, "Meravo.mdb"},
        {"name outside folder 1", "../inst/db/Meravo.mdb", nullptr, false, "Meravo.mdb"},
        {"no clinic table",
         "Fremd.mdb",
         [](const QString &file) {
             auto d = db::engine().workspace(0)->createDatabase(file);
             ASSERT_TRUE(d);
             ASSERT_TRUE(d->execute(QStringLiteral("CREATE TABLE mv_klinikdaten (KL_RECID INTEGER)")));
         },
         true,
         "Meravo.mdb"},
        {"version 39", "Alt.mdb", versionDb(39), true, "Meravo.mdb"},
        {"version 40", "Vierzig.mdb", versionDb(40), false, "Vierzig.mdb"},
    };
    install();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.make)
            c.make(dbFolder() + c.aktuelle);
        setIni("Datenbank", "Aktuelle", c.aktuelle);
        resetProgramState();
        testsupport::resetServices();
        loginAsSupervisor();
        ASSERT_TRUE(runMain());
        EXPECT_EQ(shell::AktuelleDatenbank(), c.expected);
        EXPECT_EQ(iniValue("Datenbank", "Aktuelle"), c.expected);
        EXPECT_EQ(window.statusPanel(4), c.expected);
        EXPECT_EQ(testsupport::messages().shown().size(), c.message ? 1 : 0) << shownTexts().join("|").toStdString();
        EXPECT_TRUE(DBTOOLS::IsConnected());
    }
}

// A data database that is there but does not open at the log-in is the
// workstation's data all the same: the box names it and the reason, the INI
// file keeps it, and the program ends without the start database as data,
// or opens it when it is tried again once it can be opened. So is one that
// is damaged or empty (a copy just begun), and one that this user can read
// but not write, which no save could go into.
TEST_F(StartupTest, ADataFileThatDoesNotOpenIsNeverReplacedByTheStartDatabase)
{
    const QString data = dbFolder() + QStringLiteral("Daten.mdb");
    const QString elsewhere = path("anderswo");
    using Step = std::function<void()>;
    struct Case {
        const char *name;
        const char *fileSystem;  // the kind of every path
        bool held;               // another workstation has the file open
        Step spoil;              // what keeps the file from opening, if anything else
        bool retry;              // the user tries again once it is put right
        Step putRight;           // besides the other workstation letting go
        QString reason;          // of the refused open; "" for the file's own name
        QString notSaid = QString();  // a reason the box does not give
    };
    const auto writeHead = [data](const QByteArray &bytes) {
        return [data, bytes] {
            QFile f(data);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_EQ(f.write(bytes), bytes.size());
        };
    };
    const auto emptied = [data] {
        QFile f(data);
        ASSERT_TRUE(f.resize(0));
    };
    const auto goodAgain = [this, data] {
        ASSERT_TRUE(QFile::remove(data));
        ASSERT_TRUE(QFile::copy(startDb(), data));
    };
    // This user may not write the file, or the folder that it really is in
    // (a link in folder 1 leads there). Where that cannot be set up the
    // file stays writable and the case is passed over.
    const auto unwritable = [data](bool on) { testsupport::setUnwritable(data, on); };
    const auto unwritableFolder = [data, elsewhere] {
        QDir().mkpath(elsewhere);
        ASSERT_TRUE(QFile::rename(data, elsewhere + QStringLiteral("/Daten.mdb")));
        ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral("/Daten.mdb"), data));
        testsupport::setUnwritable(elsewhere, true);
    };
    const QString reason = util::SystemReason(::geteuid() == 0 ? EPERM : EACCES);
    // The reasons as the program words them: which permission is missing.
    LanguageBas::InitLanguage(600, QString(), QString(), path("prog/"), true);
    const QString notReadable = LanguageBas::GetMsgTextVar(9522, util::SystemReason(EACCES));
    const QString notWritable = LanguageBas::GetMsgTextVar(9523, reason);
    const QString folderNotWritable = LanguageBas::GetMsgText(9524).section(QStringLiteral("<VAR>"), 0, 0);
    // A file that is no database, in the program's words, never SQLite's.
    const QString noDatabase = LanguageBas::GetMsgText(10000 + db::err::UnrecognizedFormat);
    const QString empty = util::SystemReason(db::reason::EmptyFile);
    // A file in WAL mode on a share that another workstation holds: why,
    // and how it is mended, in German.
    const QString notOpened = LanguageBas::GetMsgText(10000 + db::err::CannotOpenFile);
    const QString walOnShare = LanguageBas::GetMsgText(9529);
    LanguageBas::CloseLanguageDB();
    ASSERT_FALSE(notReadable.isEmpty() || notWritable.isEmpty() || folderNotWritable.isEmpty());
    ASSERT_TRUE(walOnShare.contains(QLatin1String("versuchen Sie es dann erneut"))) << walOnShare.toStdString();
    ASSERT_TRUE(walOnShare.contains(QLatin1String("Netzwerk-Dateisystem"))) << walOnShare.toStdString();
    const auto notPermitted = [] {
        db::setSignOpenHook([](const QString &file) {
            return QFileInfo(file).fileName() == QLatin1String("Daten.mdb") ? EACCES : 0;
        });
    };
    const Case cases[] = {
        {"held by another workstation on a share", "network", true, {}, false, {},
         notOpened + QStringLiteral(" (") + data + QStringLiteral(") Grund: ") + walOnShare + QLatin1Char('.')},
        {"a lookup that fails", "local", false,
         [data] {
             ASSERT_TRUE(QFile::remove(data));
             ASSERT_TRUE(QFile::link(data, data));
         },
         false, {}, util::SystemReason(ELOOP)},
        // A folder where the file should be is no missing file.
        {"a folder at its path", "local", false,
         [data] {
             ASSERT_TRUE(QFile::remove(data));
             ASSERT_TRUE(QDir().mkpath(data));
         },
         false, {}, util::SystemReason(EISDIR)},
        {"tried again once let go", "network", true, {}, true, {}, QString()},
        {"its header damaged", "local", false, writeHead(QByteArray(16, 'x')), false, {}, noDatabase, empty},
        {"empty", "local", false, emptied, false, {}, empty},
        {"empty, tried again once the good file is back", "local", false, emptied, true, goodAgain, QString()},
        {"readable but not writable", "local", false, [&] { unwritable(true); }, false, {},
         notWritable},
        {"readable but not writable, tried again once writable", "local", false, [&] { unwritable(true); }, true,
         [&] { unwritable(false); }, QString()},
        {"in a folder that cannot be written", "local", false, unwritableFolder, false, {},
         folderNotWritable},
        // A file of another owner with mode 0600, told as not readable.
        {"a file this user may not read", "local", false,
         [data] {
             DataInitialize::SetFileAccessHookForTests(
                 [data](const QString &file, int mode) { return file == data && (mode & R_OK) ? EACCES : 0; });
         },
         false, {}, notReadable},
        // A file of another owner with mode 0600: its open is refused.
        {"a file this user may not open", "local", false, notPermitted, false, {},
         util::SystemReason(EACCES)},
        {"a file this user may not open, tried again once it may", "local", false, notPermitted, true,
         [] { db::setSignOpenHook(nullptr); }, QString()},
    };
    install();
    const int busyTimeout = db::sqliteBusyTimeout();
    db::setSqliteBusyTimeout(200);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        db::setSignOpenHook(nullptr);
        DataInitialize::SetFileAccessHookForTests(nullptr);
        testsupport::setUnwritable(data, false);
        testsupport::setUnwritable(elsewhere, false);
        QFile::remove(data);
        QDir(data).removeRecursively();
        QDir(elsewhere).removeRecursively();
        ASSERT_TRUE(QFile::copy(startDb(), data));
        if (c.spoil)
            c.spoil();
        if (QString(c.name).contains(QLatin1String("writ")) && QFileInfo(data).isWritable() &&
            QFileInfo(QFileInfo(data).canonicalPath()).isWritable()) {
            // Root is stopped only by the immutable flag, which not every
            // file system keeps.
            std::fprintf(stderr, "passed over: %s (no immutable flag here)\n", c.name);
            continue;
        }
        setIni("Datenbank", "Aktuelle", QStringLiteral("Daten.mdb"));
        const QByteArray iniBefore = [this] {
            QFile f(iniFile());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        testsupport::FileSystemIs kind(c.fileSystem);
        std::unique_ptr<testsupport::DatabaseHolder> holder;
        if (c.held) {
            holder = std::make_unique<testsupport::DatabaseHolder>(data, "read");
            ASSERT_TRUE(holder->held);
        }
        Answering boxes;
        boxes.answer = [&] {
            if (!c.retry)
                return ui::AnswerCancel;
            if (holder)
                holder->release();
            if (c.putRight)
                c.putRight();
            return ui::AnswerRetry;
        };
        const bool ran = startAnswering(boxes);
        holder.reset();

        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_TRUE(boxes.shown.first().first.contains(data)) << boxes.shown.first().first.toStdString();
        EXPECT_TRUE(boxes.shown.first().first.contains(c.reason.isEmpty() ? data : c.reason))
            << boxes.shown.first().first.toStdString();
        EXPECT_EQ(ui::buttonsOf(boxes.shown.first().second), ui::RetryCancel);
        if (!c.notSaid.isEmpty())
            EXPECT_FALSE(boxes.shown.first().first.contains(c.notSaid)) << boxes.shown.first().first.toStdString();
        for (const char *english : {"Unrecognized", "not a database", "file is empty", "write-ahead", "network",
                                    "connection", "rollback", "cannot be opened", "switched"})
            EXPECT_FALSE(boxes.shown.first().first.contains(QLatin1String(english), Qt::CaseInsensitive))
                << boxes.shown.first().first.toStdString();
        EXPECT_EQ(iniValue("Datenbank", "Aktuelle"), QStringLiteral("Daten.mdb"));
        if (c.retry) {
            EXPECT_TRUE(ran);
            EXPECT_EQ(shell::AktuelleDatenbank(), QStringLiteral("Daten.mdb"));
            EXPECT_EQ(window.statusPanel(4), QStringLiteral("Daten.mdb"));
            ASSERT_TRUE(DBTOOLS::IsConnected());
            EXPECT_EQ(QFileInfo(DBTOOLS::CurrentDB()->name()).fileName(), QStringLiteral("Daten.mdb"));
            DBTOOLS::CloseDB();
            continue;
        }
        // Ended, with no database open that a save could go into, and the
        // INI file as it was.
        EXPECT_FALSE(ran);
        EXPECT_TRUE(testsupport::exitRequests().requested());
        EXPECT_EQ(testsupport::exitRequests().code(), 1);
        EXPECT_FALSE(DBTOOLS::IsConnected());
        EXPECT_NE(shell::AktuelleDatenbank(), QStringLiteral("Meravo.mdb"));
        QFile ini(iniFile());
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        EXPECT_EQ(ini.readAll(), iniBefore);
    }
    db::setSignOpenHook(nullptr);
    DataInitialize::SetFileAccessHookForTests(nullptr);
    testsupport::setUnwritable(data, false);
    testsupport::setUnwritable(elsewhere, false);
    db::setSqliteBusyTimeout(busyTimeout);
}

// Another workstation writes the start database while a start comes to
// step 12 (the write outlasting the busy timeout): the start waits, the
// gauge saying so. A write that ends within the limit lets the start go on;
// one that outlasts the limit brings 9429 with Wiederholen, which waits again
// and logs in once the write has ended. Nothing says "exclusively".
TEST_F(StartupTest, AStartWaitsForAnotherWorkstationsWriteAndAsksPastTheLimit)
{
    struct Case {
        const char *name;
        int limit;         // of the wait, in ms
        bool letGoOnWait;  // the write ends once the wait shows; else at the box
    };
    const Case cases[] = {
        {"a write that ends within the limit", 20000, true},
        {"a write past the limit", 300, false},
    };
    install();
    const int busyTimeout = db::sqliteBusyTimeout();
    db::setSqliteBusyTimeout(200);
    const int limit = DataInitialize::OtherWorkstationWaitLimit();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DataInitialize::SetOtherWorkstationWaitLimit(c.limit);
        testsupport::DatabaseHolder holder(startDb(), "write");
        ASSERT_TRUE(holder.held);
        // The wait shows in the gauge, naming the file.
        QString waitText;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, qApp, [&] {
            if (!waitText.isEmpty() || !GAUGE::GaugeState().active || !GAUGE::GaugeWindow())
                return;
            if (GAUGE::GaugeWindow()->DisplayLab->text().contains(startDb()))
                waitText = GAUGE::GaugeWindow()->DisplayLab->text();
            if (!waitText.isEmpty() && c.letGoOnWait)
                holder.release();
        });
        watch.start(10);
        Answering boxes;
        boxes.answer = [&] {
            holder.release();
            return ui::AnswerRetry;
        };
        const bool ran = startAnswering(boxes);
        watch.stop();

        EXPECT_TRUE(ran);
        EXPECT_FALSE(testsupport::exitRequests().requested());
        EXPECT_EQ(waitText, LanguageBas::GetMsgTextVar(9431, startDb()));
        if (c.letGoOnWait) {
            EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.shown.value(0).first.toStdString();
        } else {
            ASSERT_EQ(boxes.shown.size(), 1);
            const QString &text = boxes.shown.first().first;
            EXPECT_TRUE(text.contains(startDb())) << text.toStdString();
            EXPECT_TRUE(text.contains(LanguageBas::GetMsgTextVar(9432, QStringLiteral("0")).left(30)))
                << text.toStdString();
            EXPECT_FALSE(text.contains(QLatin1String("exclusive"))) << text.toStdString();
            EXPECT_EQ(ui::buttonsOf(boxes.shown.first().second), ui::RetryCancel);
        }
        EXPECT_EQ(GAUGE::GaugeWindow() ? GAUGE::GaugeWindow()->isVisible() : false, false);
        EXPECT_TRUE(User::LoggedIn());
        resetProgramState();
    }
    DataInitialize::SetOtherWorkstationWaitLimit(limit);
    db::setSqliteBusyTimeout(busyTimeout);
}

// A start that waits for another workstation's write, with the real main
// window: once the write ends, the log-in window is the only one shown (the
// wait's gauge never shows the hidden main window), and a command of the
// main window before the log-in is refused; after the log-in it shows.
TEST_F(StartupTest, AfterAWaitOnlyTheLoginWindowShowsAndNoCommandRunsBeforeTheLogin)
{
    install();
    MainMenu mainMenu;
    framework::MainWindowService::install(&mainMenu);
    testsupport::DatabaseHolder holder(startDb(), "write");
    ASSERT_TRUE(holder.held);
    bool waited = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, qApp, [&] {
        if (GAUGE::GaugeWindow() && GAUGE::GaugeWindow()->isVisible()) {
            waited = true;
            holder.release();
        }
    });
    watch.start(10);
    QStringList shownAtLogin;
    bool ranCommand = true;
    whenLoginDialog([&](Login &login) {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                shownAtLogin << w->objectName();
        EXPECT_TRUE(mainMenu.isEnabled());
        ranCommand = mainMenu.runCommand(shell::CommandSource::Kataloge, 20);
        typeLogin(login, QStringLiteral("SUPERVISOR"), QStringLiteral("quorta"));
    });
    const bool ran = runMain();
    watch.stop();
    framework::MainWindowService::install(&window);

    EXPECT_TRUE(waited);
    EXPECT_EQ(shownAtLogin, QStringList{QStringLiteral("Login")});
    EXPECT_FALSE(ranCommand);
    EXPECT_TRUE(shownMessage(9445));
    EXPECT_FALSE(shownMessage(9402));
    EXPECT_TRUE(ran);
    EXPECT_TRUE(mainMenu.isVisible());
    EXPECT_TRUE(mainMenu.isEnabled());
}

// The log-in while another workstation's save holds the start database
// (refusing every read): it waits with the gauge, which shows as the wait
// begins (each try gives up soon, the engine waits as long as before
// afterwards). A save that ends within the limit logs in; one past it brings
// 9429, and Wiederholen logs in. No failed try, no wrong password.
TEST_F(StartupTest, ALoginWaitsForAnotherWorkstationsWriteAndIsNoFailedTry)
{
    struct Case {
        const char *name;
        int limit;
        bool letGoOnWait;
    };
    const Case cases[] = {
        {"a write that ends within the limit", 20000, true},
        {"a write past the limit", 300, false},
    };
    install();
    const int limit = DataInitialize::OtherWorkstationWaitLimit();
    const int busyTimeout = db::sqliteBusyTimeout();
    // On a share, where a workstation's save keeps the others from reading.
    testsupport::FileSystemIs share("network");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DataInitialize::SetOtherWorkstationWaitLimit(c.limit);
        std::unique_ptr<testsupport::DatabaseHolder> holder;
        int timeoutWhileWaiting = -1;
        QString waitText;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, qApp, [&] {
            if (!holder || !waitText.isEmpty() || !GAUGE::GaugeWindow() || !GAUGE::GaugeWindow()->isVisible())
                return;
            waitText = GAUGE::GaugeWindow()->DisplayLab->text();
            timeoutWhileWaiting = db::sqliteBusyTimeout();
            if (c.letGoOnWait)
                holder->release();
        });
        watch.start(10);
        resetProgramState();
        testsupport::resetServices();
        int tries = -1;
        whenLoginDialog([&](Login &login) {
            holder = std::make_unique<testsupport::DatabaseHolder>(startDb(), "save");
            ASSERT_TRUE(holder->held);
            typeLogin(login, QStringLiteral("SUPERVISOR"), QStringLiteral("quorta"));
            tries = login.failedTries();
        });
        Answering boxes;
        boxes.answer = [&] {
            if (holder)
                holder->release();
            return ui::AnswerRetry;
        };
        ui::MessageService::install(&boxes);
        const bool ran = runMain();
        ui::MessageService::install(&testsupport::messages());
        watch.stop();
        holder.reset();

        EXPECT_TRUE(ran);
        EXPECT_TRUE(User::LoggedIn());
        EXPECT_EQ(tries, 0);
        EXPECT_EQ(waitText, LanguageBas::GetMsgTextVar(9431, startDb()));
        EXPECT_LT(timeoutWhileWaiting, busyTimeout);
        EXPECT_EQ(db::sqliteBusyTimeout(), busyTimeout);
        QStringList texts;
        for (const auto &b : boxes.shown)
            texts << b.first;
        EXPECT_FALSE(texts.contains(LanguageBas::GetMsgText(6030)));
        if (c.letGoOnWait) {
            EXPECT_TRUE(texts.isEmpty()) << texts.join(QLatin1Char('|')).toStdString();
        } else {
            ASSERT_EQ(texts.size(), 1) << texts.join(QLatin1Char('|')).toStdString();
            EXPECT_TRUE(texts.first().contains(startDb())) << texts.first().toStdString();
            EXPECT_EQ(ui::buttonsOf(boxes.shown.first().second), ui::RetryCancel);
        }
        EXPECT_FALSE(testsupport::exitRequests().requested());
        resetProgramState();
    }
    DataInitialize::SetOtherWorkstationWaitLimit(limit);
}

// The log-in window closed (its close box, Alt+F4) while OK's check waits
// for another workstation's write: the window goes only once the check is
// over, and the program ends as when the window is closed without a log-in,
// with the status Schließen gives and no log-in, whatever the check found.
TEST_F(StartupTest, TheLogInWindowClosedDuringTheWaitEndsTheProgramAsItsCloseDoes)
{
    install();
    const int limit = DataInitialize::OtherWorkstationWaitLimit();
    DataInitialize::SetOtherWorkstationWaitLimit(20000);
    testsupport::FileSystemIs share("network");
    struct Outcome {
        bool ran = true;
        bool loggedIn = true;
        bool exitRequested = false;
        int exitCode = -1;
        bool closedWhileWaiting = false;
    };
    enum class How { Schliessen, CloseBox, CloseBoxDuringWait };
    const auto start = [&](How how) {
        const bool duringWait = how == How::CloseBoxDuringWait;
        Outcome out;
        resetProgramState();
        testsupport::resetServices();
        std::unique_ptr<testsupport::DatabaseHolder> holder;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, qApp, [&] {
            if (!holder || !GAUGE::GaugeWindow() || !GAUGE::GaugeWindow()->isVisible() || !Login::current())
                return;
            watch.stop();
            // The close box: a close event to the window, and the write
            // ends after it.
            out.closedWhileWaiting = true;
            Login::current()->close();
            holder->release();
        });
        watch.start(10);
        whenLoginDialog([&](Login &login) {
            if (how == How::Schliessen) {
                QTest::mouseClick(login.BMAbbruch, Qt::LeftButton);
                return;
            }
            if (!duringWait) {
                login.close();
                return;
            }
            holder = std::make_unique<testsupport::DatabaseHolder>(startDb(), "save");
            ASSERT_TRUE(holder->held);
            typeLogin(login, QStringLiteral("SUPERVISOR"), QStringLiteral("quorta"));
        });
        out.ran = runMain();
        watch.stop();
        holder.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        out.loggedIn = User::LoggedIn();
        out.exitRequested = testsupport::exitRequests().requested();
        out.exitCode = testsupport::exitRequests().code();
        return out;
    };
    const Outcome schliessen = start(How::Schliessen);
    ASSERT_TRUE(schliessen.exitRequested);
    const Outcome closed = start(How::CloseBox);
    EXPECT_FALSE(closed.ran);
    EXPECT_FALSE(closed.loggedIn);
    ASSERT_TRUE(closed.exitRequested);
    EXPECT_EQ(closed.exitCode, schliessen.exitCode);
    const Outcome closedWaiting = start(How::CloseBoxDuringWait);
    EXPECT_TRUE(closedWaiting.closedWhileWaiting);
    EXPECT_FALSE(closedWaiting.ran);
    EXPECT_FALSE(closedWaiting.loggedIn);
    EXPECT_TRUE(closedWaiting.exitRequested);
    EXPECT_EQ(closedWaiting.exitCode, closed.exitCode);
    EXPECT_EQ(Login::current(), nullptr);
    EXPECT_EQ(window.shows, 0);
    DataInitialize::SetOtherWorkstationWaitLimit(limit);
}

// Enter typed on the log-in window while OK's check waits for another
// workstation's write: the wait keeps the key away from the window, so it
// starts no second check; the one check logs in once the write is over.
TEST_F(StartupTest, EnterTypedDuringTheLogInsWaitStartsNoSecondCheck)
{
    install();
    const int limit = DataInitialize::OtherWorkstationWaitLimit();
    DataInitialize::SetOtherWorkstationWaitLimit(20000);
    testsupport::FileSystemIs share("network");
    std::unique_ptr<testsupport::DatabaseHolder> holder;
    int okClicks = 0;
    bool typedDuringWait = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, qApp, [&] {
        if (!holder || !GAUGE::GaugeWindow() || !GAUGE::GaugeWindow()->isVisible() || !Login::current())
            return;
        watch.stop();
        // The user brings the log-in window to the front and types Enter
        // (its OK is the default button); the write ends after it.
        QApplication::setActiveWindow(Login::current());
        typedDuringWait = QApplication::activeWindow() == Login::current();
        QTest::keyClick(QApplication::activeWindow(), Qt::Key_Return);
        holder->release();
    });
    watch.start(10);
    int tries = -1;
    whenLoginDialog([&](Login &login) {
        QObject::connect(login.BMOK, &QPushButton::clicked, &login, [&okClicks] { ++okClicks; });
        holder = std::make_unique<testsupport::DatabaseHolder>(startDb(), "save");
        ASSERT_TRUE(holder->held);
        typeLogin(login, QStringLiteral("SUPERVISOR"), QStringLiteral("quorta"));
        tries = login.failedTries();
    });
    const bool ran = runMain();
    watch.stop();
    holder.reset();
    DataInitialize::SetOtherWorkstationWaitLimit(limit);

    EXPECT_TRUE(typedDuringWait);
    EXPECT_EQ(okClicks, 1);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(User::LoggedIn());
    EXPECT_EQ(tries, 0);
    EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(testsupport::exitRequests().requested());
}

// The log-in reads the data file's table list while another workstation's
// save holds the file (refusing every read) past the limit: 9429 names the file, the
// INI file stays as it was, and nothing falls back to the start database;
// Wiederholen, once the file is free, logs in with the data file.
TEST_F(StartupTest, ATableListThatALockRefusesIsNoForeignDatabase)
{
    install();
    const QString data = dbFolder() + QStringLiteral("Daten.mdb");
    ASSERT_TRUE(QFile::copy(startDb(), data));
    setIni("Datenbank", "Aktuelle", QStringLiteral("Daten.mdb"));
    const QByteArray iniBefore = [this] {
        QFile f(iniFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const int busyTimeout = db::sqliteBusyTimeout();
    db::setSqliteBusyTimeout(200);
    const int limit = DataInitialize::OtherWorkstationWaitLimit();
    DataInitialize::SetOtherWorkstationWaitLimit(300);
    // On a share, where a workstation's save keeps the others from reading.
    testsupport::FileSystemIs share("network");
    for (const bool retry : {false, true}) {
        SCOPED_TRACE(retry ? "Wiederholen" : "Abbrechen");
        std::unique_ptr<testsupport::DatabaseHolder> holder;
        // The other workstation's save starts right after the log-in opened
        // the file.
        DataInitialize::SetDataFileOpenedHookForTests([&] {
            if (!holder)
                holder = std::make_unique<testsupport::DatabaseHolder>(data, "save");
        });
        Answering boxes;
        boxes.answer = [&] {
            if (!retry)
                return ui::AnswerCancel;
            if (holder)
                holder->release();
            return ui::AnswerRetry;
        };
        const bool ran = startAnswering(boxes);
        DataInitialize::SetDataFileOpenedHookForTests({});
        ASSERT_TRUE(holder && holder->held);
        holder.reset();

        ASSERT_EQ(boxes.shown.size(), 1) << boxes.shown.first().first.toStdString();
        EXPECT_TRUE(boxes.shown.first().first.contains(data)) << boxes.shown.first().first.toStdString();
        EXPECT_EQ(ui::buttonsOf(boxes.shown.first().second), ui::RetryCancel);
        EXPECT_EQ(iniValue("Datenbank", "Aktuelle"), QStringLiteral("Daten.mdb"));
        if (retry) {
            EXPECT_TRUE(ran);
            EXPECT_EQ(shell::AktuelleDatenbank(), QStringLiteral("Daten.mdb"));
            ASSERT_TRUE(DBTOOLS::IsConnected());
            EXPECT_EQ(QFileInfo(DBTOOLS::CurrentDB()->name()).fileName(), QStringLiteral("Daten.mdb"));
        } else {
            EXPECT_FALSE(ran);
            EXPECT_TRUE(testsupport::exitRequests().requested());
            EXPECT_FALSE(DBTOOLS::IsConnected());
            QFile ini(iniFile());
            ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
            EXPECT_EQ(ini.readAll(), iniBefore);
        }
        resetProgramState();
    }
    DataInitialize::SetOtherWorkstationWaitLimit(limit);
    db::setSqliteBusyTimeout(busyTimeout);
}

TEST_F(StartupTest, AStartDatabaseOfTheWrongKindEndsTheStart)
{
    install();
    execOn(startDb(), {QStringLiteral("UPDATE MV_KLINIKDATEN SET KL_TYP = 2")});
    EXPECT_FALSE(runMain());
    EXPECT_TRUE(shownTexts().value(0).startsWith(QStringLiteral("Die aktuelle Startdatenbank ist nicht korrekt.")));
    EXPECT_TRUE(testsupport::exitRequests().requested());
}

// A foreign database file in the start database's place, in either journal
// mode (a file in WAL mode is opened before it is refused): one message, the
// end through the exit seam, and the file exactly as it was.
class ForeignStartDatabase : public StartupTest, public ::testing::WithParamInterface<const char *> {
protected:
    void expectRefused(const QStringList &statements)
    {
        install();
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(startDb() + QLatin1String(suffix));
        {
            QSqlDatabase foreign = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
            foreign.setDatabaseName(startDb());
            ASSERT_TRUE(foreign.open());
            QSqlQuery q(foreign);
            ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA journal_mode=") + QLatin1String(GetParam())));
            for (const QString &statement : statements)
                ASSERT_TRUE(q.exec(statement)) << statement.toStdString();
            q.finish();
            foreign.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
        QFile file(startDb());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();

        EXPECT_FALSE(runMain());
        EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("Die aktuelle Startdatenbank ist nicht korrekt. Ersetzen "
                                                           "Sie diese durch die original Datenbank!")});
        EXPECT_TRUE(testsupport::exitRequests().requested());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll() == before) << "the file is unchanged";
        EXPECT_FALSE(QFile::exists(startDb() + "-wal"));
    }
};

TEST_P(ForeignStartDatabase, WithForeignTablesOnly)
{
    expectRefused({"CREATE TABLE Kunden (Name TEXT)", "INSERT INTO Kunden VALUES ('Muster')"});
}

TEST_P(ForeignStartDatabase, WithAClinicTableButNoUsersTable)
{
    expectRefused({"CREATE TABLE MV_KLINIKDATEN (KL_RECID INTEGER, KL_TYP INTEGER)",
                   "INSERT INTO MV_KLINIKDATEN VALUES (1, 1)"});
}

INSTANTIATE_TEST_SUITE_P(JournalModes, ForeignStartDatabase, ::testing::Values("DELETE", "WAL"));

TEST_F(StartupTest, AMissingStartDatabaseNamesTheDatabaseFolder)
{
    install();
    QFile::remove(startDb());
    EXPECT_FALSE(runMain());
    ASSERT_FALSE(shownTexts().isEmpty());
    EXPECT_TRUE(shownTexts().first().contains(startDb())) << shownTexts().first().toStdString();
    EXPECT_TRUE(testsupport::exitRequests().requested());
}

// A start database that cannot be used because a folder stands at its name,
// and a folder of the INI file that cannot be looked up because the share's
// service ended (its FUSE process killed): each is told with the system's
// reason, never as a missing file or a wrong entry to correct, and the
// program ends with the INI file as it was.
TEST_F(StartupTest, WhatCannotBeLookedUpIsToldWithTheSystemsReason)
{
    install();
    const QString share = path("freigabe");
    const QString mount = path("freigabe-mount");
    QDir().mkpath(share);
    QDir().mkpath(mount);
    // bindfs in the foreground, so that its process is this test's own.
    QProcess fuse;
    bool killed = false;
    const auto killShare = [&] {
        if (QStandardPaths::findExecutable(QStringLiteral("bindfs")).isEmpty() || !QFileInfo::exists("/dev/fuse"))
            return;
        fuse.start(QStringLiteral("bindfs"), {QStringLiteral("-f"), share, mount});
        if (!fuse.waitForStarted(20000))
            return;
        // Mounted once the mount table lists it.
        for (int round = 0; round < 400; ++round) {
            QFile table(QStringLiteral("/proc/self/mountinfo"));
            if (table.open(QIODevice::ReadOnly) && table.readAll().contains(QFile::encodeName(mount) + ' '))
                break;
            fuse.waitForFinished(50);
        }
        ::kill(pid_t(fuse.processId()), SIGKILL);
        fuse.waitForFinished(20000);
        struct stat st = {};
        killed = ::stat(QFile::encodeName(mount).constData(), &st) != 0 && errno == ENOTCONN;
    };
    // A share not connected: its mount folder is there and empty.
    const QString emptyMount = path("freigabe-leer");
    const QString onShare = emptyMount + QStringLiteral("/meravo/db/");
    LanguageBas::InitLanguage(600, QString(), QString(), path("prog/"), true);
    const QString shareNotConnected = LanguageBas::GetMsgTextVar(
        9525, onShare,
        QStringLiteral("%1 (%2)").arg(util::SystemReason(db::reason::ShareNotConnected), emptyMount),
        QStringLiteral("[Directory] Database"));
    const QString folderAtStart = LanguageBas::GetMsgTextVar(9526, startDb(), util::SystemReason(EISDIR));
    const QString shareGone = LanguageBas::GetMsgTextVar(9525, mount + QLatin1Char('/'), util::SystemReason(ENOTCONN),
                                                         QStringLiteral("[Directory] Database"));
    LanguageBas::CloseLanguageDB();
    struct Case {
        const char *name;
        std::function<bool()> spoil;  // false: cannot be set up here
        QString shown;
    };
    const QString folder = iniValue("Directory", "Database");
    const Case cases[] = {
        {"a folder at the start database's name",
         [this] { return QFile::remove(startDb()) && QDir().mkpath(startDb()); }, folderAtStart},
        {"the database folder on a share whose service was killed",
         [&] {
             killShare();
             setIni("Directory", "Database", mount + QLatin1Char('/'));
             return killed;
         },
         shareGone},
        // Never a wrong entry to correct: the entry stays for when the
        // share is connected again.
        {"the database folder on a share that is not connected (an empty mount folder)",
         [&] {
             setIni("Directory", "Database", onShare);
             return QDir().mkpath(emptyMount);
         },
         shareNotConnected},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetProgramState();
        testsupport::resetServices();
        if (!c.spoil()) {
            std::fprintf(stderr, "passed over: %s (needs bindfs, /dev/fuse and root)\n", c.name);
            continue;
        }
        win::PrivateProfile::clearCache();
        const QByteArray iniBefore = [this] {
            QFile f(iniFile());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        EXPECT_FALSE(runMain());
        EXPECT_EQ(shownTexts(), QStringList{c.shown});
        EXPECT_TRUE(testsupport::exitRequests().requested());
        QFile ini(iniFile());
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        EXPECT_EQ(ini.readAll(), iniBefore);
    }
    setIni("Directory", "Database", folder);
    if (killed)
        QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), mount});
}

// The database folder on a stick or share mounted read-only: the start
// says so with the system's true reason (never the "not there" of the log
// file SQLite tried last), in German, with the engine's number apart from
// the words, and the INI file stays as it was.
TEST_F(StartupTest, ADatabaseFolderOnAReadOnlyFileSystemIsToldAsSuch)
{
    install();
    const QString stick = path("stick");
    QDir().mkpath(stick);
    if (::geteuid() != 0 ||
        QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                    QStringLiteral("size=8m"), QStringLiteral("tmpfs"), stick}) != 0)
        GTEST_SKIP() << "needs root to mount a tmpfs and make it read-only";
    const auto unmount = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), stick}); });
    for (const QString &name : QDir(dbFolder()).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(dbFolder() + name, stick + QLatin1Char('/') + name));
    const QString folder = iniValue("Directory", "Database");
    setIni("Directory", "Database", stick + QLatin1Char('/'));
    ASSERT_EQ(QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,ro"), stick}), 0);
    win::PrivateProfile::clearCache();
    const QByteArray iniBefore = [this] {
        QFile f(iniFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    EXPECT_FALSE(runMain());
    ASSERT_FALSE(shownTexts().isEmpty());
    const QString told = shownTexts().join(QLatin1Char('\n'));
    EXPECT_TRUE(told.contains(util::SystemReason(EROFS))) << told.toStdString();
    EXPECT_FALSE(told.contains(util::SystemReason(ENOENT))) << told.toStdString();
    for (const char *english : {"No such file", "Read-only file system", "cannot be opened", "database file"})
        EXPECT_FALSE(told.contains(QLatin1String(english), Qt::CaseInsensitive)) << told.toStdString();
    // No number glued to the words.
    EXPECT_FALSE(told.contains(QRegularExpression(QStringLiteral("[.)]\\d")))) << told.toStdString();
    EXPECT_TRUE(testsupport::exitRequests().requested());
    QFile ini(iniFile());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_EQ(ini.readAll(), iniBefore);
    setIni("Directory", "Database", folder);
}

// A failed open of the start database whose protocol entry cannot be
// written either: every box is in words, none a bare message number.
TEST_F(StartupTest, AFailedOpenWithAProtocolThatCannotBeWrittenShowsWordsOnly)
{
    install();
    setIni(QStringLiteral("SQL Server"), QStringLiteral("Servertype"), QStringLiteral("MSSERVER"));
    setIni(QStringLiteral("SQL Server"), QStringLiteral("DSNName"), QStringLiteral("meravo-no-such-source"));
    // The log folder lies below a file, so nothing can be written there.
    QFile blocker(path("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    env.variables.insert("XDG_STATE_HOME", path("blocker/state"));
    VBTools::ReportLostProtocolEntriesAgain();

    EXPECT_FALSE(runMain());
    const QStringList texts = shownTexts();
    ASSERT_GE(texts.size(), 2) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.first().contains(QStringLiteral("Fehler beim Öffnen der Datenbank")))
        << texts.first().toStdString();
    // The lost entry is said, naming the protocol file.
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [](const QString &t) { return t.contains(QStringLiteral("blocker/state")); }))
        << texts.join(QLatin1Char('|')).toStdString();
    for (const QString &text : texts)
        EXPECT_FALSE(text.contains(QStringLiteral("MSG Status"))) << text.toStdString();
}

TEST_F(StartupTest, ASecondInstanceIsRefusedBeforeAnyFileIsLookedFor)
{
    QLockFile other(path("run/meravo.lock"));
    ASSERT_TRUE(other.tryLock(0));
    EXPECT_FALSE(MeravoBAS::Main(QString()));
    ASSERT_EQ(shownTexts().size(), 1);
    EXPECT_EQ(shownTexts().first(), QStringLiteral("Programm wurde bereits gestartet ! "));
    EXPECT_TRUE(testsupport::exitRequests().requested());
}

TEST_F(StartupTest, ALockThatCannotBeWrittenIsToldAndNeverTakenForASecondInstance)
{
    // The lock's content does not fit: a full disk, as the program meets it.
    const testsupport::ChildRun run = testsupport::runWithFileSizeLimit(0, [&] {
        const bool started = MeravoBAS::Main(QString());
        const QStringList texts = shownTexts();
        return QByteArray(started ? "started" : "ended") + "|" + texts.join(QLatin1Char('|')).toUtf8() + "|" +
               (testsupport::exitRequests().requested() ? "exit" : "");
    });
    ASSERT_TRUE(run.finished);
    const QList<QByteArray> parts = run.report.split('|');
    ASSERT_EQ(parts.size(), 3) << run.report.constData();
    EXPECT_EQ(parts.at(0), "ended");
    EXPECT_TRUE(parts.at(1).startsWith("Die Sperrdatei")) << parts.at(1).constData();
    EXPECT_TRUE(parts.at(1).contains(QFile::encodeName(path("run/meravo.lock")))) << parts.at(1).constData();
    EXPECT_EQ(parts.at(2), "exit");
    EXPECT_FALSE(QFileInfo::exists(path("run/meravo.lock")));
}

// A child process as the user `uid`; the parent gets its id. The child runs
// `work` and ends with its result.
pid_t forkAs(uid_t uid, const std::function<int()> &work)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (uid != geteuid() && (setgroups(0, nullptr) != 0 || setgid(gid_t(uid)) != 0 || setuid(uid) != 0))
            _exit(90);
        _exit(work());
    }
    return pid;
}

// The exit code of the child; -1 when it did not end normally within a minute.
int waitFor(pid_t pid)
{
    for (int i = 0; i < 600; ++i) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        usleep(100000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

TEST_F(StartupTest, WithoutARuntimeFolderEachUserHasALockOfItsOwnAndADeadHolderNeverBlocks)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "starting the program as a second user needs root; not tested here";
    env.variables.remove("XDG_RUNTIME_DIR");
    const uid_t other = 65534;
    const QString refused = QStringLiteral("Programm wurde bereits gestartet ! ");
    // The start as far as the previous-instance test: 1 when refused.
    const auto start = [&] {
        testsupport::messages().clear();
        MeravoBAS::Main(QString());
        const QStringList texts = shownTexts();
        MeravoBAS::ReleaseInstanceLock();
        return !texts.isEmpty() && texts.first() == refused ? 1 : 0;
    };
    // A program of `uid` that started and runs until it is killed.
    int ready[2];
    const auto holder = [&](uid_t uid) {
        EXPECT_EQ(pipe(ready), 0);
        const pid_t pid = forkAs(uid, [&] {
            testsupport::messages().clear();
            MeravoBAS::Main(QString());
            const QStringList texts = shownTexts();
            const char c = !texts.isEmpty() && texts.first() == refused ? 'n' : 'y';
            if (write(ready[1], &c, 1) != 1)
                return 91;
            pause();
            return 0;
        });
        char c = 0;
        EXPECT_EQ(read(ready[0], &c, 1), 1);
        EXPECT_EQ(c, 'y');
        close(ready[0]);
        close(ready[1]);
        return pid;
    };
    // The fallback's base is shared by all users, as /dev/shm is: here the
    // sandbox's own, which the other user may reach.
    ASSERT_EQ(::chmod(QFile::encodeName(path("shm")).constData(), 01777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(tmp.path()).constData(), 0711), 0);
    EXPECT_EQ(win::runtimeFolder(), path(QStringLiteral("shm/meravo-%1").arg(geteuid())));

    // The other user runs the program: this user still starts; a second
    // start of that user is refused.
    const pid_t otherRuns = holder(other);
    EXPECT_EQ(start(), 0) << "refused because another user runs the program";
    EXPECT_EQ(waitFor(forkAs(other, start)), 1) << "the same user started twice";
    // Its program is killed: its lock is left, and blocks nobody.
    kill(otherRuns, SIGKILL);
    waitpid(otherRuns, nullptr, 0);
    EXPECT_EQ(waitFor(forkAs(other, start)), 0);

    // The same from this user's side, with its holder killed as well.
    const pid_t thisRuns = holder(geteuid());
    EXPECT_EQ(start(), 1);
    EXPECT_EQ(waitFor(forkAs(other, start)), 0);
    kill(thisRuns, SIGKILL);
    waitpid(thisRuns, nullptr, 0);
    EXPECT_TRUE(QFileInfo::exists(win::runtimeFolder() + QStringLiteral("/meravo.lock")));
    EXPECT_EQ(start(), 0);
    // The other user's lock folder was made beside this user's.
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("shm/meravo-%1").arg(other))).isDir());
}

TEST_F(StartupTest, ClearPasswordsOfAnOlderDatabaseAreHashedAtStart)
{
    install();
    execOn(startDb(), {QStringLiteral("UPDATE MV_USER SET USR_PASSWORD = 'QUORTA', USR_MENU = '1'"),
                       QStringLiteral("INSERT INTO MV_USER (USR_NAME, USR_PASSWORD, USR_MENU) VALUES ('LEER', '', '0')")});
    ASSERT_TRUE(runMain());  // the standard user logs in without a dialog
    const QString supervisor =
        valueOn(startDb(), QStringLiteral("SELECT USR_PASSWORD FROM MV_USER WHERE USR_NAME = 'SUPERVISOR'")).toString();
    EXPECT_TRUE(Passwords::IsHash(supervisor));
    EXPECT_TRUE(Passwords::Verify(QStringLiteral("quorta"), supervisor));
    EXPECT_TRUE(Passwords::IsLockValue(
        valueOn(startDb(), QStringLiteral("SELECT USR_PASSWORD FROM MV_USER WHERE USR_NAME = 'LEER'")).toString()));
}

TEST_F(StartupTest, WithoutTheReportLibraryTheNoticeComesAndTheStartGoesOn)
{
    install();
    print.initResult = false;
    loginAsSupervisor();
    EXPECT_TRUE(runMain());
    EXPECT_EQ(print.notices, 1);
    EXPECT_EQ(window.shows, 1);

    resetProgramState();
    print.updateChosen = true;
    loginAsSupervisor();
    EXPECT_FALSE(runMain());
    EXPECT_EQ(window.shows, 1);
}

// Wherever start-up gives up once the texts are loaded, the language
// database is closed, whether start-up ends the program itself or a step
// it called has done so.
TEST_F(StartupTest, GivingUpClosesTheLanguageDatabase)
{
    win::FakeClock standing;
    struct Case {
        const char *name;
        std::function<void()> arrange;
    };
    const auto wrongPassword = [](Login &login) {
        for (int i = 0; i < 3; ++i)
            typeLogin(login, QStringLiteral("SUPERVISOR"), QStringLiteral("falsch"));
    };
    const Case cases[] = {
        {"third failed login", [&] { whenLoginDialog(wrongPassword); }},
        {"cancel in the login", [&] { whenLoginDialog([](Login &login) { login.BMAbbruch->click(); }); }},
        {"report library update chosen",
         [&] {
             print.initResult = false;
             print.updateChosen = true;
             loginAsSupervisor();
         }},
        {"failed schema upgrade",
         [&] {
             // The data database needs an upgrade, and its backup cannot be written.
             const QString data = dbFolder() + QStringLiteral("Vierzig.mdb");
             ASSERT_TRUE(QFile::copy(startDb(), data));
             execOn(data, {QStringLiteral("UPDATE MV_KLINIKDATEN SET KL_DBVERSION = '40'")});
             setIni("Datenbank", "Aktuelle", QStringLiteral("Vierzig.mdb"));
             ASSERT_TRUE(QDir().mkpath(MeravoBAS::UpgradeBackupName(data, 40, standing.now())));
             win::Clock::install(&standing);
             loginAsSupervisor();
         }},
        // Last: the start database stays of the wrong kind.
        {"start database of the wrong kind",
         [&] { execOn(startDb(), {QStringLiteral("UPDATE MV_KLINIKDATEN SET KL_TYP = 2")}); }},
    };
    install();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetProgramState();
        testsupport::resetServices();
        print.initResult = true;
        print.updateChosen = false;
        c.arrange();
        EXPECT_FALSE(runMain());
        win::Clock::install(nullptr);
        EXPECT_FALSE(LanguageBas::IsLanguageDBOpen());
    }
}

}  // namespace
