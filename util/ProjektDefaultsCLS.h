#pragma once

// The project defaults: one program-wide object whose public fields fix the
// defaults of search lists, printing, the imprint, the editors, the SQL trace,
// rights and style. Every module reads and writes the fields directly.

#include <QString>
#include <QtGlobal>

#include "platform/vb/Variant.h"

class ProjektDefaultsCLS {
public:
    // Reads the INI defaults (temporary folder, debug switches) and the
    // locale's separators.
    ProjektDefaultsCLS();

    bool SCDisplayNotFound = false;
    qint16 SCMaxRecords = 0;
    bool SCHideSeektab = false;
    bool SCDefaultPosBottom = false;
    bool SCAutoRowHeight = false;
    QString PRNAttribute;
    bool PRNMultiTabLine = false;
    bool PRNConvertCRLF = false;
    bool PRNShowCopies = false;
    bool PRNCreateStorageFile = false;
    QString PRNStorageFileSuffix;
    QString PRNSetPrintFormats;
    bool PRNDebugOn = false;
    bool PRNCompressStorageFile = false;
    bool PRNSkipReturnatendofRTF = false;
    QString PRNDefaultColor;
    bool PRNForceArchivPrint = false;
    bool PRNForceArchivPrintPreview = false;
    bool PRNAskUserArchivAfter = false;
    qint32 CopyrightX = 0;
    qint32 CopyrightY = 0;
    bool TestDebug = false;
    bool SQLDebug = false;
    QString SQLDebugFile;
    bool TimeCalcOff = false;
    bool UseNewCopyright = false;
    qint32 AppIdentifier = 0;
    bool App3DLook = false;
    QString EditorDefaultFont;
    qint32 EditorDefaultFontSize = 0;
    qint32 MaxFutureDays = 0;
    bool App3DLookTab = false;
    bool ProgIsNorvex = false;
    bool ProgIsSolvik = false;
    bool ProgIsLaborDLL = false;
    bool TabScrollBarTrack = false;
    qint32 DecimalChar = 0;  // character code of the decimal separator
    qint32 DecimalSep = 0;  // character code of the thousands separator
    qint16 StdTextDBID = 0;
    QString LocalUserAccount;
    qint32 TabPrintID = 0;
    qint32 TabPrintDBID = 0;
    bool UserCanDel = false;
    bool UserCanModify = false;
    bool UserCanNew = false;
    bool DBKandorHygiene = false;
    bool DLLDebugOn = false;
    QString PathSysProtokoll;
    qint32 Country = 0;
    bool International = false;
    qint32 KundenNummer = 0;
    bool MandantVersion = false;
    bool NewStyle = false;
    qint16 ControlHeight = 0;  // twips
    qint32 SeekTabColorStyle = 0;
    vb::Variant LastActionTime = vb::Variant::date(0);
    bool CheckPrgTimeOut = false;
    bool SecondTimeAplication = false;
    qint32 CountApplication = 0;
    bool FutureDevelopment = false;
    qint16 NvDBVersion = 0;
    bool NvPWDCrypt = false;
    QString ProgrammName;
    bool APIsActiv = false;
    vb::Variant PositionSetting;
    vb::Variant EditorDefaultPath;
    vb::Variant DefaultPath;
    QString PRNCopyrightSetting;
    bool AlwaysUseSequence = false;
    qint32 ServiceMode = 0;
    QString ServiceName;
    QString ServiceShowName;
    QString ServiceIni;
    bool MultiDB = false;
    bool FTPDebugOn = false;
    bool NoShowMessage = false;

    // Sets the editors' font unless FontName is "", and the size limited to 8..24.
    void SetEditorDefaultFont(const QString &FontName, qint32 FontSize);
};
