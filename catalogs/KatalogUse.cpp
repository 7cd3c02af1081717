#include "catalogs/KatalogUse.h"

#include "data/DBTOOLS.h"
#include "data/SQLDefinition.h"
#include "framework/PlanListFields.h"
#include "platform/vb/Format.h"

namespace KatalogUse {

namespace {

QString four(qint32 n)
{
    return vb::Format(vb::Variant(n), QStringLiteral("0000"));
}

}  // namespace

bool ListColumnUses(qint16 tabNr, const QString &column, const QString &pattern,
                    const std::function<bool(const QString &)> &matches)
{
    SQLDefinition statement;
    statement.SQLRecordMode(qint16(DBTOOLS::PassThroughMode() + 256));
    statement.SQLSelect(column);
    statement.SQLFrom(vb::Variant(qint32(tabNr)));
    statement.SQLWhere(column + QLatin1String(" LIKE ") + DBTOOLS::SQLString(pattern));
    DBTOOLS::RecordsetPtr rs;
    if (!DBTOOLS::OpenRS(rs, statement.SQL(), db::dbOpenSnapshot, statement.SQLRecordMode()) || !rs)
        return false;
    bool used = false;
    if (rs->recordCount() > 0) {
        for (rs->moveFirst(); !rs->eof() && !used; rs->moveNext())
            used = matches(DBTOOLS::NoNull(rs->value(0)).toString());
    }
    rs->close();
    return used;
}

bool NumberColumnUses(qint16 tabNr, const QString &column, qint32 recid)
{
    return DBTOOLS::RecordExists(tabNr, vb::Variant(column + QLatin1String(" = ") + QString::number(recid)));
}

bool IdListUses(qint16 tabNr, const QString &column, qint32 recid)
{
    return ListColumnUses(tabNr, column, QLatin1Char('*') + four(recid) + QLatin1String("\\*"),
                          [recid](const QString &text) { return IdListField::Contains(text, recid); });
}

bool ConcentrationUses(qint16 tabNr, const QString &column, qint32 recid)
{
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
    return ListColumnUses(tabNr, column, QLatin1Char('*') + four(recid) + QLatin1String("~*"),
                          [recid](const QString &text) { return ProductListField::ContainsProduct(text, recid); });
}

}  // namespace KatalogUse
