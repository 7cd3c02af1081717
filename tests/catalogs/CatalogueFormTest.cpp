// The catalogue form pattern, driven on the frequencies, concentrations and
// staff form.

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QScreen>
#include <QTest>
#include <QLineEdit>
#include <QPushButton>
#include <QProcess>
#include <sqlite3.h>

#include "catalogs/Bereiche.h"
#include "catalogs/Checkpoints.h"
#include "catalogs/Desinfekt.h"
#include "catalogs/Gruppe.h"
#include "catalogs/KatalogUse.h"
#include "catalogs/STDText.h"
#include "catalogs/StammTSL.h"
#include "catalogs/Symbol.h"
#include "platform/richtext/RichTextBox.h"
#include "framework/SeekCls.h"
#include "framework/UnsavedWork.h"
#include "platform/db/SqliteBackend.h"
#include "platform/ui/AltLetters.h"
#include "tests/catalogs/CatalogFixture.h"
#include "tests/support/FileSystemKindSeam.h"
#include "tests/support/OtherWorkstationWrites.h"
#include "tests/support/WindowKeys.h"

// Drives StammTSL, one form class that serves several tables by number: 14 for frequencies, 16 for
// concentrations and 379 for staff. In its grids column 4 is the code and column 5 the
// designation, and cells are addressed as column, then row. state() is 1 while a new or changed
// record is unsaved and 0 otherwise; BMAccept and BMEnd change their meaning with it.
class CatalogueFormTest : public CatalogFixture {
protected:
    // Opens the database file again as the current one, as the file system
    // seam now makes it; its path.
    QString reopenCurrent()
    {
        // The old connection is closed first, as a connection keeps the file system behaviour it
        // was opened with. The new one is handed over as the current database, so exec() and
        // value() use it as well as the forms. EXPECT is used because a function with a return
        // value cannot hold an ASSERT.
        DBTOOLS::CloseDB();
        const QString file = path("db/Meravo.mdb");
        auto reopened = db::engine().workspace(0)->openDatabase(file);
        EXPECT_TRUE(reopened) << db::engine().errors().description().toStdString();
        DBTOOLS::SetCurrentDB(std::move(reopened));
        return file;
    }
    StammTSL *open(qint16 table = 14, QWidget *owner = nullptr)
    {
        return CatalogueForm::make<StammTSL>(owner, table);
    }
    // The frequencies opened as look-up of the editor, a new record typed.
    StammTSL *openLookUpWithNewRecord(QWidget *editor)
    {
        // The caller code has to be set before the form is made, since that is when the form takes
        // it over. The form comes back with state 1: a designation is typed and nothing is stored
        // yet.
        framework::HandOver().TabCallBackCode = 3;
        StammTSL *form = open(14, editor);
        form->show();
        form->BMAccept->click();
        type(form->Bezeich, "Neu");
        return form;
    }
    void addFrequency(const char *code, const char *designation)
    {
        // The record number is left to the database. In the fresh table the first entry gets 1 and
        // the next 2, which several tests count on.
        exec(QStringLiteral("INSERT INTO MV_HAEUFIGKEIT (HAE_CODE, HAE_BEZEICH) VALUES ('%1', '%2')")
                 .arg(QString::fromUtf8(code), QString::fromUtf8(designation)));
    }
};

TEST_F(CatalogueFormTest, EmptyCatalogueOpensWithDisabledSearchAndNoEntryCaption)
{
    StammTSL *form = open();
    // The captions are built from the language texts: T1153 stands in the brackets for an empty
    // catalogue, and one entry reads "(1 T216 )".
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Katalog Häufigkeiten (T1153)"));
    EXPECT_FALSE(form->SuchTab->isEnabled());
    EXPECT_FALSE(form->Code->isEnabled());
    EXPECT_FALSE(form->BMDel->isEnabled());
    EXPECT_EQ(form->state(), 0);
    EXPECT_EQ(form->BMAccept->text(), "T1");
    EXPECT_EQ(form->property("Tag").toString(), "MV_HAEUFIGKEIT");
}

TEST_F(CatalogueFormTest, TabLeavesTheCriteriaAgainAfterASearch)
{
    addFrequency("T", "Täglich");
    addFrequency("W", "Wöchentlich");
    StammTSL *form = open();
    form->show();
    QApplication::setActiveWindow(form);
    // The second run shows that a new search arms the hold again: each search keeps one Tab in the
    // criteria and lets the next one out, and the Tabs of the first run leave nothing behind for
    // it.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        search(form, 4, "*");
        ASSERT_TRUE(form->seek()->SeekTabLoaded());
        form->SuchTab->setFocus();
        emit form->SuchTab->advance(true);
        EXPECT_FALSE(form->BMAccept->hasFocus()) << "the Tab that ended the search stays";
        emit form->SuchTab->advance(true);
        EXPECT_TRUE(form->BMAccept->hasFocus()) << "the next one leaves the criteria";
    }
    delete form;
}

TEST_F(CatalogueFormTest, CriteriaScrollWithTheResultList)
{
    addFrequency("T", "Täglich");
    StammTSL *form = open();
    form->show();
    search(form, 4, "*");
    // At 60 pixels the columns no longer fit, so the list has something to scroll.
    form->SuchErgTab->setFixedWidth(60);
    form->SuchTab->setFixedWidth(60);
    QApplication::processEvents();
    const int last = form->SuchErgTab->MaxCols();
    form->SuchErgTab->setLeftCol(last);
    // If the list had not moved, both grids would still stand at column 1 and the comparison below
    // would hold without proving anything.
    ASSERT_GT(form->SuchErgTab->LeftCol(), 1);
    EXPECT_EQ(form->SuchTab->LeftCol(), form->SuchErgTab->LeftCol());
    delete form;
}

TEST_F(CatalogueFormTest, NewRecordIsSavedShownAndCounted)
{
    StammTSL *form = open();
    form->BMAccept->click();
    EXPECT_EQ(form->state(), 1);
    EXPECT_TRUE(form->Code->isEnabled());
    EXPECT_EQ(form->BMAccept->text(), "T29");
    type(form->Code, "t");
    type(form->Bezeich, "Täglich");
    form->BMAccept->click();
    // The same button that began the record now saves it. The checks below follow the form back to
    // rest: state 0, the count in the caption, and the delete button and the search enabled now
    // that there is an entry.
    EXPECT_TRUE(boxes().isEmpty()) << boxes().first().text.toStdString();
    EXPECT_EQ(form->state(), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MV_HAEUFIGKEIT"), 1);
    EXPECT_EQ(value("SELECT HAE_BEZEICH FROM MV_HAEUFIGKEIT"), QString::fromUtf8("Täglich"));
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Katalog Häufigkeiten (1 T216 )"));
    EXPECT_TRUE(form->recordShown());
    EXPECT_TRUE(form->BMDel->isEnabled());
    EXPECT_TRUE(form->SuchTab->isEnabled());
}

TEST_F(CatalogueFormTest, WindowComingBackKeepsTheTypedTextUnselected)
{
    // Entering a field selects its text; the window coming back to the front
    // (after a box, another window or a list) leaves the caret where it was.
    const struct {
        Qt::FocusReason reason;
        const char *after;
    } cases[] = {
        {Qt::ActiveWindowFocusReason, "ABC"},
        {Qt::PopupFocusReason, "ABC"},
        {Qt::TabFocusReason, "C"},
        {Qt::MouseFocusReason, "C"},
    };
    // "AB" is typed, the focus leaves and returns for the given reason, then "C" follows. With the
    // caret kept the field reads "ABC"; if the return selected the text, "C" replaces it and
    // stands alone. The events are sent straight to the field, so the result does not depend on
    // which window the desktop has active.
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.reason));
        StammTSL *form = open();
        form->BMAccept->click();
        form->Code->clear();
        QTest::keyClicks(form->Code, QStringLiteral("AB"));
        QFocusEvent out(QEvent::FocusOut, c.reason);
        QApplication::sendEvent(form->Code, &out);
        QFocusEvent in(QEvent::FocusIn, c.reason);
        QApplication::sendEvent(form->Code, &in);
        QTest::keyClicks(form->Code, QStringLiteral("C"));
        EXPECT_EQ(form->Code->text(), QString::fromLatin1(c.after));
        delete form;
    }
}

TEST_F(CatalogueFormTest, NewRecordWithoutCodeStoresItsRecordNumber)
{
    // This entry takes record number 1, so the new one is 2. With the code left empty, "2" has to
    // appear both in the table and in the field.
    addFrequency("X", "Vorhanden");
    StammTSL *form = open();
    form->BMAccept->click();
    type(form->Bezeich, "Ohne Code");
    form->BMAccept->click();
    EXPECT_EQ(value("SELECT HAE_CODE FROM MV_HAEUFIGKEIT WHERE HAE_BEZEICH = 'Ohne Code'"), "2");
    EXPECT_EQ(form->Code->text(), "2");
}

TEST_F(CatalogueFormTest, RefusedSavesKeepTheTypedValuesAndWriteNothing)
{
    addFrequency("T", "Täglich");
    // An empty designation gives 5010. A code that exists and a designation that exists both give
    // 8000, and "täglich" against the stored "Täglich" shows that the duplicate check ignores
    // case.
    const struct {
        const char *code;
        const char *designation;
        const char *message;
    } cases[] = {
        {"N", "", "5010"},
        {"T", "Neu", "8000"},
        {"N", "täglich", "8000"},
    };
    for (const auto &c : cases) {
        testsupport::messages().clear();
        StammTSL *form = open();
        form->BMAccept->click();
        type(form->Code, c.code);
        type(form->Bezeich, QString::fromUtf8(c.designation));
        form->BMAccept->click();
        EXPECT_EQ(messageNumbers(), QStringList{c.message}) << c.designation;
        EXPECT_EQ(form->state(), 1);
        EXPECT_EQ(form->Bezeich->text(), QString::fromUtf8(c.designation));
        // The one row is the entry put in at the start.
        EXPECT_EQ(count("SELECT COUNT(*) FROM MV_HAEUFIGKEIT"), 1);
        delete form;
    }
}

// A duplicate check that another workstation's lock keeps from reading
// stops the save: the box says why, nothing is stored, also when the lock
// is gone by the time the box is closed, and the form keeps what was typed.
// Saved again once the file is free, the duplicate is refused as ever.
TEST_F(CatalogueFormTest, ADuplicateCheckThatCannotReadStopsTheSave)
{
    addFrequency("SA01", "Täglich");
    // The database in a shared folder, where a workstation's write keeps
    // the others from reading.
    const int busyTimeout = db::sqliteBusyTimeout();
    // A locked read gives up after 200 ms, which keeps the test short. The value is process-wide,
    // so the old one is put back further down.
    db::setSqliteBusyTimeout(200);
    testsupport::FileSystemIs share("network");
    // The pretended network share has to be in force before the file is opened again, because the
    // connection is set up for the file system it finds at that moment.
    const QString file = reopenCurrent();

    StammTSL *form = open();
    QTest::mouseClick(form->BMAccept, Qt::LeftButton);
    QTest::keyClicks(form->Code, QStringLiteral("SA01"));
    QTest::keyClicks(form->Bezeich, QStringLiteral("Zweimal"));

    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // A plain SQLite connection plays the other workstation. Its exclusive transaction keeps the
    // form's connection from reading, so the duplicate check cannot find the SA01 that is there.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    // The other workstation lets go while the box stands.
    struct LetGoOnBox : ui::MessageService {
        sqlite3 *other = nullptr;
        QStringList shown;
        int show(const QString &text, const QString &, int) override
        {
            shown << text;
            // The lock goes while the form is still inside its call to show the box. A save that
            // carried on after the box would now find the file free and store a second SA01; the
            // count further down shows that it stopped.
            sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
            return ui::AnswerOk;
        }
    } boxes;
    boxes.other = other;
    // The service takes a pointer to a local object, so the scripted one is put back right after
    // the click. The local name boxes also hides the fixture's boxes() from here on;
    // messageNumbers() still reads the scripted service.
    ui::MessageService::install(&boxes);
    QTest::mouseClick(form->BMAccept, Qt::LeftButton);
    ui::MessageService::install(&testsupport::messages());
    sqlite3_close(other);
    db::setSqliteBusyTimeout(busyTimeout);

    ASSERT_EQ(boxes.shown.size(), 1) << boxes.shown.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(boxes.shown.first().startsWith(QLatin1String("MSG8005"))) << boxes.shown.first().toStdString();
    EXPECT_EQ(form->state(), 1);
    EXPECT_EQ(form->Code->text(), QStringLiteral("SA01"));
    EXPECT_EQ(form->Bezeich->text(), QStringLiteral("Zweimal"));
    // One row means the stored SA01 alone. The typed one was not added, although nothing blocked
    // the write any more once the box had closed.
    EXPECT_EQ(count("SELECT COUNT(*) FROM MV_HAEUFIGKEIT WHERE HAE_CODE = 'SA01'"), 1);

    testsupport::messages().clear();
    // The same button again, with nothing typed anew: the form kept its values and its state, so
    // this is a full second try. The check can now read and finds the duplicate.
    QTest::mouseClick(form->BMAccept, Qt::LeftButton);
    EXPECT_EQ(messageNumbers(), QStringList{QStringLiteral("8000")});
    EXPECT_EQ(count("SELECT COUNT(*) FROM MV_HAEUFIGKEIT WHERE HAE_CODE = 'SA01'"), 1);
    delete form;
}

TEST_F(CatalogueFormTest, SearchShowsHitsAndChoosingOneDisplaysIt)
{
    addFrequency("T", "Täglich");
    addFrequency("W", "Wöchentlich");
    StammTSL *form = open();
    // The small "t" meets "Täglich" in the designation column, so case plays no part. The hit goes
    // onto the card without a click in the list, and showing it does not count as a change.
    search(form, 5, "t");
    EXPECT_EQ(form->SuchTab->cellText(5, 1), "");  // the criteria row is empty again
    ASSERT_TRUE(form->seek() && form->seek()->SeekTabLoaded());
    EXPECT_TRUE(form->recordShown());
    EXPECT_EQ(form->Bezeich->text(), QString::fromUtf8("Täglich"));
    EXPECT_EQ(form->Code->text(), "T");
    EXPECT_EQ(form->state(), 0);
}

TEST_F(CatalogueFormTest, DoubleClickOnAnEmptyCriterionListsAll)
{
    addFrequency("T", "Täglich");
    addFrequency("W", "Wöchentlich");
    StammTSL *form = open();
    // The double click comes with an empty cell, and the form takes that as a search without a
    // criterion.
    emit form->SuchTab->cellDoubleClicked(5, 1);
    ASSERT_TRUE(form->seek()->SeekTabLoaded());
    EXPECT_EQ(form->SuchErgTab->DataRowCnt(), 2);
}

TEST_F(CatalogueFormTest, ResultListShowsEightWholeRowsAndWholeCodes)
{
    // Twelve entries are more than the eight rows that have to fit. The last two codes, HAEUFIG10
    // and HAEUFIG11, have one character more than the others and set the width that is needed.
    for (int i = 0; i < 12; ++i)
        addFrequency(QStringLiteral("HAEUFIG%1").arg(i).toUtf8().constData(), "Täglich");
    StammTSL *form = open();
    form->show();
    emit form->SuchTab->cellDoubleClicked(5, 1);
    ASSERT_TRUE(form->seek()->SeekTabLoaded());
    QApplication::processEvents();
    const grid::SpreadGrid *list = form->SuchErgTab;
    ASSERT_TRUE(list->isVisible());
    EXPECT_LE(list->geometry().bottom(), form->height());
    EXPECT_GE(list->height(), list->heightForRows(8));
    // Measured in the list's own font, since the column has to hold the whole code as it is drawn
    // there. The comparison is strict, which leaves room beyond the bare text.
    const int code = QFontMetrics(list->font()).horizontalAdvance(QStringLiteral("HAEUFIG10"));
    EXPECT_GT(list->columnPixels(4), code);
    EXPECT_EQ(form->SuchTab->columnPixels(4), list->columnPixels(4));  // the two grids stay aligned
    // The criteria row has no room below its one row.
    EXPECT_EQ(form->SuchTab->height(), form->SuchTab->heightForRows(1));
    EXPECT_EQ(form->SuchFrame->title(), QStringLiteral("Suche"));
}

TEST_F(CatalogueFormTest, ChangedRecordIsUpdatedAndItsListRowReplaced)
{
    addFrequency("T", "Täglich");
    StammTSL *form = open();
    search(form, 4, "T");
    type(form->Bezeich, "Täglich morgens");
    // Typing alone starts the edit, and the delete button goes off with it: while a change is
    // unsaved, the record can be saved or the change cancelled, but not deleted.
    EXPECT_EQ(form->state(), 1);
    EXPECT_FALSE(form->BMDel->isEnabled());
    form->BMAccept->click();
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_EQ(value("SELECT HAE_BEZEICH FROM MV_HAEUFIGKEIT"), QString::fromUtf8("Täglich morgens"));
    // The row in the list changes with the save; no new search is made.
    EXPECT_EQ(form->SuchErgTab->cellText(5, 1), QString::fromUtf8("Täglich morgens"));
}

TEST_F(CatalogueFormTest, RecordDeletedElsewhereIsToldOnSaveAndKeepsTheTypedValues)
{
    addFrequency("T", "Täglich");
    StammTSL *form = open();
    search(form, 4, "T");
    type(form->Bezeich, "Neu");
    // Deleted behind the form's back after it had read the record. The update then meets no row,
    // and that has to be told and not pass as a save.
    exec("DELETE FROM MV_HAEUFIGKEIT");
    form->BMAccept->click();
    // The entry no longer exists: not the input's fault.
    EXPECT_EQ(messageNumbers(), QStringList{"8022"});
    EXPECT_EQ(form->state(), 1);
    EXPECT_EQ(form->Bezeich->text(), "Neu");
    EXPECT_EQ(count("SELECT COUNT(*) FROM MV_HAEUFIGKEIT"), 0);
}

// A list row whose entry another workstation deleted: choosing it says so,
// and the card shows no other record's values under it.
TEST_F(CatalogueFormTest, AListRowDeletedAtAnotherWorkstationIsToldAndShowsNoOtherRecord)
{
    addFrequency("M05150", "Montags");
    addFrequency("M05151", "Sonntags");
    StammTSL *form = open();
    search(form, 5, "*");
    // These two lines fix the starting point: M05151 is in row 2 of the list, and the card shows
    // M05150 from row 1. An old value left on the card after the failed choice would therefore be
    // M05150's.
    ASSERT_EQ(form->SuchErgTab->cellText(4, 2), QStringLiteral("M05151"));
    ASSERT_EQ(form->Code->text(), QStringLiteral("M05150"));
    {
        // Another connection, as another workstation's program has.
        auto other = db::engine().workspace(0)->openDatabase(path("db/Meravo.mdb"));
        ASSERT_TRUE(other) << db::engine().errors().description().toStdString();
        ASSERT_TRUE(other->execute(QStringLiteral("DELETE FROM MV_HAEUFIGKEIT WHERE HAE_CODE = 'M05151'")));
        other->close();
    }
    testsupport::messages().clear();
    // Column 4, row 2. The list still holds the row from the search, but reading the record finds
    // nothing. The card has to be emptied and locked, or an edit would be typed under the wrong
    // entry.
    form->seek()->SeekTableClick(4, 2);
    EXPECT_EQ(messageNumbers(), QStringList{"8021"});
    EXPECT_FALSE(form->recordShown());
    EXPECT_EQ(form->Code->text(), QString());
    EXPECT_EQ(form->Bezeich->text(), QString());
    EXPECT_FALSE(form->Bezeich->isEnabled());
    EXPECT_FALSE(form->BMDel->isEnabled());
    // Nothing of it is stored, and the other entry is as it was.
    EXPECT_EQ(count("SELECT COUNT(*) FROM MV_HAEUFIGKEIT"), 1);
    EXPECT_EQ(value("SELECT HAE_BEZEICH FROM MV_HAEUFIGKEIT WHERE HAE_CODE = 'M05150'"), QStringLiteral("Montags"));
    // The other row is shown again when chosen.
    testsupport::messages().clear();
    form->seek()->SeekTableClick(4, 1);
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_EQ(form->Code->text(), QStringLiteral("M05150"));
}

// A save and a delete that another workstation's write refuses (past the
// busy timeout) say so, keep what was typed and store nothing; once the
// write has ended, the same save is stored once and the delete goes through.
TEST_F(CatalogueFormTest, ASaveAndADeleteRefusedByAnotherWorkstationsWriteTellWhy)
{
    // Switches on the question before a delete, 22020. Without it a delete goes through with no
    // box, as other tests here rely on.
    VBTools::SetGlobalValue(VBTools::GVLoeschAbfrage, vb::Variant(1));
    addFrequency("T", "Täglich");
    const int busyTimeout = db::sqliteBusyTimeout();
    // Set before the file is opened again, so that the new connection works with the short wait.
    // The old value is put back at the end of the test.
    db::setSqliteBusyTimeout(200);
    DBTOOLS::CloseDB();
    const QString file = path("db/Meravo.mdb");
    auto reopened = db::engine().workspace(0)->openDatabase(file);
    ASSERT_TRUE(reopened) << db::engine().errors().description().toStdString();
    DBTOOLS::SetCurrentDB(std::move(reopened));

    StammTSL *form = open();
    search(form, 4, "T");
    ASSERT_EQ(form->Code->text(), QStringLiteral("T"));
    form->Bezeich->selectAll();
    QTest::keyClicks(form->Bezeich, QStringLiteral("Morgens"));
    ASSERT_EQ(form->state(), 1);
    {
        // The other workstation holds its write for the length of this block. The click inside it
        // therefore waits 200 ms and is refused, and the same click after the block finds the
        // database free.
        testsupport::OtherWorkstationWrites other(file);
        ASSERT_TRUE(other.held);
        testsupport::messages().clear();
        QTest::mouseClick(form->BMAccept, Qt::LeftButton);
        EXPECT_EQ(messageNumbers(), QStringList{"8023"});
        EXPECT_EQ(form->state(), 1);
        EXPECT_EQ(form->Code->text(), QStringLiteral("T"));
        EXPECT_EQ(form->Bezeich->text(), QStringLiteral("Morgens"));
    }
    EXPECT_EQ(value("SELECT HAE_BEZEICH FROM MV_HAEUFIGKEIT WHERE HAE_CODE = 'T'"), QStringLiteral("Täglich"));
    testsupport::messages().clear();
    // The form still has state 1 and the typed text, so a second click is all the user needs. One
    // row afterwards shows that the refused try left nothing behind and that the entry was
    // changed, not added.
    QTest::mouseClick(form->BMAccept, Qt::LeftButton);
    EXPECT_TRUE(boxes().isEmpty()) << messageNumbers().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(form->state(), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MV_HAEUFIGKEIT"), 1);
    EXPECT_EQ(value("SELECT HAE_BEZEICH FROM MV_HAEUFIGKEIT WHERE HAE_CODE = 'T'"), QStringLiteral("Morgens"));

    {
        testsupport::OtherWorkstationWrites other(file);
        ASSERT_TRUE(other.held);
        testsupport::messages().clear();
        // The answer is queued before the click, because the question is asked and answered inside
        // it. The question comes first and the refusal 8024 second; the record stays on the card.
        answerNext(ui::AnswerYes);
        QTest::mouseClick(form->BMDel, Qt::LeftButton);
        EXPECT_EQ(messageNumbers(), (QStringList{"22020", "8024"}));
        EXPECT_TRUE(form->recordShown());
        EXPECT_EQ(form->Code->text(), QStringLiteral("T"));
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM MV_HAEUFIGKEIT"), 1);
    testsupport::messages().clear();
    answerNext(ui::AnswerYes);
    QTest::mouseClick(form->BMDel, Qt::LeftButton);
    EXPECT_EQ(messageNumbers(), QStringList{"22020"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM MV_HAEUFIGKEIT"), 0);
    db::setSqliteBusyTimeout(busyTimeout);
    delete form;
}

// Reads that another workstation's write refuses (on a share, where it keeps
// the others from reading) are told as such, in the program's words: a
// search never ends in an empty list without a word, and the delete's use
// checks never take a refused read for "not used".
TEST_F(CatalogueFormTest, ReadsRefusedByAnotherWorkstationsWriteAreToldAsSuch)
{
    addFrequency("T", "Täglich");
    const int busyTimeout = db::sqliteBusyTimeout();
    db::setSqliteBusyTimeout(200);
    testsupport::FileSystemIs share("network");
    const QString file = reopenCurrent();

    QPointer<CatalogueForm> form = CatalogueForm::make<StammTSL>(nullptr, 14);
    struct Case {
        // The two ways a refused read is reported: a search tells the user with a box, so told has
        // a number, while a use check shows nothing, returns true and leaves the error in
        // ReadError() for its caller. The search has no use to report, and its false is not looked
        // at.
        const char *name;
        std::function<bool()> run;  // whether the entry counts as used
        QStringList told;
    };
    const Case cases[] = {
        {"a search",
         [&form] {
             search(form, 4, "T");
             return false;
         },
         {"8044"}},
        {"a use in a list column", [] { return KatalogUse::IdListUses(203, QStringLiteral("PLA_HAEUFIGKEIT"), 1); }, {}},
        {"a use in a number column", [] { return KatalogUse::NumberColumnUses(210, QStringLiteral("PR_STATION"), 1); }, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // An exclusive lock is needed here. The write of the test before still let others read,
        // and on this pretended share the lock keeps them out.
        testsupport::OtherWorkstationWrites other(file, "EXCLUSIVE");
        ASSERT_TRUE(other.held) << other.process.readAllStandardError().toStdString();
        testsupport::messages().clear();
        // ReadError() keeps its value between calls. Cleared before each run, it can only tell of
        // the read made in that run.
        KatalogUse::ClearReadError();
        const bool used = c.run();
        EXPECT_EQ(messageNumbers(), c.told) << (boxes().isEmpty() ? std::string() : boxes().first().text.toStdString());
        if (c.told.isEmpty()) {
            // A refused read counts as used. Taken the other way round, an entry that plans still
            // refer to could be deleted while another workstation is writing.
            EXPECT_TRUE(used);
            EXPECT_TRUE(db::err::isBusyRefusal(KatalogUse::ReadError())) << KatalogUse::ReadError();
        }
        other.letGo();
    }
    // Read again once the write has ended: not used.
    KatalogUse::ClearReadError();
    // The same two checks with the same arguments now give false, so the true before came from the
    // refusal and not from a stored use. ReadError() staying 0 marks this as a real answer.
    EXPECT_FALSE(KatalogUse::IdListUses(203, QStringLiteral("PLA_HAEUFIGKEIT"), 1));
    EXPECT_FALSE(KatalogUse::NumberColumnUses(210, QStringLiteral("PR_STATION"), 1));
    EXPECT_EQ(KatalogUse::ReadError(), 0);
    delete form.data();
    db::setSqliteBusyTimeout(busyTimeout);
}

TEST_F(CatalogueFormTest, StoredValueThatDiffersRollsTheInsertBack)
{
    // A code longer than the column keeps: the stored value differs.
    exec("DROP TABLE MV_HAEUFIGKEIT");
    // The table is built anew before the form opens, with a CHECK that takes at most four
    // characters in the designation. "Zu lang" has seven, so the database refuses the insert and
    // its reason follows the form's message.
    exec("CREATE TABLE MV_HAEUFIGKEIT (HAE_RECID INTEGER PRIMARY KEY AUTOINCREMENT, HAE_CODE TEXT, "
         "HAE_BEZEICH TEXT CHECK (length(HAE_BEZEICH) < 5))");
    StammTSL *form = open();
    form->BMAccept->click();
    type(form->Code, "A");
    type(form->Bezeich, "Zu lang");
    form->BMAccept->click();
    EXPECT_EQ(messageNumbers(), QStringList{"8001"});
    EXPECT_TRUE(boxes().first().text.contains(QStringLiteral("CHECK constraint"), Qt::CaseInsensitive))
        << "the database's reason after the message: " << boxes().first().text.toStdString();
    // No half-stored row is left, and the form's own count stays at 0 with it. The record remains
    // an unsaved new one that can be shortened and saved again.
    EXPECT_EQ(count("SELECT COUNT(*) FROM MV_HAEUFIGKEIT"), 0);
    EXPECT_EQ(form->state(), 1);
    EXPECT_EQ(form->Bezeich->text(), "Zu lang");
    EXPECT_EQ(form->entryCount(), 0);
}

TEST_F(CatalogueFormTest, CancelShowsTheStoredRecordAgain)
{
    addFrequency("T", "Täglich");
    StammTSL *form = open();
    search(form, 4, "T");
    type(form->Bezeich, "Geändert");
    // While a record is being edited, BMEnd cancels the edit and leaves the form open. A changed
    // record goes back to its stored values; a new one, as further down, has none, so the card is
    // left with no record.
    form->BMEnd->click();
    EXPECT_EQ(form->state(), 0);
    EXPECT_EQ(form->Bezeich->text(), QString::fromUtf8("Täglich"));
    EXPECT_EQ(value("SELECT HAE_BEZEICH FROM MV_HAEUFIGKEIT"), QString::fromUtf8("Täglich"));
    form->BMAccept->click();
    form->BMEnd->click();
    EXPECT_FALSE(form->recordShown());
    EXPECT_FALSE(form->isNewRecord());
}

TEST_F(CatalogueFormTest, DeleteAsksFirstAndNoWritesNothing)
{
    VBTools::SetGlobalValue(VBTools::GVLoeschAbfrage, vb::Variant(1));
    addFrequency("T", "Täglich");
    addFrequency("W", "Wöchentlich");
    StammTSL *form = open();
    search(form, 5, "*");
    // The search has put the first row on the card. Row 2 is chosen so that the delete has a row
    // above it to move to afterwards.
    form->seek()->SeekTableClick(4, 2);
    ASSERT_EQ(form->Code->text(), "W");
    answerNext(ui::AnswerNo);
    form->BMDel->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM MV_HAEUFIGKEIT"), 2);
    answerNext(ui::AnswerYes);
    form->BMDel->click();
    // Two questions in all, one for each click. The first was answered no and left both rows, so
    // the count of 1 comes from the second click.
    EXPECT_EQ(messageNumbers(), (QStringList{"22020", "22020"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM MV_HAEUFIGKEIT"), 1);
    EXPECT_EQ(form->entryCount(), 1);
    EXPECT_EQ(form->Code->text(), "T");  // the row above is shown
    EXPECT_EQ(form->state(), 0);
}

TEST_F(CatalogueFormTest, UseChecksFindWholeListItemsOnly)
{
    // Record 1 appears in a list as "0001\". The text "10001\" contains those characters but is
    // item 10001, so it is no use. For concentrations an item is a pair and the part after the
    // tilde counts: "0004~0001" uses record 1, "0001~0000" does not. A frequency in an area's list
    // does not hold it back, whereas a number in DES_EINWIRK does hold back a concentration.
    const struct {
        qint16 table;
        const char *insert;
        bool used;
    } cases[] = {
        {14, "INSERT INTO MV_PLANUNG (PLA_HAEUFIGKEIT) VALUES ('0001\\')", true},
        {14, "INSERT INTO MV_PLANUNG (PLA_HAEUFIGKEIT) VALUES ('0005\\0001\\0007\\')", true},
        {14, "INSERT INTO MV_PLANUNG (PLA_HAEUFIGKEIT) VALUES ('10001\\')", false},
        {14, "INSERT INTO MV_BEREICH (BA_HAEUFIGKEIT0) VALUES ('0001\\')", false},
        {379, "INSERT INTO MV_PLANUNG (PLA_PERSONAL) VALUES ('0003\\0001\\')", true},
        {16, "INSERT INTO MV_PLANUNG (PLA_DESINFEKTION) VALUES ('0001~0000\\')", false},
        {16, "INSERT INTO MV_PLANUNG (PLA_DESINFEKTION) VALUES ('0004~0001\\')", true},
        {16, "INSERT INTO MV_DESINFEKT (DES_CODE, DES_BEZEICH, DES_EINWIRK) VALUES ('D', 'Des', 1)", true},
    };
    for (const auto &c : cases) {
        // The referring tables are emptied for each case, or a use from the case before would hold
        // the new record back.
        exec("DELETE FROM MV_PLANUNG");
        exec("DELETE FROM MV_BEREICH");
        exec("DELETE FROM MV_DESINFEKT");
        const QString table = DBTOOLS::GetTabName(c.table);
        const QString prefix = DBTOOLS::GetTabPrefix(c.table);
        exec(QStringLiteral("DELETE FROM %1").arg(table));
        // The record number is given outright, because the uses in the table above are written for
        // record 1. The prefix includes its underscore, so %2RECID becomes HAE_RECID for table 14.
        exec(QStringLiteral("INSERT INTO %1 (%2RECID, %2CODE, %2BEZEICH) VALUES (1, 'A', 'Eins')").arg(table, prefix));
        exec(QString::fromUtf8(c.insert));
        testsupport::messages().clear();
        StammTSL *form = open(c.table);
        form->DisplayStammData(1);
        form->BMDel->click();
        // With a use there is the one refusal and the row stays. Without one there is no box at
        // all, since the question before a delete is not switched on here.
        EXPECT_EQ(messageNumbers(), c.used ? QStringList{"2100"} : QStringList()) << c.insert;
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)), c.used ? 1 : 0) << c.insert;
        delete form;
    }
}

TEST_F(CatalogueFormTest, StaffNineThousandNineHundredNinetyNineAndTenThousandStay)
{
    exec("INSERT INTO MV_PERSONAL (PE_RECID, PE_CODE, PE_BEZEICH) VALUES (9999, 'A', 'Alle')");
    exec("INSERT INTO MV_PERSONAL (PE_RECID, PE_CODE, PE_BEZEICH) VALUES (10000, 'K', 'Keiner')");
    StammTSL *form = open(379);
    // The two reserved staff entries can be renamed but not deleted. The button is checked before
    // and after the save, since a save enables it for an ordinary record.
    for (int recid : {9999, 10000}) {
        form->DisplayStammData(recid);
        EXPECT_FALSE(form->BMDel->isEnabled()) << recid;
        type(form->Bezeich, "Neu " + QString::number(recid));
        form->BMAccept->click();
        EXPECT_EQ(form->state(), 0);
        EXPECT_FALSE(form->BMDel->isEnabled()) << recid;
        // QAbstractButton::click() does nothing on a disabled button. Calling the signal by name
        // gets past that and shows that the handler refuses these records by itself.
        QMetaObject::invokeMethod(form->BMDel, "clicked");  // a click that reaches the button anyway
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM MV_PERSONAL"), 2);
}

TEST_F(CatalogueFormTest, NoEditRightCheckHere)
{
    // The areas' form answers the same setting with a box and stays at state 0; this one begins
    // the new record.
    VBTools::SetGlobalValue(VBTools::GVBearbeiten, vb::Variant(false));
    StammTSL *form = open();
    form->BMAccept->click();
    EXPECT_EQ(form->state(), 1);
    EXPECT_TRUE(boxes().isEmpty());
}

// ---- Look-up hand-back ----

TEST_F(CatalogueFormTest, LookUpHandsTheShownCodeBackToItsEditor)
{
    addFrequency("T", "Täglich");
    auto editor = makeEditor("Planung");
    framework::HandOver().TabCallBackCode = 3;
    // The form keeps the caller code it finds while being made, and its owner is the window it
    // will pulse. As a look-up it hides the delete button.
    StammTSL *form = open(14, editor->window);
    EXPECT_TRUE(form->BMDel->isHidden());
    EXPECT_EQ(form->callerCode(), 3);
    search(form, 4, "T");
    // Nothing is being edited, so BMEnd closes the form and hands back: it puts the code into the
    // hand-over values and pulses the editor's hidden button once. The caller code is 0
    // afterwards, so the next catalogue opened is not taken for a look-up.
    form->BMEnd->click();
    EXPECT_EQ(editor->pulses, 1);
    EXPECT_EQ(editor->received, "T");
    EXPECT_EQ(editor->receivedCode, 3);
    EXPECT_EQ(framework::HandOver().TabCallBackCode, 0);
    delete editor->window;
}

// Look-ups opened from an editor as wide as the screen, its Speichern,
// Löschen and Abbrechen at the bottom left: each look-up leaves them visible,
// and a further one opens apart from the one before.
TEST_F(CatalogueFormTest, LookUpsLeaveTheirEditorsButtonsVisibleAndOpenApart)
{
    addFrequency("T", "Täglich");
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char *name;
        const char *editor;
        QList<std::pair<int, qint16>> lookUps;  // caller code, table
    } cases[] = {
        {"Häufigkeiten and Personal", "Planung", {{3, 14}, {4, 379}}},
        {"Standardtext", "PlanungAW", {{99, 0}}},
    };
    for (const auto &c : cases) {
        auto editor = makeEditor(QString::fromLatin1(c.editor));
        // The editor covers nearly the whole width and 45 percent of the height, with free space
        // below it. On an area 1000 pixels high it is 450 high, and its buttons begin at 416.
        editor->window->setGeometry(area.left() + 4, area.top() + 40, area.width() - 8, area.height() * 45 / 100);
        QList<QPushButton *> buttons;
        for (const char *text : {"Speichern", "Löschen", "Abbrechen"}) {
            auto *button = new QPushButton(QString::fromUtf8(text), editor->window);
            // The buttons are 70 wide in steps of 76, so they stand at 10, 86 and 162 with gaps of
            // 6.
            button->setGeometry(10 + int(buttons.size()) * 76, editor->window->height() - 34, 70, 28);
            buttons << button;
        }
        editor->window->show();
        QList<QWidget *> opened;
        for (const auto &[code, table] : c.lookUps) {
            framework::HandOver().TabCallBackCode = code;
            // Code 99 stands for the standard texts, which have a form class of their own; the
            // table number 0 beside it is not used. The cast gives both branches the common type
            // QWidget.
            QWidget *form = code == 99 ? static_cast<QWidget *>(CatalogueForm::make<STDText>(editor->window))
                                       : CatalogueForm::make<StammTSL>(editor->window, table);
            form->show();
            // Both rectangles are in screen coordinates. frameGeometry() includes the title bar
            // and borders, which would hide a button just as the form itself does.
            for (const QPushButton *b : buttons)
                EXPECT_FALSE(form->frameGeometry().intersects(QRect(b->mapToGlobal(QPoint(0, 0)), b->size())))
                    << c.name << ": " << form->windowTitle().toStdString() << " covers " << b->text().toStdString();
            EXPECT_TRUE(area.contains(form->frameGeometry())) << c.name;
            // Each further look-up is compared with all those still open, since one lying exactly
            // over another would hide it.
            for (const QWidget *before : std::as_const(opened))
                EXPECT_NE(form->pos(), before->pos()) << c.name;
            opened << form;
        }
        delete editor->window;
    }
}

TEST_F(CatalogueFormTest, EachFormHandsBackUnderItsOwnCode)
{
    addFrequency("T", "Täglich");
    exec("INSERT INTO MV_PERSONAL (PE_CODE, PE_BEZEICH) VALUES ('P', 'Pflege')");
    auto editor = makeEditor("PLANHand");
    framework::HandOver().TabCallBackCode = 17;
    StammTSL *concentrations = open(16, editor->window);
    // Opening the second look-up overwrites the global code while the first form is still open.
    // The first must hand back with the 17 it took when it was made and not with the 4 that stands
    // there now.
    framework::HandOver().TabCallBackCode = 4;  // a code of another editor
    StammTSL *staff = open(379, editor->window);
    EXPECT_EQ(staff->callerCode(), 4);
    EXPECT_NE(concentrations, staff);
    concentrations->BMEnd->click();
    EXPECT_EQ(editor->pulses, 1);
    EXPECT_EQ(editor->receivedCode, 17);
    // No record was chosen in the concentrations, so the text handed back is empty, but the pulse
    // still comes. The staff form stays open and adds no pulse of its own.
    EXPECT_EQ(editor->received, "");
    delete editor->window;
}

TEST_F(CatalogueFormTest, CloseBoxHandsNothingBack)
{
    auto editor = makeEditor("Planung");
    framework::HandOver().TabCallBackCode = 5;
    StammTSL *form = open(16, editor->window);
    form->show();
    // close() takes the way of the window's close box and not that of BMEnd. The editor gets no
    // pulse, yet the caller code is cleared, so a later catalogue does not open as a look-up.
    form->close();
    EXPECT_EQ(editor->pulses, 0);
    EXPECT_EQ(framework::HandOver().TabCallBackCode, 0);
    delete editor->window;
}

TEST_F(CatalogueFormTest, MainWindowIsDisabledWhileOpenAndEnabledAfter)
{
    QWidget main;
    // The shell keeps a plain pointer to a local widget. It is set back to null at the end, since
    // the widget is destroyed before TearDown runs.
    shell.mainWidget = &main;
    StammTSL *form = open();
    EXPECT_FALSE(main.isEnabled());
    form->show();
    form->close();
    EXPECT_TRUE(main.isEnabled());
    shell.mainWidget = nullptr;
}

TEST_F(CatalogueFormTest, OneOpenFormPerTable)
{
    StammTSL *frequencies = open(14);
    frequencies->show();
    // The class name alone does not tell the forms apart, because frequencies and staff are the
    // same class. The table number is part of the search, so an open frequencies form does not
    // stand in for the staff.
    EXPECT_EQ(CatalogueForm::findOpen("StammTSL", 14), frequencies);
    EXPECT_EQ(CatalogueForm::findOpen("StammTSL", 379), nullptr);
}

TEST_F(CatalogueFormTest, PageKeysDoNotLeaveTheShownRecord)
{
    addFrequency("T", "Täglich");
    addFrequency("W", "Wöchentlich");
    StammTSL *form = open();
    search(form, 4, "T");
    // If Page Down moved the form on to the next record, the save below would put "Neu" into W,
    // and T would still read "Täglich".
    QTest::keyClick(form, Qt::Key_PageDown);
    type(form->Bezeich, "Neu");
    form->BMAccept->click();
    EXPECT_EQ(value("SELECT HAE_BEZEICH FROM MV_HAEUFIGKEIT WHERE HAE_CODE = 'T'"), "Neu");
}

TEST_F(CatalogueFormTest, CloseBoxAsksBeforeAChangedOrNewRecordIsLost)
{
    addFrequency("T", "Täglich");
    // The question has three ways out. Yes saves and closes, No closes without saving, and Cancel
    // leaves everything as it was. In "new, save refused" the answer is yes but the designation is
    // empty: the save ends with 5010, and the form must then stay open, or the typed record would
    // be lost.
    const struct {
        const char *name;
        bool newRecord;  // else the record T is changed
        const char *designation;
        int answer;
        bool closes;
        QStringList messages;
        const char *stored;  // the designation of the edited code afterwards
    } cases[] = {
        {"new, save", true, "Neu", ui::AnswerYes, true, {"2595"}, "Neu"},
        {"new, discard", true, "Neu", ui::AnswerNo, true, {"2595"}, "<none>"},
        {"new, cancel", true, "Neu", ui::AnswerCancel, false, {"2595"}, "<none>"},
        {"new, save refused", true, "", ui::AnswerYes, false, {"2595", "5010"}, "<none>"},
        {"changed, save", false, "Neu", ui::AnswerYes, true, {"2595"}, "Neu"},
        {"changed, cancel", false, "Neu", ui::AnswerCancel, false, {"2595"}, "Täglich"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Brings the table back to the one entry T with its first designation, since earlier cases
        // add N and rename T.
        exec("DELETE FROM MV_HAEUFIGKEIT WHERE HAE_CODE <> 'T'");
        exec("UPDATE MV_HAEUFIGKEIT SET HAE_BEZEICH = 'Täglich'");
        testsupport::messages().clear();
        QPointer<StammTSL> form = open();
        form->show();
        if (c.newRecord) {
            form->BMAccept->click();
            type(form->Code, "N");
        } else {
            search(form, 4, "T");
        }
        type(form->Bezeich, QString::fromUtf8(c.designation));
        ASSERT_EQ(form->state(), 1);
        // Read before the close, because the question names the form by its caption and a save
        // changes the count in it.
        const QString title = form->windowTitle();
        answerNext(c.answer);
        // close() returns false when the form refuses the close event, which is how Cancel and a
        // refused save show themselves here.
        EXPECT_EQ(form->close(), c.closes);
        EXPECT_EQ(messageNumbers(), c.messages);
        ASSERT_FALSE(boxes().isEmpty());
        EXPECT_EQ(boxes().first().text, QStringLiteral("MSG2595 [%1]").arg(title));
        EXPECT_EQ(boxes().first().style, ui::Question | ui::YesNoCancel);
        EXPECT_EQ(value(QStringLiteral("SELECT HAE_BEZEICH FROM MV_HAEUFIGKEIT WHERE HAE_CODE = '%1'")
                            .arg(QLatin1String(c.newRecord ? "N" : "T"))),
                  QString::fromUtf8(c.stored));
        // A form that stays must be usable as before: visible, still in the edit, and with the
        // typed text in its field.
        if (!c.closes) {
            EXPECT_TRUE(form->isVisible());
            EXPECT_EQ(form->state(), 1);
            EXPECT_EQ(form->Bezeich->text(), QString::fromUtf8(c.designation));
        }
        delete form.data();
    }
}

TEST_F(CatalogueFormTest, ALookUpIsAskedOnceWhenItsEditorCloses)
{
    auto editor = makeEditor("Planung");
    QPointer<StammTSL> form = openLookUpWithNewRecord(editor->window);
    // The editor asks the forms it opened before it accepts its own close.
    answerNext(ui::AnswerCancel);
    // With Cancel the editor is told not to close, and the look-up keeps its unsaved record.
    EXPECT_FALSE(framework::ConfirmClose({editor->window, form}));
    EXPECT_EQ(form->state(), 1);
    answerNext(ui::AnswerNo);
    // No gives the record up, and the form remembers that it has been asked. The close() that
    // follows therefore goes through without a third question: two boxes in all, one for each call
    // of ConfirmClose.
    EXPECT_TRUE(framework::ConfirmClose({editor->window, form}));
    EXPECT_TRUE(form->close()) << "answered already";
    EXPECT_EQ(messageNumbers(), (QStringList{"2595", "2595"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM MV_HAEUFIGKEIT"), 0);
    delete editor->window;
}

TEST_F(CatalogueFormTest, ALookUpWhoseEditorIsGoneAsksNothing)
{
    auto editor = makeEditor("Planung");
    QPointer<StammTSL> form = openLookUpWithNewRecord(editor->window);
    // The look-up is a child of the editor's window and is destroyed with it. Destroying a widget
    // sends it no close event, and the form has to go without a question, as there is no editor
    // left to return to.
    delete editor->window;
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_TRUE(form.isNull());
}

// Every installation proposes a free code after Neu. It is selected: the code
// the user types replaces it and is the one stored.
TEST_F(CatalogueFormTest, ACodeTypedAfterNeuReplacesTheProposedOneAndIsStored)
{
    // Switches on the proposed code, so that Neu fills the code field. In the catalogues without
    // entries the proposal is "1".
    VBTools::SetGlobalValue(VBTools::GVAutoCodeVerg, vb::Variant(QStringLiteral("1")));
    // The group B is what the objects' form refers to in the second column of its list further
    // down.
    exec("INSERT INTO MV_GRUPPEN (GRP_TYP, GRP_RECID, GRP_CODE, GRP_BEZEICH, GRP_GRUPPE) VALUES (1, 1, 'B', 'Bad', 201)");
    // The file in the symbols folder bears the code that is typed below. Its content is no
    // picture, as the test does not look at it.
    QFile picture(path("sym/T8A.wmf"));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.write("not shown here");
    picture.close();
    // Each case brings its own way to open a form and to fill in the rest, because the classes
    // share just the base with its code, designation and buttons. The loop itself works on
    // CatalogueForm alone.
    struct Case {
        const char *name;
        std::function<CatalogueForm *()> open;
        // What else the form needs before it saves.
        std::function<void(CatalogueForm *)> fill;
    };
    const auto named = [](CatalogueForm *form) { type(form->Bezeich, "Name"); };
    const Case cases[] = {
        {"Häufigkeiten", [] { return CatalogueForm::make<StammTSL>(nullptr, 14); }, named},
        {"Personal", [] { return CatalogueForm::make<StammTSL>(nullptr, 379); }, named},
        {"Bereiche",
         [] {
             framework::HandOver().PlanungsArt = 1;
             return CatalogueForm::make<Bereiche>(nullptr);
         },
         named},
        {"Standardtexte", [] { return CatalogueForm::make<STDText>(nullptr); },
         [](CatalogueForm *form) { static_cast<STDText *>(form)->RtfTextFeld->setPlainText(QStringLiteral("Text")); }},
        {"Desinfektionsmittel", [] { return CatalogueForm::make<Desinfekt>(nullptr); }, named},
        {"Kataloggruppen", [] { return CatalogueForm::make<Gruppe>(nullptr); }, named},
        {"Objekte/Checkpunkte", [] { return CatalogueForm::make<Checkpoints>(nullptr); },
         [named](CatalogueForm *form) {
             // The objects' form needs a list row besides its name: the number 1 and the group B
             // put in above. The cast holds because this function runs only on the form opened in
             // the same case.
             named(form);
             auto *objects = static_cast<Checkpoints *>(form);
             objects->Listtab->setCellText(1, 1, QStringLiteral("1"));
             objects->Listtab->setCellText(2, 1, QStringLiteral("B"));
         }},
        {"Symbole", [] { return CatalogueForm::make<Symbol>(nullptr); }, named},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<CatalogueForm> form = c.open();
        // The form has to be the active window, or the code field would not get the real focus
        // that selects its text.
        showAndClickNew(form);
        ASSERT_EQ(form->state(), 1);
        ASSERT_TRUE(form->Code->hasFocus());
        EXPECT_EQ(form->Code->text(), "1") << "the proposed code";
        // The keys go to whatever has the focus, as from a keyboard, and not to the code field by
        // name. If the proposed "1" were not selected, the typed text would be added to it and the
        // stored code would not be T8A.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("T8A"));
        // Leaves the code field as a user would before the rest is filled in.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        c.fill(form);
        QTest::mouseClick(form->BMAccept, Qt::LeftButton);
        EXPECT_TRUE(boxes().isEmpty()) << boxes().first().text.toStdString();
        EXPECT_EQ(form->state(), 0);
        const qint16 table = form->tableNr();
        // The table and its prefix come from the form, so one query serves all cases. B is left
        // out because the groups' table already holds it from the start of the test.
        EXPECT_EQ(value(QStringLiteral("SELECT MAX(%1CODE) FROM %2 WHERE %1CODE <> 'B'")
                            .arg(DBTOOLS::GetTabPrefix(table), DBTOOLS::GetTabName(table))),
                  "T8A");
        delete form.data();
        testsupport::messages().clear();
    }
}

// Alt with a letter that is no access key of the form (Datei → Beenden from
// habit, while the main menus are shut) types nothing into the field, and
// while Alt stays held the next letter presses no access key either: B is
// the cancel button's, which would throw the new record away. Alt+B on its
// own still cancels, and characters typed with AltGr type. The keys come as
// the window system gives them, so the access keys see them first.
TEST_F(CatalogueFormTest, AltLettersThatAreNoAccessKeysLeaveTheTextAsItWas)
{
    // The filter sits on the application and sees a key before the form's access keys do, so it
    // has to be there before the keys are sent.
    ui::InstallAltLetterFilter(*qApp);
    StammTSL *form = open();
    showAndClickNew(form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    ASSERT_EQ(form->state(), 1);
    form->Bezeich->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(form->Bezeich, QStringLiteral("Bad"));
    // Alt is held over both letters. D belongs to no button and must not reach the field; b is the
    // access key of "A&bbrechen", but as it follows under the same held Alt it must not cancel.
    testsupport::holdAltAndType(form, QStringLiteral("db"));
    testsupport::holdAltAndType(form, QStringLiteral("y"));
    EXPECT_FALSE(form->BMEnd->isDown()) << form->BMEnd->text().toStdString() << " was pressed";
    // Lets a click that was merely queued take effect before the text and the state are checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(form->Bezeich->text(), "Bad");
    EXPECT_EQ(form->state(), 1);
    // AltGr on X11 comes without Alt, as the group switch.
    testsupport::windowKeyClick(form, '@', Qt::GroupSwitchModifier, QStringLiteral("@"));
    EXPECT_EQ(form->Bezeich->text(), "Bad@");
    testsupport::holdAltAndType(form, QStringLiteral("b"));
    // The access key's effect may arrive after the key event, so the state is waited for, up to
    // five seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->state() != 1; }, 5000)) << "Alt+B alone cancels";
    delete form;
}

// Another workstation saves the entry while this form shows it: a save
// writes only what was changed here, and only while it is still stored as
// shown; a change of the same value elsewhere is kept and shown, one of
// another value stays beside the saved one.
TEST_F(CatalogueFormTest, ASaveHoldsToTheEntryAsShown)
{
    struct Case {
        const char *name;
        const char *otherSaves;  // at the other workstation, between display and save
        QStringList messages;
        const char *storedCode, *storedDesignation;
        const char *shownDesignation;
        int state;
    };
    // The form shows T / Täglich and the user types "Morgens". If the other workstation stored
    // "Abends" in the same field, that value stays, 8026 tells of it and the card shows it. If it
    // changed the code to T2, both changes stand: T2 / Morgens. Writing a value equal to the old
    // one is no conflict. With the row gone, 8022 is shown and the typed text is kept with state
    // 1.
    const Case cases[] = {
        {"same value changed elsewhere", "UPDATE MV_HAEUFIGKEIT SET HAE_BEZEICH = 'Abends'", {"8026"}, "T", "Abends",
         "Abends", 0},
        {"other value changed elsewhere", "UPDATE MV_HAEUFIGKEIT SET HAE_CODE = 'T2'", {}, "T2", "Morgens", "Morgens", 0},
        {"nothing changed elsewhere", "UPDATE MV_HAEUFIGKEIT SET HAE_BEZEICH = HAE_BEZEICH", {}, "T", "Morgens",
         "Morgens", 0},
        {"deleted elsewhere", "DELETE FROM MV_HAEUFIGKEIT", {"8022"}, "<none>", "<none>", "Morgens", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM MV_HAEUFIGKEIT");
        addFrequency("T", "Täglich");
        StammTSL *form = open();
        search(form, 4, "T");
        ASSERT_EQ(form->Bezeich->text(), QString::fromUtf8("Täglich"));
        form->Bezeich->selectAll();
        QTest::keyClicks(form->Bezeich, QStringLiteral("Morgens"));
        ASSERT_EQ(form->state(), 1);
        // The program waits for the person, as its event loop does.
        db::endIdleStatements();
        {
            // A connection of its own, so that the change reaches the form through the database
            // file alone, as from another computer.
            auto other = db::engine().workspace(0)->openDatabase(path("db/Meravo.mdb"));
            ASSERT_TRUE(other) << db::engine().errors().description().toStdString();
            ASSERT_TRUE(other->execute(QString::fromUtf8(c.otherSaves)));
            other->close();
        }
        testsupport::messages().clear();
        QTest::mouseClick(form->BMAccept, Qt::LeftButton);
        EXPECT_EQ(messageNumbers(), c.messages);
        EXPECT_EQ(value("SELECT HAE_CODE FROM MV_HAEUFIGKEIT"), QString::fromUtf8(c.storedCode));
        EXPECT_EQ(value("SELECT HAE_BEZEICH FROM MV_HAEUFIGKEIT"), QString::fromUtf8(c.storedDesignation));
        EXPECT_EQ(form->Bezeich->text(), QString::fromUtf8(c.shownDesignation));
        EXPECT_EQ(form->state(), c.state);
        // The second save shows what the form now compares with. After the conflict it must be
        // "Abends" and not the "Täglich" first read, or "Nachts" would be refused again. The code
        // stays as stored, T2 included, since it was not changed here.
        if (c.state == 0) {
            // The list row shows what is stored, and the next save holds to it.
            EXPECT_EQ(form->SuchErgTab->cellText(5, 1), QString::fromUtf8(c.storedDesignation));
            form->Bezeich->selectAll();
            QTest::keyClicks(form->Bezeich, QStringLiteral("Nachts"));
            testsupport::messages().clear();
            QTest::mouseClick(form->BMAccept, Qt::LeftButton);
            EXPECT_TRUE(boxes().isEmpty()) << messageNumbers().join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(value("SELECT HAE_BEZEICH FROM MV_HAEUFIGKEIT"), QStringLiteral("Nachts"));
            EXPECT_EQ(value("SELECT HAE_CODE FROM MV_HAEUFIGKEIT"), QString::fromUtf8(c.storedCode));
        }
        delete form;
    }
}

// An entry of the same designation that another workstation stores while
// this save waits for its write to end is found again inside the save.
TEST_F(CatalogueFormTest, ADuplicateStoredWhileTheSaveWaitsIsRefused)
{
    StammTSL *form = open();
    showAndClickNew(form);
    type(form->Code, QStringLiteral("HIER"));
    type(form->Bezeich, QStringLiteral("Anderswo"));
    // The other workstation has begun its write but not committed it. The form's first duplicate
    // check, made before its own write, therefore cannot see the entry.
    testsupport::OtherWorkstationWrites other(path("db/Meravo.mdb"));
    ASSERT_TRUE(other.held);
    // It commits a second from now, while the save waits to begin its write.
    other.process.write(".shell sleep 1\nCOMMIT;\n");
    // The commands must have gone out before the click, because the save then blocks this thread
    // and nothing more would be sent.
    ASSERT_TRUE(other.process.waitForBytesWritten(20000));
    testsupport::messages().clear();
    QTest::mouseClick(form->BMAccept, Qt::LeftButton);
    // The entry ANDERS has the same designation as the new record, and its code differs from HIER.
    // So it is the designation that is refused, by the check repeated once the save has its own
    // write.
    EXPECT_EQ(messageNumbers(), QStringList{"8000"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM MV_HAEUFIGKEIT"), 1);
    EXPECT_EQ(value("SELECT HAE_CODE FROM MV_HAEUFIGKEIT"), QStringLiteral("ANDERS"));
    EXPECT_EQ(form->state(), 1);
    EXPECT_EQ(form->Code->text(), QStringLiteral("HIER"));
    EXPECT_EQ(form->Bezeich->text(), QStringLiteral("Anderswo"));
    // Ends the other process before the form and the database file go.
    other.letGo();
    delete form;
}
