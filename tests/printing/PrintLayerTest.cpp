// The print layer's rules, seen through an engine that records what it is
// handed: the error rule, the type rules of definitions, start-up limits and
// options, the imprint's page kind, the export target, the copies check, the
// progress box, the external preview, the partner conversion, record-bound
// items and the engine-start notice.

#include "tests/printing/PrintFixture.h"

#include "data/DBTOOLSRegistry.h"
#include "platform/ui/DocumentOpener.h"
#include "platform/vb/Dates.h"
#include "printing/LLMessageFrm.h"
#include "printing/PrintServices.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/GroupFolder.h"
#include "util/VBToolsDates.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <sys/stat.h>

namespace {

// Each override either records its call and passes it on to report::Engine, so that jobs, options
// and definitions go on working as usual, or records it and answers 0 itself, so that no viewer,
// printer or designer is reached. The record lists only grow; a test that counts entries has to
// clear the list first.
class RecordingEngine : public report::Engine {
public:
    // What arrived at the engine, after the print layer has applied its type rules. The type can
    // therefore differ from the one a test asked for: a date arrives as text.
    struct Definition {
        QString name;
        QString content;
        qint32 type = 0;
        // True if the entry came through defineField, false if it came through defineVariable.
        bool field = false;
    };
    QList<Definition> definitions;
    // Pairs of option and value in the order they were set; the job number is not kept.
    QList<QPair<qint32, qint32>> options;
    // Read and written only while scriptPrintOptions is true; otherwise the base engine answers
    // for print options.
    QHash<qint32, qint32> printOptions;
    bool scriptPrintOptions = false;
    // A negative value is returned from jobOpen without opening a job, which makes the engine
    // start fail; 0 and above leave the opening to the base class.
    qint32 openAnswer = 0;
    QString printer = QStringLiteral("P");
    QString port = QStringLiteral("Q");
    QList<QPair<QString, qint32>> boxTexts;
    QStringList previews;
    QStringList storagePrints;
    QStringList designed;

    qint32 jobOpen(qint32 language) override { return openAnswer < 0 ? openAnswer : Engine::jobOpen(language); }
    qint32 setOption(qint32 job, qint32 option, qint32 value) override
    {
        // Recorded before the base class sees it, so a value that the base refuses is in the list
        // as well.
        options.append({option, value});
        return Engine::setOption(job, option, value);
    }
    qint32 defineVariable(qint32 job, const QString &name, const QString &content, qint32 type) override
    {
        definitions.append({name, content, type, false});
        return Engine::defineVariable(job, name, content, type);
    }
    qint32 defineField(qint32 job, const QString &name, const QString &content, qint32 type) override
    {
        definitions.append({name, content, type, true});
        return Engine::defineField(job, name, content, type);
    }
    qint32 printGetOption(qint32 job, qint32 option) override
    {
        // An option the test has not put into the table reads as 0, the value QHash gives for a
        // missing key.
        return scriptPrintOptions ? printOptions.value(option) : Engine::printGetOption(job, option);
    }
    qint32 printSetOption(qint32 job, qint32 option, qint32 value) override
    {
        if (!scriptPrintOptions)
            return Engine::printSetOption(job, option, value);
        printOptions[option] = value;
        return 0;
    }
    qint32 printerInfo(qint32, QString &p, QString &q) override
    {
        // The names go back exactly as the test set them, with blanks or characters after a NUL,
        // so that any tidying up seen in a result was done by the print layer.
        p = printer;
        q = port;
        return 0;
    }
    qint32 setBoxText(qint32, const QString &text, qint32 percent) override
    {
        boxTexts.append({text, percent});
        return 0;
    }
    qint32 previewDisplay(qint32, const QString &name, const QString &folder, QWidget *) override
    {
        // Folder and name are joined with nothing between them, so the entry is a full path only
        // when the folder arrives with its closing separator.
        previews << folder + name;
        return 0;
    }
    // Every storage file counts as one page, whether it exists or not.
    qint32 storagePageCount(const QString &) override { return 1; }
    qint32 storagePrint(const QString &source, QWidget *) override
    {
        storagePrints << source;
        return 0;
    }
    qint32 defineLayout(qint32, QWidget *, const QString &, qint32, const QString &path) override
    {
        designed << path;
        return 0;
    }

    // Contents handed over for `name`, last definition first.
    const Definition *last(const QString &name) const
    {
        // Searched from the end because a name can be defined several times in one test, and the
        // newest definition is the one to judge.
        for (int i = definitions.size() - 1; i >= 0; --i)
            if (definitions[i].name == name)
                return &definitions[i];
        // Null means the name never reached the engine. A pointer that was found leads into the
        // list and holds only until the next definition is appended, so callers look the name up
        // again after each definition.
        return nullptr;
    }
};

// Runs the print layer on the recording engine in place of a real one. What the layer keeps
// between calls is global, so the fixture sets it up before each test and puts back afterwards
// what the tests change through it.
class PrintLayer : public PrintFixture {
protected:
    void SetUp() override
    {
        PrintFixture::SetUp();
        // The engine has to be in place before the restart, because starting the print layer opens
        // a job on the engine that is set at that moment. Messages are cleared last, so that boxes
        // shown during start-up don't count in a test.
        PRNTOOLS::SetLibrary(&recorder);
        restart();
        testsupport::messages().clear();
    }

    void TearDown() override
    {
        // These settings are global and would reach into the next test. The pause callback and the
        // document opener also refer to local variables of the test body, which are gone by now,
        // so they have to be dropped before anything calls them.
        PRNTOOLS::JobState().Printing = 0;
        PRNTOOLS::SetViewerPause({});
        ui::DocumentOpener::install(nullptr);
        GLOBAL::ProjektDefaults().ProgIsNorvex = false;
        PrintFixture::TearDown();
    }

    QList<Message> messages() const override
    {
        // Adds the message numbers that the tests here provoke to those of the base fixture. 26005
        // has its own text with three places, in which the error, the item's name and its column
        // can be told apart.
        QList<Message> list = PrintFixture::messages();
        list.append({21005, 3});
        list.append({25005, 3});
        list.append({26005, 3, "MSG26005 [<VAR>|<VAR1>|<VAR2>]"});
        list.append({9700, 3});
        return list;
    }

    bool restart()
    {
        // InitPrinting gets a named variable, here an empty section. Tests call restart again
        // after changing the INI file or the engine, since both are looked at during start-up.
        QString section;
        return PRNTOOLS::InitPrinting(section);
    }

    void writeIni(const QString &key, const QString &value)
    {
        win::PrivateProfile::writeString(path("config/Meravo.INI"), QStringLiteral("Environment"), key, value);
        // Without this, the restart that follows could still be given the value cached before the
        // write.
        win::PrivateProfile::clearCache();
    }

    QString layoutPath(const QString &name) const { return path("layouts/") + name; }

    static QString readAll(const QString &file)
    {
        // A file that can't be opened gives an empty string, just as an empty file does. Tests
        // that need to tell the two apart ask QFileInfo as well.
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    static void writeAll(const QString &file, const QString &text)
    {
        QFile f(file);
        // The file is opened without text mode, so the \r\n and \n in the string reach the disk
        // unchanged. A failed ASSERT leaves only this function; the calling test is marked as
        // failed but runs on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }

    RecordingEngine recorder;
};

TEST_F(PrintLayer, ErrorRuleShowsTheMessageOfTheAbsoluteCodeAndKeepsIt)
{
    // In these rows a code whose absolute value is below 1000 is added to 21000, and one from 1000
    // up to 24000: -13 gives 21013, while -1005 gives 25005. The sign makes no difference, as the
    // row with 5 shows.
    const struct {
        qint32 code;
        int message;
    } cases[] = {{-1, 21001}, {-13, 21013}, {5, 21005}, {-1000, 25000}, {-1005, 25005}};
    for (const auto &c : cases) {
        testsupport::messages().clear();
        // ReportLLError writes the absolute code back into its argument, so it needs a variable of
        // its own: -13 goes in and 13 comes out.
        qint32 code = c.code;
        PRNTOOLS::ReportLLError(code);
        EXPECT_EQ(code, qAbs(c.code)) << c.code;
        EXPECT_EQ(messageNumbers(), QStringList{QString::number(c.message)}) << c.code;
    }
}

TEST_F(PrintLayer, APrintToAFileThatCannotBeWrittenNamesTheFileAndTheReason)
{
    // A folder where the PDF file would go: the file can never be put there.
    const QString target = exportToPdf(QStringLiteral("taken.pdf"));
    // The subfolder makes the folder non-empty, so it can't be removed or replaced like an empty
    // one when the finished PDF is put in place.
    ASSERT_TRUE(QDir().mkpath(target + QStringLiteral("/inside")));
    // Starting the list must still succeed; the error is expected from PrintEnd.
    ASSERT_TRUE(startList(QStringLiteral("TESTLIST.lst"), false)) << messageNumbers().join(',').toStdString();
    PRNTOOLS::PrintEnd(nullptr);
    // By the error rule this is the message for the absolute code 1005.
    ASSERT_EQ(messageNumbers(), QStringList{QStringLiteral("25005")});
    ASSERT_EQ(boxes().size(), 1);
    const QString text = boxes().first().text;
    EXPECT_TRUE(text.contains(target)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("kann nicht geschrieben werden: "))) << text.toStdString();
    // The failed export must leave what stood at the target untouched.
    EXPECT_TRUE(QFileInfo(target + QStringLiteral("/inside")).isDir());
}

TEST_F(PrintLayer, DefinitionsFollowTheTypeRulesOfVariablesAndFields)
{
    using namespace PRNTOOLS;
    const QString today = VBTools::FormatDateOrEmpty(vb::Variant::date(vb::Now()));
    const QString someDay = VBTools::FormatDateOrEmpty(vb::Variant::date(vb::DateSerial(2026, 3, 9)));
    // An empty date string would let the design rows pass even if the layer handed over nothing,
    // so the expected value is checked first.
    ASSERT_FALSE(today.isEmpty());
    // Here type is what the test asks for and handedType what the engine must receive. Dates go
    // out as formatted text, and anything that is no date becomes empty. A null boolean is F as a
    // variable but empty as a field, while a null number is 0 in both.
    const struct {
        const char *name;
        bool field;
        bool design;
        qint32 type;
        vb::Variant value;
        QString content;
        qint32 handedType;
    } cases[] = {
        {"RtfEmpty", false, false, PrintTypeRTF, vb::Variant(QStringLiteral("  ")), EmptyRTFDocument, PrintTypeRTF},
        {"RtfText", false, false, PrintTypeRTF, vb::Variant(QStringLiteral("x")), QStringLiteral("x"), PrintTypeRTF},
        {"DateNull", false, false, PrintTypeDate, vb::Variant::null(), QString(), PrintTypeText},
        {"DateBlank", false, false, PrintTypeDate, vb::Variant(QStringLiteral(" ")), QString(), PrintTypeText},
        {"DateText", false, false, PrintTypeDate, vb::Variant(QStringLiteral("kein Datum")), QString(), PrintTypeText},
        {"DateDay", true, false, PrintTypeDate, vb::Variant::date(vb::DateSerial(2026, 3, 9)), someDay, PrintTypeText},
        {"BoolTrue", false, false, PrintTypeBoolean, vb::Variant(true), QStringLiteral("T"), PrintTypeBoolean},
        {"BoolNullVar", false, false, PrintTypeBoolean, vb::Variant::null(), QStringLiteral("F"), PrintTypeBoolean},
        {"BoolNullField", true, false, PrintTypeBoolean, vb::Variant::null(), QString(), PrintTypeBoolean},
        {"BoolFalseField", true, false, PrintTypeBoolean, vb::Variant(false), QStringLiteral("F"), PrintTypeBoolean},
        {"TextNull", false, false, PrintTypeText, vb::Variant::null(), QString(), PrintTypeText},
        {"TextTrimmed", true, false, PrintTypeText, vb::Variant(QStringLiteral("  a b  ")), QStringLiteral("a b"), PrintTypeText},
        {"NumberNullVar", false, false, PrintTypeNumber, vb::Variant::null(), QStringLiteral("0"), PrintTypeNumber},
        {"NumberNullField", true, false, PrintTypeNumber, vb::Variant::null(), QStringLiteral("0"), PrintTypeNumber},
        {"Station", false, true, PrintTypeText, vb::Variant(QStringLiteral("x")), QStringLiteral("Station"), PrintTypeText},
        {"DesignDateVar", false, true, PrintTypeDate, vb::Variant(), today, PrintTypeText},
        {"DesignDateField", true, true, PrintTypeDate, vb::Variant(), today, PrintTypeText},
        {"DesignNumber", true, true, PrintTypeNumber, vb::Variant(7), QStringLiteral("0"), PrintTypeNumber},
        {"DesignRtfVar", false, true, PrintTypeRTF, vb::Variant(), QStringLiteral("DesignRtfVar"), PrintTypeRTF},
        {"DesignRtfField", true, true, PrintTypeRTF, vb::Variant(), QStringLiteral("0"), PrintTypeRTF},
        {"DesignBool", true, true, PrintTypeBoolean, vb::Variant(true), QStringLiteral("T"), PrintTypeBoolean},
    };
    for (const auto &c : cases) {
        const QString name = QLatin1String(c.name);
        // In design mode the value is ignored and a sample made from name and type takes its
        // place: DesignNumber is given 7 and hands over 0, and an RTF variable shows its own name
        // where an RTF field shows 0. The mode is global, so it is switched off again before the
        // results are checked.
        SetDesignMode(c.design);
        if (c.field)
            DefineField(name, c.value, c.type);
        else
            DefineVariable(name, c.value, c.type);
        SetDesignMode(false);
        // No name occurs twice in the table, so an entry found here can't stem from an earlier
        // row.
        const RecordingEngine::Definition *d = recorder.last(name);
        ASSERT_NE(d, nullptr) << c.name;
        EXPECT_EQ(d->field, c.field) << c.name;
        EXPECT_EQ(d->content, c.content) << c.name;
        EXPECT_EQ(d->type, c.handedType) << c.name;
    }
}

TEST_F(PrintLayer, StartUpLimitsTheImprintPositionsAndReadsMultiPage)
{
    // The expected values show limits of 50 to 2500 for X and 50 to 500 for Y. Thus 10 is raised
    // to 50 and 900 lowered to 500, 3000 becomes 2500 and 20 becomes 50, while 2500 and 500 are
    // the limits themselves and stay.
    writeIni(QStringLiteral("PrintX"), QStringLiteral("10"));
    writeIni(QStringLiteral("PrintY"), QStringLiteral("900"));
    writeIni(QStringLiteral("PrintX1"), QStringLiteral("3000"));
    writeIni(QStringLiteral("PrintY1"), QStringLiteral("20"));
    writeIni(QStringLiteral("PrintX2"), QStringLiteral("2500"));
    writeIni(QStringLiteral("PrintY2"), QStringLiteral("500"));
    ASSERT_TRUE(restart());
    EXPECT_EQ(PRNTOOLS::ImprintTable(0).X, 50);
    EXPECT_EQ(PRNTOOLS::ImprintTable(0).Y, 500);
    EXPECT_EQ(PRNTOOLS::ImprintTable(1).X, 2500);
    EXPECT_EQ(PRNTOOLS::ImprintTable(1).Y, 50);
    EXPECT_EQ(PRNTOOLS::ImprintTable(2).X, 2500);
    EXPECT_EQ(PRNTOOLS::ImprintTable(2).Y, 500);
    // The test writes no keys for the fourth position, which gets 175 for both values.
    EXPECT_EQ(PRNTOOLS::ImprintTable(3).X, 175);
    EXPECT_EQ(PRNTOOLS::ImprintTable(3).Y, 175);

    // Only the value 1 counts, with or without blanks around it; 2 or a word is taken like 0, and
    // so is a missing key.
    const struct {
        const char *value;  // nullptr: no key
        bool setsOption30;
    } multiPage[] = {{"1", true}, {" 1 ", true}, {"0", false}, {"2", false}, {"ja", false}, {nullptr, false}};
    for (const auto &m : multiPage) {
        win::PrivateProfile::writeString(path("config/Meravo.INI"), QStringLiteral("Environment"), QStringLiteral("MultiPage"),
                                         m.value ? QString::fromLatin1(m.value) : QString());
        // Writing an empty value leaves the key in the file, so the case without a key needs it
        // removed. This also clears away the value of the pass before.
        if (!m.value)
            win::PrivateProfile::removeKey(path("config/Meravo.INI"), QStringLiteral("Environment"), QStringLiteral("MultiPage"));
        win::PrivateProfile::clearCache();
        // The list still holds the options of earlier starts. A pair left from the first row would
        // make the rows that expect none fail.
        recorder.options.clear();
        ASSERT_TRUE(restart());
        // Only the pair of option 30 with value 0 is looked for; the other options that a start
        // sets don't matter here.
        EXPECT_EQ(recorder.options.contains(qMakePair(qint32(30), qint32(0))), m.setsOption30)
            << (m.value ? m.value : "(none)");
    }
}

// The temporary folder: a configured one that exists is used; a missing one
// is reported with the folder used instead; an empty value gives that folder
// without a word.
TEST_F(PrintLayer, AMissingConfiguredTemporaryFolderIsReportedAndReplaced)
{
    // Both paths end in a slash, and the existing one is expected back from GetTempPath in just
    // this form.
    const QString own = path("temp/");
    const QString missing = path("nowhere/");
    struct Case {
        const char *name;
        QString configured;
        bool reported;
    };
    const Case cases[] = {{"existing", own, false}, {"missing", missing, true}, {"empty", QString(), false}};
    for (const Case &c : cases) {
        win::PrivateProfile::writeString(path("config/Meravo.INI"), QStringLiteral("Directory"), QStringLiteral("Temp"),
                                         c.configured);
        win::PrivateProfile::clearCache();
        // The folder is checked during the restart, so the boxes have to be emptied before it and
        // not after.
        testsupport::messages().clear();
        ASSERT_TRUE(restart()) << c.name;
        const QString used = PRNTOOLS::GetTempPath();
        // For a missing or empty value the test doesn't fix which folder is taken instead; it asks
        // only that it exists and differs from the configured one.
        if (c.configured == own)
            EXPECT_EQ(used, own);
        else
            EXPECT_TRUE(used != c.configured && QFileInfo(used).isDir()) << c.name << ": " << used.toStdString();
        if (c.reported) {
            ASSERT_EQ(messageNumbers(), QStringList{QStringLiteral("26003")});
            // The message names the configured folder first and the one used instead second, so
            // the user learns where the files go.
            EXPECT_EQ(boxes().first().text, QStringLiteral("MSG26003 [%1|%2]").arg(c.configured, used));
        } else {
            EXPECT_TRUE(boxes().isEmpty()) << c.name;
        }
        EXPECT_FALSE(QFileInfo::exists(missing)) << "a missing folder is not made";
    }
}

TEST_F(PrintLayer, ImprintTakesThePositionOfThePageKind)
{
    const QString font = QStringLiteral("{(0,0,0),8,-11,0,0,0,400,0,0,0,0,3,2,1,34,Arial}");
    // The four kinds differ only in X, with 100, 110, 120 and 130, so the left edge found in the
    // layout tells which entry was used.
    for (int kind = 0; kind < 4; ++kind)
        PRNTOOLS::ImprintTable(kind) = {100 + 10 * kind, 60, font};
    const QString base = readAll(layoutPath(QStringLiteral("TESTLIST.lst")));
    // The sizes are A4 and A3 in thousandths of a millimetre: upright A4 is kind 0, upright A3
    // kind 1, A4 across kind 2 and A3 across kind 3. The last row is a size that fits none of them
    // and falls back to kind 0.
    const struct {
        const char *x;
        const char *y;
        const char *orientation;
        int kind;
    } cases[] = {{"210000", "297000", "1", 0}, {"297000", "420000", "1", 1}, {"297000", "210000", "2", 2},
                 {"420000", "297000", "2", 3}, {"320000", "100000", "1", 0}};
    for (const auto &c : cases) {
        QString text = base;
        // Each case starts from the untouched text of TESTLIST.lst, so a size or orientation from
        // the row before can't linger.
        text.replace(QRegularExpression(QStringLiteral("xSize=\\d+")), QStringLiteral("xSize=") + QLatin1String(c.x));
        text.replace(QRegularExpression(QStringLiteral("ySize=\\d+")), QStringLiteral("ySize=") + QLatin1String(c.y));
        text.replace(QRegularExpression(QStringLiteral("Orientation=\\d")),
                     QStringLiteral("Orientation=") + QLatin1String(c.orientation));
        writeAll(layoutPath(QStringLiteral("KIND.lst")), text);
        exportToPdf(QStringLiteral("kind.pdf"));
        ASSERT_TRUE(startList(QStringLiteral("KIND.lst"), false)) << messageNumbers().join(',').toStdString();
        // The imprint goes into the working copy in the temporary folder and not into KIND.lst.
        // The copy is read while the print is still open, before PrintEnd finishes the job.
        const QString copy = readAll(PRNTOOLS::GetTempPath() + PRNTOOLS::GetStorageBaseName() + QStringLiteral("lst"));
        PRNTOOLS::PrintEnd(nullptr);
        // Table positions are multiplied by 100 for the layout. Kind 2 has X 120 and Y 60, so its
        // rectangle starts at 12000,6000; with a width of 100000 and a height of 50000 it ends at
        // 112000,56000.
        const qint64 x = (100 + 10 * c.kind) * 100;
        EXPECT_TRUE(copy.contains(QStringLiteral("Rect=%1,6000,%2,56000").arg(x).arg(x + 100000)))
            << c.x << "x" << c.y << " orientation " << c.orientation;
    }
}

TEST_F(PrintLayer, ExportTargetIsResetThenSetFromItsArguments)
{
    const struct {
        const char *file;
        const char *folder;
        bool quiet;
        bool enable;
        const char *format;
        bool active;
        const char *wantFormat;
        const char *wantFile;
        const char *wantPath;
        const char *wantQuiet;
    } cases[] = {
        {"NAME.lst", "C:\\Export\\", true, true, "", true, "RTF", "C:\\Export\\NAME.rtf", "C:\\\\Export\\\\", "1"},
        {"NAME.lst", "C:\\Export\\", false, true, "RTF", true, "RTF", "C:\\Export\\NAME.rtf", "C:\\\\Export\\\\", "0"},
        {"plan.pdf", "/out/", true, true, "PDF", true, "PDF", "plan.pdf", "/out/", "1"},
        {"a.pdf", "\\\\server\\share\\", true, true, "PDF", true, "PDF", "a.pdf", "\\\\server\\\\share\\\\", "1"},
        {"plan.pdf", "/out/", true, false, "PDF", false, "RTF", "", "", "0"},
    };
    for (const auto &c : cases) {
        QString format = QLatin1String(c.format);
        PRNTOOLS::SetExportTarget(QLatin1String(c.file), QLatin1String(c.folder), c.quiet, c.enable, format);
        // The target is one shared state, so each row meets what the one before it left. The last
        // row relies on that: it passes PDF with the target disabled and must still find RTF,
        // empty names and quiet 0, which can only come from the reset.
        const PRNTOOLS::ExportTargetState &t = PRNTOOLS::ExportTarget();
        EXPECT_EQ(t.Active, c.active) << c.file << c.folder;
        EXPECT_EQ(t.Format, QLatin1String(c.wantFormat)) << c.file << c.folder;
        EXPECT_EQ(t.File, QLatin1String(c.wantFile)) << c.file << c.folder;
        EXPECT_EQ(t.Path, QLatin1String(c.wantPath)) << c.file << c.folder;
        EXPECT_EQ(t.Quiet, QLatin1String(c.wantQuiet)) << c.file << c.folder;
    }
}

TEST_F(PrintLayer, CopiesCheckAllowsOneCopyUnlessMoreAreAllowed)
{
    // From here on the engine answers print options from the table, so a row can set the number of
    // copies without a real print dialog.
    recorder.scriptPrintOptions = true;
    // Three copies are refused only in the third row, where copies are shown, option 3 is 0 and
    // more are not allowed. With option 3 at 1 the count is accepted and written there, so it goes
    // from 1 to 3. Where copies are not shown, the 3 in option 0 is passed over.
    const struct {
        bool showCopies;
        qint32 option0;
        qint32 option3;
        bool allowMore;
        bool result;
        bool message;
        qint32 option3After;
    } cases[] = {
        {false, 3, 0, false, true, false, 0}, {true, 3, 1, false, true, false, 3}, {true, 3, 0, false, false, true, 0},
        {true, 3, 0, true, true, false, 0},   {true, 1, 0, false, true, false, 0},
    };
    for (const auto &c : cases) {
        testsupport::messages().clear();
        GLOBAL::ProjektDefaults().PRNShowCopies = c.showCopies;
        // Both options are set anew for each row because CheckCopies may overwrite option 3.
        recorder.printOptions = {{0, c.option0}, {3, c.option3}};
        EXPECT_EQ(PRNTOOLS::CheckCopies(c.allowMore), c.result) << c.option0 << "/" << c.option3;
        EXPECT_EQ(messageNumbers(), c.message ? QStringList{QStringLiteral("26010")} : QStringList())
            << c.option0 << "/" << c.option3;
        EXPECT_EQ(recorder.printOptions.value(3), c.option3After) << c.option0 << "/" << c.option3;
    }
}

TEST_F(PrintLayer, ProgressBoxTextsAndPercentages)
{
    // Printing and PREVIEW hold -1 for true and 0 for false. With Printing at 0 the box functions
    // return nothing, as the end of this test shows.
    PRNTOOLS::JobState().Printing = -1;
    // The name must end at the NUL and the port must lose its blanks, so the texts below show P
    // and Q alone. The port appears only in the row with the preview on.
    recorder.printer = QStringLiteral("P") + QChar(0) + QStringLiteral("junk");
    recorder.port = QStringLiteral(" Q ");
    const struct {
        bool preview;
        qint16 page;
        const char *text;
    } texts[] = {{true, 3, "Drucke auf \nP\n an Q\nDrucke Seite 3"},
                 {false, 3, "Drucke auf \nP\n\nDrucke Seite 3"},
                 {false, 120, "Drucke auf \nP\n\nDrucke Seite 120"}};
    for (const auto &t : texts) {
        PRNTOOLS::JobState().PREVIEW = t.preview ? -1 : 0;
        // Page and flag are passed as variables, so each call gets fresh ones and can't be
        // affected by the call before.
        qint16 page = t.page;
        bool printerOnly = false;
        EXPECT_EQ(PRNTOOLS::GetPrinterBoxText(page, printerOnly), QString::fromLatin1(t.text));
    }
    qint16 page = 0;
    // With this flag set only the tidied printer name comes back, without the text around it or
    // the page.
    bool printerOnly = true;
    EXPECT_EQ(PRNTOOLS::GetPrinterBoxText(page, printerOnly), QStringLiteral("P"));

    // A fraction above 1 is cut to 1.0, and the caller's variable is changed with it. The
    // percentage is cut off and not rounded, so 0.499 gives 49.
    const struct {
        double fraction;
        qint32 percent;
        double after;
    } fractions[] = {{1.5, 100, 1.0}, {0.499, 49, 0.499}, {0.0, 0, 0.0}, {1.0, 100, 1.0}};
    for (const auto &f : fractions) {
        recorder.boxTexts.clear();
        double fraction = f.fraction;
        PRNTOOLS::SetBoxText(QStringLiteral("t"), fraction);
        ASSERT_EQ(recorder.boxTexts.size(), 1) << f.fraction;
        EXPECT_EQ(recorder.boxTexts.first().second, f.percent) << f.fraction;
        // The percentage is also kept in the job state, where it must agree with the one the
        // engine was given.
        EXPECT_EQ(PRNTOOLS::JobState().ProgressPercent, f.percent) << f.fraction;
        EXPECT_DOUBLE_EQ(fraction, f.after) << f.fraction;
    }

    // When nothing is being printed, neither a box text nor a percentage may reach the engine, and
    // the printer text is empty.
    PRNTOOLS::JobState().Printing = 0;
    recorder.boxTexts.clear();
    double fraction = 0.5;
    PRNTOOLS::SetBoxText(QStringLiteral("t"), fraction);
    EXPECT_TRUE(recorder.boxTexts.isEmpty());
    qint16 none = 1;
    bool notOnlyPrinter = false;
    EXPECT_TRUE(PRNTOOLS::GetPrinterBoxText(none, notOnlyPrinter).isEmpty());
}

TEST_F(PrintLayer, ExternalPreviewOpensTheStorageFileWithTheDesktopProgram)
{
    ui::RecordingDocumentOpener opener;
    ui::DocumentOpener::install(&opener);
    int pauses = 0;
    // The callback takes the place of the real waiting, so the test only counts the pauses. The 61
    // pauses of 50 ms expected below would otherwise take 3050 ms.
    PRNTOOLS::SetViewerPause([&](int ms) {
        EXPECT_EQ(ms, 50);
        ++pauses;
    });
    for (bool external : {false, true}) {
        // The setting chooses between the engine's own preview and the desktop program; exactly
        // one of the two may be used in each pass.
        VBTools::SetGlobalValue(VBTools::GVVorschauExtern, vb::Variant(external));
        recorder.previews.clear();
        opener.opened.clear();
        pauses = 0;
        PRNTOOLS::SetPreview(true);
        ASSERT_TRUE(startList());
        PRNTOOLS::PrintEnd(nullptr);
        // The path is put together after the print, from the base name the layer used for this
        // job.
        const QString storage = PRNTOOLS::GetTempPath() + PRNTOOLS::GetStorageBaseName() + QStringLiteral("LL");
        if (external) {
            EXPECT_EQ(opener.opened, QStringList{storage});
            EXPECT_EQ(pauses, 61);
            EXPECT_TRUE(recorder.previews.isEmpty());
        } else {
            EXPECT_TRUE(opener.opened.isEmpty());
            EXPECT_EQ(pauses, 0);
            EXPECT_EQ(recorder.previews.size(), 1);
        }
        EXPECT_FALSE(QFileInfo::exists(storage)) << "preview files are deleted after showing";
    }
}

TEST_F(PrintLayer, ExternalPreviewThatNoProgramShowsIsNamedWithTheLaunchersReason)
{
    // The opener still records the file it was asked to open but reports failure with this reason,
    // as a desktop without a fitting program would.
    ui::RecordingDocumentOpener opener;
    opener.result = false;
    opener.reason = QStringLiteral("xdg-open: no method available for opening the storage file");
    ui::DocumentOpener::install(&opener);
    // An empty pause function keeps the test from really waiting.
    PRNTOOLS::SetViewerPause([](int) {});
    VBTools::SetGlobalValue(VBTools::GVVorschauExtern, vb::Variant(true));
    PRNTOOLS::SetPreview(true);
    ASSERT_TRUE(startList());
    PRNTOOLS::PrintEnd(nullptr);
    const QString storage = PRNTOOLS::GetTempPath() + PRNTOOLS::GetStorageBaseName() + QStringLiteral("LL");
    EXPECT_EQ(opener.opened, QStringList{storage});
    // One box must carry everything the user needs: the heading, the full path of the storage file
    // and, at the end, the launcher's own words.
    ASSERT_EQ(boxes().size(), 1);
    const QString text = boxes().first().text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("Fehler bei Anzeige\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(storage)) << text.toStdString();
    EXPECT_TRUE(text.endsWith(opener.reason)) << text.toStdString();
    // The failure is shown with the information symbol, not as an error.
    EXPECT_EQ(ui::symbolOf(boxes().first().style), ui::Information);
}

TEST_F(PrintLayer, KeptStorageIsShownInDeveloperModeAndPrintedOtherwise)
{
    PRNTOOLS::SetStorageFileName(QStringLiteral("ARCHIV.LL"));
    for (bool developer : {false, true}) {
        // The developer switch alone decides the way; the arguments of ShowStorageFile are the
        // same in both passes.
        shell.developer = developer;
        recorder.previews.clear();
        recorder.storagePrints.clear();
        // Clears what the pass before may have left as storage target, so that both passes start
        // alike.
        PRNTOOLS::ClearStorageTarget();
        PRNTOOLS::ShowStorageFile(nullptr, false, false, QStringLiteral("LL"), false);
        if (developer) {
            // The preview is given the name without its ending, while printing below gets the
            // complete file name.
            EXPECT_EQ(recorder.previews, QStringList{PRNTOOLS::GetTempPath() + QStringLiteral("ARCHIV")});
            EXPECT_TRUE(recorder.storagePrints.isEmpty());
        } else {
            EXPECT_TRUE(recorder.previews.isEmpty());
            EXPECT_EQ(recorder.storagePrints, QStringList{PRNTOOLS::GetTempPath() + QStringLiteral("ARCHIV.LL")});
        }
    }
}

// Provides a layout that still uses names with underscores and collects three names for it. The
// order in SetUp matters: the program flag and the current layout have to be set before the
// variables are defined, since both have a say in whether a name is collected.
class PartnerConversion : public PrintLayer {
protected:
    void SetUp() override
    {
        PrintLayer::SetUp();
        // The layout holds each case the conversion has to tell apart: a name that begins with
        // another one, a name inside quotes, one in a condition, and STATION, for which only
        // QS_STATION is collected. The [UserSection] at the end gives the marker its place.
        writeAll(layoutPath(QStringLiteral("PART.lst")),
                 QStringLiteral("[Description]\r\nText=Partner\r\n[Layout]\r\nxSize=210000\r\nySize=297000\r\n"
                                "[Object]\r\nKind=Text\r\nText=PLAN_ART_TEXT + \" PLAN_ART \" + PLAN_ART + STATION\r\n"
                                "Condition=PLAN_ART<>\"\"\r\n[UserSection]\r\nOther=1\r\n"));
        // Read back from the disk, so that later comparisons are with what the file really holds.
        original = readAll(layoutPath(QStringLiteral("PART.lst")));
        GLOBAL::ProjektDefaults().ProgIsNorvex = true;
        PRNTOOLS::SetFormularName(QStringLiteral("PART.lst"));
        // Shorter names first: the conversion must order them itself.
        for (const char *name : {"PLAN_ART", "QS_STATION", "PLAN_ART_TEXT"})
            PRNTOOLS::DefineVariable(QLatin1String(name), QString());
    }
    QString original;
};

TEST_F(PartnerConversion, ReplacesLongestNamesFirstOutsideQuotesAndMarksTheLayout)
{
    // Names are listed in the order of their definition, and each is followed by a bar, the last
    // one too.
    EXPECT_EQ(PRNTOOLS::GetConvertNames(), QStringLiteral("PLAN_ART|QS_STATION|PLAN_ART_TEXT|"));
    EXPECT_TRUE(recorder.last(QStringLiteral("PLAN.ART.TEXT")) != nullptr) << "names are defined with dots";
    ASSERT_TRUE(PRNTOOLS::ConvertLayoutNames(QStringLiteral("PART.lst")));
    const QString converted = readAll(layoutPath(QStringLiteral("PART.lst")));
    // If PLAN_ART were replaced first, PLAN_ART_TEXT would turn into PLAN.ART_TEXT and no longer
    // be found. The quoted PLAN_ART is text to be printed and must stay. STATION gains its prefix
    // and becomes QS.STATION.
    EXPECT_TRUE(converted.contains(QStringLiteral("Text=PLAN.ART.TEXT + \" PLAN_ART \" + PLAN.ART + QS.STATION\r\n")))
        << converted.toStdString();
    EXPECT_TRUE(converted.contains(QStringLiteral("Condition=PLAN.ART<>\"\"\r\n")));
    // The marker, with its leading blank, goes directly below the section line and before the
    // entries that were already there.
    EXPECT_TRUE(converted.contains(QStringLiteral("[UserSection]\r\n Converted=1\r\nOther=1")));
    // The backup must hold the state before the conversion, byte for byte as far as the text goes.
    EXPECT_EQ(readAll(layoutPath(QStringLiteral("Backup/PART.lst"))), original);
    // The new layout is first written under this name, which must be gone once it has taken the
    // layout's place.
    EXPECT_FALSE(QFileInfo::exists(layoutPath(QStringLiteral("PART.lst.cnv"))));
    // A successful conversion empties the list, so the names aren't carried over to the next
    // layout.
    EXPECT_TRUE(PRNTOOLS::GetConvertNames().isEmpty());

    // Once marked, the layout is left alone and newly collected names dropped.
    PRNTOOLS::DefineVariable(QStringLiteral("NEU_NAME"), QString());
    EXPECT_TRUE(PRNTOOLS::GetConvertNames().isEmpty()) << "a converted layout collects nothing";
    ASSERT_TRUE(PRNTOOLS::ConvertLayoutNames(QStringLiteral("PART.lst")));
    // A second call reports success but writes nothing new, so there is neither a second marker
    // nor a doubled prefix such as QS.QS.STATION.
    EXPECT_EQ(readAll(layoutPath(QStringLiteral("PART.lst"))), converted);
}

TEST_F(PartnerConversion, LayoutWithLineFeedsAloneIsConvertedLineByLine)
{
    QString text = original;
    // If lines were split at \r\n only, this text would be one single line. The output has \r\n
    // whatever line ends the input had.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    writeAll(layoutPath(QStringLiteral("PART.lst")), text);
    ASSERT_TRUE(PRNTOOLS::ConvertLayoutNames(QStringLiteral("PART.lst")));
    const QString converted = readAll(layoutPath(QStringLiteral("PART.lst")));
    EXPECT_TRUE(converted.contains(QStringLiteral("[Description]\r\nText=Partner\r\n")));
    EXPECT_TRUE(converted.contains(QStringLiteral("Text=PLAN.ART.TEXT + \" PLAN_ART \" + PLAN.ART + QS.STATION\r\n")));
}

// Layouts of the older edition quote texts with accents; those next to an
// operator, a comma or a bracket become double quotes before names are
// replaced, and names inside them stay.
TEST_F(PartnerConversion, AccentsNextToOperatorsBecomeQuotes)
{
    const QString acute(QChar(180));
    // The tilde stands for the acute accent and is swapped in the next line; the grave accent is
    // written as it is, so both kinds are covered.
    QString expression = QStringLiteral("STATION + ~ PLAN_ART~ + PLAN_ART + F(`PLAN_ART`) + ~it~s~ + STATION");
    expression.replace(QLatin1Char('~'), acute);
    writeAll(layoutPath(QStringLiteral("PART.lst")),
             QStringLiteral("[Object]\r\nText=") + expression + QStringLiteral("\r\n[UserSection]\r\n"));
    ASSERT_TRUE(PRNTOOLS::ConvertLayoutNames(QStringLiteral("PART.lst")));
    // The accents around PLAN_ART stand next to a plus or a bracket and become quotes, so the
    // names inside keep their underscore while the free one turns into PLAN.ART. In the last text
    // the outer two accents become quotes, but the one between t and s has only letters beside it
    // and stays an accent.
    EXPECT_EQ(readAll(layoutPath(QStringLiteral("PART.lst"))),
              QStringLiteral("[Object]\r\nText=QS.STATION + \" PLAN_ART\" + PLAN.ART + F(\"PLAN_ART\") + \"it") + acute +
                  QStringLiteral("s\" + QS.STATION\r\n[UserSection]\r\n Converted=1\r\n"));
}

// Needs no fixture, since the answer depends on the three arguments alone. The left side is tried
// first and the right side only if the left doesn't match, and blanks are skipped on both sides.
TEST(HasBlankNeighbour, TheNearestCharacterThatIsNoBlank)
{
    struct Case {
        const char *text;
        char character;
        int position;  // from 1
        bool expected;
    };
    const Case cases[] = {
        {"+ x", '+', 3, true},    // on the left, past the blank
        {"x  +", '+', 2, true},   // left does not match: on the right
        {"a x +", '+', 3, true},  // the left character does not match, the right one does
        {"+a x", '+', 3, false},  // only the nearest character on the left counts
        {"a x b", '+', 3, false},
        {"x", '+', 1, false},     // nothing on either side
        {"(  x", '(', 4, true},
        {"x (", '(', 1, true},
        {"+x", '+', 2, true},
        {"x+", '+', 2, false},    // the position itself is not compared
    };
    for (const Case &c : cases)
        EXPECT_EQ(PRNTOOLS::HasBlankNeighbour(QString::fromLatin1(c.text), QLatin1Char(c.character), c.position),
                  c.expected)
            << c.text << " / " << c.character << " at " << c.position;
}

// Without a "[UserSection]" line there is no place for the marker: the layout
// is converted, stays unmarked and collects names again.
TEST_F(PartnerConversion, ALayoutWithoutUserSectionGetsNoMarker)
{
    writeAll(layoutPath(QStringLiteral("PART.lst")),
             QStringLiteral("[Object]\r\nText=PLAN_ART_TEXT + STATION\r\n[Layout]\r\nxSize=210000\r\n"));
    ASSERT_TRUE(PRNTOOLS::ConvertLayoutNames(QStringLiteral("PART.lst")));
    const QString converted = readAll(layoutPath(QStringLiteral("PART.lst")));
    // The whole file is compared here, so a marker placed anywhere else would show up as well.
    EXPECT_EQ(converted, QStringLiteral("[Object]\r\nText=PLAN.ART.TEXT + QS.STATION\r\n[Layout]\r\nxSize=210000\r\n"));
    // The earlier names were used up by the conversion, so the list starts afresh and holds this
    // one name.
    PRNTOOLS::DefineVariable(QStringLiteral("NEU_NAME"), QString());
    EXPECT_EQ(PRNTOOLS::GetConvertNames(), QStringLiteral("NEU_NAME|"));
}

// An output that can't be written whole (its files limited below its size)
// leaves the layout as it was, and the result says it was not converted.
TEST_F(PartnerConversion, ShortWriteLeavesTheLayoutAndFails)
{
    // The backup copy is there already: only the output meets the limit.
    ASSERT_TRUE(QDir().mkpath(layoutPath(QStringLiteral("Backup"))));
    ASSERT_TRUE(QFile::copy(layoutPath(QStringLiteral("PART.lst")), layoutPath(QStringLiteral("Backup/PART.lst"))));
    // The original's size is too small for the result: STATION grows by three characters to
    // QS.STATION and the marker line adds fourteen, while names that only swap underscores for
    // dots keep their length.
    const qint64 limit = QFileInfo(layoutPath(QStringLiteral("PART.lst"))).size();
    // Run in a child process, so that neither the limit nor what the conversion does to the
    // collected names reaches this process; the second conversion below still needs those names.
    const testsupport::ChildRun child = testsupport::runWithFileSizeLimit(rlim_t(limit), [] {
        return QByteArray(PRNTOOLS::ConvertLayoutNames(QStringLiteral("PART.lst")) ? "converted" : "not converted");
    });
    // Writing past a file size limit can end a process with a signal. A child that died would
    // report nothing, so its proper end is checked before its answer.
    ASSERT_TRUE(child.finished);
    EXPECT_EQ(child.report, QByteArray("not converted"));
    EXPECT_EQ(readAll(layoutPath(QStringLiteral("PART.lst"))), original);
    // The partly written output must be cleared away too.
    EXPECT_FALSE(QFileInfo::exists(layoutPath(QStringLiteral("PART.lst.cnv"))));

    // Without the limit the same names convert it, into more than the limit.
    ASSERT_TRUE(PRNTOOLS::ConvertLayoutNames(QStringLiteral("PART.lst")));
    // Shows that the limit was really below the size of the output, without which the failure
    // above would prove nothing.
    EXPECT_GT(QFileInfo(layoutPath(QStringLiteral("PART.lst"))).size(), limit);
    EXPECT_TRUE(readAll(layoutPath(QStringLiteral("PART.lst"))).contains(QStringLiteral(" Converted=1")));
}

// Converted under a umask of 0077 in a layout folder that a group shares
// (set-group-ID, the group may write there), the backup folder, the backup
// and the converted layout are the group's; in a folder of one user's none
// of them is the group's or anyone's to write.
TEST_F(PartnerConversion, UnderAStrictUmaskTheBackupAndLayoutInAGroupsFolderAreTheGroups)
{
    for (const bool shared : {true, false}) {
        SCOPED_TRACE(shared ? "a group's folder" : "a folder of one user's");
        // The backup folder is removed, so that its rights come from this pass alone. The layout
        // is written back and the names defined again, because the pass before has converted the
        // one and used up the others.
        QDir(layoutPath(QStringLiteral("Backup"))).removeRecursively();
        writeAll(layoutPath(QStringLiteral("PART.lst")), original);
        // Overwriting a file keeps its rights, so they are set afresh for each pass. With 0644 the
        // group may not write, so a group right found afterwards must come from the folder's rule.
        ASSERT_EQ(::chmod(QFile::encodeName(layoutPath(QStringLiteral("PART.lst"))).constData(), 0644), 0);
        PRNTOOLS::SetFormularName(QStringLiteral("PART.lst"));
        for (const char *name : {"PLAN_ART", "QS_STATION", "PLAN_ART_TEXT"})
            PRNTOOLS::DefineVariable(QLatin1String(name), QString());
        // The leading 2 in 02770 is the set-group-ID bit: new files and folders inside take over
        // the folder's group. 0700 leaves the folder to its owner.
        ASSERT_EQ(::chmod(QFile::encodeName(path("layouts")).constData(), shared ? 02770 : 0700), 0);
        // A umask of 077 strips all rights of group and others from new files, 0666 becoming 0600,
        // so the conversion has to give the group its rights itself. The umask holds for the whole
        // process and is put back before the ASSERT, which could leave the test early.
        const mode_t umaskBefore = ::umask(077);
        const bool converted = PRNTOOLS::ConvertLayoutNames(QStringLiteral("PART.lst"));
        ::umask(umaskBefore);
        ASSERT_TRUE(converted);
        EXPECT_EQ(readAll(layoutPath(QStringLiteral("Backup/PART.lst"))), original);
        int looked = 0;
        EXPECT_EQ(testsupport::modesAmiss(layoutPath(QStringLiteral("Backup")), shared, &looked).join(QLatin1Char(' ')).toStdString(),
                  "");
        // The backup folder and the one file in it; a smaller count would mean that the empty list
        // of complaints says little.
        EXPECT_EQ(looked, 2);
        struct stat layout = {};
        ASSERT_EQ(::stat(QFile::encodeName(layoutPath(QStringLiteral("PART.lst"))).constData(), &layout), 0);
        // The mask 0066 picks the read and write bits of group and others. In the shared folder
        // the group has both and others have none; in the private one nothing is left, not even
        // the read rights of the earlier 0644.
        EXPECT_EQ(layout.st_mode & 0066, shared ? mode_t(0060) : mode_t(0)) << std::oct << layout.st_mode;
    }
}

TEST_F(PartnerConversion, ReadOnlyLayoutIsRefusedAndUntouched)
{
    QFile::setPermissions(layoutPath(QStringLiteral("PART.lst")), QFileDevice::ReadOwner);
    // A user such as root may write in spite of the file's rights, and then the refusal can't be
    // brought about.
    if (QFileInfo(layoutPath(QStringLiteral("PART.lst"))).isWritable())
        GTEST_SKIP() << "running as a user that may write every file";
    EXPECT_FALSE(PRNTOOLS::ConvertLayoutNames(QStringLiteral("PART.lst")));
    EXPECT_EQ(messageNumbers(), QStringList{QStringLiteral("26000")});
    EXPECT_EQ(readAll(layoutPath(QStringLiteral("PART.lst"))), original);
    // The refusal comes before the backup is made, so no copy is left behind either.
    EXPECT_FALSE(QFileInfo::exists(layoutPath(QStringLiteral("Backup/PART.lst"))));
}

TEST_F(PartnerConversion, DesignerOpensTheConvertedLayoutOfTheFirstFolderWithEmptyPageFlags)
{
    // No conversion is asked for here; opening the designer has to convert the layout itself
    // before handing it over.
    PRNTOOLS::DesignLayout(nullptr);
    EXPECT_EQ(recorder.designed, QStringList{layoutPath(QStringLiteral("PART.lst"))});
    EXPECT_TRUE(readAll(layoutPath(QStringLiteral("PART.lst"))).contains(QStringLiteral(" Converted=1")));
    // The page flags number from 1 to 20 and carry dots in their names, as all names do while the
    // partner flag is set. They must be defined, but empty.
    for (int i = 1; i <= 20; ++i) {
        const RecordingEngine::Definition *d = recorder.last(QStringLiteral("NUM.PAGE.%1").arg(i));
        ASSERT_NE(d, nullptr) << i;
        EXPECT_TRUE(d->content.isEmpty()) << i;
    }

    // A layout the first folder lacks is still designed there.
    recorder.designed.clear();
    // No file of this name has been made, yet the engine must get the path it would have in the
    // first layout folder.
    PRNTOOLS::SetFormularName(QStringLiteral("NEU.lst"));
    PRNTOOLS::DesignLayout(nullptr);
    EXPECT_EQ(recorder.designed, QStringList{layoutPath(QStringLiteral("NEU.lst"))});
}

// Puts a small table behind the record-bound items. The print layer is given a bare pointer to the
// recordset, so the fixture stays its owner and has to keep it open for as long as the layer may
// read from it.
class UserSection : public PrintLayer {
protected:
    void SetUp() override
    {
        PrintLayer::SetUp();
        table = 201;
        // Name and column prefix come from the registry and are not written out here, so the table
        // made below matches what the print layer looks up for this number.
        const QString name = DBTOOLS::GetTabName(table);
        prefix = DBTOOLS::GetTabPrefix(table);
        ASSERT_FALSE(name.isEmpty());
        // Every column carries the prefix, whereas items name their column without it. REF points
        // to a RECID: row 1 leads to row 2, and row 2 to 77, which doesn't exist.
        useDatabase({QStringLiteral("CREATE TABLE %1 (%2RECID INTEGER, %2BEZEICH TEXT, %2REF INTEGER)").arg(name, prefix),
                     QStringLiteral("INSERT INTO %1 VALUES (1, 'Eins', 2)").arg(name),
                     QStringLiteral("INSERT INTO %1 VALUES (2, 'Zwei', 77)").arg(name)});
        // The order by RECID makes row 1 the current record, and one moveNext leads to row 2.
        ASSERT_TRUE(DBTOOLS::OpenRS(rs, QStringLiteral("SELECT * FROM %1 ORDER BY %2RECID").arg(name, prefix)));
        vb::Variant t(table);
        // Pat is put in front of each item's name, so the item Name reaches the engine as PatName.
        PRNTOOLS::SetUserSection(t, QStringLiteral("Pat"));
        PRNTOOLS::SetUserRecordset(rs.get(), false, false);
    }
    void TearDown() override
    {
        // The layer has to let go of the recordset before it is destroyed; the other way round it
        // would hold a pointer to freed memory.
        PRNTOOLS::ClearUserRecordset();
        rs.reset();
        PrintLayer::TearDown();
    }
    qint16 table = 0;
    QString prefix;
    DBTOOLS::RecordsetPtr rs;
};

TEST_F(UserSection, ItemsThatCannotBeReadAreToldOnceAndDefinedEmpty)
{
    PRNTOOLS::DefineUserItem(QStringLiteral("Name"), QStringLiteral("BEZEICH"));
    EXPECT_EQ(recorder.last(QStringLiteral("PatName"))->content, QStringLiteral("Eins"));
    EXPECT_TRUE(boxes().isEmpty());

    PRNTOOLS::DefineUserItem(QStringLiteral("Fehlt"), QStringLiteral("GIBTSNICHT"));
    ASSERT_EQ(boxes().size(), 1);
    // 3265 is the known database error for an item that isn't in the collection, here a column the
    // table lacks. The message goes on with the item's full name and the column.
    EXPECT_TRUE(boxes().first().text.startsWith(QStringLiteral("MSG26005 [3265, ")));
    EXPECT_TRUE(boxes().first().text.endsWith(QStringLiteral("|PatFehlt|GIBTSNICHT]")));
    // The item is defined in spite of the error, so a layout that uses the name finds it and
    // prints nothing there.
    ASSERT_NE(recorder.last(QStringLiteral("PatFehlt")), nullptr);
    EXPECT_TRUE(recorder.last(QStringLiteral("PatFehlt"))->content.isEmpty());

    // Through the pointer column: row 1 points to row 2; row 2 to a missing 77.
    testsupport::messages().clear();
    // With the last argument given, the value isn't read from the current row but from the record
    // its REF column points to. Row 1 has REF 2, so BEZEICH gives Zwei and not Eins.
    PRNTOOLS::DefineUserItem(QStringLiteral("Ref"), QStringLiteral("BEZEICH"), PRNTOOLS::PrintTypeText, nullptr, false,
                             QStringLiteral("REF"));
    EXPECT_EQ(recorder.last(QStringLiteral("PatRef"))->content, QStringLiteral("Zwei"));
    EXPECT_TRUE(boxes().isEmpty());
    // The layer reads through the same recordset, so moving it here changes the row for the next
    // items.
    rs->moveNext();
    PRNTOOLS::DefineUserItem(QStringLiteral("Ref"), QStringLiteral("BEZEICH"), PRNTOOLS::PrintTypeText, nullptr, false,
                             QStringLiteral("REF"));
    ASSERT_EQ(boxes().size(), 1);
    // 3021 is the known error for having no current record: the search for 77 found none.
    EXPECT_TRUE(boxes().first().text.startsWith(QStringLiteral("MSG26005 [3021, ")));
    // The empty definition must follow the earlier Zwei, or the value of the record before would
    // be printed again.
    EXPECT_TRUE(recorder.last(QStringLiteral("PatRef"))->content.isEmpty());

    // The next item goes on as usual.
    PRNTOOLS::DefineUserItem(QStringLiteral("Name"), QStringLiteral("BEZEICH"));
    EXPECT_EQ(recorder.last(QStringLiteral("PatName"))->content, QStringLiteral("Zwei"));
    // Still the one box from the failed pointer; the good item added none.
    EXPECT_EQ(boxes().size(), 1);
}

// Adds nothing to PrintLayer and only gives the tests of the engine start a group name of their
// own.
class EngineStart : public PrintLayer {};

TEST_F(EngineStart, FailingEngineStartIsReportedAsNoLibrary)
{
    EXPECT_TRUE(PRNTOOLS::IsLLInstalled());
    // The next jobOpen returns -1, which the start has to take as having no engine at all.
    recorder.openAnswer = -1;
    EXPECT_FALSE(restart());
    EXPECT_FALSE(PRNTOOLS::IsLLInstalled());
    EXPECT_EQ(messageNumbers(), QStringList{QStringLiteral("26002")});

    // The start-up seam answers the same, so start-up offers the notice.
    printing::PrintStart service;
    EXPECT_FALSE(service.InitPrinting(QString()));

    // A failed start isn't final: with the engine answering again, the next start succeeds and the
    // installed state follows.
    recorder.openAnswer = 0;
    EXPECT_TRUE(restart());
    EXPECT_TRUE(PRNTOOLS::IsLLInstalled());

    // Having no engine object gives the same answer as one that fails to open a job.
    PRNTOOLS::SetLibrary(nullptr);
    EXPECT_FALSE(restart());
    EXPECT_FALSE(PRNTOOLS::IsLLInstalled());
    // Put back so that the print layer has an engine again while the fixture is taken down.
    PRNTOOLS::SetLibrary(&recorder);
}

TEST_F(EngineStart, NoticeNamesTheVersionAndItsButtonsSayWhatTheyDo)
{
    // The window is only built, not shown, so the test needs nobody to press a button.
    LLMessageFrm notice(nullptr);
    EXPECT_EQ(notice.Message->text(), QStringLiteral("MSG9700 [11.X]"));
    // Checked with ASSERT because the lines below index both buttons.
    ASSERT_EQ(notice.BNAccept.size(), 2);
    EXPECT_EQ(notice.BNAccept[0]->text(), QStringLiteral("Programm beenden"));
    EXPECT_EQ(notice.BNAccept[1]->text(), QStringLiteral("Jetzt nicht, später"));
}

}  // namespace
