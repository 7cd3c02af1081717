// Print end, preview, storage files and their conversion.

#include "framework/HandlerWait.h"
#include "printing/PRNTOOLSState.h"

#include "framework/ShowDocument.h"
#include "platform/report/Library.h"
#include "platform/report/ReportTypes.h"
#include "platform/ui/MessageService.h"
#include "util/Global.h"
#include "util/LanguageBas.h"
#include "util/ProjektDefaultsCLS.h"
#include "util/ShellServices.h"
#include "util/VBToolsFiles.h"
#include "util/VBToolsGlobals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QThread>

namespace PRNTOOLS {

using namespace detail;

namespace {

// Ends or discards a print, stores its result, shows or deletes the preview, and merges, shows and
// converts storage files. The engine's output is StorageBaseName plus "LL" in the temporary
// folder, and PrintEnd copies it from there to the storage target before the preview files are
// deleted. A target therefore has to be set before PrintEnd, which clears it again unless told to
// keep it. The engine's preview calls take the name without its extension, so the dot that ends
// the base name is cut off for them.
QString previewName()
{
    QString n = S().StorageBaseName;
    if (n.endsWith(QLatin1Char('.')))
        n.chop(1);
    return n;
}

QString withSlash(const QString &folder)
{
    // An empty folder stays empty, since a slash alone would turn it into the root folder.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder;
    return folder + QLatin1Char('/');
}

std::function<void(int)> &viewerPause()
{
    // Created on first use, so a pause can be set at any time, even while other static objects are
    // being built.
    static std::function<void(int)> pause;
    return pause;
}

void pauseFor(int milliseconds)
{
    // A set pause replaces both the event run and the sleep.
    if (viewerPause()) {
        viewerPause()(milliseconds);
        return;
    }
    framework::RunEvents();
    QThread::msleep(milliseconds);
}

}  // namespace

void SetViewerPause(std::function<void(int milliseconds)> pause)
{
    // An empty function brings back the default wait.
    viewerPause() = std::move(pause);
}

void PrintEnd(QWidget *form)
{
    // The other overload takes a reference and so needs a variable. Left empty, it means that no
    // earlier storage file is to be extended.
    QString target;
    PrintEnd(form, target);
}

// The order matters: the engine ends the print first, then the storage file is copied, then the
// preview is shown, and the engine's files are deleted after that. The job flags are reset last,
// and IsPrinting() stays true until then.
void PrintEnd(QWidget *form, QString &storageTarget, bool noFill, bool keepTarget, bool merge, bool noPreview)
{
    ModuleState &s = S();
    const ProjektDefaultsCLS &pd = GLOBAL::ProjektDefaults();
    report::Library *lib = Lib();
    // Without a running print there is nothing to end: only the state is reset.
    if (!s.Job.Printing || !lib) {
        if (!keepTarget)
            ClearStorageTarget();
        s.Job.Printing = 0;
        s.Job.PREVIEW = 0;
        s.Export.Active = false;
        return;
    }
    if (!noFill && s.LastPrintResult == 0) {
        const QString text = LanguageBas::GetMsgText(20002);
        // Fills the progress box in steps of three after a print with result 0. From 90 it shows
        // 0.90, 0.93, 0.96 and 0.99.
        for (int p = s.Job.ProgressPercent; p <= 100; p += 3) {
            double f = p / 100.0;
            SetBoxText(text, f);
        }
    }
    s.LastResult = lib->printEnd(Job(), 0);
    // A failing end after a user abort brings no message.
    if (s.LastResult < 0 && s.LastPrintResult != PrintResultUserAbort) {
        // ReportLLError turns its argument positive, so it gets a copy and LastResult keeps its
        // sign for the preview check below.
        qint32 code = s.LastResult;
        ReportLLError(code, lib->expressionError(Job()));
    }
    if (pd.PRNCreateStorageFile) {
        const QString engineFile = s.TempFolder + s.StorageBaseName + QLatin1String("LL");
        QString error;
        if (!storageTarget.isEmpty()) {
            const QString from = merge ? storageTarget : s.TempFolder + storageTarget;
            // MERGE.LL starts as a copy of the earlier storage file; the new print is appended to
            // it further down.
            if (VBTools::CopyFileFailed(from, s.TempFolder + QStringLiteral("MERGE.LL")))
                error = QStringLiteral("Kopieren nach MERGE.LL fehlgeschlagen");
        }
        QString file = s.StorageFileName;
        const QString suffix = pd.PRNStorageFileSuffix.isEmpty() ? QStringLiteral("LL") : pd.PRNStorageFileSuffix;
        if (!file.endsWith(QLatin1String("LL")))
            file = file.left(file.size() - suffix.size()) + QLatin1String("LL");
        s.StorageFileName = file;
        // Folder and name are joined without a separator, because the stored folders already end
        // in one.
        const QString target = s.StorageTargetName.isEmpty() ? s.TempFolder + file : s.StorageTargetFolder + s.StorageTargetName;
        if (VBTools::CopyFileFailed(engineFile, target))
            error = QStringLiteral("Kopieren fehlgeschlagen");
        if (!error.isEmpty()) {
            // After a failed copy the append is skipped. If both copies fail, the second text
            // replaces the first in the message.
            LanguageBas::ShowMsgVar(26001, engineFile, error);
        } else if (!storageTarget.isEmpty()) {
            const QString mergeFile = s.TempFolder + QStringLiteral("MERGE.LL");
            const qint32 r = lib->storageAppend(mergeFile, s.TempFolder + file);
            QFile::remove(s.TempFolder + file);
            VBTools::CopyFileFailed(mergeFile, s.TempFolder + storageTarget);
            QFile::remove(mergeFile);
            s.StorageFileName = storageTarget;
            // The append result is reported after the work files are gone, so they don't wait for
            // the user to close the message.
            if (r < 0) {
                qint32 code = r;
                ReportLLError(code);
            }
        }
    }
    if (s.Job.PREVIEW || pd.PRNCreateStorageFile) {
        // A user abort still allows the preview although LastResult is not 0. Creating a storage
        // file rules it out, whatever PREVIEW says.
        const bool show = !((s.LastResult != 0 && s.LastPrintResult != PrintResultUserAbort) || noPreview
                            || pd.PRNCreateStorageFile);
        if (show) {
            if (VBTools::GetGlobalValue(VBTools::GVVorschauExtern).toBool()) {
                // The desktop's program for the file shows it; it gets about
                // three seconds to read the file before it is deleted.
                framework::ShowDocument(s.TempFolder + s.StorageBaseName + QLatin1String("LL"), ui::Information);
                // 61 pauses of 50 ms make 3050 ms. The short slices let pauseFor run events in
                // between, so the windows keep responding.
                for (int i = 0; i < 61; ++i)
                    pauseFor(50);
            } else {
                lib->previewDisplay(Job(), previewName(), s.TempFolder, form);
            }
        }
        // Runs even when nothing was shown, and replaces the code from printEnd in LastResult.
        s.LastResult = lib->previewDeleteFiles(Job(), previewName(), s.TempFolder);
    }
    if (!keepTarget)
        ClearStorageTarget();
    s.Job.Printing = 0;
    s.Job.PREVIEW = 0;
    s.Export.Active = false;
    lib->setPrinterDefaultsDir(Job(), s.PrinterDefaultsFolder);
}

// Unlike PrintEnd, this stores nothing, shows no preview or engine error, and clears the storage
// target in every case. LastResult is left as it was.
void PrintDiscard()
{
    ModuleState &s = S();
    report::Library *lib = Lib();
    if (s.Job.Printing && lib)
        lib->printEnd(Job(), report::PrintEndDiscard);
    ClearStorageTarget();
    s.Job.Printing = 0;
    s.Job.PREVIEW = 0;
    s.Export.Active = false;
    if (lib)
        lib->setPrinterDefaultsDir(Job(), s.PrinterDefaultsFolder);
}

void SetStorageTarget(const QString &name, const QString &folder)
{
    S().StorageTargetName = name;
    // A blank or missing folder falls back to the temporary folder, without a message.
    S().StorageTargetFolder = !folder.trimmed().isEmpty() && QFileInfo(folder).isDir() ? withSlash(folder) : S().TempFolder;
}

// Leaves the folder alone. After ClearStorageTarget that folder is empty, and GetStorageTargetPath
// then returns the bare name.
void SetStorageTargetName(const QString &name) { S().StorageTargetName = name; }

void ClearStorageTarget()
{
    S().StorageTargetName.clear();
    S().StorageTargetFolder.clear();
}

QString GetStorageTargetPath(bool nameOnly)
{
    return nameOnly ? S().StorageTargetName : S().StorageTargetFolder + S().StorageTargetName;
}

QString GetStorageTargetFolder() { return S().StorageTargetFolder; }
void SetStorageFileName(const QString &name) { S().StorageFileName = name; }
QString GetStorageFileName() { return S().StorageFileName; }

// Joins the current storage target and the given file by way of MERGE.LL in the temporary folder.
// intoTarget decides which of the two receives the other's pages; toTargetPath has an effect only
// without it.
void MergeStorageFiles(QString &target, bool toTargetPath, bool intoTarget)
{
    ModuleState &s = S();
    report::Library *lib = Lib();
    if (target.trimmed().isEmpty() || !lib)
        return;
    const QString mergeFile = s.TempFolder + QStringLiteral("MERGE.LL");
    VBTools::CopyFileFailed(target, mergeFile);
    const QString storage = s.StorageTargetFolder + s.StorageTargetName;
    qint32 r = 0;
    if (intoTarget) {
        r = lib->storageAppend(storage, mergeFile);
    } else {
        if (toTargetPath)
            target = storage;
        r = lib->storageAppend(mergeFile, storage);
    }
    if (intoTarget)
        VBTools::CopyFileFailed(s.TempFolder + s.StorageTargetName, target);
    else
        VBTools::CopyFileFailed(mergeFile, target);
    QFile::remove(mergeFile);
    if (r < 0) {
        qint32 code = r;
        ReportLLError(code);
    }
}

void ShowStorageFile(QWidget *form, bool noOutput, bool preview, const QString &formats, bool useTempFolder)
{
    ModuleState &s = S();
    const ProjektDefaultsCLS &pd = GLOBAL::ProjektDefaults();
    report::Library *lib = Lib();
    if (!lib)
        return;
    QString folder, name;
    if (s.StorageTargetName.isEmpty()) {
        if (useTempFolder)
            SetStorageTarget(s.StorageFileName, s.TempFolder);
        folder = s.TempFolder;
        name = QString(s.StorageFileName).remove(QStringLiteral(".LL"));
    } else {
        QString file = s.StorageTargetName;
        if (pd.PRNStorageFileSuffix != QLatin1String("LL") && !pd.PRNStorageFileSuffix.isEmpty())
            file.replace(QLatin1Char('.') + pd.PRNStorageFileSuffix, QStringLiteral(".LL"));
        folder = s.StorageTargetFolder;
        name = QString(file).remove(QStringLiteral(".LL"));
        if (formats.contains(QLatin1String("PDF")))
            ConvertStorageToPDF(folder, file, folder, QStringLiteral("PDF"), false);
    }
    // PRNForceArchivPrint overrides noOutput.
    if (!noOutput || pd.PRNForceArchivPrint) {
        const qint32 pages = lib->storagePageCount(folder + name + QLatin1String(".LL"));
        // A negative page count means the file can't be output, so both preview and print are
        // skipped.
        if (pages >= 0) {
            const bool developer = util::ShellServices::instance().developerMode();
            // In developer mode the pages go to the preview instead of the printer.
            if (developer || preview || (pd.PRNForceArchivPrint && pd.PRNForceArchivPrintPreview))
                lib->previewDisplay(Job(), name, folder, form);
            else
                lib->storagePrint(folder + name + QLatin1String(".LL"), form);
        }
    }
    // The storage file survives only if the caller lists LL among the formats; an empty list
    // deletes it as well.
    if (!formats.contains(QLatin1String("LL")))
        lib->previewDeleteFiles(Job(), name, folder);
}

qint32 ConvertStorageToPDF(QString folder, const QString &name, QString targetFolder, const QString &kind, bool secured)
{
    if (name.trimmed().isEmpty())
        return 0;
    folder = withSlash(folder);
    targetFolder = withSlash(targetFolder);
    if (kind != QLatin1String("PDF")) {
        ui::MessageService::instance().show(QStringLiteral("Konvertierungstyp : ") + kind + QStringLiteral(" nicht unterstützt"),
                                            LanguageBas::ProgramTitle(), ui::OkOnly);
        return -1;
    }
    report::Library *lib = Lib();
    if (!lib)
        return -1;
    // The whole name goes to upper case so that the suffix matches in any spelling: "Rep1.ll"
    // becomes "REP1.PDF".
    const QString pdfName = name.toUpper().replace(QStringLiteral(".LL"), QStringLiteral(".PDF"));
    const QString compression = QStringLiteral("PDF.CompressStreamMethod=1;PDF.JPEGQuality=2;");
    if (secured) {
        const PDFDocumentInfo &info = S().PdfInfo;
        // Encrypted files are not written: the engine writes only open PDF
        // files, and an open file under the secured name would deceive.
        if (info.EncryptFile)
            return 0;
        QString options = QStringLiteral("PDF;");
        const QPair<const char *, QString> entries[] = {
            {"PDF.Title=", info.Title}, {"PDF.Subject=", info.Subject}, {"PDF.Keywords=", info.Keywords}};
        for (const auto &[key, value] : entries)
            if (!value.trimmed().isEmpty())
                options += QLatin1String(key) + value + QLatin1Char(';');
        lib->storageConvert(folder + name, targetFolder + QStringLiteral("SECURED_") + pdfName, options + compression);
    }
    return lib->storageConvert(folder + name, targetFolder + pdfName, QStringLiteral("PDF;") + compression) == 0 ? -1 : 0;
}

// Does nothing unless the last export format was PDF. The names are collected first and deleted
// afterwards, so the folder doesn't change during the search.
void DeleteExportTempFiles()
{
    if (S().Export.Format != QLatin1String("PDF"))
        return;
    QString path = S().Export.Path;
    path.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    path = withSlash(path);
    QList<VBTools::FileFindRecord> found;
    VBTools::FindFiles(path, 0, QStringLiteral("*.tmp"), found);
    VBTools::FindFiles(path, 0, QStringLiteral("*.log"), found);
    for (const auto &f : found)
        QFile::remove(f.Folder + f.Name);
}

}  // namespace PRNTOOLS
