/*
 * Turns single columns of a plan row into the texts and picture names that the plan prints show.
 * The symbol path runs from the row's CHE_SYMBOL through the code lookup to a file name, and a
 * lookup that was refused is passed on to StammDru, apart from a symbol that is merely missing.
 */
#include "printing/PlanRows.h"

#include "data/DBTOOLSRecords.h"
#include "framework/MeravoBAS.h"
#include "printing/StammDru.h"

namespace PlanRows {

QString textOf(const db::Recordset &rs, const char *name)
{
    const vb::Variant &v = rs.value(QString::fromLatin1(name));
    return v.isNull() ? QString() : v.toString();
}

qint32 numberOf(const db::Recordset &rs, const char *name)
{
    return rs.value(QString::fromLatin1(name)).toLong();
}

QString pageText(qint32 page)
{
    return QLatin1Char(' ') + QString::number(page);
}

QString tildeToCr(QString text)
{
    return text.replace(QLatin1Char('~'), QLatin1Char('\r'));
}

QString tildeToCrLf(QString text)
{
    return text.replace(QLatin1Char('~'), QStringLiteral("\r\n"));
}

QString PlanKindMarker(const db::Recordset &rs)
{
    // PLA_ABLAUF decides first, so 1 or 3 hides the validity letters. For other values the letters
    // add up in column order: hygiene and AUS both 1 give "HA", and none set gives "".
    const qint32 ablauf = numberOf(rs, "PLA_ABLAUF");
    if (ablauf == 1)
        return QStringLiteral("Merk.");
    if (ablauf == 3)
        return QStringLiteral("Pfl.Std.");
    QString m;
    const char *columns[4] = {"PLA_HYGGUELTIGKEIT", "PLA_DESGUELTIGKEIT", "PLA_AUSGUELTIGKEIT", "PLA_PROGUELTIGKEIT"};
    const char letters[4] = {'H', 'D', 'A', 'P'};
    for (int i = 0; i < 4; ++i)
        if (numberOf(rs, columns[i]) == 1)
            m += QLatin1Char(letters[i]);
    return m;
}

QString LayoutKind(const QString &formular)
{
    return formular.left(4).toUpper();
}

QString symbolCode(qint32 symbol)
{
    // A refused read is kept apart from an empty code, because both would return "" to the caller.
    const DBTOOLS::FieldRead code = DBTOOLS::ReadCode(200, symbol, QString(), true);
    if (!code.refused())
        return code.value().toString();
    StammDru::noteFailedLookup(false);
    return QString();
}

QString symbolFile(const db::Recordset &rs)
{
    const QString symbol = textOf(rs, "CHE_SYMBOL").trimmed();
    if (symbol.isEmpty() || symbol == QLatin1String("0"))
        return QString();
    const QString code = symbolCode(symbol.toLong());
    return code.isEmpty() ? QString() : MeravoBAS::GetSymbolDateiname(code);
}

}  // namespace PlanRows
