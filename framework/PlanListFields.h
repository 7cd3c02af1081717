#pragma once

// The list texts that plan lines and area records store, read and written in
// one place for every folder.
//
// An id list is a run of items, each a record number with at least four
// digits followed by its separator: "\" as stored, "|" while a form builds
// it. Items are always found by splitting on the separator, never by fixed
// widths, so record numbers of 10000 and more read back as they were written
// and one number is never found inside a longer one.
//
// A product list holds one item per disinfectant row: the disinfectant's
// record number, "~", the record number of its concentration (0 for none),
// each with at least four digits, and "\".
//
// Stored rich texts have the bullet characters of their bullet groups removed
// and every apostrophe written as "~~~".

#include <QList>
#include <QString>
#include <QtGlobal>

#include "platform/vb/Variant.h"

namespace IdListField {

inline constexpr QChar Stored = QLatin1Char('\\');
inline constexpr QChar InMemory = QLatin1Char('|');

// The id with at least four digits ("0012", "12345") followed by the separator.
QString Item(qint32 id, QChar separator = Stored);
// The record numbers of the items in list order. Either separator splits;
// blank items are skipped, an item that is no number gives 0 in its place.
QList<qint32> Ids(const QString &text);
QList<qint32> Ids(const vb::Variant &value);
// The items of the ids, in order.
QString Join(const QList<qint32> &ids, QChar separator = Stored);
// Every "|" turned into "\".
QString ToStored(const QString &inMemory);
// The stored form of an in-memory list, Null when it has no item.
vb::Variant StoredOrNull(const QString &inMemory);

bool Contains(const QString &text, qint32 id);
// Position (0-based) of the first item with the id, -1 when there is none.
int IndexOf(const QString &text, qint32 id);
// The list without any item of the id (stored separators).
QString Remove(const QString &text, qint32 id);
// Every item of `from` becomes `to`; with dropDuplicate an item that would
// repeat `to` already in the list is dropped instead.
QString Replace(const QString &text, qint32 from, qint32 to, bool dropDuplicate = false);

// A line's objects kept in two columns: the first object's record number and
// the items of the further objects (Null when there are none).
struct ObjectColumns {
    qint32 first = 0;
    vb::Variant further;  // stored list or Null
};
ObjectColumns SplitObjects(const QString &objectList);
// The whole object list (stored separators) of the two columns.
QString JoinObjects(qint32 first, const vb::Variant &further);

}  // namespace IdListField

namespace ProductListField {

struct Item {
    qint32 product = 0;
    qint32 concentration = 0;
    bool operator==(const Item &other) const = default;
};

QString Format(const Item &item);
QString Join(const QList<Item> &items);
// The items in order; blank items skipped. An item without "~" has no
// concentration.
QList<Item> Items(const QString &text);
QList<Item> Items(const vb::Variant &value);
bool ContainsProduct(const QString &text, qint32 product);

}  // namespace ProductListField

namespace ApostropheEscape {

// The rich text as it is stored: bullet characters removed, "'" as "~~~".
QString Encode(const QString &rtf);
// The stored text as the rich-text box takes it: "~~~" back to "'".
QString Decode(const QString &stored);

}  // namespace ApostropheEscape
