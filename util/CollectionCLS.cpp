/*
 * Implements two ordered collections, one for values and one for shared objects, on top of an
 * entry list that is searched from the front. Lists and running totals have no type of their own:
 * they are ordinary values that are read back as text, changed and stored again through Add, so
 * each change also moves the entry to the end.
 */
#include "util/CollectionCLS.h"

#include <limits>

#include "platform/vb/Strings.h"
#include "util/ReadStream.h"

namespace {

const QString ListSeparator = QStringLiteral("|");

// The "|"-list stored under a key, cut into items without trimming.
ReadStream listOf(const vb::Variant &value)
{
    ReadStream rs;
    rs.read(value.toString(), ListSeparator, false);
    return rs;
}

}  // namespace

namespace util {

QString collectionKey(const vb::Variant &key)
{
    return vb::UCase(key.toString());
}

}  // namespace util

// A missing key stores item unchanged, without the rounding and limiting below. With 2147483647
// stored, adding 1 leaves 2147483647.
void CollectionCLS::AddtoValue(const vb::Variant &key, qint32 item)
{
    if (!Exist(key)) {
        Add(key, vb::Variant(int(item)));
        return;
    }
    const double old = vb::RoundHalfEven(vb::Val(Item(key).toString()));
    // The sum is a 32-bit integer; values beyond it stop at its limits.
    const double sum = qBound<double>(std::numeric_limits<qint32>::min(), old + double(item),
                                      std::numeric_limits<qint32>::max());
    Add(key, vb::Variant(int(sum)));
}

// The first item is stored as it is, later ones are joined as text: "a" and then "b" give "a|b".
// An item that itself holds "|" is read back as several items.
void CollectionCLS::AddListItem(const vb::Variant &key, const vb::Variant &item)
{
    Add(key, Exist(key) ? vb::Variant(Item(key).toString() + ListSeparator + item.toString()) : item);
}

qsizetype CollectionCLS::positionOf(const vb::Variant &beforeOrAfter) const
{
    if (beforeOrAfter.isPlainNumber()) {
        const double n = beforeOrAfter.toDouble();
        // Position 1 gives 0 and position count() gives count() - 1; 0 or count() + 1 gives -1.
        return n >= 1 && n <= double(count()) ? qsizetype(n) - 1 : -1;
    }
    return m_entries.find(util::collectionKey(beforeOrAfter));
}

void CollectionCLS::Add(const vb::Variant &key, const vb::Variant &item, const vb::Variant &before,
                        const vb::Variant &after)
{
    // The old entry goes before the position is looked up, so positions count without it. With A,
    // B, C stored, adding A after position 1 gives B, A, C.
    m_entries.remove(key);
    qsizetype at = -1;  // the end
    // When both are given, before wins and after is ignored.
    if (!before.isEmpty()) {
        at = positionOf(before);
    } else if (!after.isEmpty()) {
        const qsizetype p = positionOf(after);
        at = p < 0 ? -1 : p + 1;
    }
    m_entries.put(util::collectionKey(key), item, at);
}

void CollectionCLS::BatchAdd(const QString &Setting, const QString &Trenner, bool AsValue, const QString &item)
{
    if (vb::Trim(Setting).isEmpty() || Trenner.isEmpty())
        return;
    // The separator in front makes part 0 empty, which is why the loop starts at 1: "a;b" is cut
    // into "", "a", "b", "". Blank parts are skipped.
    const QStringList parts = (Trenner + Setting + Trenner).split(Trenner, Qt::KeepEmptyParts, Qt::CaseSensitive);
    for (qsizetype i = 1; i < parts.size(); ++i) {
        QString part = parts.at(i);
        if (vb::Trim(part).isEmpty())
            continue;
        if (AsValue)
            part = vb::NumberToText(vb::Val(part), true);
        // Without AsValue the key keeps its blanks: "a; b" gives the keys "A" and " B".
        m_entries.put(vb::UCase(part), vb::Variant(item));
    }
}

void CollectionCLS::Remove(const vb::Variant &key)
{
    m_entries.remove(key);
}

void CollectionCLS::RemoveIndex(qint32 index)
{
    m_entries.removeIndex(index);
}

void CollectionCLS::Clear()
{
    m_entries.clear();
}

bool CollectionCLS::Exist(const vb::Variant &key) const
{
    return m_entries.contains(key);
}

QString CollectionCLS::GetListItem(const vb::Variant &key, qint32 index) const
{
    return Exist(key) ? listOf(Item(key)).itemText(index) : QString();
}

qint32 CollectionCLS::GetListItemCount(const vb::Variant &key) const
{
    return Exist(key) ? listOf(Item(key)).LastItem : 0;
}

vb::Variant CollectionCLS::Item(const vb::Variant &key) const
{
    return m_entries.value(key, vb::Variant(QString()));
}

vb::Variant CollectionCLS::ItemIndex(qint32 index) const
{
    return m_entries.valueAt(index, vb::Variant(QString()));
}

void CollectionObjCLS::Remove(const vb::Variant &key)
{
    m_entries.remove(key);
}

void CollectionObjCLS::RemoveIndex(qint32 index)
{
    m_entries.removeIndex(index);
}

void CollectionObjCLS::Add(const vb::Variant &key, const Object &object)
{
    m_entries.put(util::collectionKey(key), object);
}

void CollectionObjCLS::Clear()
{
    m_entries.clear();
}

bool CollectionObjCLS::Exist(const vb::Variant &key) const
{
    return m_entries.contains(key);
}

CollectionObjCLS::Object CollectionObjCLS::Item(const vb::Variant &key) const
{
    return m_entries.value(key, Object());
}

CollectionObjCLS::Object CollectionObjCLS::ItemIndex(qint32 index) const
{
    return m_entries.valueAt(index, Object());
}
