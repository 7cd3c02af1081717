#pragma once

// The sandbox of the shell's tests: the database runtime's sandbox with the
// version-40 database of the schema upgrade, and the shell's messages in the
// test language database.

#include <QFileInfo>

#include "tests/data/SchemaFixture.h"
#include "tests/support/LanguageDb.h"
#include "util/VBTools.h"
#include "shell/MeravoBASUpgrade.h"
#include "framework/MeravoBAS.h"
#include "framework/GAUGE.h"

class MainShellFixture : public SchemaFixture {
protected:
    void SetUp() override
    {
        SchemaFixture::SetUp();
        // Waits of the database runtime (a second after adding a column) pass at once.
        win::Clock::install(&movingClock);
        LanguageBas::CloseLanguageDB();
        QList<testsupport::LanguageMessage> shellMessages;
        for (int n : {9401, 9402, 9403, 9404, 9405, 9406, 9407, 9408, 9409, 9410, 9411, 9412, 9413, 9414, 9415, 9425, 9426, 9431, 9432, 9446, 9491, 9492, 9493, 9494, 9520, 9521, 9522, 9523, 9524, 9525, 9526, 9527, 9528, 10000, 9050, 1506, 1508, 1509, 1510, 8002, 8003, 8004})
            shellMessages.append({n, 4});
        shellMessages.append({2595, 2});
        testsupport::addLanguageMessages(path("prog/language.mdb"), shellMessages);
        LanguageBas::InitLanguage(600, QString(), QString(), path("prog/"), true);
        testsupport::resetServices();
    }

    // A clock whose time moves on a second every time it is read.
    class MovingClock : public SteppingClock {
    public:
        QDateTime now() const override { return current.addSecs(++reads); }
        mutable qint64 reads = 0;
    };
    MovingClock movingClock;

    QString dbFile() const { return path("db/Daten.mdb"); }

    // The text of a message as the test language database writes it.
    static QString msg(int number, const QString &var = QStringLiteral("<VAR>"),
                       const QString &var1 = QStringLiteral("<VAR1>"))
    {
        return QStringLiteral("MSG%1 [%2] [%3]").arg(number).arg(var, var1);
    }

    QStringList shownTexts() const
    {
        QStringList texts;
        for (const auto &box : boxes())
            texts << box.text;
        return texts;
    }

    QString text(const QString &sql) { return firstValue(sql).toString(); }
};
