#pragma once

// Small metafiles for the tests, written record by record.

#include <QByteArray>
#include <QList>
#include <QtEndian>

namespace wmf_bytes {

inline void put16(QByteArray &b, int v)
{
    char c[2];
    qToLittleEndian<qint16>(qint16(v), c);
    b.append(c, 2);
}
inline void put32(QByteArray &b, quint32 v)
{
    char c[4];
    qToLittleEndian<quint32>(v, c);
    b.append(c, 4);
}
inline void record(QByteArray &b, int function, const QList<int> &params)
{
    put32(b, quint32(3 + params.size()));
    put16(b, function);
    for (int p : params)
        put16(b, p);
}

// A 100 x 100 window with a filled rectangle (red unless told) in its left half.
inline QByteArray redRectangle(bool placeable, quint32 colour = 0x0000FF, int penStyle = -1)
{
    QByteArray b;
    if (placeable) {
        put32(b, 0x9AC6CDD7u);
        put16(b, 0);
        for (int v : {0, 0, 100, 100})
            put16(b, v);
        put16(b, 1440);
        put32(b, 0);
        put16(b, 0);
    }
    for (int v : {1, 9, 0x300})
        put16(b, v);
    put32(b, 0);
    put16(b, 2);
    put32(b, 0);
    put16(b, 0);
    record(b, 0x020B, {0, 0});
    record(b, 0x020C, {100, 100});
    record(b, 0x02FC, {0, int(colour & 0xFFFF), int(colour >> 16), 0});  // solid brush
    record(b, 0x012D, {0});
    if (penStyle >= 0) {
        record(b, 0x02FA, {penStyle, 1, 0, 0x00FF, 0x0000});  // pen
        record(b, 0x012D, {1});
    }
    record(b, 0x041B, {100, 50, 0, 0});  // bottom, right, top, left
    record(b, 0x0000, {});
    return b;
}

}  // namespace wmf_bytes
