/*
 * Builds, quotes and runs the SQL of the partner routines and reads and writes their id lists. A
 * builder first fixes the record mode of a definition; openSnapshot and run then render the
 * statement and hand that same mode to DBTOOLS. Both refuse a blank statement. No state is kept
 * between calls.
 */
#include "partner/NorvexHygieneShared.h"

#include "data/DBTOOLSConnect.h"
#include "data/DBTOOLSMarkers.h"
#include "data/DBTOOLSTrans.h"
#include "platform/vb/Strings.h"

namespace NorvexHygiene::detail {

SQLDefinition serverBuilder(int extraOptions)
{
    SQLDefinition q;
    q.SQLRecordMode(qint16(DBTOOLS::PassThroughMode() | extraOptions));
    return q;
}

SQLDefinition plainBuilder()
{
    SQLDefinition q;
    q.SQLRecordMode(0);
    return q;
}

QString literal(const QString &text)
{
    return DBTOOLS::SQLString(text, false, false, true);
}

QString dateLiteral(double day)
{
    return DBTOOLS::DatumMarker(vb::Variant::date(day));
}

QString equalsDate(const vb::Variant &value)
{
    // "= NULL" matches no row in SQL, so a missing date needs its own form.
    if (value.isNull() || value.isEmpty())
        return QStringLiteral(" IS NULL");
    return QStringLiteral(" = ") + dateLiteral(value.toDate());
}

bool openSnapshot(DBTOOLS::RecordsetPtr &rs, SQLDefinition &q, bool silent)
{
    const QString sql = q.SQL();
    return !vb::Trim(sql).isEmpty() && DBTOOLS::OpenRS(rs, sql, db::dbOpenSnapshot, q.SQLRecordMode(), silent) && rs;
}

QString idItem(qint32 number)
{
    return QStringLiteral("%1|").arg(number, 6, 10, QLatin1Char('0'));
}

bool run(SQLDefinition &q, bool silent)
{
    const QString sql = q.SQL();
    return !vb::Trim(sql).isEmpty() && DBTOOLS::ExecSQL(sql, q.SQLRecordMode(), false, silent);
}

bool wholeNumbers(const vb::Variant &list, QList<qint32> &numbers)
{
    numbers.clear();
    if (list.isPlainNumber()) {
        bool ok = false;
        const double d = list.toDouble(&ok);
        // A fraction is refused: 12.5 becomes 12 and no longer equals itself.
        if (!ok || d != double(qint32(d)))
            return false;
        numbers.append(qint32(d));
        return true;
    }
    if (!list.isString())
        return false;
    QString text = list.text();
    text.replace(QLatin1Char('|'), QLatin1Char(','));
    // Doubled or closing bars are passed over, so "000012||000034|" gives 12 and 34. A blank item,
    // a sign or a number beyond 32 bits refuses the whole list, and the numbers read before it
    // then remain in the output.
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString item = part.trimmed();
        bool ok = !item.isEmpty();
        for (const QChar c : item)
            ok = ok && c >= u'0' && c <= u'9';
        const qint32 n = ok ? item.toInt(&ok) : 0;
        if (!ok)
            return false;
        numbers.append(n);
    }
    return !numbers.isEmpty();
}

}  // namespace NorvexHygiene::detail
