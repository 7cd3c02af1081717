#pragma once

// A generated plan for the plan-tree benchmarks and the raw sqlite3 baseline
// of the area editor's three trees. The plan is in the write-ahead log, as a
// file the program made on a local disk; the baseline reads it through a
// read-only connection of its own.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <functional>

#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "bench/BenchDatabase.h"
#include "bench/BenchJournal.h"
#include "bench/BenchTiming.h"
#include "data/DBTOOLS.h"
#include "data/DataInitialize.h"
#include "framework/PlanListFields.h"
#include "platform/db/Engine.h"
#include "platform/db/JetRewriter.h"
#include "platform/db/SqliteBackend.h"
#include "platform/ui/MessageService.h"
#include "platform/win/Environment.h"
#include "util/ShellServices.h"
#include "util/VBToolsGlobals.h"

namespace planbench {

constexpr int Lines = 20000;
constexpr int Areas = 300;
constexpr int Objects = 500;
constexpr int Groups = 12;

// The relation rows of plan line `p` in `areas`.
inline void insertRelationRows(const std::function<void(const QString &)> &exec, int p, const QList<qint32> &areas)
{
    for (qint32 a : areas)
        exec(QStringLiteral("INSERT INTO MV_PLANRELA (PR_PLAN, PR_STATION, PR_POSITION, PR_GRUPPE) VALUES (%1, %2, %3, 0)")
                 .arg(p)
                 .arg(a)
                 .arg(p % 40));
}

// A generated plan: for each kind listed, Lines lines, each in three of the
// areas, a third with further objects.
struct Plan {
    QTemporaryDir dir;
    QString file;
    win::FakeEnvironment env;
    util::ShellServices shell;
    ui::ScriptedMessageService messages;

    explicit Plan(const QList<int> &kinds = {0})
    {
        env.windowsDir = dir.path() + QStringLiteral("/");
        env.programDir = dir.path() + QStringLiteral("/");
        win::Environment::install(&env);
        util::ShellServices::install(&shell);
        ui::MessageService::install(&messages);
        file = dir.path() + QStringLiteral("/plan.db");
        sqlite3 *h = nullptr;
        sqlite3_open(file.toUtf8().constData(), &h);
        benchjournal::likeProgramFile(h);
        sqlite3_exec(h,
                     "CREATE TABLE MV_GRUPPEN (GRP_TYP INTEGER PRIMARY KEY, GRP_RECID INTEGER, GRP_CODE TEXT, "
                     "GRP_BEZEICH TEXT, GRP_POSITION INTEGER);"
                     "CREATE TABLE MV_CHECKPOINT (CHE_RECID INTEGER PRIMARY KEY, CHE_CODE TEXT, CHE_BEZEICH TEXT, "
                     "CHE_GRUPPE INTEGER, CHE_POSITION INTEGER);"
                     "CREATE TABLE MV_BEREICH (BA_RECID INTEGER PRIMARY KEY, BA_CODE TEXT, BA_BEZEICH TEXT, "
                     "BA_TYP INTEGER, BA_NOPRINT INTEGER);"
                     "CREATE TABLE MV_PLANUNG (PLA_RECID INTEGER PRIMARY KEY, PLA_ABLAUF INTEGER, PLA_OBJEKT INTEGER, "
                     "PLA_OBJEKTEXT TEXT, PLA_STATION TEXT);"
                     "CREATE TABLE MV_PLANRELA (PR_RECID INTEGER PRIMARY KEY, PR_PLAN INTEGER, PR_STATION INTEGER, "
                     "PR_POSITION INTEGER, PR_GRUPPE INTEGER);"
                     "CREATE INDEX I1 ON MV_PLANRELA (PR_PLAN); CREATE INDEX I2 ON MV_PLANRELA (PR_STATION);"
                     "BEGIN",
                     nullptr, nullptr, nullptr);
        auto exec = [h](const QString &sql) { sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, nullptr); };
        for (int g = 1; g <= Groups; ++g)
            exec(QStringLiteral("INSERT INTO MV_GRUPPEN VALUES (%1, %1, 'G%1', 'Gruppe %1', %2)").arg(g).arg(g * 10));
        for (int o = 1; o <= Objects; ++o)
            exec(QStringLiteral("INSERT INTO MV_CHECKPOINT VALUES (%1, 'O%1', 'Objekt %2', %3, %4)")
                     .arg(o)
                     .arg((o * 7919) % Objects)
                     .arg(o % Groups + 1)
                     .arg(o % 50));
        for (int a = 1; a <= Areas; ++a)
            exec(QStringLiteral("INSERT INTO MV_BEREICH VALUES (%1, 'B%1', 'Station %2', 1, 0)").arg(a).arg((a * 31) % Areas));
        for (int n = 0; n < Lines * kinds.size(); ++n) {
            const int p = n + 1;
            const int kind = kinds.at(n / Lines);
            const QList<qint32> areas{(p % Areas) + 1, ((p + 100) % Areas) + 1, ((p + 200) % Areas) + 1};
            const QString further =
                p % 3 == 0 ? QStringLiteral("'") + IdListField::Join({(p % Objects) + 1, ((p + 7) % Objects) + 1}) +
                                 QStringLiteral("'")
                           : QStringLiteral("NULL");
            exec(QStringLiteral("INSERT INTO MV_PLANUNG VALUES (%1, %5, %2, %3, '%4')")
                     .arg(p)
                     .arg(((p * 13) % Objects) + 1)
                     .arg(further, IdListField::Join(areas))
                     .arg(kind));
            insertRelationRows(exec, p, areas);
        }
        exec(QStringLiteral("COMMIT"));
        sqlite3_close(h);

        openBenchDatabase(file);
    }
};

// The plan lines of the bulk tools' plan with their relation rows, named by
// column so that any plan table takes them: Lines lines over Areas areas,
// each in three areas but every tenth in one only, every fourth also in area 1
// (which so has 5,000 lines). A few lines are out of step (no relation row,
// a previous version that is gone) and a few relation rows name no line, so
// that the check has faults to find. `exec` runs each statement.
inline void insertBulkPlanLines(const std::function<void(const QString &)> &exec)
{
    for (int p = 1; p <= Lines; ++p) {
        QList<qint32> areas{(p % Areas) + 1};
        if (p % 10 != 5)
            areas << ((p + 100) % Areas) + 1 << ((p + 200) % Areas) + 1;
        if (p % 4 == 0 && !areas.contains(1))
            areas << 1;
        // Out of step, in areas no tool but the check reads.
        const bool astray = p % 3000 == 264;
        const QString products = p % 4 != 0 ? QStringLiteral("0004~0000\\0009~0002\\") : QStringLiteral("0009~0002\\");
        exec(QStringLiteral("INSERT INTO MV_PLANUNG (PLA_RECID, PLA_ABLAUF, PLA_OBJEKT, PLA_OBJEKTEXT, PLA_STATION, "
                            "PLA_ALTERPLAN, PLA_HYGGUELTIGKEIT, PLA_ZEILENTYP, PLA_BEMERKUNG, PLA_PERSONAL, "
                            "PLA_HAEUFIGKEIT, PLA_DESINFEKTION, PLA_RTFWARUM, PLA_RTFWIE) VALUES (%1, 0, %2, NULL, "
                            "'%3', %5, 1, 1, 'Bemerkung', '0003\\', '0005\\', '%4', '{\\rtf1 Warum}', '{\\rtf1 Wie}')")
                 .arg(p)
                 .arg(((p * 13) % Objects) + 1)
                 .arg(IdListField::Join(areas), products)
                 .arg(astray ? 1000777 : 0));
        insertRelationRows(exec, p, astray ? areas.mid(1) : areas);
    }
    // Relation rows of lines that do not exist.
    for (int k = 0; k < 5; ++k)
        exec(QStringLiteral("INSERT INTO MV_PLANRELA (PR_PLAN, PR_STATION, PR_POSITION, PR_GRUPPE) VALUES "
                            "(%1, %2, 0, 0)")
                 .arg(1000000 + k)
                 .arg(270 + k));
}

// The joins of the trees, restricted to a kind and printed areas.
inline QString From(int ablauf)
{
    return QStringLiteral(" FROM ((((MV_PLANRELA LEFT JOIN MV_PLANUNG ON MV_PLANRELA.PR_PLAN = MV_PLANUNG.PLA_RECID)"
                          " LEFT JOIN MV_BEREICH ON MV_PLANRELA.PR_STATION = MV_BEREICH.BA_RECID)"
                          " LEFT JOIN MV_CHECKPOINT ON MV_PLANUNG.PLA_OBJEKT = MV_CHECKPOINT.CHE_RECID)"
                          " LEFT JOIN MV_GRUPPEN ON MV_CHECKPOINT.CHE_GRUPPE = MV_GRUPPEN.GRP_RECID)"
                          " WHERE MV_PLANUNG.PLA_ABLAUF = ") +
           QString::number(ablauf) + QStringLiteral(" AND MV_BEREICH.BA_NOPRINT = 0");
}

inline QString text(sqlite3_stmt *s, int i)
{
    const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(s, i));
    return t ? QString::fromUtf8(t, sqlite3_column_bytes(s, i)) : QString();
}

template <typename Row>
void each(sqlite3 *h, const QString &sql, Row &&row)
{
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &s, nullptr) != SQLITE_OK)
        return;
    while (sqlite3_step(s) == SQLITE_ROW)
        row(s);
    sqlite3_finalize(s);
}

inline QTreeWidgetItem *item(const QString &key, const QString &caption)
{
    auto *i = new QTreeWidgetItem(QStringList{caption});
    i->setData(0, Qt::UserRole, key);
    return i;
}

// The baseline of the three trees: the same queries and the same nodes.
// skipBlank: rows without area or group position are left out.
inline void fillRaw(sqlite3 *h, QTreeWidget *trees[3], int ablauf = 0, bool skipBlank = true)
{
    const QString From = planbench::From(ablauf);
    QHash<QString, int> images;
    int n = 2;
    each(h, QStringLiteral("SELECT GRP_POSITION FROM MV_GRUPPEN ORDER BY GRP_POSITION"), [&](sqlite3_stmt *s) {
        if (++n > 5)
            n = 2;
        images.insert(text(s, 0), n);
    });
    int counter = 0;
    // A-Z, with the further objects' designations in one batched read.
    QList<QTreeWidgetItem *> roots;
    QHash<qint32, QString> further;
    struct Row {
        qint32 plan;
        QString name, position;
        int counter;
    };
    QList<Row> rows;
    qint32 previous = -1;
    each(h, QStringLiteral("SELECT DISTINCT PLA_RECID, CHE_BEZEICH, CHE_POSITION, PLA_OBJEKTEXT") + From +
                QStringLiteral(" ORDER BY CHE_BEZEICH, PLA_RECID"),
         [&](sqlite3_stmt *s) {
             ++counter;
             const qint32 p = sqlite3_column_int(s, 0);
             if (p == previous)
                 return;
             previous = p;
             rows.append({p, text(s, 1), text(s, 2), counter});
             const QString ext = text(s, 3);
             if (!ext.isEmpty())
                 further.insert(p, ext);
         });
    QSet<qint32> ids;
    for (const QString &list : further)
        for (qint32 id : IdListField::Ids(list))
            ids.insert(id);
    QStringList numbers;
    for (qint32 id : ids)
        numbers << QString::number(id);
    QHash<qint32, QString> names;
    each(h, QStringLiteral("SELECT CHE_RECID, CHE_BEZEICH FROM MV_CHECKPOINT WHERE CHE_RECID IN (") +
                numbers.join(QLatin1Char(',')) + QLatin1Char(')'),
         [&](sqlite3_stmt *s) { names.insert(sqlite3_column_int(s, 0), text(s, 1)); });
    QHash<qint32, QString> extra;
    for (auto it = further.cbegin(); it != further.cend(); ++it) {
        QStringList parts;
        for (qint32 id : IdListField::Ids(it.value()))
            parts << names.value(id);
        extra.insert(it.key(), QStringLiteral(" (") + parts.join(QStringLiteral(", ")) + QLatin1Char(')'));
    }
    for (const Row &r : rows)
        roots << item(QStringLiteral("D%1^%2^0^%3^%4").arg(r.plan).arg(r.counter).arg(r.position, r.name),
                      r.name + extra.value(r.plan));
    trees[2]->addTopLevelItems(roots);

    // By area and by group.
    for (int t = 1; t >= 0; --t) {
        roots.clear();
        QList<QTreeWidgetItem *> children;
        QTreeWidgetItem *parent = nullptr;
        QString parentKey;
        previous = -1;
        const QString sql =
            t == 1 ? QStringLiteral("SELECT PLA_RECID, CHE_BEZEICH, BA_BEZEICH, GRP_POSITION, CHE_POSITION, "
                                    "PLA_OBJEKTEXT, PR_GRUPPE, PR_POSITION") +
                         From + QStringLiteral(" ORDER BY BA_BEZEICH, GRP_POSITION, PR_POSITION")
                   : QStringLiteral("SELECT DISTINCT PLA_RECID, CHE_BEZEICH, GRP_BEZEICH, GRP_POSITION, CHE_POSITION, "
                                    "PLA_OBJEKTEXT") +
                         From + QStringLiteral(" ORDER BY GRP_POSITION, GRP_BEZEICH, CHE_POSITION, CHE_BEZEICH, PLA_RECID");
        each(h, sql, [&](sqlite3_stmt *s) {
            const QString parentName = t == 1 ? text(s, 2) : text(s, 2);
            const QString group = text(s, 3);
            if (skipBlank && ((t == 1 && parentName.isEmpty()) || (t == 0 && group.isEmpty())))
                return;
            ++counter;
            const qint32 p = sqlite3_column_int(s, 0);
            const QString key = t == 1 ? QLatin1Char('X') + parentName : group + QLatin1Char('^') + parentName;
            if (p == previous && key == parentKey)
                return;
            previous = p;
            if (key != parentKey) {
                if (parent)
                    parent->addChildren(children);
                children.clear();
                parent = item(key, parentName);
                roots << parent;
                parentKey = key;
            }
            const QString name = text(s, 1);
            children << item(QStringLiteral("D%1^%2^%3^%4^%5").arg(p).arg(counter).arg(group, text(s, t == 1 ? 7 : 4), name),
                             name + extra.value(p));
            images.value(group);
        });
        if (parent)
            parent->addChildren(children);
        trees[t]->addTopLevelItems(roots);
    }
}

inline int nodes(QTreeWidget *tree)
{
    int count = tree->topLevelItemCount();
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        count += tree->topLevelItem(i)->childCount();
    return count;
}

// Times filling three trees our way against the raw baseline on the plan's
// file, and checks that both give the same number of nodes and read with the
// same journal.
inline void timeThreeTrees(benchmark::State &state, const Plan &p, const std::function<void(QTreeWidget *[3])> &ours,
                           const std::function<void(sqlite3 *, QTreeWidget *[3])> &baseline)
{
    sqlite3 *h = nullptr;
    sqlite3_open_v2(p.file.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr);
    OursAgainstBaseline timing;
    for (auto _ : state) {
        QTreeWidget oursTrees[3], baseTrees[3];
        QTreeWidget *o[3] = {&oursTrees[0], &oursTrees[1], &oursTrees[2]};
        QTreeWidget *b[3] = {&baseTrees[0], &baseTrees[1], &baseTrees[2]};
        timing.run([&] { ours(o); }, [&] { baseline(h, b); });
        QString failure;
        for (int t = 0; t < 3; ++t)
            if (nodes(o[t]) != nodes(b[t]) || nodes(o[t]) == 0)
                failure = QStringLiteral("the two fills disagree");
        if (failure.isEmpty())
            failure = benchjournal::journalMismatch(benchjournal::programJournal(), benchjournal::journalOf(h),
                                                    benchjournal::ProgramMode);
        if (failsRun(state, failure))
            break;
    }
    sqlite3_close(h);
    timing.report(state);
}

}  // namespace planbench
