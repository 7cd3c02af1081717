/*
 * Exercises LanguageBas, which serves screen texts, print texts, messages, lists and menu captions
 * from an SQLite database, and the command-line generator that writes such a database. Most tests
 * use the Language fixture: it supplies temporary folders and fake services, and load() builds a
 * small database from schema() and kBaseRows and lets InitLanguage read it. LanguageBas keeps its
 * connection, texts and last symbol between calls, so tests close the database before replacing
 * its file and write INI settings before InitLanguage. The generator tests run the tool as a
 * process and read its output back through queryDb.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QSqlDatabase>

#include "platform/grid/SpreadGrid.h"
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QWidget>

#include "platform/ui/MessageService.h"
#include "platform/win/Environment.h"
#include "platform/win/PrivateProfile.h"
#include "tests/support/TestSupport.h"
#include "util/LanguageBas.h"
#include "util/Global.h"
#include "util/ProjektDefaultsCLS.h"
#include "util/ShellServices.h"
#include "util/VBToolsGlobals.h"

namespace {

// The schema of the language database for one language column set.
QStringList schema(const QString &L = QStringLiteral("German"))
{
    // The language name forms the column names: German gives GermanSCR, GermanPRN and GermanHLP in
    // Language, and plain German in the message tables. The order matters, because
    // VersionTableMissingShowsNV takes the first five statements to get a database without the
    // Version table; a new table belongs behind that one. INDEX is quoted because it is an SQL
    // keyword.
    return {
        QStringLiteral("CREATE TABLE Language (RECID INTEGER, %1SCR TEXT, %1PRN TEXT, %1HLP TEXT, CONST TEXT)").arg(L),
        QStringLiteral("CREATE TABLE APPMSG (RECID INTEGER, %1 TEXT, Symbol INTEGER)").arg(L),
        QStringLiteral("CREATE TABLE TOOLSMSG (RECID INTEGER, %1 TEXT, Symbol INTEGER)").arg(L),
        QStringLiteral("CREATE TABLE USERHELPMSG (RECID INTEGER, %1 TEXT, Symbol INTEGER)").arg(L),
        QStringLiteral("CREATE TABLE MENUTABLE (PROGRAMM INTEGER, CARDNAME TEXT, MENUNAME TEXT, \"INDEX\" INTEGER, "
                       "%1 TEXT)")
            .arg(L),
        QStringLiteral("CREATE TABLE Version (Version INTEGER)"),
        QStringLiteral("CREATE TABLE PRNFIELDS (FIELD TEXT, TYP TEXT, FIRSTUPDATE DATETIME, LASTUPDATE DATETIME, "
                       "CLASSES TEXT, APPLICATION TEXT)"),
        QStringLiteral("CREATE TABLE STDTEXTE (TYP TEXT, RECID INTEGER, STDTEXT TEXT, STDTEXTMEMO TEXT)"),
        QStringLiteral("CREATE TABLE RKIPLZ2LKZ (PLZ INTEGER, LKZ INTEGER)"),
        QStringLiteral("CREATE TABLE LKZ (LKZ_NUMMER INTEGER, LKZ_BEZEICH TEXT)"),
        QStringLiteral("CREATE TABLE ISO3166 (LC_ISO2 TEXT, LC_ISO3 TEXT, LC_BEZEICH TEXT, LC_INVALID INTEGER)"),
        QStringLiteral("CREATE TABLE EXPORTFELDER (ID INTEGER, Bezeich TEXT, DBID INTEGER, Feld TEXT, INVALID "
                       "INTEGER)"),
        QStringLiteral("CREATE TABLE USERACTIVITY (UAC_RECID INTEGER, UAC_BEZEICH TEXT, UAC_GERMAN TEXT, UAC_ENGLISH "
                       "TEXT, UAC_DUTCH TEXT)"),
        QStringLiteral("CREATE TABLE VARIABLEN (Code TEXT, Bezeich TEXT, Tabelle TEXT, Feld TEXT, KeyField TEXT, "
                       "INVALID INTEGER)"),
        QStringLiteral("CREATE TABLE KOMSRVSITE (FILENAME TEXT, FILECONTENT TEXT)"),
    };
}

// Rows every fixture holds: texts in each stored form and a few messages.
const QStringList kBaseRows = {
    QStringLiteral("INSERT INTO Language VALUES (0, 'Null', NULL, NULL, 'T0')"),
    QStringLiteral("INSERT INTO Language VALUES (1, 'Ende', NULL, NULL, 'T1')"),
    QStringLiteral("INSERT INTO Language VALUES (2, NULL, 'Ende', NULL, 'T2')"),
    QStringLiteral("INSERT INTO Language VALUES (3, '&Datei', NULL, NULL, 'T3')"),
    QStringLiteral("INSERT INTO Language VALUES (4, 'Druck- und Seitenansicht', NULL, NULL, 'T4')"),
    QStringLiteral("INSERT INTO Language VALUES (5, 'Drucken && &Speichern', NULL, NULL, 'T5')"),
    QStringLiteral("INSERT INTO Language VALUES (6, '&Name', 'KundenName', 'Hilfe zum Namen', 'T6')"),
    QStringLiteral("INSERT INTO Language VALUES (7, 'A|B|C', NULL, NULL, 'T7')"),
    QStringLiteral("INSERT INTO Language VALUES (8, '', '', NULL, 'T8')"),
    QStringLiteral("INSERT INTO Language VALUES (9, 'Erstes|Zweites|', 'Eins|Zwei|', NULL, 'T9')"),
    QStringLiteral("INSERT INTO Language VALUES (10, 'Zehn', NULL, NULL, 'T10')"),
    QStringLiteral("INSERT INTO Language VALUES (2014, 'Sprachdaten', NULL, NULL, 'T2014')"),
    QStringLiteral("INSERT INTO Language VALUES (1025, 'Dateiname', NULL, NULL, 'T1025')"),
    QStringLiteral("INSERT INTO APPMSG VALUES (2545, 'Ordner <VAR> fehlt', 3)"),
    QStringLiteral("INSERT INTO APPMSG VALUES (22020, 'falsche Tabelle', 1)"),
    QStringLiteral("INSERT INTO APPMSG VALUES (100, '  Frage?  ', 2)"),
    QStringLiteral("INSERT INTO APPMSG VALUES (101, NULL, NULL)"),
    QStringLiteral("INSERT INTO APPMSG VALUES (102, 'a <var> b <Var1> c <VAR2> d <VAR> e', 4)"),
    QStringLiteral("INSERT INTO APPMSG VALUES (103, 'doppelt', 1)"),
    QStringLiteral("INSERT INTO APPMSG VALUES (103, 'doppelt', 1)"),
    QStringLiteral("INSERT INTO APPMSG VALUES (104, 'schlimm', 9)"),
    QStringLiteral("INSERT INTO TOOLSMSG VALUES (22020, 'Wirklich löschen?', 2)"),
    QStringLiteral("INSERT INTO TOOLSMSG VALUES (20010, 'Titel|Thema|Formulare|', 0)"),
    QStringLiteral("INSERT INTO USERHELPMSG VALUES (30001, 'Hilfetext', 4)"),
    QStringLiteral("INSERT INTO Version VALUES (7)"),
};

// Builds a new database from the statements and returns false if one of them fails; the statements
// after it are not run. The failure also shows up as a test failure with the SQL and the driver's
// error.
bool makeDb(const QString &path, const QStringList &statements)
{
    // An old file has to go first, or CREATE TABLE would fail on the tables it already holds.
    QFile::remove(path);
    bool ok = true;
    {
        // The connection and its query live in an inner block, because they must be gone before
        // removeDatabase drops the connection's name.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(path);
        ok = db.open();
        QSqlQuery q(db);
        // Saves the wait for the disk, which a throwaway file does not need. SQLite does not let
        // this setting change inside a transaction, so it comes before the transaction starts.
        q.exec(QStringLiteral("PRAGMA synchronous=OFF"));
        ok = ok && db.transaction();
        for (const QString &sql : statements) {
            if (!ok)
                break;
            ok = q.exec(sql);
            EXPECT_TRUE(ok) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        }
        q.finish();
        // commit() stands on the left so that it runs even after a failed statement and the
        // transaction is ended before the file is closed.
        ok = db.commit() && ok;
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
    return ok;
}

// Runs one statement on a database file outside the module's connection.
QList<QVariantList> queryDb(const QString &path, const QString &sql)
{
    // An unreadable file, a faulty statement and a query without rows all give an empty list.
    // Callers that must tell them apart ask for count(*), which gives one row whenever the table
    // exists.
    QList<QVariantList> rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("probe"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql))
                while (q.next()) {
                    QVariantList row;
                    for (int i = 0; i < q.record().count(); ++i)
                        row << q.value(i);
                    rows << row;
                }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("probe"));
    return rows;
}

// Gives each test its own program, Windows, database and spare folder, and puts LanguageBas into a
// closed state before and after. The INI file and the database are not created here; a test writes
// the ones it needs.
class Language : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (const char *sub : {"prog", "win", "db", "other"})
            QDir(dir.path()).mkpath(QLatin1String(sub));
        // The folder names end in a slash because file names are appended to them directly, as
        // programDb() does.
        env.programDir = dir.filePath(QStringLiteral("prog")) + QLatin1Char('/');
        env.windowsDir = dir.filePath(QStringLiteral("win")) + QLatin1Char('/');
        win::Environment::install(&env);
        shell.iniFile = dir.filePath(QStringLiteral("win/Meravo.INI"));
        // Folder 1 is the database folder, where the language database is looked for last.
        shell.folders.insert(1, dir.filePath(QStringLiteral("db")) + QLatin1Char('/'));
        util::ShellServices::install(&shell);
        // The cached INI content and the open connection outlive a single test, so both are
        // dropped here, or a test could see the settings or texts of the one before.
        win::PrivateProfile::clearCache();
        LanguageBas::CloseLanguageDB();
    }
    void TearDown() override
    {
        // Closes while the fake services are still installed. They are taken out next, because env
        // and shell are members and the installed pointers would outlive them.
        LanguageBas::CloseLanguageDB();
        util::ShellServices::install(nullptr);
        win::Environment::install(nullptr);
        win::PrivateProfile::clearCache();
    }

    QString programDb() const { return env.programDir + QStringLiteral("language.mdb"); }

    void writeIni(const QString &content)
    {
        QFile f(shell.iniFile);
        // A failed ASSERT in a helper leaves only the helper; the test that called it goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content.toUtf8());
        f.close();
        // Without this the next read could still be answered from the old content.
        win::PrivateProfile::clearCache();
    }

    // A fixture database in the program folder, loaded with the given count.
    void load(qint16 count = 20, const QStringList &extra = {}, bool closeAfterUse = false)
    {
        // Closes the connection before makeDb removes the file, so that InitLanguage opens the new
        // one.
        LanguageBas::CloseLanguageDB();
        ASSERT_TRUE(makeDb(programDb(), schema() + kBaseRows + extra));
        // count is an upper limit, not a number of rows: texts with numbers below it are loaded.
        // Tests that need text 1025 or 2014 must therefore pass more than the default 20.
        LanguageBas::InitLanguage(count, QString(), QString(), QString(), closeAfterUse);
        ASSERT_FALSE(testsupport::exitRequests().requested());
    }

    QTemporaryDir dir;
    win::FakeEnvironment env;
    util::ShellServices shell;
};

TEST_F(Language, TextEntriesGiveScreenAndPrintTexts)
{
    load();
    // Text 2 has only a print text, which serves the screen as well. Texts 3, 4 and 5 have none,
    // so it is made from the screen text, while text 6 keeps its stored KundenName. GetTextNoAccel
    // turns && into a single & and drops the marker before Speichern; GetTextPlain drops only the
    // first &, which leaves "Drucken & &Speichern".
    const struct {
        int n;
        const char *screen;
        const char *print;
        const char *noAccel;
        const char *plain;
    } cases[] = {
        {1, "Ende", "Ende", "Ende", "Ende"},
        {2, "Ende", "Ende", "Ende", "Ende"},
        {3, "&Datei", "Datei", "Datei", "Datei"},
        // The print text drops every blank and the "- "; letter case stays.
        {4, "Druck- und Seitenansicht", "DruckundSeitenansicht", "Druck- und Seitenansicht", "Druckund Seitenansicht"},
        {5, "Drucken && &Speichern", "DruckenSpeichern", "Drucken & Speichern", "Drucken & &Speichern"},
        {6, "&Name", "KundenName", "Name", "Name"},
        {8, "", "", "", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(LanguageBas::GetText(c.n), QString::fromUtf8(c.screen)) << c.n;
        EXPECT_EQ(LanguageBas::GetPrintText(c.n), QString::fromUtf8(c.print)) << c.n;
        EXPECT_EQ(LanguageBas::GetTextNoAccel(c.n), QString::fromUtf8(c.noAccel)) << c.n;
        EXPECT_EQ(LanguageBas::GetTextPlain(c.n), QString::fromUtf8(c.plain)) << c.n;
    }
    EXPECT_EQ(LanguageBas::GetTextPlus(1, QStringLiteral(":")), QStringLiteral("Ende:"));
    EXPECT_EQ(LanguageBas::GetPrintTextPlus(3, QStringLiteral("1")), QStringLiteral("Datei1"));
    // The second argument chooses between the text without its & marker and the text as stored.
    EXPECT_EQ(LanguageBas::GetTextOf(vb::Variant(3), true), QStringLiteral("Datei"));
    EXPECT_EQ(LanguageBas::GetTextOf(vb::Variant(3), false), QStringLiteral("&Datei"));
    // Only a numeric Variant is taken as a text number. The string "3" is not converted and gives
    // nothing.
    EXPECT_EQ(LanguageBas::GetTextOf(vb::Variant(QStringLiteral("3")), false), QString());
}

TEST_F(Language, TextsOutsideTheLoadedTableAreEmptyNeverThePreviousText)
{
    // Loading 5 reads the texts below 5; entry 5 exists and stays empty.
    load(5);
    // Reads a filled text first, so that a result left over from it would show up as Ende in the
    // loop below.
    EXPECT_EQ(LanguageBas::GetText(1), QStringLiteral("Ende"));
    // 5, 6, 10 and 2014 have rows but lie at or above the limit; -1 and 100000 lie outside any
    // table. All must give an empty text without an access out of range.
    for (int n : {5, 6, 10, 2014, -1, 100000})
        EXPECT_EQ(LanguageBas::GetText(n), QString()) << n;
    EXPECT_EQ(LanguageBas::GetPrintText(10), QString());
    // 0 is a valid text number, the lowest one.
    EXPECT_EQ(LanguageBas::GetText(0), QStringLiteral("Null"));
    EXPECT_EQ(LanguageBas::GetText(4), QStringLiteral("Druck- und Seitenansicht"));
}

TEST_F(Language, ConstantSwitchShowsTheConstColumn)
{
    // The switch has to be in the INI file before load(), because InitLanguage chooses the column
    // when it reads the texts.
    writeIni(QStringLiteral("[System]\nLanguageShowConst=1\n"));
    load();
    EXPECT_EQ(LanguageBas::GetLanguageColumn(1), QStringLiteral("CONST"));
    EXPECT_EQ(LanguageBas::GetText(6), QStringLiteral("T6"));
    // The constant also replaces a stored print text, here KundenName.
    EXPECT_EQ(LanguageBas::GetPrintText(6), QStringLiteral("T6"));
}

TEST_F(Language, LanguageColumnsByKind)
{
    writeIni(QStringLiteral("[System]\nLanguage=English\n"));
    // No database exists in this test. With a count of 0 no texts are loaded, and the column names
    // follow from the INI settings alone.
    LanguageBas::InitLanguage(0);
    // Kind 0 is the bare language name used by the message tables, and 1 to 3 add the suffix for
    // screen, print and help. Other kinds give an empty name.
    const struct {
        qint16 kind;
        const char *column;
    } cases[] = {{0, "English"}, {1, "EnglishSCR"}, {2, "EnglishPRN"}, {3, "EnglishHLP"}, {4, ""}, {-1, ""}};
    for (const auto &c : cases)
        EXPECT_EQ(LanguageBas::GetLanguageColumn(c.kind), QLatin1String(c.column)) << c.kind;
    writeIni(QStringLiteral("[System]\nLanguage=English\nLanguageShowConst=1\n"));
    LanguageBas::InitLanguage(0);
    EXPECT_EQ(LanguageBas::GetLanguageColumn(2), QStringLiteral("CONST"));
    // The constant switch covers screen and print texts; the help column keeps its language.
    EXPECT_EQ(LanguageBas::GetLanguageColumn(3), QStringLiteral("EnglishHLP"));
}

TEST_F(Language, MessagesComeFromTheTableOfTheirNumberRange)
{
    load();
    // 22020 also has a row in APPMSG, "falsche Tabelle", with symbol 1. Getting this text and
    // symbol 2 shows that the number's range picks the table.
    EXPECT_EQ(LanguageBas::GetMsgText(22020), QStringLiteral("Wirklich löschen?"));
    // The symbol is that of the latest GetMsgText call, so it has to be read before the next
    // message is fetched.
    EXPECT_EQ(LanguageBas::LastMessageSymbol(), 2);
    EXPECT_EQ(LanguageBas::GetMsgText(2545), QStringLiteral("Ordner <VAR> fehlt"));
    EXPECT_EQ(LanguageBas::LastMessageSymbol(), 3);
    EXPECT_EQ(LanguageBas::GetMsgText(30001), QStringLiteral("Hilfetext"));
    EXPECT_EQ(LanguageBas::LastMessageSymbol(), 4);
}

TEST_F(Language, MessageTextIsTrimmedAndNullsGiveEmptyAndZero)
{
    load();
    EXPECT_EQ(LanguageBas::GetMsgText(100), QStringLiteral("Frage?"));
    EXPECT_EQ(LanguageBas::GetMsgText(101), QString());
    // Message 101 has NULL for both text and symbol, which count as empty and 0.
    EXPECT_EQ(LanguageBas::LastMessageSymbol(), 0);
    LanguageBas::GetMsgText(104);  // a symbol outside 0..4 is no symbol
    EXPECT_EQ(LanguageBas::LastMessageSymbol(), 0);
}

TEST_F(Language, MissingMessageGivesStatusTextAndDropsThePreviousSymbol)
{
    load();
    // The numbers cover the three message tables: 12345 has no row in APPMSG, 25000 none in
    // TOOLSMSG and 39999 none in USERHELPMSG. 103 has two rows, and an ambiguous number is treated
    // like a missing one.
    for (int n : {12345, 103 /* two rows */, 25000, 39999}) {
        // Sets the symbol to 2 in each round, so that a symbol left standing by the failed lookup
        // would be noticed.
        LanguageBas::GetMsgText(22020);
        ASSERT_EQ(LanguageBas::LastMessageSymbol(), 2);
        EXPECT_EQ(LanguageBas::GetMsgText(n), QStringLiteral("MSG Status : %1").arg(n));
        EXPECT_EQ(LanguageBas::LastMessageSymbol(), 0) << n;
    }
    LanguageBas::GetMsgText(22020);
    // With no symbol the box has the plain style. The 2 of the message read just before would have
    // made it a question.
    EXPECT_EQ(LanguageBas::ShowMsg(12345, ui::OkOnly), ui::AnswerOk);
    ASSERT_EQ(testsupport::messages().shown().size(), 1);
    EXPECT_EQ(testsupport::messages().shown().first().style, ui::OkOnly);
}

TEST_F(Language, PlaceholdersAreReplacedWithoutRegardToCase)
{
    load();
    // All placeholders have to be replaced in one pass. In the last case, replacing <VAR> first
    // and then <VAR1> would turn the inserted <VAR1> into <VAR2>, and that into 2.
    const struct {
        const char *text, *text1, *text2, *expected;
    } cases[] = {
        {"X", "Y", "Z", "a X b Y c Z d X e"},
        // An empty text1 or text2 leaves its placeholder; an empty text clears <VAR>.
        {"X", "", "", "a X b <Var1> c <VAR2> d X e"},
        {"", "Y", "", "a  b Y c <VAR2> d  e"},
        // A value holding a placeholder is inserted as it stands.
        {"<VAR1>", "<VAR2>", "2", "a <VAR1> b <VAR2> c 2 d <VAR1> e"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LanguageBas::GetMsgTextVar(102, QString::fromUtf8(c.text), QString::fromUtf8(c.text1),
                                             QString::fromUtf8(c.text2)),
                  QString::fromUtf8(c.expected));
    EXPECT_EQ(LanguageBas::GetMsgTextVar(2545, QStringLiteral("/x/")), QStringLiteral("Ordner /x/ fehlt"));
}

TEST_F(Language, BoxStyleIsSymbolTimesSixteenPlusButtons)
{
    load();
    // Worked out: 22020 has symbol 2, so 2 * 16 + 4 = 36; 2545 has 3, so 48; 30001 has 4, so 64 +
    // 1 + 256 = 321. A symbol already given in the buttons is kept, and the one from the table is
    // not added to it.
    const struct {
        int n;
        int buttons;
        int style;
    } cases[] = {
        {22020, ui::YesNo, 36},                                                // question, Yes and No
        {2545, ui::OkOnly, 48},                                                // exclamation
        {30001, ui::OkCancel | ui::DefaultButton2, 64 + 1 + 256},              // information
        {22020, ui::Critical | ui::YesNo, ui::Critical | ui::YesNo},           // the caller's symbol wins
        {101, ui::YesNoCancel, ui::YesNoCancel},                               // no symbol
    };
    for (const auto &c : cases) {
        testsupport::messages().clear();
        // A box with only OK needs no queued answer and returns AnswerOk. For the others the
        // answer has to be waiting before ShowMsg is called.
        if (ui::buttonsOf(c.buttons) != ui::OkOnly)
            testsupport::messages().answerNext(ui::AnswerYes);
        const int answer = LanguageBas::ShowMsg(c.n, c.buttons);
        ASSERT_EQ(testsupport::messages().shown().size(), 1) << c.n;
        const auto &box = testsupport::messages().shown().first();
        EXPECT_EQ(box.style, c.style) << c.n;
        EXPECT_EQ(box.title, LanguageBas::ProgramTitle());
        EXPECT_EQ(answer, ui::buttonsOf(c.buttons) == ui::OkOnly ? ui::AnswerOk : ui::AnswerYes);
    }
    testsupport::messages().clear();
    LanguageBas::ShowMsgVar(2545, QStringLiteral("/daten/"), QString(), QString(), ui::OkOnly);
    ASSERT_EQ(testsupport::messages().shown().size(), 1);
    EXPECT_EQ(testsupport::messages().shown().first().text, QStringLiteral("Ordner /daten/ fehlt"));
    EXPECT_EQ(testsupport::messages().shown().first().style, 48);
}

TEST_F(Language, MissingDatabaseAtStartUpEndsTheProgramWithItsMessage)
{
    // No folder holds a database here. A count above 0 needs the texts, so the failure is final.
    LanguageBas::InitLanguage(6000);
    ASSERT_EQ(testsupport::messages().shown().size(), 1);
    const auto &box = testsupport::messages().shown().first();
    EXPECT_EQ(box.style, ui::Critical);
    // The message names the database the program looked for and both folders.
    EXPECT_TRUE(box.text.contains(dir.filePath(QStringLiteral("db/LANGUAGE.MDB")).toUpper())) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(env.programDir));
    EXPECT_TRUE(box.text.contains(shell.folders.value(1)));
    // The request to end is only recorded, which lets the test run on after it.
    EXPECT_TRUE(testsupport::exitRequests().requested());
    EXPECT_FALSE(LanguageBas::IsLanguageDBOpen());
}

TEST_F(Language, MissingDatabaseLaterKeepsLoadedTexts)
{
    load();
    // Closed first, so that the next read has to open the file again and finds it gone.
    LanguageBas::CloseLanguageDB();
    ASSERT_TRUE(QFile::remove(programDb()));
    EXPECT_EQ(LanguageBas::GetText(1), QStringLiteral("Ende"));
    // Texts were copied into memory by load(), but messages are read from the database on each
    // call, so only they fall back to the status text. No box and no exit follow, unlike at
    // start-up.
    EXPECT_EQ(LanguageBas::GetMsgText(22020), QStringLiteral("MSG Status : 22020"));
    EXPECT_EQ(LanguageBas::LastMessageSymbol(), 0);
    EXPECT_TRUE(testsupport::messages().shown().isEmpty());
    EXPECT_EQ(LanguageBas::GetMenuText(30, QStringLiteral("F"), QStringLiteral("M"), 0), QString());
    QLabel description(QStringLiteral("D")), value(QStringLiteral("V"));
    LanguageBas::ShowLanguageVersion(&description, &value);
    // Without a database the labels keep the text they had.
    EXPECT_EQ(description.text(), QStringLiteral("D"));
    EXPECT_EQ(value.text(), QStringLiteral("V"));
}

TEST_F(Language, UnknownLanguageEndsTheLoadAndGivesNoMessages)
{
    writeIni(QStringLiteral("[System]\nLanguage=English\n"));
    // The database has only German columns, so the English ones that the INI file asks for do not
    // exist.
    ASSERT_TRUE(makeDb(programDb(), schema() + kBaseRows));
    LanguageBas::InitLanguage(20);
    ASSERT_EQ(testsupport::messages().shown().size(), 1);
    EXPECT_EQ(testsupport::messages().shown().first().text,
              QStringLiteral("Please check your language input: English"));
    EXPECT_EQ(testsupport::messages().shown().first().style, ui::Critical);
    EXPECT_TRUE(testsupport::exitRequests().requested());

    // With a count of 0 nothing is loaded and no check ends the program. The message query must
    // then cope with the unknown column itself.
    LanguageBas::InitLanguage(0);
    EXPECT_EQ(LanguageBas::GetMsgText(22020), QStringLiteral("MSG Status : 22020"));
}

TEST_F(Language, LanguageNameNeverChangesAStatement)
{
    ASSERT_TRUE(makeDb(programDb(), schema() + kBaseRows));
    // The language name becomes part of a column name, and SQL cannot bind a column name as a
    // value. It may therefore be used only if the table asked really has that column; GermanSCR
    // shows that a column of the Language table does not count for a message table.
    const char *attacks[] = {
        "German FROM APPMSG; DROP TABLE APPMSG; --",
        "German, Symbol FROM TOOLSMSG UNION SELECT sql, 1 FROM sqlite_master --",
        "German\" FROM APPMSG --",
        "(SELECT German FROM TOOLSMSG WHERE RECID = 22020)",
        "GermanSCR",  // a column of another table
    };
    for (const char *attack : attacks) {
        // Clears the recorded exit request and boxes, so that the check at the end of the round
        // sees only this name's own.
        testsupport::resetServices();
        writeIni(QStringLiteral("[System]\nLanguage=%1\n").arg(QString::fromUtf8(attack)));
        LanguageBas::InitLanguage(0);
        EXPECT_EQ(LanguageBas::GetMsgText(22020), QStringLiteral("MSG Status : 22020")) << attack;
        EXPECT_EQ(LanguageBas::GetMenuText(30, QStringLiteral("F"), QStringLiteral("M"), 0), QString()) << attack;
        // Loading texts must refuse the name too. For GermanSCR the screen column would be
        // GermanSCRSCR, which does not exist.
        LanguageBas::InitLanguage(20);
        EXPECT_TRUE(testsupport::exitRequests().requested()) << attack;
        LanguageBas::CloseLanguageDB();
    }
    // kBaseRows puts eight rows into APPMSG, counting message 103 twice. All are still there, so
    // no statement dropped or changed the table.
    EXPECT_EQ(queryDb(programDb(), QStringLiteral("SELECT count(*) FROM APPMSG")).value(0).value(0).toInt(), 8);
}

TEST_F(Language, LanguageNameIsMatchedWithoutRegardToCase)
{
    writeIni(QStringLiteral("[System]\nLanguage=german\n"));
    load();
    EXPECT_EQ(LanguageBas::GetText(1), QStringLiteral("Ende"));
    EXPECT_EQ(LanguageBas::GetMsgText(22020), QStringLiteral("Wirklich löschen?"));
}

TEST_F(Language, DatabaseIsFoundInTheConfiguredOrDatabaseFolder)
{
    // No file in the program folder: the INI key names the folder.
    const QString other = dir.filePath(QStringLiteral("other/"));
    // This is the only database at this point, so finding text 1 proves that the INI key was
    // followed.
    ASSERT_TRUE(makeDb(other + QStringLiteral("language.mdb"), schema() + kBaseRows));
    writeIni(QStringLiteral("[Directory]\nLanguage=%1\n").arg(other));
    LanguageBas::InitLanguage(20);
    EXPECT_FALSE(testsupport::exitRequests().requested());
    EXPECT_EQ(LanguageBas::GetLanguageDBPath(), other + QStringLiteral("language.mdb"));
    EXPECT_EQ(LanguageBas::GetText(1), QStringLiteral("Ende"));

    // Without the key: the database folder, the file name found without regard to case.
    LanguageBas::CloseLanguageDB();
    // Clears the key, although the file in the other folder stays. The search must now pass it by
    // and reach the database folder.
    writeIni(QString());
    ASSERT_TRUE(makeDb(shell.folders.value(1) + QStringLiteral("LANGUAGE.MDB"), schema() + kBaseRows));
    LanguageBas::InitLanguage(20);
    EXPECT_FALSE(testsupport::exitRequests().requested());
    EXPECT_EQ(LanguageBas::GetMsgText(2545), QStringLiteral("Ordner <VAR> fehlt"));

    // A file in the program folder wins.
    LanguageBas::CloseLanguageDB();
    // This database differs in text 1, Programm instead of Ende, which shows the file that was
    // read. The one in the database folder is still there and must lose.
    ASSERT_TRUE(makeDb(programDb(), schema() + QStringList{QStringLiteral(
                                                   "INSERT INTO Language VALUES (1, 'Programm', NULL, NULL, 'T1')")}));
    LanguageBas::InitLanguage(20);
    EXPECT_EQ(LanguageBas::GetText(1), QStringLiteral("Programm"));
}

TEST_F(Language, CloseAfterUseClosesAfterEveryRead)
{
    load(20, {}, true);
    EXPECT_FALSE(LanguageBas::IsLanguageDBOpen());
    // The message is still found, because the read opens the database itself and closes it again.
    EXPECT_EQ(LanguageBas::GetMsgText(22020), QStringLiteral("Wirklich löschen?"));
    EXPECT_FALSE(LanguageBas::IsLanguageDBOpen());

    load(20, {}, false);
    EXPECT_TRUE(LanguageBas::IsLanguageDBOpen());
    LanguageBas::GetMsgText(22020);
    EXPECT_TRUE(LanguageBas::IsLanguageDBOpen());
}

TEST_F(Language, DamagedDatabaseReportsItsErrorOnlyWhenAsked)
{
    QFile f(programDb());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file exists but has no SQLite header. That is a different case from a missing file: it
    // is found, and the error comes from reading it.
    f.write(QByteArray(4096, 'x'));
    f.close();
    LanguageBas::InitLanguage(0);
    // The second argument decides whether a failure is shown; the result is false either way.
    EXPECT_FALSE(LanguageBas::OpenLanguageDB(true, false));
    EXPECT_TRUE(testsupport::messages().shown().isEmpty());
    EXPECT_FALSE(LanguageBas::OpenLanguageDB(true, true));
    ASSERT_EQ(testsupport::messages().shown().size(), 1);
    EXPECT_TRUE(testsupport::messages().shown().first().text.startsWith(QStringLiteral("Error=")));
    EXPECT_EQ(testsupport::messages().shown().first().style, ui::Exclamation);

    // Drops the box counted above, so that the two expected below come from this start alone.
    testsupport::resetServices();
    LanguageBas::InitLanguage(20);  // the open error, then the start-up message
    EXPECT_EQ(testsupport::messages().shown().size(), 2);
    EXPECT_TRUE(testsupport::exitRequests().requested());
}

TEST_F(Language, ListsTakeItemsByNumber)
{
    load();
    // Items count from 1, so 0 and numbers past the end give an empty text, as does the gap in
    // A||C. A bar at the end closes the last item and does not start another. A number in the
    // Variant names a text: 7 is A|B|C, and 9 has its own print list Eins|Zwei|.
    const struct {
        vb::Variant list;
        int n;
        bool print;
        const char *item;
    } cases[] = {
        {vb::Variant("A|B|C"), 3, false, "C"},
        {vb::Variant("A|B|C"), 4, false, ""},
        {vb::Variant("A|B|C|"), 1, false, "A"},
        {vb::Variant("A||C"), 2, false, ""},
        {vb::Variant("A|B|C"), 0, false, ""},
        {vb::Variant(7), 2, false, "B"},
        {vb::Variant(9), 2, false, "Zweites"},
        // A list text ending in "|" keeps its print text apart.
        {vb::Variant(9), 2, true, "Zwei"},
        {vb::Variant(9), 1, true, "Eins"},
        {vb::Variant("Eins|Zwei"), 2, true, "Zwei"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LanguageBas::GetListItem(c.list, c.n, c.print), QString::fromUtf8(c.item))
            << c.list.toString().toStdString() << " " << c.n;

    // Builds a list of sixty items, each holding its own number, to reach the limit.
    QStringList sixty;
    for (int i = 1; i <= 60; ++i)
        sixty << QString::number(i);
    const QString longList = sixty.join(QLatin1Char('|'));
    EXPECT_EQ(LanguageBas::GetListItem(longList, 50), QStringLiteral("50"));
    // Only the first 50 items can be read. Item 51 is in the list and is still not returned.
    EXPECT_EQ(LanguageBas::GetListItem(longList, 51), QString());
    EXPECT_EQ(LanguageBas::GetPlainListItem(vb::Variant(3), 1), QStringLiteral("Datei"));
    // Bit 0 stands for item 1. The value 0b1010 has bits 1 and 3 set, which picks items 2 and 4, B
    // and D, each followed by a line break.
    EXPECT_EQ(LanguageBas::GetFlaggedItems(vb::Variant("A|B|C|D"), 0b1010), QStringLiteral("B\r\nD\r\n"));
    // Flagged items come from the print text: text 9 gives Eins and Zwei, not Erstes and Zweites.
    EXPECT_EQ(LanguageBas::GetFlaggedItems(vb::Variant(9), 0b11), QStringLiteral("Eins\r\nZwei\r\n"));
}

TEST_F(Language, FillListFromTextFillsListAndComboBoxes)
{
    load();
    QListWidget list;
    QComboBox combo;
    // An entry from before, which the fill has to remove.
    list.addItem(QStringLiteral("alt"));
    // The empty entry at the top counts towards the limit of 3, so only A and B of the four items
    // follow it.
    LanguageBas::FillListFromText(&list, vb::Variant("A|B|C|D"), 3, true, true);
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.item(0)->text(), QString());
    EXPECT_EQ(list.item(2)->text(), QStringLiteral("B"));
    EXPECT_EQ(list.currentRow(), 0);

    // A limit of 0 means no limit: all three items of text 7 go in.
    LanguageBas::FillListFromText(&combo, vb::Variant(7), 0, false, false);
    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.itemText(2), QStringLiteral("C"));

    // Filling the same box again replaces the three old entries and selects the first new one.
    LanguageBas::FillListFromText(&combo, vb::Variant("X|Y"), 0, false, true);
    EXPECT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.currentIndex(), 0);
}

TEST_F(Language, CellComboListIsTabSeparated)
{
    load();
    // A bar at the end of the source becomes a tab at the end of the result, and a cut after max
    // items leaves that tab too: A|B|C| with 2 gives A, tab, B, tab. A max above the number of
    // items changes nothing. An item to remove is taken out wherever it stands after the first
    // place, so B|B| keeps its first B.
    const struct {
        vb::Variant list;
        const char *remove;
        qint16 max;
        const char *expected;
    } cases[] = {
        {vb::Variant("A|B|C|"), "", 2, "A\tB\t"},
        {vb::Variant("A|B|C"), "", 5, "A\tB\tC"},
        {vb::Variant("A|B|C|"), "B", 0, "A\tC\t"},
        {vb::Variant("A|B|C|"), "A", 0, "A\tB\tC\t"},  // the first item has no tab in front
        {vb::Variant("A|BC|B|"), "B", 0, "A\tBC\t"},    // whole items only
        {vb::Variant("A|B|B|C"), "B", 0, "A\tC"},
        {vb::Variant("A|CB|B"), "B", 0, "A\tCB"},
        {vb::Variant("B|B|"), "B", 0, "B\t"},
        {vb::Variant(7), "", 0, "A\tB\tC"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LanguageBas::CellComboListText(c.list, QString::fromUtf8(c.remove), c.max),
                  QString::fromUtf8(c.expected))
            << c.list.toString().toStdString() << " - " << c.remove;
}

TEST_F(Language, MenusAreTranslatedFromTheMenuTable)
{
    // The store of global values is set up before the product number goes in. TranslateMenus takes
    // only the MENUTABLE rows of that product, here 30.
    VBTools::InitGlobalValues(400);
    VBTools::SetGlobalValue(VBTools::GVProduktID, vb::Variant(30));
    load(20, {QStringLiteral("INSERT INTO MENUTABLE VALUES (30, 'EDITRTF', 'MNUDATEI', 0, 'Datei')"),
              QStringLiteral("INSERT INTO MENUTABLE VALUES (30, 'EDITRTF', 'MNUDATEI', 1, 'Öffnen')"),
              QStringLiteral("INSERT INTO MENUTABLE VALUES (30, 'EDITRTF', 'MENUTOP', 0, 'Oben')"),
              QStringLiteral("INSERT INTO MENUTABLE VALUES (30, 'EDITRTF', 'MNUHIDDEN', 0, 'Versteckt')"),
              QStringLiteral("INSERT INTO MENUTABLE VALUES (3, 'EDITRTF', 'MNUOTHER', 0, 'Anderes Produkt')"),
              QStringLiteral("INSERT INTO MENUTABLE VALUES (30, 'EDITRTF', 'MNUNULL', 0, NULL)")});
    QWidget form;
    // The form's object name is the CARDNAME to look for. It differs in case from the stored
    // EDITRTF and must still match.
    form.setObjectName(QStringLiteral("EditRTF"));
    auto add = [&](const char *name, int index, const char *caption) {
        // The actions belong to the form, so TranslateMenus can find them from there and they are
        // deleted with it.
        auto *action = new QAction(QString::fromUtf8(caption), &form);
        action->setObjectName(QString::fromUtf8(name));
        // Several entries may share a name, like the two mnuDatei actions; the index property
        // tells them apart.
        action->setProperty("index", index);
        return action;
    };
    QAction *file = add("mnuDatei", 0, "alt0");
    QAction *open = add("mnuDatei", 1, "alt1");
    QAction *top = add("MenuTop", 0, "alt2");
    QAction *hidden = add("mnuHidden", 0, "alt3");
    // A hidden entry keeps its caption although the table has a row for it.
    hidden->setVisible(false);
    // The row for this name belongs to product 3, so the caption stays.
    QAction *other = add("mnuOther", 0, "alt4");
    // A NULL caption in the table must not blank the entry.
    QAction *null = add("mnuNull", 0, "alt5");
    auto *menu = new QMenu(QStringLiteral("alt6"), &form);
    // A menu without an index property is looked up with index 0, which gives Datei.
    menu->setObjectName(QStringLiteral("mnuDatei"));
    LanguageBas::TranslateMenus(&form);
    EXPECT_EQ(menu->title(), QStringLiteral("Datei"));
    EXPECT_EQ(file->text(), QStringLiteral("Datei"));
    EXPECT_EQ(open->text(), QStringLiteral("Öffnen"));
    // This entry's caption gets three blanks appended to the Oben of the table.
    EXPECT_EQ(top->text(), QStringLiteral("Oben   "));
    EXPECT_EQ(hidden->text(), QStringLiteral("alt3"));
    EXPECT_EQ(other->text(), QStringLiteral("alt4"));
    EXPECT_EQ(null->text(), QStringLiteral("alt5"));
    // Names from the form go in as values, never as statement text.
    EXPECT_EQ(LanguageBas::GetMenuText(30, QStringLiteral("x' OR '1'='1"), QStringLiteral("x' OR '1'='1"), 0),
              QString());
    // The names match in any case, and the last argument is appended to the text found.
    EXPECT_EQ(LanguageBas::GetMenuText(30, QStringLiteral("editrtf"), QStringLiteral("mnudatei"), 1,
                                       QStringLiteral("!")),
              QStringLiteral("Öffnen!"));
    // The product number is global and would carry over into later tests.
    VBTools::SetGlobalValue(VBTools::GVProduktID, vb::Variant());
}

TEST_F(Language, VersionLinesGoIntoTheInformationLabels)
{
    // Texts 1025 and 2014 supply two of the lines, so the limit must lie above them; with 20 they
    // would be empty.
    load(3000);
    QLabel description(QStringLiteral("D")), value(QStringLiteral("V"));
    LanguageBas::ShowLanguageVersion(&description, &value);
    // The lines are added behind the text the label already has, so the D stays in front.
    EXPECT_EQ(description.text(), QStringLiteral("D\nSprachdaten \nVersion\nDateiname \n"));
    // The path of the database is shown in capitals.
    EXPECT_EQ(value.text(), QStringLiteral("V\n\n\n7\n") + programDb().toUpper());

    // Two version rows give no version; with close-after-use the file name is left out.
    load(3000, {QStringLiteral("INSERT INTO Version VALUES (8)")}, true);
    description.setText(QString());
    value.setText(QString());
    LanguageBas::ShowLanguageVersion(&description, &value);
    // Only the line breaks remain: the version is left out because two rows make it ambiguous, and
    // the path because the database is closed again after each read.
    EXPECT_EQ(value.text(), QStringLiteral("\n\n\n\n"));
}

TEST_F(Language, VersionTableMissingShowsNV)
{
    // The first five tables do not include Version. A missing table shows NV, unlike a table with
    // two rows, which leaves the line empty.
    ASSERT_TRUE(makeDb(programDb(), schema().mid(0, 5)));
    LanguageBas::InitLanguage(0);
    QLabel description, value;
    LanguageBas::ShowLanguageVersion(&description, &value);
    EXPECT_TRUE(value.text().startsWith(QStringLiteral("\n\n\nNV\n")));
}

TEST_F(Language, PrintFieldsAreRecordedOnlyInDeveloperMode)
{
    load();
    // The identifier belongs to shared program defaults, so it is put back at the end of the test.
    const qint32 savedId = GLOBAL::ProjektDefaults().AppIdentifier;
    GLOBAL::ProjektDefaults().AppIdentifier = 7;
    LanguageBas::LogPrintField(12, QStringLiteral(" Bezeichnung "), QStringLiteral("Text"));
    // Outside developer mode the call leaves the table empty.
    EXPECT_TRUE(queryDb(programDb(), QStringLiteral("SELECT * FROM PRNFIELDS")).isEmpty());

    shell.developer = true;
    // The three calls lead to a single row. The field name is trimmed, so " Bezeichnung " and
    // "Bezeichnung" are one field; the type is overwritten, from Text to Memo; the class numbers
    // 12, 5 and 12 are collected once each with three digits, which gives 012|005|.
    LanguageBas::LogPrintField(12, QStringLiteral(" Bezeichnung "), QStringLiteral("Text"));
    LanguageBas::LogPrintField(5, QStringLiteral("Bezeichnung"), QStringLiteral("Memo"));
    LanguageBas::LogPrintField(12, QStringLiteral("Bezeichnung"), QStringLiteral("Memo"));
    const auto rows = queryDb(programDb(), QStringLiteral("SELECT FIELD, TYP, CLASSES, APPLICATION, FIRSTUPDATE, "
                                                          "LASTUPDATE FROM PRNFIELDS"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][0].toString(), QStringLiteral("Bezeichnung"));
    EXPECT_EQ(rows[0][1].toString(), QStringLiteral("Memo"));
    EXPECT_EQ(rows[0][2].toString(), QStringLiteral("012|005|"));
    // The application number 7 is stored in the same three-digit form, once for all calls.
    EXPECT_EQ(rows[0][3].toString(), QStringLiteral("007|"));
    EXPECT_FALSE(rows[0][4].toString().isEmpty());
    // Reads still work on the connection that the record reopened for writing.
    EXPECT_EQ(LanguageBas::GetMsgText(22020), QStringLiteral("Wirklich löschen?"));
    GLOBAL::ProjektDefaults().AppIdentifier = savedId;
}

TEST_F(Language, FurtherTablesAreReadWithBoundValues)
{
    load(20, {QStringLiteral("INSERT INTO STDTEXTE VALUES ('A', 5, 'kurz', 'lang')"),
              QStringLiteral("INSERT INTO RKIPLZ2LKZ VALUES (12345, 77)"),
              QStringLiteral("INSERT INTO LKZ VALUES (77, 'Kreis Nord')"),
              QStringLiteral("INSERT INTO ISO3166 VALUES ('DE', 'DEU', 'Deutschland', 0)"),
              QStringLiteral("INSERT INTO ISO3166 VALUES ('XX', 'XXX', 'Ungültig', 1)"),
              QStringLiteral("INSERT INTO EXPORTFELDER VALUES (3, 'Code', 15, 'BA_CODE', 0)"),
              QStringLiteral("INSERT INTO USERACTIVITY VALUES (7, 'Login', 'Anmeldung', 'Login', 'Aanmelding')"),
              QStringLiteral("INSERT INTO VARIABLEN VALUES ('K', 'Klinik', 'MV_KLINIK', 'KL_BEZEICH', 'KL_RECID', 0)"),
              QStringLiteral("INSERT INTO KOMSRVSITE VALUES ('index.htm', '<html/>')"),
              QStringLiteral("INSERT INTO Language VALUES (11, 'Elf', 'ELF', NULL, 'T11')")});
    EXPECT_EQ(LanguageBas::GetStdText(5, QStringLiteral("A")), QStringLiteral("kurz"));
    EXPECT_EQ(LanguageBas::GetStdTextMemo(5, QStringLiteral("A")), QStringLiteral("lang"));
    // The type is passed as a value, so the quote and the OR are only characters that match no
    // row.
    EXPECT_EQ(LanguageBas::GetStdText(5, QStringLiteral("' OR 1=1 --")), QString());
    EXPECT_EQ(LanguageBas::GetDistrict(QStringLiteral("12345")), 77);
    // A postal code that is not a whole number gives 0 and is not cut down to its leading digits.
    EXPECT_EQ(LanguageBas::GetDistrict(QStringLiteral("12345 OR 1=1")), 0);
    // The result joins number and name with a bar. Blanks around the postal code are dropped, and
    // the name comes from LKZ through the number 77.
    EXPECT_EQ(LanguageBas::GetDistrictName(QStringLiteral(" 12345 ")), QStringLiteral("77|Kreis Nord"));
    EXPECT_EQ(LanguageBas::GetDistrictName(QStringLiteral("99999")), QString());
    // Two countries were inserted, and the one marked invalid is left out.
    ASSERT_EQ(LanguageBas::LoadCountries().size(), 1);
    EXPECT_EQ(LanguageBas::LoadCountries().first().iso3, QStringLiteral("DEU"));
    EXPECT_EQ(LanguageBas::GetExportField(3).field, QStringLiteral("BA_CODE"));
    // An id of -1 marks a field that was not found.
    EXPECT_EQ(LanguageBas::GetExportField(4).id, -1);
    ASSERT_EQ(LanguageBas::LoadUserActivities().size(), 1);
    EXPECT_EQ(LanguageBas::LoadUserActivities().first().dutch, QStringLiteral("Aanmelding"));
    ASSERT_EQ(LanguageBas::LoadVariables().size(), 1);
    EXPECT_EQ(LanguageBas::LoadVariables().first().keyField, QStringLiteral("KL_RECID"));

    // Starts at a value that neither outcome gives, so the 0 for a found file must come from the
    // call. A file that is not there sets 1.
    int status = -1;
    EXPECT_EQ(LanguageBas::GetSiteFile(QStringLiteral("index.htm"), status), QStringLiteral("<html/>"));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(LanguageBas::GetSiteFile(QStringLiteral("nix.htm"), status), QString());
    EXPECT_EQ(status, 1);

    // Opens the two texts from 10 on and returns how many were found.
    EXPECT_EQ(LanguageBas::OpenTextRange(10, 2), 2);
    EXPECT_EQ(LanguageBas::ReadTextRange(11, 2), QStringLiteral("ELF"));
    EXPECT_EQ(LanguageBas::ReadTextRange(10, 7), QString());  // column 2 of text 10: none
    // Number 0 moves on from the text read last: after 10 comes 11, and after 11 there is nothing
    // more. A number of its own jumps back, as the read of text 10 below does.
    EXPECT_EQ(LanguageBas::ReadTextRange(0, 1), QStringLiteral("Elf"));
    EXPECT_EQ(LanguageBas::ReadTextRange(0, 1), QString());
    // A column below the range reads the screen text.
    EXPECT_EQ(LanguageBas::ReadTextRange(10, -3), QStringLiteral("Zehn"));

    EXPECT_EQ(LanguageBas::GetHelpText(QStringLiteral("SELECT * FROM Language WHERE RECID = 6")),
              QStringLiteral("Hilfe zum Namen"));
    // Only a query may be run here. The DELETE gives an empty text and must leave the rows alone.
    EXPECT_EQ(LanguageBas::GetHelpText(QStringLiteral("DELETE FROM Language")), QString());
    // 13 texts from kBaseRows and the one added above make 14.
    EXPECT_EQ(queryDb(programDb(), QStringLiteral("SELECT count(*) FROM Language")).value(0).value(0).toInt(), 14);
}

TEST_F(Language, UserHelpTextIsWrittenAsABoundValue)
{
    load();
    // Changes the row that kBaseRows holds. The quote and the statement behind it must come back
    // as plain text further down.
    EXPECT_TRUE(LanguageBas::SetUserHelpText(30001, QStringLiteral("neu'; DROP TABLE APPMSG; --")));
    // 30002 has no row yet, so this call adds one.
    EXPECT_TRUE(LanguageBas::SetUserHelpText(30002, QStringLiteral("zweiter")));
    // 2545 lies outside the range of the help messages and is refused; its text is checked for
    // change at the end.
    EXPECT_FALSE(LanguageBas::SetUserHelpText(2545, QStringLiteral("keine Hilfe")));
    EXPECT_EQ(LanguageBas::GetMsgText(30001), QStringLiteral("neu'; DROP TABLE APPMSG; --"));
    EXPECT_EQ(LanguageBas::GetMsgText(30002), QStringLiteral("zweiter"));
    EXPECT_EQ(LanguageBas::GetMsgText(2545), QStringLiteral("Ordner <VAR> fehlt"));
}

// ---- The generated database and its generator ----

TEST(LanguageDatabase, GeneratedDatabaseLoadsAndCarriesSymbols)
{
    // Runs without the Language fixture, so the test installs its own environment and has to
    // remove it again at the end.
    QTemporaryDir dir;
    win::FakeEnvironment env;
    env.programDir = dir.path() + QLatin1Char('/');
    env.windowsDir = env.programDir;
    win::Environment::install(&env);
    // Works on a copy in the temporary program folder, where LanguageBas looks first, and leaves
    // the built file alone.
    ASSERT_TRUE(QFile::copy(QStringLiteral(MERAVO_LANGUAGE_DB), dir.filePath(QStringLiteral("language.mdb"))));
    LanguageBas::InitLanguage(6000);
    EXPECT_FALSE(testsupport::exitRequests().requested());
    EXPECT_FALSE(LanguageBas::GetText(1).isEmpty());
    // A print text holds no blanks, as the LanguageBas rules for derived print texts demand.
    EXPECT_EQ(LanguageBas::GetPrintText(55).indexOf(QLatin1Char(' ')), -1);
    const struct {
        int n;
        int symbol;
        int placeholders;  // highest placeholder: 0 none, 1 <VAR>, 2 <VAR1>, 3 <VAR2>
    } cases[] = {
        {22020, 2, 0}, {710, 2, 0}, {6880, 2, 0}, {20011, 2, 1}, {22160, 2, 1}, {2573, 2, 2}, {2389, 1, 0},
        {2545, 3, 1},  {22002, 3, 1}, {2362, 3, 2}, {26005, 3, 3}, {540, 4, 0},  {30001, 4, 0},
    };
    for (const auto &c : cases) {
        const QString text = LanguageBas::GetMsgText(c.n);
        EXPECT_FALSE(text.startsWith(QStringLiteral("MSG Status"))) << c.n;
        EXPECT_EQ(LanguageBas::LastMessageSymbol(), c.symbol) << c.n;
        // The levels build on each other: a message with 2 must hold <VAR> and <VAR1> but not
        // <VAR2>. Both directions are checked, so a placeholder too many fails as well.
        EXPECT_EQ(text.contains(QStringLiteral("<VAR>")), c.placeholders >= 1) << c.n;
        EXPECT_EQ(text.contains(QStringLiteral("<VAR1>")), c.placeholders >= 2) << c.n;
        EXPECT_EQ(text.contains(QStringLiteral("<VAR2>")), c.placeholders >= 3) << c.n;
    }
    // List texts hold the items their readers take.
    EXPECT_FALSE(LanguageBas::GetListItem(LanguageBas::GetMsgText(20010), 11).isEmpty());
    EXPECT_FALSE(LanguageBas::GetListItem(LanguageBas::GetMsgText(22670), 3).isEmpty());
    QLabel description, value;
    LanguageBas::ShowLanguageVersion(&description, &value);
    // The version stands on the line before the database's path, which may
    // hold any letters.
    const QStringList lines = value.text().split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 2);
    bool number = false;
    // The value itself is not compared, since it changes with the sources; only number matters,
    // which tells whether the line was a whole number.
    lines.at(lines.size() - 2).toInt(&number);
    EXPECT_TRUE(number) << value.text().toStdString();
    // The connection is closed before dir deletes the file, and the environment is taken out
    // before env goes out of scope.
    LanguageBas::CloseLanguageDB();
    win::Environment::install(nullptr);
}

// Runs the generator as a separate process. All runs of one test write to the same output file,
// which lets a test check what a refused run leaves behind.
class Generator : public ::testing::Test {
protected:
    // Runs the generator on one source text; returns its exit code.
    int run(const QString &source, QString *errors = nullptr)
    {
        const QString src = dir.filePath(QStringLiteral("src.tsv"));
        QFile f(src);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(source.toUtf8());
        // Closing writes out the buffered text before the tool opens the file.
        f.close();
        QProcess p;
        // The output path comes first, then the source.
        p.start(QStringLiteral(MERAVO_LANGUAGE_TOOL), {out(), src});
        // Waits at most 30 seconds, so that a hanging tool fails the test instead of blocking it.
        EXPECT_TRUE(p.waitForFinished(30000));
        if (errors)
            *errors = QString::fromUtf8(p.readAllStandardError());
        return p.exitCode();
    }
    QString out() const { return dir.filePath(QStringLiteral("language.mdb")); }
    QTemporaryDir dir;
};

// A source must hold exactly one Version row, so each run starts with this one. Its columns are
// table, number, text, symbol and note, separated by tabs.
const QString kVersionRow = QStringLiteral("Version\t3\t\t\tversion\n");

TEST_F(Generator, WritesTextsMessagesAndSplitsPrintTexts)
{
    // A double bar separates screen text from print text. In the source the characters \n stand
    // for a line break and a doubled backslash for a single one; they are doubled once more here
    // for C++.
    ASSERT_EQ(run(kVersionRow + QStringLiteral("# comment\n\n"
                                               "Language\t1\t&Datei||Dateiname\t\tmenu\n"
                                               "Language\t2\t||Nur Druck\t\tprint\n"
                                               "APPMSG\t5\tZeile 1\\nZeile <VAR>\\\\\t3\tbox\n"
                                               "TOOLSMSG\t20001\tWerkzeug\t2\tbox\n"
                                               "USERHELPMSG\t30005\tHilfe\t4\thelp\n")),
              0);
    const auto texts = queryDb(out(), QStringLiteral("SELECT RECID, GermanSCR, GermanPRN, CONST FROM Language ORDER "
                                                     "BY RECID"));
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0][1].toString(), QStringLiteral("&Datei"));
    EXPECT_EQ(texts[0][2].toString(), QStringLiteral("Dateiname"));
    // Nothing before the double bar means no screen text at all: the column is NULL, not an empty
    // string.
    EXPECT_TRUE(texts[1][1].isNull());
    EXPECT_EQ(texts[1][2].toString(), QStringLiteral("Nur Druck"));
    const auto msg = queryDb(out(), QStringLiteral("SELECT German, Symbol FROM APPMSG WHERE RECID = 5"));
    ASSERT_EQ(msg.size(), 1);
    EXPECT_EQ(msg[0][0].toString(), QStringLiteral("Zeile 1\nZeile <VAR>\\"));
    EXPECT_EQ(msg[0][1].toInt(), 3);
    EXPECT_EQ(queryDb(out(), QStringLiteral("SELECT Symbol FROM TOOLSMSG WHERE RECID = 20001")).value(0).value(0),
              QVariant(2));
    EXPECT_EQ(queryDb(out(), QStringLiteral("SELECT Version FROM Version")).value(0).value(0).toInt(), 3);
    // count(*) gives one row even for an empty table and none if the table is missing, so a size
    // of 1 shows that the generator created it.
    for (const char *table : {"MENUTABLE", "PRNFIELDS", "STDTEXTE", "KOMSRVSITE"})
        EXPECT_EQ(queryDb(out(), QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))).size(), 1)
            << table;
}

TEST_F(Generator, RefusesFaultySourcesAndKeepsTheOldFile)
{
    // Makes a good output file first, which the refused runs below must not damage.
    ASSERT_EQ(run(kVersionRow + QStringLiteral("APPMSG\t5\tgut\t3\tbox\n")), 0);
    // Each line is added to a source that is otherwise correct, so the error can come only from
    // it. The cases cover number ranges, symbols, placeholders such as <var > with a stray blank,
    // the note, the column count and doubled numbers.
    const struct {
        const char *line;
        const char *why;
    } cases[] = {
        {"APPMSG\t20001\tText\t3\tbox\n", "does not belong"},
        {"TOOLSMSG\t100\tText\t3\tbox\n", "does not belong"},
        {"USERHELPMSG\t29999\tText\t3\tbox\n", "does not belong"},
        {"APPMSG\t6\tText\t5\tbox\n", "symbol"},
        {"APPMSG\t6\tText\t\tbox\n", "symbol"},
        {"Language\t6\tText\t2\tbox\n", "only messages"},
        {"APPMSG\t6\tText <VAR3>\t3\tbox\n", "placeholder"},
        {"APPMSG\t6\tText <var >\t3\tbox\n", "placeholder"},
        {"APPMSG\t6\tText\t3\t \n", "note"},
        {"APPMSG\t6\tText\t3\n", "5 TAB-separated"},
        {"APPMSG\tx6\tText\t3\tbox\n", "whole number"},
        {"FOO\t6\tText\t3\tbox\n", "does not belong"},
        {"APPMSG\t5\tnochmal\t3\tbox\n", "already defined"},
        {"TOOLSMSG\t22020\ta\t2\tbox\nTOOLSMSG\t22020\tb\t2\tbox\n", "already defined"},
        {"Version\t4\t\t\tsecond version\n", "exactly one Version"},
    };
    for (const auto &c : cases) {
        QString errors;
        EXPECT_EQ(run(kVersionRow + QStringLiteral("APPMSG\t5\tgut\t3\tbox\n") + QString::fromUtf8(c.line), &errors),
                  1)
            << c.line;
        EXPECT_TRUE(errors.contains(QString::fromUtf8(c.why))) << c.line << " -> " << errors.toStdString();
        // An error names the source file, except the one about the Version row, which concerns the
        // sources as a whole.
        EXPECT_TRUE(errors.contains(QStringLiteral("src.tsv")) || QString::fromUtf8(c.why).startsWith("exactly"))
            << errors.toStdString();
    }
    // After all the refused runs the output can still be opened and still holds message 5.
    EXPECT_EQ(queryDb(out(), QStringLiteral("SELECT German FROM APPMSG WHERE RECID = 5")).value(0).value(0).toString(),
              QStringLiteral("gut"));
}

}  // namespace

// The list is given as text, so no database is needed and the test does without the fixture.
TEST(LanguageCombo, SetCellComboListMakesAComboCellWithTheCutList)
{
    grid::SpreadGrid grid;
    grid.setMaxCols(3);
    grid.setMaxRows(3);
    // Column 2 comes before row 1, and the last argument cuts the list to two items.
    LanguageBas::SetCellComboList(&grid, 2, 1, vb::Variant("A|B|C|"), QString(), 2);
    // The grid's type properties speak for the cell chosen by setCol and setRow, so both are set
    // before reading.
    grid.setCol(2);
    grid.setRow(1);
    EXPECT_EQ(grid.CellType(), int(grid::CellTypeComboBox));
    EXPECT_EQ(grid.TypeComboBoxCount(), 2);
    // CellComboListText leaves a tab at the end of a list cut like this, but the cell's list has
    // none and counts two entries, not three.
    EXPECT_EQ(grid.TypeComboBoxList(), QString("A\tB"));
}
