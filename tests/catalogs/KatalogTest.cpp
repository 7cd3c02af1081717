/*
 * Checks the Katalog functions that the catalogue forms share, mostly by calling them directly
 * without a full form. Tables are chosen by number, such as 14 for MV_HAEUFIGKEIT, 19 for
 * MV_STDTEXT and 201 for MV_CHECKPOINT. For a search, InitSeekTabColumns prepares a criteria grid,
 * the test fills one cell, and BuildSeekStatement turns it into SQL that is compared as text.
 * Other tests cover captions, defaults for new records, duplicates, use checks and counts. Some
 * results depend on global values, the plan kind and the form mode, which have to be set before
 * the call.
 */
#include <QLineEdit>

#include "catalogs/Katalog.h"
#include "data/SQLDefinition.h"
#include "framework/SeekCls.h"
#include "tests/catalogs/CatalogFixture.h"

class KatalogTest : public CatalogFixture {};

TEST_F(KatalogTest, CaptionNamesTheEntryCount)
{
    // The number before the closing bracket appears only from one entry on, with T216 for a single
    // entry and T217 for several; an empty catalogue shows T1153 alone.
    const struct {
        int count;
        const char *caption;
    } cases[] = {
        {0, "Katalog Häufigkeiten (T1153)"},
        {1, "Katalog Häufigkeiten (1 T216 )"},
        {25, "Katalog Häufigkeiten (25 T217 )"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Katalog::KatalogCaptionText(14, c.count), QString::fromUtf8(c.caption)) << c.count;
    // A designation passed in takes the place of the whole "Katalog Häufigkeiten".
    EXPECT_EQ(Katalog::KatalogCaptionText(14, 2, QStringLiteral("Eigen")), "Eigen (2 T217 )");
}

TEST_F(KatalogTest, TimeCodeIsTheSecondToTenthDecimalOfTheDay)
{
    // The day fraction is rounded to ten decimals and its first decimal dropped. 12:00:01 is 43201
    // / 86400 = 0.5000115741, which leaves 000115741; 18:00 is 0.75, which leaves 500000000.
    // Without the first decimal the codes repeat every 2.4 hours, so noon gives the same code as
    // midnight.
    const struct {
        QTime time;
        const char *code;
    } cases[] = {
        {QTime(12, 0, 1), "000115741"},
        {QTime(0, 0, 0), "000000000"},
        {QTime(18, 0, 0), "500000000"},
    };
    for (const auto &c : cases) {
        const double day = vb::fromDateTime(QDateTime(QDate(2026, 5, 4), c.time));
        EXPECT_EQ(Katalog::TimeCode(day), c.code) << c.time.toString().toStdString();
    }
}

TEST_F(KatalogTest, NewRecordDefaultsFillCodeAndDesignationColumn)
{
    // A missing code or designation is filled with the time code, here 000115741, the one for
    // 12:00:01 in the test above. Table 19 is the exception: its empty text is stored as Null. The
    // column that takes the designation depends on the table: BEZEICH, TEXT or NAME1.
    const struct {
        qint16 table;
        const char *code;
        const char *designation;
        const char *expectField;
        const char *expectCode;
        const char *expectDesignation;
    } cases[] = {
        {14, "", "Täglich", "BEZEICH", "000115741", "'Täglich'"},
        {14, "A1", "", "BEZEICH", "A1", "'000115741'"},
        {19, "S1", "", "TEXT", "S1", " Null"},
        {1, "K", "", "NAME1", "K", "'000115741'"},
    };
    for (const auto &c : cases) {
        SQLDefinition s;
        s.SQLInsert(vb::Variant(qint32(c.table)));
        const QString code = Katalog::SetNewRecordDefaults(s, c.table, 0, QString::fromUtf8(c.code),
                                                           QString::fromUtf8(c.designation));
        EXPECT_EQ(code, c.expectCode) << c.table;
        EXPECT_EQ(s.SQLSet(QString::fromUtf8(c.expectField)), QString::fromUtf8(c.expectDesignation)) << c.table;
    }
    // Record number 5 marks an existing record, unlike the 0 passed above. It gets no defaults:
    // the returned code is empty and nothing is added to the statement, although both texts were
    // given.
    SQLDefinition existing;
    existing.SQLUpdate(vb::Variant(14));
    EXPECT_EQ(Katalog::SetNewRecordDefaults(existing, 14, 5, "X", "Y"), "");
    EXPECT_EQ(existing.SQLSet(QString()), "");
}

TEST_F(KatalogTest, DuplicateCheckListsOtherRowsWithSameCodeOrMatchingDesignation)
{
    exec("INSERT INTO MV_HAEUFIGKEIT (HAE_CODE, HAE_BEZEICH) VALUES ('T', 'Täglich')");
    exec("INSERT INTO MV_HAEUFIGKEIT (HAE_CODE, HAE_BEZEICH) VALUES ('W', 'Wöchentlich')");
    exec("INSERT INTO MV_HAEUFIGKEIT (HAE_CODE, HAE_BEZEICH) VALUES (NULL, 'Monatlich')");
    // Either match is enough: "täglich" finds row 1 by designation regardless of letter case, and
    // "W" finds row 2 by code although "Neu" differs. With record number 1 the row does not count
    // as its own duplicate. A row without a code is still found by designation and listed with an
    // empty code part.
    const struct {
        const char *code;
        const char *designation;
        qint32 recid;
        bool duplicate;
        const char *listed;
    } cases[] = {
        {"X", "täglich", 0, true, "T - Täglich"},
        {"W", "Neu", 0, true, "W - Wöchentlich"},
        {"T", "Täglich", 1, false, ""},
        // Wildcard characters typed in a designation stand for themselves.
        {"X", "T?glich", 0, false, ""},
        {"X", "*", 0, false, ""},
        {"X", "Monatlich", 0, true, " - Monatlich"},
        {"Y", "Jährlich", 0, false, ""},
    };
    for (const auto &c : cases) {
        testsupport::messages().clear();
        // CheckDoubleEntry is given only the form, so the entries have to be children carrying the
        // object names "Code" and "Bezeich".
        QWidget form;
        auto *code = new QLineEdit(QString::fromUtf8(c.code), &form);
        code->setObjectName("Code");
        auto *bez = new QLineEdit(QString::fromUtf8(c.designation), &form);
        bez->setObjectName("Bezeich");
        EXPECT_EQ(Katalog::CheckDoubleEntry(&form, 14, c.recid), c.duplicate) << c.designation;
        if (c.duplicate) {
            ASSERT_EQ(boxes().size(), 1);
            EXPECT_TRUE(boxes().first().text.startsWith("MSG8000"));
            EXPECT_TRUE(boxes().first().text.contains("Code - Bezeichung"));
            EXPECT_TRUE(boxes().first().text.contains(QString::fromUtf8(c.listed) + "\r\n")) << c.designation;
        } else {
            EXPECT_TRUE(boxes().isEmpty()) << c.designation;
        }
    }
}

TEST_F(KatalogTest, StandardTextsCompareOnlyTheirCode)
{
    exec("INSERT INTO MV_STDTEXT (STD_CODE, STD_TEXT) VALUES ('A', 'Hände waschen')");
    QWidget form;
    auto *code = new QLineEdit("B", &form);
    code->setObjectName("Code");
    auto *bez = new QLineEdit("Hände waschen", &form);
    bez->setObjectName("Bezeich");
    // The same text under another code is accepted for table 19. Once the code matches, again
    // regardless of letter case, the list shows the code alone on its line, without the text.
    EXPECT_FALSE(Katalog::CheckDoubleEntry(&form, 19, 0));
    code->setText("a");
    EXPECT_TRUE(Katalog::CheckDoubleEntry(&form, 19, 0));
    EXPECT_TRUE(boxes().last().text.contains("\r\nA\r\n"));
}

TEST_F(KatalogTest, SearchStatementsByCriterion)
{
    // BuildSeekStatement takes no plan kind as an argument. The case for table 15 relies on this
    // value for its BA_TYP = 1.
    framework::HandOver().PlanungsArt = 1;
    // A code is compared as typed, so "1" stays '1', while a designation gets a star at its end:
    // "des" becomes 'DES*'. A group name, in column 6, gets no star. T1842, the first entry of the
    // group list in a later test, asks for rows without a value, hence IS NULL. "Regel 12" looks
    // for the code 12 only.
    const struct {
        qint16 table;
        int column;
        const char *typed;
        bool groups;
        const char *extra;
        QStringList contains;
        QStringList absent;
    } cases[] = {
        {14, 4, "1", false, "", {"MV_HAEUFIGKEIT.HAE_CODE LIKE '1'", "ORDER BY MV_HAEUFIGKEIT.HAE_CODE"}, {"GRUPPEN"}},
        {14, 5, "des", false, "", {"MV_HAEUFIGKEIT.HAE_BEZEICH LIKE 'DES*'"}, {}},
        {14, 4, "1*", false, "", {"HAE_CODE LIKE '1*'"}, {}},
        {14, 5, "T1842", false, "", {"MV_HAEUFIGKEIT.HAE_BEZEICH IS NULL"}, {"LIKE"}},
        {14, 4, "Regel 12", false, "", {"HAE_CODE LIKE '12'"}, {"REGEL"}},
        {19, 5, "hä", false, "", {"MV_STDTEXT.STD_TEXT LIKE 'HÄ*'", "ORDER BY MV_STDTEXT.STD_CODE"}, {}},
        {15, 5, "s", false, "", {"BA_TYP = 1"}, {}},
        {201, 6, "Bad", true, " CHE_RECID = CHE_RECID AND GRUPPEN_ID.GRUPPE =  201",
         {"MV_GRUPPEN", "CHE_RECID = CHE_RECID", "MV_GRUPPEN.GRP_BEZEICH LIKE 'BAD'"}, {}},
    };
    for (const auto &c : cases) {
        grid::SpreadGrid criteria;
        Katalog::InitSeekTabColumns(&criteria, c.table, false, !c.groups, 0, false);
        criteria.setCellText(c.column, 1, QString::fromUtf8(c.typed));
        SQLDefinition s;
        ASSERT_TRUE(Katalog::BuildSeekStatement(s, c.table, &criteria, c.column, QString::fromUtf8(c.extra),
                                                c.groups, false));
        const QString sql = s.SQL();
        // Letter case is ignored here, so these cases do not settle whether the typed text is
        // upper-cased in the statement.
        for (const QString &part : c.contains) {
            EXPECT_TRUE(sql.contains(part, Qt::CaseInsensitive)) << sql.toStdString() << " lacks " << part.toStdString();
        }
        for (const QString &part : c.absent)
            EXPECT_FALSE(sql.contains(part, Qt::CaseInsensitive)) << sql.toStdString();
    }
}

TEST_F(KatalogTest, AreaSearchFollowsThePlanKindUnlessFormMode7)
{
    // Plan kind and stored area kind do not run in parallel: 1, 2, 3 and 4 select BA_TYP 1, 0, 2
    // and 3. Plan kind 0 adds no condition, and neither does kind 2 in form mode 7.
    const struct {
        int art;
        int formMode;
        const char *kind;
    } cases[] = {{1, 0, "BA_TYP = 1"}, {2, 0, "BA_TYP = 0"}, {3, 0, "BA_TYP = 2"}, {4, 0, "BA_TYP = 3"},
                 {0, 0, ""},           {2, 7, ""}};
    for (const auto &c : cases) {
        // The mode is a global value, so it is set anew for every case and does not carry over
        // from the one before.
        VBTools::SetGlobalValue(VBTools::GVFormModus, vb::Variant(c.formMode));
        grid::SpreadGrid criteria;
        Katalog::InitSeekTabColumns(&criteria, 15, false, false, 0, false);
        criteria.setCellText(5, 1, "a");
        SQLDefinition s;
        ASSERT_TRUE(Katalog::BuildSeekStatementFor(s, 15, &criteria, 5, QString(), false, false, c.art));
        const QString sql = s.SQL();
        if (*c.kind)
            EXPECT_TRUE(sql.contains(c.kind)) << sql.toStdString();
        else
            EXPECT_FALSE(sql.contains("BA_TYP =")) << sql.toStdString();
    }
}

TEST_F(KatalogTest, BlankCriterionStartsNoSearch)
{
    grid::SpreadGrid criteria;
    Katalog::InitSeekTabColumns(&criteria, 14, false, false, 0, false);
    // Blanks alone count as no criterion: the result is false, which tells the caller not to
    // search.
    criteria.setCellText(5, 1, "   ");
    SQLDefinition s;
    EXPECT_FALSE(Katalog::BuildSeekStatement(s, 14, &criteria, 5, QString(), false, false));
}

TEST_F(KatalogTest, GroupColumnShownOnlyForGroupedTablesWithGroupsOn)
{
    exec("INSERT INTO MV_GRUPPEN (GRP_RECID, GRP_CODE, GRP_BEZEICH, GRP_GRUPPE) VALUES (1, 'B', 'Bad', 201)");
    exec("INSERT INTO MV_GRUPPEN (GRP_RECID, GRP_CODE, GRP_BEZEICH, GRP_GRUPPE) VALUES (2, 'K', 'Küche', 201)");
    // A group of another catalogue, which must not turn up in the list offered for objects.
    exec("INSERT INTO MV_GRUPPEN (GRP_RECID, GRP_CODE, GRP_BEZEICH, GRP_GRUPPE) VALUES (3, 'X', 'Fremd', 202)");
    grid::SpreadGrid objects;
    Katalog::InitSeekTabColumns(&objects, 201, false, false, 0, false);
    EXPECT_GT(objects.ColWidth(6), 0);
    // TypeComboBoxList reads the cell picked by column and row, so both are set first. The entries
    // are separated by tabs, with T1842 ahead of the two groups of 201.
    objects.setCol(6);
    objects.setRow(1);
    EXPECT_EQ(objects.TypeComboBoxList(), "T1842\tBad\tKüche");
    grid::SpreadGrid products;
    // The same position holds false for the objects above; true hides the group column by giving
    // it width 0. Table 202 still counts as having a group field, as HasGruppeFieldN confirms
    // below.
    Katalog::InitSeekTabColumns(&products, 202, false, true, 0, false);
    EXPECT_EQ(products.ColWidth(6), 0);
    EXPECT_FALSE(Katalog::GroupsSwitchedOn());
    EXPECT_TRUE(Katalog::HasGruppeField(201));
    EXPECT_TRUE(Katalog::HasGruppeFieldN(202, 0));
    EXPECT_FALSE(Katalog::HasGruppeField(14));
    EXPECT_FALSE(Katalog::HasGruppe2Field(201));
    EXPECT_FALSE(Katalog::HasGruppeFieldN(201, 6));
}

TEST_F(KatalogTest, CellLookUpOfAnEmptyCellClearsItsRow)
{
    grid::SpreadGrid grid;
    grid.setMaxCols(4);
    grid.setMaxRows(2);
    // Leftovers of an earlier look-up stand beside the empty cell in column 2. Clearing them keeps
    // the row from pointing to an entry that is no longer named; no search object is created for
    // this.
    grid.setCellText(1, 1, "7");
    grid.setCellText(3, 1, "Täglich");
    std::unique_ptr<SeekCls> seek;
    Katalog::SeekKatalogItem(14, seek, &grid, 2, 1);
    EXPECT_EQ(grid.cellText(1, 1), "");
    EXPECT_EQ(grid.cellText(3, 1), "");
    EXPECT_FALSE(seek);
}

TEST_F(KatalogTest, FieldUseAndCounts)
{
    exec("INSERT INTO MV_CHECKPOINT (CHE_CODE, CHE_BEZEICH, CHE_SYMBOL) VALUES ('A', 'Bett', 7)");
    // Symbol 7 is used by the row just inserted, so the check reports 2100 and returns true; 8 is
    // used nowhere.
    EXPECT_TRUE(Katalog::CheckFieldUse(7, true, 201, "SYMBOL"));
    EXPECT_EQ(messageNumbers(), QStringList{"2100"});
    EXPECT_FALSE(Katalog::CheckFieldUse(8, true, 201, "SYMBOL"));
    // A count may also be unknown, so known() is asserted before the value is read. This keeps a
    // failed count apart from a real 0, as in the second query.
    const DBTOOLS::RowCount one = Katalog::CountKatalog(201);
    ASSERT_TRUE(one.known());
    EXPECT_EQ(one.value(), 1);
    const DBTOOLS::RowCount none = Katalog::CountKatalog(201, "CODE = 'B'");
    ASSERT_TRUE(none.known());
    EXPECT_EQ(none.value(), 0);
    EXPECT_TRUE(Katalog::CheckDeleteAllowed(201, 1));
    EXPECT_FALSE(Katalog::CheckLinkListUse(1, 201));
    EXPECT_EQ(Katalog::GetCodeTexts("0001|", "CODE"), "");
    // Column names are accepted with or without the CHE_ prefix. The blank given for CODE is
    // stored as NULL, which the last query confirms.
    EXPECT_TRUE(Katalog::UpdateRecordFields(201, 1, {"CHE_BEZEICH", "CODE"}, {vb::Variant("Tisch"), vb::Variant(" ")}));
    EXPECT_EQ(value("SELECT CHE_BEZEICH FROM MV_CHECKPOINT"), "Tisch");
    EXPECT_EQ(value("SELECT COUNT(*) FROM MV_CHECKPOINT WHERE CHE_CODE IS NULL"), "1");
}
