/*
 * Exercises the dialog that deletes catalogue entries together with the plan lines depending on
 * them, and its scan that marks unused entries. The fixture fills areas, frequencies and objects;
 * a test adds plan lines, opens the dialog for table 15 (areas), 14 (frequencies) or 201
 * (objects), clicks, and compares the rows left in the database. Id lists are stored as numbers
 * padded to four digits, each followed by a backslash, so areas 11 and 13 read 0011\0013\. A
 * dialog must be open before its list is read or chosen from, and answers to message boxes are
 * queued before the click that raises them.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "data/DBTOOLS.h"
#include "planning/Loeschen.h"
#include "platform/db/RowRecordset.h"
#include "util/VBToolsForms.h"
#include "tests/planning/PlanningFixture.h"

namespace {

// Only the beginning of the message, so it is compared with startsWith.
const char *const Warning = "ACHTUNG: Durch diese Funktion werden sowohl alle markierten Stationen";

class CatalogueDelete : public PlanningFixture {
protected:
    void SetUp() override
    {
        PlanningFixture::SetUp();
        area(11, QStringLiteral("A"), QStringLiteral("Station A"));
        area(12, QStringLiteral("B"), QStringLiteral("Station B"));
        // The last argument is the kind, by which the list is ordered first: kind 3 stands before
        // the stations, kind 0 after them.
        area(13, QStringLiteral("L"), QStringLiteral("Merkblatt L"), 0);
        area(14, QStringLiteral("R"), QStringLiteral("Aufbereitung R"), 3);
        for (int id : {3, 4, 5})
            exec(QStringLiteral("INSERT INTO MV_HAEUFIGKEIT (HAE_RECID, HAE_CODE, HAE_BEZEICH) VALUES (%1, 'H%1', "
                                "'Häufigkeit %1')")
                     .arg(id));
        object(7, QStringLiteral("O7"), QStringLiteral("Waschbecken"), 1, 1);
        object(8, QStringLiteral("O8"), QStringLiteral("Abfluss"), 1, 2);
        object(9, QStringLiteral("O9"), QStringLiteral("Boden"), 1, 3);
    }
    void TearDown() override
    {
        // The dialog goes before the base fixture takes down what it works on. If no dialog was
        // opened the pointer is null and the delete does nothing.
        delete form.data();
        PlanningFixture::TearDown();
    }

    // The dialog takes no table argument, so the current table number has to be set before it is
    // constructed. The pointer is overwritten, so a test that opens a second dialog deletes the
    // first one itself.
    Loeschen *open(qint16 table)
    {
        DBTOOLS::SetAktTabNr(table);
        form = new Loeschen;
        return form;
    }
    QStringList items() const
    {
        QStringList out;
        for (int i = 0; i < form->Listtab->count(); ++i)
            out << form->Listtab->item(i)->text();
        return out;
    }
    // Returns the selected names in list order, not in the order they were chosen; expected lists
    // must follow the list order too.
    QStringList chosen() const
    {
        QStringList out;
        for (int i = 0; i < form->Listtab->count(); ++i)
            if (form->Listtab->item(i)->isSelected())
                out << form->Listtab->item(i)->text();
        return out;
    }
    // Sets the state of every item, so an earlier choice is dropped and an empty list deselects
    // everything. A name that is not in the list is passed over without a failure.
    void choose(const QStringList &names)
    {
        for (int i = 0; i < form->Listtab->count(); ++i)
            form->Listtab->item(i)->setSelected(names.contains(form->Listtab->item(i)->text()));
    }
    // The list is written as given, in the stored form with its backslashes; it stands between
    // quotes in the statement and so may not contain an apostrophe.
    void frequencies(int line, const QString &list)
    {
        exec(QStringLiteral("UPDATE MV_PLANUNG SET PLA_HAEUFIGKEIT = '%1' WHERE PLA_RECID = %2").arg(list).arg(line));
    }

    QPointer<Loeschen> form;
};

TEST_F(CatalogueDelete, AreasAreListedByKindThenName)
{
    open(15);
    EXPECT_EQ(items(), (QStringList{"Aufbereitung R", "Station A", "Station B", "Merkblatt L"}));
    EXPECT_EQ(form->property("Tag").toString(), QStringLiteral("LOESCHEN"));
}

// setup runs on emptied plan tables. unused holds the entries the scan should mark, in list order
// and without the frequency that the test chooses beforehand.
struct ScanCase {
    const char *name;
    qint16 table;
    std::function<void()> setup;
    QStringList unused;
};


TEST_F(CatalogueDelete, UnusedEntryScan)
{
    const QList<ScanCase> cases = {
        {"no plan line: every area is unused", 15, [] {},
         {"Aufbereitung R", "Station A", "Station B", "Merkblatt L"}},
        {"no plan line: area frequency lists still count", 14,
         [this] { exec(QStringLiteral("UPDATE MV_BEREICH SET BA_HAEUFIGKEIT2 = '0004\\' WHERE BA_RECID = 12")); },
         {"Häufigkeit 5"}},
        {"area only in relation rows counts as unused", 15,
         [this] {
             line(1, 7, {11});
             exec(QStringLiteral("INSERT INTO MV_PLANRELA (PR_PLAN, PR_STATION) VALUES (1, 12)"));
         },
         {"Aufbereitung R", "Station B", "Merkblatt L"}},
        {"ids inside longer numbers do not count", 15, [this] { line(1, 7, {10011, 12}); },
         {"Aufbereitung R", "Station A", "Merkblatt L"}},
        {"frequency used only by an area's skin-protection list counts as used", 14,
         [this] {
             // Frequency 3 is used by the line and 4 by the list of area 12 alone, which leaves 5
             // as the unused one.
             line(1, 7, {11});
             frequencies(1, QStringLiteral("0003\\"));
             exec(QStringLiteral("UPDATE MV_BEREICH SET BA_HAEUFIGKEIT2 = '0004\\' WHERE BA_RECID = 12"));
         },
         {"Häufigkeit 5"}},
        {"object as first object and as further object counts as used", 201,
         [this] { line(1, 7, {11}, QStringLiteral("0009\\")); }, {"Abfluss"}},
    };
    for (const ScanCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts without lines, relations and area lists, so the record number 1 can be
        // used again and no case depends on the one before.
        exec(QStringLiteral("DELETE FROM MV_PLANUNG"));
        exec(QStringLiteral("DELETE FROM MV_PLANRELA"));
        exec(QStringLiteral("UPDATE MV_BEREICH SET BA_HAEUFIGKEIT2 = NULL"));
        c.setup();
        delete form.data();
        open(c.table);
        if (c.table == 14) {
            // Frequency 3 chosen beforehand stays chosen.
            choose({"Häufigkeit 3"});
        }
        form->Eintraege->click();
        QStringList expected = c.unused;
        // Frequency 3 heads the list, so prepending keeps the list order. It is expected even
        // where a plan line uses it, since the scan adds to a choice and does not replace it.
        if (c.table == 14)
            expected.prepend(QStringLiteral("Häufigkeit 3"));
        EXPECT_EQ(chosen(), expected);
        // The label counts the entry chosen beforehand as well: 3 and 5 selected give "2".
        EXPECT_EQ(form->AnzahlGruppen->text(), QString::number(expected.size()));
    }
}

// Covers the three outcomes for a line: it goes when the deleted area was its only one, it is
// shortened when others remain, and it stays as it was when the number only looks similar.
TEST_F(CatalogueDelete, DeletingAnAreaCutsItFromItsLines)
{
    line(1, 7, {12});
    line(2, 7, {11, 12, 13});
    line(3, 7, {10012, 11});
    exec(QStringLiteral("INSERT INTO MV_PLANRELA (PR_PLAN, PR_STATION) VALUES (3, 12)"));  // a stray relation row
    open(15);
    choose({"Station B"});
    testsupport::messages().answerNext(ui::AnswerOk);
    form->BMDELETE->click();
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes().first().text.startsWith(QString::fromUtf8(Warning)));
    EXPECT_EQ(boxes().first().style, ui::OkCancel | ui::Critical);
    EXPECT_EQ(rows(QStringLiteral("SELECT PLA_RECID, PLA_STATION FROM MV_PLANUNG ORDER BY PLA_RECID")),
              (QStringList{"2|0011\\0013\\", "3|10012\\0011\\"}));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM MV_PLANRELA WHERE PR_STATION = 12")).toLong(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM MV_BEREICH WHERE BA_RECID = 12")).toLong(), 0);
    EXPECT_EQ(items(), (QStringList{"Aufbereitung R", "Station A", "Merkblatt L"}));
    EXPECT_EQ(form->AnzahlGruppen->text(), QStringLiteral("0"));
}

TEST_F(CatalogueDelete, DeletingAnAreaFindsLinesByTheirListAndTakesTheirRelations)
{
    line(1, 7, {11, 12});
    exec(QStringLiteral("DELETE FROM MV_PLANRELA WHERE PR_PLAN = 1 AND PR_STATION = 12"));  // no relation row for B
    line(2, 7, {12});
    exec(QStringLiteral("INSERT INTO MV_PLANRELA (PR_PLAN, PR_STATION) VALUES (2, 11)"));  // a row for another area
    open(15);
    choose({"Station B"});
    testsupport::messages().answerNext(ui::AnswerOk);
    form->BMDELETE->click();
    EXPECT_EQ(rows(QStringLiteral("SELECT PLA_RECID, PLA_STATION FROM MV_PLANUNG ORDER BY PLA_RECID")),
              QStringList{"1|0011\\"});
    EXPECT_EQ(rows(QStringLiteral("SELECT PR_PLAN, PR_STATION FROM MV_PLANRELA ORDER BY PR_PLAN")),
              QStringList{"1|11"});
}

// Calls DeleteEntry directly, without a dialog or a question, and deletes step by step from the
// same three lines; each check builds on the state the previous deletion left.
TEST_F(CatalogueDelete, DeletingAFrequencyOrAnObject)
{
    line(1, 7, {11});
    frequencies(1, QStringLiteral("0003\\"));
    line(2, 8, {11, 12}, QStringLiteral("0007\\"));
    frequencies(2, QStringLiteral("0004\\0003\\"));
    line(3, 8, {12}, QStringLiteral("0009\\0007\\"));
    exec(QStringLiteral("UPDATE MV_BEREICH SET BA_HAEUFIGKEIT0 = '0003\\' WHERE BA_RECID = 11"));

    ASSERT_TRUE(Loeschen::DeleteEntry(14, 3));
    EXPECT_EQ(rows(QStringLiteral("SELECT PLA_RECID, PLA_HAEUFIGKEIT FROM MV_PLANUNG ORDER BY PLA_RECID")),
              (QStringList{"2|0004\\", "3|NULL"}));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM MV_PLANRELA WHERE PR_PLAN = 1")).toLong(), 0);
    // The area's own frequency list is not cut, although it names the deleted frequency.
    EXPECT_EQ(value(QStringLiteral("SELECT BA_HAEUFIGKEIT0 FROM MV_BEREICH WHERE BA_RECID = 11")).toString(),
              QStringLiteral("0003\\"));

    // Object 7: first object of no line now; further object of lines 2 and 3.
    ASSERT_TRUE(Loeschen::DeleteEntry(201, 7));
    EXPECT_EQ(rows(QStringLiteral("SELECT PLA_RECID, PLA_OBJEKTEXT FROM MV_PLANUNG ORDER BY PLA_RECID")),
              (QStringList{"2|NULL", "3|0009\\"}));
    // Object 8 is the first object of both: they go with their relation rows.
    ASSERT_TRUE(Loeschen::DeleteEntry(201, 8));
    EXPECT_TRUE(rows(QStringLiteral("SELECT PLA_RECID FROM MV_PLANUNG")).isEmpty());
    EXPECT_TRUE(rows(QStringLiteral("SELECT PR_PLAN FROM MV_PLANRELA")).isEmpty());
    // Of the objects 7, 8 and 9 only 9 is left.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM MV_CHECKPOINT")).toLong(), 1);
    // Another table changes nothing.
    EXPECT_TRUE(Loeschen::DeleteEntry(10, 1));
}

TEST_F(CatalogueDelete, CancelOrNoChoiceChangesNothing)
{
    line(1, 7, {12});
    open(15);
    choose({"Station B"});
    testsupport::messages().answerNext(ui::AnswerCancel);
    form->BMDELETE->click();
    choose({});
    // OK is queued although nothing is selected: this click raises a box as well, and agreeing to
    // it must not delete anything.
    testsupport::messages().answerNext(ui::AnswerOk);
    form->BMDELETE->click();
    EXPECT_EQ(boxes().size(), 2);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM MV_BEREICH")).toLong(), 4);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM MV_PLANUNG")).toLong(), 1);
}

TEST_F(CatalogueDelete, FailureAtTheSecondEntryKeepsTheFirstDeleted)
{
    line(1, 7, {11});
    line(2, 7, {12});
    // The trigger refuses area 12 alone, so area 11, which comes first in the list, is deleted
    // before the error occurs.
    exec(QStringLiteral("CREATE TRIGGER fail12 BEFORE DELETE ON MV_BEREICH WHEN OLD.BA_RECID = 12 "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    open(15);
    choose({"Station A", "Station B"});
    testsupport::messages().answerNext(ui::AnswerOk);
    form->BMDELETE->click();
    ASSERT_FALSE(boxes().isEmpty());
    EXPECT_EQ(boxes().last().text, QStringLiteral("Fehler beim Speichern der Daten"));
    // Each entry stands or falls by itself: area 11 and its line stay deleted, while area 12 keeps
    // its row, its line and its relation row.
    EXPECT_EQ(rows(QStringLiteral("SELECT BA_RECID FROM MV_BEREICH WHERE BA_RECID IN (11, 12)")), QStringList{"12"});
    EXPECT_EQ(rows(QStringLiteral("SELECT PLA_RECID FROM MV_PLANUNG")), QStringList{"2"}) << "area 12 rolled back";
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM MV_PLANRELA WHERE PR_STATION = 12")).toLong(), 1);
    EXPECT_FALSE(items().contains(QStringLiteral("Station A")));
}

// A read of the plan lines that ends on a read error (as after a wait, when
// another workstation holds the file) stops the tool: the error is told,
// nothing is marked as unused and nothing is deleted.
TEST_F(CatalogueDelete, AReadThatEndsOnAnErrorIsToldAndChangesNothing)
{
    struct Case {
        const char *name;
        qint16 table;
        bool remove;  // the delete, else the scan for unused entries
    };
    const QList<Case> cases = {
        {"scan of the areas", 15, false},
        {"scan of the frequencies", 14, false},
        {"delete of an area", 15, true},
    };
    // Packs three row counts and all station lists into one text, so a single comparison notices a
    // lost row as well as a shortened list.
    const QString everything = QStringLiteral("SELECT (SELECT COUNT(*) FROM MV_PLANUNG) || '/' || "
                                              "(SELECT COUNT(*) FROM MV_PLANRELA) || '/' || (SELECT COUNT(*) FROM "
                                              "MV_BEREICH) || '/' || (SELECT GROUP_CONCAT(PLA_STATION) FROM MV_PLANUNG)");
    line(1, 7, {11, 12});
    line(2, 7, {12});
    line(3, 8, {11, 12});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::messages().clear();
        delete form.data();
        open(c.table);
        const QString before = value(everything).toString();
        // The read error is switched on after the state has been noted and off again before it is
        // compared, so that the test's own queries stay outside it.
        db::failWalksFromRow(1);
        if (c.remove) {
            choose({"Station B"});
            testsupport::messages().answerNext(ui::AnswerOk);
            form->BMDELETE->click();
        } else {
            form->Eintraege->click();
        }
        db::failWalksFromRow(-1);
        // The read refused as by another workstation's write, told by its
        // number and without the statement.
        bool told = false;
        for (const auto &box : boxes()) {
            told = told || box.text.startsWith(QStringLiteral("MSG9482 "));
            EXPECT_FALSE(box.text.contains(QStringLiteral("SELECT"), Qt::CaseInsensitive)) << box.text.toStdString();
        }
        EXPECT_TRUE(told);
        if (!c.remove)
            EXPECT_TRUE(chosen().isEmpty());
        EXPECT_EQ(value(everything).toString(), before);
        // The way out through the error has to lower the wait cursor as often as it was raised.
        EXPECT_EQ(VBTools::WaitCursorLevel(), 0);
    }
}

TEST_F(CatalogueDelete, NeedsTheEditRight)
{
    // The right is withdrawn before the dialog opens; the click then ends in the refusal, and all
    // four areas remain.
    VBTools::SetGlobalValue(VBTools::GVBearbeiten, vb::Variant(false));
    open(15);
    choose({"Station A"});
    form->BMDELETE->click();
    EXPECT_EQ(boxes().last().text, QStringLiteral("Sie haben keine Berechtigung Daten zu ändern."));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM MV_BEREICH")).toLong(), 4);
}

}  // namespace
