/*
 * Parses list texts into numbers and writes them back in one fixed form. Reading goes through
 * splitItems and numberOf, writing through fourDigits, so the editing functions parse the whole
 * list, change the numbers and join them again. A list that has been edited therefore comes back
 * with stored separators and padded numbers, whatever form it had before.
 */
#include "framework/PlanListFields.h"

#include <QStringList>
#include <limits>

#include "framework/EditConversions.h"

namespace {

const QString Tilde = QStringLiteral("~");

// The sign stands outside the padding: 7 gives "0007" and -5 gives "-0005". The value is widened
// before it is negated because the smallest qint32 has no positive counterpart in 32 bits.
QString fourDigits(qint32 n)
{
    if (n < 0)
        return QLatin1Char('-') + QStringLiteral("%1").arg(-qint64(n), 4, 10, QLatin1Char('0'));
    return QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
}

// Leading digits of a trimmed item as a number; 0 when there are none.
qint32 numberOf(const QString &item)
{
    // Reading stops at the first character that is no digit, so " 0012x" gives 12. A sign alone,
    // or a number outside the qint32 range, gives 0.
    const QString t = item.trimmed();
    int end = 0;
    if (end < t.size() && (t.at(end) == QLatin1Char('-') || t.at(end) == QLatin1Char('+')))
        ++end;
    while (end < t.size() && t.at(end).isDigit())
        ++end;
    bool ok = false;
    const qint64 n = t.left(end).toLongLong(&ok);
    if (!ok || n > std::numeric_limits<qint32>::max() || n < std::numeric_limits<qint32>::min())
        return 0;
    return qint32(n);
}

// The text after the last separator counts as an item too, so "0012\0007" and "0012\0007\" both
// give two items.
QStringList splitItems(const QString &text)
{
    QStringList items;
    QString current;
    for (const QChar c : text) {
        if (c == IdListField::Stored || c == IdListField::InMemory) {
            if (!current.trimmed().isEmpty())
                items << current;
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.trimmed().isEmpty())
        items << current;
    return items;
}

QString textOf(const vb::Variant &value)
{
    return value.isNull() || value.isEmpty() ? QString() : value.toString();
}

}  // namespace

namespace IdListField {

QString Item(qint32 id, QChar separator)
{
    return fourDigits(id) + separator;
}

QList<qint32> Ids(const QString &text)
{
    QList<qint32> ids;
    for (const QString &item : splitItems(text))
        ids << numberOf(item);
    return ids;
}

QList<qint32> Ids(const vb::Variant &value)
{
    return Ids(textOf(value));
}

QString Join(const QList<qint32> &ids, QChar separator)
{
    QString text;
    for (qint32 id : ids)
        text += Item(id, separator);
    return text;
}

QString ToStored(const QString &inMemory)
{
    QString text = inMemory;
    return text.replace(InMemory, Stored);
}

vb::Variant StoredOrNull(const QString &inMemory)
{
    // The test is for items, not for length: a text of separators and blanks only is Null as well.
    if (Ids(inMemory).isEmpty())
        return vb::Variant::null();
    return vb::Variant(ToStored(inMemory));
}

bool Contains(const QString &text, qint32 id)
{
    return IndexOf(text, id) >= 0;
}

int IndexOf(const QString &text, qint32 id)
{
    return Ids(text).indexOf(id);
}

QString Remove(const QString &text, qint32 id)
{
    QList<qint32> ids = Ids(text);
    ids.removeAll(id);
    return Join(ids);
}

// With from 5, to 7 and dropDuplicate, the ids 5, 7, 5 become a single 7: the first 5 is turned
// into 7, and both later items would repeat it. Repeats of other ids stay.
QString Replace(const QString &text, qint32 from, qint32 to, bool dropDuplicate)
{
    QList<qint32> result;
    for (qint32 id : Ids(text)) {
        const qint32 value = id == from ? to : id;
        if (dropDuplicate && value == to && result.contains(to))
            continue;
        result << value;
    }
    return Join(result);
}

ObjectColumns SplitObjects(const QString &objectList)
{
    ObjectColumns columns;
    QList<qint32> ids = Ids(objectList);
    if (ids.isEmpty()) {
        columns.further = vb::Variant::null();
        return columns;
    }
    columns.first = ids.takeFirst();
    columns.further = ids.isEmpty() ? vb::Variant::null() : vb::Variant(Join(ids));
    return columns;
}

QString JoinObjects(qint32 first, const vb::Variant &further)
{
    // The first id is written whatever its value, so 0 becomes the item "0000\".
    QList<qint32> ids{first};
    ids += Ids(further);
    return Join(ids);
}

}  // namespace IdListField

namespace ProductListField {

QString Format(const Item &item)
{
    return fourDigits(item.product) + Tilde + fourDigits(item.concentration) + IdListField::Stored;
}

QString Join(const QList<Item> &items)
{
    QString text;
    for (const Item &item : items)
        text += Format(item);
    return text;
}

QList<Item> Items(const QString &text)
{
    QList<Item> items;
    for (const QString &part : splitItems(text)) {
        // "0012~0003" gives product 12 and concentration 3; "0012" alone gives product 12 and
        // concentration 0.
        const int tilde = part.indexOf(Tilde);
        Item item;
        item.product = numberOf(tilde < 0 ? part : part.left(tilde));
        item.concentration = tilde < 0 ? 0 : numberOf(part.mid(tilde + 1));
        items << item;
    }
    return items;
}

QList<Item> Items(const vb::Variant &value)
{
    return Items(textOf(value));
}

bool ContainsProduct(const QString &text, qint32 product)
{
    for (const Item &item : Items(text))
        if (item.product == product)
            return true;
    return false;
}

}  // namespace ProductListField

namespace ApostropheEscape {

QString Encode(const QString &rtf)
{
    QString text = Edit::CleanRTFBullets(rtf);
    return text.replace(QLatin1Char('\''), QStringLiteral("~~~"));
}

// Only the apostrophes are restored; bullet characters taken out by Encode do not come back.
QString Decode(const QString &stored)
{
    QString text = stored;
    return text.replace(QStringLiteral("~~~"), QStringLiteral("'"));
}

}  // namespace ApostropheEscape
