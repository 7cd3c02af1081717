#pragma once

// An engine that runs nothing: it records every call made on its workspaces,
// databases and recordsets and answers from scripted results, so that tests
// can check which object a call went to, with which type and options, and how
// a caller reacts to a failure.

#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

#include "platform/db/Engine.h"

namespace db {

struct FakeCall {
    QString workspace;  // name of the workspace the object belongs to
    QString object;     // "workspace", "database", "connection" or "recordset"
    QString name;       // name of that object (database name, recordset source)
    QString operation;  // "openDatabase", "execute", "openRecordset", "beginTrans", "update", ...
    QString text;       // statement or source text where there is one
    int type = 0;       // recordset type
    int options = 0;

    // "workspace/object name: operation text [type] [options]", for readable test failures.
    QString toString() const;
};

struct FakeResult {
    QStringList columns;
    QList<QList<vb::Variant>> rows;
};

class FakeEngine : public Engine {
public:
    FakeEngine();
    ~FakeEngine() override;

    Workspace *workspace(int index = 0) override;
    int workspaceCount() const override;
    Workspace *createWorkspace(const QString &name, const QString &user, const QString &password,
                               int type = dbUseJet) override;
    QString systemDB() const override { return m_systemDB; }
    void setSystemDB(const QString &path) override;
    QString defaultUser() const override { return m_defaultUser; }
    void setDefaultUser(const QString &user) override;
    void setDefaultPassword(const QString &password) override;
    bool defaultPasswordSet() const { return m_passwordSet; }

    // Every call in order (engine-level setters included, object "engine").
    const QList<FakeCall> &calls() const { return m_calls; }
    QStringList callTexts() const;  // toString() of each call
    // Calls of one operation ("execute", ...) in order.
    QList<FakeCall> callsOf(const QString &operation) const;
    void clearCalls() { m_calls.clear(); }

    // Scripted answers. A recordset opened with exactly `source` gets these
    // rows (any number of opens); other recordsets are empty with no fields.
    void setResult(const QString &source, const FakeResult &result);
    // The next `times` calls of `operation` whose text (or object name)
    // contains `textContains` fail with these errors (an empty list fails
    // with an empty error collection). Empty `textContains` matches all.
    void failNext(const QString &operation, const QList<DbError> &errors, const QString &textContains = QString(),
                  int times = 1);
    void setRecordsAffected(qint64 n) { m_recordsAffected = n; }
    void setLastInsertId(qint64 id) { m_lastInsertId = id; }
    void setExistingTables(const QStringList &tables) { m_tables = tables; }

    // For the fake's own objects.
    void record(const FakeCall &call);
    // True (and the scripted errors set) when the call is to fail.
    bool takeFailure(const FakeCall &call);
    const FakeResult *result(const QString &source) const;
    qint64 scriptedRecordsAffected() const { return m_recordsAffected; }
    qint64 scriptedLastInsertId() const { return m_lastInsertId; }
    const QStringList &existingTables() const { return m_tables; }

private:
    struct Failure {
        QString operation;
        QString textContains;
        QList<DbError> errors;
        int times = 1;
    };
    QList<FakeCall> m_calls;
    QList<Failure> m_failures;
    QList<QPair<QString, FakeResult>> m_results;
    std::vector<std::unique_ptr<Workspace>> m_workspaces;
    QStringList m_tables;
    qint64 m_recordsAffected = 0;
    qint64 m_lastInsertId = 0;
    QString m_systemDB;
    QString m_defaultUser = QStringLiteral("admin");
    bool m_passwordSet = false;
};

}  // namespace db
