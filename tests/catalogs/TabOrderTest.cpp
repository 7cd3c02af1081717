// Tab in the catalogue forms: from the first field of a new record it walks
// the card top to bottom, then the buttons, then the search, stops only
// where the focus shows, and goes on from the result list to the card.

#include <QAbstractItemView>
#include <QFile>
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
            // The last cell is that of the last filled row: the blank rows
            // below it are no stops.
            into(list, list->MaxCols(), std::max(1, list->DataRowCnt()));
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

// The HTML-Link cell opens no list where Tab arrives: F4 opens it. Tab in the
// open list takes the entry moved to and goes on; Escape in it closes only the
// list, the new record stays as typed, and Escape in the closed cell is the
// form's cancel.
TEST_F(TabOrderTest, TheLinkListOpensOnRequestAndTabOrEscapeLetTheKeyboardGo)
{
    QFile document(path("prod/Plan.pdf"));
    ASSERT_TRUE(document.open(QIODevice::WriteOnly));
    document.close();
    exec("INSERT INTO MV_BEREICH (BA_RECID, BA_CODE, BA_BEZEICH, BA_TYP) VALUES (1, 'M', 'Merkblatt Hände', 0), "
         "(2, 'N', 'Merkblatt Küche', 0)");
    struct Case {
        const char *name;
        std::function<CatalogueForm *()> open;
        const char *after;  // the stop after the link
    };
    const Case cases[] = {
        {"Desinfektionsmittel", [] { return CatalogueForm::make<Desinfekt>(nullptr); }, "SSTab1"},
        {"Objekte/Checkpunkte", [] { return CatalogueForm::make<Checkpoints>(nullptr); }, "BMAccept"},
    };
    const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(static_cast<QWidget *>(nullptr), key, modifiers);
        QApplication::processEvents();
    };
    const auto listOpen = [] { return QApplication::activePopupWidget() != nullptr; };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<CatalogueForm> form = c.open();
        showAndClickNew(form);
        ASSERT_EQ(form->state(), 1);
        QTest::keyClicks(form->Code, QStringLiteral("T8A"));
        auto *link = form->findChild<grid::SpreadGrid *>(QStringLiteral("LinkComTab"));
        ASSERT_NE(link, nullptr);

        link->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        EXPECT_FALSE(listOpen()) << "Tab arriving opens no list";
        press(Qt::Key_F4);
        ASSERT_TRUE(listOpen());
        press(Qt::Key_Down);
        press(Qt::Key_Down);
        auto *view = QApplication::activePopupWidget()->findChild<QAbstractItemView *>();
        ASSERT_NE(view, nullptr);
        const QString chosen = view->currentIndex().data().toString();
        EXPECT_FALSE(chosen.isEmpty());
        press(Qt::Key_Tab);
        EXPECT_FALSE(listOpen());
        EXPECT_EQ(testsupport::focusName(), c.after);
        EXPECT_EQ(link->cellText(1, 1), chosen);

        link->setFocus(Qt::BacktabFocusReason);
        QApplication::processEvents();
        press(Qt::Key_F4);
        ASSERT_TRUE(listOpen());
        press(Qt::Key_Escape);
        EXPECT_FALSE(listOpen());
        EXPECT_EQ(testsupport::focusName(), "LinkComTab");
        EXPECT_EQ(form->state(), 1) << "the form keeps its new record";
        EXPECT_EQ(form->Code->text(), "T8A");
        EXPECT_EQ(link->cellText(1, 1), chosen);
        press(Qt::Key_Escape);
        EXPECT_EQ(form->state(), 0) << "Escape outside the list cancels the new record";

        testsupport::messages().answerNext(ui::AnswerNo);
        form->close();
        delete form.data();
        testsupport::messages().clear();
    }
}

// A catalogue form opens on its first control that takes the focus (with no
// record shown that is Neu), never in its result list. Tab walks only the
// filled rows of the list: after the last cell of its last filled row the
// focus goes on round the chain.
TEST_F(TabOrderTest, AFreshFormOpensOnNeuAndTabWalksOnlyTheFilledRows)
{
    // No rows, one, and more than the list shows (eight) and keeps (18).
    for (const int rows : {0, 1, 25}) {
        SCOPED_TRACE(rows);
        exec("DELETE FROM MV_HAEUFIGKEIT");
        for (int i = 1; i <= rows; ++i)
            exec(QStringLiteral("INSERT INTO MV_HAEUFIGKEIT (HAE_RECID, HAE_CODE, HAE_BEZEICH) VALUES (%1, 'C%1', 'H%1')")
                     .arg(i));
        QPointer<CatalogueForm> form = CatalogueForm::make<StammTSL>(nullptr, 14);
        form->show();
        QApplication::setActiveWindow(form);
        QApplication::processEvents();
        EXPECT_EQ(testsupport::focusName(), "BMAccept");
        grid::SpreadGrid *list = form->SuchErgTab;
        if (rows > 0) {
            search(form, 5, QStringLiteral("*"));
            ASSERT_EQ(list->DataRowCnt(), rows);
        }
        // Tab from the control before the list, until the focus leaves it.
        form->BMSeekEntkoppeln->setFocus(Qt::TabFocusReason);
        int listStops = 0, lastRow = 0, blankStops = 0;
        QString after;
        for (int i = 0; i < 400 && after.isEmpty(); ++i) {
            QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Tab);
            QApplication::processEvents();
            const QString name = testsupport::focusName();
            if (name != QLatin1String("SuchErgTab")) {
                after = name;
                break;
            }
            ++listStops;
            lastRow = std::max(lastRow, list->ActiveRow());
            if (list->ActiveRow() > rows)
                ++blankStops;
        }
        EXPECT_EQ(blankStops, 0);
        EXPECT_EQ(lastRow, rows) << "the list is walked to its last filled row";
        EXPECT_EQ(listStops > 0, rows > 0) << "an empty list is no stop";
        // Past the list the card: its code where a hit is shown.
        EXPECT_EQ(after, rows > 0 ? "Code" : "BMAccept");
        delete form.data();
    }
}

// Tab into a grid of the card starts at its first cell that takes input (the
// code, not the hidden record number), Shift+Tab at its last, wherever the
// grid was left before; the first key typed there lands in that cell.
TEST_F(TabOrderTest, TabIntoACardGridTypesIntoItsFirstOrLastInputCell)
{
    struct Case {
        const char *name;
        std::function<CatalogueForm *()> open;
        const char *grid;
        // The controls that Tab and Shift+Tab come from.
        std::function<QWidget *(CatalogueForm *)> before, after;
        const char *first, *last;
        std::function<void(CatalogueForm *)> prepare = [](CatalogueForm *) {};
    };
    const auto named = [](const char *name) {
        return [name](CatalogueForm *form) { return form->findChild<QWidget *>(QLatin1String(name)); };
    };
    const Case cases[] = {
        {"Desinfektionsmittel", [] { return CatalogueForm::make<Desinfekt>(nullptr); }, "KONZTAB", named("WIRKSTOFF"),
         named("LinkComTab"), "2,1", "3,1"},
        {"Objekte/Checkpunkte, group", [] { return CatalogueForm::make<Checkpoints>(nullptr); }, "Listtab",
         [](CatalogueForm *form) { return form->Bezeich; }, named("KlinikTabList"), "2,1", "3,1"},
        {"Objekte/Checkpunkte, symbol", [] { return CatalogueForm::make<Checkpoints>(nullptr); }, "KlinikTabList",
         named("Listtab"), named("ObjektChk"), "2,1", "3,1"},
        // Four lists of three columns, the record numbers hidden, 15 rows.
        {"Bereiche, Hautschutz",
         [] {
             framework::HandOver().PlanungsArt = 1;
             return CatalogueForm::make<Bereiche>(nullptr);
         },
         "HäufTab", [](CatalogueForm *form) { return static_cast<Bereiche *>(form)->SSTab1->focusProxy(); },
         [](CatalogueForm *form) { return form->BMAccept; }, "2,1", "12,15",
         [](CatalogueForm *form) { static_cast<Bereiche *>(form)->SSTab1->setCurrentIndex(1); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<CatalogueForm> form = c.open();
        showAndClickNew(form);
        ASSERT_EQ(form->state(), 1);
        c.prepare(form);
        auto *grid = form->findChild<grid::SpreadGrid *>(QString::fromUtf8(c.grid));
        ASSERT_NE(grid, nullptr);
        QWidget *before = c.before(form), *after = c.after(form);
        ASSERT_TRUE(before && after);
        // The key from the control, then "R" typed: the cell that has it.
        const auto typeAfter = [&](QWidget *from, Qt::Key key, Qt::KeyboardModifiers modifiers) -> std::string {
            from->setFocus(Qt::MouseFocusReason);
            // A grid that Tab leaves from its edge cell: its last one, or its
            // hidden first one for Shift+Tab.
            if (auto *g = qobject_cast<grid::SpreadGrid *>(from))
                g->SetActiveCell(key == Qt::Key_Tab ? g->MaxCols() : 1, 1);
            QTest::keyClick(static_cast<QWidget *>(nullptr), key, modifiers);
            QApplication::processEvents();
            if (testsupport::focusName() != QString::fromUtf8(c.grid))
                return "focus in " + testsupport::focusName().toStdString();
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("R"));
            auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            const QString at = QStringLiteral("%1,%2 %3")
                                   .arg(grid->ActiveCol())
                                   .arg(grid->ActiveRow())
                                   .arg(editor ? editor->text() : QStringLiteral("<no editor>"));
            // Escape drops the typed letter again.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            return at.toStdString();
        };
        const std::string first = c.first + std::string(" R"), last = c.last + std::string(" R");
        EXPECT_EQ(typeAfter(before, Qt::Key_Tab, Qt::NoModifier), first) << "Tab into the grid never entered";
        EXPECT_EQ(typeAfter(after, Qt::Key_Backtab, Qt::ShiftModifier), last) << "Shift+Tab, the grid left at its first cell";
        EXPECT_EQ(typeAfter(before, Qt::Key_Tab, Qt::NoModifier), first) << "Tab, the grid left at its last cell";
        EXPECT_EQ(form->state(), 1);
        testsupport::messages().answerNext(ui::AnswerNo);
        form->close();
        delete form.data();
        testsupport::messages().clear();
    }
}

// The box that names the empty group puts the focus into the group's code:
// the code typed next is looked up as a code and saved as the object's group,
// also where the grid was last used at its name.
TEST_F(TabOrderTest, TheCodeTypedAfterTheBoxForAnEmptyGroupIsTheGroups)
{
    exec("INSERT INTO MV_GRUPPEN (GRP_TYP, GRP_RECID, GRP_CODE, GRP_BEZEICH, GRP_GRUPPE) VALUES (1, 7, 'FL', 'Korridor', 201)");
    for (const bool usedAtName : {false, true}) {
        SCOPED_TRACE(usedAtName ? "grid left at the name" : "grid never entered");
        exec("DELETE FROM MV_CHECKPOINT");
        QPointer<CatalogueForm> form = CatalogueForm::make<Checkpoints>(nullptr);
        auto *groups = static_cast<Checkpoints *>(form.data())->Listtab;
        showAndClickNew(form);
        ASSERT_EQ(form->state(), 1);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("W1"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Wanne"));
        if (usedAtName)
            groups->SetActiveCell(3, 1);
        QTest::mouseClick(form->BMAccept, Qt::LeftButton);
        ASSERT_EQ(messageNumbers(), QStringList{"5010"});
        ASSERT_EQ(form->state(), 1);
        EXPECT_EQ(testsupport::focusName(), "Listtab");
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("FL"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QApplication::processEvents();
        EXPECT_EQ(QStringList({groups->cellText(1, 1), groups->cellText(2, 1), groups->cellText(3, 1)}),
                  QStringList({"7", "FL", "Korridor"}));
        testsupport::messages().clear();
        QTest::mouseClick(form->BMAccept, Qt::LeftButton);
        EXPECT_TRUE(boxes().isEmpty()) << boxes().first().text.toStdString();
        EXPECT_EQ(value("SELECT CHE_GRUPPE FROM MV_CHECKPOINT WHERE CHE_CODE = 'W1'"), "7");
        delete form.data();
        testsupport::messages().clear();
    }
}
