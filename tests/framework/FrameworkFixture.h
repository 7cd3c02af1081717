#pragma once

// A sandbox for form-framework tests: Windows and program folders inside a
// temporary folder, a fake clock, a language database whose messages name
// their number ("MSG<n> [<VAR>]") and whose screen texts read "TXT<n>", a
// clean settings table, project defaults and table registry, and on request
// a current SQLite database with tables made by the tests.

#include <gtest/gtest.h>

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "data/DBTOOLS.h"
#include "data/DataInitialize.h"
#include "platform/db/Engine.h"
#include "platform/db/JetRewriter.h"
#include "platform/db/SqliteBackend.h"
#include "platform/win/Environment.h"
#include "platform/win/PrivateProfile.h"
#include "tests/support/LanguageDb.h"
#include "tests/support/TestSupport.h"
#include "util/Global.h"
#include "util/LanguageBas.h"
#include "util/ShellServices.h"
#include "util/VBToolsGlobals.h"

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

class FrameworkFixture : public ::testing::Test {
protected:
    struct Message {
        int number;
        int symbol;
        const char *text = nullptr;  // "MSG<n> [<VAR>]" when not given
    };

    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        for (const char *sub : {"config", "prog", "db", "home", "state"})
            QDir(tmp.path()).mkpath(QLatin1String(sub));
        env.windowsDir = path("config/");
        env.programDir = path("prog/");
        env.variables.insert("HOME", path("home"));
        env.variables.insert("XDG_STATE_HOME", path("state"));
        win::Environment::install(&env);
        win::Clock::install(&clock);
        util::ShellServices::install(&shell);
        win::PrivateProfile::clearCache();
        GLOBAL::ReleaseAll();
        makeLanguageDb();
        LanguageBas::InitLanguage(6000, QString(), QString(), path("prog/"), true);
        VBTools::InitGlobalValues(400);
        VBTools::SetGlobalValue(VBTools::GVEdition, vb::Variant(30));
        DBTOOLS::InitTabRegistry(400);
        DataInitialize::InitTabellen();
    }

    void TearDown() override
    {
        DBTOOLS::CloseDB();
        if (rewriterSet)
            db::setStatementRewriter(previousRewriter);
        DBTOOLS::SetServerDefinition(ServerDefinition());
        DBTOOLS::ResetServerDefinition();
        LanguageBas::CloseLanguageDB();
        GLOBAL::ReleaseAll();
        util::ShellServices::install(nullptr);
        win::Clock::install(nullptr);
        win::Environment::install(nullptr);
        win::PrivateProfile::clearCache();
    }

    QString path(const QString &relative) const { return tmp.path() + QLatin1Char('/') + relative; }

    // A new SQLite database made current, with the given statements run on it.
    void useDatabase(const QStringList &statements)
    {
        // Statements in the file database's dialect, as start-up sets it.
        if (!rewriterSet) {
            previousRewriter = db::statementRewriter();
            db::setStatementRewriter(db::rewriteJetStatement);
            rewriterSet = true;
        }
        DBTOOLS::SetServerDefinition(ServerDefinition());
        std::unique_ptr<db::Database> database = db::engine().workspace()->createDatabase(path("db/Meravo.mdb"));
        ASSERT_TRUE(database) << db::engine().errors().description().toStdString();
        for (const QString &sql : statements)
            ASSERT_TRUE(database->execute(sql)) << sql.toStdString() << ": "
                                                << database->errors().description().toStdString();
        DBTOOLS::SetCurrentDB(std::move(database));
    }

    static const QList<ui::ScriptedMessageService::Shown> &boxes() { return testsupport::messages().shown(); }

    // The one box shown: message `number` with <VAR> filled (an empty var
    // leaves it unfilled) and `style`.
    void expectOneMessage(int number, int style, const QString &var = QString())
    {
        ASSERT_EQ(boxes().size(), 1);
        EXPECT_EQ(boxes().first().text,
                  QStringLiteral("MSG%1 [%2]").arg(number).arg(var.isEmpty() ? QStringLiteral("<VAR>") : var));
        EXPECT_EQ(boxes().first().style, style);
    }

    // Messages the framework shows; symbols as the program's text source has them.
    virtual QList<Message> messages() const
    {
        return {{2392, 3}, {22002, 3}, {22670, 0, "TIME|RECORDS|WAIT|"}};
    }
    // Screen texts, each reading "TXT<n>" unless `textOf` gives one.
    virtual QList<int> texts() const { return {7}; }
    virtual QString textOf(int n) const { return QStringLiteral("TXT%1").arg(n); }

    QTemporaryDir tmp;
    win::FakeEnvironment env;
    win::FakeClock clock;
    util::ShellServices shell;

private:
    bool rewriterSet = false;
    db::StatementRewriter previousRewriter;

    void makeLanguageDb()
    {
        QList<testsupport::LanguageMessage> list;
        for (const Message &m : messages())
            list.append({m.number, m.symbol,
                         m.text ? QString::fromUtf8(m.text) : QStringLiteral("MSG%1 [<VAR>]").arg(m.number)});
        QList<testsupport::LanguageText> screen;
        for (int n : texts())
            screen.append({n, textOf(n)});
        testsupport::writeLanguageDb(path("prog/language.mdb"), screen, list);
    }
};
