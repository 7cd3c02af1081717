/*
 * Opens a file through the shared DocumentOpener and returns its result; the failure callback
 * copies path and style, because it may run after ShowDocument has returned.
 */
#include "framework/ShowDocument.h"

#include <QDir>

#include "platform/ui/DocumentOpener.h"
#include "util/LanguageBas.h"

namespace framework {

bool ShowDocument(const QString &path, int style)
{
    return ui::DocumentOpener::instance().open(path, [path, style](const QString &reason) {
        ui::MessageService::instance().show(QStringLiteral("Fehler bei Anzeige") + QStringLiteral("\n\n") +
                                                QDir::toNativeSeparators(path) + QStringLiteral("\n") + reason,
                                            LanguageBas::ProgramTitle(), style);
    });
}

}  // namespace framework
