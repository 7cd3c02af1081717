#pragma once

// Symbol pictures: a symbol with code C has the pictures C.wmf and C.jpg in
// the symbol folder (folder table entry 17). A code becomes a plain file name
// inside that folder: a code with a path separator, "..", or a control
// character has no picture. Names are found without regard to case.

#include <QPixmap>
#include <QString>

namespace SymbolFiles {

bool IsPlainCode(const QString &code);
// The symbol folder, ending with "/".
QString Folder();
// The existing file code + "." + ending in the symbol folder, found without
// regard to case; "" when there is none or the code is not plain.
QString Find(const QString &code, const QString &ending);
// The picture of the symbol: its WMF drawing first, else its JPEG; a null
// pixmap when there is none or it cannot be read.
QPixmap Picture(const QString &code, const QSize &size = QSize(128, 128));
// A picture file read as the symbol form shows it; null when unreadable.
QPixmap PictureOfFile(const QString &file, const QSize &size = QSize(128, 128));

}  // namespace SymbolFiles
