// The print loop: page and line calls, their results, and the progress box.

#include "printing/PRNTOOLSState.h"

#include "platform/report/Library.h"
#include "util/LanguageBas.h"

namespace PRNTOOLS {

using namespace detail;

namespace {
// Keeps the stop sticky: a negative result sets the flag and a later good result does not clear
// it. PrintStart resets it for the next print.
void noteStop(qint32 r)
{
    if (r < 0)
        S().Stopped = true;
}

QString cutAtNul(QString s)
{
    // Cuts before trimming, so blanks that stood just ahead of the NUL go too: "ABC \0xy" becomes
    // "ABC".
    const int nul = s.indexOf(QChar(0));
    return (nul >= 0 ? s.left(nul) : s).trimmed();
}
}  // namespace

qint32 Print()
{
    ModuleState &s = S();
    // Without a running print the engine is not called and the caller gets the previous result
    // again.
    if (!s.Job.Printing || !Lib())
        return s.LastPrintResult;
    const qint32 r = Lib()->print(Job());
    s.LastPrintResult = r;
    noteStop(r);
    // For names ending in LST the result and the stop are already recorded, but neither an abort
    // nor an error is shown here.
    if (EndsWithNoCase(s.Job.FORMULARNAME, "LST"))
        return r;
    if (r == PrintResultUserAbort) {
        LanguageBas::ShowMsg(20008);
    } else if (r < 0) {
        // The code is handed over in a variable and read back, so LastPrintResult takes whatever
        // value ReportLLError leaves in it.
        qint32 code = r;
        ReportLLError(code);
        s.LastPrintResult = code;
    }
    return s.LastPrintResult;
}

namespace {
// The answer of a line call: an abort is shown once, an error goes through
// the error rule with the engine's reason.
qint32 lineResult(qint32 r)
{
    ModuleState &s = S();
    s.LastPrintResult = r;
    noteStop(r);
    if (r == PrintResultUserAbort) {
        LanguageBas::ShowMsg(20008);
        // An abort reaches the caller as -1, while LastPrintResult keeps the engine's own code.
        return -1;
    }
    if (r < 0) {
        qint32 code = r;
        ReportLLError(code, Lib()->expressionError(Job()));
        // Only LastPrintResult gets the reported code; the caller receives the raw r.
        s.LastPrintResult = code;
    }
    return r;
}
}  // namespace

qint32 PrintLine(const NewPageHook &newPage, LinePages *pages)
{
    // With no print running the answer is 0 and neither LastPrintResult nor Stopped changes.
    if (!S().Job.Printing || !Lib())
        return 0;
    return lineResult(Lib()->printLine(Job(), newPage, pages));
}

void SetPageNumber(qint32 number)
{
    if (S().Job.Printing && Lib())
        Lib()->printSetPageNumber(Job(), number);
}

bool PrintStopped()
{
    return S().Stopped;
}

bool CheckLineFit()
{
    return S().Job.Printing && Lib() && Lib()->printCheckLineFit(Job()) == 1;
}

QString GetPrinterBoxText(qint16 &page, bool &printerOnly)
{
    // With printerOnly the name can be asked for before a print has started.
    if (!S().Job.Printing && !printerOnly)
        return QString();
    QString printer, port;
    if (Lib())
        Lib()->printerInfo(Job(), printer, port);
    printer = cutAtNul(printer.left(80));
    port = cutAtNul(port.left(40));
    if (printerOnly)
        return printer;
    QString text = QStringLiteral("Drucke auf \n") + printer + QLatin1Char('\n');
    if (S().Job.PREVIEW)
        text += QStringLiteral(" an ") + port + QLatin1Char('\n');
    else
        text += QLatin1Char('\n');
    // A page above 0 wins; otherwise the engine's current page is used. Page 3 gives "Drucke Seite
    // 3".
    const qint32 number = page > 0 ? page : GetBoxPage(false);
    return text + QStringLiteral("Drucke Seite ") + QString::number(number);
}

void SetBoxText(const QString &text, double &fraction)
{
    ModuleState &s = S();
    if (!s.Job.Printing || !Lib())
        return;
    QString t = text;
    // Blank text falls back to the standard box text; page 0 makes it use the engine's page
    // number.
    if (t.trimmed().isEmpty()) {
        qint16 page = 0;
        bool printerOnly = false;
        t = GetPrinterBoxText(page, printerOnly);
    }
    // The cap is written back to the caller's variable. The percent is truncated, so 0.456 shows
    // as 45.
    if (fraction >= 1)
        fraction = 1;
    const int percent = int(fraction * 100);
    s.Job.ProgressPercent = qint16(percent);
    s.LastResult = Lib()->setBoxText(Job(), t, percent);
}

qint32 GetBoxPage(bool next)
{
    const qint32 page = GetPrintOption(1);
    if (!next)
        return page;
    // A page of 0 or less counts as not started, so the next one is 1; page 4 gives 5.
    return page <= 0 ? 1 : page + 1;
}

qint32 PrintFieldsEnd()
{
    if (!S().Job.Printing || !Lib())
        return 0;
    return lineResult(Lib()->printFieldsEnd(Job()));
}

qint32 GetItemsPerPage()
{
    return Lib() ? Lib()->itemsPerPage(Job()) : 0;
}

bool IsPageLimitReached()
{
    return Lib() && GetPrintOption(6) >= Lib()->currentPage(Job());
}

bool EnableOnlyObject(const QString &name, bool silent)
{
    report::Library *lib = Lib();
    if (!lib)
        return false;
    bool ok = true;
    if (!name.isEmpty()) {
        // Everything is switched off first and the named object on afterwards; the reverse order
        // would switch it off again. "kopf" is sent as ":KOPF".
        lib->enableObject(Job(), QString(), false);
        if (lib->enableObject(Job(), QLatin1Char(':') + name.toUpper(), true) == -27) {
            ok = false;
            if (!silent)
                LanguageBas::ShowMsgVar(26009, name.toUpper());
        }
    } else {
        lib->enableObject(Job(), QString(), true);
    }
    // Runs in both branches, so this object stays enabled even when another one was asked for or
    // not found.
    lib->enableObject(Job(), QStringLiteral(":DIAGRAMM"), true);
    return ok;
}

bool EnableObject(const QString &name, bool doIt, bool enable)
{
    // Nothing to do counts as success. Unlike EnableOnlyObject, the name below is passed in its
    // given case.
    if (!doIt || !Lib())
        return true;
    return Lib()->enableObject(Job(), QLatin1Char(':') + name, enable) != -27;
}

qint16 GetTextCharsPrinted(const QString &name)
{
    if (!Lib())
        return 0;
    const QString n = name.trimmed();
    return qint16(Lib()->textCharsPrinted(Job(), n.isEmpty() ? QString() : QLatin1Char(':') + n));
}

}  // namespace PRNTOOLS
