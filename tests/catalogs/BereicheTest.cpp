/*
 * Drives the Bereiche form through one catalogue for four kinds of entry, which share the table
 * MV_BEREICH and are told apart by BA_TYP. A test sets the wanted kind in the global hand-over
 * values, makes the form, works its buttons and fields as a user would, and then reads the table
 * with plain SQL to see what was stored. The button BMAccept has two roles: clicked with no edit
 * under way it begins a new record, clicked during one it saves. Rows the form should find already
 * stored have to be inserted before it is opened.
 */
#include <QCheckBox>
#include <QCoreApplication>
#include <QScrollBar>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "catalogs/Bereiche.h"
#include "framework/SeekCls.h"
#include "tests/catalogs/CatalogFixture.h"

class BereicheTest : public CatalogFixture {
protected:
    // The form takes its kind and caller code from the hand-over values, so both are set before
    // make(). The code is written even when it is 0, so a value left by an earlier open() in the
    // same test does not turn the form into a look-up.
    Bereiche *open(int planungsArt, int callerCode = 0)
    {
        framework::HandOver().PlanungsArt = planungsArt;
        framework::HandOver().TabCallBackCode = callerCode;
        return CatalogueForm::make<Bereiche>(nullptr);
    }
    // The number fills both %1 places: addArea(1, 1, "Station 1") stores record 1 with the code
    // C1. The text goes into the SQL unescaped and ahead of the last arg(), so a designation must
    // hold neither an apostrophe nor %3.
    static void addArea(int recid, int type, const QString &designation)
    {
        exec(QStringLiteral("INSERT INTO MV_BEREICH (BA_RECID, BA_CODE, BA_BEZEICH, BA_TYP) VALUES (%1, 'C%1', '%2', %3)")
                 .arg(recid)
                 .arg(designation)
                 .arg(type));
    }
};

TEST_F(BereicheTest, EachModeShowsCountsAndStoresItsKind)
{
    addArea(1, 1, "Station 1");
    addArea(2, 0, "Merkblatt A");
    addArea(3, 0, "Merkblatt B");
    // The number handed over and the one stored are different scales: 1 stores BA_TYP 1, 2 stores
    // 0, 3 stores 2 and 4 stores 3. With one row of type 1 and two of type 0, the captions also
    // show that a kind counts just its own rows.
    const struct {
        int art;
        const char *caption;
        int type;
        const char *tag;
        bool frequencies;
        bool staff;
    } cases[] = {
        {1, "Katalog Bereiche (1 Eintrag)", 1, "BEREICHE", true, true},
        {2, "Katalog Merkblätter (2 Einträge)", 0, "ANWENDUNGEN", false, true},
        {3, "Katalog Pflegestandards (Kein Eintrag)", 2, "PFLEGESTANDARD", false, false},
        {4, "Katalog Aufbereitung (Kein Eintrag)", 3, "AUFBEREITUNG", false, false},
    };
    for (const auto &c : cases) {
        Bereiche *form = open(c.art);
        EXPECT_EQ(form->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(form->property("Tag").toString(), c.tag);
        EXPECT_EQ(form->SSTab1->isTabVisible(1), c.frequencies);
        EXPECT_EQ(!form->Personal[0]->isHidden(), c.staff);
        // The first click begins the new record and the one below saves it. The designation
        // carries the kind's number, so the query finds this case's row among those of the earlier
        // cases.
        form->BMAccept->click();
        type(form->Bezeich, QStringLiteral("Neu %1").arg(c.art));
        form->BMAccept->click();
        EXPECT_EQ(value(QStringLiteral("SELECT BA_TYP FROM MV_BEREICH WHERE BA_BEZEICH = 'Neu %1'").arg(c.art)),
                  QString::number(c.type));
        delete form;
    }
}

TEST_F(BereicheTest, SkinProtectionLookUpWorksAsAreasWhateverThePlanKind)
{
    addArea(1, 1, "Station 1");
    addArea(2, 0, "Merkblatt A");
    // Kind 1 is left out because it gives mode 1 without help. For the others the caller code 20
    // has to win over the kind; the one hit, "Station 1", shows that the search follows the mode
    // too, since a type 0 row is stored beside it.
    for (int art : {0, 2, 3, 4}) {
        Bereiche *form = open(art, 20);
        EXPECT_EQ(form->mode(), 1) << art;
        search(form, 5, "*");
        ASSERT_TRUE(form->seek()->SeekTabLoaded()) << art;
        EXPECT_EQ(form->SuchErgTab->DataRowCnt(), 1) << art;
        EXPECT_EQ(form->Bezeich->text(), "Station 1");
        delete form;
    }
}

TEST_F(BereicheTest, EmptyStaffBecomesStationspersonalAndEmptyListsNull)
{
    Bereiche *form = open(1);
    form->BMAccept->click();
    type(form->Bezeich, "Intensiv");
    form->BMAccept->click();
    EXPECT_EQ(value("SELECT BA_PERSONAL FROM MV_BEREICH"), "Stationspersonal");
    EXPECT_EQ(form->Personal[0]->text(), "Stationspersonal");
    EXPECT_EQ(count("SELECT COUNT(*) FROM MV_BEREICH WHERE BA_HAEUFIGKEIT0 IS NULL AND BA_HAEUFIGKEIT3 IS NULL"), 1);
    EXPECT_EQ(form->HTMLtxt->text(), "S0001");
}

TEST_F(BereicheTest, EveryKindGetsStationspersonalForEmptyStaff)
{
    // Care standards and reprocessing print the staff too ("Wer").
    for (int art : {2, 3, 4}) {
        Bereiche *form = open(art);
        form->BMAccept->click();
        type(form->Bezeich, QStringLiteral("Eintrag %1").arg(art));
        form->BMAccept->click();
        EXPECT_EQ(value(QStringLiteral("SELECT BA_PERSONAL FROM MV_BEREICH WHERE BA_BEZEICH = 'Eintrag %1'").arg(art)),
                  "Stationspersonal")
            << art;
        delete form;
    }
}

TEST_F(BereicheTest, FrequencyListsRoundTrip)
{
    exec("INSERT INTO MV_HAEUFIGKEIT (HAE_RECID, HAE_CODE, HAE_BEZEICH) VALUES (12, 'T', 'Täglich')");
    exec("INSERT INTO MV_HAEUFIGKEIT (HAE_RECID, HAE_CODE, HAE_BEZEICH) VALUES (10012, 'W', 'Wöchentlich')");
    // In the stored text a backslash ends each number, and numbers are padded to four digits, so
    // this is 10012 followed by 12. The order matters: W comes first and belongs in row 1, Täglich
    // in row 2. A number of five digits has to survive beside a padded one.
    exec("INSERT INTO MV_BEREICH (BA_RECID, BA_CODE, BA_BEZEICH, BA_TYP, BA_HAEUFIGKEIT1) "
         "VALUES (5, 'S', 'Station', 1, '10012\\0012\\')");
    Bereiche *form = open(1);
    form->DisplayStammData(5);
    EXPECT_EQ(form->HaeufTab->cellText(5, 1), "W");
    EXPECT_EQ(form->HaeufTab->cellText(6, 2), QString::fromUtf8("Täglich"));
    // Changing an unrelated field makes the form save. The list column has to come out of that
    // save with the same text, order and padding.
    type(form->Bezeich, "Station neu");
    form->BMAccept->click();
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_EQ(value("SELECT BA_HAEUFIGKEIT1 FROM MV_BEREICH"), "10012\\0012\\");
}

TEST_F(BereicheTest, TheFourFrequencyListsShowWholeWithoutScrollingSideways)
{
    Bereiche *form = open(1);
    form->show();
    form->SSTab1->setCurrentIndex(1);
    QCoreApplication::processEvents();
    grid::SpreadGrid *grid = form->HaeufTab;
    int total = 0;
    // These are the code and designation columns of the four lists. The grid's own methods count
    // columns from 1 while columnWidth() counts from 0, hence col - 1 in both calls.
    for (int col : {2, 3, 5, 6, 8, 9, 11, 12}) {
        // Every title reads whole ("Hautreinigung", "Desinfektion", "Code").
        EXPECT_GE(grid->columnWidth(col - 1), grid->minimumColumnPixels(col)) << col;
        total += grid->columnWidth(col - 1);
    }
    EXPECT_LE(total, grid->viewport()->width());
    EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
    delete form;
}

TEST_F(BereicheTest, AreaWithPlanRelationStaysAndCaptionKeepsTheMode)
{
    addArea(1, 0, "Merkblatt A");
    addArea(2, 0, "Merkblatt B");
    // The relation names area 1, so deleting that one is refused with 2100, while area 2 has no
    // use and goes. The caption then has to count the leaflets again and keep their name.
    exec("INSERT INTO MV_PLANRELA (PR_PLAN, PR_STATION) VALUES (7, 1)");
    Bereiche *form = open(2);
    form->DisplayStammData(1);
    form->BMDel->click();
    EXPECT_EQ(messageNumbers(), QStringList{"2100"});
    form->DisplayStammData(2);
    form->BMDel->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM MV_BEREICH"), 1);
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Katalog Merkblätter (1 Eintrag)"));
}

TEST_F(BereicheTest, FieldsStayDisabledWithoutARecordWhenTurningBackToTheCard)
{
    Bereiche *form = open(1);
    form->SSTab1->setCurrentIndex(1);
    form->SSTab1->setCurrentIndex(0);
    EXPECT_FALSE(form->Code->isEnabled());
    EXPECT_FALSE(form->Personal[0]->isEnabled());
}

TEST_F(BereicheTest, EditRightIsCheckedBeforeSavingAndDeleting)
{
    addArea(1, 1, "Station 1");
    // The three rights in ProjektDefaults stay granted by the fixture, so the two refusals come
    // from this value alone: one box for the click on new, one for the delete.
    VBTools::SetGlobalValue(VBTools::GVBearbeiten, vb::Variant(false));
    Bereiche *form = open(1);
    form->BMAccept->click();
    EXPECT_EQ(form->state(), 0);
    form->DisplayStammData(1);
    form->BMDel->click();
    ASSERT_EQ(boxes().size(), 2);
    EXPECT_EQ(boxes().at(0).text, QString::fromUtf8("Sie haben keine Berechtigung Daten zu ändern."));
    EXPECT_EQ(count("SELECT COUNT(*) FROM MV_BEREICH"), 1);
}
