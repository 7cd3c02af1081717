/*
 * Exercises VBTools: reading and writing INI values, turning INI entries into folder paths,
 * creating folders and reading environment values. The tests prepare input through FileFixture (an
 * INI file, fake environment values, shell settings), call VBTools and then compare the result,
 * the disk and the recorded message boxes. Drive letters are expected to lead to logFolder(), so
 * C:\TEMP and D:\A can be checked on a system without drives. Boxes pile up in the recorder, so a
 * test that checks several calls in turn clears it in between.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "tests/util/FileFixture.h"
#include "util/VBTools.h"

using vb::Variant;

namespace {

class IniTest : public FileFixture {};

TEST_F(IniTest, ReadsTextFromTheProgramIniOrTheGivenFile)
{
    // 600 characters are more than ReadIni returns: the last check of this test expects the value
    // cut to 519.
    writeIni("[System]\nLanguage=German\nLong=" + QByteArray(600, 'x') + "\n");
    write("other.ini", "[S]\nK=other\n");
    // Section and key match without regard to case: SYSTEM and language find Language=German under
    // [System].
    EXPECT_EQ(VBTools::ReadIni("SYSTEM", "language", "English"), Variant("German"));
    EXPECT_EQ(VBTools::ReadIni("System", "Missing", "English"), Variant("English"));
    EXPECT_EQ(VBTools::ReadIni("S", "K", "", path("other.ini")), Variant("other"));
    EXPECT_EQ(VBTools::ReadIni("System", "Long", "").toString(), QString(519, 'x'));
}

TEST_F(IniTest, ANumericDefaultReadsAWholeNumber)
{
    writeIni("[N]\nnum=42\ntext=abc\nneg=-7\n");
    struct Case {
        const char *key;
        Variant def;
        qint32 expected;
    };
    // The default counts only when the key is missing. A key that is there but holds no number
    // gives 0, so text=abce style values never fall back to the 5. Defaults become whole numbers
    // first: 2.6 gives 3, true gives -1 and an empty Variant gives 0.
    const Case cases[] = {
        {"num", Variant(0), 42},  {"text", Variant(5), 0},   {"neg", Variant(0), -7},
        {"missing", Variant(5), 5}, {"missing", Variant(2.6), 3}, {"missing", Variant(true), -1},
        {"missing", Variant(), 0},
    };
    for (const Case &c : cases) {
        const Variant v = VBTools::ReadIni("N", c.key, c.def);
        EXPECT_EQ(v.type(), vb::VarType::Long) << c.key;
        EXPECT_EQ(v.toLong(), c.expected) << c.key;
    }
}

TEST_F(IniTest, WritesTrimmedTextsAndWholeNumbers)
{
    writeIni("; settings\n[W]\nkeep=1\n");
    struct Case {
        const char *key;
        Variant value;
        const char *stored;
    };
    // Halves round away from zero, so 2.5 is stored as 3 and -2.5 as -3, not to the even neighbour
    // 2. Null stores an empty value.
    const Case cases[] = {
        {"text", Variant("  padded  "), "padded"}, {"half", Variant(2.5), "3"},  {"negHalf", Variant(-2.5), "-3"},
        {"down", Variant(1234.4), "1234"},         {"yes", Variant(true), "-1"}, {"no", Variant(false), "0"},
        {"null", Variant::null(), ""},             {"long", Variant(70000), "70000"},
    };
    for (const Case &c : cases) {
        VBTools::WriteIni("W", c.key, c.value);
        EXPECT_EQ(VBTools::ReadIni("W", c.key, "<none>").toString(), QString(c.stored)) << c.key;
    }
    // Writing must leave the comment line and the older key in place and add new keys after them.
    EXPECT_TRUE(read("config/Meravo.INI").startsWith("; settings\n[W]\nkeep=1\ntext=padded\n"));
}

TEST_F(IniTest, TheIniFileIsLookedForInTheWindowsFolderOrAtItsPath)
{
    EXPECT_FALSE(VBTools::IniFileExists());
    write("config/meravo.ini");
    EXPECT_TRUE(VBTools::IniFileExists());  // found without regard to case
    // A full path in iniFile replaces the search in the folder above, so the file just found no
    // longer counts. Its backslash has to be read as a separator.
    shell.iniFile = path("prog\\Meravo.INI");
    EXPECT_FALSE(VBTools::IniFileExists());
    write("prog/Meravo.INI");
    EXPECT_TRUE(VBTools::IniFileExists());
}

TEST_F(IniTest, ConfiguredFoldersEndInASeparatorWithTheirItemsExpanded)
{
    writeIni("[Directory]\n"
             "Temp=C:\\TEMP\n"
             "Slash=D:\\A\\\n"
             "Client=%NORVEXCLIENTNAME%\\Daten\n"
             "Share=\\\\SRV\\Share\\%USERNAME%\n"
             "Lower=/srv/%username%/x\n"
             "App=%NORVEXAPPNAME%\\Plaene\n"
             "Native=/srv/Meravo/DB\n");
    env.variables.insert("USERNAME", "MUELLER");
    // %NORVEXAPPNAME% becomes the name of the running executable without its suffix, so the
    // expected text has to be worked out at run time.
    const QString app = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    struct Case {
        const char *key;
        Variant def;
        QString expected;
    };
    // An empty result stays empty, since a separator alone would name the root folder. A default
    // gets the separator too, so 5 becomes 5/. Item names match in any case: %username% finds
    // USERNAME.
    const Case cases[] = {
        {"Temp", "", logFolder() + "TEMP/"},
        {"Slash", "", logFolder() + "A/"},
        {"Missing", "", ""},
        {"Missing", Variant(5), "5/"},
        {"Share", "", "//SRV/Share/MUELLER/"},
        {"Lower", "", "/srv/MUELLER/x/"},
        {"App", "", app + "/Plaene/"},
        {"Native", "", "/srv/Meravo/DB/"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VBTools::GetIniDirectory("Directory", c.key, c.def), c.expected) << c.key;
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(IniTest, TheClientNameFallsBackToTheComputerAndTheHost)
{
    writeIni("[Directory]\nClient=%NORVEXCLIENTNAME%\\Daten\n");
    // The name is taken from CLIENTNAME, then COMPUTERNAME, then the host. The values are added in
    // the reverse order, so each one must win over those set before it.
    env.host = "linuxhost";
    EXPECT_EQ(VBTools::GetIniDirectory("Directory", "Client", ""), "linuxhost/Daten/");
    env.variables.insert("COMPUTERNAME", "PC1");
    EXPECT_EQ(VBTools::GetIniDirectory("Directory", "Client", ""), "PC1/Daten/");
    env.variables.insert("CLIENTNAME", "WS12");
    EXPECT_EQ(VBTools::GetIniDirectory("Directory", "Client", ""), "WS12/Daten/");
}

TEST_F(IniTest, AnUnknownItemIsReportedAndNothingIsCreated)
{
    writeIni("[Directory]\nX=C:\\%NOSUCHVAR%\\X\n");
    // The last argument asks for the folder to be created. With an unknown item it must not be,
    // and the item stays in the returned path as written.
    EXPECT_EQ(VBTools::GetIniDirectory("Directory", "X", "", QString(), false, false, true),
              logFolder() + "%NOSUCHVAR%/X/");
    expectOneMessage(22190, "X");
    EXPECT_TRUE(boxes().first().text.contains("[NOSUCHVAR]"));
    EXPECT_FALSE(QFileInfo::exists(logFolder() + "%NOSUCHVAR%"));

    testsupport::messages().clear();
    // The first true makes the call silent, which suppresses this message.
    VBTools::GetIniDirectory("Directory", "X", "", QString(), true, false, true);
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(IniTest, AutoCreateMakesTheFolderLevelByLevelAndMakesItCurrent)
{
    // AUTOCREATEDIR=1 has the same effect as the create argument, which the call below leaves out.
    writeIni("[DIRECTORY]\nAUTOCREATEDIR=1\nDeep=D:\\A\\B\\C\n");
    const QString folder = VBTools::GetIniDirectory("Directory", "Deep", "");
    EXPECT_EQ(folder, logFolder() + "A/B/C/");
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(QDir::currentPath(), logFolder() + "A/B/C");
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(IniTest, FoldersAreCreatedOnlyWhenAsked)
{
    writeIni(QByteArray("[Directory]\nTarget=") + path("made/here").toUtf8() + "\n");
    VBTools::GetIniDirectory("Directory", "Target", "");
    // Checks the upper level, so that not even part of the path may have been created.
    EXPECT_FALSE(QFileInfo::exists(path("made")));
    shell.developer = true;  // developer mode treats configured folders as present
    VBTools::GetIniDirectory("Directory", "Target", "", QString(), false, false, true);
    EXPECT_FALSE(QFileInfo::exists(path("made")));
    shell.developer = false;
    VBTools::GetIniDirectory("Directory", "Target", "", QString(), false, false, true);
    EXPECT_TRUE(QFileInfo(path("made/here")).isDir());
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(IniTest, AFolderUnderAFileGivesTheFailureMessageEvenWhenSilent)
{
    write("plain.txt");
    writeIni(QByteArray("[Directory]\nBad=") + path("plain.txt/sub").toUtf8() + "\n");
    // A file stands where a parent folder is needed. This failure is reported in both modes,
    // unlike the missing permission in the next test, which stays quiet when silent.
    for (bool silent : {false, true}) {
        testsupport::messages().clear();
        EXPECT_EQ(VBTools::GetIniDirectory("Directory", "Bad", "", QString(), silent, false, true),
                  path("plain.txt/sub/"));
        expectOneMessage(2545, path("plain.txt/sub/"));
    }
}

TEST_F(IniTest, AFolderThatCannotBeCreatedGivesTheMessageUnlessSilent)
{
    // A folder that allows only reading; with administrator rights, a place
    // where nobody may create folders.
    QString target = "/proc/meravo-no-such-folder/sub";
    if (readOnlyFoldersHold()) {
        QDir().mkpath(path("locked"));
        QFile::setPermissions(path("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        target = path("locked/sub");
    }
    writeIni("[Directory]\nBad=" + target.toUtf8() + "\n");
    EXPECT_EQ(VBTools::GetIniDirectory("Directory", "Bad", "", QString(), true, false, true), target + "/");
    EXPECT_TRUE(boxes().isEmpty());
    VBTools::GetIniDirectory("Directory", "Bad", "", QString(), false, false, true);
    expectOneMessage(2545, target + "/");
    EXPECT_FALSE(VBTools::CreateFolderPath(target, true));
    EXPECT_FALSE(QFileInfo::exists(target));
    // Gives the write permission back so that the folder can be cleared away. Without a locked
    // folder the call simply fails.
    QFile::setPermissions(path("locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(IniTest, WithoutTheLanguageDatabaseTheFailureTextIsLiteral)
{
    // The database is closed before its file is removed, because an open connection could go on
    // reading the deleted file.
    LanguageBas::CloseLanguageDB();
    QFile::remove(path("lang/language.mdb"));
    write("plain.txt");
    writeIni(QByteArray("[Directory]\nBad=") + path("plain.txt/sub").toUtf8() + "\n");
    VBTools::GetIniDirectory("Directory", "Bad", "", QString(), true, false, true);
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes().first().text, "Fehler beim Anlegen des Ordners: \n\n" + path("plain.txt/sub/"));
}

TEST_F(IniTest, CreateFolderPathAsksAboutAnExistingFolder)
{
    QDir().mkpath(path("exists"));
    // The answer has to be queued before the call that shows the box. No makes the call return
    // false, Yes makes the existing folder current.
    testsupport::messages().answerNext(ui::AnswerNo);
    EXPECT_FALSE(VBTools::CreateFolderPath(path("exists"), false));
    expectOneMessage(22160, path("exists").toUpper(), ui::YesNo);

    testsupport::messages().clear();
    testsupport::messages().answerNext(ui::AnswerYes);
    EXPECT_TRUE(VBTools::CreateFolderPath(path("exists"), false));
    EXPECT_EQ(QDir::currentPath(), path("exists"));

    testsupport::messages().clear();
    // When silent, an existing folder counts as success without a question, and a trailing
    // backslash does no harm.
    EXPECT_TRUE(VBTools::CreateFolderPath(path("exists\\"), true));
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(IniTest, CreateFolderPathHandlesDrivesRelativePathsAndFiles)
{
    EXPECT_TRUE(VBTools::CreateFolderPath("C:\\Meravo\\Log", true));
    EXPECT_TRUE(QFileInfo(logFolder() + "Meravo/Log").isDir());

    QDir::setCurrent(path("work"));
    EXPECT_TRUE(VBTools::CreateFolderPath("rel\\a\\b", true));
    EXPECT_TRUE(QFileInfo(path("work/rel/a/b")).isDir());
    // This folder would appear if each new level became current and the rest of the relative path
    // were then resolved from there.
    EXPECT_FALSE(QFileInfo::exists(path("work/rel/a/rel")));

    write("plain.txt");
    EXPECT_FALSE(VBTools::CreateFolderPath(path("plain.txt"), true));
    EXPECT_FALSE(VBTools::CreateFolderPath(path("plain.txt/sub"), true));
    EXPECT_FALSE(VBTools::CreateFolderPath("", true));
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(IniTest, ADriveThatCannotBeReachedIsReported)
{
    // With a plain file as XDG_STATE_HOME, the folder that stands for the drive cannot be made.
    // The message comes although the call is silent, and it names the drive in capitals.
    write("statefile");
    env.variables.insert("XDG_STATE_HOME", path("statefile"));
    EXPECT_FALSE(VBTools::CreateFolderPath("c:\\x", true));
    expectOneMessage(22130, "C:");
}

TEST_F(IniTest, MakeFolderPathCreatesEveryLevel)
{
    EXPECT_TRUE(VBTools::MakeFolderPath(path("mk/a/b")));
    EXPECT_TRUE(QFileInfo(path("mk/a/b")).isDir());
    // A path that exists already is a success, also with backslashes and one at the end.
    EXPECT_TRUE(VBTools::MakeFolderPath(path("mk\\a\\b\\")));
    write("plain.txt");
    EXPECT_FALSE(VBTools::MakeFolderPath(path("plain.txt/x/y")));
}

TEST_F(IniTest, EnvironmentValues)
{
    env.variables.insert("SQLANY", "/opt/sqlany");
    EXPECT_EQ(VBTools::GetEnvironment("SQLANY"), "/opt/sqlany");
    EXPECT_EQ(VBTools::GetEnvironment("NOT_SET"), "");
}

}  // namespace
