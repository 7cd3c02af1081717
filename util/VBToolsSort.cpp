// Sorting and searching of the module's arrays. Arrays are used from element
// 1 to their upper bound (size - 1); element 0 is left alone unless a routine
// says otherwise.

#include <QCoreApplication>
#include <algorithm>

#include "platform/ui/EventPump.h"
#include "platform/vb/Strings.h"
#include "util/VBToolsText.h"

namespace VBTools {

namespace {

int upperBound(qsizetype size)
{
    return int(size) - 1;
}

// Heap sort of elements 1 to the upper bound. Ascending keeps the largest
// element at the root; `onExchange` sees every exchange, `afterRound` runs
// after each element has been taken off the heap.
template <typename T, typename OnExchange, typename AfterRound>
void heapSort(QList<T> &a, bool descending, OnExchange onExchange, AfterRound afterRound)
{
    // x ranks strictly before y.
    auto before = [&](int x, int y) { return descending ? a.at(x) < a.at(y) : a.at(y) < a.at(x); };
    auto exchange = [&](int x, int y) {
        a.swapItemsAt(x, y);
        onExchange(x, y);
    };
    auto sift = [&](int k, int m) {
        while (2 * k <= m) {
            int child = 2 * k;
            if (child + 1 <= m && !before(child, child + 1))
                ++child;
            if (!before(child, k))
                return;
            exchange(child, k);
            k = child;
        }
    };
    const int n = upperBound(a.size());
    for (int k = n; k >= 1; --k)
        sift(k, n);
    for (int m = n; m > 1;) {
        exchange(1, m);
        --m;
        // Below the root the heap still holds, so sifting the root rebuilds it:
        // the same exchanges as sifting every node from m down to 1.
        sift(1, m);
        afterRound();
    }
}

template <typename T, typename OutOfOrder>
void bubbleSort(QList<T> &a, OutOfOrder outOfOrder)
{
    for (int i = upperBound(a.size()) - 1; i >= 1; --i) {
        for (int j = 1; j <= i; ++j) {
            if (outOfOrder(a.at(j), a.at(j + 1)))
                a.swapItemsAt(j, j + 1);
        }
    }
}

template <typename T>
void bubbleSortNumbers(QList<T> &a, bool descending)
{
    bubbleSort(a, [descending](T x, T y) { return descending ? x < y : y < x; });
}

void quickSort(QList<vb::Variant> &a, int lo, int hi)
{
    auto less = [](const vb::Variant &x, const vb::Variant &y) { return vb::compare(x, y) < 0; };
    while (lo < hi) {
        const vb::Variant pivot = a.at(lo + (hi - lo) / 2);
        int i = lo;
        int j = hi;
        while (i <= j) {
            while (i < hi && less(a.at(i), pivot))
                ++i;
            while (j > lo && less(pivot, a.at(j)))
                --j;
            if (i <= j)
                a.swapItemsAt(i++, j--);
        }
        // Recursion only into the smaller part keeps the depth logarithmic.
        if (j - lo < hi - i) {
            quickSort(a, lo, j);
            lo = i;
        } else {
            quickSort(a, i, hi);
            hi = j;
        }
    }
}

// `compare`(value, element) gives -1, 0 or 1.
template <typename T, typename Compare>
qint32 binarySearch(const T &value, const QList<T> &a, int low, int high, Compare compare)
{
    const int upper = upperBound(a.size());
    if (low < 1)
        low = 1;
    if (high == 0 || high > upper)
        high = upper;
    if (low > high)
        return 0;
    while (low < high) {
        const int mid = low + (high - low) / 2;
        const int c = compare(value, a.at(mid));
        if (c == 0)
            return mid;
        if (c < 0)
            high = mid;
        else
            low = mid + 1;
    }
    return compare(value, a.at(low)) == 0 ? low : 0;
}

template <typename T>
int compareNumbers(T x, T y)
{
    return x < y ? -1 : (y < x ? 1 : 0);
}

}  // namespace

void HeapSortIntegers(QList<qint16> &array, bool descending)
{
    heapSort(array, descending, [](int, int) {}, [] {});
}

void HeapSortDoubles(QList<double> &array, bool descending, const std::function<void(int, int)> &exchangeMirror)
{
    heapSort(array, descending, exchangeMirror, [] {
        if (QCoreApplication::instance())
            ui::EventPump::run();
    });
}

void BubbleSortIntegers(QList<qint16> &array, bool descending)
{
    bubbleSortNumbers(array, descending);
}

void BubbleSortLongs(QList<qint32> &array, bool descending)
{
    bubbleSortNumbers(array, descending);
}

void BubbleSortDoubles(QList<double> &array, bool descending)
{
    bubbleSortNumbers(array, descending);
}

void BubbleSortTexts(QStringList &array, bool descending, bool caseSensitive)
{
    const vb::CompareMode mode = caseSensitive ? vb::BinaryCompare : vb::TextCompare;
    bubbleSort(array, [=](const QString &x, const QString &y) {
        // Descending exchanges equal neighbours too: only "x greater" keeps them.
        return descending ? vb::StrComp(x, y, mode) <= 0 : vb::StrComp(y, x, mode) < 0;
    });
}

void QuickSortValues(QList<vb::Variant> &array, const vb::Variant &, std::optional<int> low, std::optional<int> high)
{
    const int upper = upperBound(array.size());
    const int lo = qMax(low.value_or(0), 0);
    const int hi = qMin(high.value_or(upper), upper);
    quickSort(array, lo, hi);
}

QString SortPipeList(const QString &list)
{
    QString cleaned = list;
    cleaned.replace(QStringLiteral("||"), QStringLiteral("|"));
    const int n = SplitToTokens(cleaned, QStringLiteral("|"));
    // Equal tokens are identical texts, so any sort by character code gives the
    // order of the list reader's exchange sort.
    std::sort(Tokens.begin() + 1, Tokens.begin() + 1 + n);
    QString sorted;
    for (int i = 1; i <= n; ++i)
        sorted += Tokens.at(i) + QLatin1Char('|');
    return sorted;
}

qint32 BinarySearchInteger(qint16 value, const QList<qint16> &array, int low, int high)
{
    return binarySearch(value, array, low, high, compareNumbers<qint16>);
}

qint32 BinarySearchLong(qint32 value, const QList<qint32> &array, int low, int high)
{
    return binarySearch(value, array, low, high, compareNumbers<qint32>);
}

qint32 BinarySearchText(const QString &text, const QStringList &array, int low, int high, int compareMode)
{
    const vb::CompareMode mode = compareMode == 1 ? vb::TextCompare : vb::BinaryCompare;
    return binarySearch(text, array, low, high,
                        [mode](const QString &x, const QString &y) { return vb::StrComp(x, y, mode); });
}

}  // namespace VBTools
