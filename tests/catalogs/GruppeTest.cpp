/*
 * Checks the Gruppe form on MV_GRUPPEN: numbering of new groups, searching, the limit on listed
 * rows and deleting. Most tests store groups with addGroup, open the form, then save, search or
 * delete through its buttons and grids, and compare messages and rows. Catalogue 201 holds the
 * object groups the form works on; rows of 202 serve as ones it must leave out.
 */
#include <QLineEdit>
#include <QPushButton>

#include "catalogs/Gruppe.h"
#include "framework/SeekCls.h"
#include "tests/catalogs/CatalogFixture.h"

class GruppeTest : public CatalogFixture {
protected:
    // The one number fills GRP_TYP, GRP_RECID and GRP_POSITION, as %1 occurs three times:
    // addGroup(3, "X", "Vorhanden") stores 3, 3, 'X', 'Vorhanden', 201, 3. It must therefore
    // differ for each group of a test.
    static void addGroup(int typ, const QString &code, const QString &designation, int catalogue = 201)
    {
        exec(QStringLiteral("INSERT INTO MV_GRUPPEN (GRP_TYP, GRP_RECID, GRP_CODE, GRP_BEZEICH, GRP_GRUPPE, GRP_POSITION) "
                            "VALUES (%1, %1, '%2', '%3', %4, %1)")
                 .arg(typ)
                 .arg(code, designation)
                 .arg(catalogue));
    }
};

TEST_F(GruppeTest, NewGroupGetsItsCounterAsRecordNumberCatalogueAndPosition)
{
    // With 3 as the highest number stored, the new group must get 4 as type and record number, and
    // G004 as its HTML name.
    addGroup(3, "X", "Vorhanden");
    Gruppe *form = CatalogueForm::make<Gruppe>(nullptr);
    EXPECT_EQ(form->property("Tag").toString(), "GRUPPEN");
    form->BMAccept->click();
    type(form->Code, "B");
    type(form->Bezeich, "Bad");
    form->BMAccept->click();
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_EQ(value("SELECT GRP_TYP || '/' || GRP_RECID || '/' || GRP_GRUPPE || '/' || GRP_POSITION FROM MV_GRUPPEN "
                    "WHERE GRP_CODE = 'B'"),
              "4/4/201/9999");
    EXPECT_EQ(form->HTMLtxt->text(), "G004");
    // A second save updates the same record, and its position must remain the 9999 given at
    // creation.
    type(form->Bezeich, "Bäder");
    form->BMAccept->click();
    EXPECT_EQ(value("SELECT GRP_POSITION FROM MV_GRUPPEN WHERE GRP_CODE = 'B'"), "9999");
    EXPECT_EQ(value("SELECT GRP_BEZEICH FROM MV_GRUPPEN WHERE GRP_CODE = 'B'"), QString::fromUtf8("Bäder"));
}

TEST_F(GruppeTest, HtmlNameOfGroupSeven)
{
    addGroup(7, "S", "Sanitär");
    Gruppe *form = CatalogueForm::make<Gruppe>(nullptr);
    form->DisplayStammData(7);
    EXPECT_EQ(form->HTMLtxt->text(), "G007");
}

TEST_F(GruppeTest, SearchListsOnlyObjectGroups)
{
    addGroup(1, "A1", "Flur");
    addGroup(2, "A", "Fläche");
    addGroup(3, "B", "Bad");
    addGroup(4, "A2", "Flasche", 202);
    // A code without a star must match exactly, so "A" finds one group and "A*" finds A1 and A. A
    // designation matches by its beginning: "Fl" finds Flur and Fläche. "Flasche" with code A2
    // would fit both "A*" and "Fl" but belongs to 202.
    const struct {
        int column;
        const char *typed;
        int rows;
    } cases[] = {{4, "A*", 2}, {4, "A", 1}, {5, "Fl", 2}, {5, "Z", 0}};
    for (const auto &c : cases) {
        testsupport::messages().clear();
        Gruppe *form = CatalogueForm::make<Gruppe>(nullptr);
        search(form, c.column, c.typed);
        if (c.rows == 0) {
            EXPECT_EQ(messageNumbers(), QStringList{"540"});
        } else {
            ASSERT_TRUE(form->seek()->SeekTabLoaded()) << c.typed;
            EXPECT_EQ(form->SuchErgTab->DataRowCnt(), c.rows) << c.typed;
        }
        // The criterion is emptied after a search whether or not it found anything.
        EXPECT_EQ(form->SuchTab->cellText(c.column, 1), "");
        delete form;
    }
}

TEST_F(GruppeTest, MoreThanThreeHundredGroupsListThreeHundred)
{
    // One group more than the list takes; all inserts share a transaction that is committed before
    // the form searches.
    DBTOOLS::DBBeginTrans();
    for (int i = 1; i <= 301; ++i)
        addGroup(i, QStringLiteral("C%1").arg(i), QStringLiteral("Gruppe %1").arg(i));
    DBTOOLS::DBCommitTrans();
    Gruppe *form = CatalogueForm::make<Gruppe>(nullptr);
    search(form, 5, "Gruppe");
    EXPECT_EQ(messageNumbers(), QStringList{"5600"});
    EXPECT_EQ(form->SuchErgTab->DataRowCnt(), 300);
}

TEST_F(GruppeTest, DeleteClosesTheListAndAUsedGroupStays)
{
    addGroup(1, "A", "Bad");
    addGroup(2, "B", "Küche");
    // Makes group 1 a used one, so its deletion ends in 2100 with both rows kept. Deleting the
    // unused group 2 succeeds and also closes the list opened by the search.
    exec("INSERT INTO MV_CHECKPOINT (CHE_CODE, CHE_BEZEICH, CHE_GRUPPE) VALUES ('W', 'Waschbecken', 1)");
    Gruppe *form = CatalogueForm::make<Gruppe>(nullptr);
    search(form, 5, "*");
    form->DisplayStammData(1);
    form->BMDel->click();
    EXPECT_EQ(messageNumbers(), QStringList{"2100"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM MV_GRUPPEN"), 2);
    form->DisplayStammData(2);
    form->BMDel->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM MV_GRUPPEN"), 1);
    EXPECT_FALSE(form->seek()->SeekTabLoaded());
    EXPECT_FALSE(form->recordShown());
}
