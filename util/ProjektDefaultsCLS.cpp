#include "util/ProjektDefaultsCLS.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "platform/vb/Locale.h"
#include "platform/vb/Strings.h"
#include "platform/win/Paths.h"
#include "util/VBToolsIni.h"

namespace {

// Character code of a locale separator; 0 when the locale has none.
qint32 separatorCode(QChar c)
{
    return c.isNull() ? 0 : vb::Asc(QString(c));
}

QString executableName()
{
    if (QCoreApplication::instance())
        return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return QStringLiteral("Meravo");
}

}  // namespace

ProjektDefaultsCLS::ProjektDefaultsCLS()
{
    // The SQL trace goes to the configured temporary folder. The letter case of
    // the folder is kept: file names are case-sensitive here.
    const QString systemTemp = vb::Left(win::withTrailingSeparator(QDir::tempPath()), 100);
    const QString folder = VBTools::GetIniDirectory(QStringLiteral("Directory"), QStringLiteral("Temp"),
                                              vb::Variant(systemTemp), QString(), true, false, false);
    // "Temp=" with nothing after it leaves the name without a folder, and the
    // trace, which needs one, stays off.
    SQLDebugFile = folder.isEmpty() ? QStringLiteral("/KLSQL.LOG") : win::joinPath(folder, QStringLiteral("KLSQL.LOG"));

    SCMaxRecords = 300;
    CopyrightX = 175;
    CopyrightY = 175;

    PRNDebugOn =
        VBTools::ReadIni(QStringLiteral("Environment"), QStringLiteral("PRNDebug"), vb::Variant(0)).toLong() == 1;
    FTPDebugOn =
        VBTools::ReadIni(QStringLiteral("Environment"), QStringLiteral("FTPDebug"), vb::Variant(0)).toLong() == 1;

    PRNCompressStorageFile = false;
    UseNewCopyright = false;
    SCAutoRowHeight = false;
    EditorDefaultFont = QStringLiteral("Arial");
    EditorDefaultFontSize = 10;
    MaxFutureDays = 3650;
    PRNSetPrintFormats = QStringLiteral("PRN;PRV;FILE;PDF;HTML;RTF;PICTURE_JPEG;PICTURE_EMF;PICTURE_BMP");
    TabScrollBarTrack = true;

    const vb::Locale &locale = vb::currentLocale();
    DecimalSep = separatorCode(locale.thousands);
    DecimalChar = separatorCode(locale.decimal);

    ControlHeight = 235;
    PRNStorageFileSuffix = QStringLiteral("LL");
    ProgrammName = executableName();
    ServiceMode = 0;
    MultiDB = false;
    PRNDefaultColor = QStringLiteral("(255,255,235)");
}

void ProjektDefaultsCLS::SetEditorDefaultFont(const QString &FontName, qint32 FontSize)
{
    if (!FontName.isEmpty())
        EditorDefaultFont = FontName;
    EditorDefaultFontSize = qBound(8, FontSize, 24);
}
