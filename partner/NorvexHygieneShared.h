#pragma once

// Small pieces the partner routines share; not for callers of the module.

#include <QList>
#include <QString>
#include <QtGlobal>

#include "data/DBTOOLSExec.h"
#include "data/SQLDefinition.h"
#include "platform/vb/Variant.h"

namespace NorvexHygiene::detail {

// A statement in the server's dialect, with further open options.
SQLDefinition serverBuilder(int extraOptions = 0);
// A statement without the server's dialect (the module's dynasets).
SQLDefinition plainBuilder();

// A partner value as a quoted text that matches only itself, with "=" and
// with LIKE alike: no character of it acts as a wildcard.
QString literal(const QString &text);
// A date between the date markers.
QString dateLiteral(double day);
// "=" and the date, or "IS NULL" for a Null or Empty value.
QString equalsDate(const vb::Variant &value);

// Opens the definition's statement as a snapshot; false when it cannot.
bool openSnapshot(DBTOOLS::RecordsetPtr &rs, SQLDefinition &q, bool silent = false);

// An item of an id list: the number formatted "000000" and a "|".
QString idItem(qint32 number);

// Runs a definition's statement (change) in its own mode.
bool run(SQLDefinition &q, bool silent);

// Whole numbers of a list separated by "," or "|" (a number stands for
// itself). False for anything else, and for an empty list.
bool wholeNumbers(const vb::Variant &list, QList<qint32> &numbers);

}  // namespace NorvexHygiene::detail
