/*
 * Answers whether a record number is still referred to in another table, either in a plain number
 * column or as an item of a text list. The list checks each build a LIKE pattern and a match
 * function and hand both to ListColumnUses, which walks the candidate rows until one matches.
 * Failed reads leave their error in one shared number that a later successful check does not
 * reset, so clear it before a series of checks and read it afterwards.
 */
#include "catalogs/KatalogUse.h"

#include "data/DBTOOLS.h"
#include "data/SQLDefinition.h"
#include "framework/PlanListFields.h"
#include "platform/vb/Format.h"

namespace KatalogUse {

namespace {

// Pads to the four digits used in list items: 12 becomes "0012".
QString four(qint32 n)
{
    return vb::Format(vb::Variant(n), QStringLiteral("0000"));
}

int &readError()
{
    static int number = 0;
    return number;
}

// A check whose read failed counts as a use: an entry is never taken for
// unused because its uses could not be read.
bool failedRead(int number)
{
    // An error number of 0 is stored as -1, so that ReadError still reports the failure.
    readError() = number != 0 ? number : -1;
    return true;
}

}  // namespace

int ReadError()
{
    return readError();
}

void ClearReadError()
{
    readError() = 0;
}

bool ListColumnUses(qint16 tabNr, const QString &column, const QString &pattern,
                    const std::function<bool(const QString &)> &matches)
{
    SQLDefinition statement;
    statement.SQLRecordMode(qint16(DBTOOLS::PassThroughMode() + 256));
    statement.SQLSelect(column);
    statement.SQLFrom(vb::Variant(qint32(tabNr)));
    statement.SQLWhere(column + QLatin1String(" LIKE ") + DBTOOLS::SQLString(pattern));
    DBTOOLS::RecordsetPtr rs;
    if (!DBTOOLS::OpenRS(rs, statement.SQL(), db::dbOpenSnapshot, statement.SQLRecordMode(), true) || !rs)
        return failedRead(DBTOOLS::GetLastDBError());
    bool used = false;
    if (rs->recordCount() > 0) {
        for (rs->moveFirst(); !rs->eof() && !used; rs->moveNext())
            used = matches(DBTOOLS::NoNull(rs->value(0)).toString());
    }
    // After a match the loop moves on once more before it stops; a failure there does not matter,
    // as the match already decides. Without a match, a walk that broke off proves nothing.
    if (!used && rs->walkFailed())
        return failedRead(rs->errors().number());
    rs->close();
    return used;
}

bool NumberColumnUses(qint16 tabNr, const QString &column, qint32 recid)
{
    if (DBTOOLS::RecordExists(tabNr, vb::Variant(column + QLatin1String(" = ") + QString::number(recid)), QString(),
                              true))
        return true;
    // No row found is only an answer when the read itself worked, so the error number is looked at
    // as well.
    return DBTOOLS::GetLastDBError() != 0 && failedRead(DBTOOLS::GetLastDBError());
}

bool IdListUses(qint16 tabNr, const QString &column, qint32 recid)
{
    return ListColumnUses(tabNr, column, QLatin1Char('*') + four(recid) + QLatin1String("\\*"),
                          [recid](const QString &text) { return IdListField::Contains(text, recid); });
}

bool ConcentrationUses(qint16 tabNr, const QString &column, qint32 recid)
{
    // In a product list item the concentration stands between "~" and "\": 12 is sought as
    // "*~0012\*".
    return ListColumnUses(tabNr, column, QLatin1String("*~") + four(recid) + QLatin1String("\\*"),
                          [recid](const QString &text) {
                              const QList<ProductListField::Item> items = ProductListField::Items(text);
                              for (const ProductListField::Item &item : items) {
                                  if (item.concentration == recid)
                                      return true;
                              }
                              return false;
                          });
}

bool ProductUses(qint16 tabNr, const QString &column, qint32 recid)
{
    // The product stands before the "~", so 12 is sought as "*0012~*".
    return ListColumnUses(tabNr, column, QLatin1Char('*') + four(recid) + QLatin1String("~*"),
                          [recid](const QString &text) { return ProductListField::ContainsProduct(text, recid); });
}

}  // namespace KatalogUse
