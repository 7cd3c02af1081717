/*
 * Connects the framework's start-up and catalogue printing interfaces to PRNTOOLS, HygienePrinting
 * and the notice dialog. Names and values arrive as QVariant and are turned into the program's own
 * variants before an item is defined; a name of an integer type selects a language text. The
 * service objects hold no state, so the order of a print (choose a layout, define, start, print
 * lines, end) is up to the calling form.
 */
#include "printing/PrintServices.h"

#include "printing/HygienePrinting.h"
#include "printing/LLMessageFrm.h"
#include "printing/PRNTOOLS.h"

#include <QLabel>

namespace printing {

namespace {

// An invalid QVariant becomes an empty variant. Types without a case of their own, dates among
// them, go over as their text.
vb::Variant variantOf(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        return vb::Variant();
    case QMetaType::Bool:
        return vb::Variant(v.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::UShort:
        return vb::Variant(v.toInt());
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return vb::Variant(qint64(v.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return vb::Variant(v.toDouble());
    default:
        return vb::Variant(v.toString());
    }
}

// A name is the number of a language text when it is a number.
bool isTextNumber(const QVariant &name)
{
    // The test looks at the type, not the content: the integer 140 picks a text, while the string
    // "140" is used as the literal item name.
    const int t = name.typeId();
    return t == QMetaType::Int || t == QMetaType::Short || t == QMetaType::LongLong || t == QMetaType::UInt;
}

}  // namespace

bool PrintStart::InitPrinting(const QString &argument)
{
    // A local copy, so a change the print tools make to the section does not reach the caller.
    QString section = argument;
    return PRNTOOLS::InitPrinting(section);
}

int PrintStart::GetRequiredLLVersion() const
{
    return PRNTOOLS::GetRequiredLLVersion();
}

void PrintStart::JobClose()
{
    PRNTOOLS::CloseJobIfInstalled();
}

framework::ImprintEntry PrintStart::Imprint(int kind) const
{
    // kind indexes the imprint table, so a value outside 0 to ImprintKinds - 1 yields an empty
    // entry here and is ignored by SetImprint.
    if (kind < 0 || kind >= framework::ImprintKinds)
        return {};
    const PRNTOOLS::ImprintEntry &e = PRNTOOLS::ImprintTable(kind);
    return {e.X, e.Y, e.Font};
}

void PrintStart::SetImprint(int kind, const framework::ImprintEntry &entry)
{
    if (kind < 0 || kind >= framework::ImprintKinds)
        return;
    // ImprintTable returns a reference, so these assignments change the print tools' own table at
    // once.
    PRNTOOLS::ImprintEntry &e = PRNTOOLS::ImprintTable(kind);
    e.X = entry.x;
    e.Y = entry.y;
    e.Font = entry.font;
}

void PrintStart::AddVersionInfo(QLabel *description, QLabel *value)
{
    PRNTOOLS::AddVersionInfo(description, value);
}

void PrintStart::ApplyLLFontString(const QString &font, QLabel *label, bool setCaption)
{
    QString f = font;
    PRNTOOLS::ApplyLLFontString(f, label, setCaption);
}

QString PrintStart::GetLLFontString(const QLabel *label) const
{
    return PRNTOOLS::GetLLFontString(const_cast<QLabel *>(label));
}

bool PrintStart::ShowLLMessageFrm(QWidget *owner)
{
    // Runs modally: the call returns when the notice is closed, with true if it was accepted.
    LLMessageFrm notice(owner);
    return notice.exec() == QDialog::Accepted;
}

bool CataloguePrint::SelectFormular(qint16 tableId, const QString &layoutMask, const QString &listMask, int flag)
{
    // The print tools have to be set up before a layout can be chosen.
    PRNTOOLS::EnsurePrinting();
    return PRNTOOLS::SelectFormular(tableId, layoutMask, listMask, flag != 0);
}

qint16 CataloguePrint::GetDBID()
{
    return PRNTOOLS::GetDBID();
}

void CataloguePrint::DefineCommonVariables(bool asFields, qint32 recordCount)
{
    HygienePrinting::DefineCommonValues(asFields, recordCount);
}

void CataloguePrint::DefineSchemaForDBID(qint16 tableId)
{
    HygienePrinting::DefineSchemaForDBID(tableId);
}

void CataloguePrint::DefineFieldStart()
{
    PRNTOOLS::DefineFieldStart();
}

void CataloguePrint::DefineVariable(const QVariant &name, const QVariant &value)
{
    if (isTextNumber(name))
        PRNTOOLS::DefineVariable(name.toInt(), variantOf(value));
    else
        PRNTOOLS::DefineVariable(name.toString(), variantOf(value));
}

void CataloguePrint::DefineField(const QVariant &name, const QVariant &value)
{
    if (isTextNumber(name))
        PRNTOOLS::DefineField(name.toInt(), variantOf(value));
    else
        PRNTOOLS::DefineField(name.toString(), variantOf(value));
}

bool CataloguePrint::PrintStart(QWidget *form, bool withProgress)
{
    // PRNTOOLS::PrintStart gets variables of its own for these settings; whatever it leaves in
    // them is dropped, and the form sees the return value alone.
    bool box = withProgress, quiet = false;
    qint16 config = 0;
    return PRNTOOLS::PrintStart(form, box, true, quiet, config);
}

void CataloguePrint::CheckCopies()
{
    PRNTOOLS::CheckCopies();
}

int CataloguePrint::Print()
{
    return PRNTOOLS::Print();
}

int CataloguePrint::PrintLine()
{
    return PRNTOOLS::PrintLine();
}

int CataloguePrint::GetLastPrintResult()
{
    // The forms' loops stop on -99 only; an engine error stops them too.
    return PRNTOOLS::PrintStopped() ? PRNTOOLS::PrintResultUserAbort : PRNTOOLS::GetLastPrintResult();
}

void CataloguePrint::PrintEnd(QWidget *form)
{
    PRNTOOLS::PrintEnd(form);
}

PrintStart &printStartService()
{
    static PrintStart service;
    return service;
}

CataloguePrint &cataloguePrintService()
{
    static CataloguePrint service;
    return service;
}

}  // namespace printing
