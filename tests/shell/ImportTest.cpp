// The disinfectant import: structure faults, bad lines, the question and its
// answers, codes of new entries, the error log.

#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <cstring>
#include <sqlite3.h>

#include "platform/ui/DocumentOpener.h"
#include "shell/ImportAlle.h"
#include "shell/Import.h"
#include "shell/MeravoBASDatenbank.h"
#include "platform/db/SqliteBackend.h"
#include "tests/shell/holder/DatabaseHolder.h"
#include "tests/support/FileSystemKindSeam.h"
#include "util/LanguageBas.h"
#include "tests/framework/ModalDriver.h"
#include "tests/shell/MainShellFixture.h"

namespace {

// Runs the disinfectant import on small files written for each test and checks what it stores,
// counts, logs and tells the user. A data file names its description in the header, and the
// description maps fields to positions in a data line. Import::ImportiereDatei does the whole run,
// and its outcome is read from LastImport(), the table, the recorded boxes and error.txt. The
// import blocks while its question about an existing product is open, so answers have to be
// arranged before it is called. The opener records attempts to show the error log instead of
// starting a program.
class ImportTest : public MainShellFixture {
protected:
    void SetUp() override
    {
        MainShellFixture::SetUp();
        makeVersion40Database(dbFile());
        ui::DocumentOpener::install(&opener);
        // Descriptions are found here as well as in db/: the shipped one in the last test is
        // copied to prog/ only.
        shell.setFolder(16, path("prog/"));
        // The numbers are positions in a data line, counted from 1. With this mapping "Alkohol
        // 70|Ethanol|A70|1|" has its designation in field 1 and its code A70 in field 3. Tests
        // that need another mapping overwrite the file.
        writeDescription("Desc.ini", "[Header]\nDelimiter=|\n[Desinfektion]\nBezeichnung=1\nWirkstoff=2\nCode=3\n"
                                     "KonzentrationRECID=4\nBeschreibungHersteller=5\n");
    }
    void TearDown() override
    {
        // The opener is a member of the fixture, so the global pointer to it is taken back before
        // the object is destroyed.
        ui::DocumentOpener::install(nullptr);
        MainShellFixture::TearDown();
    }

    void writeDescription(const char *name, const QByteArray &text) { writeFile(QStringLiteral("db/") + name, text); }

    // Puts header and body together, writes the file and returns its full path for the import. The
    // default name ends in ".txt" because the import refuses other endings.
    QString dataFile(const QByteArray &body, const QByteArray &head = "[Header]\nSource = Desc.ini\n[DATA]\n",
                     const char *name = "import.txt")
    {
        writeFile(QLatin1String(name), head + body);
        return path(QLatin1String(name));
    }

    // Without a condition all products are counted; the fresh database holds 4, the number that
    // the tests below start from.
    int count(const QString &where = QString())
    {
        return text(QStringLiteral("SELECT COUNT(*) FROM MV_DESINFEKT") +
                    (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where))
            .toInt();
    }

    // Answers the next import questions with these buttons, in turn.
    void answerWith(QStringList buttons)
    {
        // An empty list ends the chain that the handler below continues.
        if (buttons.isEmpty())
            return;
        const QString name = buttons.takeFirst();
        // The handler runs later, when the import opens its question and this function has long
        // returned, so name and remaining buttons are captured by value. The name must be the
        // object name of a button on the form.
        whenModal<ImportAlle>([this, name, buttons](ImportAlle &form) {
            form.findChild<QPushButton *>(name)->click();
            // The next answer is registered only after this click, so it meets the following
            // question and not the one just answered. For {"BMOK", "BMNo"} the first question gets
            // BMOK and the second BMNo.
            answerWith(buttons);
        });
    }
    void answerWith(const char *button) { answerWith(QStringList{QLatin1String(button)}); }

    ui::RecordingDocumentOpener opener;
};

TEST_F(ImportTest, NewLinesAreInsertedAndCounted)
{
    // The markers <SEM> and <CRLF> stand for a semicolon and a line break inside a field. The
    // empty line in the middle is counted but stores nothing, which gives 3 counted and 2
    // inserted, and 4 + 2 = 6 products in all.
    const QString file = dataFile("Alkohol 70|Ethanol|A70|1|Firma <SEM> A<CRLF>Zeile 2\n"
                                  "\n"
                                  "Peroxid|H2O2|P1||\n");
    Import::ImportiereDatei(file);
    EXPECT_EQ(Import::LastImport().counted, 3);
    EXPECT_EQ(Import::LastImport().inserted, 2);
    EXPECT_EQ(count(), 6);
    EXPECT_EQ(text("SELECT DES_TEXT1 FROM MV_DESINFEKT WHERE DES_CODE = 'A70'"), QStringLiteral("Firma ; A\r\nZeile 2"));
    EXPECT_EQ(text("SELECT DES_EINWIRK FROM MV_DESINFEKT WHERE DES_CODE = 'A70'"), QStringLiteral("1"));
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes().first().text, QStringLiteral("Import beendet"));
    // A run without bad lines creates no error log, and so nothing is opened for the user.
    EXPECT_FALSE(QFile::exists(Import::ErrorLogFile()));
    EXPECT_TRUE(opener.opened.isEmpty());
}

TEST_F(ImportTest, WithoutMappedCodeNewEntriesGetFreeCodes)
{
    // This mapping has no Code entry, so the import has to make up a code for each new product: a
    // running number followed by "IMP".
    writeDescription("Desc.ini", "[Desinfektion]\nBezeichnung=1\n");
    Import::ImportiereDatei(dataFile("Eins\nZwei\n"));
    EXPECT_EQ(text("SELECT DES_CODE FROM MV_DESINFEKT WHERE DES_BEZEICH = 'Eins'"), QStringLiteral("1IMP"));
    EXPECT_EQ(text("SELECT DES_CODE FROM MV_DESINFEKT WHERE DES_BEZEICH = 'Zwei'"), QStringLiteral("2IMP"));
    // A third import does not reuse those numbers.
    Import::ImportiereDatei(dataFile("Drei\n"));
    EXPECT_EQ(text("SELECT DES_CODE FROM MV_DESINFEKT WHERE DES_BEZEICH = 'Drei'"), QStringLiteral("3IMP"));
}

TEST_F(ImportTest, StructureFaultsImportNothing)
{
    struct Case {
        const char *name;
        QByteArray content;
        QByteArray description;
        // An empty text means that only the start of the message is compared, up to the 3 in
        // brackets.
        QString expected;
    };
    // With this valid description the fault lies in the data file alone; the cases about the
    // mapping bring their own.
    const QByteArray okDescription = "[Desinfektion]\nBezeichnung=1\n";
    // The first content contains a zero byte, so its length is passed explicitly; without it the
    // QByteArray would end at that byte and the fault would vanish. The lines have 9 + 16 + 7 + 4
    // = 36 bytes, a number to adjust whenever this text is changed.
    const Case cases[] = {
        {"not text", QByteArray("[Header]\nSource=Desc.ini\n[DATA]\nA\0B\n", 36), okDescription,
         msg(9410, QStringLiteral("4"), QStringLiteral("Die Datei ist keine Textdatei."))},
        {"no source", "[Header]\n[DATA]\nNeu\n", okDescription,
         QStringLiteral("Sie haben keine Import-Beschreibung angegeben.")},
        {"source with folder", "[Header]\nSource=../db/Desc.ini\n[DATA]\nNeu\n", okDescription,
         msg(9410, QStringLiteral("2"), QStringLiteral("Die Import-Beschreibung muss ein einfacher Dateiname sein."))},
        {"missing description", "[Header]\nSource=Fehlt.ini\n[DATA]\nNeu\n", okDescription,
         QStringLiteral("Sie haben keine Import-Beschreibung angegeben.")},
        {"no designation mapped", "[Header]\nSource=Desc.ini\n[DATA]\nNeu\n", "[Desinfektion]\nCode=1\n",
         QStringLiteral("Es muss in der Importdatei die Bezeichnung angegeben werden.")},
        {"item beyond 20", "[Header]\nSource=Desc.ini\n[DATA]\nNeu\n", "[Desinfektion]\nBezeichnung=1\nCode=21\n",
         QString()},
        {"no data line", "[Header]\nSource=Desc.ini\nNeu\n", okDescription,
         msg(9410, QStringLiteral("4"), QStringLiteral("Die Zeile [DATA] fehlt."))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::resetServices();
        writeDescription("Desc.ini", c.description);
        writeFile(QStringLiteral("bad.txt"), c.content);
        Import::ImportiereDatei(path("bad.txt"));
        // Nothing may be stored in any case, so the starting number holds for the whole loop and
        // the cases do not depend on each other.
        EXPECT_EQ(count(), 4);
        ASSERT_EQ(boxes().size(), 1);
        if (c.expected.isEmpty())
            EXPECT_TRUE(boxes().first().text.startsWith(QStringLiteral("MSG9410 [3]"))) << boxes().first().text.toStdString();
        else
            EXPECT_EQ(boxes().first().text, c.expected);
        // A structure fault is told in a single box; the error log is for faults of single lines.
        EXPECT_FALSE(QFile::exists(Import::ErrorLogFile()));
    }
    // A file whose name does not end in "txt".
    testsupport::resetServices();
    // Description and content are valid here, which leaves the file name as the only reason for
    // the refusal.
    writeDescription("Desc.ini", okDescription);
    Import::ImportiereDatei(dataFile("Neu\n", "[Header]\nSource=Desc.ini\n[DATA]\n", "import.csv"));
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes().first().text, QStringLiteral("Die Importdatei muß mit .TXT enden."));
}

TEST_F(ImportTest, BadValuesFailOnlyTheirLine)
{
    struct Case {
        const char *name;
        QByteArray line;
    };
    // Each line fails for one reason: the required designation is empty, the concentration is not
    // a number, or the code of 60 characters does not fit.
    const Case cases[] = {
        {"no designation", "|Wirkstoff|X1||"},
        {"concentration no number", "Neu|W|X2|abc|"},
        {"code too long", "Neu|W|" + QByteArray(60, 'C') + "||"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::resetServices();
        opener.opened.clear();
        // The good line comes second, so finding it stored shows that the import went on after the
        // failure.
        Import::ImportiereDatei(dataFile(c.line + "\nGut|W|G1||\n"));
        EXPECT_EQ(count(QStringLiteral("DES_CODE = 'G1'")), 1);
        EXPECT_EQ(Import::LastImport().logged, 1);
        // A line that fails on saving is still counted, unlike a line turned down at the question
        // in a later test.
        EXPECT_EQ(Import::LastImport().counted, 2);
        const QString log = QString::fromUtf8(readFile(QStringLiteral("db/error.txt")));
        EXPECT_TRUE(log.startsWith(QStringLiteral("Import der Datei: ") + path("import.txt")));
        // An entry in the log is a rule of 81 dashes, the line exactly as it stood in the file,
        // and then the reason.
        EXPECT_TRUE(log.contains(QString(81, QLatin1Char('-')) + QStringLiteral("\r\n") + QString::fromUtf8(c.line) +
                                 QStringLiteral("\r\nDer Datensatz wurde nicht übernommen, es trat ein Fehler beim "
                                                "Speichern auf")));
        EXPECT_EQ(opener.opened, QStringList{Import::ErrorLogFile()});
        ASSERT_FALSE(boxes().isEmpty());
        EXPECT_EQ(boxes().first().text, QStringLiteral("Import beendet, es sind Fehler aufgetreten (siehe error.txt)"));
        // The good product is removed again. Otherwise the next case would find its designation in
        // the table and open a question nobody answers.
        ASSERT_TRUE(DBTOOLS::ExecSQL("DELETE FROM MV_DESINFEKT WHERE DES_CODE = 'G1'"));
    }
}

TEST_F(ImportTest, ErrorLogThatNoProgramShowsIsNamedWithTheLaunchersReason)
{
    // The opener reports failure but still records the attempt, so both the path tried and the
    // message about it can be checked.
    opener.result = false;
    opener.reason = QStringLiteral("xdg-open: no method available for opening 'error.txt'");
    Import::ImportiereDatei(dataFile("|Wirkstoff|X1||\n"));
    EXPECT_EQ(Import::LastImport().logged, 1);
    EXPECT_EQ(opener.opened, QStringList{Import::ErrorLogFile()});
    // The usual closing message comes first, and the failed display follows in a box of its own
    // with the path and the launcher's reason.
    ASSERT_EQ(boxes().size(), 2);
    EXPECT_EQ(boxes().first().text, QStringLiteral("Import beendet, es sind Fehler aufgetreten (siehe error.txt)"));
    const QString text = boxes().last().text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("Fehler bei Anzeige\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(Import::ErrorLogFile())) << text.toStdString();
    EXPECT_TRUE(text.endsWith(opener.reason)) << text.toStdString();
    EXPECT_EQ(boxes().last().style, ui::OkOnly);
}

TEST_F(ImportTest, ExistingDesignationsFollowTheAnswers)
{
    // Existing: "Händedesinfektion" (D1) and "Flächendesinfektion" (D2).
    const QString file = dataFile("Händedesinfektion|Neu1|D1||\n"
                                  "Flächendesinfektion|Neu2|D2||\n");
    struct Case {
        const char *first;
        const char *second;  // nullptr: no second question
        int updated;
        int logged;
        const char *reason;
    };
    // Both lines match an existing product. BMOK and BMNo decide one line each, giving one update
    // and one log entry; BMALL and BMNoAll settle the remaining lines too, so no second question
    // follows.
    const Case cases[] = {
        {"BMOK", "BMNo", 1, 1, "(Einzelabfrage)"},
        {"BMALL", nullptr, 2, 0, nullptr},
        {"BMNoAll", nullptr, 0, 2, "(Keiner Überschreiben)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.first);
        testsupport::resetServices();
        // The column is emptied before each case because the data file is the same throughout;
        // values left from the previous case would be counted as updates of this one.
        ASSERT_TRUE(DBTOOLS::ExecSQL("UPDATE MV_DESINFEKT SET DES_WIRKSTOFF = NULL WHERE DES_RECID > 0"));
        QStringList buttons{QLatin1String(c.first)};
        if (c.second)
            buttons << QLatin1String(c.second);
        answerWith(buttons);
        Import::ImportiereDatei(file);
        EXPECT_EQ(Import::LastImport().updated, c.updated);
        EXPECT_EQ(Import::LastImport().logged, c.logged);
        // Lines the user turned down are logged and not counted: with BMOK and BMNo that is 2 - 1
        // = 1.
        EXPECT_EQ(Import::LastImport().counted, 2 - c.logged);
        // The asterisk is the Access wildcard, so the pattern matches both Neu1 and Neu2.
        EXPECT_EQ(count(QStringLiteral("DES_WIRKSTOFF LIKE 'Neu*'")), c.updated);
        if (c.reason)
            EXPECT_TRUE(QString::fromUtf8(readFile(QStringLiteral("db/error.txt"))).contains(QString::fromUtf8(c.reason)));
    }
}

// A product deleted at another workstation while its question is open is
// not counted as updated: its line is logged as not saved.
TEST_F(ImportTest, AProductDeletedWhileAskedIsLoggedNotUpdated)
{
    // The deletion happens inside the handler, after the import found the product and before the
    // answer arrives. The update then meets no row.
    whenModal<ImportAlle>([](ImportAlle &form) {
        ASSERT_TRUE(DBTOOLS::ExecSQL("DELETE FROM MV_DESINFEKT WHERE DES_CODE = 'D1'"));
        form.findChild<QPushButton *>(QStringLiteral("BMOK"))->click();
    });
    Import::ImportiereDatei(dataFile("Händedesinfektion|Neu1|D1||\n"));
    EXPECT_EQ(Import::LastImport().updated, 0);
    EXPECT_EQ(Import::LastImport().logged, 1);
    EXPECT_EQ(count(QStringLiteral("DES_WIRKSTOFF LIKE 'Neu*'")), 0);
}

TEST_F(ImportTest, CancelKeepsTheLinesDone)
{
    // The question comes up at the second line, so the file has one line before the cancel and one
    // after it: the first stays stored and the last is never reached.
    answerWith("BMCancel");
    Import::ImportiereDatei(dataFile("Vorher|W|V1||\nHändedesinfektion|W|D1||\nNachher|W|N1||\n"));
    EXPECT_TRUE(Import::LastImport().cancelled);
    EXPECT_EQ(count(QStringLiteral("DES_CODE = 'V1'")), 1);
    EXPECT_EQ(count(QStringLiteral("DES_CODE = 'N1'")), 0);
    // The user ended the run, so no closing message appears.
    EXPECT_TRUE(boxes().isEmpty());
}

// Another workstation's save holds the file (on a share, where it keeps the
// others from reading) when a line's duplicate check reads: the import stops
// there and says why by its number, never taking the entry for one that is
// not there and never saying it ended; nothing is stored.
TEST_F(ImportTest, ADuplicateCheckThatCannotReadStopsTheImport)
{
    const int before = count();
    // The timeout applies beyond this test, so the old value is kept and put back; the short one
    // keeps the blocked read from holding up the test.
    const int busyTimeout = db::sqliteBusyTimeout();
    db::setSqliteBusyTimeout(200);
    {
        // The block limits both the pretended network share and the lock of the other holder. Both
        // must be gone before the counts at the end, which have to read the file again.
        testsupport::FileSystemIs share("network");
        DBTOOLS::CloseDB();
        db::engine().workspace(0)->openDatabase(dbFile()).reset();
        // The database is closed and opened again so that the connection is made while the file
        // system counts as a network share.
        ASSERT_TRUE(MeravoBAS::OpenAsCurrent(dbFile()));
        const QString file = dataFile("Händedesinfektion|W|D1||\nNeu|W|N1||\n");
        testsupport::DatabaseHolder other(dbFile(), "save");
        ASSERT_TRUE(other.held);
        // Boxes from the preparation are dropped here, so the single box expected below can only
        // come from the import.
        testsupport::resetServices();
        Import::ImportiereDatei(file);
    }
    db::setSqliteBusyTimeout(busyTimeout);
    ASSERT_EQ(boxes().size(), 1);
    // The message names the first line's designation, which shows that the run stopped at the
    // first check and did not go on to the next line.
    EXPECT_EQ(boxes().first().text, LanguageBas::GetMsgTextVar(9487, QStringLiteral("Händedesinfektion")));
    EXPECT_TRUE(Import::LastImport().cancelled);
    EXPECT_EQ(Import::LastImport().inserted, 0);
    EXPECT_EQ(count(), before);
    EXPECT_EQ(count(QStringLiteral("DES_CODE = 'N1'")), 0);
}

// The database refuses the count of a code in use (a statement that counts
// rows by DES_CODE), as a file it cannot read at that moment would.
struct CodeCountRefusal {
    // Lets the installed hook pass everything except while the import runs, so opening the
    // database and the test's own queries are not affected.
    static inline bool on = false;
    static inline bool counts = false, readsCode = false;
    // SQLite calls this while it prepares a statement, once for each action, with the function or
    // column name in b. A count of rows by DES_CODE reports the select, the function count and the
    // column DES_CODE; once both flags are set the answer is SQLITE_DENY and preparing fails. A
    // count without that column, or a read of it without count, goes through.
    static int authorize(void *, int action, const char *a, const char *b, const char *, const char *)
    {
        if (!on)
            return SQLITE_OK;
        // A new select starts with clean flags, so a count in one statement and a column read in
        // another do not add up to a refusal.
        if (action == SQLITE_SELECT)
            counts = readsCode = false;
        if (action == SQLITE_FUNCTION && b && std::strcmp(b, "count") == 0)
            counts = true;
        if (action == SQLITE_READ && b && sqlite3_stricmp(b, "DES_CODE") == 0)
            readsCode = true;
        Q_UNUSED(a);
        return counts && readsCode ? SQLITE_DENY : SQLITE_OK;
    }
    // Has the form of an extension's entry point, which SQLite calls for each new connection. Any
    // other result than SQLITE_OK would make opening the database fail.
    static int install(sqlite3 *db, char **, const sqlite3_api_routines *)
    {
        sqlite3_set_authorizer(db, authorize, nullptr);
        return SQLITE_OK;
    }
};

// A code that could not be checked is no free code: the import stops before
// it stores the entry, and says so.
TEST_F(ImportTest, ACodeThatCannotBeCheckedStopsTheImport)
{
    writeDescription("Desc.ini", "[Desinfektion]\nBezeichnung=1\n");
    const int before = count();
    // The registration affects only connections opened afterwards, which is why the database is
    // closed and opened again before the refusal is switched on.
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&CodeCountRefusal::install));
    DBTOOLS::CloseDB();
    ASSERT_TRUE(MeravoBAS::OpenAsCurrent(dbFile()));
    CodeCountRefusal::on = true;
    Import::ImportiereDatei(dataFile("Eins\nZwei\n"));
    CodeCountRefusal::on = false;
    // Without this, connections opened by later tests in the same process would get the hook too.
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&CodeCountRefusal::install));
    EXPECT_TRUE(Import::LastImport().cancelled);
    EXPECT_EQ(Import::LastImport().inserted, 0);
    EXPECT_EQ(count(), before);
    ASSERT_EQ(boxes().size(), 1);
    // Only the first line of the message is compared, because the text after it may differ from
    // what the bare message gives.
    const QString told = LanguageBas::GetMsgTextVar(9490, QStringLiteral("Eins"));
    EXPECT_TRUE(boxes().first().text.startsWith(told.left(told.indexOf(QLatin1Char('\n')))))
        << boxes().first().text.toStdString();
}

TEST_F(ImportTest, ApostrophesAndLongLinesAreHandled)
{
    // The doubled apostrophe is SQL for O'Neil. The import has to find this product by its
    // designation, ask, and update it, so the apostrophe passes through both the lookup and the
    // save.
    ASSERT_TRUE(DBTOOLS::ExecSQL("INSERT INTO MV_DESINFEKT (DES_CODE, DES_BEZEICH) VALUES ('AP', 'O''Neil')"));
    answerWith("BMOK");
    QByteArray longLine = "Viele|W|V9||";
    // The start already has five fields, the last two empty, so adding x6 to x25 makes 25. That is
    // more than the 20 positions a description can name, and the surplus must not keep the line
    // from being stored.
    for (int i = 6; i <= 25; ++i)
        longLine += "|x" + QByteArray::number(i);
    Import::ImportiereDatei(dataFile("O'Neil|Geändert|AP||\n" + longLine + "\n"));
    EXPECT_EQ(text("SELECT DES_WIRKSTOFF FROM MV_DESINFEKT WHERE DES_CODE = 'AP'"), QStringLiteral("Geändert"));
    EXPECT_EQ(count(QStringLiteral("DES_CODE = 'V9'")), 1);
}

TEST_F(ImportTest, TheShippedDescriptionReadsAnExportBack)
{
    QFile::copy(QStringLiteral(MERAVO_SOURCE_DIR "/resources/import/DesExport.ini"), path("prog/DesExport.ini"));
    QByteArray line;
    // Builds the 20 fields "EX1;Export-Mittel;T3;;T5;" and so on up to "T20;". Each field carries
    // its own number, so a shifted mapping shows up as a wrong value, and the semicolon after the
    // last one leaves an empty piece at the end.
    for (int i = 1; i <= 20; ++i)
        line += (i == 1 ? QByteArray("EX1") : i == 2 ? QByteArray("Export-Mittel") : i == 4 ? QByteArray("") : "T" + QByteArray::number(i)) + ";";
    // The header here has Windows line ends, an empty line and "[Data]" in mixed case, all of
    // which the import has to accept.
    Import::ImportiereDatei(dataFile(line + "\r\n", "[Header]\r\nSource = DesExport.ini\r\n\r\n[Data]\r\n", "Export.txt"));
    EXPECT_EQ(text("SELECT DES_BEZEICH FROM MV_DESINFEKT WHERE DES_CODE = 'EX1'"), QStringLiteral("Export-Mittel"));
    // The last field is checked because it proves that the mapping reaches to the end of the line.
    EXPECT_EQ(text("SELECT DES_TEXT14 FROM MV_DESINFEKT WHERE DES_CODE = 'EX1'"), QStringLiteral("T20"));
}

}  // namespace
