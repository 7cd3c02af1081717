// The install step of the default layouts.

#include "printing/HygienePrinting.h"

#include "platform/report/Designer.h"
#include "platform/report/LayoutFile.h"
#include "platform/win/Environment.h"
#include "platform/win/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace HygienePrinting {

// The folder name is appended without a separator, so programFolder() has to end in one.
QString DefaultLayoutFolder()
{
    return win::Environment::instance().programFolder() + QStringLiteral("layouts/");
}

int InstallDefaultLayouts(const QString &targetFolder, const QString &sourceFolder)
{
    const QString source = sourceFolder.isEmpty() ? DefaultLayoutFolder() : sourceFolder;
    // mkpath also creates missing parent folders and succeeds when the folder is already there. A
    // blank target or one that cannot be created gives 0.
    if (targetFolder.trimmed().isEmpty() || !QDir().mkpath(targetFolder))
        return 0;
    int copied = 0;
    const QDir target(targetFolder);
    for (const QFileInfo &f : QDir(source).entryInfoList({QStringLiteral("*.lst"), QStringLiteral("*.crd"), QStringLiteral("*.lbl")}, QDir::Files)) {
        const QString to = target.filePath(f.fileName());
        // A user's file of the same name, in any letter case, stays.
        if (QFileInfo::exists(win::findPathNoCase(to)))
            continue;
        // QFile::copy does not overwrite; a file that fails to copy is passed over and not
        // counted, and the rest go on.
        if (!QFile::copy(f.filePath(), to))
            continue;
        // The copy takes over the permissions of its source, so a read-only default layout would
        // otherwise stay closed to the designer.
        QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        report::Layout layout;
        // The sketch is an extra: a layout that cannot be loaded gets none but still counts as
        // copied.
        if (layout.load(to))
            report::writeSketch(layout, to);
        ++copied;
    }
    return copied;
}

}  // namespace HygienePrinting
