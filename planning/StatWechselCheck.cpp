/*
 * Compares an area's plan lines with its relation rows in both directions and appends each
 * mismatch to a log file. The first pass follows the relation rows to their plan lines and
 * remembers the plan numbers; the second reads the whole plan table and holds the lines listing
 * the area against those numbers. Any failed read ends the check with false, because a partial
 * result would report rows as missing that merely were not read.
 */
#include "planning/StatWechsel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QWidget>

#include "data/DBTOOLS.h"
#include "data/SQLDefinition.h"
#include "framework/HandlerWait.h"
#include "framework/PlanListFields.h"
#include "framework/Targets.h"
#include "planning/PlanData.h"
#include "platform/win/Paths.h"

namespace {

// Returns null when the query failed, so callers can tell that from a result without rows, which
// is a valid recordset already at its end.
DBTOOLS::RecordsetPtr open(SQLDefinition &statement, qint16 table)
{
    DBTOOLS::RecordsetPtr rs;
    if (!DBTOOLS::OpenRS(rs, statement.SQLExt(table), db::dbOpenSnapshot, statement.SQLRecordMode(), true))
        rs.reset();
    return rs;
}

// Null and empty both become 0, which the check below takes as no reference to an old plan.
qint32 number(const vb::Variant &v)
{
    return v.isNull() || v.isEmpty() ? 0 : v.toLong();
}

}  // namespace

QString StatWechsel::ErrorLogFile()
{
    return win::nativePath(QStringLiteral("c:\\Meravo-Error.log"));
}

bool StatWechsel::TestAendernPlan(qint32 statid, qint32 typ)
{
    framework::RunEvents();
    framework::RunEvents();
    const QString file = ErrorLogFile();
    // Opening for append creates a missing file but not a missing folder.
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile log(file);
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    // Each finding is a line of its own, starting with the area's number: for area 12 it begins
    // with "12:  ".
    const QString head = QString::number(statid) + QStringLiteral(":  ");
    auto write = [&](const QString &finding) { log.write((head + finding + QStringLiteral("\r\n")).toUtf8()); };

    // Relation rows of the area.
    QSet<qint32> related;
    SQLDefinition relations;
    relations.SQLRecordMode(DBTOOLS::PassThroughMode());
    relations.SQLSelect(QStringLiteral("PR_PLAN"));
    relations.SQLFrom(vb::Variant(int(PlanData::RelationTable)));
    relations.SQLWhere(QStringLiteral("PR_STATION = ") + QString::number(statid));
    // Rows that could not be read are never logged as missing.
    if (DBTOOLS::RecordsetPtr rs = open(relations, PlanData::RelationTable)) {
        for (; !rs->eof(); rs->moveNext()) {
            const qint32 plan = number(rs->value(0));
            // Noted before the plan line is looked up; the second pass asks only whether a
            // relation row exists.
            related.insert(plan);
            SQLDefinition line;
            line.SQLRecordMode(DBTOOLS::PassThroughMode());
            line.SQLSelect(QStringLiteral("PLA_ABLAUF, PLA_STATION"));
            line.SQLFrom(vb::Variant(int(PlanData::PlanTable)));
            line.SQLWhere(QStringLiteral("PLA_RECID = ") + QString::number(plan));
            DBTOOLS::RecordsetPtr found = open(line, PlanData::PlanTable);
            // A failed lookup must not pass for a deleted line, which shows as a successful query
            // without rows.
            if (!found)
                return false;
            if (found->eof())
                write(QStringLiteral("Fehler in PLANRELA: PLAN mit Nummer ") + QString::number(plan) +
                      QStringLiteral("ist in PLANRELA vorhanden, existiert aber nicht!"));
            else if (!IdListField::Contains(DBTOOLS::NoNull(found->value(1)).toString(), statid))
                write(QStringLiteral("Fehler in PLAN: PLAN mit Nummer ") + QString::number(plan) +
                      QStringLiteral("ist in PLANRELA vorhanden, Station fehlt aber in PLA_STATION!"));
        }
        // Relation rows not all read would log lines as missing theirs.
        if (rs->walkFailed())
            return false;
    } else {
        return false;
    }

    // Plan lines that list the area.
    struct Line {
        qint32 recid, alterplan, ablauf;
    };
    QList<Line> listing;
    // Holds the numbers of all plan lines, not just the area's, as an old plan may belong to other
    // areas. References can then be tested without a query for each.
    QSet<qint32> existing;
    SQLDefinition lines;
    lines.SQLRecordMode(DBTOOLS::PassThroughMode());
    lines.SQLSelect(QStringLiteral("PLA_RECID, PLA_STATION, PLA_ALTERPLAN, PLA_ABLAUF"));
    lines.SQLFrom(vb::Variant(int(PlanData::PlanTable)));
    // The statement has no condition on purpose, since both collections are filled from this one
    // pass over the table.
    lines.SQLWhereCheckOff(true);
    if (DBTOOLS::RecordsetPtr rs = open(lines, PlanData::PlanTable)) {
        for (; !rs->eof(); rs->moveNext()) {
            const qint32 recid = number(rs->value(0));
            existing.insert(recid);
            if (IdListField::Contains(DBTOOLS::NoNull(rs->value(1)).toString(), statid))
                listing.append({recid, number(rs->value(2)), number(rs->value(3))});
        }
        // With only part of the numbers in hand, valid references to old plans would be logged as
        // broken.
        if (rs->walkFailed())
            return false;
    } else {
        return false;
    }
    for (const Line &l : listing) {
        if (!related.contains(l.recid)) {
            write(QStringLiteral("Fehler in PLANRELA: PLAN mit Nummer ") + QString::number(l.recid) +
                  QStringLiteral(" ist NICHT in PLANRELA vorhanden,hat aber Station in Stationsliste"));
            // A line without a relation row yields this one finding; its kind and its old plan are
            // not looked at.
            continue;
        }
        // With typ 1, a line whose PLA_ABLAUF is 0 is logged; with -1 the comparison is left out.
        if (typ != -1 && l.ablauf != typ)
            write(QStringLiteral("Fehler in PLAN;PLAN mit Nummer ") + QString::number(l.recid) +
                  QStringLiteral(" hat falschen Typ!"));
        if (l.alterplan != 0 && !existing.contains(l.alterplan))
            write(QStringLiteral("Fehler in PLAN: PLAN mit Nummer ") + QString::number(l.recid) +
                  QStringLiteral(" hat Verweis auf Alten Plan ") + QString::number(l.alterplan) +
                  QStringLiteral(" dieser existiert aber nicht!"));
    }
    log.close();
    if (QWidget *wait = framework::Targets::instance().find(QStringLiteral("PleaseWait")))
        wait->close();
    return true;
}
