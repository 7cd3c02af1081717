#include "planning/PlanData.h"

#include "data/DBTOOLS.h"
#include "data/DBTOOLSTrans.h"
#include "data/SQLDefinition.h"
#include "platform/db/Engine.h"
#include "framework/PlanListFields.h"

namespace PlanData {

namespace {

// Runs a built statement silently: the caller reports after rolling back.
bool run(SQLDefinition &statement, qint16 table)
{
    const QString sql = statement.SQLExt(table);
    if (sql.trimmed().isEmpty())
        return false;
    return DBTOOLS::ExecSQL(sql, int(statement.SQLRecordMode()), false, true);
}

SQLDefinition passThrough()
{
    SQLDefinition statement;
    statement.SQLRecordMode(DBTOOLS::PassThroughMode());
    return statement;
}

QString eq(const char *column, qint64 value)
{
    return QLatin1String(column) + QStringLiteral(" = ") + QString::number(value);
}

QString &lastDatabaseError()
{
    static QString text;
    return text;
}

// Runs `work` in one transaction; a failure rolls it back. The database's
// reason is kept from before the roll-back.
template <typename Work>
Failure inTransaction(Work &&work)
{
    lastDatabaseError().clear();
    DBTOOLS::Transaction transaction;
    Failure failure = transaction.started() ? work() : Failure::Transaction;
    if (failure == Failure::None && !transaction.commit())
        failure = Failure::Transaction;
    if (failure != Failure::None) {
        transaction.rollback();
        lastDatabaseError() = DBTOOLS::LastTransactionError();
    }
    return failure;
}

}  // namespace

Kind KindFromFlags(bool istHygieneplan, bool istPflegeStandard)
{
    if (istPflegeStandard)
        return {3, 2};
    if (istHygieneplan)
        return {0, 1};
    return {1, 0};
}

QString FailureText(Failure failure)
{
    switch (failure) {
    case Failure::None:
        return QString();
    case Failure::NewLine:
        return QStringLiteral("Fehler bei Neuanlage Planungssatz");
    case Failure::PlanData:
    case Failure::ChangedElsewhere:
    case Failure::Transaction:
        return QStringLiteral("Fehler beim Speichern der Plandaten");
    case Failure::RelationSave:
        return QStringLiteral("Fehler beim Speichern der PlanRela Daten");
    case Failure::RelationDelete:
        return QStringLiteral("Fehler beim Löschen der PlanRela Daten");
    case Failure::LineDelete:
        return QStringLiteral("Fehler beim Löschen der Plandaten");
    }
    return QString();
}

QString LastDatabaseError()
{
    return lastDatabaseError();
}

ObjectPlace PlaceOfObject(qint32 objectId)
{
    ObjectPlace place;
    SQLDefinition statement = passThrough();
    statement.SQLSelect(QStringLiteral("CHE_GRUPPE, CHE_POSITION"));
    statement.SQLFrom(vb::Variant(int(ObjectTable)));
    statement.SQLWhere(eq("CHE_RECID", objectId));
    DBTOOLS::RecordsetPtr rs;
    if (DBTOOLS::OpenRS(rs, statement.SQLExt(ObjectTable), db::dbOpenSnapshot, statement.SQLRecordMode(), true) &&
        rs && !rs->eof()) {
        place.group = rs->value(0).toLong();
        place.position = rs->value(1).toLong();
        rs->close();
    }
    return place;
}

qint32 InsertNewLine(int ablauf)
{
    SQLDefinition statement = passThrough();
    statement.SQLInsert(vb::Variant(int(PlanTable)));
    statement.SQLSet(QStringLiteral("PLA_HYGGUELTIGKEIT"), vb::Variant(NewLineMarker));
    statement.SQLSet(QStringLiteral("PLA_ABLAUF"), vb::Variant(ablauf));
    if (!run(statement, PlanTable))
        return 0;
    // The key the connection that ran the insert gave the row; asked of the
    // connection itself, so that no dialect's identity query can break the
    // transaction it runs in.
    db::Database *database = DBTOOLS::GetLastChannel() == 1 && DBTOOLS::ODBCConnection() ? DBTOOLS::ODBCConnection()
                                                                                         : DBTOOLS::CurrentDB();
    return database ? qint32(database->lastInsertId()) : 0;
}

namespace {

// The columns a save writes, in the order written, with their values.
QList<QPair<QString, vb::Variant>> lineColumns(const LineValues &v)
{
    QList<QPair<QString, vb::Variant>> columns;
    auto add = [&](const char *name, const vb::Variant &value) { columns.append({QLatin1String(name), value}); };
    add("PLA_HYGGUELTIGKEIT", vb::Variant(v.hyg));
    // Skin-protection lines leave the other print flags, frequencies and
    // staff as they are.
    if (!v.handDes) {
        add("PLA_PROGUELTIGKEIT", vb::Variant(v.pro));
        add("PLA_DESGUELTIGKEIT", vb::Variant(v.des));
        add("PLA_AUSGUELTIGKEIT", vb::Variant(v.aus));
    }
    add("PLA_ZEILENTYP", vb::Variant(v.zeilentyp));
    add("PLA_BEMERKUNG", v.bemerkung);
    add("PLA_ABLAUF", vb::Variant(v.ablauf));
    add("PLA_WARUM", vb::Variant(v.warum));
    add("PLA_RTFWARUM", vb::Variant(v.rtfWarum));
    add("PLA_WIE", vb::Variant(v.wie));
    add("PLA_RTFWIE", vb::Variant(v.rtfWie));
    add("PLA_STATION", vb::Variant(v.station));
    add("PLA_OBJEKT", vb::Variant(v.objekt));
    add("PLA_OBJEKTEXT", v.objektExt);
    if (!v.handDes) {
        add("PLA_HAEUFIGKEIT", v.haeufigkeit);
        add("PLA_PERSONAL", v.personal);
    }
    add("PLA_DESINFEKTION", v.desinfektion);
    if (v.handDes) {
        add("PLA_HANDDES0", v.handDes0);
        add("PLA_HANDDES1", v.handDes1);
        add("PLA_HANDDES2", v.handDes2);
    }
    return columns;
}

bool sameValue(const vb::Variant &a, const vb::Variant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a.toString() == b.toString();
}

}  // namespace

QHash<QString, vb::Variant> StoredColumns(db::Recordset &row)
{
    // Both kinds of line: every column either may write.
    QHash<QString, vb::Variant> stored;
    for (const bool handDes : {false, true}) {
        LineValues kind;
        kind.handDes = handDes;
        for (const auto &column : lineColumns(kind))
            stored.insert(column.first, row.value(column.first));
    }
    return stored;
}

Failure WriteLine(qint32 recid, const LineValues &v, const ReadLine &read)
{
    SQLDefinition reset = passThrough();
    reset.SQLUpdate(vb::Variant(int(PlanTable)));
    reset.SQLSet(QStringLiteral("PLA_ALTERPLAN"), vb::Variant(0));
    reset.SQLWhere(eq("PLA_ALTERPLAN", recid));
    if (!run(reset, PlanTable))
        return Failure::PlanData;

    SQLDefinition update = passThrough();
    update.SQLUpdate(vb::Variant(int(PlanTable)));
    QHash<QString, vb::Variant> shown;
    for (const auto &column : lineColumns(read.shown))
        shown.insert(column.first, column.second);
    for (const auto &column : lineColumns(v)) {
        // What the planner left as shown and stored is not written: another
        // planner's change of it meanwhile stays. A value the save sets
        // whatever was shown (a skin-protection line's print flag) is.
        if (read.valid && sameValue(shown.value(column.first), column.second) &&
            sameValue(read.stored.value(column.first), column.second))
            continue;
        update.SQLSet(column.first, column.second);
        if (read.valid)
            update.SQLWhere(DBTOOLS::StoredAsRead(column.first, read.stored.value(column.first)));
    }
    update.SQLSet(QStringLiteral("PLA_ALTERPLAN"), vb::Variant(0));
    update.SQLWhere(eq("PLA_RECID", recid));
    if (!run(update, PlanTable))
        return Failure::PlanData;
    // A line deleted on another workstation meanwhile has no row to write;
    // one read before a wait may also have been changed there.
    if (DBTOOLS::GetRecordsAffected() < 1)
        return read.valid ? Failure::ChangedElsewhere : Failure::PlanData;
    return Failure::None;
}

namespace {

Failure writeRelations(qint32 recid, qint32 firstObject, const QList<qint32> &areas, QString &loadedAreas)
{
    const ObjectPlace place = PlaceOfObject(firstObject);
    for (qint32 area : areas) {
        const QString where = eq("PR_PLAN", recid) + QStringLiteral(" AND ") + eq("PR_STATION", area);
        // An area keeps its row (and its position); a row is never doubled.
        const DBTOOLS::RowCount rows = DBTOOLS::CountRecords(RelationTable, vb::Variant(where), true);
        if (!rows.known())
            return Failure::RelationSave;
        const bool exists = rows.value() > 0;
        SQLDefinition statement = passThrough();
        if (exists) {
            statement.SQLUpdate(vb::Variant(int(RelationTable)));
            statement.SQLSet(QStringLiteral("PR_PLAN"), vb::Variant(recid));
            statement.SQLSet(QStringLiteral("PR_STATION"), vb::Variant(area));
            statement.SQLSet(QStringLiteral("PR_GRUPPE"), vb::Variant(place.group));
            statement.SQLWhere(where);
        } else {
            statement.SQLInsert(vb::Variant(int(RelationTable)));
            statement.SQLSet(QStringLiteral("PR_POSITION"), vb::Variant(place.position));
            statement.SQLSet(QStringLiteral("PR_PLAN"), vb::Variant(recid));
            statement.SQLSet(QStringLiteral("PR_STATION"), vb::Variant(area));
            statement.SQLSet(QStringLiteral("PR_GRUPPE"), vb::Variant(place.group));
        }
        if (!run(statement, RelationTable))
            return Failure::RelationSave;
    }
    // Every other row of the line goes, not only those of the areas loaded
    // here: another workstation may have added areas since this one loaded
    // the line, and the rows must follow the list being saved.
    QStringList kept;
    for (qint32 area : areas)
        kept << QString::number(area);
    SQLDefinition statement = passThrough();
    statement.SQLDelete(vb::Variant(int(RelationTable)));
    QString where = eq("PR_PLAN", recid);
    if (!kept.isEmpty())
        where += QStringLiteral(" AND PR_STATION NOT IN (") + kept.join(QStringLiteral(", ")) + QLatin1Char(')');
    statement.SQLWhere(where);
    if (!run(statement, RelationTable))
        return Failure::RelationDelete;
    loadedAreas.clear();
    return Failure::None;
}

}  // namespace

Failure SavePlanRela(qint32 recid, qint32 firstObject, const QList<qint32> &areas, QString &loadedAreas)
{
    // Half-written relation rows would put the line into areas it was taken
    // out of; inside the save of the line this nests in its transaction.
    return inTransaction([&]() { return writeRelations(recid, firstObject, areas, loadedAreas); });
}

namespace {

// The area list and first object of a line as stored now, read inside the
// caller's transaction; false when the row cannot be read or is gone.
bool readStoredAreasAndObject(qint32 recid, QString &station, qint32 &objekt)
{
    SQLDefinition statement = passThrough();
    statement.SQLSelect(QStringLiteral("PLA_STATION, PLA_OBJEKT"));
    statement.SQLFrom(vb::Variant(int(PlanTable)));
    statement.SQLWhere(eq("PLA_RECID", recid));
    DBTOOLS::RecordsetPtr rs;
    if (!DBTOOLS::OpenRS(rs, statement.SQLExt(PlanTable), db::dbOpenSnapshot, statement.SQLRecordMode(), true) || !rs)
        return false;
    if (rs->eof()) {
        rs->close();
        return false;
    }
    const vb::Variant storedStation = rs->value(0);
    const vb::Variant storedObject = rs->value(1);
    const bool walked = !rs->walkFailed();
    rs->close();
    if (!walked)
        return false;
    station = storedStation.isNull() || storedStation.isEmpty() ? QString() : storedStation.toString();
    objekt = storedObject.isNull() || storedObject.isEmpty() ? 0 : storedObject.toLong();
    return true;
}

}  // namespace

SaveResult SaveLine(qint32 recid, const LineValues &values, QString &loadedAreas, const ReadLine &read)
{
    SaveResult result;
    result.recid = recid;
    QString loaded = loadedAreas;
    result.failure = inTransaction([&]() {
        if (result.recid == 0) {
            result.recid = InsertNewLine(values.ablauf);
            if (result.recid == 0)
                return Failure::NewLine;
        }
        // A line made in this save has nothing read to hold to.
        const Failure written = WriteLine(result.recid, values, recid == 0 ? ReadLine() : read);
        if (written != Failure::None)
            return written;
        // The relation rows follow the line as it is stored now, not the
        // screen: a column the planner left as shown was not written, and
        // another workstation may have changed it since the line was shown
        // (its areas, its first object). Read in this transaction, after the
        // line's row was written, nobody can change it before the commit.
        QString station;
        qint32 objekt = 0;
        if (!readStoredAreasAndObject(result.recid, station, objekt))
            return Failure::PlanData;
        return SavePlanRela(result.recid, objekt, IdListField::Ids(station), loaded);
    });
    if (result.failure == Failure::None)
        loadedAreas.clear();
    else
        result.recid = recid;
    return result;
}

Failure DeleteLine(qint32 recid)
{
    const Failure failure = inTransaction([&]() {
        if (!DBTOOLS::DeleteRecord(PlanTable, vb::Variant(recid), true))
            return Failure::LineDelete;
        SQLDefinition relations = passThrough();
        relations.SQLDelete(vb::Variant(int(RelationTable)));
        relations.SQLWhere(eq("PR_PLAN", recid));
        if (!run(relations, RelationTable))
            return Failure::RelationDelete;
        return Failure::None;
    });
    // A delete that could not begin or commit says so in the delete's words.
    return failure == Failure::Transaction ? Failure::LineDelete : failure;
}

}  // namespace PlanData
