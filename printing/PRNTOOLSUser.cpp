// Record-bound user sections: items defined from the current record of a
// recordset. Nothing in the program sets one up; the machinery stands ready.

#include "printing/PRNTOOLSState.h"

#include "data/DBTOOLSRecords.h"
#include "data/DBTOOLSRegistry.h"
#include "framework/EditConversions.h"
#include "platform/db/Engine.h"
#include "platform/report/Library.h"
#include "platform/vb/Format.h"
#include "util/LanguageBas.h"
#include "util/VBToolsDates.h"

namespace PRNTOOLS {

using namespace detail;

namespace {

// The run-time error numbers of the data engine for the two faults an item meets.
constexpr int ItemNotFoundError = 3265;
constexpr int NoCurrentRecordError = 3021;

// A numeric name stands for a language text and is replaced by it; anything else is taken as the
// name itself. Item names and column names both pass through here.
QString nameOf(const vb::Variant &v)
{
    return v.isNumberType() ? LanguageBas::GetPrintText(v.toLong()) : v.toString();
}

// Works out one item's value and hands it to DefineField or DefineVariable. Blank mode and design
// mode are settled first, without touching the recordset. After that the value comes straight from
// a column or, by way of a record number, from LookupTable. A null or missing value goes into the
// formatting as empty text.
void defineUser(const vb::Variant &nameArg, const vb::Variant &columnArg, qint32 type, QString *formatArg, bool richText,
                const QString &lookupColumn, bool checkUsed, bool alwaysLookup)
{
    UserSectionState &u = S().User;
    QString format = formatArg ? *formatArg : QString();
    if (format.isEmpty()) {
        if (type == PrintTypeDate)
            format = VBTools::DateFormat();
        else if (type == PrintTypeNumber)
            format = QStringLiteral("0");
        // The default format goes back to the caller even when the item is skipped just below, so
        // a string reused for the next item carries it along.
        if (formatArg)
            *formatArg = format;
    }
    const QString item = u.NamePrefix + nameOf(nameArg);
    const QString column = nameOf(columnArg);
    // An unused field is left out before its record or lookup is read. The test applies in field
    // mode during a running print; variables are not subject to it.
    if (checkUsed && u.FieldMode && S().Job.Printing && Lib() && Lib()->isFieldUsed(Job(), item) == 0)
        return;
    // When twin is set, blank mode, design mode and an unformatted value define the item twice:
    // plain text under its own name and RTF under the name with RTF appended, so Note gives Note
    // and NoteRTF.
    const bool twin = richText && type == PrintTypeRTF;
    auto define = [&](const QString &name, const vb::Variant &value, qint32 t) {
        if (u.FieldMode)
            DefineField(name, value, t);
        else
            DefineVariable(name, value, t);
    };
    if (u.BlankMode) {
        define(item, QString(), twin ? PrintTypeText : type);
        if (twin)
            define(item + QStringLiteral("RTF"), QString(), PrintTypeRTF);
        return;
    }
    if (S().DesignMode) {
        define(item, item, twin ? PrintTypeText : type);
        if (twin)
            define(item + QStringLiteral("RTF"), item + QStringLiteral("RTF"), PrintTypeRTF);
        return;
    }
    // A column the recordset lacks or a pointed-to record that can't be read
    // is told once for the item, which is then defined empty.
    const bool reportErrors = checkUsed;
    auto fail = [&](int number, const QString &description) {
        if (reportErrors)
            LanguageBas::ShowMsgVar(26005, QString::number(number) + QStringLiteral(", ") + description, item, column);
    };
    vb::Variant v;
    if (u.Recordset && !u.Recordset->eof()) {
        // The direct path reads the named column of the current record. Otherwise lookupColumn
        // supplies a RECID and column is read from LookupTable; alwaysLookup takes that path even
        // when lookupColumn is blank.
        const bool direct = lookupColumn.trimmed().isEmpty() && !alwaysLookup;
        const QString own = u.ColumnPrefix + (direct ? column : lookupColumn);
        if (u.Recordset->fieldIndex(own) < 0) {
            fail(ItemNotFoundError, QStringLiteral("Die Spalte %1 ist im Datensatz nicht vorhanden.").arg(own));
        } else if (direct) {
            v = u.Recordset->value(own);
        } else {
            const qint32 key = u.Recordset->value(own).toLong();
            // The marker, passed as the default, tells a record that was not read from a column
            // that is really empty. Only a positive key is reported; 0 or less just leaves the
            // item empty.
            static const vb::Variant unread(QStringLiteral("\x01unread"));
            v = DBTOOLS::GetFieldValue(u.LookupTable, column, key, unread, QStringLiteral("RECID"), true);
            if (v.isString() && v.text() == unread.text()) {
                if (key > 0)
                    fail(NoCurrentRecordError, QStringLiteral("Der Datensatz %1 kann nicht gelesen werden.").arg(key));
                v = vb::Variant();
            }
        }
    }
    if (v.isNull() || v.isEmpty())
        v = QString();
    // An L format treats the value as an entry number in the list named by the digits, so it is
    // tested before the general formatting.
    if (format.startsWith(QLatin1Char('L'))) {
        v = LanguageBas::GetListItem(format.mid(1).toInt(), v.toLong(), true);
    } else if (!format.isEmpty()) {
        v = vb::Format(v, format);
    } else if (twin) {
        const QString text = v.toString();
        define(item, Edit::RTFToText(text), PrintTypeText);
        define(item + QStringLiteral("RTF"), Edit::TextToRTF(text), PrintTypeRTF);
        return;
    }
    define(item, v, type);
}

}  // namespace

// A table given by name sets LookupTable and the caller's variant to 0, and an empty columnPrefix
// keeps the earlier ColumnPrefix. A table number fetches both the name and the prefix itself.
void SetUserSection(vb::Variant &table, const QString &namePrefix, const QString &columnPrefix)
{
    UserSectionState &u = S().User;
    u.NamePrefix = namePrefix;
    if (!table.isNumberType()) {
        u.TableName = table.toString();
        if (!columnPrefix.isEmpty())
            u.ColumnPrefix = columnPrefix;
        table = vb::Variant(0);
    } else {
        u.TableName = DBTOOLS::GetTabName(qint16(table.toLong()));
        u.ColumnPrefix = DBTOOLS::GetTabPrefix(qint16(table.toLong()));
    }
    u.LookupTable = qint16(table.toLong());
}

void SetUserRecordset(db::Recordset *recordset, bool asFields, bool blank)
{
    UserSectionState &u = S().User;
    // Just the pointer is kept, so the recordset has to live until ClearUserRecordset or the next
    // call here.
    u.Recordset = recordset;
    u.BlankMode = blank;
    // Outside design mode a null recordset, or one with bof and eof both true and so no rows,
    // forces blank mode, and the items are defined empty.
    if (!S().DesignMode && !blank)
        u.BlankMode = !recordset || (recordset->bof() && recordset->eof());
    u.FieldMode = asFields;
}

void ClearUserRecordset()
{
    S().User.Recordset = nullptr;
}

void SetUserModes(bool asFields, bool blank)
{
    S().User.FieldMode = asFields;
    S().User.BlankMode = blank;
}

void SetBlankValues(bool blank)
{
    S().User.BlankMode = blank;
}

QString GetUserItemName(int number)
{
    return S().User.NamePrefix + (number > 0 ? LanguageBas::GetPrintText(number) : QString());
}

void DefineUserItem(const vb::Variant &name, const vb::Variant &column, qint32 type, QString *format, bool richText,
                    const QString &lookupColumn)
{
    defineUser(name, column, type, format, richText, lookupColumn, true, false);
}

void DefineUserListItem(const vb::Variant &name, const vb::Variant &column, int listNumber)
{
    // List 7 becomes L0007, and defineUser reads the digits behind the L back as 7.
    QString format = QStringLiteral("L0%1").arg(listNumber, 3, 10, QLatin1Char('0'));
    DefineUserItem(name, column, PrintTypeText, &format, false, QString());
}

void DefineUserItemOld(const vb::Variant &name, const vb::Variant &column, qint32 type, QString *format, bool richText,
                       const QString &lookupColumn)
{
    defineUser(name, column, type, format, richText, lookupColumn, false, true);
}

}  // namespace PRNTOOLS
