#pragma once

// A small player of Windows metafiles (WMF), the vector pictures that symbol
// files use: pens, brushes, lines, polygons, rectangles and ellipses in the
// window the file sets up. Unknown records are skipped; every length is
// checked against the data, so a damaged file gives a null image, never a
// crash.

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace wmf {

// Whether the data start like a metafile (placeable or standard header).
bool LooksLikeWmf(const QByteArray &data);
// The drawing fitted into `size` (aspect kept) on white; null when the data
// are no readable metafile.
QImage Render(const QByteArray &data, const QSize &size);

}  // namespace wmf
