#pragma once

// Tests against the PostgreSQL server that scripts/test starts. The data
// source comes from MERAVO_ODBC_PG ("DSN=...;UID=...;PWD=..."); without it
// the test is skipped.
//
// OdbcTestDatabase makes a database of its own on that server for one test
// and drops it again: every test starts on an empty schema, and tests that
// run at the same time do not meet. OdbcFixture opens it through the engine
// as `database`.

#include <gtest/gtest.h>

#include <QAtomicInt>
#include <QCoreApplication>
#include <QRandomGenerator>
#include <memory>

#include "platform/db/Engine.h"

// The error list as one text, for failure messages.
inline std::string errorText(const db::ErrorList &errors)
{
    QStringList lines;
    for (const db::DbError &e : errors.items())
        lines.append(QStringLiteral("%1 %2").arg(e.number).arg(e.description));
    return lines.join(QStringLiteral(" | ")).toStdString();
}

// The statements of a trigger that refuses the changes (`event`: INSERT or
// UPDATE) of the rows of a table that the condition on OLD and NEW picks,
// with an error of the server's own. Run them as they stand (pass-through).
inline QStringList refusingTrigger(const QString &table, const QString &event,
                                   const QString &condition = QStringLiteral("true"))
{
    const QString name = QStringLiteral("refuse_%1_%2").arg(table, event).toLower();
    return {QStringLiteral("CREATE FUNCTION %1() RETURNS trigger AS $$ BEGIN "
                           "RAISE EXCEPTION 'refused by the test'; END $$ LANGUAGE plpgsql")
                .arg(name),
            QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW WHEN (%4) EXECUTE FUNCTION %1()")
                .arg(name, event, table, condition)};
}

class OdbcTestDatabase {
public:
    static QString serverConnect() { return qEnvironmentVariable("MERAVO_ODBC_PG"); }
    static bool available() { return !serverConnect().isEmpty(); }
    static constexpr const char *kSkipReason =
        "MERAVO_ODBC_PG is not set: the PostgreSQL test server runs only under scripts/test";

    // One item of the server's connect string ("DSN", "UID", "PWD").
    static QString item(const QString &key)
    {
        for (const QString &part : serverConnect().split(QLatin1Char(';'))) {
            const qsizetype eq = part.indexOf(QLatin1Char('='));
            if (eq > 0 && part.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
                return part.mid(eq + 1);
        }
        return QString();
    }

    // Makes the database; false (with the reason in `error`) when it cannot.
    bool create(std::string *error)
    {
        static QAtomicInt counter;
        m_name = QStringLiteral("meravo_t%1_%2_%3")
                     .arg(QCoreApplication::applicationPid())
                     .arg(counter.fetchAndAddRelaxed(1))
                     .arg(QRandomGenerator::global()->bounded(1000000));
        // The maintenance connection lives on an engine of its own, so that
        // the tests' transactions never cover it.
        m_adminEngine = db::createDefaultEngine();
        m_admin = m_adminEngine->openDatabase(QString(), db::dbDriverNoPrompt, false,
                                              QStringLiteral("ODBC;") + serverConnect());
        if (!m_admin) {
            *error = "cannot connect: " + errorText(m_adminEngine->errors());
            return false;
        }
        // Dates in the day-month order of the program's server dialects, as
        // a German server is set up; a UTF-8 character type whatever locale
        // the cluster got, so that case-insensitive text folds umlauts.
        if (!m_admin->execute(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' "
                                             "LC_COLLATE 'C.UTF-8' LC_CTYPE 'C.UTF-8'")
                                  .arg(m_name)) ||
            !m_admin->execute(QStringLiteral("ALTER DATABASE %1 SET DateStyle TO 'ISO, DMY'").arg(m_name))) {
            *error = "cannot create the test database: " + errorText(m_adminEngine->errors());
            return false;
        }
        m_created = true;
        return true;
    }

    // Drops the database; every connection to it must be closed first (the
    // server ends any that are left).
    void drop()
    {
        if (m_created && m_admin)
            m_admin->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
        m_created = false;
        m_admin.reset();
        m_adminEngine.reset();
    }
    ~OdbcTestDatabase() { drop(); }

    const QString &name() const { return m_name; }
    // The connect string of the test database, in the engine's form.
    QString connectString() const { return QStringLiteral("ODBC;%1;Database=%2").arg(serverConnect(), m_name); }

private:
    QString m_name;
    bool m_created = false;
    std::unique_ptr<db::Engine> m_adminEngine;
    std::unique_ptr<db::Database> m_admin;
};

class OdbcFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!OdbcTestDatabase::available())
            GTEST_SKIP() << OdbcTestDatabase::kSkipReason;
        std::string error;
        ASSERT_TRUE(server.create(&error)) << error;
        scopedEngine = std::make_unique<db::ScopedEngine>(db::createDefaultEngine());
        database = open();
        ASSERT_TRUE(database) << errorText(db::engine().errors());
    }

    void TearDown() override
    {
        if (database)
            database->close();
        database.reset();
        scopedEngine.reset();
        server.drop();
    }

    // Another connection to the test database on workspace 0.
    std::unique_ptr<db::Database> open()
    {
        return db::engine().openDatabase(server.name(), db::dbDriverNoPrompt, false, server.connectString());
    }

    // Runs a statement and fails the test when it does not succeed.
    void exec(const QString &sql)
    {
        ASSERT_TRUE(database->execute(sql)) << sql.toStdString() << ": " << errorText(database->errors());
    }

    OdbcTestDatabase server;
    std::unique_ptr<db::ScopedEngine> scopedEngine;
    std::unique_ptr<db::Database> database;
};
