#include "util/ReadStream.h"

#include <QSet>

#include <algorithm>
#include <limits>

#include "platform/vb/Dates.h"
#include "platform/vb/Strings.h"

namespace {

constexpr int MaxItems = std::numeric_limits<qint16>::max();

bool isBlank(QChar c) { return c == QLatin1Char(' '); }

// Blanks (only) removed at both ends, without a copy when there are none.
QString trimBlanks(QStringView piece)
{
    qsizetype b = 0, e = piece.size();
    while (b < e && isBlank(piece.at(b)))
        ++b;
    while (e > b && isBlank(piece.at(e - 1)))
        --e;
    return piece.sliced(b, e - b).toString();
}

// Case-insensitive equality of the separator at position `at` of `text`.
bool separatorAt(QStringView text, qsizetype at, QStringView sep)
{
    if (at < 0 || at + sep.size() > text.size())
        return false;
    return text.sliced(at, sep.size()).compare(sep, Qt::CaseInsensitive) == 0;
}

// An item as a date in the locale's format; an item that is no date sorts as day 0.
double dateValue(const QString &text)
{
    double day = 0;
    return vb::ParseDateText(text, &day) ? day : 0.0;
}

}  // namespace

void ReadStream::read(const QString &Text, const QString &TRENNs, bool Trimmen_flag)
{
    m_separator = TRENNs;
    LastItem = 0;
    const QStringView text(Text);
    if (TRENNs.isEmpty() || std::all_of(text.begin(), text.end(), isBlank))
        return;

    QStringList pieces;
    auto addPiece = [&pieces, Trimmen_flag](QStringView piece) {
        if (pieces.size() > MaxItems)
            return false;  // more items than the 16-bit count can hold
        pieces.append(Trimmen_flag ? trimBlanks(piece) : piece.toString());
        return true;
    };
    pieces.append(QString());  // the empty piece in front of the leading separator

    const QChar first = TRENNs.at(0);
    if (TRENNs.size() == 1 && first.toUpper() == first.toLower() && first.toCaseFolded() == first) {
        // A one-character separator without letter case: the text is scanned
        // in place, as if the separator stood in front of it.
        qsizetype end = text.size();
        while (end > 0 && isBlank(text.at(end - 1)))
            --end;
        SeparatorAppended = text.at(end - 1) != first;
        qsizetype from = 0;
        for (qsizetype at = text.indexOf(first); at >= 0; at = text.indexOf(first, from)) {
            if (!addPiece(text.sliced(from, at - from)))
                return;
            from = at + 1;
        }
        // Behind the last separator: an item only when the separator was added.
        if (SeparatorAppended && !addPiece(text.sliced(from)))
            return;
    } else {
        // The separator goes in front; a closing one is added unless the text,
        // blanks removed, already ends with it. Longer separators may overlap
        // the text's own ends, so the joined text is cut as it stands.
        QString work;
        work.reserve(TRENNs.size() * 2 + Text.size());
        work += TRENNs;
        work += Text;
        qsizetype end = work.size();
        while (end > 0 && isBlank(work.at(end - 1)))
            --end;
        SeparatorAppended = !separatorAt(work, end - TRENNs.size(), TRENNs);
        if (SeparatorAppended)
            work += TRENNs;
        const QStringView w(work);
        // The leading separator always matches at 0 and gives the piece in front.
        qsizetype from = TRENNs.size();
        for (qsizetype at = w.indexOf(TRENNs, from, Qt::CaseInsensitive); at >= 0;
             at = w.indexOf(TRENNs, from, Qt::CaseInsensitive)) {
            if (!addPiece(w.sliced(from, at - from)))
                return;
            from = at + TRENNs.size();
        }
    }
    m_items = std::move(pieces);
    LastItem = qint16(m_items.size() - 1);
}

vb::Variant ReadStream::GetItem(int item) const
{
    if (item < 1 || item > LastItem || item >= m_items.size())
        return vb::Variant();
    return vb::Variant(m_items.at(item));
}

QString ReadStream::itemText(int item) const
{
    if (item < 1 || item > LastItem || item >= m_items.size())
        return QString();
    return m_items.at(item);
}

QString ReadStream::GetListe() const
{
    return GetListeFrom(1);
}

QString ReadStream::GetListeFrom(qint16 &StartIndex) const
{
    if (StartIndex == 0)
        StartIndex = 1;
    return GetListeFrom(int(StartIndex));
}

QString ReadStream::GetListeFrom(int StartIndex) const
{
    const int start = qMax(StartIndex, 1);
    const int last = qMin<int>(LastItem, m_items.size() - 1);
    if (start > last)
        return QString();
    QString r;
    for (int i = start; i <= last; ++i) {
        if (i > start)
            r += m_separator;
        r += m_items.at(i);
    }
    if (!SeparatorAppended)
        r += m_separator;
    return r;
}

bool ReadStream::CheckItemExist(const vb::Variant &item) const
{
    if (item.isNull())
        return false;
    const QString text = item.toString();
    for (int i = 1; i <= LastItem && i < m_items.size(); ++i) {
        if (m_items.at(i) == text)
            return true;
    }
    return false;
}

void ReadStream::ChangeItem(int item, const vb::Variant &NewItem)
{
    if (item < 1 || item > LastItem || item >= m_items.size())
        return;
    m_items[item] = NewItem.toString();
}

bool ReadStream::compareItems(int i, int j, Order order, int *result) const
{
    const QString &a = m_items.at(i);
    const QString &b = m_items.at(j);
    switch (order) {
    case Order::Number: {
        if (!vb::IsNumericText(a) || !vb::IsNumericText(b))
            return false;
        const double x = vb::Val(a), y = vb::Val(b);
        *result = x < y ? -1 : (x > y ? 1 : 0);
        return true;
    }
    case Order::Date: {
        const double x = dateValue(a), y = dateValue(b);
        *result = x < y ? -1 : (x > y ? 1 : 0);
        return true;
    }
    case Order::Text:
        *result = vb::StrComp(a, b, vb::BinaryCompare);
        return true;
    }
    return false;
}

template <typename OnSwap>
void ReadStream::exchangeSort(Order order, bool descending, OnSwap onSwap)
{
    const int last = qMin<int>(LastItem, m_items.size() - 1);
    for (int i = 1; i < last; ++i) {
        for (int j = i; j <= last; ++j) {
            int cmp = 0;
            if (!compareItems(j, i, order, &cmp))
                return;  // a pair that is no number ends the whole sort
            if (descending ? cmp > 0 : cmp < 0) {
                m_items.swapItemsAt(i, j);
                onSwap(i, j);
            }
        }
    }
}

void ReadStream::sort(bool byZahlen, bool Descendig)
{
    exchangeSort(byZahlen ? Order::Number : Order::Text, Descendig, [](int, int) {});
}

void ReadStream::SortMirror(ReadStream &MitSortKette, qint16 Elementtype, bool Descendig)
{
    if (MitSortKette.LastItem != LastItem)
        return;
    Order order = Order::Text;
    switch (Elementtype) {
    case 3: case 4: case 5: case 6: case 7: case 20:
        order = Order::Number;
        break;
    case 8: case 13: case 23:
        order = Order::Date;
        break;
    default:
        break;
    }
    exchangeSort(order, Descendig, [&MitSortKette](int i, int j) {
        const vb::Variant a = MitSortKette.GetItem(i);
        MitSortKette.ChangeItem(i, MitSortKette.GetItem(j));
        MitSortKette.ChangeItem(j, a);
    });
}

void ReadStream::UniqueList()
{
    if (LastItem <= 0)
        return;
    const int last = qMin<int>(LastItem, m_items.size() - 1);
    QSet<QString> seen;
    QStringList kept{QString()};
    for (int i = 1; i <= last; ++i) {
        const QString &item = m_items.at(i);
        if (!seen.contains(vb::UCase(item))) {
            seen.insert(vb::UCase(item));
            kept.append(item);
        }
    }
    m_items = std::move(kept);
    LastItem = qint16(m_items.size() - 1);
}
