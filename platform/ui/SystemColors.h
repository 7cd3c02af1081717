#pragma once

// The system colours of the classic Windows colour indices, taken from the
// application's palette, as colour references (0x00BBGGRR).

#include <QColor>
#include <QtGlobal>

namespace ui {

// A colour reference that stands for a system colour: 0x80000000 + index.
inline constexpr quint32 SystemColorFlag = 0x80000000u;

// The colour of system-colour index `index` (COLOR_WINDOW = 5, COLOR_GRAYTEXT = 17, ...);
// false for an index that names no system colour.
bool systemColor(int index, quint32 *colorRef);

inline quint32 toColorRef(const QColor &c)
{
    return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
}

// A colour reference as a colour; a system-colour reference is resolved.
QColor fromColorRef(quint32 colorRef);

}  // namespace ui
