/*
 * Hands out the rich-text box for conversions: the installed box while it exists, otherwise a
 * private one made on first request. Both pointers are QPointers, so a box deleted elsewhere reads
 * as null and is not used again.
 */
#include "framework/ConverterBox.h"

#include <QCoreApplication>
#include <QPointer>

#include "platform/richtext/RichTextBox.h"
#include "util/Global.h"
#include "util/ProjektDefaultsCLS.h"

namespace framework {

namespace {

QPointer<richtext::RichTextBox> installed;
QPointer<richtext::RichTextBox> own;

void deleteOwnBox()
{
    delete own.data();
}

}  // namespace

richtext::RichTextBox &ConverterBox()
{
    if (installed)
        return *installed;
    if (!own) {
        own = new richtext::RichTextBox;
        own->setObjectName(QStringLiteral("RTFKonverter"));
        const ProjektDefaultsCLS &defaults = GLOBAL::ProjektDefaults();
        // An empty font name or a size of 0 leaves the box's own default.
        if (!defaults.EditorDefaultFont.isEmpty())
            own->setFontName(defaults.EditorDefaultFont);
        if (defaults.EditorDefaultFontSize > 0)
            own->setFontSize(defaults.EditorDefaultFontSize);
        // Widgets must go before the application does.
        qAddPostRoutine(deleteOwnBox);
    }
    return *own;
}

void InstallConverterBox(richtext::RichTextBox *box)
{
    installed = box;
}

}  // namespace framework
