// Installations on the PostgreSQL test server, made by meravo-install as a
// hygiene team makes them: the README's steps as written, two workstations
// on one database, plan saves from two processes at once, the refusals, a
// creation that fails part way, the upgrade of a version-40 database at the
// first start, and where SUPERVISOR's first password may come from.

#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QTreeWidget>

#include "data/DataInitialize.h"
#include "framework/PlanListFields.h"
#include "planning/PlanData.h"
#include "planning/Planung.h"
#include "platform/db/OdbcBackend.h"
#include "platform/grid/SpreadGrid.h"
#include "shell/MainMenuCommands.h"
#include "shell/Passwords.h"
#include "tests/app/DemoAppFixture.h"
#include "tests/data/SchemaFixture.h"
#include "tests/odbc/OdbcFixture.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ProgramOnTerminal.h"

#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <termios.h>

namespace {

// Result of one finished child run. install() puts -1 in exitCode when the process crashed, so a
// crash cannot pass for the 0, 1 or 2 that the tests compare with. out and err stay apart because
// tests check which of the two streams a text came on.
struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

// The description helpers of the schema fixture, without its sandbox.
struct Schemas : SchemaFixture {
    using SchemaFixture::description;
    using SchemaFixture::readText;
    using SchemaFixture::withDelta;
};

// One item of a libpq connection text ("host=... port=... user=...").
QString ownerItem(const QString &key)
{
    // The items are split at blanks and the first one that starts with "key=" wins. With
    // "host=/run/pg port=5433 user=pg" the key "port" gives "5433". The "=" belongs to the
    // comparison, so "host" does not match an item "hostaddr=...". A value that itself holds a
    // blank would be cut there, and a key that is absent gives an empty text.
    for (const QString &part : qEnvironmentVariable("MERAVO_PG_OWNER").split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (part.startsWith(key + QLatin1Char('=')))
            return part.mid(key.size() + 1);
    return QString();
}

// Runs SQL as the cluster's owner through psql; false with its output.
bool asOwner(const QString &sql, QString *output = nullptr)
{
    // The owner's host, port and user go in through PGHOST, PGPORT and PGUSER, which psql reads by
    // itself. -X leaves out the user's psqlrc, -At prints bare rows, and ON_ERROR_STOP turns an
    // SQL error into a non-zero exit code. Callers send one statement per call, since PostgreSQL
    // refuses CREATE DATABASE and DROP DATABASE inside a transaction, and several statements in
    // one -c run as one.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGHOST"), ownerItem(QStringLiteral("host")));
    env.insert(QStringLiteral("PGPORT"), ownerItem(QStringLiteral("port")));
    env.insert(QStringLiteral("PGUSER"), ownerItem(QStringLiteral("user")));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-At"),
                                     QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-d"),
                                     QStringLiteral("postgres"), QStringLiteral("-c"), sql});
    p.waitForFinished(60000);
    // Both streams go into one text, because psql writes its error messages to standard error and
    // callers print this text when the statement failed.
    if (output)
        *output = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Gives a test its own database `server` on the PostgreSQL server and a sandbox folder reached
// through path(). Most tests run the install program as a child process with install(),
// installOnServer() or installFor(), then look at the result from outside with contents(), or
// through the program's own data layer with openInstallation(), exec() and value(). That data
// layer is global to the process, so one installation is open at a time.
class ServerInstall : public DemoAppFixture {
protected:
    // The call names ShellFixture, not the direct base, so a SetUp of DemoAppFixture itself does
    // not run; programFiles() is called here instead. A fatal failure in a called function only
    // leaves that function, hence the HasFatalFailure() check before going on.
    void SetUp() override
    {
        if (!OdbcTestDatabase::available() || qEnvironmentVariableIsEmpty("MERAVO_PG_OWNER"))
            GTEST_SKIP() << OdbcTestDatabase::kSkipReason;
        ShellFixture::SetUp();
        if (HasFatalFailure())
            return;
        programFiles();
        std::string error;
        ASSERT_TRUE(server.create(&error)) << error;
    }

    // A skipped test never reached ShellFixture::SetUp, so there is nothing to take down. In the
    // other case the connection goes first: PostgreSQL refuses to drop a database while a session
    // is on it.
    void TearDown() override
    {
        if (IsSkipped())
            return;
        DBTOOLS::CloseDB();
        DemoAppFixture::TearDown();
        server.drop();
    }

    // Role, password and data source come from the connection text the test run was given, so that
    // the installs log in as the same role that the plain test connections use.
    static QString role() { return OdbcTestDatabase::item(QStringLiteral("UID")); }
    static QString rolePassword() { return OdbcTestDatabase::item(QStringLiteral("PWD")); }
    static QString dataSource() { return OdbcTestDatabase::item(QStringLiteral("DSN")); }

    // The environment of an install step: the sandbox's configuration
    // folder, where it links its INI file.
    QProcessEnvironment installEnvironment() const
    {
        // XDG_CONFIG_HOME points into the sandbox so that a run does not touch the configuration
        // folder of the user who runs the tests. The offscreen platform lets the child start
        // without a display.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }

    // meravo-install with these arguments, no password in the environment
    // unless given, and `input` on its standard input.
    Outcome install(const QStringList &args, const QMap<QString, QString> &vars = {},
                    const QByteArray &input = QByteArray())
    {
        QProcess p;
        QProcessEnvironment env = installEnvironment();
        // Both passwords are removed first and `vars` applied after that, so a password set in the
        // shell of whoever runs the tests cannot reach the child, while one given by the test
        // does. A test about a missing password depends on this.
        env.remove(QStringLiteral("MERAVO_SUPERVISOR_PASSWORD"));
        env.remove(QStringLiteral("MERAVO_SERVER_PASSWORD"));
        for (auto it = vars.begin(); it != vars.end(); ++it)
            env.insert(it.key(), it.value());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(MERAVO_INSTALL_PROGRAM), args);
        // The input is buffered by QProcess until the child has started, and the channel closes
        // once it is written. With no input the child meets the end of its standard input at a
        // password prompt, so the run comes to an end and does not wait for typing.
        p.write(input);
        p.closeWriteChannel();
        p.waitForFinished(300000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }

    // An installation in `folder` on the test database.
    Outcome installOnServer(const QString &folder, const QMap<QString, QString> &vars, const QStringList &more = {})
    {
        // The role's password is not among the arguments; it travels in `vars`, normally the map
        // from passwords(), which install() puts into the child's environment.
        return install(QStringList{folder, QStringLiteral("--server"), dataSource(), QStringLiteral("--database"),
                                   server.name(), QStringLiteral("--user"), role()} +
                           more,
                       vars);
    }
    // An empty `supervisor` leaves the variable out altogether, it does not set it to an empty
    // text. That is how a test shows that joining an existing database needs no SUPERVISOR
    // password, or that creating one without it is refused.
    QMap<QString, QString> passwords(const QString &supervisor = QStringLiteral("Erster-Zugang-7")) const
    {
        QMap<QString, QString> vars{{QStringLiteral("MERAVO_SERVER_PASSWORD"), rolePassword()}};
        if (!supervisor.isEmpty())
            vars.insert(QStringLiteral("MERAVO_SUPERVISOR_PASSWORD"), supervisor);
        return vars;
    }

    // A connection of its own to a database of the server.
    static std::unique_ptr<db::Database> connect(db::Engine &engine, const QString &database,
                                                 const QString &user = role(), const QString &password = rolePassword())
    {
        // Names go through connectValue() and the password through connectSecret(), since the two
        // are written differently in the connection text. The four values are put in by one arg()
        // call, which replaces the markers in a single pass; with chained calls a password such as
        // "pct%41hex" would have its "%41" taken for a marker. Callers declare the engine ahead of
        // the database, so it is destroyed after it.
        return engine.openDatabase(QString(), db::dbDriverNoPrompt, false,
                                   QStringLiteral("ODBC;DSN=%1;UID=%2;PWD=%3;Database=%4")
                                       .arg(db::connectValue(dataSource()), db::connectValue(user),
                                            db::connectSecret(password), db::connectValue(database)));
    }

    // Each row becomes one text with its fields joined by "|", and the rows are sorted, because
    // SQL promises no order without ORDER BY and two snapshots must compare equal when the data is
    // equal. A query that fails is reported as a test failure and gives an empty list.
    static QStringList rows(db::Database &d, const QString &sql)
    {
        QStringList all;
        std::unique_ptr<db::Recordset> rs = d.openRecordset(sql, db::dbOpenSnapshot, db::dbSQLPassThrough);
        EXPECT_TRUE(rs) << sql.toStdString() << ": " << errorText(d.errors());
        for (; rs && !rs->eof(); rs->moveNext()) {
            QStringList values;
            for (int i = 0; i < rs->fieldCount(); ++i)
                values.append(rs->value(i).toString());
            all.append(values.join(QLatin1Char('|')));
        }
        all.sort();
        return all;
    }

    // Everything a database holds that an installation could write: its
    // tables with every row, its extensions and its own types.
    static QStringList contents(const QString &database, const QString &user = role(),
                                const QString &password = rolePassword())
    {
        // The snapshot is taken over an engine and a connection of its own, independent of
        // whatever the data layer has open at that moment, and it can therefore be taken in the
        // middle of a test.
        auto engine = db::createDefaultEngine();
        auto d = connect(*engine, database, user, password);
        EXPECT_TRUE(d) << errorText(engine->errors());
        // A stand-alone entry for the failed connection keeps the result from being equal to
        // QStringList(), which is what an empty database gives and what several tests expect after
        // an undone run.
        if (!d)
            return {QStringLiteral("no connection")};
        // plpgsql is left out because PostgreSQL puts it into a new database by default; without
        // the condition an untouched database would not give an empty list. An extension or type
        // left behind by a half-undone run shows up here even when its tables are gone.
        QStringList all = rows(*d, QStringLiteral("SELECT extname FROM pg_catalog.pg_extension WHERE extname <> 'plpgsql'"));
        all += rows(*d, QStringLiteral("SELECT t.typname FROM pg_catalog.pg_type t JOIN pg_catalog.pg_namespace n ON "
                                       "n.oid = t.typnamespace WHERE n.nspname = 'public'"));
        for (const QString &table : d->tableNames()) {
            // The heading line makes a table without rows visible too. The finished list is not
            // sorted again, so two snapshots are equal only if tableNames() gives the tables in
            // the same order both times.
            all.append(QStringLiteral("table ") + table);
            all += rows(*d, QStringLiteral("SELECT * FROM ") + table);
        }
        d->close();
        return all;
    }

    static QStringList tables(const QString &database)
    {
        QStringList names;
        for (const QString &line : contents(database))
            if (line.startsWith(QLatin1String("table ")))
                names.append(line.mid(6));
        return names;
    }

    // Every file of a folder, read whole.
    static QByteArray allFiles(const QString &folder)
    {
        // The contents are strung together in one byte array, so that a single contains() tells
        // whether a password stands in clear in what was read. A file that cannot be opened adds
        // nothing.
        QByteArray all;
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                all += f.readAll();
        }
        return all;
    }

    // The database runtime on the installation of `ini`, as the program
    // opens it, with the program's tables registered.
    static bool openInstallation(const QString &ini)
    {
        // The order matters: the new INI file is named and the cached profile text dropped before
        // the old connection and server definition go, and the table registry is set up before
        // InitTabellen() fills it and OpenDB() uses it. The cache has to go because child
        // processes write and rewrite INI files between two opens. The result is false also when a
        // database opens that is not a server database.
        util::ShellServices::instance().iniFile = ini;
        win::PrivateProfile::clearCache();
        DBTOOLS::CloseDB();
        DBTOOLS::ResetServerDefinition();
        DBTOOLS::InitTabRegistry(400);
        VBTools::SetGlobalValue(VBTools::GVEdition, vb::Variant(qint32(30)));
        DataInitialize::InitTabellen();
        return DBTOOLS::OpenDB(QString(), QString(), 0, true, false) && DBTOOLS::IsServer();
    }

    // The statement goes to the server as it stands. A failure here is fatal only for this
    // function: the calling test runs on, so the statements that follow may fail as a consequence.
    static void exec(const QString &sql)
    {
        ASSERT_TRUE(DBTOOLS::ExecSQL(sql, DBTOOLS::PassThroughMode(), false, true))
            << sql.toStdString() << ": " << DBTOOLS::GetLastErrorText().toStdString();
    }
    // First field of the first row. A query that fails and one that finds no row both give null
    // and neither is reported here, so a wrong column name shows up at the caller as an unexpected
    // value.
    static vb::Variant value(const QString &sql)
    {
        DBTOOLS::RecordsetPtr rs;
        if (!DBTOOLS::OpenRS(rs, sql, db::dbOpenSnapshot, DBTOOLS::PassThroughMode(), true) || !rs || rs->eof())
            return vb::Variant::null();
        return rs->value(0);
    }

    // Two areas and an object on the open database; their keys.
    struct Catalogue {
        // The member order is that of the braces makeCatalogue() returns; changing one without the
        // other would silently swap areas and object.
        qint32 areaA = 0, areaB = 0, object = 0;
    };
    // The inserts give no key, so the keys are read back by the codes S1, S2 and W1. That works as
    // long as a database gets this catalogue once; a second call on the same database would leave
    // two rows for each code and no telling which key comes back.
    static Catalogue makeCatalogue()
    {
        exec(QStringLiteral("INSERT INTO MV_BEREICH (BA_CODE, BA_BEZEICH, BA_TYP, BA_NOPRINT) VALUES "
                            "('S1', 'Station Eins', 1, 0)"));
        exec(QStringLiteral("INSERT INTO MV_BEREICH (BA_CODE, BA_BEZEICH, BA_TYP, BA_NOPRINT) VALUES "
                            "('S2', 'Station Zwei', 1, 0)"));
        exec(QStringLiteral("INSERT INTO MV_CHECKPOINT (CHE_CODE, CHE_BEZEICH, CHE_GRUPPE, CHE_POSITION, CHE_OBJEKT, "
                            "CHE_CHECKPOINT) VALUES ('W1', 'Waschbecken', 0, 10, 1, 0)"));
        return {value(QStringLiteral("SELECT BA_RECID FROM MV_BEREICH WHERE BA_CODE = 'S1'")).toLong(),
                value(QStringLiteral("SELECT BA_RECID FROM MV_BEREICH WHERE BA_CODE = 'S2'")).toLong(),
                value(QStringLiteral("SELECT CHE_RECID FROM MV_CHECKPOINT WHERE CHE_CODE = 'W1'")).toLong()};
    }

    // A new plan line of the object in both areas; its key.
    static qint32 saveLine(const Catalogue &c, const QString &remark)
    {
        // The same values that the plan save helper fills in, with 0 as the record to save, which
        // makes a new line. Joining both areas into `station` is what later gives two rows in
        // MV_PLANRELA for one row in MV_PLANUNG.
        PlanData::LineValues v;
        v.hyg = 1;
        v.objekt = c.object;
        v.station = IdListField::Join({c.areaA, c.areaB});
        v.bemerkung = vb::Variant(remark);
        QString loaded;
        const PlanData::SaveResult r = PlanData::SaveLine(0, v, loaded);
        // A failed save is noted but the key is returned all the same, so callers that go on to
        // use the key assert that it is greater than 0.
        EXPECT_EQ(r.failure, PlanData::Failure::None) << DBTOOLS::GetLastErrorText().toStdString();
        return r.recid;
    }

    // The area-plan editor opened from the main window, on the line `recid`
    // found in the area tree under `areaName`.
    void openAreaPlanEditorOn(qint32 recid, const QString &areaName)
    {
        // The editor is reached through the menu action, the way a user opens it, and the events
        // are processed so that the form is there when shownForm() looks for it. The ASSERT lines
        // leave only this method, not the test that called it.
        QAction *a = mainWindow->action(shell::CommandSource::Bearbeiten, 10);
        ASSERT_NE(a, nullptr);
        a->trigger();
        QApplication::processEvents();
        Planung *editor = shownForm<Planung>(QStringLiteral("Planung"));
        ASSERT_NE(editor, nullptr);
        QTreeWidgetItem *area = nullptr;
        // Areas are the top-level nodes and their plan lines the children. The search compares the
        // shown text; the first child is then taken to be the wanted line, which holds because the
        // test saved a single line for the area. CurrentRecord() confirms it after the click.
        for (int i = 0; i < editor->Tree[1]->topLevelItemCount(); ++i)
            if (editor->Tree[1]->topLevelItem(i)->text(0) == areaName)
                area = editor->Tree[1]->topLevelItem(i);
        ASSERT_NE(area, nullptr) << "no area node " << areaName.toStdString();
        ASSERT_GT(area->childCount(), 0);
        editor->TreeNodeClick(1, area->child(0));
        EXPECT_EQ(editor->CurrentRecord(), recid);
        EXPECT_EQ(editor->CurrentAreaName(), areaName);
        // The object table must show the name that makeCatalogue() gave to the object, which
        // proves that the line was loaded with its object and not merely selected in the tree.
        EXPECT_EQ(editor->Objekttab->cellText(3, 1), QStringLiteral("Waschbecken"));
        EXPECT_TRUE(testsupport::messages().shown().isEmpty()) << shownTexts().join(QLatin1Char('|')).toStdString();
        editor->close();
        QApplication::processEvents();
    }

    // A login role of this test's own with that password, owning a database
    // of the same name (UTF-8, as the README makes it); both go at the end of
    // the test.
    // `suffix` ends the name (quoted in SQL, so it may hold any character).
    QString makeRole(const QString &password, const QString &suffix = QString())
    {
        // Process id, a random number and the count of roles made so far, for example "r4711_52_0"
        // for the first and "r4711_907_1" for the second. Roles belong to the whole cluster and
        // not to one database, so test processes running side by side must not choose the same
        // name.
        const QString name = QStringLiteral("r%1_%2_%3")
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(QRandomGenerator::global()->bounded(1000000))
                                 .arg(madeRoles.size()) +
                             suffix;
        QString output;
        EXPECT_TRUE(
            asOwner(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD %2").arg(sqlName(name), sqlText(password)), &output))
            << output.toStdString();
        // template0 is needed because PostgreSQL lets a new database differ from its template in
        // encoding and locale only when it is copied from there. Both "%1" are filled by the one
        // arg() call, so role and database carry the same name.
        EXPECT_TRUE(asOwner(QStringLiteral("CREATE DATABASE %1 OWNER %1 ENCODING 'UTF8' LC_COLLATE 'C.UTF-8' "
                                           "LC_CTYPE 'C.UTF-8' TEMPLATE template0")
                                .arg(sqlName(name)),
                            &output))
            << output.toStdString();
        // Recorded even when one of the statements above failed, since EXPECT does not stop the
        // function. A role whose database could not be made is still dropped at the end.
        madeRoles.append(name);
        return name;
    }
    // A quoted name of SQL.
    static QString sqlName(QString name)
    {
        // Inner double quotes are doubled: a"b becomes "a""b". The parameter is taken by value
        // because replace() changes the text in place. A quoted name also keeps its letter case,
        // which PostgreSQL would otherwise fold to small letters.
        return QLatin1Char('"') + name.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    }
    // A text literal of SQL.
    static QString sqlText(QString text)
    {
        // Single quotes are doubled, so it's becomes 'it''s'. Role passwords in these tests hold
        // quotes, and without this the statement would end inside the password.
        return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
    }

    // meravo-install in `folder` on the database of the role `name`.
    Outcome installFor(const QString &folder, const QString &name, const QString &password,
                       const QString &supervisor = QString())
    {
        // Role and database share `name`, as makeRole() makes them. With `supervisor` left empty
        // the variable is not set, which is right for joining a database or for a folder that
        // already holds an installation; a first installation is refused without it.
        QMap<QString, QString> vars{{QStringLiteral("MERAVO_SERVER_PASSWORD"), password}};
        if (!supervisor.isEmpty())
            vars.insert(QStringLiteral("MERAVO_SUPERVISOR_PASSWORD"), supervisor);
        return install({folder, QStringLiteral("--server"), dataSource(), QStringLiteral("--database"), name,
                        QStringLiteral("--user"), name},
                       vars);
    }

    // The role that the program's connection on the installation logs in
    // as; empty when it does not connect.
    static QString loggedInAs(const QString &ini)
    {
        // The name is asked from the server itself, so it shows which role really logged in and
        // not which one the INI file names. The connection is closed in both cases, so that a
        // later ALTER ROLE or child process does not meet a session left open here.
        QString who;
        if (openInstallation(ini))
            who = value(QStringLiteral("SELECT current_user")).toString();
        DBTOOLS::CloseDB();
        return who;
    }

    // Drops what makeRole() made, also when a test ends early at an ASSERT. The database goes
    // before its role, because PostgreSQL refuses to drop a role that still owns one, and FORCE
    // ends sessions that are still connected. It holds a reference, so roles added after its
    // construction are included.
    struct DropRoles {
        QStringList &names;
        ~DropRoles()
        {
            for (const QString &name : names) {
                asOwner(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(sqlName(name)));
                asOwner(QStringLiteral("DROP ROLE IF EXISTS %1").arg(sqlName(name)));
            }
        }
    };

    // Created in SetUp() and dropped in TearDown(). Roles made with makeRole() have databases of
    // their own and do not use this one.
    OdbcTestDatabase server;
    QStringList madeRoles;
    // Has to stay declared after madeRoles: members are destroyed in reverse order, so the
    // destructor runs while the list it refers to still exists. Fixture members go after
    // TearDown(), when the data layer's connection is already closed.
    DropRoles dropRoles{madeRoles};
};

// ---- The README ----

// The fenced sh blocks of the README marked "<!-- readme-test: KIND -->",
// by their kind.
QMap<QString, QStringList> readmeBlocks()
{
    QFile f(QStringLiteral(MERAVO_SOURCE_DIR "/README.md"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    // The expression is anchored at both ends, so a marker counts only when it stands alone on its
    // line. The captured kind, for example "workstation" or "password-change", becomes the key in
    // the map.
    static const QRegularExpression marker(QStringLiteral("^<!-- readme-test: ([a-z-]+) -->$"));
    QMap<QString, QStringList> blocks;
    QString kind;
    QString block;
    bool inBlock = false;
    for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        // Inside a block the lines are taken as they are until the closing fence, so a marker or a
        // second "```sh" there is plain text. A block that is never closed is not added.
        if (inBlock) {
            if (line == QLatin1String("```")) {
                blocks[kind].append(block);
                inBlock = false;
                kind.clear();
            } else {
                block += line + QLatin1Char('\n');
            }
        } else if (const QRegularExpressionMatch m = marker.match(line); m.hasMatch()) {
            kind = m.captured(1);
        } else if (!kind.isEmpty() && line == QLatin1String("```sh")) {
            inBlock = true;
            block.clear();
        } else {
            // Every other line outside a block forgets the marker. The fence must therefore follow
            // the marker on the very next line; even a blank line between them takes the block out
            // of the test, and the size checks in the tests are there to notice that.
            kind.clear();
        }
    }
    return blocks;
}

// The README's workstation blocks as one script, the names the README has a
// workstation set for its site given first.
QString readmeScript(const QStringList &blocks, const QMap<QString, QString> &site)
{
    // With "set -u" the shell stops at a name that was never set, so a README block that uses a
    // site name missing from `site` fails and does not run with an empty text.
    QString script = QStringLiteral("set -u\n");
    // The values are written without quotes, so they must hold no blanks or characters special to
    // the shell. QMap walks its keys in sorted order, which does no harm as the assignments do not
    // refer to each other.
    for (auto it = site.begin(); it != site.end(); ++it)
        script += QStringLiteral("%1=%2\n").arg(it.key(), it.value());
    int n = 0;
    for (const QString &block : blocks) {
        ++n;
        // After each block the status of its last command is checked, and a failure ends the
        // script with the number of the block, for example "block 2 ended with 1". arg() applies
        // only to this literal and not to the block in front of it, so percent signs in the
        // README's text stay untouched.
        script += block + QStringLiteral("status=$?; [ $status -eq 0 ] || { echo \"block %1 ended with $status\" >&2; "
                                         "exit 1; }\n")
                              .arg(n);
    }
    return script;
}

TEST_F(ServerInstall, TheReadmeStepsGiveTwoWorkstationsAndTheProgramStartsOnThem)
{
    // The README's server steps run in a test of their own, on a cluster
    // set up as Debian sets one up; here the role and its database are the
    // test's, and every workstation runs the same blocks.
    const QMap<QString, QStringList> blocks = readmeBlocks();
    const QStringList workstation = blocks.value(QStringLiteral("workstation"));
    const QStringList starts = blocks.value(QStringLiteral("start"));
    ASSERT_GE(workstation.size(), 3);
    ASSERT_FALSE(starts.isEmpty());
    // The start command itself is not run by the test; startProgram() below opens the same
    // installation inside the test process. Comparing the text keeps the README from naming
    // another INI file than the one the test starts with.
    EXPECT_EQ(starts.first().trimmed(), QStringLiteral("meravo .INI=\"$HOME/meravo/Meravo.INI\""));

    // A role and a database of this test's own.
    const QString name = QStringLiteral("readme_%1_%2").arg(QCoreApplication::applicationPid()).arg(
        QRandomGenerator::global()->bounded(1000000));
    const QString password = QStringLiteral("Rolle-%1").arg(QRandomGenerator::global()->bounded(1000000));
    const QString supervisor = QStringLiteral("Hygiene-Start-42");
    // Declared before the role is created, so an ASSERT that ends the test early still drops it.
    // It runs at the end of the test body, which is before TearDown() closes the program's
    // connection; FORCE is what lets the database go while that session is open.
    struct Cleanup {
        QString name;
        ~Cleanup()
        {
            asOwner(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
            asOwner(QStringLiteral("DROP ROLE IF EXISTS %1").arg(name));
        }
    } cleanup{name};
    ASSERT_TRUE(asOwner(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(name, password)));
    ASSERT_TRUE(asOwner(QStringLiteral("CREATE DATABASE %1 OWNER %1 ENCODING 'UTF8' LC_COLLATE 'C.UTF-8' "
                                       "LC_CTYPE 'C.UTF-8' TEMPLATE template0")
                            .arg(name)));
    const QMap<QString, QString> site{{QStringLiteral("server"), QStringLiteral("127.0.0.1")},
                                      {QStringLiteral("port"), ownerItem(QStringLiteral("port"))},
                                      {QStringLiteral("role"), name},
                                      {QStringLiteral("database"), name}};
    // This folder is put in front of PATH for the shell, so that the bare command name in the
    // README's blocks finds the program under test and not an installed one.
    const QString binaries = QFileInfo(QStringLiteral(MERAVO_INSTALL_PROGRAM)).absolutePath();

    // Two workstations: each its own home folder; what is typed comes on
    // standard input (the role's password, then SUPERVISOR's twice).
    QStringList homes;
    // Three typed lines for the first workstation and one for the second: only the run that
    // creates the database asks for SUPERVISOR's password. If the second asked as well, it would
    // meet the end of its input and the script would fail.
    for (const QString &input : {password + QLatin1Char('\n') + supervisor + QLatin1Char('\n') + supervisor +
                                     QLatin1Char('\n'),
                                 password + QLatin1Char('\n')}) {
        const QString home = path(QStringLiteral("home%1").arg(homes.size() + 1));
        QDir().mkpath(home);
        homes.append(home);
        QProcess sh;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        env.insert(QStringLiteral("PATH"), binaries + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // These variables would let the steps succeed for reasons the README does not mention:
        // ODBCINI replaces the .odbc.ini in the home folder, the PG ones are defaults of libpq,
        // and the two passwords would replace the typing. What remains is what a fresh login has.
        for (const char *unset : {"ODBCINI", "MERAVO_SUPERVISOR_PASSWORD", "MERAVO_SERVER_PASSWORD", "PGHOST",
                                  "PGPORT", "PGUSER", "PGPASSWORD"})
            env.remove(QLatin1String(unset));
        sh.setProcessEnvironment(env);
        sh.setWorkingDirectory(home);
        sh.start(QStringLiteral("sh"), {QStringLiteral("-c"), readmeScript(workstation, site)});
        sh.write(input.toUtf8());
        sh.closeWriteChannel();
        ASSERT_TRUE(sh.waitForFinished(300000));
        const QString output = QString::fromUtf8(sh.readAllStandardOutput() + sh.readAllStandardError());
        ASSERT_EQ(sh.exitCode(), 0) << output.toStdString();
        EXPECT_FALSE(output.contains(password)) << "the role's password was shown";
        EXPECT_FALSE(output.contains(supervisor)) << "SUPERVISOR's password was shown";
    }
    // Both installations name the server database; the second only joined.
    for (const QString &home : homes) {
        const QString ini = home + QStringLiteral("/meravo/Meravo.INI");
        ASSERT_TRUE(QFileInfo::exists(ini));
        // permissions() also reports the rights of the current user in bits of their own, so the
        // value is masked down to owner, group and other before it is compared. What must be left
        // is reading and writing for the owner alone.
        EXPECT_EQ(QFileInfo(ini).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther |
                                                   QFile::WriteOther | QFile::ReadOwner | QFile::WriteOwner),
                  QFile::ReadOwner | QFile::WriteOwner);
        EXPECT_FALSE(allFiles(home).contains(password.toUtf8()));
        EXPECT_FALSE(allFiles(home).contains(supervisor.toUtf8()));
        // An installation on a server must not bring along the database file that an installation
        // without one makes.
        EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/meravo/db/Meravo.mdb")));
    }

    // The program on the second workstation's installation, as the README
    // starts it: a plan line saved there opens in the area-plan editor.
    const QByteArray odbcIni = qgetenv("ODBCINI");
    // From here the program runs in the test process, whose HOME is unchanged, so the ODBC driver
    // manager would not find the .odbc.ini that the README's blocks wrote in the second home. The
    // old value is read before this and put back by `restore`, on an early return too.
    qputenv("ODBCINI", (homes.last() + QStringLiteral("/.odbc.ini")).toUtf8());
    struct Restore {
        QByteArray value;
        ~Restore() { qputenv("ODBCINI", value); }
    } restore{odbcIni};
    startProgram(supervisor, homes.last() + QStringLiteral("/meravo/Meravo.INI"));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(DBTOOLS::IsServer());
    // The name proves that the start used the README's database; the fixture's own `server` exists
    // beside it on the same cluster.
    EXPECT_EQ(DBTOOLS::GetDataBaseName(), name);
    const Catalogue c = makeCatalogue();
    const qint32 line = saveLine(c, QStringLiteral("Nach README"));
    ASSERT_GT(line, 0);
    // The line was saved for both areas, so it must be found under the second one as well, not
    // just under the one named first.
    openAreaPlanEditorOn(line, QStringLiteral("Station Zwei"));
    // Start-up writes into the INI file and keeps it its owner's.
    EXPECT_EQ(QFileInfo(homes.last() + QStringLiteral("/meravo/Meravo.INI")).permissions() &
                  (QFile::ReadGroup | QFile::ReadOther),
              QFile::Permissions());
}

// ---- Two workstations ----

TEST_F(ServerInstall, TwoInstallationsShareOneDatabaseAndTheSecondChangesNothingThere)
{
    const Outcome first = installOnServer(path("ws1"), passwords());
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_TRUE(first.out.startsWith(QLatin1String("installed:"))) << first.out.toStdString();
    const QStringList before = contents(server.name());
    EXPECT_TRUE(before.contains(QStringLiteral("citext")));
    // The comparison ignores letter case, since PostgreSQL gives back names that were created
    // without quotes in small letters.
    EXPECT_TRUE(before.contains(QStringLiteral("table mv_klinikdaten"), Qt::CaseInsensitive));

    // The second needs no SUPERVISOR password and writes only its folder.
    const Outcome second = installOnServer(path("ws2"), passwords(QString()));
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_TRUE(second.out.startsWith(QLatin1String("joined"))) << second.out.toStdString();
    // The whole snapshot is compared, rows included, so a second SUPERVISOR, a changed version
    // number or a rewritten record would show.
    EXPECT_EQ(contents(server.name()), before);

    // A line saved through one is read through the other.
    ASSERT_TRUE(openInstallation(path("ws1/Meravo.INI"))) << DBTOOLS::GetLastErrorText().toStdString();
    const Catalogue c = makeCatalogue();
    const qint32 line = saveLine(c, QStringLiteral("Von Platz eins"));
    ASSERT_GT(line, 0);
    DBTOOLS::CloseDB();
    // The same process changes over to the other workstation's INI file. The remark read here must
    // therefore have come from the shared database and not from anything the first installation
    // kept in its folder.
    ASSERT_TRUE(openInstallation(path("ws2/Meravo.INI"))) << DBTOOLS::GetLastErrorText().toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT PLA_BEMERKUNG FROM MV_PLANUNG WHERE PLA_RECID = %1").arg(line)).toString(),
              QStringLiteral("Von Platz eins"));
    // One row for each of the two areas that saveLine() joined.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM MV_PLANRELA WHERE PR_PLAN = %1").arg(line)).toLong(), 2);
}

TEST_F(ServerInstall, TwoProcessesSavingAtOnceKeepEverySaveTheyReport)
{
    // The first run creates the database and the second joins it, even though both are given a
    // SUPERVISOR password.
    for (const char *folder : {"ws1", "ws2"}) {
        const Outcome r = installOnServer(path(folder), passwords());
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
    ASSERT_TRUE(openInstallation(path("ws1/Meravo.INI"))) << DBTOOLS::GetLastErrorText().toStdString();
    const Catalogue c = makeCatalogue();
    DBTOOLS::CloseDB();

    // Saves for each process, so up to 400 lines go into the same tables. The helper numbers its
    // remarks from 0 to 199 behind its tag.
    const int count = 200;
    const QString go = path("go");
    QProcess helpers[2];
    for (int i = 0; i < 2; ++i) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        helpers[i].setProcessEnvironment(env);
        // The folders count from 1 and the tags from 0: the first helper works on ws1 with tag P0,
        // the second on ws2 with tag P1. The different tags are what later tells whose line a row
        // is.
        helpers[i].start(QStringLiteral(MERAVO_PLAN_SAVE_HELPER),
                         {path(QStringLiteral("ws%1/Meravo.INI").arg(i + 1)), QString::number(c.object),
                          QString::number(c.areaA), QString::number(c.areaB), QString::number(count),
                          QStringLiteral("P%1").arg(i), go});
    }
    // An empty file is enough, since the helpers look only for its existence. Each opens its
    // database first and then polls for the file, so the time one needs for opening is kept out of
    // the stretch in which both save.
    QFile(go).open(QIODevice::WriteOnly);
    ASSERT_TRUE(openInstallation(path("ws2/Meravo.INI")));
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(helpers[i].waitForFinished(300000));
        // The message after << is evaluated only when the assertion fails. On success the output
        // is still unread and is there for the next statement.
        ASSERT_EQ(helpers[i].exitCode(), 0) << helpers[i].readAllStandardOutput().toStdString();
        const QStringList lines =
            QString::fromUtf8(helpers[i].readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Every save gives one answer: done with its key, or a failure.
        EXPECT_EQ(lines.size(), count);
        int saved = 0;
        for (const QString &l : lines) {
            // For the line "saved 17 5" of the first helper the parts are "saved", "17" and "5",
            // so row 17 must hold the remark "P0-5". A key handed out twice would show here, as
            // the row could carry only one of the two remarks. value() gives an empty text for a
            // missing part, so a short line fails the comparison and does not crash.
            const QStringList f = l.split(QLatin1Char(' '));
            if (f.value(0) != QLatin1String("saved")) {
                EXPECT_EQ(f.value(0), QStringLiteral("failed")) << l.toStdString();
                continue;
            }
            ++saved;
            const QString key = f.value(1);
            EXPECT_EQ(value(QStringLiteral("SELECT PLA_BEMERKUNG FROM MV_PLANUNG WHERE PLA_RECID = %1").arg(key))
                          .toString(),
                      QStringLiteral("P%1-%2").arg(i).arg(f.value(2)))
                << l.toStdString();
            EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM MV_PLANRELA WHERE PR_PLAN = %1 AND PR_STATION IN "
                                           "(%2, %3)")
                                .arg(key)
                                .arg(c.areaA)
                                .arg(c.areaB))
                          .toLong(),
                      2)
                << l.toStdString();
        }
        // Counts the other way round: rows in the table against saves reported. A save reported as
        // failed that still left its row would make the count too high. arg() fills in "%1" and
        // leaves "%%" alone, which LIKE reads like a single "%", so the pattern for the first
        // helper matches "P0-" and whatever follows.
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM MV_PLANUNG WHERE PLA_BEMERKUNG LIKE 'P%1-%%'").arg(i))
                      .toLong(),
                  saved);
    }
}

// ---- Refusals ----

TEST_F(ServerInstall, EachRefusalSaysWhyAndLeavesTheServerDatabaseAsItWas)
{
    // A database of another program, and one whose schema is newer.
    OdbcTestDatabase foreign, newer;
    std::string error;
    ASSERT_TRUE(foreign.create(&error)) << error;
    ASSERT_TRUE(newer.create(&error)) << error;
    {
        auto engine = db::createDefaultEngine();
        auto d = connect(*engine, foreign.name());
        // One table that is not of the program's schema is enough to make this the database of
        // another program.
        ASSERT_TRUE(d && d->execute(QStringLiteral("CREATE TABLE kunden (nr integer)")));
    }
    {
        // Made by a regular installation first and then raised by one version, so the version
        // number is the only thing that distinguishes it from a database that could be joined.
        const Outcome made = install({path("newer"), QStringLiteral("--server"), dataSource(), QStringLiteral("--database"),
                                  newer.name(), QStringLiteral("--user"), role()},
                                 passwords());
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
        auto engine = db::createDefaultEngine();
        auto d = connect(*engine, newer.name());
        ASSERT_TRUE(d && d->execute(QStringLiteral("UPDATE MV_KLINIKDATEN SET KL_DBVERSION = %1")
                                        .arg(DataSchema::CurrentVersion + 1)));
    }
    // A data source whose server does not listen.
    const QString deadIni = path("dead-odbc.ini");
    {
        QFile f(deadIni);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Nothing is expected to listen on this port, so the connection is refused at once. The
        // entry names no user either, which the run without --user further down relies on.
        f.write("[dead]\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\nPort=1\nDatabase=meravo\n");
    }
    // One refusal: what the run is given, extra environment variables, a part of the expected
    // message and the database whose contents must stay the same. The password is kept per case
    // because the test also checks that the message does not repeat it.
    struct Case {
        const char *name;
        QString source, database, password;
        QMap<QString, QString> more;
        const char *says;
        QString database2;  // the database to compare
    };
    const Case cases[] = {
        {"server not reached", QStringLiteral("dead"), server.name(), rolePassword(),
         {{QStringLiteral("ODBCINI"), deadIni}}, "cannot be opened", server.name()},
        {"wrong password", dataSource(), server.name(), QStringLiteral("falsch"), {}, "password authentication failed",
         server.name()},
        {"role does not own the database", dataSource(), QStringLiteral("postgres"), rolePassword(), {},
         "does not own", QStringLiteral("postgres")},
        {"another program's tables", dataSource(), foreign.name(), rolePassword(), {}, "another program",
         foreign.name()},
        {"newer schema", dataSource(), newer.name(), rolePassword(), {}, "newer than this program",
         newer.name()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The snapshot uses the fixture's own role and password and not those of the case, so it
        // can be taken even where the case gives a wrong password or a server that cannot be
        // reached.
        const QStringList before = contents(c.database2);
        QMap<QString, QString> vars = passwords();
        // Replaces the entry that passwords() has set, since a QMap holds one value per key. The
        // variables in c.more come afterwards and would win over both.
        vars.insert(QStringLiteral("MERAVO_SERVER_PASSWORD"), c.password);
        for (auto it = c.more.begin(); it != c.more.end(); ++it)
            vars.insert(it.key(), it.value());
        // The cases share one folder. As no INI file may exist after any of them, each following
        // case starts again as a first installation and not as a repeat on an existing one.
        const QString folder = path(QStringLiteral("refused"));
        const Outcome r = install({folder, QStringLiteral("--server"), c.source, QStringLiteral("--database"), c.database,
                               QStringLiteral("--user"), role()},
                              vars);
        EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(c.password)) << "the password was shown";
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/Meravo.INI")));
        EXPECT_EQ(contents(c.database2), before);
    }
    // A data source that names no user, and none given; and a name that no
    // odbc.ini holds.
    QMap<QString, QString> dead = passwords();
    dead.insert(QStringLiteral("ODBCINI"), deadIni);
    // Exit code 1 and a message that names the missing option. The run must find this out from the
    // data source's entry, because the arguments alone are not wrong: a data source that does name
    // a user needs no --user.
    const Outcome unnamed = install({path("unnamed"), QStringLiteral("--server"), QStringLiteral("dead")}, dead);
    EXPECT_EQ(unnamed.exitCode, 1);
    EXPECT_TRUE(unnamed.err.contains(QLatin1String("--user"))) << unnamed.err.toStdString();
    const Outcome unknown = install({path("unnamed"), QStringLiteral("--server"), QStringLiteral("nirgends")}, passwords());
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_TRUE(unknown.err.contains(QLatin1String("no data source nirgends was found"))) << unknown.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path("unnamed")));
}

TEST_F(ServerInstall, ADemoWhoseSampleFilesFailLeavesNothingOnTheServer)
{
    // The demo's data without the manufacturer's sample database: the
    // samples fail after the folder is made.
    QDir().mkpath(path("baddemo"));
    for (const char *name : {"Demo.tsv", "Desinfektionsmittel.txt"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(MERAVO_DEMO_DIR "/") + QLatin1String(name),
                                path("baddemo/") + QLatin1String(name)));
    // InstallServer() is called in the test process here, because the folders for the program's
    // files and the demo data are options the test has to set itself. The error comes back as text
    // and not on a stream.
    shell::ServerInstallOptions o;
    o.base.folder = path("ws");
    o.base.programFolder = path("prog");
    o.base.demoFolder = path("baddemo");
    o.base.demo = true;
    o.dataSource = dataSource();
    o.database = server.name();
    o.user = role();
    o.serverPassword = rolePassword();
    o.supervisorPassword = [] { return QStringLiteral("Erster-Zugang-7"); };
    QString error;
    EXPECT_EQ(shell::InstallServer(o, &error), shell::InstallResult::Failed);
    EXPECT_TRUE(error.contains(QLatin1String("Hersteller"))) << error.toStdString();
    // An empty list means more than no tables: extensions and types made before the samples failed
    // must be gone as well, so that the next installation finds the database empty.
    EXPECT_EQ(contents(server.name()), QStringList());
    EXPECT_FALSE(QFileInfo::exists(path("ws")));
}

TEST_F(ServerInstall, ASecondInstallOnAnExistingFolderTriesThePasswordAndKeepsOnlyAWholeInstallation)
{
    const QString ini = path("ws/Meravo.INI");
    const Outcome made = installOnServer(path("ws"), passwords());
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    // Reads the file anew at each call. One that is missing or unreadable gives an empty array,
    // which differs from the text of the finished installation, so a vanished file fails the
    // comparison.
    const auto readIni = [&ini] {
        QFile f(ini);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = readIni();

    // The folder already holds an installation, so the run makes nothing and says "kept:". It does
    // log in with the password given, as the refusal below shows.
    const Outcome kept = installOnServer(path("ws"), passwords());
    EXPECT_EQ(kept.exitCode, 0) << kept.err.toStdString();
    EXPECT_TRUE(kept.out.startsWith(QLatin1String("kept:"))) << kept.out.toStdString();

    // A password the server refuses: said, with the step that takes a
    // changed one, and nothing changes.
    QMap<QString, QString> wrongPassword = passwords();
    wrongPassword.insert(QStringLiteral("MERAVO_SERVER_PASSWORD"), QStringLiteral("falsch"));
    const Outcome refused = installOnServer(path("ws"), wrongPassword);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QLatin1String("password authentication failed")) &&
                refused.err.contains(QLatin1String("--update-server-password")))
        << refused.err.toStdString();
    EXPECT_FALSE(refused.out.contains(QLatin1String("kept"))) << refused.out.toStdString();
    EXPECT_EQ(readIni(), before);

    // A server database that lost its users' table is no whole installation.
    {
        auto engine = db::createDefaultEngine();
        auto d = connect(*engine, server.name());
        // The INI file and the login stay good, so a check of the connection alone would pass.
        // Only a look at the tables can tell that this installation is no longer usable.
        ASSERT_TRUE(d && d->execute(QStringLiteral("DROP TABLE MV_USER")));
        d->close();
    }
    const Outcome broken = installOnServer(path("ws"), passwords());
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_TRUE(broken.err.contains(QLatin1String("not whole")) && broken.err.contains(QLatin1String("MV_USER"), Qt::CaseInsensitive))
        << broken.err.toStdString();
    EXPECT_EQ(readIni(), before);
}

// Whatever keeps an existing installation from opening, in whatever
// language the server gives it: the server's reason, and both mends, a typo
// in the password given and a password changed on the server.
TEST_F(ServerInstall, AnExistingInstallationThatDoesNotOpenGivesTheServersReasonAndBothHints)
{
    const QString password = QStringLiteral("Hinweis-Rolle-4");
    const QString name = makeRole(password);
    const QString folder = path("hinted");
    const Outcome made = installFor(folder, name, password, QStringLiteral("Erster-Zugang-7"));
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    QFile ini(folder + QStringLiteral("/Meravo.INI"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray before = ini.readAll();
    ini.close();
    struct Case {
        const char *name;
        QString given;
        QString onServer;  // run as the cluster's owner first
        const char *reason;
    };
    // The ALTER ROLE of the second case stays in force until the end of the test, so a case added
    // after it would meet a role that may not log in. The role's name can stand there without
    // quotes because makeRole() was called without a suffix.
    const Case cases[] = {
        {"a typo in the password", password + QLatin1Char('x'), QString(), "password authentication failed"},
        {"a role that may not log in", password, QStringLiteral("ALTER ROLE %1 NOLOGIN").arg(name),
         "not permitted to log in"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.onServer.isEmpty())
            ASSERT_TRUE(asOwner(c.onServer));
        const Outcome r = installFor(folder, name, c.given);
        EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
        // Both hints must appear whatever the reason is: the message cannot know whether the
        // password was mistyped now or changed on the server earlier.
        for (const char *said : {c.reason, "Check the password given", "changed on the server",
                                 "--update-server-password"})
            EXPECT_TRUE(r.err.contains(QLatin1String(said))) << said << ": " << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(c.given)) << "the password was shown";
        // The QFile is closed after each reading and opened again, so readAll() starts from the
        // beginning and sees the file as it is on disk after this run.
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        EXPECT_EQ(ini.readAll(), before);
        ini.close();
    }
}

TEST_F(ServerInstall, ACreationThatFailsPartWayLeavesTheDatabaseEmpty)
{
    // The program folder's description ends in a table whose name the
    // server refuses: every table before it has been made when it fails.
    QFile schema(path("prog/MeravoSchema.tsv"));
    ASSERT_TRUE(schema.open(QIODevice::Append));
    // The leading line break ends the last line of the description if it has none, so the new
    // table starts on a line of its own. ORDER is a reserved word of SQL, which the server does
    // not accept as a bare table name. The file belongs to the sandbox, so other tests are not
    // affected.
    schema.write("\nORDER\tNR\t4\t0\n");
    schema.close();
    shell::ServerInstallOptions o;
    o.base.folder = path("ws");
    o.base.programFolder = path("prog");
    o.base.demoFolder = QStringLiteral(MERAVO_DEMO_DIR);
    o.base.demo = true;
    o.dataSource = dataSource();
    o.database = server.name();
    o.user = role();
    o.serverPassword = rolePassword();
    // The password source is a callback, so the test can count the calls. Exactly 1 shows that the
    // run got past the question before it failed, and did not ask again while undoing its work.
    int asked = 0;
    o.supervisorPassword = [&asked] {
        ++asked;
        return QStringLiteral("Erster-Zugang-7");
    };
    QString error;
    EXPECT_EQ(shell::InstallServer(o, &error), shell::InstallResult::Failed);
    EXPECT_TRUE(error.contains(QLatin1String("ORDER"))) << error.toStdString();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(contents(server.name()), QStringList());
    EXPECT_FALSE(QFileInfo::exists(path("ws")));
    // A failed run reports through `error` and its result. A message box on top would need
    // somebody to answer it, which an install step in a terminal does not have.
    EXPECT_TRUE(testsupport::messages().shown().isEmpty()) << shownTexts().join(QLatin1Char('|')).toStdString();
}

// A further workstation whose INI file a full disk cuts: the run fails with
// the file and the reason, its folder is gone, and the server database is
// as it was.
TEST_F(ServerInstall, AnIniFileThatAFullDiskCutsFailsTheRunAndLeavesNothing)
{
    const Outcome first = installOnServer(path("ws1"), passwords());
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    const QStringList before = contents(server.name());
    // The limit holds for a whole process and, once its hard value is lowered, cannot be raised
    // again by an ordinary user, so the installation runs in a child. It starts without a limit;
    // the stage callback sets one of 200 bytes just before the INI file, so that files written
    // earlier are not the ones cut.
    const testsupport::ChildRun run = testsupport::runWithFileSizeLimit(RLIM_INFINITY, [&] {
        shell::ServerInstallOptions o;
        o.base.folder = path("ws2");
        o.base.programFolder = path("prog");
        o.base.demoFolder = QStringLiteral(MERAVO_DEMO_DIR);
        o.base.stageReached = [](shell::InstallStage stage) {
            if (stage != shell::InstallStage::BeforeIni)
                return;
            // From here no file grows past the first part of the INI text.
            const struct rlimit limit = {200, 200};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        };
        o.dataSource = dataSource();
        o.database = server.name();
        o.user = role();
        o.serverPassword = rolePassword();
        QString error;
        // The child can hand back only bytes, so result and message are put into one text, the
        // number first. `error` is read after InstallServer() has returned and filled it.
        return (QString::number(int(shell::InstallServer(o, &error))) + QLatin1Char(' ') + error).toUtf8();
    });
    ASSERT_TRUE(run.finished);
    // The complete message is compared: the number of the result, the file with its path and the
    // system's own text for a file that exceeds its limit. No supervisorPassword was set in the
    // options, since a further workstation does not need one.
    EXPECT_EQ(QString::fromUtf8(run.report),
              QStringLiteral("%1 %2 cannot be written: File too large")
                  .arg(int(shell::InstallResult::Failed))
                  .arg(path("ws2/Meravo.INI")));
    EXPECT_FALSE(QFileInfo::exists(path("ws2")));
    EXPECT_EQ(contents(server.name()), before);
}

// ---- The schema upgrade ----

TEST_F(ServerInstall, AVersion40ServerDatabaseIsJoinedAndUpgradedAtTheFirstStart)
{
    // The old schema is derived from the present description and a list of differences, so no full
    // copy has to be kept. The assertion on the version guards against a fixture that no longer
    // leads back to 40.
    const DataSchema::Description v40 =
        Schemas::withDelta(Schemas::description(),
                           Schemas::readText(QStringLiteral(MERAVO_SOURCE_DIR "/tests/data/fixtures/schema-v40.tsv")));
    ASSERT_EQ(v40.version, 40);
    {
        // The version-40 database as an older program made it on the server.
        QFile ini(path("old.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // An INI file written by hand, with the password in the encoded form that the data layer
        // expects. Servertype reads MSSERVER although the server is PostgreSQL; openInstallation()
        // accepts the installation as a server database with it. Here too a single arg() call puts
        // in the values, so percent signs in them are left alone.
        ini.write(QStringLiteral("[SQL Server]\nServertype=MSSERVER\nDSNName=%1\nUID=%2\nDataBaseName=%3\n"
                                 "ServerPassword=%4\n")
                      .arg(dataSource(), role(), server.name(), DBTOOLS::EncodeText(rolePassword()))
                      .toUtf8());
        ini.close();
        ASSERT_TRUE(openInstallation(path("old.ini"))) << DBTOOLS::GetLastErrorText().toStdString();
        DataSchema::NewDatabase options;
        options.kind = DataSchema::Kind::Start;
        options.clinicName = QStringLiteral("Altes Haus");
        options.supervisorPasswordHash = Passwords::Hash(QStringLiteral("Alt-Passwort-40"));
        // Works on the database that openInstallation() has just opened, which is still empty. The
        // hash of the old password goes in with it, and the login further down shows that the
        // upgrade keeps it.
        ASSERT_TRUE(DataSchema::CreateSchema(v40, options, true)) << DataSchema::LastError().toStdString();
        exec(QStringLiteral("INSERT INTO MV_DESINFEKT (DES_CODE, DES_BEZEICH, DES_TEXT1, DES_TEXT2) VALUES ('D1', "
                            "'Händedesinfektion', 'Hersteller A', 'Hände')"));
        DBTOOLS::CloseDB();
        // The program's state in this process is put back, so that the later start runs from the
        // beginning and reads the version from the database and not from what was loaded here.
        resetProgramState();
    }
    const QStringList before = contents(server.name());
    const Outcome joined = installOnServer(path("ws"), passwords(QString()));
    ASSERT_EQ(joined.exitCode, 0) << joined.err.toStdString();
    EXPECT_TRUE(joined.out.startsWith(QLatin1String("joined"))) << joined.out.toStdString();
    // Joining must leave the old schema alone: the snapshot is the same as before, version number
    // included. The upgrade belongs to the start of the program that follows.
    EXPECT_EQ(contents(server.name()), before);

    startProgram(QStringLiteral("Alt-Passwort-40"), path("ws/Meravo.INI"));
    ASSERT_FALSE(HasFatalFailure());
    // The version is compared as a number; vb::Val takes it out of the text the query gives.
    EXPECT_EQ(vb::Val(value(QStringLiteral("SELECT KL_DBVERSION FROM MV_KLINIKDATEN")).toString()),
              DataSchema::CurrentVersion);
    // The row was inserted before the upgrade and without this column, so its value shows that
    // rows already present are filled in when the column is added.
    EXPECT_EQ(value(QStringLiteral("SELECT DES_LINK FROM MV_DESINFEKT WHERE DES_CODE = 'D1'")).toString(),
              QStringLiteral("INFO"));
    // Both statements fail if one of the named columns is missing after the upgrade, and that is
    // all they test. They succeed on empty tables too, so no rows have to be made first.
    exec(QStringLiteral("UPDATE MV_BEREICH SET BA_NOPRINT = 0"));
    exec(QStringLiteral("UPDATE MV_CHECKPOINT SET CHE_OBJEKT = 1, CHE_CHECKPOINT = 0"));
}

// ---- SUPERVISOR's first password ----

// A first installation on a server asks SUPERVISOR's first password inside
// its run, once the database was found empty. Ctrl+C or a kill at that
// prompt on a terminal ends the run as a failed step does: the terminal has
// its echo back, nothing of the run is left in the folder or on the server,
// and the status is 130. The next installation then makes the database.
TEST_F(ServerInstall, AStopAtTheSupervisorPromptInsideTheRunUndoesTheRun)
{
    const QString folder = path("ws");
    const QStringList args{folder,        QStringLiteral("--server"), dataSource(), QStringLiteral("--database"),
                           server.name(), QStringLiteral("--user"),   role()};
    // putenv() keeps the pointer and makes no copy, so these two buffers must be changeable arrays
    // that live until the child has started the program. That is why they are named variables out
    // here and not temporaries inside the lambda.
    QByteArray config = "XDG_CONFIG_HOME=" + QFile::encodeName(path("config"));
    QByteArray rolePasswordGiven = "MERAVO_SERVER_PASSWORD=" + rolePassword().toUtf8();
    // Both rounds use the same folder and database. The second reaches the prompt only if the
    // first left nothing behind, since a database that was already filled would be joined without
    // asking.
    for (const int stop : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(stop));
        int terminal = -1;
        const pid_t child = testsupport::startOnTerminal(
            QByteArrayLiteral(MERAVO_INSTALL_PROGRAM), args,
            [&] {
                ::unsetenv("MERAVO_SUPERVISOR_PASSWORD");
                ::putenv(config.data());
                ::putenv(rolePasswordGiven.data());
                ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            },
            terminal);
        ASSERT_GE(child, 0);
        // Waits for the prompt before the signal is sent; sent earlier, it would hit the program
        // before it has turned off the echo and written its record, and the test would say nothing
        // about the prompt.
        const QByteArray prompt = testsupport::readTerminal(terminal, "SUPERVISOR's first password: ");
        ASSERT_TRUE(prompt.contains("SUPERVISOR's first password: ")) << prompt.toStdString();
        // The run is under way: its record is written.
        EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Meravo.INI.unfinished")));
        ::kill(child, stop);
        // Everything it shows until it ends.
        const QByteArray shown = testsupport::readTerminal(terminal, QByteArray("\n\n\n"));
        int status = 0;
        // Collects the status of this very child and keeps it from staying behind as a zombie. By
        // then its output has been read to the end.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        termios mode{};
        // The terminal's settings are read after the child is gone but before the descriptor is
        // closed. ECHO must be set again; without it the user's shell would show nothing of what
        // is typed.
        ASSERT_EQ(::tcgetattr(terminal, &mode), 0);
        EXPECT_NE(mode.c_lflag & ECHO, tcflag_t(0));
        ::close(terminal);
        // The program has to exit by itself and not die of the signal. 130 is 128 + 2, the shell's
        // number for SIGINT; SIGTERM would give 143 by the same rule, but a stop at this prompt
        // ends with 130 for both.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << status << shown.toStdString();
        // sigabbrev_np() gives the name without its prefix, so the texts looked for are "stopped
        // by SIGINT at the prompt" and "stopped by SIGTERM at the prompt".
        EXPECT_TRUE(shown.contains(QByteArray("stopped by SIG") + sigabbrev_np(stop) + " at the prompt"))
            << shown.toStdString();
        EXPECT_FALSE(QFileInfo::exists(folder));
        EXPECT_EQ(contents(server.name()), QStringList());
    }
    const Outcome made = installOnServer(folder, passwords());
    EXPECT_EQ(made.exitCode, 0) << made.err.toStdString();
    // "installed:" and not "joined" tells that the run found the database empty and created it.
    EXPECT_TRUE(made.out.startsWith(QLatin1String("installed:"))) << made.out.toStdString();
}

TEST_F(ServerInstall, WithoutAPasswordSourceNoInstallationHoldsASupervisorPassword)
{
    // A file installation and a new server database, with nothing to give
    // the password: refused, nothing made.
    const Outcome file = install({path("file")}, {}, QByteArray());
    EXPECT_EQ(file.exitCode, 1);
    EXPECT_TRUE(file.err.contains(QLatin1String("SUPERVISOR needs a first password"))) << file.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path("file")));
    const Outcome onServer = installOnServer(path("srv"), passwords(QString()));
    EXPECT_EQ(onServer.exitCode, 1);
    EXPECT_TRUE(onServer.err.contains(QLatin1String("SUPERVISOR needs a first password"))) << onServer.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path("srv")));
    EXPECT_EQ(contents(server.name()), QStringList());
    // Two answers that differ are no password either.
    const Outcome differ = install({path("file")}, {}, "Eins-Passwort\nZwei-Passwort\n");
    EXPECT_EQ(differ.exitCode, 1);
    EXPECT_TRUE(differ.err.contains(QLatin1String("differ"))) << differ.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path("file")));

    // Each source of the password; none leaves it in clear anywhere.
    struct Case {
        const char *name;
        QStringList args;
        QMap<QString, QString> vars;
        QByteArray input;
        QString password;
    };
    // Two different passwords, one for typing and one for the environment, so a case that took its
    // password from the wrong source would fail at Verify().
    const QString typed = QStringLiteral("Getippt-Zugang-3");
    const QString given = QStringLiteral("Umgebung-Zugang-5");
    // The folder is the first argument in every case and is read back with args.first(). The demo
    // is the one case that gives no password; it falls back on the program's own demo password.
    // For the server case the typed order matters: the role's password first, then SUPERVISOR's
    // twice.
    const Case cases[] = {
        {"file, typed twice", {path("a")}, {}, (typed + QLatin1Char('\n') + typed + QLatin1Char('\n')).toUtf8(), typed},
        {"file, from the environment", {path("b")}, {{QStringLiteral("MERAVO_SUPERVISOR_PASSWORD"), given}}, {}, given},
        {"demo without one", {path("c"), QStringLiteral("--demo")}, {}, {}, shell::DemoSupervisorPassword()},
        {"server, typed twice after the role's password",
         {path("d"), QStringLiteral("--server"), dataSource(), QStringLiteral("--database"), server.name(),
          QStringLiteral("--user"), role()},
         {},
         (rolePassword() + QLatin1Char('\n') + typed + QLatin1Char('\n') + typed + QLatin1Char('\n')).toUtf8(),
         typed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = install(c.args, c.vars, c.input);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QString folder = c.args.first();
        EXPECT_FALSE(allFiles(folder).contains(c.password.toUtf8()));
        EXPECT_FALSE(allFiles(folder).contains(rolePassword().toUtf8()));
        // The stored hash verifies the password.
        if (c.args.contains(QStringLiteral("--server"))) {
            ASSERT_TRUE(openInstallation(folder + QStringLiteral("/Meravo.INI")));
            EXPECT_EQ(QFileInfo(folder + QStringLiteral("/Meravo.INI")).permissions() &
                          (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                      QFile::Permissions());
        } else {
            DBTOOLS::CloseDB();
            DBTOOLS::SetCurrentDB(db::engine().workspace(0)->openDatabase(folder + QStringLiteral("/db/Meravo.mdb")));
        }
        const QString stored =
            value(QStringLiteral("SELECT USR_PASSWORD FROM MV_USER WHERE USR_NAME = 'SUPERVISOR'")).toString();
        // Two checks that complete each other: the stored text is not the password itself, and yet
        // Verify() accepts the password against it.
        EXPECT_NE(stored, c.password);
        EXPECT_TRUE(Passwords::Verify(c.password, stored));
        // In the cases that install into a file this also shows that nothing was written to the
        // server, as its database holds no line at all until the server case has run.
        for (const QString &line : contents(server.name()))
            EXPECT_FALSE(line.contains(c.password)) << line.toStdString();
        // The next case opens another installation in this same process, so the connection and the
        // program's state of this one have to go first.
        DBTOOLS::CloseDB();
        resetProgramState();
    }
}

// ---- No runtime folder ----

// Without $XDG_RUNTIME_DIR (after "su -", in some ssh sessions) the install
// step takes the user's private folder and the toolkit does not warn.
TEST(InstallProgram, SaysNothingOfAMissingRuntimeFolder)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(MERAVO_INSTALL_PROGRAM), {});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // A call without arguments ends with 2 and the usage text, whereas a refused installation ends
    // with 1. It is the shortest run that still goes through the program's start, where the
    // toolkit would give its warning.
    EXPECT_EQ(p.exitCode(), 2);
    EXPECT_TRUE(err.startsWith(QLatin1String("usage:"))) << err.toStdString();
    EXPECT_FALSE(err.contains(QLatin1String("XDG_RUNTIME_DIR"))) << err.toStdString();
}

// Over ssh the session's platform may be one that needs a display the step
// does not have; it opens no window, so it works all the same.
TEST(InstallProgram, WorksWithAnInheritedPlatformThatHasNoDisplay)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With xcb and no display Qt normally aborts while it starts. The install program must
    // therefore choose a platform of its own whatever it inherits, and a normal exit is checked
    // first because an abort would otherwise only show as an odd exit code.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), tmp.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("MERAVO_SUPERVISOR_PASSWORD"), QStringLiteral("Erster-Zugang-7"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(MERAVO_INSTALL_PROGRAM), {tmp.filePath(QStringLiteral("neu"))});
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(300000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).startsWith(QLatin1String("installed:")));
    EXPECT_TRUE(QFileInfo::exists(tmp.filePath(QStringLiteral("neu/db/Meravo.mdb"))));
}

// A system protocol that cannot be written (a full or read-only home, a
// file left by a run as root) is said on standard error: the step opens no
// window, ends whole, and a second run keeps only what is whole.
TEST(InstallProgram, AProtocolThatCannotBeWrittenIsSaidOnStandardErrorAndOnlyAWholeInstallationIsKept)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString folder = tmp.filePath(QStringLiteral("neu"));
    // One run of the demo installation on the same folder each time, so that the second call meets
    // what the first one made. No folder can be created below /proc, not even by root, which makes
    // the protocol fail on each machine where the test runs.
    const auto run = [&] {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_STATE_HOME"), QStringLiteral("/proc/x"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), tmp.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("MERAVO_SUPERVISOR_PASSWORD"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(MERAVO_INSTALL_PROGRAM), {folder, QStringLiteral("--demo")});
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(300000));
        return Outcome{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                       QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    };
    const Outcome made = run();
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    EXPECT_TRUE(made.out.startsWith(QLatin1String("installed:"))) << made.out.toStdString();
    // The message has to name the place that could not be written. "QWidget" would appear in Qt's
    // complaint about a window made without a window application, a sign that the program tried to
    // show the message in a box.
    EXPECT_TRUE(made.err.contains(QLatin1String("/proc/x"))) << made.err.toStdString();
    EXPECT_FALSE(made.err.contains(QLatin1String("QWidget"))) << made.err.toStdString();
    const Outcome again = run();
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_TRUE(again.out.startsWith(QLatin1String("kept:"))) << again.out.toStdString();

    // A start database without its users' table is no whole installation.
    {
        auto engine = db::createDefaultEngine();
        auto d = engine->openDatabase(folder + QStringLiteral("/db/Meravo.mdb"));
        ASSERT_TRUE(d && d->execute(QStringLiteral("DROP TABLE MV_USER")));
        // Closed before the next run, so that the child process opens the database file while
        // nobody else has it open.
        d->close();
    }
    const Outcome broken = run();
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_TRUE(broken.err.contains(QLatin1String("not whole")) && broken.err.contains(QLatin1String("MV_USER")))
        << broken.err.toStdString();
    EXPECT_FALSE(broken.out.contains(QLatin1String("kept"))) << broken.out.toStdString();
}

// ---- Role passwords of any characters ----

TEST_F(ServerInstall, RolePasswordsOfAnyCharactersInstallJoinAndLogIn)
{
    struct Case {
        const char *name;
        QString password;
    };
    // Characters that mean something on the way to the server: semicolon, equals sign and braces
    // in the connection text, quotes in SQL, percent and digits in QString::arg(), and letters
    // outside ASCII that depend on the encoding. The last one mixes them, as a rule for one
    // character can undo that for another.
    const Case cases[] = {
        {"semicolon", QStringLiteral("semi;colon-1")},
        {"leading brace", QStringLiteral("{brace-first")},
        {"closing brace", QStringLiteral("close}brace")},
        {"percent and hex digits", QStringLiteral("pct%41hex")},
        {"plus", QStringLiteral("plus+sign")},
        {"equals", QStringLiteral("equals=sign")},
        {"quotes", QStringLiteral("quotes'and\"double")},
        {"blank", QStringLiteral("with blank")},
        {"umlaut", QStringLiteral("Umlaut-äöüß")},
        {"all at once", QStringLiteral("{a;b}}c%41+d=e'f\" gä")},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = makeRole(c.password);
        // Both folders of a case carry the same number; n goes up only in the second line. The
        // first case uses pw0/ws1 and pw0/ws2, and its run with the wrong password then goes to
        // pw1/wrong, a folder that does not exist yet, so that it is a first installation too.
        const QString first = path(QStringLiteral("pw%1/ws1").arg(n));
        const QString second = path(QStringLiteral("pw%1/ws2").arg(n++));
        const Outcome made = installFor(first, name, c.password, QStringLiteral("Erster-Zugang-7"));
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
        EXPECT_TRUE(made.out.startsWith(QLatin1String("installed:"))) << made.out.toStdString();
        const Outcome joined = installFor(second, name, c.password);
        ASSERT_EQ(joined.exitCode, 0) << joined.err.toStdString();
        EXPECT_TRUE(joined.out.startsWith(QLatin1String("joined"))) << joined.out.toStdString();
        for (const QString &folder : {first, second}) {
            // Asking the server for the role shows that the password was read whole: had a part of
            // it been taken for another item of the connection text, the login would fail or end
            // up with a different name.
            EXPECT_EQ(loggedInAs(folder + QStringLiteral("/Meravo.INI")), name);
            EXPECT_FALSE(allFiles(folder).contains(c.password.toUtf8()));
        }
        // A wrong password of the same kind is refused as wrong.
        const Outcome wrong =
            installFor(path(QStringLiteral("pw%1/wrong").arg(n)), name, c.password + QLatin1Char('x'));
        // The refusal must come from the server's check of the password. An error about the form
        // of the connection text would mean that the password never got there as it was given.
        EXPECT_EQ(wrong.exitCode, 1);
        EXPECT_TRUE(wrong.err.contains(QLatin1String("password authentication failed"))) << wrong.err.toStdString();
    }
    // The program logs in on the last workstation with SUPERVISOR.
    startProgram(QStringLiteral("Erster-Zugang-7"), path(QStringLiteral("pw%1/ws2/Meravo.INI").arg(n - 1)));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(value(QStringLiteral("SELECT current_user")).toString(), madeRoles.last());
}

// ---- Names the driver takes ----

TEST_F(ServerInstall, RoleAndDatabaseNamesWithEqualsAndBracesInstallAndLogIn)
{
    // psqlODBC takes a name bare; braces around it would become part of it.
    const QString password = QStringLiteral("Namens-Zugang-5");
    // The suffix comes after the usual name, for example "r4711_52_0a=b}c". It serves as role and
    // as database name, so both items of the connection text hold the two characters.
    const QString name = makeRole(password, QStringLiteral("a=b}c"));
    const Outcome made = installFor(path("named/ws1"), name, password, QStringLiteral("Erster-Zugang-7"));
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    EXPECT_EQ(loggedInAs(path("named/ws1/Meravo.INI")), name);
    const Outcome joined = installFor(path("named/ws2"), name, password);
    ASSERT_EQ(joined.exitCode, 0) << joined.err.toStdString();
    startProgram(QStringLiteral("Erster-Zugang-7"), path("named/ws2/Meravo.INI"));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(value(QStringLiteral("SELECT current_user")).toString(), name);
    // Role and database are asked separately, since a braced name could be wrong in one item and
    // right in the other.
    EXPECT_EQ(value(QStringLiteral("SELECT current_database()")).toString(), name);
}

TEST_F(ServerInstall, APasswordNamingAnotherRoleNeverConnectsAsThatRole)
{
    const QString decoyPassword = QStringLiteral("Decoy-Zugang-9");
    const QString decoy = makeRole(decoyPassword);
    // Written bare into a connection text, this password would end at the semicolon and be
    // followed by the items of a different role, with that role's valid password. The decoy really
    // exists and can log in, so a mix-up would show as a successful connection under the wrong
    // name and not as an error.
    const QString hostile = QStringLiteral("x;UID=%1;PWD=%2").arg(decoy, decoyPassword);
    // A role whose password has that form is that role's.
    const QString victim = makeRole(hostile);
    const Outcome made = installFor(path("victim"), victim, hostile, QStringLiteral("Erster-Zugang-7"));
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    EXPECT_EQ(loggedInAs(path("victim/Meravo.INI")), victim);

    // Given for a role whose password is another, it is refused, by the
    // install and by the program's connection.
    const QString other = makeRole(QStringLiteral("Anderes-Passwort-3"));
    // The server must see the text as one password and refuse it for `other`. The message may not
    // repeat the decoy's password either, which would happen if the connection text were quoted in
    // it.
    const Outcome refused = installFor(path("other"), other, hostile, QStringLiteral("Erster-Zugang-7"));
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QLatin1String("password authentication failed"))) << refused.err.toStdString();
    EXPECT_FALSE(refused.err.contains(decoyPassword));
    QFile ini(path("other.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // Written by hand because the install program has just refused to make such an installation.
    // It takes the same password past the installer and into the program's own way of connecting;
    // "%2" stands twice because role and database have the same name.
    ini.write(QStringLiteral("[SQL Server]\nServertype=MSSERVER\nDSNName=%1\nUID=%2\nDataBaseName=%2\n"
                             "ServerPassword=%3\n")
                  .arg(dataSource(), other, DBTOOLS::EncodeText(hostile))
                  .toUtf8());
    ini.close();
    // An empty name means that no connection came about. The decoy's name here would mean that the
    // password had been read as further items.
    EXPECT_EQ(loggedInAs(path("other.ini")), QString());
    EXPECT_FALSE(DBTOOLS::GetLastErrorText().contains(decoyPassword));
}

// ---- Installs at once ----

TEST_F(ServerInstall, TwoInstallsStartedTogetherMakeOneDatabaseAndTheSecondJoins)
{
    QProcess runs[2];
    // The environments are prepared in a loop of their own, so that the two starts below follow
    // each other directly and the runs overlap as far as possible.
    for (int i = 0; i < 2; ++i) {
        QProcessEnvironment env = installEnvironment();
        env.insert(QStringLiteral("MERAVO_SERVER_PASSWORD"), rolePassword());
        env.insert(QStringLiteral("MERAVO_SUPERVISOR_PASSWORD"), QStringLiteral("Erster-Zugang-7"));
        runs[i].setProcessEnvironment(env);
    }
    for (int i = 0; i < 2; ++i)
        runs[i].start(QStringLiteral(MERAVO_INSTALL_PROGRAM),
                      {path(QStringLiteral("ws%1").arg(i)), QStringLiteral("--server"), dataSource(),
                       QStringLiteral("--database"), server.name(), QStringLiteral("--user"), role()});
    QStringList outs;
    // Waiting for one after the other is enough, since both are already running. Each must end
    // with 0: the slower one has to wait or join, and not fail because the database is being made.
    for (QProcess &p : runs) {
        ASSERT_TRUE(p.waitForFinished(300000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_EQ(p.exitCode(), 0) << out.toStdString() << p.readAllStandardError().toStdString();
        outs.append(out);
    }
    // Which of the two comes first is left open; the test asks only that exactly one says
    // "installed:". Two would mean that both created the schema, none that both took the other for
    // the maker.
    const qsizetype made = outs.filter(QRegularExpression(QStringLiteral("^installed:"))).size();
    EXPECT_EQ(made, 1) << outs.join(QStringLiteral("|")).toStdString();
    for (const QString &out : outs) {
        if (out.startsWith(QLatin1String("installed:")))
            continue;
        // The other joined, said so, and said it did not use its password.
        EXPECT_TRUE(out.contains(QLatin1String("joined the server database as a further workstation")))
            << out.toStdString();
        EXPECT_TRUE(out.contains(QLatin1String("SUPERVISOR password given was not used"))) << out.toStdString();
    }
    // One clinic record and one SUPERVISOR, and both workstations reach them.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(openInstallation(path(QStringLiteral("ws%1/Meravo.INI").arg(i))));
        // Two clinic records or two SUPERVISOR rows would be the trace of both runs filling the
        // tables. The count is taken through each workstation, which also shows that both INI
        // files work.
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM MV_KLINIKDATEN")).toLong(), 1);
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM MV_USER WHERE USR_NAME = 'SUPERVISOR'")).toLong(), 1);
        DBTOOLS::CloseDB();
    }
}

// ---- A changed role password ----

TEST_F(ServerInstall, AChangedRolePasswordIsTakenByTheReadmeStepAndNothingElseInTheIniChanges)
{
    // Both passwords hold characters with a meaning in the connection text, so the change is tried
    // in the difficult case: the new one has to be encoded in the INI file and still log in.
    const QString old = QStringLiteral("Alt;Rolle-1");
    const QString changed = QStringLiteral("{Neu}Rolle=%41 2");
    const QString name = makeRole(old);
    const QString home = path("home-ws");
    const QString ini = home + QStringLiteral("/meravo/Meravo.INI");
    QDir().mkpath(home);
    const Outcome made = installFor(home + QStringLiteral("/meravo"), name, old, QStringLiteral("Erster-Zugang-7"));
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    ASSERT_EQ(loggedInAs(ini), name);
    // The README's step takes the demo's installation on the role along,
    // its INI file named in small letters, which the program finds as well.
    const QString demoIni = home + QStringLiteral("/meravo-demo/meravo.ini");
    // Given no SUPERVISOR password, as the role's database exists since the run before and this
    // one joins it.
    const Outcome demo = installFor(home + QStringLiteral("/meravo-demo"), name, old);
    ASSERT_EQ(demo.exitCode, 0) << demo.err.toStdString();
    ASSERT_TRUE(QFile::rename(home + QStringLiteral("/meravo-demo/Meravo.INI"), demoIni));
    // Read as lines, so that the comparison at the end can tell which entries changed.
    const auto readIni = [&ini] {
        QFile f(ini);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    };
    const QStringList before = readIni();

    ASSERT_TRUE(asOwner(QStringLiteral("ALTER ROLE %1 PASSWORD %2").arg(name, sqlText(changed))));
    // The password kept in the INI file no longer works from here on. Without this check the
    // successful login at the end could still be due to the old one.
    EXPECT_EQ(loggedInAs(ini), QString());

    // A password that the server refuses changes nothing.
    const Outcome wrong = install({home + QStringLiteral("/meravo"), QStringLiteral("--update-server-password")},
                                  {{QStringLiteral("MERAVO_SERVER_PASSWORD"), QStringLiteral("falsch")}});
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_TRUE(wrong.err.contains(QLatin1String("password authentication failed"))) << wrong.err.toStdString();
    EXPECT_EQ(readIni(), before);

    // The README's step, typed on the workstation.
    // Two blocks: the password step, then the loop over the installations.
    const QStringList blocks = readmeBlocks().value(QStringLiteral("password-change"));
    // A missing block would make the script shorter and still successful, so their number is
    // checked before anything runs.
    ASSERT_EQ(blocks.size(), 2);
    QProcess sh;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    env.insert(QStringLiteral("PATH"), QFileInfo(QStringLiteral(MERAVO_INSTALL_PROGRAM)).absolutePath() +
                                           QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("MERAVO_SERVER_PASSWORD"));
    sh.setProcessEnvironment(env);
    sh.start(QStringLiteral("sh"), {QStringLiteral("-c"), readmeScript(blocks, {})});
    // Typed once, though two installations are updated. The shell's second block has to pass it
    // on, and the count of 2 further down shows that it reached both.
    sh.write((changed + QLatin1Char('\n')).toUtf8());
    sh.closeWriteChannel();
    ASSERT_TRUE(sh.waitForFinished(300000));
    const QString output = QString::fromUtf8(sh.readAllStandardOutput() + sh.readAllStandardError());
    ASSERT_EQ(sh.exitCode(), 0) << output.toStdString();
    EXPECT_FALSE(output.contains(changed));
    EXPECT_EQ(output.count(QLatin1String("updated the role's password")), 2) << output.toStdString();

    EXPECT_EQ(loggedInAs(demoIni), name);
    EXPECT_EQ(loggedInAs(ini), name);
    const QStringList after = readIni();
    // Equal lengths are asserted first: the loop uses one index for both lists, and an added or
    // removed line would shift the rest and make the names it collects worthless.
    ASSERT_EQ(after.size(), before.size());
    QStringList differing;
    for (qsizetype i = 0; i < after.size(); ++i)
        if (after.at(i) != before.at(i))
            differing.append(after.at(i).section(QLatin1Char('='), 0, 0));
    EXPECT_EQ(differing, QStringList{QStringLiteral("ServerPassword")});
    EXPECT_FALSE(after.join(QLatin1Char('\n')).contains(changed));
    EXPECT_EQ(QFileInfo(ini).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther |
                                              QFile::WriteOther | QFile::ReadOwner | QFile::WriteOwner),
              QFile::ReadOwner | QFile::WriteOwner);
    // No copy of the check is left beside it.
    EXPECT_EQ(QDir(home + QStringLiteral("/meravo")).entryList({QStringLiteral("Meravo.INI*")}, QDir::Files),
              QStringList{QStringLiteral("Meravo.INI")});
}

}  // namespace
