// Tab in the plan editors: from the first field of a new or a shown line it
// walks the card top to bottom, then the buttons, then the trees and the
// search row, stops only where the focus shows, and leaves every grid; a
// code a grid cell refuses keeps the focus in that cell.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>

#include "framework/HandOver.h"
#include "planning/PLANHand.h"
#include "planning/Planung.h"
#include "planning/PlanungAW.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/ui/HiddenControls.h"
#include "platform/ui/KeyState.h"
#include "tests/planning/PlanningFixture.h"
#include "tests/support/TabWalk.h"
#include "util/Global.h"
#include "util/ProjektDefaultsCLS.h"

namespace {

class PlanTabOrder : public PlanningFixture {
protected:
    void SetUp() override
    {
        PlanningFixture::SetUp();
        ui::KeyState::install(&keys);
        group(1, 10, QStringLiteral("Allgemein"));
        object(7, QStringLiteral("O7"), QStringLiteral("Waschbecken"), 1, 40);
        area(12, QStringLiteral("S"), QStringLiteral("Station"));
        area(31, QStringLiteral("M"), QStringLiteral("Merkblatt"), 0);
        area(41, QStringLiteral("P"), QStringLiteral("Pflege"), 2);
        area(51, QStringLiteral("A"), QStringLiteral("Endoskope"), 3);
        // One line of each plan kind, numbered 10 + kind.
        const int areaOfKind[] = {12, 31, 12, 41, 51};
        for (int kind = 0; kind <= 4; ++kind)
            line(10 + kind, 7, {areaOfKind[kind]}, QString(), kind);
        // A checkpoint too, so that the editors of every kind take it.
        exec(QStringLiteral("UPDATE MV_CHECKPOINT SET CHE_CHECKPOINT = 1 WHERE CHE_RECID = 7"));
        GLOBAL::ProjektDefaults().SCDisplayNotFound = true;
    }

    void TearDown() override
    {
        ui::KeyState::install(nullptr);
        PlanningFixture::TearDown();
    }

    // An editor shown and active, with a line begun by "Neu".
    static std::unique_ptr<PlanEditor> openWithNewLine(const std::function<PlanEditor *()> &open)
    {
        std::unique_ptr<PlanEditor> form(open());
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->show();
        QApplication::setActiveWindow(form.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QTest::mouseClick(form->BMAccept, Qt::LeftButton);
        EXPECT_EQ(form->FormShowMode->Value(), 1);
        return form;
    }

    ui::FakeKeyState keys;
};

TEST_F(PlanTabOrder, TabWalksTheCardThenTheButtonsThenTheTreesAndTheSearch)
{
    // The cards: the grids hand the focus on as their edges say, the other
    // controls follow; the rich texts that only a click opens are no stops.
    // Each walk ends back at the first object.
    const QStringList areaPlan{"Objekttab", "HäufTab",   "PersoTab", "DesTab",     "Text1",   "BMTEXTDOWN",
                               "BMTEXTUP",  "BMStandardtext", "BMAlle", "BMKeinen", "HYGCHK",  "DesInfCHK",
                               "ProtoCHK",  "AushangCHK", "Listtab",  "Zeilentyp"};
    const QStringList skinPlan{"Objekttab", "Listtab", "Zeilentyp", "DesTab0", "DesTab1",
                               "DesTab2",   "DesTab3", "Text1",     "BMAlle",  "BMKeinen"};
    const QStringList leaflet{"Objekttab", "Listtab", "Zeilentyp", "FontCMB",
                              "SizeCMB",   "RTFWARUM", "Text1",    "BMStandardtext"};
    const auto areaEditor = [] {
        framework::HandOver().PlanungsArt = 1;
        framework::HandOver().IstHygieneplan = true;
        return static_cast<PlanEditor *>(new Planung);
    };
    const auto leafletEditor = [](int kind) {
        return [kind] {
            framework::HandOver().PlanungsArt = kind;
            return static_cast<PlanEditor *>(new PlanungAW);
        };
    };
    // Ctrl+Tab (Ctrl+Shift+Tab) from a text field of a new line: where it goes.
    struct CtrlTab {
        const char *from;
        bool forward;
        const char *to;
    };
    // A code typed into cell 2,1 of a grid that its look-up refuses, then
    // Ctrl+Tab (Ctrl+Shift+Tab, or Tab alone), then a code it takes and the
    // same key again.
    struct Refusal {
        const char *grid;
        const char *refused;
        bool forward;
        const char *taken;
        QStringList row;
        const char *to;
        bool plainTab = false;
    };
    struct Case {
        const char *name;
        std::function<PlanEditor *()> open;
        qint32 line;
        // While a new line is entered the trees and the search are shut.
        QStringList newLine, shownLine;
        QList<CtrlTab> ctrlTab;
        QList<Refusal> refusals;
    };
    const QList<CtrlTab> leafletTexts{
        {"RTFWARUM", true, "Text1"}, {"Text1", true, "BMStandardtext"}, {"Text1", false, "RTFWARUM"}};
    // An area code is no object; an area of another kind is not offered.
    const QStringList object7{"7", "O7", "Waschbecken"};
    const auto leafletRefusals = [&object7](const char *taken, const char *name, const char *recid) {
        return QList<Refusal>{{"Objekttab", "M", true, "O7", object7, "Listtab"},
                              {"Objekttab", "M", true, "O7", object7, "Objekttab", true},
                              {"Listtab", "S", false, taken, {recid, taken, name}, "RTFWARUM"}};
    };
    const Case cases[] = {
        {"Bereiche", areaEditor, 10, areaPlan + QStringList{"BMAccept", "BMEnd", "SeekTab"},
         areaPlan + QStringList{"BMAccept", "BMDel", "BMEnd", "TreeTab", "Tree0", "SeekTab"},
         {{"Text1", true, "BMTEXTDOWN"}, {"Text1", false, "DesTab"}},
         {{"Objekttab", "M", true, "O7", object7, "HäufTab"},
          {"Listtab", "M", false, "S", {"12", "S", "Station"}, "AushangCHK"},
          {"Objekttab", "M", true, "O7", object7, "Objekttab", true}}},
        {"Hautschutz", [] { return static_cast<PlanEditor *>(new PLANHand); }, 12,
         skinPlan + QStringList{"BMAccept", "BMEnd"},
         skinPlan + QStringList{"BMAccept", "BMDel", "BMEnd", "TreeTab", "Tree0", "SeekTab"},
         {{"Text1", true, "BMAlle"}, {"Text1", false, "DesTab3"}},
         {{"Objekttab", "M", true, "O7", object7, "Listtab"},
          {"Listtab", "M", false, "S", {"12", "S", "Station"}, "Objekttab"}}},
        {"Merkblätter", leafletEditor(2), 11, leaflet + QStringList{"BMAccept", "BMEnd", "BMtvExpand", "SeekTab"},
         leaflet + QStringList{"BMAccept", "BMDel", "BMEnd", "Tree", "BMtvExpand", "SeekTab"}, leafletTexts,
         leafletRefusals("M", "Merkblatt", "31")},
        {"Pflegestandards", leafletEditor(3), 13, leaflet + QStringList{"BMAccept", "BMEnd", "SeekTab"},
         leaflet + QStringList{"BMAccept", "BMDel", "BMEnd", "Tree", "SeekTab"}, leafletTexts,
         leafletRefusals("P", "Pflege", "41")},
        {"Aufbereitung", leafletEditor(4), 14, leaflet + QStringList{"BMAccept", "BMEnd", "SeekTab"},
         leaflet + QStringList{"BMAccept", "BMDel", "BMEnd", "Tree", "SeekTab"}, leafletTexts,
         leafletRefusals("A", "Endoskope", "51")},
    };
    const auto textOf = [](const QWidget *w) {
        if (const auto *line = qobject_cast<const QLineEdit *>(w))
            return line->text();
        if (const auto *plain = qobject_cast<const QPlainTextEdit *>(w))
            return plain->toPlainText();
        if (const auto *rich = qobject_cast<const QTextEdit *>(w))
            return rich->toPlainText();
        return QStringLiteral("<no text field>");
    };
    const auto joined = [](const QStringList &walk) { return walk.join(QStringLiteral(", ")).toStdString(); };
    const auto rowOf = [](const grid::SpreadGrid *g) {
        return QStringList{g->cellText(1, 1), g->cellText(2, 1), g->cellText(3, 1)};
    };
    const auto pressCtrlTab = [](bool forward) {
        QTest::keyClick(static_cast<QWidget *>(nullptr), forward ? Qt::Key_Tab : Qt::Key_Backtab,
                        forward ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier);
        QApplication::processEvents();
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // "Neu" puts the focus on the first object.
        const std::unique_ptr<PlanEditor> form = openWithNewLine(c.open);
        ASSERT_EQ(form->FormShowMode->Value(), 1);
        ASSERT_TRUE(form->Objekttab->isAncestorOf(QApplication::focusWidget()) || form->Objekttab->hasFocus());
        EXPECT_EQ(joined(testsupport::tabWalk()), joined(c.newLine + QStringList{"Objekttab"}));

        // Ctrl+Tab leaves the text fields too, and types nothing there.
        for (const CtrlTab &row : c.ctrlTab) {
            SCOPED_TRACE(std::string(row.from) + (row.forward ? " Ctrl+Tab" : " Ctrl+Shift+Tab"));
            auto *field = form->findChild<QWidget *>(QLatin1String(row.from));
            ASSERT_NE(field, nullptr);
            field->setFocus(Qt::MouseFocusReason);
            ASSERT_TRUE(field->hasFocus());
            const QString before = textOf(field);
            pressCtrlTab(row.forward);
            EXPECT_EQ(testsupport::focusName(), row.to);
            EXPECT_EQ(textOf(field), before);
        }

        // After the box for a refused code, as after Enter, the next code
        // goes into the refused cell; a code taken lets Ctrl+Tab leave, and
        // Tab go on to the next cell.
        for (const Refusal &row : c.refusals) {
            SCOPED_TRACE(std::string(row.grid) + " " + row.refused +
                         (row.plainTab ? " Tab" : row.forward ? " Ctrl+Tab" : " Ctrl+Shift+Tab"));
            const auto press = [&row, &pressCtrlTab] {
                if (!row.plainTab)
                    return pressCtrlTab(row.forward);
                QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Tab);
                QApplication::processEvents();
            };
            auto *g = form->findChild<grid::SpreadGrid *>(QLatin1String(row.grid));
            ASSERT_NE(g, nullptr);
            const QModelIndex cell = g->model()->index(0, 1);
            g->scrollTo(cell);
            QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(cell).center());
            ASSERT_EQ(testsupport::focusName(), QString::fromLatin1(row.grid));
            testsupport::messages().clear();
            QTest::keyClicks(static_cast<QWidget *>(nullptr), QLatin1String(row.refused));
            press();
            ASSERT_EQ(boxes().size(), 1);
            EXPECT_TRUE(boxes().first().text.startsWith(QStringLiteral("MSG540 "))) << boxes().first().text.toStdString();
            testsupport::messages().clear();
            EXPECT_EQ(testsupport::focusName(), QString::fromLatin1(row.grid));
            EXPECT_EQ(g->ActiveCol(), 2) << "the refused cell";
            QTest::keyClicks(static_cast<QWidget *>(nullptr), QLatin1String(row.taken));
            press();
            EXPECT_EQ(rowOf(g), row.row);
            EXPECT_EQ(testsupport::focusName(), QString::fromUtf8(row.to));
        }

        // A line shown from the tree; Alt+O goes to its first object.
        QTest::mouseClick(form->BMEnd, Qt::LeftButton);
        form->BufToScr(c.line);
        ASSERT_EQ(form->CurrentRecord(), c.line);
        ASSERT_EQ(form->FormShowMode->Value(), 0);
        QTest::keyClick(form.get(), Qt::Key_O, Qt::AltModifier);
        ASSERT_TRUE(form->Objekttab->isAncestorOf(QApplication::focusWidget()) || form->Objekttab->hasFocus());
        EXPECT_EQ(joined(testsupport::tabWalk()), joined(c.shownLine + QStringList{"Objekttab"}));
        EXPECT_EQ(form->FormShowMode->Value(), 0) << "walking changes nothing";

        // Tab on the search row's last cell goes back to the card.
        grid::SpreadGrid *search = form->SeekTab;
        search->setFocus();
        search->SetActiveCell(search->MaxCols(), 1);
        QTest::keyClick(search, Qt::Key_Tab);
        EXPECT_TRUE(form->Objekttab->isAncestorOf(QApplication::focusWidget()) || form->Objekttab->hasFocus())
            << testsupport::focusName().toStdString();
    }
    EXPECT_TRUE(boxes().isEmpty());
}

}  // namespace

namespace {

// Speichern with an entry missing: the box names it, and the code typed next
// goes into that entry's code cell, in every plan editor.
TEST_F(PlanTabOrder, TheCodeTypedAfterTheBoxForAMissingEntryGoesIntoIt)
{
    struct Case {
        const char *name;
        std::function<PlanEditor *()> open;
        const char *message;
        const char *grid;
        const char *code;
        QStringList row;
    };
    const auto editor = [](int kind, auto make) {
        return [kind, make] {
            framework::HandOver().PlanungsArt = kind;
            framework::HandOver().IstHygieneplan = kind == 1;
            return static_cast<PlanEditor *>(make());
        };
    };
    const Case cases[] = {
        {"Bereiche", editor(1, [] { return new Planung; }), " Sie müssen mindestens ein Objekt auswählen",
         "Objekttab", "O7", {"7", "O7", "Waschbecken"}},
        {"Hautschutz", editor(0, [] { return new PLANHand; }), " Sie müssen mindestens eine Station auswählen",
         "Listtab", "S", {"12", "S", "Station"}},
        {"Merkblätter", editor(2, [] { return new PlanungAW; }), " Sie müssen mindestens ein Objekt auswählen",
         "Objekttab", "O7", {"7", "O7", "Waschbecken"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<PlanEditor> form = openWithNewLine(c.open);
        ASSERT_EQ(form->FormShowMode->Value(), 1);
        // Away from the grid, as a user may be when saving.
        form->BMAccept->setFocus(Qt::MouseFocusReason);
        testsupport::messages().clear();
        QTest::mouseClick(form->BMAccept, Qt::LeftButton);
        ASSERT_EQ(boxes().size(), 1);
        EXPECT_EQ(boxes().first().text, QString::fromUtf8(c.message));
        testsupport::messages().clear();
        EXPECT_EQ(testsupport::focusName(), QString::fromLatin1(c.grid));
        auto *g = form->findChild<grid::SpreadGrid *>(QLatin1String(c.grid));
        ASSERT_NE(g, nullptr);
        QTest::keyClicks(static_cast<QWidget *>(nullptr), QLatin1String(c.code));
        QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Return);
        EXPECT_EQ((QStringList{g->cellText(1, 1), g->cellText(2, 1), g->cellText(3, 1)}), c.row);
        EXPECT_TRUE(boxes().isEmpty());
    }
}

}  // namespace
