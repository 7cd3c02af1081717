// A table of pictures without any key (200 pictures of 256 KB in a
// LONGBINARY column, made by raw sqlite3): a row of it is found again only
// by its row id and the identity of its stored values, which the recordset
// reads with every row.
//
// Our side: a dynaset on the table, MoveLast, MoveFirst, a wait
// (db::endIdleStatements, what the event loop runs before it waits), the
// walk that reads every field, then an Edit/Update of one row's name (which
// checks that row's identity). The baseline: the same by raw sqlite3, every
// row read and held as the engine holds it (a picture as a QString of its
// bytes as Latin-1 characters), then the one name updated by its row id.
// Both sides must read every picture once with its length and checksum as
// written, and the one row must carry its new name afterwards, with every
// picture still stored as the same blob, or the run fails.
//
// peakMemory: the peak resident size of a process of its own for each side;
// mem_ratio = ours / baseline must be at most 1.3.
// walkAndEdit: both sides timed in this process on connections opened
// before; ratio = ours / baseline must be at most 4 (a loose bound against
// an absurd cost, about 1.4 today).

#include <benchmark/benchmark.h>

#include "bench/BenchMain.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "bench/BenchEngine.h"
#include "bench/BenchMemory.h"
#include "bench/BenchTiming.h"
#include "platform/db/Engine.h"
#include "platform/db/SqliteBackend.h"

namespace {

constexpr int Pictures = 200;
constexpr int PictureBytes = 256 * 1024;
// The pictures whose rows get a new name on our side and the baseline's,
// so that either's name can be checked after both ran.
constexpr int OursEdits = 99;
constexpr int BaselineEdits = 100;
// Bounds of ours / baseline: peak memory, and (loosely) time.
constexpr double MostMemory = 1.3;
constexpr double MostTime = 4.0;
const QString Query = QStringLiteral("SELECT NAME, DATEN FROM BILD");

// Picture `i`'s bytes: its number in the first four, then bytes that do
// not compress, the same in every run.
QByteArray pictureBytes(int i)
{
    QByteArray bytes(PictureBytes, Qt::Uninitialized);
    const quint32 number = quint32(i);
    std::memcpy(bytes.data(), &number, sizeof number);
    quint64 state = (quint64(i) + 1) * 0x9E3779B97F4A7C15ull;
    for (int at = int(sizeof number); at < PictureBytes; ++at) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        bytes[at] = char(state >> 56);
    }
    return bytes;
}

// FNV-1a over a picture's bytes as they are held: one Latin-1 character a
// byte; a character past Latin-1 is no byte of it and spoils the sum.
quint64 checksum(const QString &held)
{
    quint64 h = 0xcbf29ce484222325ull;
    for (const QChar c : held) {
        if (c.unicode() > 0xFF)
            return 0;
        h = (h ^ quint64(c.unicode())) * 0x100000001b3ull;
    }
    return h;
}

quint64 checksum(const QByteArray &bytes)
{
    quint64 h = 0xcbf29ce484222325ull;
    for (const char c : bytes)
        h = (h ^ quint64(quint8(c))) * 0x100000001b3ull;
    return h;
}

// What each picture must read as.
const std::vector<quint64> &expectedSums()
{
    static const std::vector<quint64> sums = [] {
        std::vector<quint64> s;
        for (int i = 0; i < Pictures; ++i)
            s.push_back(checksum(pictureBytes(i)));
        return s;
    }();
    return sums;
}

// The pictures seen by a walk: each once, each as written.
class Seen {
public:
    // The picture's number, or -1 (with why()) when it is not one written.
    int take(const QString &held)
    {
        if (held.size() != PictureBytes) {
            m_why = QStringLiteral("a picture of %1 bytes").arg(held.size());
            return -1;
        }
        const int i = held[0].unicode() | held[1].unicode() << 8 | held[2].unicode() << 16 | held[3].unicode() << 24;
        if (i < 0 || i >= Pictures || checksum(held) != expectedSums()[size_t(i)]) {
            m_why = QStringLiteral("a picture read other bytes than were written");
            return -1;
        }
        if (m_seen[size_t(i)]) {
            m_why = QStringLiteral("picture %1 read twice").arg(i);
            return -1;
        }
        m_seen[size_t(i)] = true;
        ++m_count;
        return i;
    }
    bool all() const { return m_count == Pictures; }
    int count() const { return m_count; }
    QString why() const { return m_why; }

private:
    std::vector<bool> m_seen = std::vector<bool>(size_t(Pictures), false);
    int m_count = 0;
    QString m_why;
};

// A name no run gave before, for picture `edited`.
QString newName(int edited)
{
    static int runs = 0;
    return QStringLiteral("Bild %1 geprüft %2-%3")
        .arg(edited)
        .arg(QCoreApplication::applicationPid())
        .arg(++runs);
}

struct Connection {
    sqlite3 *h = nullptr;
    explicit Connection(const QString &file)
    {
        if (sqlite3_open_v2(file.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close(h);
            h = nullptr;
        } else {
            sqlite3_busy_timeout(h, 5000);
        }
    }
    ~Connection() { sqlite3_close(h); }
};

// After a side: the row of picture `edited` alone has `name`, and every
// picture is still a blob of its length.
QString checkFile(const QString &file, int edited, const QString &name)
{
    Connection c(file);
    if (!c.h)
        return QStringLiteral("the file did not open for the check");
    sqlite3_stmt *stmt = nullptr;
    const char *sql = "SELECT (SELECT count(*) FROM BILD WHERE typeof(DATEN) = 'blob' AND length(DATEN) = ?1), "
                      "(SELECT group_concat(hex(substr(DATEN, 1, 4))) FROM BILD WHERE NAME = ?2)";
    if (sqlite3_prepare_v2(c.h, sql, -1, &stmt, nullptr) != SQLITE_OK)
        return QStringLiteral("the check did not prepare");
    const QByteArray nameUtf8 = name.toUtf8();
    sqlite3_bind_int(stmt, 1, PictureBytes);
    sqlite3_bind_text(stmt, 2, nameUtf8.constData(), int(nameUtf8.size()), SQLITE_TRANSIENT);
    QString failure;
    if (sqlite3_step(stmt) != SQLITE_ROW) {
        failure = QStringLiteral("the check failed");
    } else {
        const quint32 number = quint32(edited);
        const QByteArray expected = QByteArray(reinterpret_cast<const char *>(&number), sizeof number).toHex().toUpper();
        const QByteArray named(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1)),
                               sqlite3_column_bytes(stmt, 1));
        if (sqlite3_column_int(stmt, 0) != Pictures)
            failure = QStringLiteral("%1 of %2 pictures are still blobs of their length")
                          .arg(sqlite3_column_int(stmt, 0))
                          .arg(Pictures);
        else if (named != expected)
            failure = QStringLiteral("the new name is on pictures [%1], not on %2")
                          .arg(QString::fromLatin1(named))
                          .arg(edited);
    }
    sqlite3_finalize(stmt);
    return failure;
}

// Our side on its open database: it gives the row of picture OursEdits
// `name`.
QString oursSide(db::Database &d, const QString &name)
{
    auto rs = d.openRecordset(Query, db::dbOpenDynaset);
    if (!rs)
        return QStringLiteral("the dynaset did not open");
    if (!rs->updatable())
        return QStringLiteral("the dynaset is not updatable");
    if (rs->field(1).type != db::dbLongBinary)
        return QStringLiteral("the pictures' column is not read as binary");
    if (!rs->moveLast() || !rs->moveFirst())
        return QStringLiteral("MoveLast or MoveFirst failed");
    if (rs->recordCount() != Pictures)
        return QStringLiteral("%1 pictures counted of %2").arg(rs->recordCount()).arg(Pictures);
    db::endIdleStatements();
    Seen seen;
    db::Bookmark edited = db::kNoBookmark;
    for (; !rs->eof(); rs->moveNext()) {
        if (rs->value(0).toString().isEmpty())
            return QStringLiteral("a picture without its name");
        const int i = seen.take(rs->value(1).toString());
        if (i < 0)
            return seen.why();
        if (i == OursEdits)
            edited = rs->bookmark();
    }
    if (rs->walkFailed())
        return QStringLiteral("the walk failed");
    if (!seen.all())
        return QStringLiteral("%1 pictures walked of %2").arg(seen.count()).arg(Pictures);
    if (!rs->setBookmark(edited) || !rs->edit() || !rs->setValue(0, vb::Variant(name)) || !rs->update())
        return QStringLiteral("the edit of the name failed");
    return QString();
}

// The baseline on its open connection: every row read and held as the
// engine holds it, then the name of picture BaselineEdits updated by its
// row id.
QString baselineSide(sqlite3 *h, const QString &name)
{
    struct Held {
        qint64 rowid;
        QString name;
        QString picture;
    };
    std::vector<Held> rows;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(h, "SELECT rowid, NAME, DATEN FROM BILD", -1, &stmt, nullptr) != SQLITE_OK)
        return QStringLiteral("the query did not prepare");
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        rows.push_back({sqlite3_column_int64(stmt, 0),
                        QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1)),
                                          sqlite3_column_bytes(stmt, 1)),
                        QString::fromLatin1(static_cast<const char *>(sqlite3_column_blob(stmt, 2)),
                                            sqlite3_column_bytes(stmt, 2))});
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        return QStringLiteral("the read failed");
    Seen seen;
    qint64 edited = -1;
    for (const Held &row : rows) {
        if (row.name.isEmpty())
            return QStringLiteral("a picture without its name");
        const int i = seen.take(row.picture);
        if (i < 0)
            return seen.why();
        if (i == BaselineEdits)
            edited = row.rowid;
    }
    if (!seen.all())
        return QStringLiteral("%1 pictures read of %2").arg(seen.count()).arg(Pictures);
    const QByteArray nameUtf8 = name.toUtf8();
    if (sqlite3_prepare_v2(h, "UPDATE BILD SET NAME = ? WHERE rowid = ?", -1, &stmt, nullptr) != SQLITE_OK)
        return QStringLiteral("the update did not prepare");
    sqlite3_bind_text(stmt, 1, nameUtf8.constData(), int(nameUtf8.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(stmt, 2, edited);
    rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE || sqlite3_changes(h) != 1)
        return QStringLiteral("the update of the name failed");
    return QString();
}

// Our side's engine and database.
// A side's failure as the run reports it: its own, else what the file
// shows afterwards.
QString sideFailure(bool ours, const QString &failure, const QString &file, const QString &name)
{
    const QString why = failure.isEmpty() ? checkFile(file, ours ? OursEdits : BaselineEdits, name) : failure;
    return why.isEmpty() ? QString() : (ours ? QStringLiteral("ours: ") : QStringLiteral("baseline: ")) + why;
}

// The pictures' file, made once per process by raw sqlite3: no key, no
// row id that is counted up.
struct Album {
    QTemporaryDir dir;
    QString file;
    bool made = false;

    Album()
    {
        file = dir.path() + QStringLiteral("/bilder.db");
        sqlite3 *h = nullptr;
        sqlite3_stmt *insert = nullptr;
        made = sqlite3_open(file.toUtf8().constData(), &h) == SQLITE_OK &&
               sqlite3_exec(h, "CREATE TABLE BILD (NAME TEXT, DATEN LONGBINARY); BEGIN;", nullptr, nullptr,
                            nullptr) == SQLITE_OK &&
               sqlite3_prepare_v2(h, "INSERT INTO BILD (NAME, DATEN) VALUES (?, ?)", -1, &insert, nullptr) ==
                   SQLITE_OK;
        for (int i = 0; made && i < Pictures; ++i) {
            const QByteArray name = QStringLiteral("Bild %1").arg(i).toUtf8();
            const QByteArray bytes = pictureBytes(i);
            sqlite3_bind_text(insert, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_blob(insert, 2, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            made = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
        }
        sqlite3_finalize(insert);
        made = made && sqlite3_exec(h, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(h);
    }
};

Album &album()
{
    static Album a;
    return a;
}

void walkAndEdit(benchmark::State &state)
{
    if (failsRun(state, album().made ? QString() : QStringLiteral("the pictures were not made")))
        return;
    // Opened once: the open's own check of a changed file is no part of the walk.
    OpenedFile opened(album().file, false);
    Connection base(album().file);
    if (failsRun(state, opened.d && base.h ? QString() : QStringLiteral("the pictures did not open")))
        return;
    OursAgainstBaseline timing;
    for (auto _ : state) {
        const QString oursName = newName(OursEdits);
        const QString baseName = newName(BaselineEdits);
        QString oursFailed, baseFailed;
        timing.run([&] { oursFailed = oursSide(*opened.d, oursName); },
                   [&] { baseFailed = baselineSide(base.h, baseName); });
        if (failsRun(state, sideFailure(true, oursFailed, album().file, oursName)) ||
            failsRun(state, sideFailure(false, baseFailed, album().file, baseName)))
            return;
    }
    timing.report(state);
    // Loose: the identity as text of every column took seven to nine times
    // the baseline's time.
    const double ratio = state.counters["ratio"];
    failsRun(state, ratio <= MostTime ? QString()
                                      : QStringLiteral("our side took %1 times the baseline's time").arg(ratio, 0, 'f', 2));
}
BENCHMARK(walkAndEdit)->Unit(benchmark::kMillisecond)->Iterations(3);

void peakMemory(benchmark::State &state)
{
    if (failsRun(state, album().made ? QString() : QStringLiteral("the pictures were not made")))
        return;
    qint64 ours = 0;
    qint64 base = 0;
    for (auto _ : state) {
        ours = PeakOfChildKb(QStringLiteral("--ours=") + album().file);
        base = PeakOfChildKb(QStringLiteral("--baseline=") + album().file);
    }
    if (failsRun(state, ours > 0 ? QString() : QStringLiteral("our side's child failed")) ||
        failsRun(state, base > 0 ? QString() : QStringLiteral("the baseline's child failed")))
        return;
    const double ratio = double(ours) / double(base);
    state.counters["ours_peak_kb"] = double(ours);
    state.counters["baseline_peak_kb"] = double(base);
    state.counters["mem_ratio"] = ratio;
#ifdef __SANITIZE_ADDRESS__
    // The address sanitizer's shadow memory and quarantine make the resident
    // size no measure of what a side holds: only the reads are checked.
    state.SetLabel("no memory bound under the address sanitizer");
#else
    failsRun(state, ratio <= MostMemory ? QString()
                                 : QStringLiteral("our side took %1 times the baseline's memory").arg(ratio, 0, 'f', 2));
#endif
}
BENCHMARK(peakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        const bool ours = a.startsWith("--ours=");
        if (ours || a.startsWith("--baseline=")) {
            const QString file = QString::fromUtf8(a.mid(a.indexOf('=') + 1));
            const QString name = newName(ours ? OursEdits : BaselineEdits);
            QString failure;
            if (ours) {
                OpenedFile opened(file, false);
                failure = opened.d ? oursSide(*opened.d, name) : QStringLiteral("the file did not open");
            } else {
                Connection c(file);
                failure = c.h ? baselineSide(c.h, name) : QStringLiteral("the file did not open");
            }
            failure = sideFailure(ours, failure, file, name);
            if (!failure.isEmpty()) {
                fprintf(stderr, "%s\n", failure.toUtf8().constData());
                return 1;
            }
            printf("%lld\n", static_cast<long long>(PeakResidentKb()));
            return 0;
        }
    }
    benchmark::Initialize(&argc, argv);
    return benchmain::runAll(argc, argv);
}
