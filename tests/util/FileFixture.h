#pragma once

// A sandbox for the INI and file routines: Windows folder, log folder and
// home inside a temporary folder, a language database whose messages name
// their own number ("MSG<n> [<VAR>] [<VAR1>]"), and the current folder put
// back after each test.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "platform/win/Environment.h"
#include "platform/win/PrivateProfile.h"
#include "tests/support/LanguageDb.h"
#include "tests/support/TestSupport.h"
#include "util/LanguageBas.h"
#include "util/ShellServices.h"
#include "util/VBToolsProtocol.h"

class FileFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        oldCwd = QDir::currentPath();
        for (const char *sub : {"config", "home", "prog", "lang", "work"})
            QDir(tmp.path()).mkpath(QLatin1String(sub));
        env.windowsDir = path("config/");
        env.programDir = path("prog/");
        env.variables.insert("HOME", path("home"));
        env.variables.insert("XDG_STATE_HOME", path("state"));
        win::Environment::install(&env);
        util::ShellServices::install(&shell);
        win::PrivateProfile::clearCache();
        makeLanguageDb();
        LanguageBas::InitLanguage(600, QString(), QString(), path("lang/"), true);
        QDir::setCurrent(path("work"));
    }

    void TearDown() override
    {
        QDir::setCurrent(oldCwd);
        LanguageBas::CloseLanguageDB();
        util::ShellServices::install(nullptr);
        win::Environment::install(nullptr);
    }

    QString path(const QString &relative) const { return tmp.path() + QLatin1Char('/') + relative; }
    QString logFolder() const { return path("state/meravo/"); }

    QString write(const QString &relative, const QByteArray &bytes = QByteArray())
    {
        const QString p = path(relative);
        QDir().mkpath(QFileInfo(p).absolutePath());
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << p.toStdString();
        f.write(bytes);
        return p;
    }

    QByteArray read(const QString &relative) const
    {
        QFile f(path(relative));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The program INI file "Meravo.INI" in the Windows folder.
    void writeIni(const QByteArray &content) { write("config/Meravo.INI", content); }

    const QList<ui::ScriptedMessageService::Shown> &boxes() const { return testsupport::messages().shown(); }

    // The one box shown: message `number` with its first placeholder filled.
    void expectOneMessage(int number, const QString &var, int buttons = 0)
    {
        ASSERT_EQ(boxes().size(), 1);
        const QString prefix = QStringLiteral("MSG%1 [%2]").arg(number).arg(var);
        EXPECT_TRUE(boxes().first().text.startsWith(prefix))
            << boxes().first().text.toStdString() << " / expected " << prefix.toStdString();
        EXPECT_EQ(ui::buttonsOf(boxes().first().style), buttons);
    }

    // Whether this process may write into a folder that allows only reading
    // (it may when it runs with administrator rights).
    bool readOnlyFoldersHold()
    {
        const QString dir = path("probe-ro");
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const bool blocked = !QDir(dir).mkdir("x");
        QDir(dir).rmdir("x");
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return blocked;
    }

    QTemporaryDir tmp;
    win::FakeEnvironment env;
    util::ShellServices shell;
    QString oldCwd;

private:
    void makeLanguageDb()
    {
        QList<testsupport::LanguageMessage> messages;
        for (int n : {2409, 2545, 2573, 2574, 22001, 22120, 22130, 22160, 22190, 26015})
            messages.append({n, 3, n == 22001 ? QStringLiteral("MSG22001") : QString()});
        testsupport::writeLanguageDb(path("lang/language.mdb"),
                                     {{500, QStringLiteral("Bilder|*.bmp;*.jpg")}, {501, QStringLiteral("*.lst")}},
                                     messages);
    }
};

// The same with the clock at 15.01.2026 10:30, for the system protocol, whose
// lost entries a new test reports afresh.
class ProtocolFixture : public FileFixture {
protected:
    void SetUp() override
    {
        FileFixture::SetUp();
        win::Clock::install(&clock);
        VBTools::ReportLostProtocolEntriesAgain();
    }
    void TearDown() override
    {
        win::Clock::install(nullptr);
        FileFixture::TearDown();
    }

    win::FakeClock clock;
};
