// Print start: the temporary layout copy with its imprint, printer settings,
// export target and the start of the engine's print.

#include "printing/PRNTOOLSState.h"

#include "platform/report/Library.h"
#include "platform/report/ReportTypes.h"
#include "platform/ui/MessageService.h"
#include "platform/win/Paths.h"
#include "util/Global.h"
#include "util/LanguageBas.h"
#include "util/ProjektDefaultsCLS.h"
#include "util/VBToolsFiles.h"
#include "util/VBToolsGlobals.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>
#include <QWidget>

namespace PRNTOOLS {

using namespace detail;

namespace {

void repaint(QWidget *form)
{
    // The form may be null. update() only queues a paint event, so the redraw happens when the
    // event loop next runs.
    if (form)
        form->update();
}

// A failed step of the imprint: the box (unless quiet) and the log line.
bool stepFailed(const QString &errorText, const QString &context, bool quiet, int number, const QString &description)
{
    const QString text = errorText + context + QStringLiteral(", ") + QString::number(number) + QStringLiteral(", ") + description;
    if (!quiet)
        ui::MessageService::instance().show(text, LanguageBas::ProgramTitle(), ui::Critical);
    WriteErrorLog(text);
    // The constant false lets stampImprint end a failed step with a single return statement.
    return false;
}

// Puts the imprint block into the copy, before its user variables.
bool stampImprint(const QString &copy, bool quiet)
{
    const ModuleState &s = S();
    const QString version = LayoutValue(copy, QStringLiteral("Description"), QStringLiteral("FileVersion")).trimmed();
    // A missing version reads as "" and so takes text 23000, like every version other than 2 and
    // 3.
    const int textNumber = version == QLatin1String("2") || version == QLatin1String("3") ? 20005 : 23000;
    int kind = 0;
    if (GLOBAL::ProjektDefaults().UseNewCopyright) {
        const qint64 x = LayoutValue(copy, QStringLiteral("Layout"), QStringLiteral("xSize")).toLongLong();
        const qint64 y = LayoutValue(copy, QStringLiteral("Layout"), QStringLiteral("ySize")).toLongLong();
        // Builds an index from 0 to 3 into s.Imprint: 1 for a longer side above 320000, plus 2 for
        // orientation 2. Sizes 297000 by 420000 with orientation 2 give 3. A missing size reads as
        // 0 and counts as small. Without UseNewCopyright the index stays 0.
        kind = qMax(x, y) > 320000 ? 1 : 0;
        if (LayoutValue(copy, QStringLiteral("Layout"), QStringLiteral("Orientation")).trimmed() == QLatin1String("2"))
            kind += 2;
    }
    ImprintEntry entry = s.Imprint[kind];
    // An entry without a font borrows the position of entry 0. Font stays empty, which later
    // leaves the font inside the message text as it is.
    if (entry.Font.isEmpty()) {
        entry.X = s.Imprint[0].X;
        entry.Y = s.Imprint[0].Y;
    }
    // The new content goes to a second file, so the copy stays intact until the whole text has
    // been written.
    const QString rewrite = s.TempFolder + s.StorageBaseName + QLatin1String("temp");
    QFile in(copy);
    if (!in.open(QIODevice::ReadOnly))
        return stepFailed(QStringLiteral("Fehler!(1) "), QStringLiteral("Datei '%1' kann nicht geöffnet werden!").arg(copy), quiet, 53, in.errorString());
    QFile out(rewrite);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return stepFailed(QStringLiteral("Fehler!(2) "), QStringLiteral("Datei '%1' kann nicht geöffnet werden!").arg(rewrite), quiet, 75, out.errorString());
    const QByteArray bytes = in.readAll();
    // readAll returns whatever it managed to read, so a read error shows only in the file's error
    // state. Without this test a cut-off layout would be stamped and printed.
    if (in.error() != QFileDevice::NoError)
        return stepFailed(QStringLiteral("Fehler!(3) "), QStringLiteral("Datei '%1' kann nicht geöffnet werden!").arg(copy), quiet, 62, in.errorString());
    in.close();
    QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
    // A single piece means that no CR LF was found, so the file is split at plain line feeds
    // instead. The output uses CR LF in either case.
    if (lines.size() == 1)
        lines = lines.first().split(QLatin1Char('\n'));
    // A final line break leaves an empty last piece. It is dropped because the join below adds its
    // own closing break, and the file would otherwise gain a blank line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // Without the section the block goes in before the last line. An empty file has no lines left
    // here, which gives -1 and is raised to 0 below.
    int stop = lines.size() - 1;
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].trimmed().toUpper() == QLatin1String("[USERVARIABLES]")) {
            stop = i;
            break;
        }
    if (stop < 0)
        stop = 0;
    QString text = LanguageBas::GetMsgText(textNumber);
    text.replace(QChar(168), QChar(1));
    if (!entry.Font.isEmpty()) {
        const int p = text.indexOf(QLatin1String("Font="));
        const int q = p >= 0 ? text.indexOf(QLatin1Char('}'), p + 10) : -1;
        // Replaces everything after "Font=" up to and including the closing brace, so entry.Font
        // has to bring its own brace. If either mark is missing, the text keeps its font.
        if (p >= 0 && q >= 0)
            text = text.left(p + 5) + entry.Font + text.mid(q + 1);
    }
    // Computed in 64 bits before the scaling. X 10 and Y 20 turn KLBASE into
    // "1000,2000,101000,52000": left, top, then the same point plus 100000 and 50000.
    const qint64 x = qint64(entry.X) * 100, y = qint64(entry.Y) * 100;
    text.replace(QRegularExpression(QStringLiteral("KLBASE"), QRegularExpression::CaseInsensitiveOption),
                 QStringLiteral("%1,%2,%3,%4").arg(x).arg(y).arg(x + 100000).arg(y + 50000));
    QStringList result = lines.mid(0, stop);
    result << QString() << text.split(QLatin1Char('\n'));
    // The old lines from stop onwards follow unchanged, so the user variables section comes right
    // after the block.
    result << lines.mid(stop);
    const QByteArray data = (result.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
    // write() may only fill the buffer; a full disk can show first at flush(), so both are tested
    // before the old copy is deleted.
    if (out.write(data) != data.size() || !out.flush())
        return stepFailed(QStringLiteral("Fehler!(5) "),
                          QStringLiteral("Schreiben in der Datei '%1' und/oder der Datei '%2' ist fehlgeschlagen").arg(copy, rewrite),
                          quiet, 61, out.errorString());
    // Windows does not normally rename a file that is still open, so the handle is closed first.
    out.close();
    // QFile::rename does not overwrite an existing file, so the old copy has to go first. Between
    // the two steps the layout exists only under the rewrite name.
    if (!QFile::remove(copy))
        return stepFailed(QStringLiteral("Fehler!(6) "), QStringLiteral("Löschen der Datei '%1' ist fehlgeschlagen").arg(copy), quiet, 75, QStringLiteral("Zugriff verweigert"));
    if (!QFile::rename(rewrite, copy))
        return stepFailed(QStringLiteral("Fehler!(7) "),
                          QStringLiteral("Umbennenen der Datei '%1' nach '%2' ist fehlgeschlagen").arg(rewrite, copy), quiet, 58, QStringLiteral("Datei existiert bereits"));
    return true;
}

}  // namespace

// Prepares a private copy of the layout, starts the engine's print on it and then settles options
// and target. True means that Job.Printing is set and the line calls will work; on false they do
// nothing unless an earlier print is still running. SetExportTarget and SetPDFEncryption have to
// be called before this, because their values are read here.
bool PrintStart(QWidget *form, bool &withBox, bool imprint, bool &quiet, qint16 &printerConfig, bool plainBox,
                const QString &formatsIn, qint32 option7)
{
    ModuleState &s = S();
    // A print that runs keeps its state: a second start is refused untouched.
    if (s.Job.Printing)
        return false;
    ProjektDefaultsCLS &pd = GLOBAL::ProjektDefaults();
    report::Library *lib = Lib();
    // Every failed start leaves the state of a fresh one, so that the next
    // print does not inherit this one's export target.
    auto failed = [&s] {
        s.Export = ExportTargetState();
        s.Job.Printing = 0;
        return false;
    };
    // Blank formats fall back to the project's setting. The choice is applied only after the
    // engine's start, further down.
    const QString formats = formatsIn.trimmed().isEmpty() ? pd.PRNSetPrintFormats : formatsIn;
    s.LastPrintResult = 0;
    // Cleared here so that PrintStopped speaks about this print and not the one before.
    s.Stopped = false;
    const QString name = s.Job.FORMULARNAME.trimmed();
    const QString ending = name.right(3);
    const QString upper = ending.toUpper();
    // The comparison ignores case, while ending keeps the case of the name for the copy.
    // "Liste.Lst" gives kind 2 and the ending "Lst"; an unknown ending gives 0.
    const qint32 kind = upper == QLatin1String("LBL") ? 1 : upper == QLatin1String("LST") ? 2 : upper == QLatin1String("CRD") ? 3 : 0;
    // Kinds 1 and 3 go without the imprint, whatever the caller asked for.
    if (kind == 1 || kind == 3)
        imprint = false;
    if (kind == 3 && lib)
        s.LastResult = lib->setOption(Job(), 10, 1);
    s.Job.ProgressPercent = 0;
    QString source;
    // The first folder that holds the file wins, so a layout in folder 0 hides one of the same
    // name in folders 1 to 3. Unset folders are skipped.
    for (int i = 0; i < 4 && source.isEmpty(); ++i) {
        if (s.LayoutFolders[i].isEmpty())
            continue;
        const QString p = win::findPathNoCase(win::joinPath(s.LayoutFolders[i], name));
        if (QFileInfo(p).isFile())
            source = p;
    }
    // Last try: the name taken as a path of its own, which lets a caller pass a full path.
    if (source.isEmpty())
        source = win::findPathNoCase(win::nativePath(name));
    if (name.isEmpty() || !QFileInfo(source).isFile()) {
        LanguageBas::ShowMsgVar(20012, name);
        return failed();
    }
    if (pd.ProgIsNorvex)
        ConvertLayoutNames(name);
    // The engine works on this copy, so the imprint does not touch the source layout. ending has
    // no dot, so any separator has to come from StorageBaseName.
    const QString copy = s.TempFolder + s.StorageBaseName + ending;
    // The helper answers true when copying failed.
    if (VBTools::CopyFileFailed(source, copy)) {
        LanguageBas::ShowMsgVar(20004, source + QStringLiteral(" = > ") + copy);
        return failed();
    }
    // stampImprint has already shown or logged its reason, so nothing more is reported here.
    if (imprint && !stampImprint(copy, quiet))
        return failed();

    // From here on a failure is logged as the last step.
    const QString settings = s.PrinterDefaultsFolder + name.left(name.size() - 1) + QLatin1Char('p');
    // The settings file differs from its layout only in the last letter: "liste.lst" goes with
    // "liste.lsp", and the copy follows the same rule.
    const QString settingsCopy = copy.left(copy.size() - 1) + QLatin1Char('p');
    if (!s.PrinterDefaultsFolder.isEmpty() && QFileInfo(settings).isFile()) {
        if (VBTools::CopyFileFailed(settings, settingsCopy)) {
            LanguageBas::ShowMsgVar(20004, settings + QStringLiteral(" = > ") + settingsCopy);
            repaint(form);
            return failed();
        }
    } else if (QFileInfo::exists(settingsCopy)) {
        // The copy's name does not depend on the layout's, so a settings file left by an earlier
        // print would otherwise be found beside this one.
        QFile::remove(settingsCopy);
    }
    // Creating a storage file runs as a preview even when the job itself is not one.
    const bool previewMode = s.Job.PREVIEW != 0 || pd.PRNCreateStorageFile;
    const qint32 mode = previewMode ? 512 : 256;
    // Points the engine to the folder that holds the settings copy. The branches for a failed
    // start, a cancelled dialog and a missing target set it back to PrinterDefaultsFolder.
    if (lib)
        lib->setPrinterDefaultsDir(Job(), s.TempFolder);
    // Up to here each use of lib is guarded by itself; below this test it is used without one. A
    // missing library is reported with the same code, -13, as a job that is not open.
    if (s.Job.JobHandle < 0 || !lib) {
        qint32 code = -13;
        ReportLLError(code);
        return failed();
    }
    const qint32 job = Job();
    lib->setOptionString(job, 12, QStringLiteral("cmll11ex.llx"));
    lib->setOptionString(job, 18, pd.PRNSetPrintFormats);
    qint32 e = 0;
    // Empty when SetExportTarget was not called or was called with enable off, since the target is
    // then reset without a format.
    const QString module = s.Export.Set ? s.Export.Format : QString();
    if (!previewMode && !pd.ProgIsNorvex) {
        lib->setExportParameter(job, module, QStringLiteral("PDF.AddOutline"), QStringLiteral("1"));
        lib->setExportParameter(job, module, QStringLiteral("PDF.MaxOutlineDepth"), QStringLiteral("10"));
        lib->setExportParameter(job, module, QStringLiteral("Verbosity.Text"), QStringLiteral("2"));
        // Assigned, not added: this block and the export block may both run, and the flag must
        // enter the start options only once.
        e = 2048;
    }
    if (s.Export.Active) {
        lib->setExportParameter(job, module, QStringLiteral("Export.File"), s.Export.File);
        lib->setExportParameter(job, module, QStringLiteral("Export.Path"), s.Export.Path);
        lib->setExportParameter(job, module, QStringLiteral("Export.Quiet"), s.Export.Quiet);
        if (s.Export.Format == QLatin1String("PDF")) {
            lib->setExportParameter(job, module, QStringLiteral("PDF.Encryption.EncryptFile"), s.Pdf.EncryptFile);
            // Level, rights and passwords are sent only when encryption is on; otherwise the
            // engine just gets the switch itself.
            if (s.Pdf.EncryptFile == QLatin1String("1")) {
                lib->setExportParameter(job, module, QStringLiteral("PDF.Encryption.Level"), s.Pdf.Level);
                lib->setExportParameter(job, module, QStringLiteral("PDF.UserPassword"), s.Pdf.UserPassword);
                lib->setExportParameter(job, module, QStringLiteral("PDF.Encryption.EnablePrinting"), s.Pdf.EnablePrinting);
                lib->setExportParameter(job, module, QStringLiteral("PDF.Encryption.EnableChanging"), s.Pdf.EnableChanging);
                lib->setExportParameter(job, module, QStringLiteral("PDF.Encryption.EnableCopying"), s.Pdf.EnableCopying);
                lib->setExportParameter(job, module, QStringLiteral("PDF.OwnerPassword"), s.Pdf.OwnerPassword);
            }
        } else if (s.Export.Format == QLatin1String("RTF")) {
            lib->setExportParameter(job, module, QStringLiteral("Verbosity.Text"), QStringLiteral("2"));
            lib->setExportParameter(job, module, QStringLiteral("Verbosity.RTF"), QStringLiteral("2"));
        }
        e = 2048;
    }
    const QString title = LanguageBas::ProgramTitle();
    qint32 r = 0;
    // The plain box ignores preview mode and the export flag: it starts with 256 alone and the box
    // on.
    if (withBox && plainBox)
        r = lib->printStart(job, kind, copy, 256, true, form, title);
    else
        r = lib->printStart(job, kind, copy, mode + 0x1000 + e, withBox, form, title);
    if (r < 0) {
        if (r == -23) {
            LanguageBas::ShowMsg(26006);
        } else if (r == -11) {
            LanguageBas::ShowMsg(26007);
        } else {
            // Other codes are shown with the engine's own explanation, cut to 512 characters. It
            // is fetched before further engine calls are made.
            const QString error = lib->expressionError(job).left(512);
            LanguageBas::ShowMsgVar(26008, QString::number(r) + QStringLiteral("  ") + error);
        }
        repaint(form);
        lib->setPrinterDefaultsDir(job, s.PrinterDefaultsFolder);
        return failed();
    }
    // Replaces the project's formats, set before the start, with the ones chosen for this call.
    s.LastResult = lib->setOptionString(job, 18, formats);
    if (s.Export.Active)
        s.LastResult = lib->printSetOptionString(job, 2, s.Export.Format);
    if (previewMode)
        s.LastResult = lib->previewSetTempPath(job, s.TempFolder);
    if (pd.ProgIsNorvex)
        s.LastResult = lib->printSetOption(job, 14, 1);
    if (!pd.PRNShowCopies)
        s.LastResult = lib->printSetOption(job, 0, -32768);
    s.LastResult = lib->printSetOption(job, 1, -32768);
    s.LastResult = lib->printSetOption(job, 2, 0);
    s.LastResult = lib->printSetOption(job, 5, 1);
    s.LastResult = lib->printSetOption(job, 7, 32);
    // An option7 of 0 means the standard 32. This is also the only result tested below; those of
    // the options before it are overwritten.
    s.LastResult = lib->printSetOption(job, 7, option7 == 0 ? 32 : option7);
    if (s.LastResult == 0) {
        // The dialog needs all three: no quiet run, no forced archive print and the user's global
        // setting for it.
        if (!quiet && !pd.PRNForceArchivPrint && VBTools::GetGlobalValue(VBTools::GVDruckbest).toBool()) {
            const qint32 answer = lib->printOptionsDialog(job, form, LanguageBas::GetText(2022));
            repaint(form);
            if (answer != 0) {
                lib->setPrinterDefaultsDir(job, s.PrinterDefaultsFolder);
                // The engine's print is already open here, so a cancel has to end it and discard
                // its output before the state is reset.
                lib->printEnd(job, report::PrintEndDiscard);
                return failed();
            }
        }
        // The dialog may have changed the target, so the flag is read back: "PRV" gives -1,
        // anything else 0. With a storage file it keeps the caller's value.
        if (!pd.PRNCreateStorageFile)
            s.Job.PREVIEW = lib->printGetOptionString(job, 2).toUpper() == QLatin1String("PRV") ? -1 : 0;
        if (printerConfig != 0)
            lib->printCopyPrinterConfiguration(job, s.TempFolder + QStringLiteral("currconfig.~~~"), printerConfig);
    }
    // The target is known only now: a print to the printer needs one.
    if (lib->printCheckTarget(job) == -11) {
        LanguageBas::ShowMsg(26007);
        repaint(form);
        lib->setPrinterDefaultsDir(job, s.PrinterDefaultsFolder);
        lib->printEnd(job, report::PrintEndDiscard);
        return failed();
    }
    // GetBoxPage reads this same option, so the page shown in the box begins at 1.
    lib->printSetOption(job, 1, 1);
    s.LastResult = lib->printSetOption(job, 5, 1);
    if (s.LastResult != 0) {
        // Passed through a variable because ReportLLError may change the code; LastResult then
        // holds the value it leaves.
        qint32 code = s.LastResult;
        ReportLLError(code);
        s.LastResult = code;
        lib->printEnd(job, report::PrintEndDiscard);
        return failed();
    }
    // Set as the very last step, because the line and box calls take a nonzero value as leave to
    // use the engine.
    s.Job.Printing = -1;
    return true;
}

// Stores the target for the next PrintStart. A failed start clears it, so it has to be set again
// before another try.
void SetExportTarget(const QString &fileName, const QString &exportFolder, bool quiet, bool enable, QString &format)
{
    ExportTargetState &t = S().Export;
    // Starts from a fresh state, so a call with enable off leaves no earlier file or format
    // behind; Set stays true and PrintStart sends no export file.
    t = ExportTargetState();
    t.Set = true;
    if (!enable)
        return;
    const QString f = format.trimmed().toUpper();
    if (!f.isEmpty() && f != QLatin1String("RTF")) {
        t.Format = f;
        t.File = fileName;
    } else {
        // An empty format means RTF, and the caller's variable is updated to say so. Other formats
        // leave it as it was passed.
        format = QStringLiteral("RTF");
        t.Format = QStringLiteral("RTF");
        // Expects a dot and three letters at the end: "brief.lst" becomes "brief.rtf" behind the
        // folder. A name shorter than four characters is kept whole. The folder is joined as it
        // is, so it has to end with its separator.
        t.File = exportFolder + fileName.left(fileName.size() - 4) + QStringLiteral(".rtf");
    }
    QString path = exportFolder;
    // Each backslash is doubled, then groups of four shrink to two. A single one ends as two, and
    // one that came in doubled ends as two as well.
    path.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    path.replace(QLatin1String("\\\\\\\\"), QLatin1String("\\\\"));
    t.Path = path;
    t.Active = true;
    t.Quiet = quiet ? QStringLiteral("1") : QStringLiteral("0");
}

QString GetPrintOptionString(const QString &number)
{
    if (!Lib())
        return QString();
    // Text that is not a number turns into 0 and so reads option 0. The result is cut at 255
    // characters and then at the first NUL, without trimming.
    QString s = Lib()->printGetOptionString(Job(), number.toInt()).left(255);
    const int nul = s.indexOf(QChar(0));
    return nul >= 0 ? s.left(nul) : s;
}

bool CheckCopies(bool allowMore)
{
    if (!GLOBAL::ProjektDefaults().PRNShowCopies)
        return true;
    // A value of 1 in option 3 accepts any number of copies, even with allowMore off: option 3
    // takes over the count from option 0, so a count of 4 is stored there as 4.
    if (GetPrintOption(3) == 1) {
        SetPrintOption(3, GetPrintOption(0));
        return true;
    }
    if (GetPrintOption(0) > 1 && !allowMore) {
        LanguageBas::ShowMsg(26010);
        return false;
    }
    return true;
}

// Only stores the values; PrintStart passes them on when an active export has the format PDF.
void SetPDFEncryption(bool encrypt, qint16 enablePrinting, qint16 enableChanging, qint16 enableCopying,
                      const QString &userPassword, const QString &ownerPassword)
{
    PDFEncryptionSettings &p = S().Pdf;
    if (encrypt) {
        p.EncryptFile = QStringLiteral("1");
        p.Level = QStringLiteral("1");
        // The sign is dropped, so a true of -1 becomes "1" just as a 1 does.
        p.EnablePrinting = QString::number(qAbs(enablePrinting));
        p.EnableChanging = QString::number(qAbs(enableChanging));
        p.EnableCopying = QString::number(qAbs(enableCopying));
        p.UserPassword = userPassword;
        p.OwnerPassword = ownerPassword;
    } else {
        // Switching off also empties both passwords, so none stays in the state for a later print.
        p = PDFEncryptionSettings{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), {}, {}};
    }
}

qint32 SetOptionString(qint32 number, const QString &text)
{
    // Without the library the answer is -1 and LastResult keeps its value.
    if (!Lib())
        return -1;
    return S().LastResult = Lib()->setOptionString(Job(), number, text);
}

qint32 SetPrintOption(qint32 number, qint32 value)
{
    if (!Lib())
        return -1;
    return S().LastResult = Lib()->printSetOption(Job(), number, value);
}

qint32 GetPrintOption(qint32 number)
{
    // The 0 given without a library is what makes GetBoxPage(true) answer 1 and CheckCopies see no
    // extra copies.
    return Lib() ? Lib()->printGetOption(Job(), number) : 0;
}

bool SetExportParameter(const QString &module, const QString &key, const QString &value)
{
    if (!Lib())
        return false;
    S().LastResult = Lib()->setExportParameter(Job(), module, key, value);
    return S().LastResult != 0;
}

QString GetExportParameter(const QString &module, const QString &key)
{
    return Lib() ? Lib()->exportParameter(Job(), module, key).left(255) : QString();
}

QString ErrorLogPath()
{
    // The folder of logs that the README names: the folder entry of the
    // original is never set.
    return win::joinPath(win::logFolder(),
                         QStringLiteral("FileErrorprotokoll") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".TXT"));
}

// The date in the file name starts a new log each day, and entries are appended to it. If the file
// cannot be opened the entry is dropped without a message, so logging does not interrupt the
// caller.
void WriteErrorLog(const QString &text)
{
    const QString path = ErrorLogPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::Append))
        return;
    f.write((QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) + QLatin1Char('\t') + text
             + QStringLiteral("\r\n")).toUtf8());
}

}  // namespace PRNTOOLS
