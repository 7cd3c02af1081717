#pragma once

// The journal both sides of a benchmark write with. A ratio of ours against
// raw SQLite says something only when both sides do the same work: the same
// journal mode and the same `synchronous`. A file a benchmark makes by hand
// is made as the program makes its own on a local disk (the write-ahead
// log), unless the benchmark is about another mode; after the timed work each
// side's setting is read on that side's own connection, and a run whose
// sides differ fails.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QString>

#include "bench/BenchTiming.h"
#include "data/DBTOOLS.h"
#include "platform/db/Engine.h"

namespace benchjournal {

// The journal mode a file made by the program on a local disk is in.
inline constexpr char ProgramMode[] = "wal";

// What PRAGMA journal_mode and PRAGMA synchronous give on one connection;
// an empty mode when they cannot be read.
struct Journal {
    QString mode;
    int synchronous = -1;
    bool operator==(const Journal &) const = default;
    QString text() const
    {
        return mode.isEmpty() ? QStringLiteral("(unreadable)")
                              : QStringLiteral("%1 (synchronous %2)").arg(mode).arg(synchronous);
    }
};

// The first column of the first row of `sql`; empty when there is none.
inline QString firstValue(sqlite3 *h, const char *sql)
{
    sqlite3_stmt *s = nullptr;
    QString value;
    if (h && sqlite3_prepare_v2(h, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0))).toLower();
    sqlite3_finalize(s);
    return value;
}

// The journal of a raw connection.
inline Journal journalOf(sqlite3 *h)
{
    const QString synchronous = firstValue(h, "PRAGMA synchronous");
    return {firstValue(h, "PRAGMA journal_mode"), synchronous.isEmpty() ? -1 : synchronous.toInt()};
}

// The journal of one of the program's connections, read through it (with
// the pragmas' table functions: a recordset takes only a statement that
// writes nothing).
inline Journal journalOf(db::Database *database)
{
    auto first = [database](const char *sql) {
        std::unique_ptr<db::Recordset> rs =
            database ? database->openRecordset(QLatin1String(sql), db::dbOpenSnapshot, db::dbSQLPassThrough) : nullptr;
        return rs && !rs->eof() ? rs->value(0).toString().toLower() : QString();
    };
    const QString synchronous = first("SELECT * FROM pragma_synchronous");
    return {first("SELECT * FROM pragma_journal_mode"), synchronous.isEmpty() ? -1 : synchronous.toInt()};
}

// The journal of the program's current database.
inline Journal programJournal()
{
    return journalOf(DBTOOLS::CurrentDB());
}

// Empty when both sides wrote with the same journal (in `expected` mode
// where one is given); otherwise why the run must fail.
inline QString journalMismatch(const Journal &ours, const Journal &baseline, const char *expected = nullptr)
{
    if (ours.mode.isEmpty() || baseline.mode.isEmpty())
        return QStringLiteral("cannot read the journal mode of ") +
               (ours.mode.isEmpty() ? QStringLiteral("our side") : QStringLiteral("the baseline"));
    if (!(ours == baseline))
        return QStringLiteral("the two sides ran in different journal modes: ours %1, the baseline %2")
            .arg(ours.text(), baseline.text());
    if (expected && ours.mode != QLatin1String(expected))
        return QStringLiteral("both sides ran in %1, not in %2").arg(ours.text(), QLatin1String(expected));
    return QString();
}

// Fails the run when the two sides' journals differ (see journalMismatch);
// true when it did.
inline bool failsOnJournals(benchmark::State &state, const Journal &ours, const Journal &baseline,
                            const char *expected = nullptr)
{
    return failsRun(state, journalMismatch(ours, baseline, expected));
}

// Puts a raw connection's file into journal `mode` ("wal", "delete"); true
// when it is in it.
inline bool useJournal(sqlite3 *h, const char *mode)
{
    const QByteArray sql = QByteArray("PRAGMA journal_mode=") + mode;
    return firstValue(h, sql.constData()) == QLatin1String(mode);
}

// Makes a file that a raw connection made by hand the way the program makes
// its own on a local disk; true when it is so.
inline bool likeProgramFile(sqlite3 *h)
{
    return useJournal(h, ProgramMode);
}

}  // namespace benchjournal
