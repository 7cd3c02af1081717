#pragma once

// Use checks of catalogue entries: whether a record number stands in a list
// column of another table. The database narrows the rows with LIKE; each
// candidate's list is then read item by item, so that 12 is never found in
// 10012.

#include <QString>
#include <QtGlobal>
#include <functional>

namespace KatalogUse {

// A check below whose read fails (silently) counts as a use and keeps the
// engine's error here until ClearReadError; 0 when every read worked.
int ReadError();
void ClearReadError();

// True when a row of the table has `column` LIKE `pattern` (a Jet pattern,
// "*" for any characters) and `matches` accepts the column's text.
bool ListColumnUses(qint16 tabNr, const QString &column, const QString &pattern,
                    const std::function<bool(const QString &)> &matches);
// True when a row of the table has the column equal to the number.
bool NumberColumnUses(qint16 tabNr, const QString &column, qint32 recid);
// An id list column (items "0012\") holding the record number as an item.
bool IdListUses(qint16 tabNr, const QString &column, qint32 recid);
// A product list column holding the record number as a concentration.
bool ConcentrationUses(qint16 tabNr, const QString &column, qint32 recid);
// A product list column holding the record number as a product.
bool ProductUses(qint16 tabNr, const QString &column, qint32 recid);

}  // namespace KatalogUse
