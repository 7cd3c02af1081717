// Tab in the catalogue forms: from the first field of a new record it walks
// the card top to bottom, then the buttons, then the search, stops only
// where the focus shows, and goes on from the result list to the card.

#include <QPushButton>

#include "catalogs/Adresse.h"
#include "catalogs/Bereiche.h"
#include "catalogs/Checkpoints.h"
#include "catalogs/Desinfekt.h"
#include "catalogs/Gruppe.h"
#include "catalogs/STDText.h"
#include "catalogs/StammTSL.h"
#include "catalogs/Symbol.h"
#include "tests/catalogs/CatalogFixture.h"
#include "tests/support/TabWalk.h"

class TabOrderTest : public CatalogFixture {};

TEST_F(TabOrderTest, TabWalksTheCardThenTheButtonsThenTheSearch)
{
    const QString texts = QStringLiteral("DesinfText(%1)");
    QStringList disinfectant{"Code", "Bezeich", "WIRKSTOFF", "KONZTAB", "LinkComTab", "SSTab1"};
    for (int i = 0; i < Desinfekt::TextCount; ++i)
        disinfectant << texts.arg(i);
    disinfectant << QStringList{"BMAccept", "BMEnd", "BMSeekEntkoppeln", "Code"};
    struct Case {
        const char *name;
        std::function<CatalogueForm *()> open;
        QStringList walk;
        // From a new record's code, or from the shown record's code.
        bool newRecord = true;
    };
    const Case cases[] = {
        {"Häufigkeiten", [] { return CatalogueForm::make<StammTSL>(nullptr, 14); },
         {"Code", "Bezeich", "BMAccept", "BMEnd", "BMSeekEntkoppeln", "Code"}},
        {"Bereiche", [] { return CatalogueForm::make<Bereiche>(nullptr); },
         {"Code", "Bezeich", "Personal(0)", "Personal(1)", "NoPrintChk(0)", "BMAccept", "BMEnd", "BMSeekEntkoppeln",
          "SSTab1", "Code"}},
        {"Desinfektionsmittel", [] { return CatalogueForm::make<Desinfekt>(nullptr); }, disinfectant},
        {"Objekte/Checkpunkte", [] { return CatalogueForm::make<Checkpoints>(nullptr); },
         {"Code", "Bezeich", "Listtab", "KlinikTabList", "ObjektChk(0)", "CheckpointCHK(0)", "LinkComTab", "BMAccept",
          "BMEnd", "BMSeekEntkoppeln", "Code"}},
        {"Symbole", [] { return CatalogueForm::make<Symbol>(nullptr); },
         {"Code", "SearchImage", "Bezeich", "BMAccept", "BMEnd", "BMSeekEntkoppeln", "Code"}},
        {"Standardtexte", [] { return CatalogueForm::make<STDText>(nullptr); },
         {"Code", "RtfTextFeld", "BMAccept", "BMEnd", "BMSeekEntkoppeln", "Code"}},
        {"Kataloggruppen", [] { return CatalogueForm::make<Gruppe>(nullptr); },
         {"Code", "Bezeich", "BMAccept", "BMEnd", "BMSeekEntkoppeln", "Code"}},
        // The clinic address has no search: its own card, then its buttons
        // (saving waits for a change).
        {"Klinik", [] { return CatalogueForm::make<Adresse>(nullptr); },
         {"Code", "Bezeich", "Name2", "Strasse", "PLZ", "Ort", "Tel", "Fax", "HFK", "HygBeauftrag", "ArztLeit",
          "LeitOArzt", "Info", "BMEnd", "Code"},
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<CatalogueForm> form = c.open();
        form->show();
        QApplication::setActiveWindow(form);
        if (c.newRecord) {
            QTest::mouseClick(form->BMAccept, Qt::LeftButton);
            ASSERT_EQ(form->state(), 1);
        } else {
            QTest::mouseClick(form->Code, Qt::LeftButton);
        }
        ASSERT_TRUE(form->Code->hasFocus());
        const QStringList walk = testsupport::tabWalk();
        EXPECT_EQ(walk.join(QStringLiteral(", ")).toStdString(), c.walk.join(QStringLiteral(", ")).toStdString());
        testsupport::messages().answerNext(ui::AnswerNo);
        form->close();
        delete form.data();
        testsupport::messages().clear();
    }
}

// The result list keeps Tab for its cells. Tab at its last cell and Ctrl+Tab
// anywhere in it go on round the chain to the card's first stop, Shift+Tab at
// its first cell goes back to the control before it, and an empty list is no
// Tab stop. The list is empty while a new record is typed, and filled with a
// record shown.
TEST_F(TabOrderTest, TheResultListHandsTheFocusOnToTheCard)
{
    struct Case {
        const char *name;
        std::function<CatalogueForm *()> open;
        const char *rows;
        // The card's first stop: the code, or the page tabs that hold it.
        const char *first;
    };
    const Case cases[] = {
        {"Bereiche",
         [] {
             framework::HandOver().PlanungsArt = 1;
             return CatalogueForm::make<Bereiche>(nullptr);
         },
         "INSERT INTO MV_BEREICH (BA_RECID, BA_CODE, BA_BEZEICH, BA_TYP) VALUES (1, 'A', 'Eins', 1), "
         "(2, 'B', 'Zwei', 1)",
         "SSTab1"},
        {"Personal", [] { return CatalogueForm::make<StammTSL>(nullptr, 379); },
         "INSERT INTO MV_PERSONAL (PE_RECID, PE_CODE, PE_BEZEICH) VALUES (1, 'A', 'Eins'), (2, 'B', 'Zwei')", "Code"},
        {"Standardtexte", [] { return CatalogueForm::make<STDText>(nullptr); },
         "INSERT INTO MV_STDTEXT (STD_RECID, STD_CODE, STD_BEZEICH, STD_TEXT) VALUES (1, 'A', 'Eins', 'Eins'), "
         "(2, 'B', 'Zwei', 'Zwei')",
         "Code"},
    };
    // Puts the focus in the list on a cell, as a click there does.
    const auto into = [](grid::SpreadGrid *list, int col, int row) {
        list->setFocus(Qt::MouseFocusReason);
        list->SetActiveCell(col, row);
        QApplication::processEvents();
        EXPECT_EQ(testsupport::focusName(), "SuchErgTab");
    };
    const auto press = [](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key(key), modifiers);
        QApplication::processEvents();
        return testsupport::focusName().toStdString();
    };
    for (const Case &c : cases) {
        for (const bool filled : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (filled ? ", filled" : ", empty"));
            if (filled)
                exec(QString::fromUtf8(c.rows));
            QPointer<CatalogueForm> form = c.open();
            form->show();
            QApplication::setActiveWindow(form);
            grid::SpreadGrid *list = form->SuchErgTab;
            if (filled) {
                search(form, 5, QStringLiteral("*"));
                ASSERT_EQ(list->DataRowCnt(), 2);
                form->DisplayStammData(1);
                ASSERT_EQ(form->state(), 0);
            } else {
                QTest::mouseClick(form->BMAccept, Qt::LeftButton);
                ASSERT_EQ(form->state(), 1);
                ASSERT_EQ(list->DataRowCnt(), 0);
            }
            ASSERT_TRUE(form->Code->isEnabled());
            ASSERT_TRUE(list->isEnabled());

            form->BMSeekEntkoppeln->setFocus(Qt::OtherFocusReason);
            EXPECT_EQ(press(Qt::Key_Tab), filled ? "SuchErgTab" : c.first) << "Tab from the control before the list";
            into(list, list->MaxCols(), list->MaxRows());
            EXPECT_EQ(press(Qt::Key_Tab), c.first) << "Tab at the last cell";
            into(list, 2, 2);
            EXPECT_EQ(press(Qt::Key_Tab, Qt::ControlModifier), c.first) << "Ctrl+Tab in a cell";
            into(list, 1, 1);
            EXPECT_EQ(press(Qt::Key_Backtab, Qt::ShiftModifier), "BMSeekEntkoppeln") << "Shift+Tab at the first cell";

            testsupport::messages().answerNext(ui::AnswerNo);
            form->close();
            delete form.data();
            testsupport::messages().clear();
        }
    }
}
