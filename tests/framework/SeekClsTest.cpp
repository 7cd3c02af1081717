// The search list driven through its real window offscreen: showing rows of a
// statement, the three hand-back routes, the look-up from a grid cell, keys,
// keeping a shown list in step, the embedded result grid, and forms that are
// closed while a list is open.

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "data/SQLDefinition.h"
#include "framework/SeekCls.h"
#include "framework/SeekTab.h"
#include "platform/ui/HiddenControls.h"
#include "platform/ui/KeyState.h"
#include "tests/framework/FrameworkFixture.h"
#include "util/ProjektDefaultsCLS.h"

using grid::SpreadGrid;

namespace {

// The look-ups pass this number and find the rows that catalog() puts into MV_BEREICH.
constexpr int CatalogTable = 15;  // prefix BA_

// Gives each test a caller form with the two controls a list can hand its choice back to: a hidden
// option button that is pulsed, and a grid that is written into. Further helpers fill the
// catalogue, open a list and send real mouse and key events to it.
class SeekFixture : public FrameworkFixture {
protected:
    void SetUp() override
    {
        FrameworkFixture::SetUp();
        // Replaces the real key state with a fake one, so that keys held down on the machine
        // cannot change a result. It is a member of the fixture and is therefore withdrawn again
        // in TearDown.
        ui::KeyState::install(&keys);
        form = new QWidget;
        form->setObjectName(QStringLiteral("Katalog"));
        // The tag and the control's object name together make up the caller's name, for example
        // "KAT.SeekTabCallBack" or "KAT.Liste".
        form->setProperty("Tag", QStringLiteral("KAT"));
        form->resize(600, 400);
        callBack = new ui::HiddenOptionButton(form, QStringLiteral("SeekTabCallBack"));
        callerGrid = new SpreadGrid(form);
        callerGrid->setObjectName(QStringLiteral("Liste"));
        callerGrid->setGeometry(0, 0, 500, 300);
        callerGrid->setMaxCols(5);
        callerGrid->setMaxRows(4);
        form->show();
        // A modal list that a test did not expect would wait for ever.
        QObject::connect(&guard, &QTimer::timeout, [] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *list = qobject_cast<SeekTab *>(w);
                if (list && list->isVisible() && list->isModal()) {
                    ADD_FAILURE() << "a modal list was left open";
                    // Unloading ends the modal loop, so the test runs on to its end and fails
                    // instead of hanging. The timer repeats, so it also catches a second list in
                    // the same test.
                    list->Unload();
                }
            }
        });
        guard.start(3000);
    }

    void TearDown() override
    {
        // A test may have deleted the form already; the QPointer is null then and the delete does
        // nothing.
        delete form.data();
        // Windows released with deleteLater go only when this event is delivered. No event loop
        // runs here, so it is sent by hand while the key state and the base fixture are still in
        // place.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ui::KeyState::install(nullptr);
        FrameworkFixture::TearDown();
    }

    QList<Message> messages() const override { return {{540, 3}, {5601, 3}, {1611, 0, "Treffer"}}; }
    // The captions come back by number, so the tests can expect "TXT270" as a column title.
    QList<int> texts() const override { return {7, 51, 270}; }

    // The catalogue table with rows (code, designation); keys from 1.
    void catalog(const QList<QPair<QString, QString>> &rows)
    {
        QStringList sql{QStringLiteral("CREATE TABLE MV_BEREICH (BA_RECID INTEGER, BA_CODE VARCHAR(20), "
                                       "BA_BEZEICH VARCHAR(100), BA_FARBE INTEGER)")};
        // Only the designation has its apostrophes doubled for SQL, so a code used in a test must
        // not contain one.
        QStringList values;
        int key = 0;
        for (const auto &row : rows) {
            ++key;
            // Keys follow the order of the rows, and BA_FARBE runs through 2, 3, 1: the fifth row
            // gets 5 % 3 + 1 = 3, which the look-up with a further field relies on.
            values << QStringLiteral("(%1, '%2', '%3', %4)")
                          .arg(key)
                          .arg(row.first, QString(row.second).replace("'", "''"))
                          .arg(key % 3 + 1);
        }
        // Without rows the table is created empty, as an INSERT with no values would be an error.
        if (!values.isEmpty())
            sql << QStringLiteral("INSERT INTO MV_BEREICH VALUES ") + values.join(',');
        useDatabase(sql);
    }

    SQLDefinition &statement(const QString &sql)
    {
        // All statements share one object, so each call overwrites the text of the one before; two
        // of them cannot be held side by side.
        query.SQL(sql);
        return query;
    }
    SQLDefinition &allRows() { return statement("SELECT BA_RECID, BA_CODE, BA_BEZEICH FROM MV_BEREICH ORDER BY BA_RECID"); }

    // A non-modal list of all rows, handing back through the option button.
    void showAll(bool processClick = false)
    {
        // The width list has one entry per column, and 0 hides a column. The key in column 1 is
        // hidden this way but can still be read.
        seek.SeekTabShowSQL(form, callBack, "0|9|10|", false, allRows(), processClick);
        ASSERT_TRUE(seek.window());
    }

    // Null as soon as the list is unloaded, so tests fetch it again rather than keep the pointer.
    SpreadGrid *list() const { return seek.window() ? seek.window()->Table : nullptr; }
    QString caption() const { return seek.window()->windowTitle(); }

    static QPoint cellCenter(SpreadGrid *grid, int col, int row)
    {
        // Grid columns and rows count from 1, the sheet's model from 0. The point is relative to
        // the viewport, which is why the mouse events go there and not to the grid; the cell must
        // be scrolled into view.
        return grid->visualRect(grid->sheet()->index(row - 1, col - 1)).center();
    }
    static void click(SpreadGrid *grid, int col, int row)
    {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCenter(grid, col, row));
    }
    static void doubleClick(SpreadGrid *grid, int col, int row)
    {
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cellCenter(grid, col, row));
    }
    static void key(SpreadGrid *grid, Qt::Key k) { QTest::keyClick(grid, k); }

    // Runs `action` on the modal list of `list` once it is showing; a list
    // that never shows fails the test instead of waiting for ever.
    static void onModalList(SeekCls &list, std::function<void(SpreadGrid *)> action)
    {
        // Must be called before the modal list is opened, because the opening call returns only
        // once the list is closed; the timer fires inside its event loop. 200 tries of 5 ms give
        // the list about a second, well below the 3 seconds of the guard.
        auto *poll = new QTimer;
        // Lives on the heap because the polling goes on after this function has returned; it is
        // freed when the polling stops.
        auto *waited = new int(0);
        QObject::connect(poll, &QTimer::timeout, [poll, waited, &list, action] {
            // Read again at each tick, since the window does not exist until the list opens.
            SeekTab *window = list.window();
            if (window && window->isVisible()) {
                action(window->Table);
            } else if (++*waited < 200) {
                return;
            } else {
                ADD_FAILURE() << "the modal list did not show";
                if (window)
                    window->Unload();
            }
            poll->stop();
            poll->deleteLater();
            delete waited;
        });
        poll->start(5);
    }
    void onModalList(std::function<void(SpreadGrid *)> action) { onModalList(seek, std::move(action)); }

    QString row(int r) const
    {
        // Columns 1 to 3 of the caller grid, so a cleared row reads "||".
        return callerGrid->cellText(1, r) + "|" + callerGrid->cellText(2, r) + "|" + callerGrid->cellText(3, r);
    }

    ui::FakeKeyState keys;
    QTimer guard;
    QPointer<QWidget> form;
    // This button and the grid below are children of the form and go with it; neither may be used
    // once a test has deleted the form.
    ui::HiddenOptionButton *callBack = nullptr;
    SpreadGrid *callerGrid = nullptr;
    SQLDefinition query;
    // Declared last and so destroyed first, while the statement and the key state still exist.
    SeekCls seek;
};

// Row number and key are the same here. Anna in row 1 and Alex in row 3 share their initial, which
// the jump by first character and the look-ups for "a" depend on.
const QList<QPair<QString, QString>> FiveRows = {
    {"A1", "Anna"}, {"B2", "Bert"}, {"A3", "Alex"}, {"C4", "Carl"}, {"D5", "Dora"}};

// ---- Showing rows ----

TEST_F(SeekFixture, ShowsTheRowsInAGridOfAtLeast18RowsWithTheCountInTheCaption)
{
    catalog(FiveRows);
    showAll();
    EXPECT_TRUE(seek.SeekTabLoaded());
    EXPECT_TRUE(seek.SeekFound());
    EXPECT_TRUE(seek.GetSeekTabVisible());
    // The grid is padded with empty rows: MaxRows counts all of them, DataRowCnt only the five
    // that are filled.
    EXPECT_EQ(list()->MaxRows(), 18);
    EXPECT_EQ(list()->DataRowCnt(), 5);
    EXPECT_EQ(list()->cellText(3, 2), "Bert");
    EXPECT_EQ(list()->ColWidth(1), 0);  // the key stays hidden
    EXPECT_EQ(seek.window()->NoOfItems->text(), " 5");
    EXPECT_TRUE(caption().startsWith(" 5 ")) << caption().toStdString();
    EXPECT_EQ(seek.window()->property("Tag").toString(), "KAT.SeekTabCallBack");
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(SeekFixture, VisibleColumnsAreTitledByTheirFieldsOrByTheCaller)
{
    catalog(FiveRows);
    // Has to be set before the list is shown. It takes precedence over the caption that the field
    // would otherwise give the column.
    seek.setSeekColTitle(3, "Station");
    seek.SeekTabShowSQL(form, callBack, "0|9|10|0|", false,
                        statement("SELECT BA_RECID, BA_CODE, BA_BEZEICH, BA_FARBE FROM MV_BEREICH"), false);
    ASSERT_TRUE(list());
    EXPECT_EQ(list()->cellText(1, 0), "");        // hidden: no title
    EXPECT_EQ(list()->cellText(2, 0), "TXT270");  // the catalogue's caption of a code
    EXPECT_EQ(list()->cellText(3, 0), "Station");
    EXPECT_EQ(list()->cellText(4, 0), "");
    EXPECT_TRUE(list()->DisplayColHeaders());
}

TEST_F(SeekFixture, TheWindowIsNoTallerThanItsEntriesNeed)
{
    // There are 1440 twips to an inch, so at 96 dpi a pixel is 15 twips and the lowest height of
    // 2350 twips comes to 157 pixels.
    const double twipsPerPixel = 1440.0 / QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    const int lowest = qRound(2350 / twipsPerPixel);
    QList<QPair<QString, QString>> rows;
    for (int i = 1; i <= 40; ++i)
        rows.append({QStringLiteral("C%1").arg(i), QStringLiteral("Zeile %1").arg(i)});
    catalog(rows);
    for (int entries : {1, 5, 9, 14, 40}) {
        SCOPED_TRACE(entries);
        // A new search object for each pass, so that no height or title is carried over; it hides
        // the fixture's list() inside the loop.
        SeekCls list;
        list.SeekTabShowSQL(form, callBack, "0|9|10|", false,
                            statement(QStringLiteral("SELECT BA_RECID, BA_CODE, BA_BEZEICH FROM MV_BEREICH "
                                                     "WHERE BA_RECID <= %1")
                                          .arg(entries)),
                            false);
        ASSERT_TRUE(list.window());
        SeekTab *w = list.window();
        SpreadGrid *grid = w->Table;
        // Lets the layout settle, as scroll bars and row positions are final only after their
        // events have run.
        QCoreApplication::processEvents();
        // No scroll bar along the bottom takes a row's room.
        EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
        if (entries <= 14) {
            // Every entry shows whole, down to the last one, with no room to
            // spare beyond the lowest height a list window has.
            EXPECT_LE(grid->rowViewportPosition(entries - 1) + grid->rowHeight(entries - 1), grid->viewport()->height());
            EXPECT_EQ(w->height(), std::max(lowest, grid->heightForRows(entries)));
        } else {
            // More than fit: the window keeps the height it was placed with.
            EXPECT_EQ(w->height(), std::min(qRound(7000 / twipsPerPixel), form->frameGeometry().height()));
        }
        list.SeekUnload(false);
        // Removes the old window now, so the next pass does not meet it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(SeekFixture, MoreRowsThanTheLimitShowMessage5601AndTheFirstRows)
{
    QList<QPair<QString, QString>> rows;
    // One row more than the limit of 300. The caption then counts the rows shown, not those the
    // query found.
    for (int i = 1; i <= 301; ++i)
        rows.append({QStringLiteral("C%1").arg(i), QStringLiteral("Zeile %1").arg(i)});
    catalog(rows);
    showAll();
    expectOneMessage(5601, 48, "300");
    EXPECT_EQ(list()->DataRowCnt(), 300);
    EXPECT_TRUE(caption().startsWith(" 300 "));
}

TEST_F(SeekFixture, AnEmptyResultIsReportedOnlyWhenAsked)
{
    catalog(FiveRows);
    for (bool report : {false, true}) {
        // Messages collect across passes, so without this the second pass would also see those of
        // the first.
        testsupport::messages().clear();
        SeekCls empty;
        empty.DisplayNotFound = report;
        empty.SeekTabShowSQL(form, callBack, "0|9|10|", false,
                             statement("SELECT BA_RECID, BA_CODE, BA_BEZEICH FROM MV_BEREICH WHERE BA_RECID > 99"),
                             false);
        EXPECT_FALSE(empty.SeekTabLoaded());
        EXPECT_FALSE(empty.SeekFound());
        EXPECT_FALSE(empty.GetSeekTabVisible());
        if (report)
            expectOneMessage(540, 48);
        else
            EXPECT_TRUE(boxes().isEmpty());
    }
}

TEST_F(SeekFixture, AFailingQueryShowsNoList)
{
    catalog(FiveRows);
    // A failed query must leave nothing half built: no loaded state and no window.
    seek.SeekTabShowSQL(form, callBack, "0|9|10|", false, statement("SELECT NOPE FROM MISSING"), false);
    EXPECT_FALSE(seek.SeekTabLoaded());
    EXPECT_EQ(seek.window(), nullptr);
}

TEST_F(SeekFixture, FieldValuesAreShownOnOneLineAndThroughValueLists)
{
    useDatabase({"CREATE TABLE T (ID INTEGER, NAME VARCHAR(50), FARBE INTEGER)",
                 "INSERT INTO T VALUES (1, 'zwei' || char(10) || 'Zeilen' || char(9) || 'x', 2)",
                 "INSERT INTO T VALUES (2, NULL, 60)"});
    // The number in the field picks the entry, counted from 1: 2 gives "grün", while 60 lies past
    // the three entries and leaves the cell empty.
    seek.setSeekColTypList(3, "rot|grün|blau");
    seek.SeekTabShowSQL(form, callBack, "0|9|10|", false, statement("SELECT ID, NAME, FARBE FROM T ORDER BY ID"),
                        false);
    ASSERT_TRUE(list());
    EXPECT_EQ(list()->DataRowCnt(), 2);
    EXPECT_EQ(list()->cellText(2, 1), "zwei Zeilen x");
    EXPECT_EQ(list()->cellText(3, 1), "grün");
    EXPECT_EQ(list()->cellText(2, 2), "");
    EXPECT_EQ(list()->cellText(3, 2), "");  // beyond the list
}

TEST_F(SeekFixture, CheckRTFGivesPlainTextOfRtfOnly)
{
    // Only a text that begins as RTF is converted; RTF further inside a plain text is shown as it
    // stands.
    EXPECT_EQ(SeekCls::CheckRTF("plain {\\rtf1 x}"), "plain {\\rtf1 x}");
    EXPECT_EQ(SeekCls::CheckRTF("{\\rtf1\\ansi Wasch~~~becken\\par}").trimmed(), "Wasch'becken");
}

// ---- Hand-back routes ----

TEST_F(SeekFixture, DoubleClickPulsesTheOptionButtonAndClosesASingleChoiceList)
{
    catalog(FiveRows);
    QString received;
    // The handler reads the choice while the button is being pulsed, as a form would. The same
    // values can still be read after the list has closed.
    callBack->onClick(form, [&] { received = seek.SeekTabGetItem(1).toString(); });
    showAll();
    doubleClick(list(), 2, 3);
    EXPECT_EQ(received, "3");
    // Items 0 and 1 both give the key, 0 as a number. -1 gives the whole row joined with tabs, and
    // an index past the last column gives an empty text instead of an error.
    EXPECT_EQ(seek.SeekTabGetItem(0).toDouble(), 3);
    EXPECT_EQ(seek.SeekTabGetItem(3).toString(), "Alex");
    EXPECT_EQ(seek.SeekTabGetItem(-1).toString(), "3\tA3\tAlex");
    EXPECT_EQ(seek.SeekTabGetItem(51).toString(), "");
    EXPECT_FALSE(seek.SeekTabLoaded());
    EXPECT_FALSE(seek.GetSeekTabVisible());
}

TEST_F(SeekFixture, EnterChoosesTheActiveRowAndEscapeCancels)
{
    catalog(FiveRows);
    int pulses = 0;
    callBack->onClick(form, [&] { ++pulses; });
    showAll();
    list()->SetActiveCell(2, 4);
    key(list(), Qt::Key_Return);
    EXPECT_EQ(pulses, 1);
    EXPECT_EQ(seek.SeekTabGetItem(1).toString(), "4");

    SeekCls other;
    other.SeekTabShowSQL(form, callBack, "0|9|10|", false, allRows(), false);
    ASSERT_TRUE(other.window());
    key(other.window()->Table, Qt::Key_Escape);
    EXPECT_FALSE(other.SeekTabLoaded());
    // Escape closes the list without a pulse, so the count is still that of the first list.
    EXPECT_EQ(pulses, 1);
}

TEST_F(SeekFixture, AModalListIsReadAfterItHasClosed)
{
    catalog(FiveRows);
    QPushButton button(QStringLiteral("Suchen"), form);
    button.setObjectName(QStringLiteral("BMSuchen"));
    // Queued first, because the next call blocks until the list is closed.
    onModalList([](SpreadGrid *grid) { doubleClick(grid, 3, 2); });
    seek.SeekTabShowSQL(form, &button, "0|9|10|", true, allRows(), false);
    EXPECT_FALSE(seek.SeekTabLoaded());
    EXPECT_EQ(seek.SeekTabGetItem(2).toString(), "B2");
    EXPECT_EQ(seek.SeekTabGetCaller(), "KAT.BMSuchen");
}

TEST_F(SeekFixture, MultiChoiceWritesEveryChoiceIntoTheCallerGridAndStaysOpen)
{
    catalog(FiveRows);
    QList<QList<QVariant>> changes;
    seek.SeekTabChangeEvent(true);
    QObject::connect(&seek, &SeekCls::TabChangeSeek, [&](int c, int c2, qint32 r, qint32 r2, const QString &clip) {
        changes.append({c, c2, r, r2, clip});
    });
    // Writing starts in the active row of the caller grid and moves down one row with each choice.
    // The grid has four rows, so from row 2 on there is room for three choices.
    callerGrid->SetActiveCell(1, 2);
    seek.SeekTabShowSQL(form, callerGrid, "0|9|10|", false, allRows(), true, true, 1);
    ASSERT_TRUE(list());
    click(list(), 2, 1);
    click(list(), 2, 4);
    click(list(), 2, 5);
    click(list(), 2, 2);  // beyond the caller grid's last row: not written
    EXPECT_EQ(row(2), "1|A1|Anna");
    EXPECT_EQ(row(3), "4|C4|Carl");
    EXPECT_EQ(row(4), "5|D5|Dora");
    EXPECT_EQ(row(1), "||");
    // The fourth click wrote nothing and therefore sends no event either.
    ASSERT_EQ(changes.size(), 3);
    // Columns 1 to 3 and rows 2 to 2, followed by the written values joined with tabs.
    EXPECT_EQ(changes.first(), (QList<QVariant>{1, 3, 2, 2, "1\tA1\tAnna"}));
    EXPECT_TRUE(seek.SeekTabLoaded());
    EXPECT_EQ(seek.SeekTabGetCaller(), "KAT.Liste");
}

// ---- Look-up from a grid cell ----

struct LookupCase {
    const char *name;
    const char *typed;
    // Selects both the field to search and the cell that holds the typed text: column 2 for the
    // code, column 3 for the designation.
    bool byCode;
    const char *expected;  // RECID|CODE|designation after the fast return
};

class SeekLookup : public SeekFixture, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(SeekLookup, ASingleHitIsWrittenWithoutAWindow)
{
    // The rows are chosen so that each typed text has exactly one hit or none; "Wa" alone would
    // find two and open a list.
    catalog({{"12.5", "Waschbecken"}, {"13", "Wanne"}, {"x%", "100% Alkohol"}, {"20", "Abfluss"},
             {"21", "O'Brien"}});
    const LookupCase &c = GetParam();
    const int col = c.byCode ? 2 : 3;
    callerGrid->setCellText(col, 1, QString::fromUtf8(c.typed));
    seek.SeekTabItem(form, callerGrid, col, 1, CatalogTable, c.byCode, false);
    EXPECT_EQ(row(1), QString::fromUtf8(c.expected));
    EXPECT_FALSE(seek.GetSeekTabVisible());
    EXPECT_FALSE(seek.SeekTabLoaded());
    EXPECT_TRUE(boxes().isEmpty());
}

// A designation is matched by its beginning, a code as a whole, so "1" finds neither 12.5 nor 13.
// Only the star is a wildcard; percent signs and apostrophes are ordinary characters of the search
// text. Without a hit the whole row is cleared, including what was typed.
INSTANTIATE_TEST_SUITE_P(
    Cases, SeekLookup,
    ::testing::Values(LookupCase{"CommaInCodeIsADot", "12,5", true, "1|12.5|Waschbecken"},
                      LookupCase{"DesignationPrefix", "Wasch", false, "1|12.5|Waschbecken"},
                      LookupCase{"DesignationIgnoresCase", "wan", false, "2|13|Wanne"},
                      LookupCase{"StarIsAWildcard", "Wasch*n", false, "1|12.5|Waschbecken"},
                      LookupCase{"PercentIsLiteral", "100%", false, "3|x%|100% Alkohol"},
                      LookupCase{"ApostropheIsQuoted", "O'B", false, "5|21|O'Brien"},
                      LookupCase{"QuoteTrickFindsNothing", "x' OR '1'='1", false, "||"},
                      LookupCase{"CodeWithoutStarIsExact", "1", true, "||"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SeekFixture, AnEmptyCellClearsTheRowAndRunsNoQuery)
{
    // No database at all: a query would fail with a message.
    callerGrid->setCellText(1, 1, "7");
    // Stands for the rest of an earlier hit: emptying the designation must clear the key and the
    // code too, or the row would keep pointing at the old record.
    callerGrid->setCellText(2, 1, "OLD");
    seek.SeekTabItem(form, callerGrid, 3, 1, CatalogTable, false, false);
    EXPECT_EQ(row(1), "||");
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_EQ(seek.window(), nullptr);
}

TEST_F(SeekFixture, AModalLookUpIsChosenWithKeysOrLeftWithEscape)
{
    catalog(FiveRows);
    struct Case {
        const char *name;
        std::function<void(SpreadGrid *)> keys;
        const char *expected;
    };
    // "a" finds Anna and Alex, listed by designation, so Alex is row 1 and Anna row 2. The cursor
    // starts on row 1, which is why one Down followed by Enter gives Anna. Escape clears the row
    // instead of leaving the typed text.
    const QList<Case> cases = {
        {"Down then Enter", [](SpreadGrid *g) { key(g, Qt::Key_Down); key(g, Qt::Key_Return); }, "1|A1|Anna"},
        {"Escape", [](SpreadGrid *g) { key(g, Qt::Key_Escape); }, "||"},
        {"Double click", [](SpreadGrid *g) { doubleClick(g, 3, 1); }, "3|A3|Alex"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SeekCls lookup;
        // Typed again in each pass, since the pass before has overwritten or cleared the cell.
        callerGrid->setCellText(3, 2, "a");
        onModalList(lookup, [&](SpreadGrid *grid) {
            EXPECT_EQ(grid->DataRowCnt(), 2);
            c.keys(grid);
        });
        lookup.SeekTabItem(form, callerGrid, 3, 2, CatalogTable, false, false);
        EXPECT_EQ(row(2), c.expected);
        EXPECT_FALSE(lookup.SeekTabLoaded());
    }
}

TEST_F(SeekFixture, WithoutFastReturnASingleHitIsShown)
{
    catalog(FiveRows);
    // With the default setting this single hit would be written at once and no window would open.
    seek.SeekFastReturn = false;
    callerGrid->setCellText(2, 1, "B2");
    onModalList([](SpreadGrid *grid) {
        EXPECT_EQ(grid->DataRowCnt(), 1);
        key(grid, Qt::Key_Return);
    });
    seek.SeekTabItem(form, callerGrid, 2, 1, CatalogTable, true, false);
    EXPECT_EQ(row(1), "2|B2|Bert");
}

TEST_F(SeekFixture, LookUpExtMarksTheRowsItChanged)
{
    catalog(FiveRows);
    callerGrid->setCellText(3, 3, "Dor");
    // The further field is named without its table prefix. Its value goes to column 4, and column
    // 5 receives a "1" in the row that was changed.
    seek.SeekTabItemExt(form, callerGrid, 3, 3, CatalogTable, false, false, std::nullopt, QString(), "FARBE", false,
                        QString(), false, 4, 0, 5);
    EXPECT_EQ(row(3), "5|D5|Dora");
    EXPECT_EQ(callerGrid->cellText(4, 3), "3");  // the further field
    EXPECT_EQ(callerGrid->cellText(5, 3), "1");
    EXPECT_EQ(callerGrid->cellText(5, 1), "");
}

TEST_F(SeekFixture, AFurtherFieldThatIsNoColumnNameIsReported)
{
    catalog(FiveRows);
    // The name becomes part of the statement itself and cannot be quoted like a value, so anything
    // but a plain column name is refused before a query runs: no blanks, no semicolon, no digit in
    // front.
    for (const char *field : {"FARBE; DROP TABLE MV_BEREICH", "A B", "1X"}) {
        SCOPED_TRACE(field);
        testsupport::messages().clear();
        SeekCls lookup;
        callerGrid->setCellText(3, 3, "Dor");
        lookup.SeekTabItem(form, callerGrid, 3, 3, CatalogTable, false, false, std::nullopt, QString(), field);
        EXPECT_EQ(row(3), "||");
        ASSERT_EQ(boxes().size(), 1);
        EXPECT_TRUE(boxes().first().text.contains(QString::fromUtf8(field)));
        EXPECT_EQ(lookup.window(), nullptr);
    }
}

// ---- Keys ----

TEST_F(SeekFixture, UpAndDownFollowTheCursorWithinTheFilledRows)
{
    catalog(FiveRows);
    showAll(true);
    int pulses = 0;
    // Attached after the list is shown, so a pulse sent while it opens is not counted.
    callBack->onClick(form, [&] { ++pulses; });
    list()->SetActiveCell(2, 1);
    // The cursor is already on the first row, so nothing new is chosen.
    key(list(), Qt::Key_Up);
    EXPECT_EQ(pulses, 0);
    list()->SetActiveCell(2, 5);
    key(list(), Qt::Key_Down);  // row 6 is empty
    EXPECT_EQ(pulses, 0);
    EXPECT_EQ(list()->ActiveRow(), 6);
    // Back from the empty row 6 to row 5, the first move that lands on a filled row other than the
    // current one.
    key(list(), Qt::Key_Up);
    EXPECT_EQ(pulses, 1);
    EXPECT_EQ(seek.SeekTabGetItem(1).toString(), "5");
}

TEST_F(SeekFixture, FirstCharacterJumpFindsTheNextRowAndWraps)
{
    catalog(FiveRows);  // Anna, Bert, Alex, Carl, Dora
    showAll();
    list()->SetActiveCell(3, 1);
    struct Press {
        int ascii;
        int activeRow;
        bool swallowed;
    };
    // The search starts below the active row: from Anna, "a" reaches Alex in row 3, and "A" wraps
    // round to row 1. An unmatched letter leaves the cursor alone but is still swallowed. 0xC4 and
    // the blank are not taken as jump characters and are passed on.
    const Press presses[] = {{'a', 3, true}, {'A', 1, true}, {'z', 1, true}, {0xC4, 1, false}, {' ', 1, false}};
    for (const Press &p : presses) {
        // The key goes in by reference, and 0 afterwards means it was used up; hence a copy of the
        // table's value.
        int k = p.ascii;
        seek.SeekTableKeyPress(k);
        EXPECT_EQ(list()->ActiveRow(), p.activeRow) << p.ascii;
        EXPECT_EQ(k == 0, p.swallowed) << p.ascii;
        EXPECT_TRUE(list()->isEnabled());
    }
}

// ---- Keeping a shown list in step ----

TEST_F(SeekFixture, AddModifyAndDeleteKeepTheListInStep)
{
    catalog(FiveRows);
    showAll(true);
    // The key comes separately, and the text holds the remaining columns divided by tabs. The new
    // row goes below the five filled ones.
    seek.SeekTabAdd(6, "E6\tEmil");
    EXPECT_EQ(list()->cellText(1, 6), " 6");
    EXPECT_EQ(list()->cellText(3, 6), "Emil");
    EXPECT_TRUE(caption().startsWith(" 5 "));  // the count stays

    seek.SeekTabModify(2, "B2\tBerta");
    EXPECT_EQ(list()->cellText(3, 2), "Berta");
    // A key that is not in the list changes nothing and adds no row.
    seek.SeekTabModify(99, "X\tY");
    EXPECT_EQ(list()->DataRowCnt(), 6);

    seek.SeekTabModifyKey(3, vb::Variant(33));
    EXPECT_EQ(list()->cellText(1, 3), "33");

    seek.SeekTabDel(6);  // the last row: the row above is chosen
    EXPECT_EQ(list()->DataRowCnt(), 5);
    EXPECT_EQ(seek.SeekTabGetItem(1).toString(), "5");
    // Adding left the count at 5 and deleting lowers it, so it now says 4 although five rows are
    // filled.
    EXPECT_TRUE(caption().startsWith(" 4 "));

    seek.SeekTabDel(99);  // not in the list: the window closes
    EXPECT_FALSE(seek.SeekTabLoaded());
}

TEST_F(SeekFixture, DeletingTheOnlyRowClosesTheWindow)
{
    catalog({{"A1", "Anna"}});
    seek.SeekTabShowSQL(form, callBack, "0|9|10|", false, allRows(), true);
    ASSERT_TRUE(seek.SeekTabLoaded());
    // An empty list offers nothing to choose, so the window goes together with its last row.
    seek.SeekTabDel(1);
    EXPECT_FALSE(seek.SeekTabLoaded());
}

TEST_F(SeekFixture, DisableGreysTheListAndEnableRestoresIt)
{
    catalog(FiveRows);
    showAll();
    seek.SeekTabDisable();
    EXPECT_FALSE(list()->isEnabled());
    seek.SeekTabEnable();
    EXPECT_TRUE(list()->isEnabled());
}

// ---- Embedded result grid ----

TEST_F(SeekFixture, TheCloseBoxReturnsTheListToTheEmbeddedGrid)
{
    catalog(FiveRows);
    auto *erg = new SpreadGrid(form);
    erg->setObjectName(QStringLiteral("SuchErgTab"));
    erg->setMaxCols(3);
    // Must be set before the list is shown. The final true opens the window first; with false the
    // rows go straight into the embedded grid.
    seek.setSeekErgTable(erg, 6000, 4000, true);
    showAll(true);
    EXPECT_TRUE(seek.window()->isVisible());
    // With an embedded grid the close box does not end the search: the window is hidden, the rows
    // move into the grid, and the list stays loaded so that clicks there can still be answered.
    seek.window()->close();
    EXPECT_TRUE(seek.SeekTabLoaded());
    EXPECT_FALSE(seek.ShowWindow);
    EXPECT_FALSE(seek.window()->isVisible());
    EXPECT_EQ(erg->cellText(3, 4), "Carl");

    int pulses = 0;
    callBack->onClick(form, [&] { ++pulses; });
    seek.SeekTableClick(1, 2);  // as the form hands the result grid's click on
    EXPECT_EQ(pulses, 1);
    EXPECT_EQ(seek.SeekTabGetItem(3).toString(), "Bert");
}

TEST_F(SeekFixture, InEmbeddedModeTheFirstRowIsChosenAtOnce)
{
    catalog(FiveRows);
    auto *erg = new SpreadGrid(form);
    erg->setMaxCols(3);
    seek.setSeekErgTable(erg, 4100, 4000, false);
    showAll(true);
    EXPECT_FALSE(seek.GetSeekTabVisible());
    EXPECT_EQ(erg->DataRowCnt(), 5);
    // Nothing was clicked; in embedded mode the first row already counts as the choice.
    EXPECT_EQ(seek.SeekTabGetItem(1).toString(), "1");
    // Too little room for the grid: room for its title and eight rows more.
    EXPECT_EQ(seek.CardHeight(), 4000 + SeekCls::EmbeddedListTwips);

    // Switches the same search over to its window without running it anew from the test.
    seek.SeekToggleShowWindow();
    EXPECT_TRUE(seek.ShowWindow);
    EXPECT_TRUE(seek.GetSeekTabVisible());
    EXPECT_TRUE(seek.SeekTabLoaded());
}

// ---- Closed caller forms ----

TEST_F(SeekFixture, AListOutlivesNothingOfAClosedForm)
{
    catalog(FiveRows);
    showAll();
    QPointer<SeekTab> window = seek.window();
    delete form.data();
    EXPECT_TRUE(window.isNull());  // the list window belonged to the form
    EXPECT_FALSE(seek.SeekTabLoaded());
    EXPECT_TRUE(seek.CallForm.isNull());
    // Calls can still arrive after the form is gone. They must find nothing to work on and return
    // without touching the deleted window or controls.
    seek.SeekTableDblClick(2, 1);
    seek.SeekTabDel(1);
    EXPECT_FALSE(seek.SeekTabCallBackAllowed());
}

TEST_F(SeekFixture, AHandlerMayEndTheSearchObjectThatCalledIt)
{
    catalog(FiveRows);
    // On the heap, because the handler deletes it.
    auto *own = new SeekCls;
    QString received;
    callBack->onClick(form, [&] {
        received = own->SeekTabGetItem(1).toString();
        // The object is deleted while its own method is still pulsing the button, so nothing after
        // the pulse may touch its members.
        delete own;  // as a form does before it starts a new search
    });
    own->SeekTabShowSQL(form, callBack, "0|9|10|", false, allRows(), false);
    ASSERT_TRUE(own->window());
    QPointer<SeekTab> window = own->window();
    // The space bar chooses the active row, here the first, just as Enter does.
    key(window->Table, Qt::Key_Space);
    EXPECT_EQ(received, "1");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST_F(SeekFixture, AFormClosedDuringAModalLookUpEndsItQuietly)
{
    catalog(FiveRows);
    callerGrid->setCellText(3, 1, "a");
    // "a" has two hits, so the look-up opens a modal list, and this timer fires inside its loop.
    // Form, caller grid and list window disappear while SeekTabItem is still running; after the
    // loop it must not write to the grid.
    QTimer::singleShot(0, [this] { delete form.data(); });
    seek.SeekTabItem(form, callerGrid, 3, 1, CatalogTable, false, false);
    EXPECT_TRUE(form.isNull());
    EXPECT_FALSE(seek.SeekTabLoaded());
}

}  // namespace
