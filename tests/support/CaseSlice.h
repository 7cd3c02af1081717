#pragma once

// A long table of cases in one test may run in slices, so that several ctest
// entries run it side by side: MERAVO_CASE_SLICE="i/n" (i from 1 to n) takes
// the cases whose index leaves i-1 when divided by n. Unset, every case runs,
// as when the test program is started by hand.

#include <QByteArray>
#include <QList>
#include <cstddef>
#include <gtest/gtest.h>

namespace testsupport {

inline bool inCaseSlice(std::size_t index)
{
    const QByteArray slice = qgetenv("MERAVO_CASE_SLICE");
    if (slice.isEmpty())
        return true;
    const QList<QByteArray> parts = slice.split('/');
    bool iOk = false, nOk = false;
    const int i = parts.value(0).toInt(&iOk);
    const int n = parts.size() == 2 ? parts.value(1).toInt(&nOk) : 0;
    if (!iOk || !nOk || n < 1 || i < 1 || i > n) {
        ADD_FAILURE() << "MERAVO_CASE_SLICE is no slice i/n: " << slice.constData();
        return true;
    }
    return index % std::size_t(n) == std::size_t(i - 1);
}

}  // namespace testsupport
