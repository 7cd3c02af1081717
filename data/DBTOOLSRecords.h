#pragma once

// Record helpers of the database runtime: small reads and changes of rows of
// a registered table without the caller writing the statement. A table is
// given by its registry number; where a helper also accepts a text, that text
// is a complete SELECT whose logical names are expanded. Every value read
// passes NoNull (Null becomes Empty). Caller values never become SQL text
// except through the statement builder's quoting.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <QtGlobal>

#include "data/DBTOOLSExec.h"
#include "platform/vb/Variant.h"

class SQLDefinition;

namespace DBTOOLS {

// ---- Values ----

// Empty for Null, else the value itself.
vb::Variant NoNull(const vb::Variant &value);

// ---- Reads ----

// The column prefix + field of the row whose prefix + keyField equals recid
// (table number), or the first column of the first row (SQL text; recid is
// not used). Default when the read gives Empty (no row, Null, failed open)
// and a default was given. `silent` is not used: these reads always report.
vb::Variant GetFieldValue(const vb::Variant &table, const QString &field, qint32 recid,
                          const vb::Variant &defaultValue = vb::Variant(), const QString &keyField = QStringLiteral("RECID"),
                          bool silent = false);
vb::Variant GetBezeich(qint16 tabNr, qint32 recid, const vb::Variant &defaultValue = vb::Variant(),
                       bool silent = false);
vb::Variant GetCode(qint16 tabNr, qint32 recid, const vb::Variant &defaultValue = vb::Variant(), bool silent = false);

// A value read from the database, or refused (the read failed; told unless
// silent), which has no value: never the default nor a blank.
class [[nodiscard]] FieldRead {
public:
    static FieldRead refusedRead() { return FieldRead(); }
    FieldRead(const vb::Variant &value) : m_value(value) {}
    bool refused() const { return !m_value.has_value(); }
    // Only when not refused.
    const vb::Variant &value() const
    {
        Q_ASSERT(!refused());
        return m_value.value();  // a refused read read anyway throws, never gives a value
    }

private:
    FieldRead() = default;
    std::optional<vb::Variant> m_value;
};
// As GetCode, with a refused read told apart from a missing row (Default).
FieldRead ReadCode(qint16 tabNr, qint32 recid, const vb::Variant &defaultValue = vb::Variant(),
                   SilentFlag silent = false);
// Field, separator, BEZEICH of the row; Default for recid <= 0 or no row,
// Empty when the open fails.
vb::Variant GetCodeBezeich(qint16 tabNr, qint32 recid, const vb::Variant &defaultValue = vb::Variant(),
                           const QString &separator = QStringLiteral("\t"), const QString &field = QStringLiteral("CODE"));
// The field of the records in the "|" list, joined by separator in the order
// the rows come; Default when the result is empty and a default was given.
vb::Variant GetFieldValueList(const vb::Variant &table, const QString &field, const QString &recidList,
                              const vb::Variant &defaultValue = vb::Variant(), const QString &separator = QStringLiteral(","));

// ---- Counts and existence ----

// A count of rows. A count the database refused (the statement failed, or
// its rows could not all be read) has no value, never 0: its error is kept,
// and told unless silent.
class [[nodiscard]] RowCount {
public:
    // A count the database refused.
    RowCount() = default;
    RowCount(qint32 rows) : m_rows(rows) {}
    bool known() const { return m_rows.has_value(); }
    // The count; only when known(): its rows are not given otherwise, so a
    // caller cannot take a refused count for 0 without looking.
    qint32 value() const
    {
        Q_ASSERT(known());
        return m_rows.value();  // a refused count read anyway throws, never gives a number
    }
    // Equal counts: both refused, or both known and the same (a number
    // compares as a known count).
    bool operator==(const RowCount &) const = default;

private:
    std::optional<qint32> m_rows;
};

// How many counts the database refused in this process: a caller that only
// sees a text composed from counts (a plan text's links) compares it before
// and after to know that one was refused.
quint64 RefusedCounts();

// Rows of the table that satisfy the filter: a WHERE text (the prefix goes in
// front when it names neither the prefix nor the logical name) or nothing.
RowCount CountRecords(qint16 tabNr, const vb::Variant &filter = vb::Variant(), SilentFlag silent = false);
// The same with the condition of a definition; with tabNr 0 the definition's
// own statement is counted (CountDefinition).
RowCount CountRecords(qint16 tabNr, SQLDefinition &filter, SilentFlag silent = false);
RowCount CountDefinition(SQLDefinition &definition, const QString &countExpression = QString(),
                         SilentFlag silent = false);
// True when a row satisfies the filter (as CountRecords). A filter that is
// neither a text nor Empty shows message 4 and tests without a condition.
bool RecordExists(qint16 tabNr, const vb::Variant &filter = vb::Variant(), const QString &selectList = QString(),
                  SilentFlag silent = false);
bool RecordExists(qint16 tabNr, SQLDefinition &filter, const QString &selectList = QString(),
                  SilentFlag silent = false);
// Whether "SELECT * FROM" the table (a number or a name) opens.
bool CanOpenTable(const vb::Variant &table, SilentFlag silent = false);

// ---- Changes ----

// Deletes by RECID (a number) or by a condition text. An empty condition is
// refused by the statement builder: False, nothing runs.
bool DeleteRecord(qint16 tabNr, const vb::Variant &recidOrCondition, SilentFlag silent = false);
// Sets the pairs of fieldValues (name at even, value at odd positions) in the
// row of a RECID, the rows of a "|" list or the rows of a condition text.
vb::Variant UpdateRecord(qint16 tabNr, const vb::Variant &recidOrCondition, const QList<vb::Variant> &fieldValues);
// Runs the definition's statement; 0 when it fails, else recid when not 0,
// else the key of the new row.
qint32 ExecDefinition(SQLDefinition &definition, qint32 recid, SilentFlag silent = false);

// ---- Further record helpers ----

// As GetFieldValueList, each value formatted "000000|" without separator (a
// RecIdList); Default when the result is empty and a default was given.
vb::Variant GetFieldRecIdList(const vb::Variant &table, const QString &field, const QString &recidList,
                              const vb::Variant &defaultValue = vb::Variant());
// INSERT of the pairs; -1 when it fails, else the key of the new row.
qint32 InsertRecord(qint16 tabNr, const QList<vb::Variant> &fieldValues);
// DELETE of the rows whose field (the prefix put in front unless it begins
// with it; the caller's name is changed) is in the "|" list.
bool DeleteWhereIn(qint16 tabNr, QString &field, const QString &list, SilentFlag silent = false);
// On Oracle the table's sequence is made first; then the definition runs.
bool ExecWithSequence(qint16 tabNr, qint32 start, SQLDefinition &definition, SilentFlag silent = false);
// Adds delta to the numeric field of the row; True at once for recid <= 0.
bool IncrementField(qint16 tabNr, const QString &field, qint32 recid, double delta);
// RECID of the one row whose CODE (or field) equals the trimmed value; 0 when
// not exactly one row. The value is quoted so that every character stands
// for itself.
qint32 GetRecidByCode(qint16 tabNr, const vb::Variant &code);
qint32 GetRecidByField(qint16 tabNr, const vb::Variant &value, const QString &field = QStringLiteral("BEZEICH"));
// The field of the one row whose keyField equals the trimmed code, with an
// extra condition joined by AND; 0 when not exactly one row or the code is
// Null; Empty when an argument is missing or the read fails.
vb::Variant GetFieldByCode(qint16 tabNr, const vb::Variant &code, const QString &field,
                           const QString &keyField = QStringLiteral("CODE"), const vb::Variant &unused = vb::Variant(),
                           const QString &extraCondition = QString());
// The select field of the one row whose key field matches the value (numbers
// and dates equal, texts LIKE the trimmed text, every character for itself);
// 0 without exactly one row or for Null; Empty for other kinds of value.
vb::Variant GetFieldByValue(qint16 tabNr, const QString &selectField, const QString &keyField,
                            const vb::Variant &value, const vb::Variant &unused = vb::Variant(),
                            const QString &extraCondition = QString());

struct RecordSelection {
    bool Found = false;
    RecordsetPtr Records;
    qint32 Count = -1;  // -1: nothing opened
};
// "SELECT *" of the rows whose RECID is in the "|" list (a text) or equals
// the number; the recordset stays open on its first row.
RecordSelection OpenRecordsByIds(qint16 tabNr, const vb::Variant &ids);
// The fields of the row (the prefix put into the caller's names where
// missing): empty texts for recid <= 0, Empty elements without a row.
QList<vb::Variant> GetFieldValues(qint16 tabNr, qint32 recid, SilentFlag silent, QStringList &fields);
// -1 (True) when the table's RECID does not come from the server; else the
// highest RECID, 0 without rows or on failure.
qint32 GetMaxRecid(qint16 tabNr);
// Tables 5 and 7: the highest SORTORDER plus 1 (1 for an empty table); 0 otherwise.
qint32 GetNextSortOrder(qint16 tabNr);
// The value in the format "0.00" with the locale's decimal sign; the text
// "0,00" for Null or a value that is no number, whatever the locale.
QString FormatAmount(const vb::Variant &value);
// Item n of group groupNr of the entry's language columns: the table whose
// logical name stands before its "."; 0 otherwise.
qint16 FindTabByLanguageColumn(qint16 tabNr, int groupNr, int n);
// Group groupNr of the entry's language columns with full column names.
QString GetLanguageColumns(qint16 tabNr, int groupNr, std::optional<qint16> otherTabNr = std::nullopt);
// A copy of the row as a new row; its RECID, 0 when the row is missing or a step fails.
qint32 CopyRecord(qint16 tabNr, qint32 recid);
// Sets the pairs in the one row through an updatable recordset; Empty when
// nothing was done.
vb::Variant UpdateFieldsByRecid(qint16 tabNr, qint32 recid, const QList<vb::Variant> &fieldValues);

// ---- Dates ----

// The server's date and time (SQL Anywhere), else the local one; whole seconds.
vb::Variant GetServerDatum();
// Date part (Short Date) and time part (Long or Short Time) of the text's
// date in the locale's formats, trimmed; "" for a blank text.
QString FormatDateTimeText(const QString &text, bool withDate = true, bool withTime = true, bool longTime = false);

}  // namespace DBTOOLS

namespace VBTools {

// The values (trimmed, non-Null) of prefix + field of the records named in the
// list, joined by CR in the order of the result. A non-empty separator of the
// list is read as "|". "" for a blank list or a failed read.
QString GetTextsByRecIDs(qint16 tabNr, const vb::Variant &recidList, const QString &fieldName,
                         const QString &separator = QString());
// The same, one statement per record in the order of the list; a missing
// record or a Null value adds nothing.
QString GetFieldTextsByRecIDs(qint16 tabNr, const vb::Variant &recidList, const QString &fieldName,
                              const QString &separator = QString());

}  // namespace VBTools
