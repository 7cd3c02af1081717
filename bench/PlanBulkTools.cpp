// The bulk tools on planning data on a generated plan of 20,000 lines over
// 300 areas (every tenth line in one area, the others in three; every fourth
// line also in area 1, so that area has 5,000 lines; a few relation rows and
// lines out of step for the check to find), each against raw sqlite3 doing
// the same statements with the same commits in the same run:
//   switch: 50 shared areas switched to leaflets, one transaction per area;
//   delete: 50 areas deleted with their plans, one transaction per area (lines
//     found by their area list, a deleted line's relation rows with it);
//   check: the consistency check over all areas (per-area selects, log appends);
//   replace: one disinfectant replaced by another in 15,000 lines, about half split;
//   takeover: the 5,000 lines of area 1 taken over for area 2;
//   standard: the objects' order as the plan-line order of area 1.
// Both sides run in the write-ahead log, as the program keeps a file it made
// on a local disk; DeleteRollback is the delete with both sides in the
// rollback journal (journal_mode=DELETE), as on a network share, where every
// commit costs more syncs. Both keep SQLite's default synchronous.
// Each reports ours_ms, baseline_ms, ratio = ours / baseline, and SQLite's
// memory high-water mark of each side (sqlite_peak_ratio). After each run
// both plans must hold the same areas, lines and relation rows (and the
// check the same number of findings), and both sides must have run in the
// benchmark's journal mode with the same synchronous; a side that fails,
// shows a message or changes nothing ends the run with an error. Both sides'
// files are open before the time starts and closed after it ends.
// MERAVO_BENCH_BREAK=ours or =baseline drops the relation table from that
// side's copy, and =journal gives our side's copy the other journal mode, to
// show that.

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <functional>
#include <memory>

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include "bench/BenchJournal.h"
#include "bench/BenchMain.h"
#include "bench/BenchTiming.h"
#include "bench/PlanBench.h"
#include "data/DBTOOLS.h"
#include "data/DataInitialize.h"
#include "framework/PlanListFields.h"
#include "planning/Loeschen.h"
#include "planning/PlanungsUebernahme.h"
#include "planning/StatWechsel.h"
#include "planning/StatWechselRun.h"
#include "planning/SuchErsetz.h"
#include "planning/PlanBulk.h"
#include "platform/db/Engine.h"
#include "platform/db/JetRewriter.h"
#include "platform/db/SqliteBackend.h"
#include "platform/ui/MessageService.h"
#include "platform/win/Environment.h"
#include "util/ShellServices.h"
#include "util/VBToolsGlobals.h"

namespace {

constexpr int Lines = 20000;
constexpr int Areas = 300;
constexpr int Objects = 500;

struct Plan {
    QTemporaryDir dir;
    QString file;
    win::FakeEnvironment env;
    util::ShellServices shell;
    ui::ScriptedMessageService messages;

    Plan()
    {
        env.windowsDir = dir.path() + QStringLiteral("/");
        env.programDir = dir.path() + QStringLiteral("/");
        env.variables.insert("XDG_STATE_HOME", dir.path() + QStringLiteral("/state"));
        win::Environment::install(&env);
        util::ShellServices::install(&shell);
        ui::MessageService::install(&messages);
        file = dir.path() + QStringLiteral("/plan.db");
        sqlite3 *h = nullptr;
        sqlite3_open(file.toUtf8().constData(), &h);
        benchjournal::likeProgramFile(h);
        sqlite3_exec(h,
                     "CREATE TABLE MV_GRUPPEN (GRP_TYP INTEGER PRIMARY KEY, GRP_RECID INTEGER, GRP_CODE TEXT, "
                     "GRP_BEZEICH TEXT, GRP_POSITION INTEGER, GRP_GRUPPE INTEGER);"
                     "CREATE TABLE MV_CHECKPOINT (CHE_RECID INTEGER PRIMARY KEY, CHE_CODE TEXT, CHE_BEZEICH TEXT, "
                     "CHE_GRUPPE INTEGER, CHE_POSITION INTEGER);"
                     "CREATE TABLE MV_BEREICH (BA_RECID INTEGER PRIMARY KEY, BA_CODE TEXT, BA_BEZEICH TEXT, "
                     "BA_TYP INTEGER, BA_NOPRINT INTEGER);"
                     "CREATE TABLE MV_PLANUNG (PLA_RECID INTEGER PRIMARY KEY, PLA_ABLAUF INTEGER, PLA_OBJEKT INTEGER, "
                     "PLA_OBJEKTEXT TEXT, PLA_STATION TEXT, PLA_ALTERPLAN INTEGER DEFAULT 0, "
                     "PLA_HYGGUELTIGKEIT INTEGER, PLA_ZEILENTYP INTEGER, PLA_BEMERKUNG TEXT, PLA_PERSONAL TEXT, "
                     "PLA_HAEUFIGKEIT TEXT, PLA_DESINFEKTION TEXT, PLA_RTFWARUM TEXT, PLA_RTFWIE TEXT);"
                     "CREATE TABLE MV_PLANRELA (PR_RECID INTEGER PRIMARY KEY, PR_PLAN INTEGER, PR_STATION INTEGER, "
                     "PR_POSITION INTEGER, PR_GRUPPE INTEGER);"
                     "CREATE INDEX I1 ON MV_PLANRELA (PR_PLAN); CREATE INDEX I2 ON MV_PLANRELA (PR_STATION);"
                     "BEGIN",
                     nullptr, nullptr, nullptr);
        auto exec = [h](const QString &sql) { sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, nullptr); };
        for (int o = 1; o <= Objects; ++o)
            exec(QStringLiteral("INSERT INTO MV_CHECKPOINT VALUES (%1, 'O%1', 'Objekt %1', %2, %3)")
                     .arg(o)
                     .arg(o % 12 + 1)
                     .arg(o % 50));
        for (int a = 1; a <= Areas; ++a)
            exec(QStringLiteral("INSERT INTO MV_BEREICH VALUES (%1, 'B%1', 'Station %1', 1, 0)").arg(a));
        planbench::insertBulkPlanLines(exec);
        exec(QStringLiteral("COMMIT"));
        sqlite3_close(h);

        VBTools::InitGlobalValues(400);
        DBTOOLS::InitTabRegistry(400);
        DataInitialize::InitTabellen();
        db::setStatementRewriter(db::rewriteJetStatement);
        DBTOOLS::SetServerDefinition(ServerDefinition());
    }

    // A fresh copy of the generated plan for one side ("ours" or "baseline")
    // of one run, in journal `mode`; empty when it cannot be made.
    QString copy(const char *name, const char *mode) const
    {
        const QString target = dir.path() + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".db");
        for (const char *suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(target + QLatin1String(suffix));
        if (!QFile::copy(file, target))
            return QString();
        const QString broken = qEnvironmentVariable("MERAVO_BENCH_BREAK");
        const bool otherMode = broken == QLatin1String("journal") && qstrcmp(name, "ours") == 0;
        const char *const journal = !otherMode ? mode : qstrcmp(mode, "wal") == 0 ? "delete" : "wal";
        sqlite3 *h = nullptr;
        bool made = sqlite3_open(target.toUtf8().constData(), &h) == SQLITE_OK && benchjournal::useJournal(h, journal);
        if (made && broken == QLatin1String(name))
            made = sqlite3_exec(h, "DROP TABLE MV_PLANRELA", nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(h);
        return made ? target : QString();
    }
};

Plan &plan()
{
    static Plan p;
    return p;
}

// ---- Raw sqlite3 ----

// In journal `mode` (as the file is when none is given); `ok` turns false
// at the first statement that fails.
struct Raw {
    sqlite3 *h = nullptr;
    bool ok = true;
    explicit Raw(const QString &file, const char *mode = nullptr)
    {
        ok = sqlite3_open(file.toUtf8().constData(), &h) == SQLITE_OK && (!mode || benchjournal::useJournal(h, mode));
    }
    ~Raw() { sqlite3_close(h); }
    bool exec(const QString &sql)
    {
        const bool done = sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
        ok = ok && done;
        return done;
    }
    QString quote(const QString &text) { return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); }
    // Rows as lists of texts (NULL as an empty text).
    QList<QStringList> rows(const QString &sql)
    {
        QList<QStringList> out;
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &s, nullptr) != SQLITE_OK) {
            ok = false;
            return out;
        }
        const int n = sqlite3_column_count(s);
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            QStringList row;
            for (int i = 0; i < n; ++i) {
                const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(s, i));
                row << (t ? QString::fromUtf8(t, sqlite3_column_bytes(s, i)) : QString());
            }
            out << row;
        }
        ok = ok && rc == SQLITE_DONE;
        sqlite3_finalize(s);
        return out;
    }
};

const char *const LineColumns = "PLA_RECID, PLA_ABLAUF, PLA_OBJEKT, PLA_OBJEKTEXT, PLA_STATION, PLA_ALTERPLAN, "
                                "PLA_HYGGUELTIGKEIT, PLA_ZEILENTYP, PLA_BEMERKUNG, PLA_PERSONAL, PLA_HAEUFIGKEIT, "
                                "PLA_DESINFEKTION, PLA_RTFWARUM, PLA_RTFWIE";

// Inserts a copy of a line read with LineColumns; the changed columns by index.
qint64 rawCopy(Raw &raw, const QStringList &line, const QHash<int, QString> &changes)
{
    QStringList values;
    for (int i = 1; i < line.size(); ++i)
        values << (changes.contains(i) ? raw.quote(changes.value(i))
                                       : (line[i].isEmpty() ? QStringLiteral("NULL") : raw.quote(line[i])));
    const QString columns = QString::fromLatin1(LineColumns).section(QStringLiteral(", "), 1);
    raw.exec(QStringLiteral("INSERT INTO MV_PLANUNG (") + columns + QStringLiteral(") VALUES (") +
             values.join(QLatin1Char(',')) + QLatin1Char(')'));
    return sqlite3_last_insert_rowid(raw.h);
}

void rawSwitch(Raw &raw, qint32 area)
{
    const QString e = IdListField::Item(area);
    raw.exec(QStringLiteral("BEGIN"));
    raw.exec(QStringLiteral("UPDATE MV_BEREICH SET BA_TYP = 0 WHERE BA_RECID = %1 AND BA_TYP = 1").arg(area));
    const QList<QStringList> lines = raw.rows(QStringLiteral("SELECT ") + QLatin1String(LineColumns) +
                                              QStringLiteral(" FROM MV_PLANUNG WHERE PLA_STATION LIKE ") +
                                              raw.quote(QLatin1Char('%') + e + QLatin1Char('%')) +
                                              QStringLiteral(" ORDER BY PLA_RECID"));
    for (const QStringList &s : lines) {
        if (!IdListField::Contains(s[4], area) || s[1].toInt() == 1 || s[1].toInt() == 2)
            continue;
        const qint32 old = s[0].toInt();
        const bool shared = IdListField::Ids(s[4]).size() > 1;
        const QList<QStringList> partners = raw.rows(
            QStringLiteral("SELECT PLA_RECID, PLA_STATION, PLA_ABLAUF FROM MV_PLANUNG WHERE ") +
            (s[5].toInt() ? QStringLiteral("PLA_RECID = ") + s[5] : QStringLiteral("PLA_ALTERPLAN = %1").arg(old)) +
            QStringLiteral(" ORDER BY PLA_RECID"));
        qint64 target = 0;
        for (const QStringList &p : partners)
            if (p[2].toInt() == 1 && target == 0) {
                target = p[0].toLongLong();
                raw.exec(QStringLiteral("UPDATE MV_PLANUNG SET PLA_STATION = %1 WHERE PLA_RECID = %2")
                             .arg(raw.quote(p[1] + e))
                             .arg(target));
            }
        if (target == 0 && shared)
            target = rawCopy(raw, s, {{1, QStringLiteral("1")}, {4, e}, {5, QString::number(old)}});
        if (target == 0) {
            raw.exec(QStringLiteral("UPDATE MV_PLANUNG SET PLA_ABLAUF = 1 WHERE PLA_RECID = %1").arg(old));
            continue;
        }
        raw.exec(QStringLiteral("UPDATE MV_PLANUNG SET PLA_STATION = %1 WHERE PLA_RECID = %2")
                     .arg(raw.quote(IdListField::Remove(s[4], area)))
                     .arg(old));
        raw.exec(QStringLiteral("UPDATE MV_PLANRELA SET PR_PLAN = %1 WHERE PR_STATION = %2 AND PR_PLAN = %3")
                     .arg(target)
                     .arg(area)
                     .arg(old));
    }
    raw.exec(QStringLiteral("COMMIT"));
}

// As ours: the lines found by their area list, a line that listed only the
// area deleted with all its relation rows.
void rawDeleteArea(Raw &raw, qint32 area)
{
    raw.exec(QStringLiteral("BEGIN"));
    const QList<QStringList> lines =
        raw.rows(QStringLiteral("SELECT PLA_STATION, PLA_RECID FROM MV_PLANUNG WHERE PLA_STATION LIKE ") +
                 raw.quote(QLatin1Char('%') + IdListField::Item(area) + QLatin1Char('%')));
    for (const QStringList &line : lines) {
        if (!IdListField::Contains(line[0], area))
            continue;
        if (IdListField::Ids(line[0]).size() > 1) {
            raw.exec(QStringLiteral("UPDATE MV_PLANUNG SET PLA_STATION = %1 WHERE PLA_RECID = %2")
                         .arg(raw.quote(IdListField::Remove(line[0], area)), line[1]));
        } else {
            raw.exec(QStringLiteral("DELETE FROM MV_PLANUNG WHERE PLA_RECID = ") + line[1]);
            raw.exec(QStringLiteral("DELETE FROM MV_PLANRELA WHERE PR_PLAN = ") + line[1]);
        }
    }
    raw.exec(QStringLiteral("DELETE FROM MV_PLANRELA WHERE PR_STATION = %1").arg(area));
    raw.exec(QStringLiteral("DELETE FROM MV_BEREICH WHERE BA_RECID = %1").arg(area));
    raw.exec(QStringLiteral("COMMIT"));
}

// The number of findings written.
int rawCheck(Raw &raw, qint32 area, QFile &log)
{
    int findings = 0;
    QSet<qint32> related;
    for (const QStringList &r : raw.rows(QStringLiteral("SELECT PR_PLAN FROM MV_PLANRELA WHERE PR_STATION = %1").arg(area))) {
        related.insert(r[0].toInt());
        const QList<QStringList> line =
            raw.rows(QStringLiteral("SELECT PLA_ABLAUF, PLA_STATION FROM MV_PLANUNG WHERE PLA_RECID = ") + r[0]);
        if (line.isEmpty() || !IdListField::Contains(line[0][1], area)) {
            log.write(QStringLiteral("%1:  finding %2\r\n").arg(area).arg(r[0]).toUtf8());
            ++findings;
        }
    }
    QSet<qint32> existing;
    QList<QStringList> listing;
    for (const QStringList &l : raw.rows(QStringLiteral("SELECT PLA_RECID, PLA_STATION, PLA_ALTERPLAN, PLA_ABLAUF FROM MV_PLANUNG"))) {
        existing.insert(l[0].toInt());
        if (IdListField::Contains(l[1], area))
            listing << l;
    }
    for (const QStringList &l : listing)
        if (!related.contains(l[0].toInt()) || (l[2].toInt() && !existing.contains(l[2].toInt()))) {
            log.write(QStringLiteral("%1:  finding %2\r\n").arg(area).arg(l[0]).toUtf8());
            ++findings;
        }
    return findings;
}

// ---- Running both sides ----

void useCopy(const QString &file)
{
    DBTOOLS::CloseDB();
    DBTOOLS::SetCurrentDB(db::engine().openDatabase(file));
}

// What a plan file holds: every area, line and relation row (without the
// relation rows' own numbers, which follow the order of the inserts), as a
// digest; empty when it cannot be read.
QByteArray contents(const QString &file)
{
    Raw raw(file);
    QCryptographicHash digest(QCryptographicHash::Sha256);
    for (const QString &sql : {QStringLiteral("SELECT * FROM MV_BEREICH ORDER BY BA_RECID"),
                               QStringLiteral("SELECT ") + QLatin1String(LineColumns) +
                                   QStringLiteral(" FROM MV_PLANUNG ORDER BY PLA_RECID"),
                               QStringLiteral("SELECT PR_PLAN, PR_STATION, PR_POSITION, PR_GRUPPE FROM MV_PLANRELA "
                                              "ORDER BY PR_PLAN, PR_STATION, PR_POSITION, PR_GRUPPE")}) {
        for (const QStringList &row : raw.rows(sql))
            digest.addData(row.join(QChar(0x1f)).toUtf8().append('\x1e'));
        digest.addData("\x1d");
    }
    return raw.ok ? digest.result() : QByteArray();
}

const QByteArray &generated()
{
    static const QByteArray digest = contents(plan().file);
    return digest;
}

// Times ours() (true when it did its work) against baseline(raw), each on a
// fresh copy of the plan in journal `mode`, and fails the run unless both did
// the same work: in that mode with the same synchronous, the same plan
// afterwards, changed unless `changes` is false, and whatever `agree` (if
// given) says.
template <typename Ours, typename Baseline>
void compare(benchmark::State &state, const char *mode, Ours &&ours, Baseline &&baseline, bool changes = true,
             const std::function<QString()> &agree = {})
{
    OursAgainstBaseline timing;
    qint64 oursPeak = 0, basePeak = 0;
    for (auto _ : state) {
        const QString oursFile = plan().copy("ours", mode);
        const QString baseFile = plan().copy("baseline", mode);
        // Both sides are opened before and closed after the timed work, as a
        // user runs a tool on a database already open; the checkpoint of
        // their closing stays out of the time on both.
        useCopy(oursFile);
        auto raw = std::make_unique<Raw>(baseFile, mode);
        plan().messages.clear();
        bool oursDone = false;
        timing.run(
            [&] {
                sqlite3_memory_highwater(1);
                oursDone = ours();
                oursPeak = std::max(oursPeak, sqlite3_memory_highwater(1));
            },
            [&] {
                sqlite3_memory_highwater(1);
                baseline(*raw);
                basePeak = std::max(basePeak, sqlite3_memory_highwater(1));
            });
        const bool baseDone = raw->ok;
        const QString journals = benchjournal::journalMismatch(benchjournal::programJournal(), benchjournal::journalOf(raw->h), mode);
        raw.reset();
        DBTOOLS::CloseDB();
        QString failure;
        if (oursFile.isEmpty() || baseFile.isEmpty())
            failure = QStringLiteral("cannot copy the plan");
        else if (!oursDone)
            failure = QStringLiteral("our side failed");
        else if (!plan().messages.shown().isEmpty())
            failure = QStringLiteral("our side showed: ") + plan().messages.shown().first().text;
        else if (!baseDone)
            failure = QStringLiteral("a statement of the baseline failed");
        else if (!journals.isEmpty())
            failure = journals;
        else if (agree)
            failure = agree();
        if (failure.isEmpty()) {
            const QByteArray after = contents(oursFile);
            if (after.isEmpty() || after != contents(baseFile))
                failure = QStringLiteral("the two sides left different plans");
            else if (changes && after == generated())
                failure = QStringLiteral("neither side changed the plan");
        }
        if (failsRun(state, failure))
            break;
    }
    timing.report(state);
    state.counters["sqlite_peak_ratio"] = basePeak > 0 ? double(oursPeak) / double(basePeak) : 0.0;
}

// Shared areas: every area lists lines with two others.
QList<qint32> switchedAreas()
{
    QList<qint32> out;
    for (int a = 10; a < 60; ++a)
        out << a;
    return out;
}

void Switch(benchmark::State &state)
{
    compare(
        state, benchjournal::ProgramMode,
        [] {
            bool done = true;
            for (qint32 area : switchedAreas())
                done = DBTOOLS::InTransaction([&] {
                           bool changedElsewhere = false;
                           return StatWechselRun::SetAreaType(area, 0, 1) == StatWechselRun::AreaWrite::Written &&
                                  StatWechselRun::MoveLines(area, 1, changedElsewhere).isEmpty();
                       }) &&
                       done;
            return done;
        },
        [](Raw &raw) {
            for (qint32 area : switchedAreas())
                rawSwitch(raw, area);
        });
}

// The delete of switchedAreas() with both sides in journal `mode`.
void deleteAreas(benchmark::State &state, const char *mode)
{
    compare(
        state, mode,
        [] {
            bool done = true;
            for (qint32 area : switchedAreas())
                done = Loeschen::DeleteEntry(15, area) && done;
            return done;
        },
        [](Raw &raw) {
            for (qint32 area : switchedAreas())
                rawDeleteArea(raw, area);
        });
}

void Delete(benchmark::State &state)
{
    deleteAreas(state, benchjournal::ProgramMode);
}

void DeleteRollback(benchmark::State &state)
{
    deleteAreas(state, "delete");
}

// The lines of a text file (0 when there is none).
qsizetype linesOf(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll().count('\n') : 0;
}

void Check(benchmark::State &state)
{
    qsizetype oursFindings = 0, baseFindings = 0;
    compare(
        state, benchjournal::ProgramMode,
        [&] {
            const qsizetype before = linesOf(StatWechsel::ErrorLogFile());
            for (int a = 1; a <= Areas; ++a)
                StatWechsel::TestAendernPlan(a, -1);
            oursFindings = linesOf(StatWechsel::ErrorLogFile()) - before;
            return true;
        },
        [&](Raw &raw) {
            baseFindings = 0;
            QFile log(plan().dir.path() + QStringLiteral("/raw.log"));
            for (int a = 1; a <= Areas; ++a) {
                if (!log.open(QIODevice::WriteOnly | QIODevice::Append)) {
                    raw.ok = false;
                    return;
                }
                baseFindings += rawCheck(raw, a, log);
                log.close();
            }
        },
        false,
        [&] {
            if (oursFindings != baseFindings)
                return QStringLiteral("the checks found %1 and %2 faults").arg(oursFindings).arg(baseFindings);
            return oursFindings > 0 ? QString() : QStringLiteral("neither check found the faults of the plan");
        });
}

QList<qint32> halfOfTheAreas()
{
    QList<qint32> out;
    for (int a = 1; a <= Areas / 2; ++a)
        out << a;
    return out;
}

void Replace(benchmark::State &state)
{
    SuchErsetz::Criteria c;
    c.des1[0] = 4;
    c.des2[0] = 6;
    c.konz2[0] = 1;
    compare(
        state, benchjournal::ProgramMode, [&] { return SuchErsetz::Run(c, halfOfTheAreas(), {}, {}).outcome == SuchErsetz::Outcome::Done; },
        [](Raw &raw) {
            const QList<qint32> chosen = halfOfTheAreas();
            const QList<QStringList> lines =
                raw.rows(QStringLiteral("SELECT ") + QLatin1String(LineColumns) +
                         QStringLiteral(" FROM MV_PLANUNG WHERE (PLA_DESINFEKTION LIKE '%0004~0000\\%') AND NOT "
                                        "PLA_ABLAUF = 2 ORDER BY PLA_RECID"));
            raw.exec(QStringLiteral("BEGIN"));
            for (const QStringList &s : lines) {
                QList<qint32> rest, split;
                for (qint32 a : IdListField::Ids(s[4]))
                    (chosen.contains(a) ? split : rest) << a;
                if (!rest.isEmpty() && split.isEmpty())
                    continue;
                qint64 target = s[0].toLongLong();
                if (rest.isEmpty()) {
                    raw.exec(QStringLiteral("UPDATE MV_PLANUNG SET PLA_ALTERPLAN = 0 WHERE PLA_RECID = ") + s[0]);
                    raw.exec(QStringLiteral("UPDATE MV_PLANUNG SET PLA_ALTERPLAN = 0 WHERE PLA_ALTERPLAN = ") + s[0]);
                } else {
                    raw.exec(QStringLiteral("UPDATE MV_PLANUNG SET PLA_STATION = %1 WHERE PLA_RECID = %2")
                                 .arg(raw.quote(IdListField::Join(rest)), s[0]));
                    target = rawCopy(raw, s, {{4, IdListField::Join(split)},
                                              {8, QStringLiteral("Erzeugt aus Satz ") + s[0] + QStringLiteral("  ") + s[8]},
                                              {5, s[0]}});
                    for (qint32 a : split)
                        raw.exec(QStringLiteral("UPDATE MV_PLANRELA SET PR_PLAN = %1 WHERE PR_PLAN = %2 AND PR_STATION = %3")
                                     .arg(target)
                                     .arg(s[0])
                                     .arg(a));
                }
                QString products = s[11];
                products.replace(QStringLiteral("0004~0000\\"), QStringLiteral("0006~0001\\"));
                raw.exec(QStringLiteral("UPDATE MV_PLANUNG SET PLA_DESINFEKTION = %1 WHERE PLA_RECID = %2")
                             .arg(raw.quote(products))
                             .arg(target));
            }
            raw.exec(QStringLiteral("COMMIT"));
        });
}

void TakeOver(benchmark::State &state)
{
    compare(
        state, benchjournal::ProgramMode, [] { return PlanungsUebernahme::TakeOver(1, 2).ok; },
        [](Raw &raw) {
            const QString t = IdListField::Item(2);
            raw.exec(QStringLiteral("BEGIN"));
            for (const QStringList &r :
                 raw.rows(QStringLiteral("SELECT PR_PLAN, PR_POSITION, PR_GRUPPE FROM MV_PLANRELA WHERE PR_STATION = 1"))) {
                const QList<QStringList> line =
                    raw.rows(QStringLiteral("SELECT PLA_RECID, PLA_STATION FROM MV_PLANUNG WHERE PLA_RECID = ") + r[0]);
                if (line.isEmpty() || IdListField::Contains(line[0][1], 2))
                    continue;
                raw.exec(QStringLiteral("UPDATE MV_PLANUNG SET PLA_STATION = %1 WHERE PLA_RECID = %2")
                             .arg(raw.quote(line[0][1] + t), r[0]));
                raw.exec(QStringLiteral("INSERT INTO MV_PLANRELA (PR_STATION, PR_PLAN, PR_POSITION, PR_GRUPPE) VALUES "
                                        "(2, %1, %2, %3)")
                             .arg(r[0], r[1], r[2]));
            }
            raw.exec(QStringLiteral("COMMIT"));
        });
}

void Standard(benchmark::State &state)
{
    compare(
        state, benchjournal::ProgramMode,
        [] {
            // What the form's "&Standard" runs, without its window.
            SQLDefinition select = PlanBulk::statement();
            select.SQLSelect(QStringLiteral("CHE_POSITION, PLA_RECID, PLA_STATION"));
            select.SQLFrom(vb::Variant(DBTOOLS::GetTabName(203) + QStringLiteral(", ") + DBTOOLS::GetTabName(201)));
            select.SQLWhere(QStringLiteral("PLA_OBJEKT = CHE_RECID"));
            select.SQLWhere(QStringLiteral("PLA_STATION LIKE ") +
                            DBTOOLS::SQLString(QStringLiteral("*") + IdListField::Item(1) + QStringLiteral("*")));
            QList<PlanBulk::Row> rows;
            if (!PlanBulk::read(select, 203, rows) || rows.isEmpty())
                return false;
            return DBTOOLS::InTransaction([&] {
                for (const PlanBulk::Row &row : rows) {
                    if (!IdListField::Contains(row.text(QStringLiteral("PLA_STATION")), 1))
                        continue;
                    SQLDefinition update = PlanBulk::statement();
                    update.SQLUpdate(vb::Variant(210));
                    update.SQLSet(QStringLiteral("PR_POSITION"), vb::Variant(row.number(QStringLiteral("CHE_POSITION"))));
                    update.SQLWhere(PlanBulk::eq(QStringLiteral("PR_PLAN"), row.number(QStringLiteral("PLA_RECID"))) +
                                    QStringLiteral(" AND PR_STATION = 1"));
                    if (!PlanBulk::run(update, 210))
                        return false;
                }
                return true;
            });
        },
        [](Raw &raw) {
            const QList<QStringList> rows = raw.rows(
                QStringLiteral("SELECT CHE_POSITION, PLA_RECID, PLA_STATION FROM MV_PLANUNG, MV_CHECKPOINT WHERE "
                               "PLA_OBJEKT = CHE_RECID AND PLA_STATION LIKE '%0001\\%'"));
            raw.exec(QStringLiteral("BEGIN"));
            for (const QStringList &r : rows)
                if (IdListField::Contains(r[2], 1))
                    raw.exec(QStringLiteral("UPDATE MV_PLANRELA SET PR_POSITION = %1 WHERE PR_PLAN = %2 AND PR_STATION = 1")
                                 .arg(r[0], r[1]));
            raw.exec(QStringLiteral("COMMIT"));
        });
}

}  // namespace

BENCHMARK(Switch)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(Delete)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(DeleteRollback)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(Check)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Replace)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(TakeOver)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(Standard)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    plan();
    return benchmain::runAll(argc, argv);
}
