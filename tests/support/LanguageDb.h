#pragma once

// A small language database for tests: the tables of "language.mdb" holding
// only the texts and messages a test needs.

#include <gtest/gtest.h>

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <functional>

namespace testsupport {

struct LanguageText {
    int number;
    QString screen;
};

struct LanguageMessage {
    int number;
    int symbol;
    QString text = QString();  // "MSG<n> [<VAR>] [<VAR1>]" when empty
};

// The message table of a number, as the program's text source splits them.
inline QString messageTable(int number)
{
    return QLatin1String(number < 20001 ? "APPMSG" : number <= 30000 ? "TOOLSMSG" : "USERHELPMSG");
}

// Runs `work` on a connection of its own to the file, in one transaction.
inline void withLanguageDb(const QString &file, const std::function<void(QSqlQuery &)> &work)
{
    const QString connection = QStringLiteral("test-language-db");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        db.transaction();  // one sync instead of one per statement
        {
            QSqlQuery q(db);
            work(q);
        }
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

inline void insertLanguageMessages(QSqlQuery &q, const QList<LanguageMessage> &messages)
{
    for (const LanguageMessage &m : messages) {
        q.prepare(QStringLiteral("INSERT INTO %1 VALUES (?, ?, ?)").arg(messageTable(m.number)));
        q.addBindValue(m.number);
        q.addBindValue(m.text.isEmpty() ? QStringLiteral("MSG%1 [<VAR>] [<VAR1>]").arg(m.number) : m.text);
        q.addBindValue(m.symbol);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
}

// Creates the language database `file` with the given texts and messages.
inline void writeLanguageDb(const QString &file, const QList<LanguageText> &texts,
                            const QList<LanguageMessage> &messages)
{
    withLanguageDb(file, [&](QSqlQuery &q) {
        q.exec("CREATE TABLE Language (RECID INTEGER, GermanSCR TEXT, GermanPRN TEXT, GermanHLP TEXT, CONST TEXT)");
        for (const char *table : {"APPMSG", "TOOLSMSG", "USERHELPMSG"})
            q.exec(QStringLiteral("CREATE TABLE %1 (RECID INTEGER, German TEXT, Symbol INTEGER)").arg(table));
        for (const LanguageText &t : texts) {
            q.prepare(QStringLiteral("INSERT INTO Language VALUES (?, ?, '', '', '')"));
            q.addBindValue(t.number);
            q.addBindValue(t.screen);
            EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
        insertLanguageMessages(q, messages);
    });
}

// Adds messages to an existing language database.
inline void addLanguageMessages(const QString &file, const QList<LanguageMessage> &messages)
{
    withLanguageDb(file, [&](QSqlQuery &q) { insertLanguageMessages(q, messages); });
}

}  // namespace testsupport
