/*
 * Converts values to what a field of a given type holds, and declared column types to field types.
 * coerceToField picks the conversion by the field's type and reports failure through its result
 * and the error. fieldTypeFromDeclaration answers from a per-thread cache, which typeOfDeclaration
 * fills on a miss. A declaration without a length gives size 0, and coerceToField takes a field
 * size of 0 as no limit.
 */
#include "platform/db/FieldValues.h"

#include <QHash>
#include <QRegularExpression>
#include <cmath>

namespace db {

namespace {

DbError conversionError()
{
    return DbError{err::ConversionError, QStringLiteral("Data type conversion error."), QStringLiteral("Field")};
}

}  // namespace

bool coerceToField(const FieldInfo &field, const vb::Variant &v, vb::Variant *out, DbError *error)
{
    if (v.isEmpty() || v.isNull()) {
        *out = vb::Variant::null();
        return true;
    }
    bool ok = true;
    switch (field.type) {
    case dbBoolean:
        *out = vb::Variant(v.toBool(&ok));
        break;
    case dbByte: {
        const qint32 n = v.toLong(&ok);
        // The value is read as a Long so that its range is tested before the cast hides the
        // overflow: 300 would be stored as 44, but ok is false by then and the caller gets a
        // conversion error.
        ok = ok && n >= 0 && n <= 255;
        *out = vb::Variant::byte(quint8(n));
        break;
    }
    case dbInteger:
        *out = vb::Variant(v.toInt(&ok));
        break;
    case dbLong:
    case dbCounter:
        *out = vb::Variant(int(v.toLong(&ok)));
        break;
    case dbCurrency:
        *out = vb::Variant::currency(v.toDouble(&ok));
        break;
    case dbSingle:
    case dbDouble:
    case dbFloat:
        *out = vb::Variant(v.toDouble(&ok));
        break;
    case dbDate:
    case dbTimeOfDay:
        *out = vb::Variant::date(v.toDate(&ok));
        break;
    case dbText:
    case dbMemo: {
        QString s = v.toString();
        // Text longer than a dbText field is refused, not cut, and *out stays as it was. A memo
        // has no limit here.
        if (field.type == dbText && field.size > 0 && s.size() > field.size) {
            *error = DbError{err::FieldTooSmall,
                             QStringLiteral("The field is too small to accept the amount of data you attempted "
                                            "to add."),
                             QStringLiteral("Field")};
            return false;
        }
        *out = vb::Variant(s);
        break;
    }
    default:
        *out = v;
        break;
    }
    // A failed conversion has already written *out, so its content means nothing when the result
    // is false.
    if (!ok) {
        *error = conversionError();
        return false;
    }
    return true;
}

namespace {

int typeOfDeclaration(const QString &declared, int *size)
{
    const QString d = declared.trimmed().toUpper();
    if (d.isEmpty())
        return dbText;
    static const QRegularExpression sizeRe(QStringLiteral("\\(\\s*(\\d+)"));
    auto has = [&d](const char *word) { return d.contains(QLatin1String(word)); };
    // These are substring searches, so their order decides: TINYINT and SMALLINT also contain INT
    // and must be caught before the INT test below.
    if (has("COUNTER") || has("AUTOINCREMENT") || has("IDENTITY"))
        return dbCounter;
    if (has("BIT") || has("BOOL") || has("YESNO") || has("LOGICAL"))
        return dbBoolean;
    if (has("TINYINT") || d == QLatin1String("BYTE"))
        return dbByte;
    if (has("SMALLINT") || has("SHORT") || d == QLatin1String("INTEGER2"))
        return dbInteger;
    if (has("CURRENCY") || has("MONEY"))
        return dbCurrency;
    // DATETIME contains both DATE and TIME; testing DATE first makes it a date, while plain TIME
    // goes on to the next test.
    if (has("DATE") || has("TIMESTAMP"))
        return dbDate;
    if (has("TIME"))
        return dbTimeOfDay;
    if (has("INT") || (has("LONG") && !has("LONGTEXT") && !has("LONGBINARY") && !has("LONGCHAR")))
        return dbLong;
    if (has("SINGLE"))
        return dbSingle;
    if (has("FLOAT"))
        return dbFloat;
    if (has("DOUBLE") || has("REAL") || has("NUMERIC") || has("DECIMAL"))
        return dbDouble;
    if (d.startsWith(QLatin1String("VARBINARY")) || d.startsWith(QLatin1String("BINARY")))
        return dbBinary;
    if (has("BLOB") || has("BINARY") || has("IMAGE") || has("OLE"))
        return dbLongBinary;
    // Plain TEXT is a memo, but TEXT(50) fails the exact comparison and becomes a text of size 50
    // below.
    if (has("MEMO") || has("LONGTEXT") || has("LONGCHAR") || d == QLatin1String("TEXT") || has("CLOB"))
        return dbMemo;
    if (has("CHAR") || has("TEXT") || has("STRING")) {
        const auto m = sizeRe.match(d);
        if (m.hasMatch())
            *size = m.captured(1).toInt();
        return dbText;
    }
    return dbText;
}

}  // namespace

int fieldTypeFromDeclaration(const QString &declared, int *size)
{
    // Every recordset describes its columns by their declarations, and a
    // database repeats a few of them: each is worked out once.
    struct Described {
        int type;
        int size;
    };
    thread_local QHash<QString, Described> known;
    auto found = known.constFind(declared);
    if (found == known.constEnd()) {
        // Emptying the cache at 512 entries bounds its memory. This ends the validity of found,
        // which the insert below sets again.
        if (known.size() >= 512)
            known.clear();
        Described d{dbText, 0};
        d.type = typeOfDeclaration(declared, &d.size);
        found = known.insert(declared, d);
    }
    if (size)
        *size = found->size;
    return found->type;
}

}  // namespace db
