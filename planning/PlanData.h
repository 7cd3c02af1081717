#pragma once

// What the plan editors write: the row of a plan line, its area relations, a
// new line's row and the deletion of a line. Every user action that writes is
// one transaction; a failure rolls back everything of that action before the
// caller shows its message.

#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>

#include "platform/vb/Variant.h"

namespace db {
class Recordset;
}

namespace PlanData {

enum Table : qint16 {
    GroupTable = 10,
    FrequencyTable = 14,
    AreaTable = 15,
    ConcentrationTable = 16,
    ObjectTable = 201,
    DisinfectantTable = 202,
    PlanTable = 203,
    RelationTable = 210,
    StaffTable = 379,
};

// Marker of a row that was inserted and not yet written.
inline constexpr qint32 NewLineMarker = 999999;
// Limits of a line's lists.
inline constexpr qint32 MaxListEntries = 30;
inline constexpr qint32 MaxAreas = 100;

// The plan kind written and read, and the area kind offered, by the flags.
struct Kind {
    int ablauf = 0;    // PLA_ABLAUF
    int areaType = 1;  // BA_TYP
};
Kind KindFromFlags(bool istHygieneplan, bool istPflegeStandard);

// The columns a save writes, in the order written. Lists are stored forms
// (Null for an empty optional list).
struct LineValues {
    int hyg = 0, pro = 0, des = 0, aus = 0;
    int zeilentyp = 1;
    vb::Variant bemerkung = vb::Variant::null();
    int ablauf = 0;
    QString warum, rtfWarum, wie, rtfWie;  // rtf* already escaped
    QString station;                       // stored area list
    qint32 objekt = 0;
    vb::Variant objektExt = vb::Variant::null();
    vb::Variant haeufigkeit = vb::Variant::null();
    vb::Variant personal = vb::Variant::null();
    vb::Variant desinfektion = vb::Variant::null();
    // Skin-protection lines only: the three further product lists.
    bool handDes = false;
    vb::Variant handDes0 = vb::Variant::null(), handDes1 = vb::Variant::null(), handDes2 = vb::Variant::null();
};

// A shown line as it was read: the values its screen showed and its stored
// columns. A save writes only what differs from the shown values, and only
// while those columns are still stored so.
struct ReadLine {
    bool valid = false;
    LineValues shown;
    QHash<QString, vb::Variant> stored;
};

enum class Failure {
    None,
    ChangedElsewhere, // another workstation changed or deleted the line since it was read
    NewLine,          // "Fehler bei Neuanlage Planungssatz"
    PlanData,         // "Fehler beim Speichern der Plandaten"
    RelationSave,     // "Fehler beim Speichern der PlanRela Daten"
    RelationDelete,   // "Fehler beim Löschen der PlanRela Daten"
    LineDelete,       // the line itself could not be deleted
    Transaction,      // the transaction could not begin or commit
};
QString FailureText(Failure failure);
// The database's reason for the last failed save or delete, empty when it
// gave none.
QString LastDatabaseError();

// Group and position of an object: group 0 and position 9999 for an object
// that does not exist.
struct ObjectPlace {
    qint32 group = 0;
    qint32 position = 9999;
};
ObjectPlace PlaceOfObject(qint32 objectId);

// Inside a running transaction (or none): inserts the row of a new line and
// returns its key from the insert; 0 on failure.
qint32 InsertNewLine(int ablauf);
// The stored columns a save writes, from the row as the editor read it.
QHash<QString, vb::Variant> StoredColumns(db::Recordset &row);
// Resets the PLA_ALTERPLAN links to the line and writes its row. With a
// valid `read` only the columns that differ from what was shown are written,
// each while still stored as read; no matching row (changed or deleted
// elsewhere) is ChangedElsewhere. Without, a missing row is a failure.
Failure WriteLine(qint32 recid, const LineValues &values, const ReadLine &read = ReadLine());
// Makes the line's relation rows those of `areas`: one row per area (an
// existing row keeps its position), none for any other area, whatever was
// written since the line was loaded. `loadedAreas`, the stored area list as
// it was loaded, is emptied on success. All in one transaction, nested in the
// caller's when one is open: on failure no relation row has changed.
Failure SavePlanRela(qint32 recid, qint32 firstObject, const QList<qint32> &areas, QString &loadedAreas);

struct SaveResult {
    Failure failure = Failure::None;
    qint32 recid = 0;  // the line's key (the new one for a new line)
};
// The whole accept in one transaction: for recid 0 a new row, then the row
// and its relation rows. The relation rows are built from the area list and
// first object stored once the row is written, read back in the same
// transaction: a column the save left alone because the planner did not
// change it keeps another workstation's value, and the rows follow that
// value, not the screen's. `loadedAreas` is emptied on success and kept on
// failure. On failure nothing stays written.
SaveResult SaveLine(qint32 recid, const LineValues &values, QString &loadedAreas,
                    const ReadLine &read = ReadLine());
// Deletes the line and its relation rows in one transaction.
Failure DeleteLine(qint32 recid);

}  // namespace PlanData
