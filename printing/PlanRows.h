#pragma once

// Small readers of plan query rows shared by the plan prints.

#include "platform/db/Engine.h"

#include <QString>

namespace PlanRows {

// The column's text; Null as "".
QString textOf(const db::Recordset &rs, const char *name);
qint32 numberOf(const db::Recordset &rs, const char *name);
// The page counter as the report shows it: one blank before the digits.
QString pageText(qint32 page);
// Every "~" as a line break: CR, or CR LF for the area and group texts.
QString tildeToCr(QString text);
QString tildeToCrLf(QString text);
// "H", "D", "A", "P" by the line's validity, "Merk." for a leaflet line,
// "Pfl.Std." for a care-standard line.
QString PlanKindMarker(const db::Recordset &rs);
// The layout kind: the first four letters of the layout name, upper case.
QString LayoutKind(const QString &formular);
// The code of a symbol (table 200); "" for none. A code that could not be
// read is told once and drops the print under way
// (StammDru::noteFailedLookup), never printed as a blank symbol.
QString symbolCode(qint32 symbol);
// The picture file of the line's symbol ("" for symbol "0").
QString symbolFile(const db::Recordset &rs);

}  // namespace PlanRows
