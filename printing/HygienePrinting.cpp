/*
 * Declares to the print engine the names a report layout may refer to, each as a variable or a
 * field with a type and a starting value. DefineSchemaForDBID is the central step: it picks the
 * set for a table number, puts the common date, user and clinic names in front and calls the plan,
 * skin protection or contents helpers where they apply. DesignLayouts runs it once for each layout
 * the user picks, with the engine in design mode. The current table number and the design mode are
 * state of PRNTOOLS, so the calls have to keep their order.
 */
#include "printing/HygienePrinting.h"

#include "data/DBTOOLSRegistry.h"
#include "framework/MeravoBAS.h"
#include "printing/PRNTOOLS.h"
#include "util/LanguageBas.h"
#include "util/ShellServices.h"
#include "util/VBToolsDates.h"
#include "util/VBToolsForms.h"
#include "util/VBToolsGlobals.h"
#include "platform/ui/MessageService.h"
#include "platform/vb/Dates.h"

#include <QDate>
#include <QLocale>
#include <QTime>

namespace HygienePrinting {

using namespace PRNTOOLS;

namespace {

QString pt(int n)
{
    return LanguageBas::GetPrintText(n);
}

QString clinic(const char *field)
{
    return util::ShellServices::instance().clinicField(QLatin1String(field));
}

// True when the global setting asks for the older names as well; these come in addition to the
// current ones and do not replace them.
bool oldNames()
{
    return VBTools::GetGlobalValue(VBTools::GVAlteVariablen).toLong() == 1;
}

void field(const QString &name, const vb::Variant &value = QString(), qint32 type = PrintTypeText)
{
    DefineField(name, value, type);
}

void variable(const QString &name, const vb::Variant &value = QString(), qint32 type = PrintTypeText)
{
    DefineVariable(name, value, type);
}

}  // namespace

// The first group goes out as fields or as variables depending on asFields; the clinic data after
// it are variables in both cases. Both parameters are references, and asFields comes back False,
// so a caller that needs the flag again has to set it anew.
void DefineCommonVariables(bool &asFields, qint32 &recordCount)
{
    const QDate today = QDate::currentDate();
    const QString monthYear = QLocale(QLocale::German).toString(today, QStringLiteral("MMMM yyyy"));
    // The cast to a whole number cuts the time of day off the date serial: 100.75 becomes 100, so
    // just the day is formatted.
    const QString date = VBTools::FormatDateOrEmpty(vb::Variant::date(double(qint64(vb::Now()))));
    DefineVarOrField(QStringLiteral("DruckDatum.Lang"), monthYear, asFields);
    DefineVarOrField(pt(81) + QLatin1Char('2'), monthYear, asFields);
    DefineVarOrField(pt(81) + QLatin1Char('1'), date, asFields);
    DefineVarOrField(pt(97), QTime::currentTime().toString(QStringLiteral("hh:mm")), asFields);
    DefineVarOrField(pt(91), QStringLiteral("HTML Drucklayout - Meravo: ") + GetFormularName(), asFields);
    // A count above 1 is lowered by one when CheckLineFit says no: 16 becomes 15. A count of 1
    // stays 1, and CheckLineFit is not even asked. Without asFields no count is defined at all.
    if (asFields && recordCount != 0) {
        qint32 count = recordCount;
        if (recordCount != 1 && !CheckLineFit())
            count = recordCount - 1;
        DefineField(pt(88), QString::number(count), PrintTypeText | report::TypeFooterFlag);
    }
    // With no records the count shows a dash instead of 0, and the field under text 73 is declared
    // empty.
    if (asFields && recordCount == 0) {
        DefineField(pt(88), QStringLiteral("-"), PrintTypeText | report::TypeFooterFlag);
        DefineField(pt(73), QString());
    }
    DefineVarOrField(QStringLiteral("USER"), MeravoBAS::GetKlinikAnschrift(), asFields);
    asFields = false;
    const QString m = QStringLiteral("Mandant");
    variable(m + pt(52) + QLatin1Char('1'), clinic("BEZEICH"));
    variable(m + pt(52) + QLatin1Char('2'), clinic("NAME2"));
    variable(m + pt(54), clinic("STRASSE"));
    variable(m + pt(55), clinic("PLZ").trimmed() + QLatin1Char(' ') + clinic("ORT"));
    variable(m + pt(56), clinic("TEL"));
    variable(m + pt(57), clinic("FAX"));
    if (oldNames()) {
        variable(QStringLiteral("MandantHFK"), clinic("ARZTLEIT"));
        variable(QStringLiteral("MandantKontaktperson"), clinic("LEITOARZT"));
        variable(QStringLiteral("MandantErstelltDurch"), clinic("HYGBEAUFTR"));
        variable(QStringLiteral("MandantAussendienst"), clinic("HFK"));
    }
    variable(QStringLiteral("MandantAerztlicheLeitung"), clinic("ARZTLEIT"));
    variable(QStringLiteral("MandantLeitenderOberArzt"), clinic("LEITOARZT"));
    variable(QStringLiteral("MandantHygieneBeauftragter"), clinic("HYGBEAUFTR"));
    variable(QStringLiteral("MandantHFK"), clinic("HFK"));
    variable(QStringLiteral("MandantInfo"), clinic("INFO"));
}

// Takes its arguments by value, so callers can pass literals and the reset of asFields stays in
// here.
void DefineCommonValues(bool asFields, qint32 recordCount)
{
    DefineCommonVariables(asFields, recordCount);
}

// Declares everything for one table number. A number of 0 or below returns before the engine's
// table number or its definitions are touched. Numbers without a case of their own get the plan
// names, so a new table kind with other columns needs its own case here.
void DefineSchemaForDBID(qint16 tableId)
{
    if (tableId <= 0)
        return;
    SetDBID(tableId);
    DefineVariableStart();
    // The common names are declared twice, first as variables and then as fields, so a layout can
    // use them in either role. The count of 1 in the second call takes the branch that defines the
    // footer count as "1".
    DefineCommonValues(false, 0);
    DefineCommonValues(true, 1);
    // Shared start of the master data tables; the cases that use it differ just in the names they
    // add afterwards.
    auto codeBez = [] { DefineCodeBezeichnung(0, 0, QString(), true, true); };
    switch (tableId) {
    case 10:
    case 14:
    case 16:
    case 379:
        codeBez();
        field(QStringLiteral("Sortierung"));
        break;
    case 15:
        codeBez();
        field(QStringLiteral("Sortierung"));
        for (const char *n : {"StationsPersonal", "StationsPersonal2", "Hautschutz", "Hautreinigung", "Hautpflege",
                              "Desinfektionsmittel", "Stationsart"})
            field(QLatin1String(n));
        field(QStringLiteral("Typ"), 0, PrintTypeNumber);
        break;
    case 19:
        codeBez();
        field(QStringLiteral("Sortierung"));
        field(QStringLiteral("StandardText"));
        field(QStringLiteral("StandardTextRTF"), QString(), PrintTypeRTF);
        break;
    case 200:
        codeBez();
        field(QStringLiteral("Sortierung"));
        field(QStringLiteral("Symbol"), QString(), PrintTypeDrawing);
        field(QStringLiteral("Zähler"), 0, PrintTypeNumber);
        break;
    case 201:
        codeBez();
        field(QStringLiteral("Sortierung"));
        field(QStringLiteral("GruppenCode"), QStringLiteral("-"));
        field(QStringLiteral("GruppenBezeichnung"));
        field(QStringLiteral("SymbolCode"), QStringLiteral("-"));
        field(QStringLiteral("Symbol"), QString(), PrintTypeDrawing);
        break;
    case 202:
        codeBez();
        field(QStringLiteral("Sortierung"));
        field(QStringLiteral("Wirkstoff"));
        field(QStringLiteral("GruppenCode"), QStringLiteral("-"));
        for (const char *n : {"GruppenBezeichnung", "KonzEinwBezeichnung", "KonzEinwirkCode", "KonzEinwCode", "Kurzprofil",
                              "Hersteller", "Anwendungsgebiet", "PraeperateKurzProfil", "Zusammensetzung",
                              "Anwendungsmethode", "MikrobiologischesWirkspektrum", "Listung", "Dosiergeraetetauglichkeit",
                              "Materialvertraeglichkeit", "Toxikologie", "Gebindegroesse", "HerstellerHinweise",
                              "BesondereHinweise", "Erfahrungen", "Info"})
            field(QLatin1String(n));
        break;
    case 218:
    // Both skin protection tables share one set. The helper declares Station as a variable, and
    // the line after it adds the same name as a field; table 220 also gets a running number.
    case 220:
        DefineHautschutzFields(0);
        field(QStringLiteral("Station"));
        if (tableId == 220)
            field(QStringLiteral("Nr."));
        break;
    // This table has its own small set: two fields for the text, with the product data as
    // variables beside them. It is also the one left out of the two sorting variables after the
    // switch.
    case 228:
        field(QStringLiteral("Thema"));
        field(QStringLiteral("Text"));
        for (const char *n : {"Code", "Bezeichnung", "Wirkstoff", "KonzEinwBezeichnung", "KonzEinwCode", "HTMLLink"})
            variable(QLatin1String(n));
        break;
    case 234:
        DefineContentsFields();
        break;
    default:
        DefinePlanFields(0);
        if (tableId == 215)
            field(QStringLiteral("Nr."));
        break;
    }
    if (tableId != 228) {
        variable(QStringLiteral("Sortierung"));
        variable(pt(140), QStringLiteral("Komplett"));
    }
    // Declared for every table, also after the plan and skin protection helpers, which have
    // already defined the same name with the page they were given. Here the field is empty and the
    // variable is 1.
    field(QStringLiteral("Seite"));
    variable(QStringLiteral("Seite"), 1);
}

// The dashes are placeholder values for the columns. The page goes into the field Seite as text,
// while the variable of that name starts at "1" whatever page is passed.
void DefinePlanFields(qint32 page)
{
    field(QStringLiteral("Station"), QStringLiteral("-"));
    field(QStringLiteral("Symbol"), QString(), PrintTypeDrawing);
    field(QStringLiteral("Zeilentyp"), 1, PrintTypeNumber);
    field(QStringLiteral("Was"), QStringLiteral(" - "));
    for (const char *n : {"Wann", "Wie", "WomitWieviel", "Wer", "Womit", "Wirkstoff"})
        field(QLatin1String(n), QStringLiteral("-"));
    field(QStringLiteral("Wieviel"), QStringLiteral(" - "));
    field(QStringLiteral("Warum"), QStringLiteral("-"));
    field(QStringLiteral("Frei"), QStringLiteral("-"));
    field(QStringLiteral("Seite"), QString::number(page));
    variable(QStringLiteral("Seite"), QStringLiteral("1"));
    field(QStringLiteral("Wo"));
    // An empty Variant is passed on purpose here; leaving the argument out would send an empty
    // string, which is another kind of value.
    field(QStringLiteral("PlanNummer"), vb::Variant());
    field(QStringLiteral("ID"));
    variable(QStringLiteral("Wo"));
    field(QStringLiteral("Objektgruppe"));
    field(QStringLiteral("WarumRTF"), QString(), PrintTypeRTF);
    field(QStringLiteral("WieRTF"), QString(), PrintTypeRTF);
    // The older spellings carry a question mark and repeat the starting values of their
    // counterparts above. A column added to the current names does not get an older twin by
    // itself.
    if (oldNames()) {
        field(QStringLiteral("Was ?"), QStringLiteral(" - "));
        for (const char *n : {"Wann ?", "Wie ?", "Womit & Wieviel ?", "Wer ?", "Womit ?", "Wirkstoff"})
            field(QLatin1String(n), QStringLiteral("-"));
        field(QStringLiteral("Wieviel ?"), QStringLiteral(" - "));
        field(QStringLiteral("Warum ?"), QStringLiteral("-"));
        field(QStringLiteral("Wo ?"));
        field(QStringLiteral("Nr."));
        variable(QStringLiteral("Wo ?"));
    }
    variable(pt(140));
    variable(QStringLiteral("Objektgruppe"));
    // Plan layouts can hold a table of contents too, so its names belong to the plan set.
    DefineContentsFields();
}

// Unlike in the plan set, the page given here goes into both the field and the variable Seite.
void DefineHautschutzFields(qint32 page)
{
    field(QStringLiteral("PlanNummer"));
    variable(QStringLiteral("Station"));
    for (const char *n : {"Objekte", "Hautschutz", "Hautreinigung", "Hautpflege", "Desinfektionsmittel", "Hinweis"})
        field(QLatin1String(n));
    field(QStringLiteral("InfoRTF"), QString(), PrintTypeRTF);
    field(QStringLiteral("HinweisRTF"), QString(), PrintTypeRTF);
    field(QStringLiteral("Info"));
    field(QStringLiteral("Zeilentyp"));
    field(QStringLiteral("Symbol"), QString(), PrintTypeDrawing);
    field(QStringLiteral("Seite"), QString::number(page));
    variable(QStringLiteral("Seite"), QString::number(page));
}

// DruckInhaltsverzeichnis fills names from this set while it prints, so a name changed here has to
// be changed there as well. ContPrinting starts at 0 and is 1 just while contents lines are being
// printed.
void DefineContentsFields()
{
    for (const char *n : {"ContZeilentyp", "ContBezeichnung", "ContBezeichnungMitPunkte", "ContSeite", "ContSeiteBis"})
        field(QLatin1String(n));
    variable(QStringLiteral("ContPageNumber"), QStringLiteral("I"));
    variable(QStringLiteral("ContPrinting"), 0, PrintTypeNumber);
    variable(QStringLiteral("ContPages"), 0, PrintTypeNumber);
}

// Lets the user pick a layout, declares the names for its table and opens the designer, then
// offers the choice again. A refused choice is the loop's one exit, and design mode is switched
// off right after it.
void DesignLayouts(QWidget *callerForm)
{
    EnsurePrinting();
    VBTools::WaitCursorOff();
    SetDesignMode(true);
    for (;;) {
        if (!SelectFormular(0, DBTOOLS::MakeFlagString({2, 3}), DBTOOLS::MakeFlagString({30}), true))
            break;
        // SelectFormular has set the table number by now, so it is read after the choice and
        // afresh in each round.
        DBTOOLS::SetAktTabNr(GetDBID());
        // Variables come first, then DefineFieldStart opens the field part, then the same common
        // names follow as fields.
        DefineCommonValues(false, 0);
        DefineVariable(140, LanguageBas::GetText(144));
        DefineFieldStart();
        DefineCommonValues(true, 16);
        DefineSchemaForDBID(GetDBID());
        DesignLayout(callerForm);
    }
    SetDesignMode(false);
}

}  // namespace HygienePrinting

namespace HygienePrinting {

// The result tells whether the design loop was entered, not whether a layout was changed: a user
// who cancels the first choice still gets True.
bool DesignLayoutsWithRight(QWidget *callerForm)
{
    if (!VBTools::GetGlobalValue(VBTools::GVLayout).toBool()) {
        ui::MessageService::instance().show(QStringLiteral("Der aktuelle Benutzer besitzt nicht das Recht Formulare zu bearbeiten!"),
                                            LanguageBas::ProgramTitle(), ui::Information);
        return false;
    }
    DesignLayouts(callerForm);
    return true;
}

}  // namespace HygienePrinting
