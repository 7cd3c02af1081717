#pragma once

// A sandbox for the database runtime: Windows, program, database and log
// folders inside a temporary folder, a language database in the program
// folder whose messages name their number ("MSG<n> [<VAR>] [<VAR1>]"), fresh
// project defaults, an unread server profile and no open database.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "data/DBTOOLS.h"
#include "data/DBTOOLSServerInfo.h"
#include "data/DBTOOLSState.h"
#include "platform/db/FakeEngine.h"
#include "data/DataInitialize.h"
#include "platform/win/Environment.h"
#include "platform/win/PrivateProfile.h"
#include "tests/support/TestSupport.h"
#include "util/Global.h"
#include "util/LanguageBas.h"
#include "util/ProjektDefaultsCLS.h"
#include "tests/support/LanguageDb.h"
#include "util/ShellServices.h"
#include "util/VBToolsGlobals.h"

// Readable failures for texts.
#ifndef MERAVO_TEST_PRINTS_QSTRING
#define MERAVO_TEST_PRINTS_QSTRING
inline void PrintTo(const QString &text, std::ostream *os)
{
    QString shown = text;
    shown.replace(QLatin1Char('\r'), QLatin1String("\\r")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
    *os << '"' << shown.toStdString() << '"';
}
#endif

// An end question that counts how often it is asked and keeps the program
// going; removed when it goes.
struct CountingEndQuestion {
    CountingEndQuestion()
    {
        ui::ExitService::setEndQuestion([this] {
            ++asked;
            return false;
        });
    }
    ~CountingEndQuestion() { ui::ExitService::setEndQuestion({}); }
    CountingEndQuestion(const CountingEndQuestion &) = delete;
    CountingEndQuestion &operator=(const CountingEndQuestion &) = delete;

    int asked = 0;
};

// A clock whose tick count moves on by `step` every time it is read.
class SteppingClock : public win::FakeClock {
public:
    qint64 step = 7;
    qint64 tickCount() const override { return ticks += step; }
    mutable qint64 ticks = 1000;
};

class DataFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        for (const char *sub : {"config", "prog", "db", "state"})
            QDir(tmp.path()).mkpath(QLatin1String(sub));
        env.windowsDir = path("config/");
        env.programDir = path("prog/");
        env.variables.insert("HOME", path("home"));
        env.variables.insert("XDG_STATE_HOME", path("state"));
        win::Environment::install(&env);
        win::Clock::install(&clock);
        shell.setFolder(1, path("db/"));
        util::ShellServices::install(&shell);
        win::PrivateProfile::clearCache();
        writeIni("[SQL Server]\n");
        GLOBAL::ReleaseAll();
        makeLanguageDb();
        LanguageBas::InitLanguage(600, QString(), QString(), path("prog/"), true);
        resetRuntime();
        VBTools::InitGlobalValues(400);
        VBTools::SetGlobalValue(VBTools::GVEdition, vb::Variant(30));
        DBTOOLS::InitTabRegistry(400);
        DataInitialize::InitTabellen();
    }

    void TearDown() override
    {
        resetRuntime();
        scopedEngine.reset();
        LanguageBas::CloseLanguageDB();
        util::ShellServices::install(nullptr);
        win::Clock::install(nullptr);
        win::Environment::install(nullptr);
        GLOBAL::ReleaseAll();
    }

    static void resetRuntime()
    {
        DBTOOLS::CloseDB();
        DBTOOLS::detail::state().odbcConnection.reset();
        DBTOOLS::detail::state().odbcWorkspace = nullptr;
        DBTOOLS::SetServerDefinition(ServerDefinition());
        DBTOOLS::ResetServerDefinition();
        DBTOOLS::SetDBErrorMode(0);
        DBTOOLS::SetDatabaseVersion(QString());
        DBTOOLS::ClearServerInfo();
    }

    // An engine that records calls instead of running them, until the test ends.
    db::FakeEngine &useFakeEngine()
    {
        resetRuntime();
        scopedEngine.reset();  // the previous engine comes back first
        auto fake = std::make_unique<db::FakeEngine>();
        db::FakeEngine &ref = *fake;
        scopedEngine = std::make_unique<db::ScopedEngine>(std::move(fake));
        return ref;
    }

    QString path(const QString &relative) const { return tmp.path() + QLatin1Char('/') + relative; }

    void writeFile(const QString &relative, const QByteArray &bytes)
    {
        QFile f(path(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    QByteArray readFile(const QString &relative) const
    {
        QFile f(path(relative));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The program INI file in the Windows folder.
    void writeIni(const QByteArray &content)
    {
        writeFile("config/Meravo.INI", content);
        win::PrivateProfile::clearCache();
    }

    const QList<ui::ScriptedMessageService::Shown> &boxes() const { return testsupport::messages().shown(); }

    // The one box shown: message `number` with its placeholders filled (an
    // empty one stays unfilled) and `style`.
    void expectOneMessage(int number, int style, const QString &var = QString(), const QString &var1 = QString())
    {
        ASSERT_EQ(boxes().size(), 1);
        EXPECT_EQ(boxes().first().text, QStringLiteral("MSG%1 [%2] [%3]")
                                            .arg(number)
                                            .arg(var.isEmpty() ? QStringLiteral("<VAR>") : var,
                                                 var1.isEmpty() ? QStringLiteral("<VAR1>") : var1));
        EXPECT_EQ(boxes().first().style, style);
    }

    QTemporaryDir tmp;
    win::FakeEnvironment env;
    SteppingClock clock;
    util::ShellServices shell;
    std::unique_ptr<db::ScopedEngine> scopedEngine;

private:
    void makeLanguageDb()
    {
        // Symbols as the program's text source gives them.
        testsupport::writeLanguageDb(path("prog/language.mdb"), {},
                                     {{4, 3}, {510, 3}, {590, 3}, {2383, 1}, {2384, 1}, {2388, 1}, {2389, 1}, {6880, 2},
                                      {6890, 1}, {6900, 4}, {13024, 1}, {13045, 3}, {13046, 3}, {13078, 3}, {13187, 3},
                                      {13219, 3}, {9560, 3}, {9561, 3}, {9540, 1}, {13051, 1}, {13343, 1}});
    }
};
