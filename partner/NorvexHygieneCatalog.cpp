// Catalogue entries of the partner database: look-up by code or
// designation, creation of missing entries, codes already in use.

#include "data/DBTOOLS.h"
#include "data/DBTOOLSExec.h"
#include "data/DBTOOLSRegistry.h"
#include "partner/NorvexHygiene.h"
#include "partner/NorvexHygieneShared.h"
#include "platform/vb/Dates.h"
#include "platform/vb/Strings.h"
#include "util/LanguageBas.h"

namespace NorvexHygiene {

namespace {

using namespace detail;

// Diagnoses and OPS codes are found by code and version and never created.
bool isVersioned(qint32 table)
{
    return table == 6 || table == 12;
}

// Stations, departments and theatres belong to a client.
bool isClientTable(qint32 table)
{
    return table == 2 || table == 15 || table == 16;
}

}  // namespace

// The result has three outcomes: a record id for exactly one match, 0 for an unusable or ambiguous
// request, and refused when the database could not read or create. Callers must test refused()
// before they take the id. A search in an unversioned table can itself insert a row, so callers
// that may fail later should hold a transaction.
CatalogEntry FindCatalogEntry(qint32 table, const QString &code, const QString &designation, qint32 codeKind,
                        qint32 client, qint16 version)
{
    PartnerRegistry partner;
    // An unversioned table needs both texts, because a missing entry is created from them. A
    // diagnosis code without designation passes, a station code without one gives 0.
    if (code.isEmpty() || (designation.isEmpty() && !isVersioned(table)))
        return 0;
    const qint16 nr = qint16(table);
    const QString prefix = DBTOOLS::GetTabPrefix(nr);
    SQLDefinition q = serverBuilder();
    q.SQLSelect(prefix + QStringLiteral("RECID"));
    q.SQLFrom(nr);
    if (isClientTable(table)) {
        const qint32 clinic = GetKlinikNummer(client);
        // Without a clinic the entry would belong to nobody, so it is neither searched nor
        // created.
        if (clinic == 0)
            return 0;
        q.SQLWhere(QStringLiteral("(%1KLINIK = %2 AND %1BEZEICH LIKE %3)").arg(prefix).arg(clinic).arg(literal(designation)));
    } else if (isVersioned(table)) {
        q.SQLWhere(prefix + QStringLiteral("CODE LIKE ") + literal(code) + QStringLiteral(" AND ") + prefix +
                   QStringLiteral("VERSION = ") + literal(GetVersionText(nr, version)));
    } else {
        // Cut to the same 100 characters that CreateCatalogEntry stores, so a longer name finds
        // the entry made from it.
        q.SQLWhere(prefix + QStringLiteral("BEZEICH LIKE ") + literal(vb::Trim(designation).left(100)));
    }
    if (!isVersioned(table))
        q.SQLWhereOr(prefix + GetCodeColumn(codeKind) + QStringLiteral(" LIKE ") + literal(code));

    DBTOOLS::RecordsetPtr rs;
    if (!openSnapshot(rs, q))
        return CatalogEntry::refusedRead();
    qint32 recid = 0;
    int found = 0;
    // Runs through the whole result because the count matters; recid ends up as the last row and
    // is valid for a single match.
    for (; !rs->eof(); rs->moveNext()) {
        recid = rs->value(0).toLong();
        ++found;
    }
    rs->close();
    if (found == 0 && !isVersioned(table)) {
        // An entry that could not be made was told; it is no "none found".
        recid = CreateCatalogEntry(table, GetCodeColumn(codeKind), code, designation, client);
        if (recid == 0)
            return CatalogEntry::refusedRead();
    }
    // Several matches are not decided by chance. If the code fits entry 12 and the designation
    // entry 31, found is 2 and the result is 0.
    return found >= 2 ? 0 : recid;
}

// Fills four code columns from one code. Returns the new record id, or 0 on failure, which
// FindCatalogEntry passes on as refused.
qint32 CreateCatalogEntry(qint32 table, const QString &codeColumn, const QString &code, const QString &designation,
                          qint32 client)
{
    PartnerRegistry partner;
    const qint16 nr = qint16(table);
    const QString upper = vb::UCase(code);
    SQLDefinition q = serverBuilder();
    q.SQLInsert(vb::Variant(nr));
    q.SQLSet(QStringLiteral("CHANGED"), vb::Variant::date(vb::Now()));
    q.SQLSet(QStringLiteral("IMPORTLINK"), 0);
    q.SQLSet(QStringLiteral("SORTORDER"), 0);
    q.SQLSet(codeColumn, upper);
    const QString name = vb::Trim(designation);
    q.SQLSet(QStringLiteral("BEZEICH"), isVersioned(table) ? name : name.left(100));
    q.SQLSet(QStringLiteral("GRUPPE"), 0);
    // The caller's column gets the code unchecked; the others take it if it is free there and a
    // marked form if not. For code A1 in IMPORT, with A1 already used in CODE, the entry gets
    // IMPORT A1, CODE IM-A1, EXPORT A1 and KL A1.
    for (const char *column : {"CODE", "IMPORT", "EXPORT", "KL"}) {
        const QString other = QString::fromLatin1(column);
        if (other.compare(codeColumn, Qt::CaseInsensitive) == 0)
            continue;
        const CodeUse use = CodeInUse(nr, other, code);
        // A refused look-up was told; the entry is not made on a guess.
        if (use == CodeUse::Refused)
            return 0;
        q.SQLSet(other, use == CodeUse::InUse ? QStringLiteral("IM-") + upper : upper);
    }
    if (isClientTable(table))
        q.SQLSet(QStringLiteral("KLINIK"), GetKlinikNummer(client));
    else if (table == 7)
        q.SQLSet(QStringLiteral("TYP"), 4);
    else if (table == 6)
        q.SQLSet(QStringLiteral("DIAGNOSE"), 1);
    else if (table == 13) {
        q.SQLSet(QStringLiteral("OP"), 1);
        q.SQLSet(QStringLiteral("MEDIZIN"), 1);
        q.SQLSet(QStringLiteral("TECH"), 0);
    }
    if (!run(q, false)) {
        LanguageBas::ShowMsg(2372);
        return 0;
    }
    // Asks for the last id directly after the insert; another insert in between could change the
    // answer.
    return DBTOOLS::GetLastRecid(0, nr);
}

// The column may be given with or without the table prefix. The recid names an entry that does not
// count as a user, so an entry can be checked against its own code.
CodeUse CodeInUse(qint16 table, const QString &codeColumn, const QString &code, const vb::Variant &recid)
{
    PartnerRegistry partner;
    const QString prefix = DBTOOLS::GetTabPrefix(table);
    const QString column =
        codeColumn.startsWith(prefix, Qt::CaseInsensitive) ? codeColumn : prefix + codeColumn;
    SQLDefinition q = serverBuilder();
    q.SQL(QStringLiteral("SELECT ") + prefix + QStringLiteral("RECID FROM ") + DBTOOLS::GetTabName(table) +
          QStringLiteral(" WHERE ") + column + QStringLiteral(" = ") + literal(code));
    DBTOOLS::RecordsetPtr rs;
    // Kept apart from Free, so that a failed read does not let a code through that may already
    // exist.
    if (!openSnapshot(rs, q))
        return CodeUse::Refused;
    const bool used = !rs->eof() && rs->value(0).toLong() != recid.toLong();
    rs->close();
    return used ? CodeUse::InUse : CodeUse::Free;
}

}  // namespace NorvexHygiene
