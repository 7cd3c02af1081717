// Variables and fields: names, sample values, type rules and barcodes.

#include "printing/PRNTOOLSState.h"

#include "data/DBTOOLSRecords.h"
#include "data/DBTOOLSRegistry.h"
#include "platform/report/Library.h"
#include "platform/win/PrivateProfile.h"
#include "util/CmdLineParameterCls.h"
#include "util/Global.h"
#include "util/LanguageBas.h"
#include "util/ProjektDefaultsCLS.h"
#include "util/VBToolsDates.h"

#include "platform/vb/Dates.h"

namespace PRNTOOLS {

using namespace detail;

// Turns program values into the variables and fields of the report engine. The public define calls
// lead to one routine that settles the name, skips items the layout does not use, substitutes
// samples or blanks and sends the content on; in barcode mode texts are sent again as barcodes.
// Mode, barcode kind and parameters live in the shared module state and must be set before the
// definitions they should affect. The constant here stands in for blank rich text.
const QString EmptyRTFDocument = QStringLiteral(
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}\\viewkind4\\uc1\\pard\\fs17\\par }");

namespace {

// Only a value that converts to a boolean and is true gives T; a failed conversion gives F.
QString tf(const vb::Variant &v)
{
    bool ok = false;
    const bool b = v.toBool(&ok);
    return ok && b ? QStringLiteral("T") : QStringLiteral("F");
}

// The designer's sample of a date item: the day the layout is designed on,
// written as every date item is, without the time.
QString nowText()
{
    return VBTools::FormatDateOrEmpty(vb::Variant::date(vb::Now()));
}

QString typeWord(qint32 type)
{
    switch (type) {
    case PrintTypeDate:
        return QStringLiteral("Datum");
    case PrintTypeNumber:
        return QStringLiteral("Zahl");
    case PrintTypeBoolean:
        return QStringLiteral("logisch");
    default:
        return QStringLiteral("Text");
    }
}

// Runs after the definition, so items skipped as unused are not listed. The name is the key in the
// file, so defining it again rewrites its entry.
void dump(const QString &name, qint32 type)
{
    if (!S().FieldDump)
        return;
    const QString word = typeWord(type);
    win::PrivateProfile::writeString(S().TempFolder + QStringLiteral("Druckfelder ") + DBTOOLS::GetTabCaption(S().Job.DBID)
                                         + QStringLiteral(" .txt"),
                                     QStringLiteral("Druckfelder"), name, word);
    LanguageBas::LogPrintField(S().Job.DBID, name, word);
}

QString partnerName(const QString &name)
{
    // Outside this edition names pass unchanged. Inside it the underscored name is also collected
    // as long as the chosen layout lacks the conversion mark, because ConvertLayoutNames builds
    // its replacements from that list.
    if (!GLOBAL::ProjektDefaults().ProgIsNorvex)
        return name;
    const QString path = S().LayoutFolders[0] + S().Job.FORMULARNAME;
    if (LayoutValue(path, QStringLiteral("UserSection"), QStringLiteral("Converted")) != QLatin1String("1"))
        S().ConvertNameList += name + QLatin1Char('|');
    return QString(name).replace(QLatin1Char('_'), QLatin1Char('.'));
}

// One definition, variable or field, by the rules of the two kinds.
void defineItem(QString name, vb::Variant value, qint32 type, bool asField)
{
    ModuleState &s = S();
    report::Library *lib = Lib();
    // This must precede the null rule below, which would give a rich text variable the content 0.
    if (type == PrintTypeRTF && value.toString().trimmed().isEmpty())
        value = vb::Variant(EmptyRTFDocument);
    name = partnerName(name);
    // Only a clear 0 from the engine drops the item; any other answer, an error code included,
    // lets it be defined. In design mode nothing is dropped, so the designer can offer every name.
    if (s.Job.Printing && !s.DesignMode && lib) {
        const qint32 used = asField ? lib->isFieldUsed(Job(), name) : lib->isVariableUsed(Job(), name);
        if (used == 0)
            return;
    }
    QString content;
    bool prepared = false;
    if (s.DesignMode) {
        prepared = true;
        // Variables compare the type as a whole, while fields test its bits. For a field type with
        // several bits the first hit wins, in the order text, date, boolean.
        if (!asField) {
            if (type == PrintTypeText || type == PrintTypeRTF)
                content = name;
            else if (type == PrintTypeDate)
                content = nowText();
            else if (type == PrintTypeBoolean)
                content = tf(value);
            else
                content = QStringLiteral("0");
        } else {
            if (type & PrintTypeText)
                content = name;
            else if (type & PrintTypeDate)
                content = nowText();
            else if (type & PrintTypeBoolean)
                content = tf(value);
            else
                content = QStringLiteral("0");
        }
    } else if (value.isNull()) {
        // Null differs by kind: a boolean variable becomes F but a boolean field stays empty. Text
        // is empty for both, and a number becomes 0.
        prepared = true;
        if (!asField)
            content = type == PrintTypeText ? QString() : type == PrintTypeBoolean ? QStringLiteral("F") : QStringLiteral("0");
        else
            content = (type & (PrintTypeText | PrintTypeBoolean)) ? QString() : QStringLiteral("0");
    } else if (type & PrintTypeBoolean) {
        prepared = true;
        content = tf(value);
    }
    qint32 result = 0;
    // Dates reach the engine as formatted text, not as a date type. The design sample is already
    // formatted and is taken as it is; otherwise a date value of 0 gives an empty text.
    if (type == PrintTypeDate) {
        QString text;
        if (prepared && s.DesignMode) {
            text = content;
        } else {
            const double d = VBTools::DateOrZero(prepared ? vb::Variant(content) : value);
            text = d != 0 ? VBTools::FormatDateOrEmpty(vb::Variant::date(d)) : QString();
        }
        if (lib)
            result = asField ? lib->defineField(Job(), name, text, PrintTypeText)
                             : lib->defineVariable(Job(), name, text, PrintTypeText);
    } else {
        if (!prepared)
            content = type == PrintTypeBoolean ? tf(value) : value.toString();
        if (type == PrintTypeText || type == PrintTypeRTF)
            content = content.trimmed();
        if (lib)
            result = asField ? lib->defineField(Job(), name, content, type)
                             : lib->defineVariable(Job(), name, content, type);
        // The same name is sent a second time with the barcode type. It gets the value itself, not
        // the prepared content, so in design mode the barcode does not carry the sample name.
        if ((type == PrintTypeText || type == PrintTypeRTF) && s.BarcodeOn)
            DefineBarcode(name, value, asField);
    }
    // Set after DefineBarcode has stored its own result, so the result of the plain definition is
    // the one kept. Without an engine it is 0.
    s.LastResult = result;
    dump(name, type);
}

}  // namespace

// Skipped only when a print runs in design mode, whereas DefineFieldStart is skipped during any
// print. A skipped call leaves the last result as it was.
void DefineVariableStart()
{
    if (S().DesignMode && S().Job.Printing)
        return;
    if (Lib())
        S().LastResult = Lib()->defineVariableStart(Job());
}

void DefineFieldStart()
{
    if (S().Job.Printing)
        return;
    if (Lib())
        S().LastResult = Lib()->defineFieldStart(Job());
}

// Restarts both definition lists even during a print, unlike the two start calls above. Call it
// before defining, since each item picks sample or real content by this flag at that moment.
void SetDesignMode(bool flag)
{
    S().DesignMode = flag;
    if (Lib()) {
        Lib()->defineFieldStart(Job());
        Lib()->defineVariableStart(Job());
    }
}

void DefineVariable(const QString &name, const vb::Variant &value, qint32 type)
{
    defineItem(name, value, type, false);
}

void DefineVariable(int number, const vb::Variant &value, qint32 type)
{
    defineItem(LanguageBas::GetPrintText(number), value, type, false);
}

void DefineField(const QString &name, const vb::Variant &value, qint32 type)
{
    defineItem(name, value, type, true);
}

void DefineField(int number, const vb::Variant &value, qint32 type)
{
    defineItem(LanguageBas::GetPrintText(number), value, type, true);
}

// The type is passed on by value, so the caller's variable comes back unchanged.
void DefineFieldRef(const QString &name, const vb::Variant &value, qint32 &type)
{
    defineItem(name, value, type, true);
}

void DefineVarOrField(const QString &name, const vb::Variant &value, bool asField, qint32 type)
{
    // Blank mode still defines the item, so the layout keeps knowing its name; only the value is
    // emptied, to false for a boolean and to an empty text for any other type.
    vb::Variant v = value;
    if (S().User.BlankMode)
        v = type == PrintTypeBoolean ? vb::Variant(false) : vb::Variant(QString());
    defineItem(name, v, type, asField);
}

void DefineCodeBezeichnung(qint16 table, qint32 recid, const QString &prefix, bool asField, bool forceEmpty)
{
    const QString code = prefix + QLatin1String("Code");
    const QString bez = prefix + QLatin1String("Bezeichnung");
    if (S().DesignMode) {
        DefineVarOrField(code, code, asField);
        DefineVarOrField(bez, bez, asField);
        return;
    }
    QString c, b;
    // The lookup text holds code and description separated by a tab: "A1", tab, "Holz" gives A1
    // and Holz. Without a tab the whole text is the code. With record 0, `forceEmpty` or a blank
    // result both items are still defined, but empty.
    if (!forceEmpty && recid != 0) {
        const QString s = DBTOOLS::GetCodeBezeich(table, recid, vb::Variant(QString())).toString();
        const int tab = s.indexOf(QLatin1Char('\t'));
        if (!s.trimmed().isEmpty()) {
            c = tab < 0 ? s : s.left(tab);
            b = tab < 0 ? QString() : s.mid(tab + 1);
        }
    }
    DefineVarOrField(code, c, asField);
    DefineVarOrField(bez, b, asField);
}

// Only the answer 1 counts as used, so an error code or a missing engine gives false.
bool IsVariableUsed(const QString &name)
{
    return Lib() && Lib()->isVariableUsed(Job(), name) == 1;
}

bool IsFieldUsed(const QString &name)
{
    return Lib() && Lib()->isFieldUsed(Job(), name) == 1;
}

void SetBarcodeMode(bool on)
{
    S().BarcodeOn = on;
}

void SetBarcodeKind(qint16 kind)
{
    S().BarcodeKind = kind;
}

// All five parameters are replaced on each call; a blank one falls back to its default instead of
// keeping the earlier setting.
void SetBarcodeParameters(const QString &p1, const QString &p2, const QString &p3, const QString &p4, const QString &p5)
{
    const QString given[5] = {p1, p2, p3, p4, p5};
    const char *defaults[5] = {"49", "00000", "A", "00000", "0"};
    for (int i = 0; i < 5; ++i)
        S().BarcodeParams[i] = given[i].trimmed().isEmpty() ? QLatin1String(defaults[i]) : given[i];
}

qint32 BarcodeType(qint16 kind)
{
    // These kinds follow the engine's barcode codes in order, so kind 5 is the base code plus 4.
    // Kind 12 is left out and gives 0 like any unknown kind; its place, base plus 11, belongs to
    // kind 32.
    if (kind >= 1 && kind <= 24 && kind != 12)
        return PrintTypeBarcode + (kind - 1);
    switch (kind) {
    case 32:
        return PrintTypeBarcode + 11;
    case 25:
    case 26:
        return PrintTypeBarcode + 64;
    case 27:
        return PrintTypeBarcode + 65;
    case 28:
        return PrintTypeBarcode + 66;
    case 29:
        return 255;
    case 30:
        return 256;
    case 31:
        return 512;
    default:
        return 0;
    }
}

namespace {

// `upper` affects only the comparison; a lower-case letter that passes keeps its case.
QString onlyOf(const QString &text, const QString &allowed, bool upper = false)
{
    QString out;
    for (const QChar c : text)
        if (allowed.contains(upper ? c.toUpper() : c))
            out += c;
    return out;
}

QString groupsWithDots(const QString &v, const QList<int> &widths, const QList<int> &cuts)
{
    QString digits = onlyOf(v, QStringLiteral("0123456789."));
    if (!digits.contains(QLatin1Char('.'))) {
        // Without dots the digits are filled with zeros on the right and cut by width: 123456 with
        // widths 2, 3, 6 gives 12.345.600000. The zeros alone cover all widths, so even an empty
        // value fills every group.
        QString d = digits + QString(cuts.last(), QLatin1Char('0'));
        QStringList parts;
        int pos = 0;
        for (int w : widths) {
            parts << d.mid(pos, w);
            pos += w;
        }
        return parts.join(QLatin1Char('.'));
    }
    const QStringList groups = digits.split(QLatin1Char('.'));
    QStringList parts;
    // With dots each group is filled on the left: 1.23.456 gives 01.023.000456. A missing group
    // becomes zeros, a group that is too long keeps its last digits, and surplus groups are
    // ignored.
    for (int i = 0; i < widths.size(); ++i) {
        const QString g = groups.value(i).rightJustified(widths[i], QLatin1Char('0'));
        parts << g.right(widths[i]);
    }
    return parts.join(QLatin1Char('.'));
}

}  // namespace

QString BarcodeContent(qint16 kind, const QString &value)
{
    const QString *p = S().BarcodeParams;
    const QString digits = onlyOf(value, QStringLiteral("0123456789"));
    // Pads or cuts to five digits: 12 gives 00012 and 1234567 gives 34567.
    const QString lastFive = (QStringLiteral("00000") + digits).right(5);
    switch (kind) {
    case 1:
        return p[0] + QLatin1Char('|') + p[1] + QLatin1Char('|') + lastFive;
    case 2: {
        const QString z = QStringLiteral("00000") + digits;
        // The head is the two digits before the last five, so 1234567 gives 12|34567. A value
        // shorter than six characters takes the first parameter instead: 1234 gives 49|01234 with
        // the default.
        const QString head = value.size() < 6 ? p[0] : z.mid(z.size() - 7, 2);
        return head + QLatin1Char('|') + lastFive;
    }
    case 3:
        return p[4] + QLatin1Char('|') + p[1] + QLatin1Char('|') + lastFive;
    case 4:
        return p[4] + QLatin1Char('|') + lastFive;
    case 5:
        // Trimmed again after filtering, because dropping a character at the edge can leave a
        // blank there.
        return QLatin1Char('*')
               + onlyOf(value.trimmed(), QStringLiteral("0123456789 $/%*+-ABCDEFGHIJKLMNOPQRSTUVWXYZ"), true).trimmed()
               + QLatin1Char('*');
    case 7:
        // A leading zero makes the number of digits even: 123 becomes 0123.
        return digits.size() % 2 ? QLatin1Char('0') + digits : digits;
    case 10: {
        const QString z = QStringLiteral("00000") + digits;
        // The digit count picks the form: up to 5 give one group, 6 to 10 give five and four, more
        // give five and six. So 123456 becomes 00012-3456 and 12345678901 becomes 12345-678901;
        // surplus leading digits are dropped.
        if (digits.size() <= 5)
            return lastFive;
        if (digits.size() <= 10)
            return z.right(9).left(5) + QLatin1Char('-') + digits.right(4);
        return z.right(11).left(5) + QLatin1Char('-') + digits.right(6);
    }
    case 15:
        return groupsWithDots(value, {5, 3, 3, 2}, {13});
    case 16:
        return groupsWithDots(value, {2, 3, 6}, {11});
    case 32:
        return p[2] + onlyOf(value, QStringLiteral("0123456789-$:/.+")) + p[2];
    case 6: case 8: case 9: case 17: case 19: case 20: case 21: case 23: case 24: case 26: case 27: case 28:
        return digits;
    default:
        return value.trimmed();
    }
}

void DefineBarcode(const QString &name, const vb::Variant &value, bool asField)
{
    report::Library *lib = Lib();
    if (!lib)
        return;
    const qint16 kind = S().BarcodeKind;
    // A name already dotted by the calling routine comes through unchanged, so direct calls and
    // calls from a definition end up with the same name.
    const QString n = partnerName(name);
    const QString content = BarcodeContent(kind, value.toString());
    S().LastResult = asField ? lib->defineField(Job(), n, content, BarcodeType(kind))
                             : lib->defineVariable(Job(), n, content, BarcodeType(kind));
}

void SetFieldDump(bool flag)
{
    // The dump needs both the flag and the command line parameter VB set to 1; without the
    // parameter the call switches it off.
    S().FieldDump = flag && GLOBAL::CmdLineParameter().Item(QStringLiteral("VB")) == QLatin1String("1");
}

}  // namespace PRNTOOLS
