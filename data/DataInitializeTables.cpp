/*
 * Describes the program's tables and its print and HTML objects as rows of constants and enters
 * them one by one in the DBTOOLS registry, each under a fixed number. InitTabellen reads the
 * edition and developer mode, builds the rows that depend on them and passes each row to
 * registerEntry, which turns it into a TabellenDef. The edition picks the physical names for
 * standard texts and symbols. Both settings are read once per call, so a later change does not
 * alter what was registered.
 */
#include "data/DataInitialize.h"

#include <QList>

#include "data/DBTOOLSRegistry.h"
#include "util/ShellServices.h"
#include "util/VBToolsGlobals.h"

namespace DataInitialize {

namespace {

// The edition whose standard texts and symbols live in the program's own tables.
constexpr qint32 OwnTablesEdition = 30;

// One registry row, filled by position in the lists below. Six text members stand side by side, so
// two swapped texts still compile and end up in the wrong fields, and a member inserted between
// them shifts the values of every row.
struct Registration {
    qint16 nr;
    const char *tabName;
    const char *idName;
    // Holds its own underscore, as UpdateWithRecid simply puts RECID behind a table's prefix: USR_
    // gives USR_RECID. It need not be unique, since 1 and 3 both use KL_.
    const char *prefix;
    const char *kurzCode;
    const char *caption;
    // Column names joined by | and written without the prefix. The order varies by row: Code comes
    // first for 10 but second for 14.
    const char *spalten;
    // Positions of the mask; "0" and "" stand for the literal texts.
    QList<int> mask;
    // Counts only while mask is empty. Row 203 registers "0" this way, row 3 an empty text.
    const char *literalMask;
    bool sqlTable;
};

// Texts go through fromUtf8 because some, such as HÄUFIGKEIT_ID, hold umlauts that a Latin-1
// conversion would garble.
void registerEntry(const Registration &r)
{
    TabellenDef def;
    def.TabName = QString::fromUtf8(r.tabName);
    def.IDName = QString::fromUtf8(r.idName);
    def.Prefix = QString::fromUtf8(r.prefix);
    def.KurzCode = QString::fromUtf8(r.kurzCode);
    def.Caption = QString::fromUtf8(r.caption);
    def.SpaltenListe = QString::fromUtf8(r.spalten);
    // A filled list wins over literalMask. An empty one must not go to MakeFlagString, or rows
    // with "0" and rows with "" would get the same mask.
    def.UsageMask = r.mask.isEmpty() ? QString::fromUtf8(r.literalMask) : DBTOOLS::MakeFlagString(r.mask);
    def.IsSQLTable = r.sqlTable;
    DBTOOLS::SetTabDefinition(r.nr, def);
}

// These lists are shared, so changing one changes the mask of every row that names it.
const QList<int> Catalogue{19, 2, 30};
const QList<int> GroupedCatalogue{14, 19, 2, 30};
const QList<int> PlanPrint{20, 2, 30};
const QList<int> HtmlTemplate{22};

}  // namespace

void InitTabellen()
{
    const bool ownTables = VBTools::GetGlobalValue(VBTools::GVEdition).toLong() == OwnTablesEdition;
    // Without developer mode row 234 is still registered, but with an empty KurzCode and, as its
    // list and literalMask are both empty, an empty UsageMask.
    const bool developer = util::ShellServices::instance().developerMode();

    // Only the physical name depends on the edition. Number, id name and prefix stay the same, so
    // code can address standard texts as 19 in either case.
    const Registration stdText{19, ownTables ? "MV_STDTEXT" : "MV_STDTEXT2", "STD_ID", "STD_", "TEXT",
                               "Katalog Standardtexte", "Code", Catalogue, "", true};
    const Registration symbols{200, ownTables ? "MV_SYMBOLE" : "MV_SYMBOLE2", "SYMBOL_ID", "SYM_", "SYMB",
                               "Katalog Symbole", "Bezeichnung|Code", Catalogue, "", true};

    const QList<Registration> tables = {
        {1, "MV_KLINIKDATEN", "KLINIK_HID", "KL_", "", "Katalog Klinik", "", {}, "0", true},
        {3, "MV_KLINIKEN", "KLINIKEN_ID", "KL_", "KLIN", "Katalog Klinik", "Code|Ort|Aussendienstmitarbeiter", {}, "",
         true},
        {4, "MV_PROJEKT", "PROJEKTE_ID", "PRO_", "", "Katalog PROJEKTE", "", {}, "0", true},
        {14, "MV_HAEUFIGKEIT", "HÄUFIGKEIT_ID", "HAE_", "HAEU", "Katalog Häufigkeiten", "Bezeichnung|Code",
         Catalogue, "", true},
        {15, "MV_BEREICH", "BEREICH_ID", "BA_", "STAT", "Katalog Bereiche/Merkblätter/Pflegestandards",
         "Bezeichnung|Code", Catalogue, "", true},
        {16, "MV_KONZENTRATIONEN", "KONZENTR_ID", "KO_", "konz", "Katalog Konzentration und Einwirkzeit",
         "Bezeichnung|Code", Catalogue, "", true},
        {379, "MV_PERSONAL", "PERSONAL_ID", "PE_", "PERS", "Katalog Personal", "Bezeichnung|Code", Catalogue, "",
         true},
        {54, "MV_USER", "USER_ID", "USR_", "", "USER Daten", "", {}, "0", true},
    };
    // The print and HTML rows pass false for sqlTable, and their tabName is a label that may
    // repeat: 222 and 224 to 227 all say HTML-Ausgabe, so only the number tells them apart.
    const QList<Registration> afterEdition = {
        {10, "MV_GRUPPEN", "GRUPPEN_ID", "GRP_", "grup", "Katalog Gruppen", "Code|Bezeichnung", Catalogue, "", true},
        {201, "MV_CHECKPOINT", "CHECK_ID", "CHE_", "OBJE", "Katalog Objekte / Checkpoints",
         "Bezeichnung|Code|Gruppe", GroupedCatalogue, "", true},
        {202, "MV_DESINFEKT", "DESINFEKT_ID", "DES_", "desi", "Katalog Desinfektionsmittel", "Bezeichnung|Code",
         GroupedCatalogue, "", true},
        {203, "MV_PLANUNG", "PLAN_ID", "PLA_", "", "Plandaten", "", {}, "0", true},
        {210, "MV_PLANRELA", "PLANRELA_ID", "PR_", "", "", "", {}, "0", true},
        // The table of contents is offered for printing in developer mode only.
        {234, "Plan-Druck Inhaltsverzeichnis", "MQCONTENTS_ID", "", developer ? "MQCO" : "",
         "Planung Inhaltsverzeichnis", "", developer ? QList<int>{25, 2, 30} : QList<int>{}, "", false},
        {211, "Plan-Druck Hygienepläne", "DRUCKHYG_ID", "", "HYGP", "Planung Hygieneplan", "", PlanPrint, "", false},
        {214, "Plan-Druck Aushangpläne", "DRUCKAUS_ID", "", "AUSP", "Planung Aushang", "", PlanPrint, "", false},
        {213, "Plan-Druck Desinfektionspläne", "DRUCKDES_ID", "", "DESP", "Planung Desinfektionsplan", "", PlanPrint,
         "", false},
        {212, "Plan-Druck Protokollpläne", "DRUCKPRO_ID", "", "PROP", "Planung Protokollisten", "", PlanPrint, "",
         false},
        {221, "Plan-Druck Merkblätter", "Anwendung_ID", "", "ANWE", "Planung Merkblätter", "", PlanPrint, "", false},
        {231, "Plan-Druck Pflegestandards", "Pflegestandards_ID", "", "PSTD", "Planung Pflegestandards", "",
         PlanPrint, "", false},
        {233, "Plan-Druck Aufbereitung", "DRUCKAUFBEREITUNG_ID", "", "AUFB", "Planung Aufbereitung", "", PlanPrint,
         "", false},
        {215, "Plan-Druck PLANBASISDATEN", "DRUCKPLA_ID", "", "PLAN", "Planung Planbasisdaten", "Code|Objektgruppe",
         {21, 2, 30}, "", false},
        {224, "HTML-Ausgabe", "HTMLHygiene_ID", "", "", "HTML Vorlagen Hygieneplan", "Bezeichnung|Code",
         HtmlTemplate, "", false},
        {225, "HTML-Ausgabe", "HTMLDesinfekt_ID", "", "", "HTML Vorlagen Desinfektionsplan", "Bezeichnung|Code",
         HtmlTemplate, "", false},
        {227, "HTML-Ausgabe", "HTMLAushang_ID", "", "", "HTML Vorlagen Aushangliste", "Bezeichnung|Code",
         HtmlTemplate, "", false},
        {226, "HTML-Ausgabe", "HTMLProtokoll_ID", "", "", "HTML Vorlagen Protokollliste", "Bezeichnung|Code",
         HtmlTemplate, "", false},
        {222, "HTML-Ausgabe", "HTMLAnwendungen_ID", "", "", "HTML Vorlagen Merkblätter", "Bezeichnung|Code",
         HtmlTemplate, "", false},
        {223, "HTMLHAUT-Ausgabe", "HTMLHautschutz_ID", "", "", "HTML Vorlagen Hautschutz", "Bezeichnung|Code",
         HtmlTemplate, "", false},
        // The link list has a column prefix but is no SQL table of the expansion.
        {217, "MV_Linklist", "LINK_ID", "LI_", "", "HTML Vorlagen", "", {}, "", false},
        {218, "Plan-Druck Hutschutzpläne", "DRUCKHAUT_ID", "", "HAUT", "Planung Hautschutz", "", PlanPrint, "",
         false},
        {220, "Plan-Druck HAUTSCHUTZPLANBASISDATEN", "DRUCKHAUTPLA_ID", "", "PLHA",
         "Planung Hautschutz Planbasisdaten", "Code|Objektgruppe", {23, 2, 30}, "", false},
        {228, "Datenblatt Desinfektionsmittel", "DaDes_ID", "", "DESC", "Datenblatt Desinfektionsmittel", "",
         {24, 2, 30}, "", false},
    };

    for (const Registration &r : tables)
        registerEntry(r);
    // Another edition works on the linked central tables, symbols first.
    if (ownTables) {
        registerEntry(stdText);
        registerEntry(symbols);
    } else {
        // Both branches register the same two numbers, 19 and 200; a row added to one branch must
        // be added to the other too.
        registerEntry(symbols);
        registerEntry(stdText);
    }
    for (const Registration &r : afterEdition)
        registerEntry(r);
}

}  // namespace DataInitialize
