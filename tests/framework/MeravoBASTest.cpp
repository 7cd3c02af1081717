/*
 * Tests the shared MeravoBAS helpers for free codes, names and paths, list entries, paging, file
 * copies, grids and list texts. Each test runs against a fixture that supplies a temporary folder,
 * a small database and a log of message boxes, so results can be checked along with what the user
 * would have been shown. Tables have to be created before a helper reads them, and the message log
 * has to be cleared wherever a loop counts boxes per case. The grid tests build on the same
 * fixture and start from cells filled with old text, which makes cleared and untouched cells easy
 * to tell apart.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>

#include "data/SQLDefinition.h"
#include "framework/MeravoBAS.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/ui/ListItemData.h"
#include "platform/win/Paths.h"
#include "tests/framework/FrameworkFixture.h"

namespace {

// Table number handed to the helpers, which find the table name and its column prefix from it. The
// columns created in useFrequencies must match.
constexpr qint16 Frequencies = 14;  // MV_HAEUFIGKEIT, prefix HAE_

// Adds the frequency table and byte-wise file access in the temporary folder to the common
// fixture.
class MainHelpers : public FrameworkFixture {
protected:
    // Creates the table first and then runs the given inserts, so a test passes just its rows, or
    // nothing for an empty table.
    void useFrequencies(const QStringList &inserts = {})
    {
        QStringList statements{QStringLiteral(
            "CREATE TABLE MV_HAEUFIGKEIT (HAE_RECID INTEGER PRIMARY KEY, HAE_CODE VARCHAR(20), HAE_BEZEICH VARCHAR(80))")};
        statements += inserts;
        useDatabase(statements);
    }

    // A failed ASSERT leaves this function but not the calling test, which goes on without the
    // file. The file is closed, and so flushed, when f goes out of scope.
    void writeFile(const QString &relative, const QByteArray &bytes)
    {
        QFile f(path(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // Returns an empty array for a file that cannot be opened as well as for an empty one, so
    // compare with content that is not empty.
    QByteArray readFile(const QString &relative) const
    {
        QFile f(path(relative));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// ---- Next free code ----

TEST_F(MainHelpers, FreeCode)
{
    struct Case {
        const char *name;
        QStringList codes;
        const char *expected;
    };
    // The lowest unused number wins: 1, 2 and 4 give 3. Codes that are text or Null count as 0 and
    // block nothing, and 20000 lies outside the searched range. A number found among existing
    // records carries a leading space, while the empty table gives a bare "1"; callers that
    // compare the text must expect both.
    const Case cases[] = {
        {"gap", {"1", "2", "4"}, " 3"},
        {"text codes count as 0", {"A1", "7"}, " 1"},
        {"Null code", {"NULL", "1"}, " 2"},
        {"empty table", {}, "1"},
        {"codes beyond the range", {"1", "20000"}, " 2"},
    };
    useFrequencies();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The table is reused, and the record numbers start again at 1, so old rows would break
        // the primary key.
        ASSERT_TRUE(DBTOOLS::ExecSQL(QStringLiteral("DELETE FROM MV_HAEUFIGKEIT")));
        int recid = 0;
        for (const QString &code : c.codes) {
            // The word NULL goes in without quotes to store a real Null; other codes are quoted as
            // text.
            const QString value = code == QLatin1String("NULL") ? code : QLatin1Char('\'') + code + QLatin1Char('\'');
            ASSERT_TRUE(DBTOOLS::ExecSQL(
                QStringLiteral("INSERT INTO MV_HAEUFIGKEIT VALUES (%1, %2, 'x')").arg(++recid).arg(value)));
        }
        EXPECT_EQ(MeravoBAS::GetFreienCode(Frequencies), QString::fromLatin1(c.expected));
    }
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(MainHelpers, FreeCodeAllUsedShowsInformationAndGivesZero)
{
    useFrequencies();
    // One recursive statement stores the codes 1 to 10000, which leaves no free number in the
    // range.
    ASSERT_TRUE(DBTOOLS::CurrentDB()->execute(
        QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 10000) "
                       "INSERT INTO MV_HAEUFIGKEIT SELECT x, CAST(x AS TEXT), 'x' FROM n"),
        db::dbSQLPassThrough));
    // "0" means that there is no free code. It is a text like any other result, so callers have to
    // test for it.
    EXPECT_EQ(MeravoBAS::GetFreienCode(Frequencies), QStringLiteral("0"));
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes().first().style, ui::OkOnly | ui::Information);
}

TEST_F(MainHelpers, FreeCodeOfUnreadableTableGivesZero)
{
    useFrequencies();
    // The table is dropped after the set-up, so the helper meets a failing query. The result is
    // the same "0" as for a full table; only the kind of message tells the two apart.
    ASSERT_TRUE(DBTOOLS::ExecSQL(QStringLiteral("DROP TABLE MV_HAEUFIGKEIT")));
    EXPECT_EQ(MeravoBAS::GetFreienCode(Frequencies), QStringLiteral("0"));
    EXPECT_FALSE(boxes().isEmpty()) << "the database error is reported";
}

// ---- Names and paths ----

TEST_F(MainHelpers, SymbolAndProjectNames)
{
    // Folder 17 holds the symbols and folder 18 the projects. Both values end in a slash, and the
    // helpers put the name straight behind it.
    shell.setFolder(17, QStringLiteral("/daten/symbole/"));
    shell.setFolder(18, QStringLiteral("/daten/projekte/"));
    EXPECT_EQ(MeravoBAS::GetSymbolName(QStringLiteral("B12")), QStringLiteral("B12.jpg"));
    EXPECT_EQ(MeravoBAS::GetSymbolDateiname(QStringLiteral("B12")), QStringLiteral("/daten/symbole/B12.jpg"));
    // Both kinds of slash separate folders, and just the last part of the code is used, so the
    // result stays inside the symbol folder.
    EXPECT_EQ(MeravoBAS::GetSymbolDateiname(QStringLiteral("..\\..\\etc/passwd")),
              QStringLiteral("/daten/symbole/passwd.jpg"));
    // The plan number is padded to four digits, and the path ends in a slash so that a file name
    // can follow.
    EXPECT_EQ(MeravoBAS::GetProjektPfad(7), QStringLiteral("/daten/projekte/PLAN0007/"));
}

TEST_F(MainHelpers, ClinicAddressBlock)
{
    shell.clinic = {{"BEZEICH", "Klinikum Nord"}, {"NAME2", "Haus B"}, {"STRASSE", "Weg 1"}, {"PLZ", "12345"},
                    {"ORT", "Stadt"}};
    // The separators are not uniform: a line feed follows the name, the later lines are parted by
    // carriage returns. Code that splits this block has to accept both.
    EXPECT_EQ(MeravoBAS::GetKlinikAnschrift(), QStringLiteral("Klinikum Nord\nHaus B\rWeg 1\r12345 Stadt"));
}

TEST_F(MainHelpers, StandardTextHandOver)
{
    // Expects mode 0 at the start. Mode and key are kept between calls, not in the fixture.
    EXPECT_EQ(MeravoBAS::GetStdTextModus(), 0);
    MeravoBAS::SetStdTextKey(4711);
    MeravoBAS::SetStdTextModus(1);
    EXPECT_EQ(MeravoBAS::GetStdTextKey(), 4711);
    EXPECT_EQ(MeravoBAS::GetStdTextModus(), 1);
    // Puts the mode back, because it would outlive this test and could disturb one that expects 0.
    MeravoBAS::SetStdTextModus(0);
}

// ---- List entries ----

TEST_F(MainHelpers, ItemDataLists)
{
    using Member = QString (*)(QListWidget *, qint32);
    // The list helpers share one signature, so a case can name its function by pointer.
    struct Case {
        const char *name;
        Member member;
        qint32 max;
        const char *expected;
        int message;  // 0 none, 1 the one-entry box, else its number
    };
    // The helpers differ in padding, separator and whether selection counts. " 12|" has a space
    // where a minus sign would stand. Beyond the maximum the list keeps the first entries and one
    // box is shown: with one entry allowed a plain OK box, with two allowed message 22002 naming
    // the limit.
    const Case cases[] = {
        {"all six digits", MeravoBAS::GetListeItemDataAlle, 10, "000012|000015|000007|", 0},
        {"all, one allowed", MeravoBAS::GetListeItemDataAlle, 1, "000012|", 1},
        {"selected four digits", MeravoBAS::GetListeItemDataAuswahl, 10, "0015|0007|", 0},
        {"selected, one allowed", MeravoBAS::GetListeItemDataAuswahl, 1, "0015|", 1},
        {"all sign-padded", MeravoBAS::GetListeItemDataText, 10, " 12| 15| 7|", 0},
        {"all four digits", MeravoBAS::GetListeItemData4, 10, "0012|0015|0007|", 0},
        {"all four digits, two allowed", MeravoBAS::GetListeItemData4, 2, "0012|0015|", 22002},
        {"selected backslash", MeravoBAS::GetListeItemDataBackslash, 10, " 15\\ 7\\", 0},
    };
    QListWidget list;
    // In the default single selection, selecting the third entry would deselect the second.
    list.setSelectionMode(QAbstractItemView::MultiSelection);
    // The list owns the new items and deletes them, so no pointer is kept. The data are not
    // sorted, which shows that the result follows the list order.
    for (int data : {12, 15, 7})
        ui::setItemData(new QListWidgetItem(QString::number(data), &list), data);
    list.item(1)->setSelected(true);
    list.item(2)->setSelected(true);

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Boxes of the case before would otherwise be counted again.
        testsupport::messages().clear();
        EXPECT_EQ(c.member(&list, c.max), QString::fromLatin1(c.expected));
        if (c.message == 0) {
            EXPECT_TRUE(boxes().isEmpty());
        } else if (c.message == 1) {
            ASSERT_EQ(boxes().size(), 1);
            EXPECT_EQ(boxes().first().style, ui::OkOnly);
        } else {
            expectOneMessage(c.message, ui::Exclamation, QStringLiteral(" %1").arg(c.max));
        }
    }
    // A missing list counts as an empty one.
    EXPECT_EQ(MeravoBAS::GetListeItemDataAlle(nullptr, 5), QString());
}

// ---- Designations ----

TEST_F(MainHelpers, FormatBezeichnung)
{
    struct Case {
        bool cellOn, keep;
        const char *typed, *result;
    };
    // With the setting on, the text is trimmed and a capital is put at the start and after each
    // space or hyphen. With keep set, just the first letter changes, so "innen" stays small. With
    // the setting off, the text remains as typed. "ß" must not change, since its usual capital
    // would be the two letters SS, and a hyphen at the end has no letter behind it.
    const Case cases[] = {
        {true, false, "  wasch-becken innen ", "Wasch-Becken Innen"},
        {true, true, "wasch-becken innen", "Wasch-becken innen"},
        {false, false, "wasch-becken innen", "wasch-becken innen"},
        {true, false, "ärzte zimmer", "Ärzte Zimmer"},
        {true, false, "ß", "ß"},
        {true, false, "", ""},
        {true, false, "x-", "X-"},
    };
    QLineEdit box;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // The helper reads this global setting on each call, so it is written before the text is
        // formatted.
        VBTools::SetGlobalValue(VBTools::GVBezeichnungGross, vb::Variant(c.cellOn));
        box.setText(QString::fromUtf8(c.typed));
        MeravoBAS::FormatBezeichnung(&box, c.keep);
        EXPECT_EQ(box.text(), QString::fromUtf8(c.result));
    }
}

// ---- Paging ----

TEST_F(MainHelpers, PagingThroughRecordset)
{
    useFrequencies({QStringLiteral("INSERT INTO MV_HAEUFIGKEIT VALUES (1, '1', 'a')"),
                    QStringLiteral("INSERT INTO MV_HAEUFIGKEIT VALUES (2, '2', 'b')")});
    DBTOOLS::RecordsetPtr rs;
    ASSERT_TRUE(DBTOOLS::OpenRS(rs, QStringLiteral("SELECT * FROM MV_HAEUFIGKEIT ORDER BY HAE_RECID")));

    // Key 34 moves forward and 33 back. A key that was used is set to 0, which tells the caller
    // that it is done with.
    int key = 34;
    MeravoBAS::BlaetternRecordset(rs.get(), key);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(rs->value(QStringLiteral("HAE_RECID")).toLong(), 2);
    // The set already stands on its last record, so this step goes past the end instead of
    // stopping there.
    key = 34;
    MeravoBAS::BlaetternRecordset(rs.get(), key);
    EXPECT_TRUE(rs->eof()) << "no end check";
    // Going back from past the end lands on the last record, number 2.
    key = 33;
    MeravoBAS::BlaetternRecordset(rs.get(), key);
    EXPECT_EQ(rs->value(QStringLiteral("HAE_RECID")).toLong(), 2);
    // Any other key is handed back unchanged for the caller to deal with.
    key = 40;
    MeravoBAS::BlaetternRecordset(rs.get(), key);
    EXPECT_EQ(key, 40);

    // With no records, or no recordset at all, nothing moves and the key stays unused.
    DBTOOLS::RecordsetPtr empty;
    ASSERT_TRUE(DBTOOLS::OpenRS(empty, QStringLiteral("SELECT * FROM MV_HAEUFIGKEIT WHERE HAE_RECID = 0")));
    key = 34;
    MeravoBAS::BlaetternRecordset(empty.get(), key);
    EXPECT_EQ(key, 34);
    MeravoBAS::BlaetternRecordset(nullptr, key);
    EXPECT_EQ(key, 34);
}

// ---- HTML export ----

TEST_F(MainHelpers, ColourToHtml)
{
    struct Case {
        const char *number, *hex;
    };
    // The number holds blue in its high byte and red in its low one, while HTML wants red first.
    // 3200 is hex 000C80: red 80, green 0C, blue 00, hence 800C00. Empty text counts as black.
    const Case cases[] = {
        {"16711680", "0000FF"}, {"65280", "00FF00"}, {"255", "FF0000"}, {"3200", "800C00"},
        {"0", "000000"},        {"", "000000"},      {"16777215", "FFFFFF"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MeravoBAS::FarbeToHex(QString::fromLatin1(c.number)), QString::fromLatin1(c.hex)) << c.number;
}

TEST_F(MainHelpers, FreeSpaceCheck)
{
    // Replaces the real disk query, so that the amount of free space can be set in each step.
    win::FakeDiskSpace disk;
    win::DiskSpace::install(&disk);
    // Kept to show below that the check leaves the working folder as it was.
    const QString current = QDir::currentPath();
    const QString target = path("home");

    // A missing folder fails at once, without asking the user.
    EXPECT_FALSE(MeravoBAS::PruefeFreienPlatz(5242880, path("fehlt")));
    EXPECT_TRUE(boxes().isEmpty());

    // 5242880 bytes are 5 MB, so 6 MB pass without a question.
    disk.bytes = 6 * 1024 * 1024;
    EXPECT_TRUE(MeravoBAS::PruefeFreienPlatz(5242880, target));
    EXPECT_TRUE(boxes().isEmpty());

    // With 1 MB free the user decides: Yes lets the caller go on in spite of the shortage, No
    // gives false.
    disk.bytes = 1024 * 1024;
    for (int answer : {ui::AnswerNo, ui::AnswerYes}) {
        testsupport::messages().clear();
        testsupport::messages().answerNext(answer);
        // The leading blanks have to be trimmed, or the folder would not be found.
        EXPECT_EQ(MeravoBAS::PruefeFreienPlatz(5242880, QStringLiteral("  ") + target), answer == ui::AnswerYes);
        ASSERT_EQ(boxes().size(), 1);
        EXPECT_EQ(boxes().first().style, ui::YesNo | ui::Question);
        EXPECT_TRUE(boxes().first().text.contains(target));
        EXPECT_TRUE(boxes().first().text.contains(QLatin1String("5242880")));
        EXPECT_EQ(QDir::currentPath(), current);
    }

    // More free space than a 32-bit count of kilobytes holds is enough.
    testsupport::messages().clear();
    // Three terabytes are 3221225472 kilobytes, more than the 2147483647 that a signed 32-bit
    // number can hold. A count that wrapped would come out negative and look like a full disk.
    disk.bytes = qint64(3) << 40;
    EXPECT_TRUE(MeravoBAS::PruefeFreienPlatz(2147483647, target));
    EXPECT_TRUE(boxes().isEmpty());
    // The fake is a local variable, so it has to be taken out before it is destroyed.
    win::DiskSpace::install(nullptr);
}

TEST_F(MainHelpers, CopyFileIntoFolderInLowerCase)
{
    QDir(tmp.path()).mkpath(QStringLiteral("quelle"));
    QDir(tmp.path()).mkpath(QStringLiteral("ziel"));
    // The source has capitals in its name and the target folder holds an older file under the
    // lower-case name.
    writeFile("quelle/Bild.JPG", "neu");
    writeFile("ziel/bild.jpg", "alt");

    // The source is asked for in lower case and found all the same. Blanks around both paths are
    // trimmed, and the older file is replaced.
    EXPECT_TRUE(MeravoBAS::KopiereDatei(QStringLiteral(" ") + path("quelle/bild.jpg"), path("ziel") + QStringLiteral(" ")));
    EXPECT_EQ(readFile("ziel/bild.jpg"), QByteArray("neu"));
    // The copy takes the lower-case name alone. This check needs a file system that tells upper
    // from lower case.
    EXPECT_FALSE(QFile::exists(path("ziel/Bild.JPG")));
    // No temporary file may stay behind after a copy.
    EXPECT_FALSE(QFile::exists(path("ziel/bild.jpg.tmp")));
    EXPECT_EQ(readFile("quelle/Bild.JPG"), QByteArray("neu"));

    // Windows-style separators.
    QDir(tmp.path()).mkpath(QStringLiteral("ziel2"));
    EXPECT_TRUE(MeravoBAS::KopiereDatei(path("quelle\\Bild.JPG"), path("ziel2\\")));
    EXPECT_EQ(readFile("ziel2/bild.jpg"), QByteArray("neu"));

    // A missing source and a missing target folder both give false; the folder is not created for
    // the caller.
    EXPECT_FALSE(MeravoBAS::KopiereDatei(path("quelle/fehlt.jpg"), path("ziel")));
    EXPECT_FALSE(MeravoBAS::KopiereDatei(path("quelle/Bild.JPG"), path("fehlt")));
}

// A symbolic link at the target name must be replaced as a directory entry. Opening it for writing
// would change the file it points to, here fremd.jpg outside the target folder.
TEST_F(MainHelpers, CopyReplacesALinkAtItsNameNeverWritesThroughIt)
{
    QDir(tmp.path()).mkpath(QStringLiteral("quelle"));
    QDir(tmp.path()).mkpath(QStringLiteral("ziel"));
    writeFile("quelle/Bild.JPG", "neu");
    writeFile("fremd.jpg", "fremd");
    ASSERT_TRUE(QFile::link(path("fremd.jpg"), path("ziel/bild.jpg")));
    EXPECT_TRUE(MeravoBAS::KopiereDatei(path("quelle/Bild.JPG"), path("ziel")));
    EXPECT_FALSE(QFileInfo(path("ziel/bild.jpg")).isSymLink());
    EXPECT_EQ(readFile("ziel/bild.jpg"), QByteArray("neu"));
    EXPECT_EQ(readFile("fremd.jpg"), QByteArray("fremd"));
}

TEST_F(MainHelpers, CopyFileOntoItselfKeepsContent)
{
    // Source and target are one file here. Emptying the target before the source is read would
    // lose the content, yet the call has to report success.
    QDir(tmp.path()).mkpath(QStringLiteral("ziel"));
    writeFile("ziel/bild.jpg", "inhalt");
    EXPECT_TRUE(MeravoBAS::KopiereDatei(path("ziel/bild.jpg"), path("ziel")));
    EXPECT_EQ(readFile("ziel/bild.jpg"), QByteArray("inhalt"));
}

// ---- Grids ----

class AreaGrid : public MainHelpers {
protected:
    // Writes "alt" into all 60 cells. An empty cell later on means it was cleared, and "alt" means
    // it was left alone.
    void SetUp() override
    {
        MainHelpers::SetUp();
        grid.setMaxCols(12);
        grid.setMaxRows(5);
        for (int col = 1; col <= 12; ++col) {
            for (int row = 1; row <= 5; ++row)
                grid.setCellText(col, row, QStringLiteral("alt"));
        }
    }

    // Reads part of a row; by default the first four columns, which is as many as one area entry
    // takes.
    QStringList row(int r, int firstCol = 1, int count = 4) const
    {
        QStringList cells;
        for (int col = firstCol; col < firstCol + count; ++col)
            cells.append(grid.cellText(col, r));
        return cells;
    }

    grid::SpreadGrid grid;
};

TEST_F(AreaGrid, FillSkipsIdsWithoutRecord)
{
    // Record 2 is left out so that the list names an id without a record. The tilde in the third
    // designation has to be gone in the grid.
    useFrequencies({QStringLiteral("INSERT INTO MV_HAEUFIGKEIT VALUES (1, 'T', 'täglich')"),
                    QStringLiteral("INSERT INTO MV_HAEUFIGKEIT VALUES (3, 'W', 'wö~chentlich')")});
    MeravoBAS::FillBereichTab(&grid, vb::Variant(QStringLiteral("0001\\0002\\0003\\")), Frequencies);

    EXPECT_EQ(row(1), (QStringList{"1", "T", "täglich", ""}));
    // The missing record keeps its row, so id 3 stays in row 3 and list position and row still
    // agree.
    EXPECT_EQ(row(2), (QStringList{"", "", "", ""}));
    EXPECT_EQ(row(3), (QStringList{"3", "W", "wöchentlich", ""}));
    // Without a start column the clearing takes in all twelve columns, not just the four that are
    // filled.
    EXPECT_EQ(row(4, 1, 12), QStringList(12, QString()));
    EXPECT_EQ(grid.MaxRows(), 5);
    // The block, the second corner and the redraw switch are put back, so that later calls on the
    // grid do not work on a leftover range or a frozen display.
    EXPECT_FALSE(grid.BlockMode());
    EXPECT_EQ(grid.Col2(), 0);
    EXPECT_EQ(grid.Row2(), 0);
    EXPECT_EQ(grid.ActiveCol(), 2);
    EXPECT_EQ(grid.ActiveRow(), 1);
    EXPECT_TRUE(grid.Redraw());
}

TEST_F(AreaGrid, FillFromLaterColumnKeepsColumnsBefore)
{
    useFrequencies({QStringLiteral("INSERT INTO MV_HAEUFIGKEIT VALUES (7, 'M', 'monatlich')")});
    // Starting at column 4, the entry fills columns 4 to 7 and the three before it keep their
    // text, also in rows without an entry.
    MeravoBAS::FillBereichTab(&grid, vb::Variant(QStringLiteral("0007\\")), Frequencies, 4);
    EXPECT_EQ(row(1, 1, 7), (QStringList{"alt", "alt", "alt", "7", "M", "monatlich", ""}));
    EXPECT_EQ(row(2, 1, 4), (QStringList{"alt", "alt", "alt", ""}));
}

TEST_F(AreaGrid, EmptyListsOnlyClearFourColumns)
{
    useFrequencies();
    // "0", blanks and Null all stand for an empty list: the columns are cleared, nothing is looked
    // up into them and no message appears.
    for (const vb::Variant &list : {vb::Variant(QStringLiteral("0")), vb::Variant(QStringLiteral("  ")),
                                    vb::Variant::null()}) {
        // The pass before emptied this cell; it gets text again so that there is something to
        // clear.
        grid.setCellText(2, 3, QStringLiteral("alt"));
        MeravoBAS::FillBereichTab(&grid, list, Frequencies, 2);
        // Starting at column 2, exactly columns 2 to 5 are cleared; columns 1 and 6 border them.
        EXPECT_EQ(row(3, 1, 6), (QStringList{"alt", "", "", "", "", "alt"}));
    }
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(AreaGrid, RowsBeyondTheGridAreDropped)
{
    QStringList inserts;
    QString list;
    // Seven records and seven list entries, such as 0001\, for a grid of five rows. Entries 6 and
    // 7 are dropped and the grid does not grow.
    for (int id = 1; id <= 7; ++id) {
        inserts.append(QStringLiteral("INSERT INTO MV_HAEUFIGKEIT VALUES (%1, 'C%1', 'B%1')").arg(id));
        list += QStringLiteral("%1\\").arg(id, 4, 10, QLatin1Char('0'));
    }
    useFrequencies(inserts);
    MeravoBAS::FillBereichTab(&grid, vb::Variant(list), Frequencies);
    EXPECT_EQ(grid.MaxRows(), 5);
    EXPECT_EQ(row(5, 1, 3), (QStringList{"5", "C5", "B5"}));
}

TEST_F(AreaGrid, ClearColumnsKeepsActiveCell)
{
    grid.SetActiveCell(3, 4);
    MeravoBAS::LoescheTabSpalten(&grid, 5);
    // Four columns from the given one are cleared, here 5 to 8. Unlike filling, this leaves the
    // active cell where it was.
    EXPECT_EQ(row(2, 4, 6), (QStringList{"alt", "", "", "", "", "alt"}));
    EXPECT_EQ(grid.ActiveCol(), 3);
    EXPECT_EQ(grid.ActiveRow(), 4);
    // Columns count from 1, so column 0 yields an empty result.
    EXPECT_TRUE(MeravoBAS::ReadTabColumns(&grid, 0).isEmpty());
}

// ---- Table lists and grid texts ----

TEST_F(MainHelpers, TableFlags)
{
    EXPECT_TRUE(MeravoBAS::TabHasFlag14(201));
    EXPECT_FALSE(MeravoBAS::TabHasFlag14(Frequencies));
    EXPECT_FALSE(MeravoBAS::TabHasFlag52(Frequencies));
    EXPECT_FALSE(MeravoBAS::TabHasFlag56(Frequencies));
}

TEST_F(MainHelpers, FillListFromTable)
{
    // The designations are inserted out of order, and one code is Null, to test sorting and the
    // missing code.
    useFrequencies({QStringLiteral("INSERT INTO MV_HAEUFIGKEIT VALUES (1, 'W', 'wöchentlich')"),
                    QStringLiteral("INSERT INTO MV_HAEUFIGKEIT VALUES (2, NULL, 'täglich')"),
                    QStringLiteral("INSERT INTO MV_HAEUFIGKEIT VALUES (3, 'M', 'monatlich')")});
    QListWidget list;
    // "ALL" takes the whole table. Entries are sorted by designation and carry the record number
    // as item data, which is how a chosen line leads back to its record.
    MeravoBAS::FillListFromTable(Frequencies, &list, QStringLiteral("ALL"));
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.item(0)->text(), QStringLiteral("monatlich"));
    EXPECT_EQ(ui::itemData(list.item(0)), 3);
    EXPECT_EQ(list.item(2)->text(), QStringLiteral("wöchentlich"));

    QComboBox combo;
    // Other text serves as the WHERE clause. A combo box also shows the code in brackets, and
    // leaves the brackets out when the code is Null.
    MeravoBAS::FillListFromTable(Frequencies, &combo, QStringLiteral("WHERE HAE_RECID > 1"));
    ASSERT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("monatlich   (M)"));
    EXPECT_EQ(combo.itemText(1), QStringLiteral("täglich"));
    EXPECT_EQ(combo.itemData(1, ui::ItemDataRole).toInt(), 2);

    SQLDefinition statement;
    // An empty statement selects all records. The count is 3 and not 6, so the list is emptied
    // before it is filled again.
    MeravoBAS::FillListFromTable(Frequencies, &list, statement);
    EXPECT_EQ(list.count(), 3);
}

TEST_F(MainHelpers, RowsToFillText)
{
    // The object table also has the plan columns here, so that one SELECT gives the plan rows
    // while the same table serves to look up object names.
    useDatabase({QStringLiteral("CREATE TABLE MV_BEREICH (BA_RECID INTEGER, BA_CODE VARCHAR(20), BA_BEZEICH VARCHAR(80))"),
                 QStringLiteral("INSERT INTO MV_BEREICH VALUES (4, 'OP', 'OP-Saal')"),
                 QStringLiteral("INSERT INTO MV_BEREICH VALUES (9, 'ST1', 'Station 1')"),
                 QStringLiteral("CREATE TABLE MV_CHECKPOINT (CHE_RECID INTEGER, CHE_CODE VARCHAR(20), "
                                "CHE_BEZEICH VARCHAR(80), PLA_RECID INTEGER, PLA_OBJEKTEXT VARCHAR(255))"),
                 QStringLiteral("INSERT INTO MV_CHECKPOINT VALUES (12, 'WB', 'Waschbecken', 100, '0015\\0013\\')"),
                 QStringLiteral("INSERT INTO MV_CHECKPOINT VALUES (13, 'TÜ', 'Türgriff', 101, NULL)"),
                 QStringLiteral("INSERT INTO MV_CHECKPOINT VALUES (15, 'BO', 'Boden', 102, '')")});
    // Starts at a value no count can have, so a count that is never written shows up.
    qint32 count = -1;
    DBTOOLS::RecordsetPtr rs;
    ASSERT_TRUE(DBTOOLS::OpenRS(rs, QStringLiteral("SELECT * FROM MV_BEREICH ORDER BY BA_RECID")));
    // The grid's fill format: a tab after each cell, the empty fourth one included, and a carriage
    // return after each row.
    EXPECT_EQ(MeravoBAS::AreaRowsToFillText(*rs, count), QStringLiteral("4\tOP\tOP-Saal\t\r9\tST1\tStation 1\t\r"));
    EXPECT_EQ(count, 2);

    ASSERT_TRUE(DBTOOLS::OpenRS(rs, QStringLiteral("SELECT * FROM MV_CHECKPOINT ORDER BY CHE_RECID")));
    // The plan's record number comes first. The first plan lists objects 15 and 13, whose names
    // follow in brackets in that order, not sorted by number. Null and empty text both add
    // nothing.
    EXPECT_EQ(MeravoBAS::PlanRowsToFillText(*rs, count),
              QStringLiteral("100\t12\tWB\tWaschbecken (Boden, Türgriff)\t\r101\t13\tTÜ\tTürgriff\t\r"
                             "102\t15\tBO\tBoden\t\r"));
    EXPECT_EQ(count, 3);
}

}  // namespace
