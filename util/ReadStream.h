#pragma once

// A delimited text cut into numbered items (1 to LastItem) and joined again.
// One object per list; an object may read one text after another.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "platform/vb/Variant.h"

class ReadStream {
public:
    // Number of items; items are numbered 1 to LastItem.
    qint16 LastItem = 0;

    // Cuts `Text` at every `TRENNs` (letters matched without regard to case).
    // Empty items are kept; a text ending with the separator gives no empty
    // last item. A blank text, an empty separator or more items than LastItem
    // can count leave LastItem at 0.
    void read(const QString &Text, const QString &TRENNs, bool Trimmen_flag = false);

    // The item as text for 1 <= item <= LastItem, else Empty.
    vb::Variant GetItem(int item) const;
    // The same as a plain text: "" outside 1 to LastItem.
    QString itemText(int item) const;

    // Items joined with the separator; a closing separator when the text read had one.
    QString GetListe() const;
    // Items from StartIndex on, joined as GetListe; a StartIndex of 0 is taken
    // (and handed back) as 1; "" beyond LastItem.
    QString GetListeFrom(qint16 &StartIndex) const;
    QString GetListeFrom(int StartIndex) const;

    // True when an item equals the value's text exactly (case-sensitive).
    bool CheckItemExist(const vb::Variant &item) const;
    // Replaces item `item` by the value as text; outside 1 to LastItem nothing happens.
    void ChangeItem(int item, const vb::Variant &NewItem);

    // Exchange sort; with byZahlen the items are compared as numbers and the
    // sort stops at the first pair that is not numeric.
    void sort(bool byZahlen, bool Descendig);
    // Drops repeated items (compared upper-cased), keeping the first of each.
    void UniqueList();
    // Sorts as `sort`, making every exchange in MitSortKette too; Elementtype is a
    // database column type code choosing numbers, dates or texts.
    void SortMirror(ReadStream &MitSortKette, qint16 Elementtype, bool Descendig);

    // The separator of the last read.
    const QString &separator() const { return m_separator; }

private:
    enum class Order { Text, Number, Date };
    // -1, 0, 1 for items i and j; false when the pair cannot be compared as numbers.
    bool compareItems(int i, int j, Order order, int *result) const;
    template <typename OnSwap>
    void exchangeSort(Order order, bool descending, OnSwap onSwap);

    QStringList m_items{QString()};  // element 0 is always there and empty
    QString m_separator;
    bool SeparatorAppended = false;
};
