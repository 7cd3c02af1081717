/*
 * Replaces a short code in a rich-text box by the stored text that belongs to it, and stamps
 * initials, date and time into the box. A key press enters at RTFKeyDown; for a code the way leads
 * through CodeBeforeCursor, BuildStdTextByCode, PickStdText and ReadStdText, and the text found is
 * put over the code. The look-up by code and the editor's search share the table, prefix and
 * column helpers, so both read the same records. The list opened in between is modal, so the box
 * is checked again before it is touched.
 */
#include "framework/EditKeys.h"

#include "data/DBTOOLS.h"
#include "data/DBTOOLSRecords.h"
#include "data/SQLDefinition.h"
#include "framework/EditConversions.h"
#include "framework/EditEditor.h"
#include "framework/EditRTF.h"
#include "framework/SeekCls.h"
#include "platform/richtext/RichTextBox.h"
#include "platform/ui/HiddenControls.h"
#include "platform/vb/Dates.h"
#include "platform/vb/Format.h"
#include "platform/vb/Strings.h"
#include "platform/win/Environment.h"
#include "util/Global.h"
#include "util/ProjektDefaultsCLS.h"
#include "util/ShellServices.h"
#include "util/VBToolsDates.h"
#include "util/VBToolsForms.h"

namespace Edit {

// The old setting is taken in the initialiser, before the body overwrites it. Nested objects
// therefore each put back the value they found.
AutoRowHeight::AutoRowHeight() : m_saved(GLOBAL::ProjektDefaults().SCAutoRowHeight)
{
    GLOBAL::ProjektDefaults().SCAutoRowHeight = true;
}

AutoRowHeight::~AutoRowHeight() { GLOBAL::ProjektDefaults().SCAutoRowHeight = m_saved; }

namespace {

StdTextPicker &customPicker()
{
    // Built on first use, so it does not depend on the order in which static objects are set up.
    static StdTextPicker picker;
    return picker;
}

qint16 stdTextTable()
{
    const qint16 id = GLOBAL::ProjektDefaults().StdTextDBID;
    // A setting of zero or less counts as not set and leads to table 19.
    return id > 0 ? id : 19;
}

QString stdTextPrefix() { return DBTOOLS::GetTabPrefix(stdTextTable()); }

bool rtfMode() { return EditorForm().rtf->Value() == 1; }

}  // namespace

QString StdTextColumn(bool asRtf)
{
    return asRtf && GetUseRTFText() ? QStringLiteral("RTFTEXT") : QStringLiteral("TEXT");
}

void BuildStdTextByCode(SQLDefinition &statement, const QString &code, bool asRtf)
{
    const QString prefix = stdTextPrefix();
    // RECID has to stay the first column: PickStdText takes item 1 of the chosen row as the record
    // number.
    statement.SQLSelect(prefix + QStringLiteral("RECID, ") + prefix + QStringLiteral("CODE, ") + prefix +
                        StdTextColumn(asRtf));
    statement.SQLFrom(vb::Variant(stdTextTable()));
    // The code is quoted as a plain value: no wildcard, apostrophes doubled.
    statement.SQLWhere(prefix + QStringLiteral("CODE = ") +
                       DBTOOLS::SQLString(vb::UCase(code), false, false, true));
    statement.SQLOrder(prefix + QStringLiteral("CODE"));
}

void BuildStdTextSearch(SQLDefinition &statement, const QString &typed)
{
    const QString prefix = stdTextPrefix();
    const QString column = prefix + StdTextColumn(true);
    statement.SQLRecordMode(DBTOOLS::PassThroughMode());
    statement.SQLSelect(prefix + QStringLiteral("RECID, ") + prefix + QStringLiteral("CODE, ") + column);
    statement.SQLFrom(vb::Variant(stdTextTable()));
    // The star in front lets a match begin anywhere, so typing "abc" searches with "*abc".
    const QString pattern = DBTOOLS::SQLString(QStringLiteral("*") + typed, true);
    // The brackets hold the two alternatives together, so that the further condition below cannot
    // bind to just one of them.
    statement.SQLWhere(QStringLiteral("(") + prefix + QStringLiteral("CODE LIKE ") + pattern + QStringLiteral(" OR ") +
                       column + QStringLiteral(" LIKE ") + pattern + QStringLiteral(")"));
    // Outside the RTF texts the editor's own narrowing applies.
    if (!GetUseRTFText() && GetEditorFlag() && !vb::Trim(StdTextWhere()).isEmpty())
        statement.SQLWhere(StdTextWhere());
    statement.SQLOrder(prefix + QStringLiteral("CODE"));
}

QString ReadStdText(qint32 recid, bool asRtf)
{
    // PickStdText returns 0 for no choice; that ends here as an empty text without a query.
    if (recid <= 0)
        return {};
    const vb::Variant value = DBTOOLS::GetFieldValue(vb::Variant(stdTextTable()), StdTextColumn(asRtf), recid);
    QString text = value.isEmpty() || value.isNull() ? QString() : value.toString();
    return text.replace(QStringLiteral("~~~"), QStringLiteral("'"));
}

void SetStdTextPicker(StdTextPicker picker) { customPicker() = std::move(picker); }

qint32 PickStdText(SQLDefinition &statement, const StdTextPick &pick)
{
    // An installed picker takes the place of the whole search list, settings such as
    // DisplayNotFound included.
    if (customPicker())
        return customPicker()(statement, pick);
    SeekCls seek;
    seek.SeekFastReturn = pick.fastReturn;
    seek.DisplayNotFound = GLOBAL::ProjektDefaults().SCDisplayNotFound;
    seek.SeekTabShowSQL(pick.owner, pick.callBack, QStringLiteral("0|10|20"), true, statement, false,
                        pick.multiChoice);
    // The choice is fetched while the list is still loaded, and only then is the list unloaded.
    const vb::Variant chosen = seek.SeekTabGetItem(1);
    seek.SeekUnload(false);
    return chosen.isEmpty() || chosen.isNull() ? 0 : qint32(vb::Val(chosen.toString()));
}

QString LookupStdText(const QString &code, bool asRtf, QWidget *owner, QWidget *callBack)
{
    SQLDefinition statement;
    BuildStdTextByCode(statement, code, asRtf);
    StdTextPick pick;
    pick.owner = owner;
    pick.callBack = callBack;
    pick.multiChoice = true;
    return ReadStdText(PickStdText(statement, pick), asRtf);
}

QString CodeBeforeCursor(richtext::RichTextBox *box)
{
    // A selection is taken whole: neither the limit of ten characters nor the cut at a blank
    // applies to it.
    if (box->selLength() > 0)
        return vb::Trim(box->selText());
    const int end = box->selStart();
    // With the cursor at 25 this reads positions 15 to 24, with the cursor at 4 the first four
    // characters.
    QString before = box->text().mid(qMax(0, end - 10), qMin(10, end));
    before.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    before.replace(QLatin1Char('\n'), QLatin1Char(' '));
    before.replace(QLatin1Char('\r'), QLatin1Char(' '));
    before.replace(QChar(0x0B), QLatin1Char(' '));
    // Line breaks count as blanks by now, so "see", a line break and "ABC" give "ABC". A blank
    // right in front of the cursor leaves an empty code.
    const int blank = before.lastIndexOf(QLatin1Char(' '));
    if (blank >= 0)
        before = before.mid(blank + 1);
    return vb::Trim(before);
}

QString DateStamp()
{
    // Date and time come from one reading of the clock, so they cannot fall on either side of
    // midnight.
    const vb::Variant now = vb::Variant::date(vb::fromDateTime(win::Clock::instance().now()));
    return util::ShellServices::instance().userInitials() + QLatin1Char(' ') +
           vb::Format(now, VBTools::DateFormat()) + QLatin1Char(' ') + vb::Format(now, VBTools::TimeFormat());
}

namespace {

void insertAtSelection(richtext::RichTextBox *box, const QString &text, bool asRtf)
{
    if (asRtf)
        box->setSelRtf(text);
    else
        box->setSelText(text);
}

void stampDate(richtext::RichTextBox *box) { insertAtSelection(box, DateStamp(), false); }

void replaceCode(richtext::RichTextBox *box)
{
    const AutoRowHeight rowHeight;
    const bool hadSelection = box->selLength() > 0;
    const QString code = CodeBeforeCursor(box);
    if (code.isEmpty())
        return;
    // Both positions are noted before the list opens. Without a selection, end is the cursor
    // itself.
    const int selStart = box->selStart();
    const int end = selStart + box->selLength();
    const QPointer<richtext::RichTextBox> guard(box);
    QString result = LookupStdText(code, true, &EditorForm(), box);
    if (!guard)
        return;  // the box went away while the list was open
    result.replace(QStringLiteral("~~~"), QStringLiteral("'"));
    const bool asRtf = rtfMode();
    if (!asRtf)
        result = RTFToText(result);
    if (result.isEmpty())
        return;
    // A selected code is replaced as a whole, blanks around it included.
    const int start = hadSelection ? selStart : qMax(0, end - int(code.size()));
    // With the cursor at 12 and the code "ABC" the selection starts at 9 and is 3 long. The start
    // is set first because the length counts from it.
    box->setSelStart(start);
    box->setSelLength(end - start);
    // In RTF mode a text without the RTF header goes in as plain text.
    insertAtSelection(box, result, asRtf && result.startsWith(QStringLiteral("{\\rtf1\\")));
    VBTools::SafeSetFocus(box);
}

}  // namespace

bool RTFKeyDown(richtext::RichTextBox *box, int keyCode, int shift)
{
    Q_UNUSED(shift);
    if (!box)
        return false;
    // Both keys count as handled even when nothing was inserted, for instance because no code
    // stood there.
    if (keyCode == KeyF4) {
        stampDate(box);
        return true;
    }
    if (keyCode == KeyF3) {
        replaceCode(box);
        return true;
    }
    return false;
}

}  // namespace Edit
