#pragma once

// Keyed collections in insertion order, positions 1 to count. Every key is
// turned into text (numbers in the German number format, 1.5 -> "1,5") and
// upper-cased, so "abc" and "ABC" are one key. Writing to a key that exists
// moves its entry to the end. The empty text is an ordinary key.

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

#include "platform/vb/Variant.h"

namespace util {

// The stored form of a key: its text (CStr, numbers in the locale's format), upper-cased.
QString collectionKey(const vb::Variant &key);

// Entries in insertion order under stored keys; positions from 0.
template <typename Value>
class KeyedEntries {
public:
    qsizetype find(const QString &key) const
    {
        for (qsizetype i = 0; i < m_entries.size(); ++i) {
            if (m_entries.at(i).key == key)
                return i;
        }
        return -1;
    }
    bool contains(const vb::Variant &key) const { return find(collectionKey(key)) >= 0; }
    void remove(const vb::Variant &key)
    {
        const qsizetype at = find(collectionKey(key));
        if (at >= 0)
            m_entries.removeAt(at);
    }
    // Position from 1; outside 1 to size nothing happens.
    void removeIndex(qint32 index)
    {
        if (index >= 1 && index <= size())
            m_entries.removeAt(index - 1);
    }
    // The value under the key or at a position from 1; `missing` when absent.
    Value value(const vb::Variant &key, const Value &missing) const
    {
        const qsizetype at = find(collectionKey(key));
        return at < 0 ? missing : m_entries.at(at).value;
    }
    Value valueAt(qint32 index, const Value &missing) const
    {
        return index >= 1 && index <= size() ? m_entries.at(index - 1).value : missing;
    }
    // Stores the value under an already converted key, at position `at` (from 0)
    // or at the end; an old entry under the key goes first.
    void put(const QString &key, const Value &value, qsizetype at = -1)
    {
        const qsizetype old = find(key);
        if (old >= 0)
            m_entries.removeAt(old);
        m_entries.insert(at < 0 || at > m_entries.size() ? m_entries.size() : at, Entry{key, value});
    }
    void clear() { m_entries.clear(); }
    qint32 size() const { return qint32(m_entries.size()); }

private:
    struct Entry {
        QString key;
        Value value;
    };
    QList<Entry> m_entries;
};

}  // namespace util

class CollectionCLS {
public:
    // Adds `item` to the whole number stored under the key (a missing key gets item).
    void AddtoValue(const vb::Variant &key, qint32 item);
    // Appends an item to the "|"-list stored under the key.
    void AddListItem(const vb::Variant &key, const vb::Variant &item);
    // Stores a value under the key, at the end or in front of `before` / behind
    // `after` (a position when a number, else a key; Empty = not given). A
    // position or key that is not there puts the value at the end.
    void Add(const vb::Variant &key, const vb::Variant &item, const vb::Variant &before = {},
             const vb::Variant &after = {});
    // Stores `item` under every key of a delimited key list; with AsValue the
    // keys are replaced by their numbers ("0012" -> "12").
    void BatchAdd(const QString &Setting, const QString &Trenner, bool AsValue, const QString &item);
    void Remove(const vb::Variant &key);
    void RemoveIndex(qint32 index);
    void Clear();
    bool Exist(const vb::Variant &key) const;
    // Item `index` (from 1) of the "|"-list under the key; "" when there is none.
    QString GetListItem(const vb::Variant &key, qint32 index) const;
    qint32 GetListItemCount(const vb::Variant &key) const;
    // The stored value; the empty text when the key is missing.
    vb::Variant Item(const vb::Variant &key) const;
    vb::Variant ItemIndex(qint32 index) const;
    qint32 count() const { return m_entries.size(); }

private:
    // Position (from 0) named by a number (from 1) or a key; -1 when not there.
    qsizetype positionOf(const vb::Variant &beforeOrAfter) const;

    util::KeyedEntries<vb::Variant> m_entries;
};

// The same collection for objects. An entry shares ownership of its object
// (std::shared_ptr), as a stored object reference keeps the object alive.
class CollectionObjCLS {
public:
    using Object = std::shared_ptr<QObject>;

    void Remove(const vb::Variant &key);
    void RemoveIndex(qint32 index);
    void Add(const vb::Variant &key, const Object &object);
    void Clear();
    bool Exist(const vb::Variant &key) const;
    // The object under the key; null when missing.
    Object Item(const vb::Variant &key) const;
    // The object at a position; null outside 1 to count.
    Object ItemIndex(qint32 index) const;
    qint32 count() const { return m_entries.size(); }

private:
    util::KeyedEntries<Object> m_entries;
};
