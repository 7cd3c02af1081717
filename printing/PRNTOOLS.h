#pragma once

#include <functional>

// The print layer: the only module that calls the report engine. One job for
// the whole run, the state of the print in progress, variables and fields,
// print start, loop and end, preview and storage files, the designer, layout
// files, font strings and version information.

#include "framework/PrintStartService.h"
#include "platform/report/ReportTypes.h"
#include "platform/vb/Variant.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

class QLabel;
class QWidget;

namespace report {
class Library;
}
namespace db {
class Recordset;
}

namespace PRNTOOLS {

// Value types and print results: the engine's codes.
inline constexpr qint32 PrintTypeText = report::TypeText, PrintTypeRTF = report::TypeRtf,
                        PrintTypeDate = report::TypeDate, PrintTypeNumber = report::TypeNumber,
                        PrintTypeBoolean = report::TypeBoolean, PrintTypeDrawing = report::TypeDrawing,
                        PrintTypeBarcode = report::TypeBarcode;
inline constexpr qint32 PrintResultUserAbort = report::UserAbort;
using report::LinePages;
using report::NewPageHook;

extern const QString EmptyRTFDocument;

struct PrintJobState {
    qint32 JobHandle = -1;
    QString FORMULARNAME;
    QString FORMULARPATH;
    qint16 PREVIEW = 0;
    qint16 ProgressPercent = 0;
    qint16 Printing = 0;
    qint16 SHOWMODE = 0;
    qint16 DBID = 0;
    qint32 PROJECTTYPE = 0;
    QString LayoutMask;
    QString TopicMask;
    qint16 SORTORDER = 0;
    qint16 ISARCHIVFORMULAR = 0;
};

struct ImprintEntry {
    qint32 X = 175;
    qint32 Y = 175;
    QString Font;
};

struct ExportTargetState {
    bool Active = false;
    QString Format = QStringLiteral("RTF");
    QString File;
    QString Path;
    QString Quiet = QStringLiteral("0");
    bool Set = false;  // SetExportTarget was called at least once
};

// The job record and the module state (tests read and set them).
PrintJobState &JobState();
QString LayoutFolder(int index);
void SetLayoutFolder(int index, const QString &folder);
ImprintEntry &ImprintTable(int pageKind);
const ExportTargetState &ExportTarget();
qint32 LastResult();
QString GetStorageBaseName();
QString GetPrinterDefaultsPath();

// The engine in use: the real one unless a test installs another; nullptr
// means no engine, as when the library is missing.
report::Library *Library();
void SetLibrary(report::Library *library);
// Resets the module state to that before start-up (tests).
void ResetState();

// ---- Job and print state ----
bool InitPrinting(QString &section);
// Starts the print layer once when nothing has started it yet, and closes
// the job when the program ends.
void EnsurePrinting();
void JobOpen();
void JobClose();
bool IsLLInstalled();
qint16 GetRequiredLLVersion();
qint32 CopyLayoutAuxFiles();
// Shows the library's message for `code`; `detail` (the file that could not
// be written and why) below it when the library named one.
void ReportLLError(qint32 &code, const QString &detail = QString());
bool SelectFormular(qint16 dbid, const QString &layoutMask, const QString &topicMask, bool flag, qint16 showMode = 0);
void LoadPrintSettings(const QString &profile);
void SetFormularName(const QString &name);
QString GetFormularName();
void SetFormularPath(const QString &folder);
void SetDBID(qint16 n);
qint16 GetDBID();
void SetLastDBID(qint16 n);
qint16 GetLastDBID();
void SetPreview(bool flag);
bool GetPreview();
bool IsPrinting();
qint16 GetProjectType();
void SetSortOrder(qint16 n);
qint16 GetSortOrder();
qint16 GetJobHandle();
qint16 GetLastPrintResult();
bool IsUserAbort();
bool GetDesignMode();
QString GetTempPath();
void SetPrinterDefaultsPath(const QString &folder);
void SetRequiredLLVersion(qint16 n);
void SetStorageBaseName();
void CloseJobIfInstalled();

// ---- Variables and fields ----
void DefineVariableStart();
void DefineFieldStart();
void SetDesignMode(bool flag);
void DefineVariable(const QString &name, const vb::Variant &value, qint32 type = PrintTypeText);
void DefineVariable(int number, const vb::Variant &value, qint32 type = PrintTypeText);
void DefineField(const QString &name, const vb::Variant &value, qint32 type = PrintTypeText);
void DefineField(int number, const vb::Variant &value, qint32 type = PrintTypeText);
void DefineFieldRef(const QString &name, const vb::Variant &value, qint32 &type);
void DefineVarOrField(const QString &name, const vb::Variant &value, bool asField, qint32 type = PrintTypeText);
void DefineCodeBezeichnung(qint16 table, qint32 recid, const QString &prefix, bool asField, bool forceEmpty);
bool IsVariableUsed(const QString &name);
bool IsFieldUsed(const QString &name);
void DefineBarcode(const QString &name, const vb::Variant &value, bool asField);
void SetBarcodeMode(bool on);
void SetBarcodeKind(qint16 kind);
void SetBarcodeParameters(const QString &p1, const QString &p2, const QString &p3, const QString &p4,
                          const QString &p5);
// The barcode content and type code of a value (kind as set by SetBarcodeKind).
QString BarcodeContent(qint16 kind, const QString &value);
qint32 BarcodeType(qint16 kind);
void SetFieldDump(bool flag);

// ---- Print start ----
bool PrintStart(QWidget *form, bool &withBox, bool imprint, bool &quiet, qint16 &printerConfig, bool plainBox = false,
                const QString &formats = QString(), qint32 option7 = 0);
void SetExportTarget(const QString &fileName, const QString &exportFolder, bool quiet, bool enable, QString &format);
QString GetPrintOptionString(const QString &number);
bool CheckCopies(bool allowMore = false);
void SetPDFEncryption(bool encrypt, qint16 enablePrinting, qint16 enableChanging, qint16 enableCopying,
                      const QString &userPassword, const QString &ownerPassword);
qint32 SetOptionString(qint32 number, const QString &text);
qint32 SetPrintOption(qint32 number, qint32 value);
qint32 GetPrintOption(qint32 number);
bool SetExportParameter(const QString &module, const QString &key, const QString &value);
QString GetExportParameter(const QString &module, const QString &key);
void WriteErrorLog(const QString &text);
// The daily print-error log of today.
QString ErrorLogPath();

// ---- Print loop ----
qint32 Print();
// Prints the line of the defined fields whole, over as many pages as it
// needs: each page the line opens gets its objects, footer and number, after
// `newPage` has defined the caller's variables of that page. `pages`: where
// the line began and ended. 0 or the (reported) error.
qint32 PrintLine(const NewPageHook &newPage = {}, LinePages *pages = nullptr);
// The number the next page carries (a print's first page number, or its
// numbering begun anew); the pages after it count on from there.
void SetPageNumber(qint32 number);
// True when the user cancelled or the engine failed since print start; a
// print loop stops then and still ends the print.
bool PrintStopped();
bool CheckLineFit();
QString GetPrinterBoxText(qint16 &page, bool &printerOnly);
void SetBoxText(const QString &text, double &fraction);
qint32 GetBoxPage(bool next);
qint32 PrintFieldsEnd();
qint32 GetItemsPerPage();
bool IsPageLimitReached();
bool EnableOnlyObject(const QString &name = QString(), bool silent = false);
bool EnableObject(const QString &name, bool doIt, bool enable);
qint16 GetTextCharsPrinted(const QString &name);

// ---- Print end, storage files ----
void PrintEnd(QWidget *form, QString &storageTarget, bool noFill = false, bool keepTarget = false, bool merge = false,
              bool noPreview = false);
void PrintEnd(QWidget *form);
// Ends the running print without any output: nothing is written, printed,
// shown or asked. For a print that was started only to choose its output.
void PrintDiscard();
// How print end waits for an external viewer to take the preview file; tests
// replace it so that nothing sleeps. An empty function restores the real pause.
void SetViewerPause(std::function<void(int milliseconds)> pause);
void SetStorageTarget(const QString &name, const QString &folder);
void SetStorageTargetName(const QString &name);
void ClearStorageTarget();
QString GetStorageTargetPath(bool nameOnly);
QString GetStorageTargetFolder();
void SetStorageFileName(const QString &name);
QString GetStorageFileName();
void MergeStorageFiles(QString &target, bool toTargetPath, bool intoTarget);
void ShowStorageFile(QWidget *form, bool noOutput, bool preview, const QString &formats, bool useTempFolder);
qint32 ConvertStorageToPDF(QString folder, const QString &name, QString targetFolder, const QString &kind,
                           bool secured);
void DeleteExportTempFiles();

// ---- Designer, layout files, fonts, version ----
void DesignLayout(QWidget *form);
void DesignLayoutInPath(QWidget *form);
QString GetFormularPath();
QString GetFormularPath(int index);
QString GetFormularPath(const QString &fileName);
bool LayoutExists(const QString &fileName);
QString GetFormularDescription(const QString &fileName);
void CreateLayoutSketch(const QString &fileName);
QString GetLLFontString(QWidget *control);
void ApplyLLFontString(QString &fontString, QWidget *control, bool setCaption);
void AddVersionInfo(QLabel *description, QLabel *value);
using framework::DefaultLLFontString;

// ---- Partner-edition layout conversion ----
bool ConvertLayoutNames(const QString &layoutName);
bool HasBlankNeighbour(const QString &text, QChar character, int position);
void DefinePageFlags(qint16 page, bool clear);
QString GetConvertNames();

// ---- Record-bound user sections ----
void SetUserSection(vb::Variant &table, const QString &namePrefix, const QString &columnPrefix = QString());
void SetUserRecordset(db::Recordset *recordset, bool asFields, bool blank);
void ClearUserRecordset();
void SetUserModes(bool asFields, bool blank);
void SetBlankValues(bool blank);
QString GetUserItemName(int number);
void DefineUserItem(const vb::Variant &name, const vb::Variant &column, qint32 type = PrintTypeText,
                    QString *format = nullptr, bool richText = false, const QString &lookupColumn = QString());
void DefineUserListItem(const vb::Variant &name, const vb::Variant &column, int listNumber);
void DefineUserItemOld(const vb::Variant &name, const vb::Variant &column, qint32 type = PrintTypeText,
                       QString *format = nullptr, bool richText = false, const QString &lookupColumn = QString());

}  // namespace PRNTOOLS
