/*
 * Pins down the global table registry: which records start-up leaves in it, how lists, grids and
 * searches read them, and how logical names in a statement are expanded through them. Because the
 * registry outlives a test, the fixture rebuilds it each time, with the shell services and the
 * edition in place before the definitions are registered. One table of expected records is
 * compared with the registry in both directions, and later tests read those same records through
 * flag masks, accessors and searches. The expansion cases inherit the fixture, so each of them
 * also runs against a freshly filled registry.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QListWidget>

#include "data/DBTOOLSRegistry.h"
#include "data/DataInitialize.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/ui/ListItemData.h"
#include "util/ShellServices.h"
#include "util/VBToolsGlobals.h"

using vb::Variant;

namespace {

// Positions count from 1, so maskOf({2, 3}) is "011" followed by 247 zeros.
QString maskOf(std::initializer_list<int> positions)
{
    return DBTOOLS::MakeFlagString(positions);
}

// The registry as start-up leaves it: edition 30, developer mode as given.
class RegistryTest : public ::testing::Test {
protected:
    // Normal mode is the starting point; a test that needs developer mode or another edition calls
    // start again, which rebuilds the registry from empty.
    void SetUp() override { start(false); }
    // The installed pointer refers to the member below, so it has to be withdrawn before the
    // fixture is destroyed.
    void TearDown() override { util::ShellServices::install(nullptr); }

    // The developer flag and the edition must be set before InitTabellen, because the records it
    // registers depend on both: 234 gets a mask only in developer mode, and edition 21 gives 19
    // and 200 other table names. InitTabRegistry comes just before it so that no record of an
    // earlier start survives.
    void start(bool developer, qint32 edition = 30)
    {
        shell.developer = developer;
        util::ShellServices::install(&shell);
        VBTools::InitGlobalValues(400);
        VBTools::SetGlobalValue(VBTools::GVEdition, Variant(edition));
        DBTOOLS::InitTabRegistry(400);
        DataInitialize::InitTabellen();
    }

    // Keeps the numbers in the order of the callbacks, so one comparison checks both membership
    // and order. The caption handed to the callback is ignored.
    QList<qint16> listed(const QString &mask, const QString &mask2)
    {
        QList<qint16> numbers;
        DBTOOLS::FillTabList([&](const QString &, qint16 nr) { numbers << nr; }, mask, mask2);
        return numbers;
    }

    // Installed by address, so it has to live as long as the test uses the registry.
    util::ShellServices shell;
};

// The empty list fixes the length: 250 zeros, not an empty string.
TEST(MakeFlagString, SetsExactlyTheListedPositionsWithin250)
{
    EXPECT_EQ(DBTOOLS::MakeFlagString({}), QString(250, '0'));
    QString expected(250, '0');
    for (int p : {2, 19, 30, 250})
        expected[p - 1] = '1';
    // Order and the repeated 30 make no difference. 0, -3 and 251 lie outside 1 to 250 and are
    // dropped without an error, while 250 is still a valid position.
    EXPECT_EQ(DBTOOLS::MakeFlagString({19, 2, 30, 30, 0, -3, 251, 250}), expected);
}

// One expected record. The texts are UTF-8 literals and have to be decoded with fromUtf8, or the
// umlauts in captions and ID names would not compare equal.
struct Registered {
    qint16 nr;
    const char *tabName, *idName, *prefix, *kurzCode, *caption, *spalten;
    QList<int> mask;  // empty: the literal mask below
    // Used only when the position list is empty. "0" and "" are different stored values and are
    // compared as such, although both keep a record off the lists.
    const char *literalMask;
    // False for the print and HTML objects, and also for 217 in spite of its MV_ name; LINK_ID
    // accordingly stays unexpanded in the statement cases further down.
    bool sql;
};

// Every entry start-up registers outside developer mode.
const QList<Registered> kRegistered = {
    {1, "MV_KLINIKDATEN", "KLINIK_HID", "KL_", "", "Katalog Klinik", "", {}, "0", true},
    {3, "MV_KLINIKEN", "KLINIKEN_ID", "KL_", "KLIN", "Katalog Klinik", "Code|Ort|Aussendienstmitarbeiter", {}, "", true},
    {4, "MV_PROJEKT", "PROJEKTE_ID", "PRO_", "", "Katalog PROJEKTE", "", {}, "0", true},
    {14, "MV_HAEUFIGKEIT", "HÄUFIGKEIT_ID", "HAE_", "HAEU", "Katalog Häufigkeiten", "Bezeichnung|Code", {19, 2, 30}, "", true},
    {15, "MV_BEREICH", "BEREICH_ID", "BA_", "STAT", "Katalog Bereiche/Merkblätter/Pflegestandards", "Bezeichnung|Code", {19, 2, 30}, "", true},
    {16, "MV_KONZENTRATIONEN", "KONZENTR_ID", "KO_", "konz", "Katalog Konzentration und Einwirkzeit", "Bezeichnung|Code", {19, 2, 30}, "", true},
    {379, "MV_PERSONAL", "PERSONAL_ID", "PE_", "PERS", "Katalog Personal", "Bezeichnung|Code", {19, 2, 30}, "", true},
    {54, "MV_USER", "USER_ID", "USR_", "", "USER Daten", "", {}, "0", true},
    {19, "MV_STDTEXT", "STD_ID", "STD_", "TEXT", "Katalog Standardtexte", "Code", {19, 2, 30}, "", true},
    {200, "MV_SYMBOLE", "SYMBOL_ID", "SYM_", "SYMB", "Katalog Symbole", "Bezeichnung|Code", {19, 2, 30}, "", true},
    {10, "MV_GRUPPEN", "GRUPPEN_ID", "GRP_", "grup", "Katalog Gruppen", "Code|Bezeichnung", {19, 2, 30}, "", true},
    {201, "MV_CHECKPOINT", "CHECK_ID", "CHE_", "OBJE", "Katalog Objekte / Checkpoints", "Bezeichnung|Code|Gruppe", {14, 19, 2, 30}, "", true},
    {202, "MV_DESINFEKT", "DESINFEKT_ID", "DES_", "desi", "Katalog Desinfektionsmittel", "Bezeichnung|Code", {14, 19, 2, 30}, "", true},
    {203, "MV_PLANUNG", "PLAN_ID", "PLA_", "", "Plandaten", "", {}, "0", true},
    {210, "MV_PLANRELA", "PLANRELA_ID", "PR_", "", "", "", {}, "0", true},
    {234, "Plan-Druck Inhaltsverzeichnis", "MQCONTENTS_ID", "", "", "Planung Inhaltsverzeichnis", "", {}, "", false},
    {211, "Plan-Druck Hygienepläne", "DRUCKHYG_ID", "", "HYGP", "Planung Hygieneplan", "", {20, 2, 30}, "", false},
    {214, "Plan-Druck Aushangpläne", "DRUCKAUS_ID", "", "AUSP", "Planung Aushang", "", {20, 2, 30}, "", false},
    {213, "Plan-Druck Desinfektionspläne", "DRUCKDES_ID", "", "DESP", "Planung Desinfektionsplan", "", {20, 2, 30}, "", false},
    {212, "Plan-Druck Protokollpläne", "DRUCKPRO_ID", "", "PROP", "Planung Protokollisten", "", {20, 2, 30}, "", false},
    {221, "Plan-Druck Merkblätter", "Anwendung_ID", "", "ANWE", "Planung Merkblätter", "", {20, 2, 30}, "", false},
    {231, "Plan-Druck Pflegestandards", "Pflegestandards_ID", "", "PSTD", "Planung Pflegestandards", "", {20, 2, 30}, "", false},
    {233, "Plan-Druck Aufbereitung", "DRUCKAUFBEREITUNG_ID", "", "AUFB", "Planung Aufbereitung", "", {20, 2, 30}, "", false},
    {215, "Plan-Druck PLANBASISDATEN", "DRUCKPLA_ID", "", "PLAN", "Planung Planbasisdaten", "Code|Objektgruppe", {21, 2, 30}, "", false},
    {224, "HTML-Ausgabe", "HTMLHygiene_ID", "", "", "HTML Vorlagen Hygieneplan", "Bezeichnung|Code", {22}, "", false},
    {225, "HTML-Ausgabe", "HTMLDesinfekt_ID", "", "", "HTML Vorlagen Desinfektionsplan", "Bezeichnung|Code", {22}, "", false},
    {227, "HTML-Ausgabe", "HTMLAushang_ID", "", "", "HTML Vorlagen Aushangliste", "Bezeichnung|Code", {22}, "", false},
    {226, "HTML-Ausgabe", "HTMLProtokoll_ID", "", "", "HTML Vorlagen Protokollliste", "Bezeichnung|Code", {22}, "", false},
    {222, "HTML-Ausgabe", "HTMLAnwendungen_ID", "", "", "HTML Vorlagen Merkblätter", "Bezeichnung|Code", {22}, "", false},
    {223, "HTMLHAUT-Ausgabe", "HTMLHautschutz_ID", "", "", "HTML Vorlagen Hautschutz", "Bezeichnung|Code", {22}, "", false},
    {217, "MV_Linklist", "LINK_ID", "LI_", "", "HTML Vorlagen", "", {}, "", false},
    {218, "Plan-Druck Hutschutzpläne", "DRUCKHAUT_ID", "", "HAUT", "Planung Hautschutz", "", {20, 2, 30}, "", false},
    {220, "Plan-Druck HAUTSCHUTZPLANBASISDATEN", "DRUCKHAUTPLA_ID", "", "PLHA", "Planung Hautschutz Planbasisdaten", "Code|Objektgruppe", {23, 2, 30}, "", false},
    {228, "Datenblatt Desinfektionsmittel", "DaDes_ID", "", "DESC", "Datenblatt Desinfektionsmittel", "", {24, 2, 30}, "", false},
};

// Works in both directions: each row must match its record, and each number from 0 to 400 without
// a row must still equal a default record. A registration that is added, dropped or moved to
// another number therefore fails here.
TEST_F(RegistryTest, StartUpRegistersEveryTableAndObjectAndNothingElse)
{
    // A new registration needs a new row and a higher count here.
    ASSERT_EQ(kRegistered.size(), 34);
    QSet<qint16> numbers;
    for (const Registered &r : kRegistered) {
        SCOPED_TRACE(r.nr);
        numbers.insert(r.nr);
        TabellenDef expected;
        expected.TabName = QString::fromUtf8(r.tabName);
        expected.IDName = QString::fromUtf8(r.idName);
        expected.Prefix = QString::fromUtf8(r.prefix);
        expected.KurzCode = QString::fromUtf8(r.kurzCode);
        expected.Caption = QString::fromUtf8(r.caption);
        expected.SpaltenListe = QString::fromUtf8(r.spalten);
        // Row 14 with {19, 2, 30} gives a 250-character mask with ones at 2, 19 and 30; row 1
        // keeps the single character "0".
        expected.UsageMask = r.mask.isEmpty() ? QString::fromUtf8(r.literalMask) : DBTOOLS::MakeFlagString(r.mask);
        expected.IsSQLTable = r.sql;
        const TabellenDef got = DBTOOLS::GetTabDefinition(r.nr);
        // The single comparisons name the field that differs. The comparison of whole records
        // after them also covers fields without a column in the table, such as ExtNr and
        // AutoRecid.
        EXPECT_EQ(got.TabName, expected.TabName);
        EXPECT_EQ(got.IDName, expected.IDName);
        EXPECT_EQ(got.Prefix, expected.Prefix);
        EXPECT_EQ(got.KurzCode, expected.KurzCode);
        EXPECT_EQ(got.Caption, expected.Caption);
        EXPECT_EQ(got.SpaltenListe, expected.SpaltenListe);
        EXPECT_EQ(got.UsageMask, expected.UsageMask);
        EXPECT_EQ(got.IsSQLTable, expected.IsSQLTable);
        EXPECT_TRUE(got == expected) << "a field that no registration sets is not empty";
    }
    // The bound is the number start passes to InitTabRegistry.
    EXPECT_EQ(DBTOOLS::GetTabUpperBound(), 400);
    for (qint16 nr = 0; nr <= 400; ++nr)
        if (!numbers.contains(nr))
            EXPECT_TRUE(DBTOOLS::GetTabDefinition(nr) == TabellenDef()) << nr << " should stay unregistered";
}

// 234 is registered in both modes; what changes is its short code and its mask, and the mask
// decides whether a list offers it.
TEST_F(RegistryTest, DeveloperModeOffersTheTableOfContents)
{
    // In normal mode 234 has an empty mask, so no pair of masks can match it.
    EXPECT_FALSE(listed(maskOf({2, 3}), maskOf({30})).contains(234));
    start(true);
    EXPECT_EQ(DBTOOLS::GetTabKurzCode(234), "MQCO");
    EXPECT_EQ(DBTOOLS::GetTabDefinition(234).UsageMask, maskOf({25, 2, 30}));
    // Position 2 of its mask {25, 2, 30} meets the first mask and position 30 the second.
    EXPECT_TRUE(listed(maskOf({2, 3}), maskOf({30})).contains(234));
}

// The edition changes the physical names behind 19 and 200. Code that goes by number is not
// affected, since the prefix of 19 and the caption of 200 read as in edition 30.
TEST_F(RegistryTest, AnotherEditionUsesTheCentralTextAndSymbolTables)
{
    start(false, 21);
    EXPECT_EQ(DBTOOLS::GetTabName(19), "MV_STDTEXT2");
    EXPECT_EQ(DBTOOLS::GetTabName(200), "MV_SYMBOLE2");
    EXPECT_EQ(DBTOOLS::GetTabPrefix(19), "STD_");
    EXPECT_EQ(DBTOOLS::GetTabCaption(200), "Katalog Symbole");
}

// A record must match both masks. One common position is enough for the first: no record carries
// 3, yet {2, 3} lists those that carry 2. The result is sorted by number, so 379 comes last
// although it stands in the middle of the table above.
TEST_F(RegistryTest, ListsOfferTheEntriesOfBothMasksInAscendingNumber)
{
    // The HTML entries 222 to 227 carry only position 22 and are missing here.
    EXPECT_EQ(listed(maskOf({2, 3}), maskOf({30})),
              (QList<qint16>{10, 14, 15, 16, 19, 200, 201, 202, 211, 212, 213, 214, 215, 218, 220, 221, 228, 231,
                             233, 379}));
    // 215, 220 and 228 are print entries too, but carry 21, 23 and 24 in place of 20, so they drop
    // out.
    EXPECT_EQ(listed(maskOf({20}), maskOf({30})), (QList<qint16>{211, 212, 213, 214, 218, 221, 231, 233}));
    // With position 22 alone in their masks, the HTML entries appear only if the second mask
    // contains 22 as well.
    EXPECT_EQ(listed(maskOf({22}), maskOf({22})), (QList<qint16>{222, 223, 224, 225, 226, 227}));
    // No second mask, or masks that nothing carries, list nothing.
    EXPECT_TRUE(listed(maskOf({2}), QString()).isEmpty());
    // A mask of blanks counts as no mask.
    EXPECT_TRUE(listed(maskOf({2}), "   ").isEmpty());
    // Start-up gives none of its records position 52, 87 or 106, so the matching second mask does
    // not help.
    EXPECT_TRUE(listed(maskOf({52, 87, 106}), maskOf({30})).isEmpty());
    // Entries with the mask "0", an empty mask or no caption are never offered.
    const QList<qint16> all = listed(QString(250, '1'), QString(250, '1'));
    // Even masks of 250 ones find nothing to meet: 1, 4, 54, 203 and 210 hold the single "0",
    // while 3, 217 and 234 hold an empty mask.
    for (qint16 nr : {1, 3, 4, 54, 203, 210, 217, 234})
        EXPECT_FALSE(all.contains(nr)) << nr;

    // Counts from 1 through the same ascending list of eight: the first is 211, the eighth 233.
    // The ninth is past the end and gives 0, which stands for no table.
    EXPECT_EQ(DBTOOLS::GetNthTabByFlags(1, maskOf({20}), maskOf({30})), 211);
    EXPECT_EQ(DBTOOLS::GetNthTabByFlags(8, maskOf({20}), maskOf({30})), 233);
    EXPECT_EQ(DBTOOLS::GetNthTabByFlags(9, maskOf({20}), maskOf({30})), 0);
}

// Filling appends and does not clear: the item already there keeps row 0 and the eight entries
// take rows 1 to 8, so the count is 9. A caller that refills a list has to clear it first.
TEST_F(RegistryTest, ListWidgetsGetTheTrimmedCaptionAndTheNumberAsItemData)
{
    QListWidget list;
    list.addItem("kept");
    DBTOOLS::FillTabList(&list, maskOf({20}), maskOf({30}));
    ASSERT_EQ(list.count(), 9);
    EXPECT_EQ(list.item(0)->text(), "kept");
    EXPECT_EQ(list.item(1)->text(), "Planung Hygieneplan");
    // The registry number travels as item data, which lets a selection be traced back to its
    // record without comparing captions.
    EXPECT_EQ(ui::itemData(list.item(1)), 211);
    EXPECT_EQ(ui::itemData(list.item(8)), 233);

    QComboBox combo;
    // 215 is the only record that carries position 21, so exactly one item is expected.
    DBTOOLS::FillTabList(&combo, maskOf({21}), maskOf({30}));
    ASSERT_EQ(combo.count(), 1);
    EXPECT_EQ(combo.itemText(0), "Planung Planbasisdaten");
    EXPECT_EQ(combo.itemData(0).toInt(), 215);
}

TEST_F(RegistryTest, GridCellsAndRowsGetTheListedCaptions)
{
    grid::SpreadGrid grid;
    // The grid must be large enough for the cell at column 3, row 2 that is filled below.
    grid.setMaxCols(4);
    grid.setMaxRows(3);
    grid.setBlockMode(true);
    // The column comes before the row. Block mode was switched on beforehand to show that the call
    // fills one cell and puts the caller's setting back.
    DBTOOLS::FillTabComboCell(&grid, 3, 2, maskOf({20}), maskOf({30}));
    EXPECT_TRUE(grid.BlockMode()) << "the caller's block mode comes back";
    grid.setBlockMode(false);
    grid.setCol(3);
    grid.setRow(2);
    EXPECT_EQ(grid.CellType(), grid::CellTypeComboBox);
    // The same eight entries FillTabList gives for these masks.
    ASSERT_EQ(grid.TypeComboBoxCount(), 8);
    grid.setTypeComboBoxIndex(0);
    EXPECT_EQ(grid.TypeComboBoxString(), "Planung Hygieneplan");
    // Only the row changes; the column is still 3, so this is the cell directly above the filled
    // one.
    grid.setRow(1);
    EXPECT_NE(grid.CellType(), grid::CellTypeComboBox) << "only the one cell";

    // 3 has an empty mask and so is not among the entries these masks list; the call must leave
    // the row as it was.
    DBTOOLS::FillTabGridRow(&grid, maskOf({20}), 3, maskOf({30}));
    grid.setCol(1);
    grid.setRow(1);
    EXPECT_EQ(grid.Text(), QString()) << "an entry that is not listed writes nothing";
    // 211 is listed, so its number goes into column 1 and its caption into column 2 of row 1,
    // which was selected before the call.
    DBTOOLS::FillTabGridRow(&grid, maskOf({20}), 211, maskOf({30}));
    grid.setCol(1);
    EXPECT_EQ(grid.Text(), "211");
    grid.setCol(2);
    EXPECT_EQ(grid.Text(), "Planung Hygieneplan");
    // After a hit the active cell is the one with the caption, and redrawing is on.
    EXPECT_EQ(grid.ActiveCol(), 2);
    EXPECT_EQ(grid.ActiveRow(), 1);
    EXPECT_TRUE(grid.Redraw());
}

// Numbers at or beyond the bounds have no record to ask, so a built-in default mask answers for
// them. The expectations show that it contains 2 and 4 but not 30.
TEST_F(RegistryTest, TheDefaultMaskAnswersForNumbersAtAndOutsideTheBounds)
{
    const QString layouts = maskOf({2});
    // 0 and 400 count as outside just like -1 and 401, although 400 is the upper bound itself.
    for (qint16 nr : {0, 400, -1, 401})
        EXPECT_TRUE(DBTOOLS::TabHasFlagOrDefault(layouts, nr)) << nr;
    EXPECT_TRUE(DBTOOLS::TabHasFlagOrDefault(maskOf({4}), 0));
    EXPECT_FALSE(DBTOOLS::TabHasFlagOrDefault(maskOf({30}), 400));
    // 5 lies within the bounds, so its own empty record is asked and the default mask does not
    // step in.
    EXPECT_FALSE(DBTOOLS::TabHasFlagOrDefault(layouts, 5)) << "unregistered";
    EXPECT_TRUE(DBTOOLS::TabHasFlagOrDefault(layouts, 15));
    EXPECT_FALSE(DBTOOLS::TabHasFlagOrDefault(layouts, 1)) << "mask \"0\"";
    EXPECT_FALSE(DBTOOLS::TabHasFlagOrDefault(layouts, 3)) << "empty mask";
    // TabHasFlag takes the number first and the mask second, the reverse of TabHasFlagOrDefault.
    EXPECT_TRUE(DBTOOLS::TabHasFlag(201, maskOf({14})));
    EXPECT_FALSE(DBTOOLS::TabHasFlag(15, maskOf({14})));
}

TEST_F(RegistryTest, AccessorsTrimAndUpperCaseNamesAndPrefixesOnly)
{
    // The record itself keeps "Plan-Druck Hutschutzpläne"; the upper case, umlaut included, is
    // made when the name is read. ID names and short codes below come back in their own case.
    EXPECT_EQ(DBTOOLS::GetTabName(218), QStringLiteral("PLAN-DRUCK HUTSCHUTZPLÄNE"));
    EXPECT_EQ(DBTOOLS::GetTabName(217), "MV_LINKLIST");
    EXPECT_EQ(DBTOOLS::GetTabIDName(221), "Anwendung_ID");
    EXPECT_EQ(DBTOOLS::GetTabKurzCode(16), "konz");
    EXPECT_EQ(DBTOOLS::GetTabKurzCode(0), "");
    // The layout code is the short code "HYGP" with four zeros appended.
    EXPECT_EQ(DBTOOLS::GetTabLayoutCode(211), "HYGP0000");
    // The column list of 201 is "Bezeichnung|Code|Gruppe". Items count from 1, so 3 is the last
    // one and 4 gives an empty text instead of an error.
    EXPECT_EQ(DBTOOLS::GetSpaltenItem(201, 3), "Gruppe");
    EXPECT_EQ(DBTOOLS::GetSpaltenItem(201, 4), "");
    // Numbers within the bounds but without a registration answer with empty values.
    for (qint16 nr : {5, 76, 287}) {
        EXPECT_EQ(DBTOOLS::GetTabName(nr), "");
        EXPECT_FALSE(DBTOOLS::IsSQLTable(nr));
    }
    // This setter trims and upper-cases before it stores, so the record already holds the changed
    // texts. Names registered at start-up keep their mixed case in the record.
    EXPECT_EQ(DBTOOLS::SetTabNameAndPrefix(5, "  mv_extra ", " ex_ "), 0);
    EXPECT_EQ(DBTOOLS::GetTabDefinition(5).TabName, "MV_EXTRA");
    EXPECT_EQ(DBTOOLS::GetTabDefinition(5).Prefix, "EX_");
}

TEST_F(RegistryTest, SearchesGiveTheFirstMatchingNumber)
{
    // The search text is trimmed, but its case counts: the lower-case spelling below finds nothing
    // and gives 0.
    EXPECT_EQ(DBTOOLS::FindTabByName(" MV_BEREICH "), 15);
    EXPECT_EQ(DBTOOLS::FindTabByName("mv_bereich"), 0);
    EXPECT_EQ(DBTOOLS::FindTabByNameNoCase("mv_bereich"), 15);
    // Five records share this name, 222 and 224 to 227; the lowest number wins. The comparison
    // uses the stored mixed-case name, not the upper-case form GetTabName returns.
    EXPECT_EQ(DBTOOLS::FindTabByName("HTML-Ausgabe"), 222);
    // A blank text must not match the empty names of unregistered records.
    EXPECT_EQ(DBTOOLS::FindTabByNameNoCase("  "), 0);
    // ID names are compared without regard to case, umlauts included.
    EXPECT_EQ(DBTOOLS::FindTabByIDName("häufigkeit_id"), 14);
    EXPECT_EQ(DBTOOLS::FindTabByIDName("ANWENDUNG_ID"), 221);
    EXPECT_EQ(DBTOOLS::FindTabByIDName(""), 0);
    // 0 is the value of an unset ExtNr, so a search for it must give no table instead of the first
    // record without one.
    EXPECT_EQ(DBTOOLS::FindTabByExtNr(0), 0);
    EXPECT_EQ(DBTOOLS::FindTabByExtNr(7), 0);
}

// The caller's record is taken by reference and is empty after the call, so it has to be filled
// again before it can define another table.
TEST_F(RegistryTest, SetTabDefinitionStoresACopyAndClearsTheCallersRecord)
{
    TabellenDef def;
    def.TabName = "MV_PARTNER";
    def.ExtNr = 7;
    def.Caption = "Partner";
    def.UsageMask = maskOf({101, 102});
    DBTOOLS::SetTabDefinition(300, def);
    EXPECT_TRUE(def == TabellenDef());
    EXPECT_EQ(DBTOOLS::GetTabName(300), "MV_PARTNER");
    EXPECT_EQ(DBTOOLS::FindTabByExtNr(7), 300);
    // Here all the positions asked for must be present: 101 alone matches, 101 with 103 does not.
    // Without a match the list holds one empty Variant and is not itself empty, so a caller cannot
    // test for success with isEmpty.
    EXPECT_EQ(DBTOOLS::GetTabsWithAllFlags(maskOf({101})), (QList<Variant>{Variant(qint16(300))}));
    EXPECT_EQ(DBTOOLS::GetTabsWithAllFlags(maskOf({101, 103})), (QList<Variant>{Variant()}));
    DBTOOLS::SetTabCaption(300, "Partnertabelle");
    EXPECT_EQ(DBTOOLS::GetTabCaption(300), "Partnertabelle");
}

// Initialising again with the same bound still empties the registry, so the definitions have to be
// registered again afterwards.
TEST_F(RegistryTest, InitTabRegistryDiscardsEveryRecord)
{
    DBTOOLS::InitTabRegistry(400);
    EXPECT_EQ(DBTOOLS::GetTabName(15), "");
    EXPECT_EQ(DBTOOLS::FindTabByIDName("BEREICH_ID"), 0);
}

struct Expansion {
    const char *name;
    const char *text;
    // With no number given, all SQL tables are tried. As soon as one is given, only the given
    // tables are expanded; 0 and -1 count as not given.
    qint16 nr1, nr2, nr3;
    const char *expected;
};

class ExpansionTest : public RegistryTest, public ::testing::WithParamInterface<Expansion> {};

TEST_P(ExpansionTest, ExpandsLogicalNamesOutsideQuotedText)
{
    const Expansion &c = GetParam();
    EXPECT_EQ(DBTOOLS::ReplaceTabPlaceholders(QString::fromUtf8(c.text), c.nr1, c.nr2, c.nr3),
              QString::fromUtf8(c.expected));
}

// BEREICH_ID becomes MV_BEREICH and BEREICH_ID.CODE becomes MV_BEREICH.BA_CODE, while BA_TYP
// already has its prefix and does not get a second one. Text in single or double quotes stays as
// typed, and an unclosed quote protects everything up to the end. A print object is expanded only
// when its number is given: DRUCKHYG_ID.X then gets the upper-case name and, as 211 has no prefix,
// keeps X. The case names become part of the test names, so they must be unique and free of
// blanks.
INSTANTIATE_TEST_SUITE_P(
    Registry, ExpansionTest,
    ::testing::Values(
        Expansion{"AllTablesFourForms",
                  "SELECT BEREICH_ID.* FROM BEREICH_ID WHERE BEREICH_ID.CODE = 1 AND BEREICH_ID.BA_TYP = 1", 0, 0, 0,
                  "SELECT MV_BEREICH.* FROM MV_BEREICH WHERE MV_BEREICH.BA_CODE = 1 AND MV_BEREICH.BA_TYP = 1"},
        Expansion{"WrittenFieldKeepsItsCase", "select plan_id.objekt from plan_id", 0, 0, 0,
                  "select MV_PLANUNG.PLA_objekt from MV_PLANUNG"},
        Expansion{"UmlautNameWithoutRegardToCase", "SELECT * FROM häufigkeit_id WHERE HÄUFIGKEIT_ID.CODE=1", 0, 0, 0,
                  "SELECT * FROM MV_HAEUFIGKEIT WHERE MV_HAEUFIGKEIT.HAE_CODE=1"},
        Expansion{"PrintObjectsAndLinkListStay", "SELECT DRUCKHYG_ID.X, LINK_ID.CODE FROM LINK_ID", 0, 0, 0,
                  "SELECT DRUCKHYG_ID.X, LINK_ID.CODE FROM LINK_ID"},
        Expansion{"SingleQuotedValueStaysAsTyped",
                  "INSERT INTO BEREICH_ID (BEREICH_ID.BEZ) VALUES ('siehe BEREICH_ID.CODE und plan_id')", 0, 0, 0,
                  "INSERT INTO MV_BEREICH (MV_BEREICH.BA_BEZ) VALUES ('siehe BEREICH_ID.CODE und plan_id')"},
        Expansion{"DoubledQuoteKeepsTheLiteralWhole",
                  "UPDATE PLAN_ID SET PLAN_ID.TEXT = 'O''Neil PLAN_ID' WHERE PLAN_ID.RECID = 3", 0, 0, 0,
                  "UPDATE MV_PLANUNG SET MV_PLANUNG.PLA_TEXT = 'O''Neil PLAN_ID' WHERE MV_PLANUNG.PLA_RECID = 3"},
        Expansion{"DoubleQuotedValueStays", "SELECT * FROM STD_ID WHERE STD_ID.CODE = \"STD_ID\"", 0, 0, 0,
                  "SELECT * FROM MV_STDTEXT WHERE MV_STDTEXT.STD_CODE = \"STD_ID\""},
        Expansion{"UnclosedQuoteProtectsTheRest", "SELECT * FROM USER_ID WHERE x = 'USER_ID", 0, 0, 0,
                  "SELECT * FROM MV_USER WHERE x = 'USER_ID"},
        Expansion{"GivenNumbersOnly", "SELECT BEREICH_ID.CODE, PLAN_ID.TYP, DRUCKHYG_ID.X", 15, 211, 0,
                  "SELECT MV_BEREICH.BA_CODE, PLAN_ID.TYP, PLAN-DRUCK HYGIENEPLÄNE.X"},
        Expansion{"ThirdNumberCounts", "BEREICH_ID PLAN_ID USER_ID", 15, -1, 54, "MV_BEREICH PLAN_ID MV_USER"},
        Expansion{"UnregisteredNumberChangesNothing", "SELECT a.b FROM x", 5, 0, 0, "SELECT a.b FROM x"},
        Expansion{"EmptyText", "", 0, 0, 0, ""}),
    [](const ::testing::TestParamInfo<Expansion> &info) { return std::string(info.param.name); });

// The result begins with 0 even if no table is found. Logical names are recognised in any case,
// and physical names count as well.
TEST_F(RegistryTest, TablesNamedInAStatement)
{
    EXPECT_EQ(DBTOOLS::GetTabsInSQL("select bereich_id.code, MV_PLANUNG.PLA_TYP from x"),
              (QList<qint16>{0, 15, 203}));
    EXPECT_EQ(DBTOOLS::GetTabsInSQL("SELECT 1 FROM dual"), (QList<qint16>{0}));
    // Print objects are no SQL tables; given numbers are tested whatever they are.
    EXPECT_EQ(DBTOOLS::GetTabsInSQL("SELECT DRUCKHYG_ID.X"), (QList<qint16>{0}));
    // The order follows the arguments, 211 before 15, and not the numbers. 203 was given too but
    // is not named in the text, so it is left out.
    EXPECT_EQ(DBTOOLS::GetTabsInSQL("SELECT DRUCKHYG_ID.X, BEREICH_ID.Y", 211, 15, 203), (QList<qint16>{0, 211, 15}));
    EXPECT_EQ(DBTOOLS::GetTabsInSQL("SELECT a.b", 5), (QList<qint16>{0})) << "unregistered number";
}

// A number is turned into its table name through the registry; a text is taken as the name itself.
TEST_F(RegistryTest, SequenceAndTriggerNames)
{
    EXPECT_EQ(DBTOOLS::GetSequenceName(Variant(203)), "seq_MV_PLANUNG");
    EXPECT_EQ(DBTOOLS::GetTriggerName(Variant("MV_BEREICH")), "trg_MV_BEREICH");
    EXPECT_EQ(DBTOOLS::GetTriggerName(Variant(qint16(15))), "trg_MV_BEREICH");
}

// Needs no fixture, since the two numbers are kept without a look at the registry. Setting the
// second must not disturb the first.
TEST(TabNumbers, CurrentAndLastInsertNumbersAreKept)
{
    DBTOOLS::SetAktTabNr(15);
    DBTOOLS::SetLastTabNr(203);
    EXPECT_EQ(DBTOOLS::GetAktTabNr(), 15);
    EXPECT_EQ(DBTOOLS::GetLastTabNr(), 203);
}

}  // namespace
