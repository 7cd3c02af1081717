// 10 000 statements of the builder's SQL Server shapes (searches with LIKE
// escapes, TOP, joined texts, null tests, positions and lengths, updates,
// inserts and deletes): rewriting them for PostgreSQL against executing the
// rewritten texts on the PostgreSQL test server, both in the same run. The
// rewrite should cost at most a fifth of the execution (ratio <= 0.2).
//
// The server comes from MERAVO_ODBC_PG, which scripts/test sets while its
// test server runs; without it the benchmark is skipped. No SQLite file is
// written: the server keeps its own log, so no journal mode is involved.

#include <benchmark/benchmark.h>

#include "bench/BenchMain.h"

#include <QStringList>
#include <cstdio>

#include "bench/BenchTiming.h"
#include "platform/db/OdbcSupport.h"
#include "platform/db/PostgresRewriter.h"

namespace {

constexpr int Statements = 10000;

QStringList builderShapes()
{
    QStringList out;
    out.reserve(Statements);
    for (int n = 0; out.size() < Statements; ++n) {
        const QString k = QString::number(n);
        switch (n % 6) {
        case 0:
            out.append(QStringLiteral("SELECT  ALL TOP 10 BA_CODE, BA_BEZEICH FROM MV_BEREICH WHERE BA_BEZEICH LIKE "
                                      "'St[_]%1[%]%' AND BA_TYP & 16=16 ORDER BY BA_CODE")
                           .arg(k));
            break;
        case 1:
            out.append(QStringLiteral("SELECT  ALL BA_CODE + ' ' + ISNULL(BA_PERSONAL,BA_BEZEICH+'' ) FROM "
                                      "MV_BEREICH WHERE BA_RECID = %1")
                           .arg(k));
            break;
        case 2:
            out.append(QStringLiteral("UPDATE MV_BEREICH SET BA_TYP = %1, BA_BEZEICH = 'Wert ''%1'' a\\' WHERE "
                                      "BA_RECID = %1")
                           .arg(k));
            break;
        case 3:
            out.append(QStringLiteral(" INSERT INTO MV_BEREICH (BA_TYP, BA_CODE, BA_BEZEICH) VALUES (1, 'C%1', "
                                      "'Station %1')")
                           .arg(k));
            break;
        case 4:
            out.append(QStringLiteral("SELECT  COUNT(*)  FROM MV_BEREICH WHERE CHARINDEX('x', BA_BEZEICH) > 0 AND "
                                      "LEN(BA_CODE) > %1")
                           .arg(n % 7));
            break;
        default:
            out.append(QStringLiteral(" DELETE  FROM MV_BEREICH WHERE BA_RECID = -%1").arg(k));
            break;
        }
    }
    return out;
}

// A connection of its own to the test server, on which each statement runs
// and its rows are read.
class Server {
public:
    ~Server()
    {
        if (m_dbc != SQL_NULL_HDBC) {
            SQLDisconnect(m_dbc);
            SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        }
        if (m_env != SQL_NULL_HENV)
            SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    }
    bool open(const QString &connect)
    {
        if (!db::odbc::succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env)))
            return false;
        SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        if (!db::odbc::succeeded(SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc)))
            return false;
        return db::odbc::succeeded(SQLDriverConnectW(m_dbc, nullptr,
                                                     const_cast<SQLWCHAR *>(db::odbc::wide(connect)), SQL_NTS,
                                                     nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT));
    }
    bool run(const QString &sql)
    {
        db::odbc::StatementHandle stmt;
        if (!stmt.allocate(m_dbc))
            return false;
        const SQLRETURN rc = SQLExecDirectW(stmt.get(), const_cast<SQLWCHAR *>(db::odbc::wide(sql)), SQL_NTS);
        if (rc != SQL_NO_DATA && !db::odbc::succeeded(rc))
            return false;
        SQLSMALLINT columns = 0;
        SQLNumResultCols(stmt.get(), &columns);
        while (columns > 0 && db::odbc::succeeded(SQLFetch(stmt.get())))
            ++m_rows;
        return true;
    }
    qint64 rows() const { return m_rows; }

private:
    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
    qint64 m_rows = 0;
};

void rewriteAgainstExecution(benchmark::State &state)
{
    const QString connect = qEnvironmentVariable("MERAVO_ODBC_PG");
    if (connect.isEmpty()) {
        state.SkipWithError("MERAVO_ODBC_PG is not set: the PostgreSQL test server runs only under scripts/test");
        for (auto _ : state) {
        }
        return;
    }
    Server server;
    if (!server.open(connect) ||
        !server.run(QStringLiteral("CREATE TEMP TABLE MV_BEREICH (BA_RECID SERIAL PRIMARY KEY, BA_CODE TEXT, "
                                   "BA_BEZEICH TEXT, BA_TYP INTEGER, BA_PERSONAL TEXT)"))) {
        state.SkipWithError("the PostgreSQL test server cannot be reached");
        for (auto _ : state) {
        }
        return;
    }
    const QStringList statements = builderShapes();
    QStringList rewritten;
    rewritten.reserve(statements.size());
    for (const QString &s : statements)
        rewritten.append(db::rewriteForPostgres(s, [] { return qint64(1); }).sql);

    OursAgainstBaseline timing;
    bool failed = false;
    for (auto _ : state) {
        qsizetype chars = 0;
        timing.run(
            [&] {
                for (const QString &s : statements)
                    chars += db::rewriteForPostgres(s, [] { return qint64(1); }).sql.size();
                benchmark::DoNotOptimize(chars);
            },
            [&] {
                for (const QString &s : rewritten)
                    failed = !server.run(s) || failed;
            });
    }
    if (failed)
        state.SkipWithError("a rewritten statement failed on the server");
    timing.report(state);
    state.counters["rows"] = benchmark::Counter(double(server.rows()));
}

BENCHMARK(rewriteAgainstExecution)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

MERAVO_BENCHMARK_MAIN()
