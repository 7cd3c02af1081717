// The print dispatcher of the print dialog and the catalogue lists.

#include "printing/StammDru.h"

#include <utility>

#include "data/DBTOOLSExec.h"
#include "data/DBTOOLSMarkers.h"
#include "data/DBTOOLSRecords.h"
#include "data/DBTOOLSRegistry.h"
#include "data/SQLDefinition.h"
#include "framework/EditConversions.h"
#include "framework/HandOver.h"
#include "framework/MeravoBAS.h"
#include "framework/PlanListFields.h"
#include "framework/PlanPrinter.h"
#include "platform/ui/EntryControls.h"
#include "platform/ui/MessageService.h"
#include "printing/DesExport.h"
#include "printing/HygienePrinting.h"
#include "printing/PRNTOOLS.h"
#include "printing/PlanRows.h"
#include "util/LanguageBas.h"
#include "util/VBToolsForms.h"
#include "util/VBToolsGlobals.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

namespace {

void info(const char *text)
{
    ui::MessageService::instance().show(QString::fromUtf8(text), LanguageBas::ProgramTitle(), ui::Information);
}

const char *const NoEntries = "Es existieren keine Einträge, die zu Ihren Einschränkungen passen.";

// NULL and empty values become an empty string. Pass false for lineMarker where the tilde is not
// yet a line break: in a value that is still to be looked up, or where "~~~" stands for an
// apostrophe, which would otherwise turn into three carriage returns.
QString textOf(const db::Recordset &rs, const QString &column, bool lineMarker = true)
{
    const vb::Variant &v = rs.value(column);
    QString t = v.isNull() || v.isEmpty() ? QString() : v.toString();
    if (lineMarker)
        t.replace(QLatin1Char('~'), QLatin1Char('\r'));
    return t;
}

// What one list run has looked up: a group that many records share is read once.
struct CatalogueLookups {
    QHash<qint32, std::pair<QString, QString>> groups;  // code and name by record number
};

// The fields of one catalogue record.
void defineCatalogueFields(qint16 dbid, const db::Recordset &rs, int running, CatalogueLookups &lookups)
{
    using PRNTOOLS::DefineField;
    const QString p = DBTOOLS::GetTabPrefix(dbid);
    // Catalogues 19 and 200 define both fields themselves in the switch below, 200 with its code
    // left unconverted.
    if (dbid != 19 && dbid != 200) {
        DefineField(QStringLiteral("Code"), textOf(rs, p + QStringLiteral("CODE")));
        DefineField(QStringLiteral("Bezeichnung"), textOf(rs, p + QStringLiteral("BEZEICH")));
    }
    switch (dbid) {
    case 15: {
        // Replaces the value set before the switch, so that a leading "ZZ" does not print. It has
        // to come after that general definition.
        DefineField(QStringLiteral("Bezeichnung"), StammDru::ElimZZ(textOf(rs, QStringLiteral("BA_BEZEICH"))));
        DefineField(QStringLiteral("StationsPersonal"), textOf(rs, QStringLiteral("BA_PERSONAL")));
        DefineField(QStringLiteral("StationsPersonal2"), textOf(rs, QStringLiteral("BA_PERSONAL2")));
        const char *names[4] = {"Hautschutz", "Hautreinigung", "Hautpflege", "Desinfektionsmittel"};
        // Index 0 to 3 picks BA_HAEUFIGKEIT0 to BA_HAEUFIGKEIT3, in the order of the names. The
        // stored list is read with its tildes and only the text found for it has them turned into
        // line breaks.
        for (int i = 0; i < 4; ++i)
            DefineField(QLatin1String(names[i]),
                        StammDru::GetMultiListWannText(textOf(rs, QStringLiteral("BA_HAEUFIGKEIT%1").arg(i), false), 14,
                                                       QStringLiteral("BEZEICH"))
                            .replace(QLatin1Char('~'), QLatin1Char('\r')));
        DefineField(QStringLiteral("Typ"), rs.value(QStringLiteral("BA_TYP")), PRNTOOLS::PrintTypeNumber);
        {
            // The shipped list shows each entry's kind in a column of its own.
            static const char *const kinds[4] = {"Merkblatt", "Bereich", "Pflegestandard", "Aufbereitung"};
            const qint32 kind = rs.value(QStringLiteral("BA_TYP")).toLong();
            // The number indexes the table directly: 2 prints "Pflegestandard". A number outside 0
            // to 3 prints an empty column instead of reading past the table.
            DefineField(QStringLiteral("Stationsart"), kind >= 0 && kind < 4 ? QString::fromLatin1(kinds[kind]) : QString());
        }
        break;
    }
    case 19:
        DefineField(QStringLiteral("Code"), textOf(rs, QStringLiteral("STD_CODE")));
        DefineField(QStringLiteral("Bezeichnung"), textOf(rs, QStringLiteral("STD_BEZEICH")));
        DefineField(QStringLiteral("StandardText"), textOf(rs, QStringLiteral("STD_TEXT")));
        // The stored "~~~" becomes an apostrophe before the conversion to rich text, which is why
        // the raw text is fetched here and not the one with line breaks.
        DefineField(QStringLiteral("StandardTextRTF"),
                    Edit::TextToRTF(textOf(rs, QStringLiteral("STD_RTFTEXT"), false).replace(QStringLiteral("~~~"), QStringLiteral("'"))),
                    PRNTOOLS::PrintTypeRTF);
        break;
    case 200:
        DefineField(QStringLiteral("Code"), textOf(rs, QStringLiteral("SYM_CODE"), false));
        DefineField(QStringLiteral("Bezeichnung"), textOf(rs, QStringLiteral("SYM_BEZEICH")));
        DefineField(QStringLiteral("Symbol"), MeravoBAS::GetSymbolDateiname(textOf(rs, QStringLiteral("SYM_CODE"), false)),
                    PRNTOOLS::PrintTypeDrawing);
        DefineField(QStringLiteral("Zähler"), running, PRNTOOLS::PrintTypeNumber);
        break;
    case 201: {
        const QString symbol = PlanRows::symbolCode(rs.value(QStringLiteral("CHE_SYMBOL")).toLong());
        DefineField(QStringLiteral("SymbolCode"), symbol);
        DefineField(QStringLiteral("Symbol"), symbol.isEmpty() ? QString() : MeravoBAS::GetSymbolDateiname(symbol),
                    PRNTOOLS::PrintTypeDrawing);
        QString groupCode, groupName;
        const qint32 group = rs.value(QStringLiteral("CHE_GRUPPE")).toLong();
        // Group number 0 means no look-up; both group fields are then defined empty, so that they
        // do not keep the values of the record before.
        if (group != 0) {
            auto known = lookups.groups.constFind(group);
            if (known == lookups.groups.cend()) {
                SQLDefinition sql;
                sql.SQLSelect(QStringLiteral("GRP_CODE, GRP_BEZEICH"));
                sql.SQLFrom(10);
                // The second condition limits the match to groups that belong to catalogue 201,
                // even if the record number exists for another catalogue.
                sql.SQLWhere(QStringLiteral("GRP_RECID = %1 AND GRP_GRUPPE = 201").arg(group));
                DBTOOLS::RecordsetPtr g;
                std::pair<QString, QString> found;
                // A group that could not be looked up is no group without a
                // name: told, and the print is dropped.
                if (!DBTOOLS::OpenRS(g, sql.SQL(), db::dbOpenSnapshot, 0, true) || !g)
                    StammDru::noteFailedLookup(false);
                else if (!g->eof())
                    found = {textOf(*g, QStringLiteral("GRP_CODE"), false), textOf(*g, QStringLiteral("GRP_BEZEICH"))};
                // Stored whatever came out: a missing or unreadable group goes in as two empty
                // texts, so later records with the same group do not ask the database again. The
                // failure itself is kept by noteFailedLookup and drops the print at the end.
                known = lookups.groups.insert(group, found);
            }
            groupCode = known->first;
            groupName = known->second;
        }
        DefineField(QStringLiteral("GruppenBezeichnung"), groupName);
        DefineField(QStringLiteral("GruppenCode"), groupCode);
        break;
    }
    case 202: {
        DefineField(QStringLiteral("Wirkstoff"), textOf(rs, QStringLiteral("DES_WIRKSTOFF")));
        const vb::Variant einwirk = rs.value(QStringLiteral("DES_EINWIRK"));
        const QString code = einwirk.isNull() ? QString() : einwirk.toString();
        // Both names carry the concentration's record number.
        DefineField(QStringLiteral("KonzEinwCode"), code);
        DefineField(QStringLiteral("KonzEinwirkCode"), code);
        QString konz;
        if (einwirk.toLong() != 0) {
            const vb::Variant v = DBTOOLS::GetCodeBezeich(16, einwirk.toLong(), QString(), QStringLiteral("\t"));
            // Takes what follows the first tab. A returned "K1", tab, "0,5 %" gives "0,5 %"; a
            // text without a tab gives an empty name.
            konz = v.toString().section(QLatin1Char('\t'), 1);
            konz.replace(QLatin1Char('~'), QLatin1Char('\r'));
        }
        DefineField(QStringLiteral("KonzEinwBezeichnung"), konz);
        DefineField(QStringLiteral("Kurzprofil"), textOf(rs, QStringLiteral("DES_KURZPROFIL")));
        // The order is the column order: the first name takes DES_TEXT1, the last DES_TEXT14.
        // Inserting a name shifts those after it to other columns.
        const char *names[14] = {"Hersteller", "Anwendungsgebiet", "PraeperateKurzProfil", "Zusammensetzung",
                                 "Anwendungsmethode", "MikrobiologischesWirkspektrum", "Listung",
                                 "Dosiergeraetetauglichkeit", "Materialvertraeglichkeit", "Toxikologie", "Gebindegroesse",
                                 "HerstellerHinweise", "BesondereHinweise", "Erfahrungen"};
        for (int i = 0; i < 14; ++i)
            DefineField(QLatin1String(names[i]), textOf(rs, QStringLiteral("DES_TEXT%1").arg(i + 1)));
        DefineField(QStringLiteral("Info"), QString());
        break;
    }
    default:
        break;
    }
}

}  // namespace

// Drops one leading "ZZ" in either case: "zzNord" becomes "Nord". Text shorter than two characters
// comes back unchanged.
QString StammDru::ElimZZ(const QString &text)
{
    return text.left(2).compare(QLatin1String("ZZ"), Qt::CaseInsensitive) == 0 ? text.mid(2) : text;
}

// Sets up what the print paths share, then branches on m_mode: 2 and 6 hand over to the planning
// data, 0 to the plan print, and other modes print the catalogue dbid from this method. The
// catalogue path builds its query, may divert to the file export, and only then starts a print,
// which it must either end or have discarded.
void StammDru::Printstamm(qint16 dbid)
{
    // The destructor runs on each way out, so the many early returns below need no wait-cursor
    // call of their own.
    struct CursorOff {
        ~CursorOff() { VBTools::WaitCursorOff(); }
    } cursorOff;
    // An empty box or one without a number reads as 0 and is set to page 1, visibly in the dialog.
    if (SeiteFP->text().toInt() == 0)
        SeiteFP->setText(QStringLiteral("1"));
    qint32 page = SeiteFP->text().toInt();
    if (dbid <= 0)
        return;
    PRNTOOLS::SetDBID(dbid);
    PRNTOOLS::DefineVariableStart();
    HygienePrinting::DefineCommonValues(false, 0);
    // The number of records is not known yet, so 1 goes in; the catalogue list sets the counted
    // value once its rows are known.
    HygienePrinting::DefineCommonValues(true, 1);
    const QString layout = FormularList->currentRow() >= 0 && FormularList->currentItem() ? FormularList->currentItem()->text() : QString();
    PRNTOOLS::SetFormularName(layout);
    if (m_mode == 2 || m_mode == 6) {
        framework::PlanPrinter::instance().PrintPlanDat(this, layout, page);
        return;
    }
    if (m_mode == 0) {
        QString areas = VBTools::GetSelectedItemData(BereichList, 1000);
        const QString groups = VBTools::GetSelectedItemData(Gruplist, 1000);
        // No area selected means the areas of the whole list. Groups get no such filling and are
        // passed on empty. The message follows only when the area list itself yields nothing.
        if (areas.isEmpty())
            areas = MeravoBAS::GetListeItemDataAlle(BereichList, 1000);
        if (areas.isEmpty()) {
            info(NoEntries);
            return;
        }
        QString exportPath, exportKind, forcedKind;
        bool countingPass = MakeContentDirChk->isChecked(), contents = MakeContentDirChk->isChecked();
        framework::PlanPrinter::instance().PrintPlan(this, layout, page, areas, groups, StationSW->isChecked(),
                                                     GruppenSW->isChecked(), NoZTCHK->isChecked(),
                                                     StationNewSZ->isChecked(), GruppeNewSZ->isChecked(),
                                                     framework::HandOver().IstPflegeStandard, exportPath, exportKind,
                                                     false, forcedKind, countingPass, contents);
        return;
    }

    // Catalogue list.
    HygienePrinting::DefineSchemaForDBID(dbid);
    const QString prefix = DBTOOLS::GetTabPrefix(dbid);
    SQLDefinition sql;
    sql.SQLSelect(QStringLiteral("*"));
    sql.SQLFrom(dbid);
    const QString sortCaption = Bezeich->text();
    const QString sortOrder = SortOrderList->currentText();
    // The range is applied to the column that the list is sorted by, with the name as the default.
    // Whether its ends count as numbers is decided separately, by the caption "Gruppe".
    QString column = prefix + QStringLiteral("BEZEICH");
    if (sortOrder == QLatin1String("Code"))
        column = prefix + QStringLiteral("CODE");
    else if (sortOrder == QLatin1String("Gruppe"))
        column = prefix + QStringLiteral("GRUPPE");
    QString range;
    if (All->isChecked()) {
        range = QStringLiteral("Komplett");
    } else if (!Von->text().isEmpty() || !Bis->text().isEmpty()) {
        const bool numeric = sortCaption == QLatin1String("Gruppe");
        // Caption and condition are built side by side. Von "5" and an empty Bis with caption
        // "Gruppe" give "von 5 bis Ende" and a range from 5 to 99999; with another caption the
        // same input gives a single >= condition and the box stays empty.
        range = QStringLiteral("von ");
        if (!Von->text().isEmpty())
            range += Von->text() + QStringLiteral(" bis ");
        else {
            range += QStringLiteral("Anfang bis ");
            if (numeric)
                Von->setText(QStringLiteral("0"));
        }
        if (!Bis->text().isEmpty())
            range += Bis->text();
        else {
            range += QStringLiteral("Ende");
            if (numeric)
                Bis->setText(QStringLiteral("99999"));
        }
        // The boxes' texts are values, never statement text; an open end is
        // a one-sided condition.
        if (numeric) {
            // The first arg fills both places of %1 with the column, the next two fill the bounds.
            sql.SQLWhere(QStringLiteral("%1 >= %2 AND %1 <= %3").arg(column).arg(RangeBoxNumber(Von->text())).arg(RangeBoxNumber(Bis->text())));
        } else {
            if (!Von->text().isEmpty())
                sql.SQLWhere(column + QStringLiteral(" >= ") + DBTOOLS::SQLString(Von->text(), false, false, true));
            if (!Bis->text().isEmpty())
                sql.SQLWhere(column + QStringLiteral(" <= ") + DBTOOLS::SQLString(Bis->text(), false, false, true));
        }
    } else {
        range = QStringLiteral("von ") + Von->text() + QStringLiteral(" bis ") + Bis->text();
    }
    QString sortVariable, sortField;
    // Keeps two names for one choice: sortVariable is the wording for the layout, sortField the
    // column ending, which is also handed to the layout per record. Without a sort order both stay
    // empty and the query gets no ORDER BY.
    if (!sortOrder.isEmpty()) {
        if (sortOrder == QLatin1String("Code")) {
            sortVariable = QStringLiteral("Code");
            sortField = QStringLiteral("CODE");
        } else if (sortOrder == QLatin1String("Gruppe")) {
            sortVariable = QStringLiteral("Gruppen");
            sortField = QStringLiteral("GRUPPE");
        } else {
            sortVariable = QStringLiteral("Bezeichnung");
            sortField = QStringLiteral("BEZEICH");
        }
        sql.SQLOrder(prefix + sortField);
    }
    DBTOOLS::RecordsetPtr rs;
    if (!DBTOOLS::OpenRS(rs, sql.SQL(), db::dbOpenSnapshot) || !rs)
        return;
    if (rs->eof()) {
        info(NoEntries);
        return;
    }
    // Stands before PrintStart on purpose of order: the export uses the same range and sorting but
    // leaves no print open.
    if (dbid == 202 && InDatei->isChecked()) {
        // The export reports its own outcome; a cancelled folder choice shows nothing.
        DesExport::Write(*rs, this);
        return;
    }
    bool withBox = true, quiet = false;
    qint16 config = 0;
    if (!PRNTOOLS::PrintStart(this, withBox, true, quiet, config)) {
        info("Es traten Fehler auf.");
        return;
    }
    PRNTOOLS::CheckCopies();
    // Kept as one lambda because the same values are set before the first page and again whenever
    // PrintLine calls back. It captures by reference, so it must not outlive this method.
    auto pageVariables = [&] {
        if (dbid == 15)
            PRNTOOLS::DefineVariable(QStringLiteral("Stationsart"),
                                     framework::HandOver().IstHygieneplan ? QStringLiteral("Bereich") : QStringLiteral("Merkblatt"));
        PRNTOOLS::DefineVariable(QStringLiteral("Sortierung"), sortVariable);
        PRNTOOLS::DefineVariable(140, range);
    };
    pageVariables();
    PRNTOOLS::SetPageNumber(page);
    PRNTOOLS::Print();
    qint32 count = 0;
    // On failure the print is already discarded, so this returns without PrintEnd. On success the
    // recordset stands on its first row again.
    if (!countRowsOrDrop(*rs, count))
        return;
    HygienePrinting::DefineCommonValues(true, count);
    int counter = 1;
    CatalogueLookups lookups;
    for (int n = 1; !rs->eof(); ++n) {
        // Fields must be defined before PrintLine, which prints what is defined at that moment;
        // moveNext comes last, so a break leaves the recordset on the row that failed.
        defineCatalogueFields(dbid, *rs, n, lookups);
        PRNTOOLS::DefineField(QStringLiteral("Sortierung"), sortField);
        PRNTOOLS::LinePages at;
        const qint32 r = PRNTOOLS::PrintLine([&](qint32) { pageVariables(); }, &at);
        // A cancel or an engine error ends the list; the print is still ended.
        if (PRNTOOLS::PrintStopped() || r < 0)
            break;
        page = at.last;
        qint16 boxPage = qint16(page);
        bool printerOnly = false;
        // Record 5 of 20 gives 0.25; qMax guards the division against a count of 0.
        double share = double(counter) / qMax(1, count);
        PRNTOOLS::SetBoxText(PRNTOOLS::GetPrinterBoxText(boxPage, printerOnly), share);
        ++counter;
        rs->moveNext();
    }
    // The list could not be read to its end: said, not printed as whole.
    if (!dropFailedWalk(*rs))
        PRNTOOLS::PrintEnd(this);
}

namespace {
// A look-up of the print under way failed (noteFailedLookup).
bool lookupFailed = false;
// Unlike the flag above, this count is not reset when a new print begins. A caller can compare it
// before and after its own work to see whether a look-up failed in between.
quint64 failedLookups = 0;
}  // namespace

// Counts each failure but shows the database error at most once per print: the flag is set by the
// exchange in either case, and the message follows only if it was clear before and the caller has
// not told the user already. A second failure raises the count and stays silent.
void StammDru::noteFailedLookup(bool told)
{
    ++failedLookups;
    if (!std::exchange(lookupFailed, true) && !told)
        DBTOOLS::ShowDBErrors();
}

quint64 StammDru::FailedLookups()
{
    return failedLookups;
}

// Begins a new run: a bad link in a plan record is reported again, and the next failed look-up
// shows its error again.
void StammDru::ClearReportedLinks()
{
    m_reportedLinks.clear();
    lookupFailed = false;
}

// Goes to the last row before asking for the count, since a snapshot counts the rows visited so
// far, and then back to the first. Callers test for an empty recordset beforehand. False means the
// print is discarded and the error shown; the caller just returns.
bool StammDru::countRowsOrDrop(db::Recordset &rs, qint32 &count)
{
    count = 0;
    // Clears a failure left over from earlier work, which would otherwise make dropFailedWalk
    // discard this print.
    lookupFailed = false;
    if (!rs.moveLast()) {
        PRNTOOLS::PrintDiscard();
        DBTOOLS::ShowDBErrors();
        return false;
    }
    count = rs.recordCount();
    if (!rs.moveFirst()) {
        PRNTOOLS::PrintDiscard();
        DBTOOLS::ShowDBErrors();
        return false;
    }
    return true;
}

// Called after the walk to decide how the print closes. True means it has been discarded and
// PrintEnd must be skipped; false means the rows and their look-ups were read without a noted
// failure.
bool StammDru::dropFailedWalk(const db::Recordset &rs)
{
    // Read and cleared before the first return, so that a failed walk does not leave the flag set
    // for the next print.
    const bool lookup = std::exchange(lookupFailed, false);
    if (rs.walkFailed()) {
        PRNTOOLS::PrintDiscard();
        DBTOOLS::ShowDBErrors();
        return true;
    }
    if (!lookup)
        return false;
    // Told when the look-up failed.
    PRNTOOLS::PrintDiscard();
    return true;
}
