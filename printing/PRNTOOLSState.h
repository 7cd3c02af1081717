#pragma once

// The module state of the print layer, shared by its source files.

#include "printing/PRNTOOLS.h"

#include <QPointer>

namespace db {
class Recordset;
}

namespace PRNTOOLS::detail {

struct PDFEncryptionSettings {
    QString EncryptFile, Level, EnablePrinting, EnableChanging, EnableCopying, OwnerPassword, UserPassword;
};

struct PDFDocumentInfo {
    QString Title, Subject, Keywords;
    bool EncryptFile = false, EnablePrinting = false, EnableChanging = false, EnableCopying = false, Level1 = false;
    QString OwnerPassword, UserPassword;
};

struct UserSectionState {
    QString NamePrefix;
    QString TableName;
    QString ColumnPrefix;
    qint16 LookupTable = 0;
    db::Recordset *Recordset = nullptr;
    bool FieldMode = false;
    bool BlankMode = false;
};

struct ModuleState {
    PrintJobState Job;
    QString LayoutFolders[4];
    QString TempFolder;
    QString PrinterDefaultsFolder;
    QString StorageBaseName;
    qint32 LastResult = 0;
    qint32 LastPrintResult = 0;
    bool Stopped = false;  // cancelled or failed since print start
    bool DesignMode = false;
    qint16 LastDBID = 0;
    qint16 RequiredLLVersion = 0;
    // Whether the last start-up got the engine going (library there, job open).
    bool EngineStarted = false;
    ImprintEntry Imprint[4];
    ExportTargetState Export;
    PDFEncryptionSettings Pdf;
    PDFDocumentInfo PdfInfo;
    QString StorageFileName;
    QString StorageTargetName;
    QString StorageTargetFolder;
    bool BarcodeOn = false;
    qint16 BarcodeKind = 0;
    QString BarcodeParams[5];
    bool FieldDump = false;
    QString ConvertNameList;
    UserSectionState User;
};

ModuleState &S();
qint32 Job();
report::Library *Lib();
// Texts of a layout file's section/key ("" when missing).
QString LayoutValue(const QString &path, const QString &section, const QString &key);
// The first layout folder 0..3 that holds the file; "" when none.
QString FindInLayoutFolders(const QString &fileName);
// A private per-user folder for temporary print files (0700).
QString PrivateTempFolder();
bool EndsWithNoCase(const QString &text, const char *suffix);

}  // namespace PRNTOOLS::detail
