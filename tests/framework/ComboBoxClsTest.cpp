// The combo box drawn on a grid: its list members, selecting by value and by
// text, loading from and saving to records and statements, and the grid a
// user operates.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QWidget>

#include "data/SQLDefinition.h"
#include "framework/ComboBoxCls.h"
#include "platform/grid/SpreadGrid.h"
#include "tests/framework/FrameworkFixture.h"
#include "util/ProjektDefaultsCLS.h"

using grid::SpreadGrid;

namespace {

// A form with a one-cell combo grid, and a database with the table LINKS
// (ID, NUM, LINK) holding the records 1 (7, "INFO:blatt.pdf") and 2 (Null, Null).
class Combo : public FrameworkFixture {
protected:
    void SetUp() override
    {
        FrameworkFixture::SetUp();
        useDatabase({"CREATE TABLE LINKS (ID INTEGER PRIMARY KEY, NUM INTEGER, LINK VARCHAR(50))",
                     "INSERT INTO LINKS VALUES (1, 7, 'INFO:blatt.pdf')", "INSERT INTO LINKS VALUES (2, NULL, NULL)"});
        form = std::make_unique<QWidget>();
        form->resize(400, 200);
        table = new SpreadGrid(form.get());
        table->setObjectName("LinkComTab");
        table->setGeometry(10, 10, 200, 20);
        combo = new ComboBoxCls(form.get());
        QObject::connect(combo, &ComboBoxCls::click, combo, [this] { ++clicks; });
    }
    void TearDown() override
    {
        // Table and combo have the form as parent and are deleted with it, while what the base
        // fixture set up still exists.
        form.reset();
        FrameworkFixture::TearDown();
    }

    // A caller that wants to edit the record must pass a dynaset, as the default is a snapshot.
    // The check is an EXPECT because gtest's ASSERT macros can't be used in a function that
    // returns a value.
    DBTOOLS::RecordsetPtr record(int id, int type = db::dbOpenSnapshot)
    {
        DBTOOLS::RecordsetPtr rs;
        EXPECT_TRUE(DBTOOLS::OpenRS(rs, QStringLiteral("SELECT * FROM LINKS WHERE ID = %1").arg(id), type));
        return rs;
    }

    // Items with their numbers.
    void items(const QList<QPair<QString, qint32>> &list)
    {
        combo->Clear();
        for (const auto &[text, data] : list) {
            combo->AddItem(text);
            // The number is stored under newIndex, the position AddItem has just used, since
            // numbers belong to positions and not to items.
            combo->setItemData(combo->newIndex, data);
        }
    }

    std::unique_ptr<QWidget> form;
    SpreadGrid *table = nullptr;
    ComboBoxCls *combo = nullptr;
    int clicks = 0;
};

}  // namespace

TEST_F(Combo, InitMakesAOneCellComboOverTheWholeGrid)
{
    GLOBAL::ProjektDefaults().ControlHeight = 315;
    EXPECT_EQ(combo->Style, 999);
    combo->Init(form.get(), table);
    EXPECT_EQ(table->MaxCols(), 1);
    EXPECT_EQ(table->MaxRows(), 1);
    EXPECT_EQ(table->cellType(1, 1), grid::CellTypeComboBox);
    EXPECT_DOUBLE_EQ(table->Height(), 315);
    EXPECT_NEAR(SpreadGrid::ColWidthToTwips(table->ColWidth(1)), table->Width(), 1e-9);
    EXPECT_FALSE(table->DisplayColHeaders());
    EXPECT_TRUE(table->EditModePermanent());
    EXPECT_EQ(combo->MaxVisibleLines(), 10);
    EXPECT_EQ(combo->AutoSearch(), 1);
    EXPECT_EQ(table->BorderStyle(), 0);
    // A grid tagged NOSTYLE keeps its own border and height.
    SpreadGrid other(form.get());
    // The tag has to be set before Init, which decides by it whether to restyle the grid. As a
    // local object this grid is destroyed before the form, and Qt then removes it from the form's
    // children.
    other.setTag("NOSTYLE");
    other.setHeight(600);
    ComboBoxCls plain;
    plain.Init(form.get(), &other);
    EXPECT_DOUBLE_EQ(other.Height(), 600);
    EXPECT_EQ(other.BorderStyle(), 1);
    // Binding happens once.
    plain.Init(form.get(), table);
    EXPECT_EQ(plain.grid(), &other);
}

TEST_F(Combo, ListMembers)
{
    // Without a grid the index reads 0; with one, a missing selection reads -1.
    EXPECT_EQ(combo->ListIndex(), 0) << "no grid bound";
    combo->Init(form.get(), table);
    for (int i = 0; i < 3; ++i) {
        combo->AddItem(QStringLiteral("Eintrag %1").arg(i), -1);
        EXPECT_EQ(combo->newIndex, i);
    }
    EXPECT_EQ(combo->ListCount(), 3);
    EXPECT_EQ(combo->ListIndex(), -1);
    EXPECT_EQ(combo->Text(), "");
    combo->setList(1, "Zwei");
    EXPECT_EQ(combo->List(1), "Zwei");
    combo->setListIndex(1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(combo->Text(), "Zwei");
    EXPECT_EQ(table->cellText(1, 1), "Zwei");
    combo->setText("Zwo");
    EXPECT_EQ(combo->List(1), "Zwo");
    EXPECT_EQ(table->cellText(1, 1), "Zwo") << "the cell shows the renamed selection";
    combo->RemoveItem(0);
    // The selection follows its item: Zwo moves from 1 to 0 when the item before it is removed.
    EXPECT_EQ(combo->ListIndex(), 0);
    EXPECT_EQ(combo->ListCount(), 2);
    combo->setListIndex(-1);
    combo->setText("Neu");
    EXPECT_EQ(combo->List(2), "Neu") << "without a selection a text is appended";
    combo->AddItem("Ersetzt", 0);
    EXPECT_EQ(combo->newIndex, 0);
    EXPECT_EQ(combo->List(0), "Ersetzt");
}

TEST_F(Combo, ItemNumbersKeepTheirPositions)
{
    combo->Init(form.get(), table);
    // Index 500 is kept and 600 is not: writing out of range is ignored, and reading there gives
    // 0. The list is still empty, so a number doesn't need an item at its position.
    combo->setItemData(600, 5);
    EXPECT_EQ(combo->ItemData(600), 0);
    EXPECT_EQ(combo->ItemData(-1), 0);
    // The Ext numbers are a separate store. They don't show in ItemData, and they survive Clear,
    // which sets the plain numbers back to 0.
    combo->setItemDataExt(3, 7);
    EXPECT_EQ(combo->ItemDataExt(3), 7);
    EXPECT_EQ(combo->ItemData(3), 0);
    combo->setItemDataExt(2, 4);
    combo->setItemData(500, 9);
    EXPECT_EQ(combo->ItemData(500), 9);
    combo->Clear();
    EXPECT_EQ(combo->ItemDataExt(2), 4);
    EXPECT_EQ(combo->ItemData(500), 0);
    items({{"a", 1}, {"b", 2}, {"c", 3}});
    combo->RemoveItem(0);
    // Item b now stands at 0 but reads 1, the number stored for a. Code that removes items has to
    // set the numbers again.
    EXPECT_EQ(combo->ItemData(0), 1) << "numbers do not move with the items";
}

TEST_F(Combo, SelectingByNumberRaisesClickTwiceAndNothingWhenAlreadySelected)
{
    combo->Init(form.get(), table);
    items({{"keins", 0}, {"sieben", 7}, {"neun", 9}});
    combo->DBLoad(*record(1), "NUM");
    EXPECT_EQ(combo->ListIndex(), 1);
    // The first click comes from clearing the selection to -1, the second from selecting item 1.
    // Loading the same number again adds none.
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(combo->value(), 7);
    combo->DBLoad(*record(1), "NUM");
    EXPECT_EQ(clicks, 2);
    combo->DBLoad(*record(2), "NUM");  // Null reads as 0
    EXPECT_EQ(combo->ListIndex(), 0);
    items({{"acht", 8}});
    clicks = 0;
    combo->DBLoad(*record(1), "NUM");
    EXPECT_EQ(combo->ListIndex(), -1);
    EXPECT_EQ(clicks, 1) << "only the clearing selection";
}

TEST_F(Combo, SelectingByText)
{
    combo->Init(form.get(), table);
    items({{"Apfel", 1}, {"KIrsche", 2}, {"kiwi", 3}, {"blatt.pdf", 4}, {"K", 5}});
    // The prefix is compared without case and the first hit wins: KIrsche at 1 comes before kiwi
    // at 2.
    combo->SetListbyTextPrefix("ki");
    EXPECT_EQ(combo->ListIndex(), 1);
    combo->SetListbyText("kiwi");
    EXPECT_EQ(combo->ListIndex(), 2);
    combo->SetListbyText("KIWI");
    EXPECT_EQ(combo->ListIndex(), -1) << "the whole text is compared with case";
    // The field holds INFO:blatt.pdf. The length of XXXXX, 5, sets how much is skipped, which
    // leaves blatt.pdf, item 3.
    combo->DBLoadbyText(*record(1), "LINK", "XXXXX");
    EXPECT_EQ(combo->Text(), "blatt.pdf") << "the first characters are skipped, whatever they are";
    combo->DBLoadbyText(*record(1), "LINK", QString());
    EXPECT_EQ(combo->ListIndex(), -1);
    combo->AddItem("INFO:blatt.pdf");
    combo->DBLoadbyText(*record(1), "LINK", QString());
    EXPECT_EQ(combo->ListIndex(), 5);
}

TEST_F(Combo, SavingWritesNumbersOrTextsAndNeverNull)
{
    combo->Init(form.get(), table);
    items({{"INFO", 11}, {"blatt.pdf", 12}});
    SQLDefinition sql;
    sql.SQLUpdate(vb::Variant("LINKS"));
    sql.SQLWhere("ID = 2");
    combo->DBSQLSave(sql, "NUM");
    combo->DBSQLSavebyText(sql, "LINK", "INFO:");
    // Nothing is selected yet, so the number is written as 0 and the text as an empty string,
    // without the prefix INFO: in front.
    EXPECT_TRUE(sql.SQL().contains("NUM = 0")) << sql.SQL().toStdString();
    EXPECT_TRUE(sql.SQL().contains("LINK = ''")) << sql.SQL().toStdString();
    combo->setListIndex(1);
    combo->DBSQLSave(sql, "NUM");
    combo->DBSQLSavebyText(sql, "LINK", "INFO:");
    EXPECT_EQ(sql.SQLSet("NUM"), "12");
    EXPECT_EQ(sql.SQLSet("LINK"), "'INFO:blatt.pdf'");

    combo->setListIndex(-1);
    // Record 2 starts with Nulls, so the values read later must come from this save. It is opened
    // as a dynaset because it is changed between edit and update.
    DBTOOLS::RecordsetPtr rs = record(2, db::dbOpenDynaset);
    ASSERT_TRUE(rs->edit());
    combo->DBSave(*rs, "NUM");
    combo->DBSavebyText(*rs, "LINK");
    ASSERT_TRUE(rs->update());
    rs = record(2);
    EXPECT_EQ(rs->value(rs->fieldIndex(u"NUM")).toLong(), 0);
    // The 0 alone proves little, because a Null can read as 0 too.
    EXPECT_FALSE(rs->value(rs->fieldIndex(u"NUM")).isNull());
    EXPECT_EQ(rs->value(rs->fieldIndex(u"LINK")).toString(), "");
}

TEST_F(Combo, PropertiesOfTheCellAndTheGrid)
{
    combo->Init(form.get(), table);
    EXPECT_FALSE(combo->Sorted());
    combo->setSorted(true);
    // The setter has no effect, so items stay in the order in which they were added and keep
    // matching their numbers.
    EXPECT_FALSE(combo->Sorted());
    combo->setComboBoxWidth(25);
    EXPECT_EQ(combo->ComboBoxWidth(), 25);
    EXPECT_EQ(combo->ForeColor(), 0);
    combo->setForeColor(0x0000FF);
    EXPECT_EQ(combo->ForeColor(), 0x0000FF);
    EXPECT_EQ(table->cellStyle(1, 1).foreColor, 0x0000FFu);
    combo->setToolTipText("Verknüpfte Datei");
    EXPECT_EQ(table->toolTip(), "Verknüpfte Datei");
    combo->setMaxVisibleLines(4);
    EXPECT_EQ(combo->MaxVisibleLines(), 4);
    combo->setTag("LINK");
    EXPECT_EQ(table->Tag(), "LINK");
    combo->setEnabled(false);
    EXPECT_FALSE(table->isEnabled());
    combo->setVisible(false);
    EXPECT_FALSE(combo->Visible());
    // Width is in twips and ColWidth in the grid's own unit, so 3000 and 25 can both hold after
    // ResizeWith.
    combo->setWidth(3000);
    combo->ResizeWith();
    EXPECT_EQ(combo->Width(), 3000);
    EXPECT_DOUBLE_EQ(table->ColWidth(1), 25);
    combo->setLeft(150);
    combo->setTop(300);
    EXPECT_EQ(combo->left(), 150);
    EXPECT_EQ(combo->top(), 300);
}

TEST_F(Combo, ACellOfALargerGrid)
{
    table->setMaxCols(4);
    table->setMaxRows(5);
    // The 0 falls back to 1: cell (1, 3) becomes the combo and its neighbour stays an edit cell.
    combo->InitExt(form.get(), table, 0, 3);
    EXPECT_EQ(table->cellType(1, 3), grid::CellTypeComboBox);
    EXPECT_EQ(table->cellType(2, 3), grid::CellTypeEdit);
    // Position takes the column first. It has to come before the items, because they go into the
    // cell it selects, here column 3, row 2.
    combo->Position(3, 2);
    items({{"eins", 1}, {"zwei", 2}});
    EXPECT_EQ(table->sheet()->comboItems(3, 2).size(), 2);
    EXPECT_EQ(table->Col(), 3);
    EXPECT_EQ(table->Row(), 2);
}

TEST_F(Combo, TheUserChoosesFromTheList)
{
    form->show();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    combo->Init(form.get(), table);
    items({{"Windows", 0}, {"Citrus", 1}, {"Aprico", 2}});
    int changes = 0;
    QObject::connect(table, &SpreadGrid::comboSelChange, table, [&](int, int) { ++changes; });
    // The form gets the focus first so that the grid really gains it afterwards; Qt sends no focus
    // event to a widget that already has it.
    form->setFocus();
    table->setFocus();
    QApplication::processEvents();
    auto *editor = table->findChild<QComboBox *>();
    ASSERT_NE(editor, nullptr) << "the combo opens while the grid has the focus";
    // With the popup closed, the Down key goes to the combo itself and moves from no selection to
    // item 0.
    editor->hidePopup();
    QApplication::processEvents();
    QTest::keyClick(editor, Qt::Key_Down);
    EXPECT_EQ(combo->ListIndex(), 0);
    EXPECT_EQ(combo->Text(), "Windows");
    EXPECT_EQ(changes, 1);
    // The key goes to the widget that has the focus now, not to the editor found earlier.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A);
    EXPECT_EQ(combo->Text(), "Aprico") << "typing searches the list";
    EXPECT_EQ(combo->value(), 2);
}
