#pragma once

// Another workstation that saves into the current database file: the file is
// reopened as on a share (rollback journal, so that a save keeps every other
// connection from reading), and from hold() on a second connection holds
// BEGIN EXCLUSIVE with one insert until it lets go. The engine's wait for a
// held file is cut short meanwhile.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QString>
#include <QStringList>

#include "data/DBTOOLS.h"
#include "platform/db/Engine.h"
#include "platform/db/SqliteBackend.h"
#include "platform/ui/MessageService.h"
#include "tests/support/FileSystemKindSeam.h"

class HeldWrite {
public:
    explicit HeldWrite(const QString &file) : m_busyTimeout(db::sqliteBusyTimeout())
    {
        db::setSqliteBusyTimeout(100);
        DBTOOLS::CloseDB();
        auto reopened = db::engine().workspace(0)->openDatabase(file);
        EXPECT_TRUE(reopened) << db::engine().errors().description().toStdString();
        DBTOOLS::SetCurrentDB(std::move(reopened));
        EXPECT_EQ(testsupport::journalHeaderOf(file), QByteArray("\1\1", 2)) << "rollback journal, as on a share";
        EXPECT_EQ(sqlite3_open_v2(file.toUtf8().constData(), &m_other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    }
    // The other workstation's save begins; true when it holds the file.
    bool hold()
    {
        return sqlite3_exec(m_other,
                            "CREATE TABLE IF NOT EXISTS other_rows (n INTEGER); BEGIN EXCLUSIVE; "
                            "INSERT INTO other_rows VALUES (1)",
                            nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~HeldWrite()
    {
        release();
        sqlite3_close(m_other);
        db::setSqliteBusyTimeout(m_busyTimeout);
    }
    HeldWrite(const HeldWrite &) = delete;
    HeldWrite &operator=(const HeldWrite &) = delete;

    // The other workstation's save ends without a trace.
    void release()
    {
        if (m_other)
            sqlite3_exec(m_other, "ROLLBACK", nullptr, nullptr, nullptr);
    }

private:
    testsupport::FileSystemIs m_share{"network"};
    int m_busyTimeout;
    sqlite3 *m_other = nullptr;
};

// A box a user reads names no statement and no internal word.
inline void expectNoStatementIn(const QList<ui::ScriptedMessageService::Shown> &shown)
{
    for (const auto &box : shown)
        for (const char *word : {"SELECT", "INSERT", "UPDATE", "DELETE", "BeginTrans", "CommitTrans"})
            EXPECT_FALSE(box.text.contains(QLatin1String(word), Qt::CaseInsensitive)) << box.text.toStdString();
}
