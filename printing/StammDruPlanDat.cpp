// Planning data: every plan line once with the list of its areas (mode 2),
// or the skin-protection plan lines (mode 6).

#include "printing/StammDru.h"

#include "platform/vb/Strings.h"

#include "data/DBTOOLSExec.h"
#include "data/DBTOOLSRecords.h"
#include "data/DBTOOLSRegistry.h"
#include "data/SQLDefinition.h"
#include "framework/EditConversions.h"
#include "framework/MeravoBAS.h"
#include "platform/ui/MessageService.h"
#include "printing/HygienePrinting.h"
#include "printing/PRNTOOLS.h"
#include "printing/PlanRows.h"
#include "util/LanguageBas.h"
#include "util/VBToolsForms.h"
#include "util/VBToolsGlobals.h"
#include "util/VBToolsIni.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

namespace {

using PRNTOOLS::DefineField;
using PRNTOOLS::DefineVariable;
using namespace PlanRows;

// Joins the object's own name and, after a carriage return, the names found in table 201 for the
// record numbers in PLA_OBJEKTEXT. The tilde conversion runs last, over both parts together. The
// result fills "Was" in plan mode and "Objekte" in skin mode, so a change here shows in both kinds
// of layout.
QString objectsText(const db::Recordset &rs)
{
    return tildeToCr(textOf(rs, "CHE_BEZEICH") + QLatin1Char('\r') +
                     VBTools::GetTextsByRecIDs(201, vb::Variant(textOf(rs, "PLA_OBJEKTEXT")), QStringLiteral("BEZEICH")));
}

}  // namespace

// Builds one query from the ticked plan kinds and the range boxes, opens it as a snapshot, starts
// the print, counts the rows and then walks them, defining the fields of one row and printing it
// before moving on. The order matters: fields before PrintStart, the count before the walk, and
// after the walk either PrintEnd or a discarded print, not both.
void StammDru::PrintPlanDat()
{
    using namespace PRNTOOLS;
    // The order is relied on below: places 0 to 3 go with the four validity columns in terms,
    // places 4 to 6 with kindNumbers. A box added in the middle would make the others filter by
    // the wrong column.
    const QList<QCheckBox *> kinds = {HYGchk, PROchk, AUSchk, DESchk, Ablaufplanung, Pflegestandard, AufbereitungChk};
    bool any = false;
    for (QCheckBox *box : kinds)
        any = any || box->isChecked();
    // With at least one kind ticked, the conditions joined for the plan query below have an entry;
    // without this check they could come out as an empty pair of brackets.
    if (!any) {
        ui::MessageService::instance().show(QStringLiteral("Sie müssen mindestens einen Plantyp auswählen!"),
                                            LanguageBas::ProgramTitle(), ui::Critical);
        PrintEnd(this);
        return;
    }
    const bool skin = m_mode == 6;
    // The page feeds "[LastPage]" and is updated after each printed line, so a row's texts carry
    // the page on which the row before it ended; the first row carries 1.
    qint32 page = 1, line = 1;
    // The skin-protection data offer "formatierte Schrift (RTF) vergrössern":
    // their rich texts grow as in the plan print.
    const qint32 zoomWie = VBTools::ReadIni(QStringLiteral("TEXT"), QStringLiteral("ZoomFaktorWie"), 0).toLong();
    const qint32 zoomWarum = VBTools::ReadIni(QStringLiteral("TEXT"), QStringLiteral("ZoomFaktorWarum"), 0).toLong();
    if (skin)
        HygienePrinting::DefineHautschutzFields(1);
    else
        HygienePrinting::DefinePlanFields(1);
    // The line number is a name of the planning-data layouts: known before
    // the start, which checks the layout's expressions.
    DefineField(QStringLiteral("Nr."), QString());

    SQLDefinition sql;
    sql.SQLSelect(QStringLiteral(
        "PLA_RTFWIE, PLA_RTFWARUM, PLA_HYGGUELTIGKEIT, PLA_PROGUELTIGKEIT, PLA_AUSGUELTIGKEIT, PLA_DESGUELTIGKEIT, "
        "PLA_ABLAUF, PLA_RECID, PLA_WARUM, PLA_HANDDES0, PLA_HANDDES1, PLA_HANDDES2, PLA_WIE, PLA_STATION, "
        "PLA_ZEILENTYP, PLA_OBJEKT, PLA_OBJEKTEXT, PLA_HAEUFIGKEIT, PLA_DESINFEKTION, PLA_PERSONAL, CHE_GRUPPE, "
        "CHE_BEZEICH, CHE_POSITION, CHE_SYMBOL, GRP_BEZEICH, GRP_POSITION"));
    sql.SQLFrom(vb::Variant(QStringList{DBTOOLS::GetTabName(203), DBTOOLS::GetTabName(201), DBTOOLS::GetTabName(10)}
                                .join(QStringLiteral(", "))));
    // These two conditions make an inner join: a plan line whose object is missing, or whose
    // object names a missing group, does not appear.
    sql.SQLWhere(QStringLiteral("PLA_OBJEKT = CHE_RECID"));
    sql.SQLWhere(QStringLiteral("CHE_GRUPPE = GRP_RECID"));
    QString range = QStringLiteral("Komplett");
    if (!All->isChecked() && (!Von->text().isEmpty() || !Bis->text().isEmpty())) {
        // The caption is put together before empty boxes are filled. With Von empty and Bis "50"
        // it shows no lower bound, while the condition becomes BETWEEN 0 AND 50; the 0 stays
        // visible in the dialog.
        range = QStringLiteral("von ") + Von->text() + QStringLiteral(" bis ") + Bis->text();
        if (Von->text().isEmpty())
            Von->setText(QStringLiteral("0"));
        if (Bis->text().isEmpty())
            Bis->setText(QStringLiteral("99999"));
        // The boxes give whole numbers, never statement text.
        const qint64 from = RangeBoxNumber(Von->text()), to = RangeBoxNumber(Bis->text());
        // The sort order "Code" orders by plan line number, and its range means the same numbers.
        const bool byNumber = Bezeich->text() == QLatin1String("Kennung") || SortOrderList->currentText() == QLatin1String("Code");
        const QString column = byNumber ? QStringLiteral("PLA_RECID") : QStringLiteral("CHE_GRUPPE");
        sql.SQLWhere(QStringLiteral("%1 BETWEEN %2 AND %3").arg(column).arg(from).arg(to));
    }
    if (!skin) {
        static const char *terms[4] = {"PLA_HYGGUELTIGKEIT = 1", "PLA_PROGUELTIGKEIT = 1", "PLA_AUSGUELTIGKEIT = 1",
                                       "PLA_DESGUELTIGKEIT = 1"};
        QStringList validity;
        for (int i = 0; i < 4; ++i)
            if (kinds[i]->isChecked())
                validity << QLatin1String(terms[i]);
        // Leaflets, care standards and reprocessing lines are lines of their
        // own kind, not of kind 0.
        QStringList ownKinds;
        // Number 2 is left out because it marks the skin-protection lines, which the other branch
        // selects.
        const int kindNumbers[3] = {1, 3, 4};
        for (int i = 0; i < 3; ++i)
            if (kinds[4 + i]->isChecked())
                ownKinds << QString::number(kindNumbers[i]);
        QStringList parts;
        if (!validity.isEmpty())
            parts << QStringLiteral("((") + validity.join(QStringLiteral(" OR ")) + QStringLiteral(") AND PLA_ABLAUF = 0)");
        if (!ownKinds.isEmpty())
            parts << QStringLiteral("PLA_ABLAUF IN (") + ownKinds.join(QLatin1Char(',')) + QLatin1Char(')');
        // With HYGchk and Ablaufplanung ticked this gives (((PLA_HYGGUELTIGKEIT = 1) AND
        // PLA_ABLAUF = 0) OR PLA_ABLAUF IN (1)). The outer brackets keep the OR from loosening the
        // join and range conditions it is combined with.
        sql.SQLWhere(QStringLiteral("(") + parts.join(QStringLiteral(" OR ")) + QLatin1Char(')'));
        // A sort order other than these three adds no ORDER BY, so the rows then come in whatever
        // order the database gives. The skin branch sets no order either.
        const QString order = SortOrderList->currentText();
        if (order == QLatin1String("Code") || order == QLatin1String("Kennung"))
            sql.SQLOrder(QStringLiteral("PLA_RECID"));
        else if (order == QLatin1String("Objektgruppe"))
            sql.SQLOrder(QStringLiteral("GRP_POSITION, CHE_Bezeich"));
    } else {
        sql.SQLWhere(QStringLiteral("PLA_ABLAUF = 2"));
    }
    DBTOOLS::RecordsetPtr rs;
    if (!DBTOOLS::OpenRS(rs, sql.SQL(), db::dbOpenSnapshot) || !rs)
        return;
    // The print starts further down, so leaving here needs neither PrintEnd nor a discard.
    if (rs->eof()) {
        ui::MessageService::instance().show(QStringLiteral("Es existieren keine Einträge, die zu Ihren Einschränkungen passen."),
                                            LanguageBas::ProgramTitle(), ui::Information);
        return;
    }
    bool withBox = true, quiet = false;
    qint16 config = 0;
    if (!PrintStart(this, withBox, true, quiet, config, false, QString(), 0))
        return;
    CheckCopies();
    DefineVariable(QStringLiteral("Druckbereich"), range);
    DefineVariable(QStringLiteral("Objektgruppe"), QString());
    Print();
    qint32 count = 0;
    // Leaves the recordset on its first row again, where the walk must begin. On false the print
    // is already discarded and the error shown, so PrintEnd must not follow.
    if (!countRowsOrDrop(*rs, count))
        return;
    HygienePrinting::DefineCommonValues(true, count);
    const bool oldNames = VBTools::GetGlobalValue(VBTools::GVAlteVariablen).toLong() == 1;
    for (; !rs->eof(); rs->moveNext()) {
        const db::Recordset &row = *rs;
        const qint32 planId = numberOf(row, "PLA_RECID");
        const QString marker = PlanKindMarker(row);
        QString none;
        // Textmaker rewrites the string it is given, hence the locals; what prints is its return
        // value. Station number 0 goes in because a row is not tied to one area here.
        QString wie = textOf(row, "PLA_WIE"), warum = textOf(row, "PLA_WARUM");
        const QString wieText = Textmaker(wie, pageText(page), planId, 0, none, false);
        const QString warumText = Textmaker(warum, pageText(page), planId, 0, none, false);
        // The zoom argument is the skin flag, so in mode 2 the stored type sizes stay as they are.
        // In mode 6 they still change only when the Fontzoom box is ticked. The last argument
        // leaves out the clean-up of empty lines.
        const QString wieRtf = PreparedRTF(textOf(row, "PLA_RTFWIE"), pageText(page), planId, zoomWie, skin, false);
        const QString warumRtf = PreparedRTF(textOf(row, "PLA_RTFWARUM"), pageText(page), planId, zoomWarum, skin, false);
        const QString products = textOf(row, "PLA_DESINFEKTION");
        DefineField(QStringLiteral("Zeilentyp"), numberOf(row, "PLA_ZEILENTYP"), PrintTypeNumber);
        DefineField(QStringLiteral("Nr."), QString::number(line));
        if (!skin) {
            DefineField(QStringLiteral("Symbol"), symbolFile(row), PrintTypeDrawing);
            DefineField(QStringLiteral("Frei"), QStringLiteral("-"));
            const QString was = objectsText(row);
            const QString wann = tildeToCr(GetMultiListWannText(textOf(row, "PLA_HAEUFIGKEIT"), 14, QStringLiteral("BEZEICH")));
            // One call yields all four product columns: index 0 fills "Womit", 1 "Wieviel", 2 both
            // together and 3 "Wirkstoff". A change of that order must be followed in the three
            // other places below.
            const std::array<QString, 4> productTexts = GetMultiDESListTexts(this, products);
            const QString womitWieviel = tildeToCr(productTexts[2]);
            QString staff1 = QStringLiteral("<Stationsspez. Personal>"), staff2 = QStringLiteral("<Stationsspez. Personal 2>");
            const QString wer = tildeToCr(ElimDelim(GetMultiPersonalListText(textOf(row, "PLA_PERSONAL"), staff1, staff2, 0)));
            const QString womit = tildeToCr(productTexts[0]);
            const QString wirkstoff = tildeToCr(productTexts[3]);
            const QString wieviel = tildeToCr(productTexts[1]);
            const QString wo = tildeToCr(GetMultiPerListText(textOf(row, "PLA_STATION")));
            // The names with question marks are defined in addition to the newer ones, from the
            // same values, so a layout may use either set while the switch is on.
            if (oldNames) {
                const QList<QPair<const char *, QString>> old = {
                    {"Was ?", was},         {"Wann ?", wann},   {"Wie ?", wieText},       {"Womit & Wieviel ?", womitWieviel},
                    {"Wer ?", wer},         {"Womit ?", womit}, {"Wirkstoff", wirkstoff}, {"Wieviel ?", wieviel},
                    {"Warum ?", warumText}, {"Wo ?", wo},       {"ID", QString::number(planId) + marker}};
                for (const auto &o : old)
                    DefineField(QString::fromUtf8(o.first), o.second);
            }
            DefineField(QStringLiteral("Was"), was);
            DefineField(QStringLiteral("Wann"), wann);
            DefineField(QStringLiteral("Wie"), wieText);
            DefineField(QStringLiteral("WomitWieviel"), womitWieviel);
            DefineField(QStringLiteral("Wer"), wer);
            DefineField(QStringLiteral("Womit"), womit);
            DefineField(QStringLiteral("Wirkstoff"), wirkstoff);
            DefineField(QStringLiteral("Wieviel"), wieviel);
            DefineField(QStringLiteral("Warum"), warumText);
            DefineField(QStringLiteral("Wo"), wo);
            DefineField(QStringLiteral("PlanNummer"), QString::number(planId) + marker);
            DefineField(QStringLiteral("Objektgruppe"), textOf(row, "GRP_BEZEICH"));
            DefineField(QStringLiteral("WieRTF"), wieRtf, PrintTypeRTF);
            DefineField(QStringLiteral("WarumRTF"), warumRtf, PrintTypeRTF);
        } else {
            DefineField(QStringLiteral("PlanNummer"), QString::number(planId) + marker);
            DefineField(QStringLiteral("Objekte"), objectsText(row));
            // Columns 0, 1 and 2 of PLA_HANDDES go to protection, cleaning and care in this order;
            // the disinfectants come from PLA_DESINFEKTION, as in plan mode.
            DefineField(QStringLiteral("Hautschutz"), tildeToCr(GetMultiDESListText(textOf(row, "PLA_HANDDES0"), 3)));
            DefineField(QStringLiteral("Hautreinigung"), tildeToCr(GetMultiDESListText(textOf(row, "PLA_HANDDES1"), 3)));
            DefineField(QStringLiteral("Hautpflege"), tildeToCr(GetMultiDESListText(textOf(row, "PLA_HANDDES2"), 3)));
            DefineField(QStringLiteral("Desinfektionsmittel"), tildeToCr(GetMultiDESListText(products, 3)));
            DefineField(QStringLiteral("Hinweis"), wieText);
            DefineField(QStringLiteral("Info"), warumText);
            DefineField(QStringLiteral("HinweisRTF"), wieRtf, PrintTypeRTF);
            DefineField(QStringLiteral("InfoRTF"), warumRtf, PrintTypeRTF);
        }
        // A line taller than a page goes on over as many pages as it needs.
        LinePages at;
        const qint32 r = PrintLine([](qint32) { DefineVariable(QStringLiteral("Objektgruppe"), QString()); }, &at);
        // Leaving the loop still reaches the end handling below, so a stopped print is closed
        // there as well.
        if (PrintStopped() || r < 0)
            break;
        page = at.last;
        qint16 boxPage = qint16(page);
        bool printerOnly = false;
        // Row 3 of 12 gives 0.25. The cast avoids whole-number division, and qMax keeps a count of
        // 0 from dividing by zero.
        double share = double(line) / qMax(1, count);
        SetBoxText(GetPrinterBoxText(boxPage, printerOnly), share);
        ++line;
    }
    // A true result means the print was discarded because a row or a look-up could not be read;
    // ending it as well would treat an incomplete list as finished.
    if (!dropFailedWalk(*rs))
        PrintEnd(this);
    VBTools::WaitCursorOff();
}
