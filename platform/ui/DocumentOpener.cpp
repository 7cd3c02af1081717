#include "platform/ui/DocumentOpener.h"

#include <QDesktopServices>
#include <QUrl>

namespace ui {

namespace {
DocumentOpener *g_opener = nullptr;
}

bool DocumentOpener::open(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

DocumentOpener &DocumentOpener::instance()
{
    static DocumentOpener real;
    return g_opener ? *g_opener : real;
}

void DocumentOpener::install(DocumentOpener *opener)
{
    g_opener = opener;
}

}  // namespace ui
