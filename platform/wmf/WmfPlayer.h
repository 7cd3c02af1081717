#pragma once

// A small player of Windows metafiles (WMF), the vector pictures that symbol
// files use: pens, brushes and fonts; lines, polygons, rectangles, rounded
// rectangles, ellipses, arcs, pies and chords; text; device-independent
// bitmaps; the saved and restored drawing state and the clip rectangle, in
// the window the file sets up. Unknown records are skipped; every length is
// checked against the data, so a damaged file gives a null image, never a
// crash.

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace wmf {

// Whether the data start like a metafile (placeable or standard header).
bool LooksLikeWmf(const QByteArray &data);
// The drawing fitted into `size` (aspect kept) on white; null when the data
// are no readable metafile or draw nothing that shows on white.
QImage Render(const QByteArray &data, const QSize &size);

}  // namespace wmf
