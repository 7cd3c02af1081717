#pragma once

// A fresh engine and a temporary folder for each test, and readable values
// in failure messages.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <ostream>

#include "platform/db/Engine.h"
#include "platform/db/SqliteBackend.h"

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace vb {
inline void PrintTo(const Variant &v, std::ostream *os)
{
    if (v.isEmpty())
        *os << "Empty";
    else if (v.isNull())
        *os << "Null";
    else
        *os << "type " << int(v.type()) << " \"" << v.toString().toStdString() << '"';
}
}  // namespace vb

// The next line a child program writes, waited for up to a minute; what it
// wrote on standard error when none comes.
inline QByteArray nextLineOf(QProcess &p)
{
    while (!p.canReadLine())
        if (!p.waitForReadyRead(60000))
            return QByteArray("(nothing: ") + p.readAllStandardError() + ')';
    return p.readLine().trimmed();
}

class SqliteFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Lock tests should not wait long.
        db::setSqliteBusyTimeout(200);
    }
    void TearDown() override { db::setSqliteBusyTimeout(db::kSqliteBusyTimeoutMs); }

    db::Workspace *ws() { return engine->workspace(0); }
    QString path(const QString &name = QStringLiteral("test.db")) const { return dir.filePath(name); }
    // "number description" of the engine's last error, for messages.
    std::string lastError() const
    {
        const db::ErrorList &e = engine->errors();
        return (QString::number(e.number()) + QLatin1Char(' ') + e.description()).toStdString();
    }
    std::unique_ptr<db::Database> create(const QString &name = QStringLiteral("test.db"))
    {
        auto d = ws()->createDatabase(path(name));
        EXPECT_TRUE(d) << lastError();
        return d;
    }
    // A database with one table of the kinds of columns the program uses.
    std::unique_ptr<db::Database> createWithTable(const QString &name = QStringLiteral("test.db"))
    {
        auto d = create(name);
        if (d) {
            EXPECT_TRUE(d->execute(QStringLiteral(
                "CREATE TABLE ADR (AD_RECID INTEGER PRIMARY KEY, AD_CODE VARCHAR(10) COLLATE JETNOCASE UNIQUE, "
                "AD_NAME VARCHAR(50) COLLATE JETNOCASE, AD_MEMO MEMO COLLATE JETNOCASE, AD_ANZ SMALLINT, "
                "AD_BETRAG CURRENCY, AD_WERT DOUBLE, AD_DATUM DATETIME, AD_AKTIV BIT NOT NULL DEFAULT 0)")))
                << lastError();
        }
        return d;
    }
    void exec(db::Database &d, const QString &sql)
    {
        EXPECT_TRUE(d.execute(sql)) << sql.toStdString() << ": " << lastError();
    }
    static QByteArray bytesOf(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    std::unique_ptr<db::Engine> engine = db::createDefaultEngine();
};
