// A planning tool whose lists another workstation's save keeps from being
// read says so by its number and does not open: no empty list stands for
// "nothing there" or for "all", and nothing runs on lists it never read.

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "planning/Loeschen.h"
#include "planning/StatWechsel.h"
#include "planning/SuchErsetz.h"
#include "platform/db/RowRecordset.h"
#include "platform/grid/SpreadGrid.h"
#include "tests/support/HeldWrite.h"
#include "tests/planning/PlanningFixture.h"

namespace {

class RefusedLists : public PlanningFixture {
protected:
    void SetUp() override
    {
        PlanningFixture::SetUp();
        area(12, QStringLiteral("B"), QStringLiteral("Station B"));
        area(15, QStringLiteral("E"), QStringLiteral("Station E"));
        area(20, QStringLiteral("M"), QStringLiteral("Merkblatt M"), 0);
        line(1, 7, {12});
        exec(QStringLiteral("UPDATE MV_PLANUNG SET PLA_PERSONAL = '0003\\' WHERE PLA_RECID = 1"));
    }
    QString staffOfLine() { return value(QStringLiteral("SELECT PLA_PERSONAL FROM MV_PLANUNG WHERE PLA_RECID = 1")).toString(); }
    void expectToldOnce()
    {
        ASSERT_EQ(boxes().size(), 1);
        EXPECT_TRUE(boxes().first().text.startsWith(QStringLiteral("MSG9482 "))) << boxes().first().text.toStdString();
        expectNoStatementIn(boxes());
    }
    static QStringList names(grid::SpreadGrid *g)
    {
        QStringList out;
        for (int r = 1; r <= g->MaxRows(); ++r)
            out << g->cellText(2, r);
        return out;
    }
};

// Opened from the menu while another workstation's save holds the file: told,
// and the tool does not open; once the file is free it opens with its lists.
TEST_F(RefusedLists, AToolOpenedDuringAnotherWorkstationsSaveIsToldAndDoesNotOpen)
{
    struct Case {
        const char *name;
        std::function<QWidget *()> open;
        std::function<int(QWidget *)> listed;  // entries the opened tool lists
        int entries;
    };
    const QList<Case> cases = {
        {"Stationen wechseln", [] { return StatWechsel::Open(); },
         [](QWidget *w) { return static_cast<StatWechsel *>(w)->VonTab->MaxRows(); }, 2},
        {"Bereiche löschen",
         [] {
             DBTOOLS::SetAktTabNr(15);
             return Loeschen::Open();
         },
         [](QWidget *w) { return static_cast<Loeschen *>(w)->Listtab->count(); }, 3},
        {"Suchen und ersetzen", [] { return SuchErsetz::Open(); },
         [](QWidget *w) { return static_cast<SuchErsetz *>(w)->BerTab->count(); }, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::messages().clear();
        {
            HeldWrite other(path("db/Meravo.mdb"));
            ASSERT_TRUE(other.hold());
            QWidget *refused = c.open();
            EXPECT_EQ(refused, nullptr);
            delete refused;
        }
        expectToldOnce();

        testsupport::messages().clear();
        QWidget *opened = c.open();
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(c.listed(opened), c.entries);
        EXPECT_TRUE(boxes().isEmpty());
        delete opened;
    }
}

// Suchen und ersetzen made while the file is held: its lists are not shown
// as "Alle", and a run after the save has ended does nothing and reports no
// "0 Ersetzungen": it never read the areas to search.
TEST_F(RefusedLists, SearchAndReplaceNeverRunsOnListsItCouldNotRead)
{
    QPointer<SuchErsetz> form;
    {
        HeldWrite other(path("db/Meravo.mdb"));
        ASSERT_TRUE(other.hold());
        form = new SuchErsetz;
    }
    expectToldOnce();
    EXPECT_TRUE(form->readRefused());
    EXPECT_NE(form->AnzahlStationen->text(), QStringLiteral("Alle"));
    EXPECT_NE(form->AnzahlAnwendungen->text(), QStringLiteral("Alle"));

    testsupport::messages().clear();
    form->Per1Tab->setCellText(1, 1, QStringLiteral("3"));
    form->Per2Tab->setCellText(1, 1, QStringLiteral("5"));
    form->SetFormMode();
    form->CheckAusfuehren();
    QTest::mouseClick(form->BMAccept, Qt::LeftButton);
    for (const auto &box : boxes())
        EXPECT_FALSE(box.text.contains(QStringLiteral("Ersetzungen"))) << box.text.toStdString();
    EXPECT_EQ(staffOfLine(), QStringLiteral("0003\\"));
    delete form.data();
}

// "Alle übernehmen" in Stationen wechseln reads the areas again; a read that
// is refused is told and both lists stay as they were, never emptied.
TEST_F(RefusedLists, AStationSwitchWhoseListsCannotBeReadAgainKeepsThem)
{
    QPointer<StatWechsel> form = StatWechsel::Open();
    ASSERT_TRUE(form);
    form->show();
    const QStringList areas = names(form->VonTab), leaflets = names(form->NachTab);
    ASSERT_EQ(areas, (QStringList{"Station B", "Station E"}));
    testsupport::messages().clear();
    db::failWalksFromRow(1);
    form->ALL->click();
    db::failWalksFromRow(-1);
    expectToldOnce();
    EXPECT_EQ(names(form->VonTab), areas);
    EXPECT_EQ(names(form->NachTab), leaflets);
    EXPECT_FALSE(form->BMOK->isEnabled());
    delete form.data();
}

}  // namespace
