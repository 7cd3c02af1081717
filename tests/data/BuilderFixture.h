#pragma once

// Statement builder tests: the registry as start-up fills it, a server
// profile per dialect, the builder's refusal messages in the language
// database, and golden tables with one expected text per dialect.

#include <array>
#include <functional>

#include "data/SQLDefinition.h"
#include "tests/data/DataFixture.h"

class BuilderFixture : public DataFixture {
protected:
    enum Dialect { Jet = 0, Mssql = 1, Anywhere = 2, Oracle = 3 };
    static constexpr std::array<const char *, 4> dialectNames = {"Jet", "SQL Server", "SQL Anywhere", "Oracle"};

    void SetUp() override
    {
        DataFixture::SetUp();
        addMessage(2411);
        addMessage(2412);
    }

    // The profile of the server; Oracle as version 10 unless given.
    static void useServer(qint32 type, qint16 version = 10, qint16 charSet = 2)
    {
        ServerDefinition p;
        p.SQLServerType = type;
        p.ServerVersion = type == Oracle ? version : 0;
        p.CharSetClass = charSet;
        DBTOOLS::SetServerDefinition(p);
    }

    // A builder as callers make it: the profile's copy and the pass-through mode.
    static SQLDefinition builder(qint32 type)
    {
        useServer(type);
        SQLDefinition q;
        q.SQLRecordMode(DBTOOLS::PassThroughMode());
        return q;
    }

    struct Golden {
        const char *name;
        std::function<QString(SQLDefinition &)> build;
        std::array<const char *, 4> expected;  // Jet, SQL Server, SQL Anywhere, Oracle
    };

    void checkGolden(const std::vector<Golden> &rows)
    {
        for (const Golden &row : rows) {
            for (int d = Jet; d <= Oracle; ++d) {
                SQLDefinition q = builder(d);
                EXPECT_EQ(row.build(q), QString::fromUtf8(row.expected[d])) << row.name << " / " << dialectNames[d];
            }
        }
    }

    // The WHERE text of an area select after assembly; "<none>" without one.
    static QString where(SQLDefinition &q, const std::function<void(SQLDefinition &)> &conditions)
    {
        q.SQLSelect("*");
        q.SQLFrom(15);
        conditions(q);
        const QString text = q.SQL();
        const qsizetype at = text.indexOf(" WHERE ");
        return at < 0 ? QStringLiteral("<none>") : text.mid(at + 7);
    }

    // A message of the language database that names its number and placeholders.
    void addMessage(int number, int style = 1)
    {
        testsupport::addLanguageMessages(path("prog/language.mdb"), {{number, style}});
    }
};
