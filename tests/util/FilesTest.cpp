#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/file.h>

#include "platform/ui/CommonDialogs.h"
#include "platform/win/Paths.h"
#include "platform/win/Registry.h"
#include "tests/util/FileFixture.h"
#include "util/CmDialog.h"
#include "util/Global.h"
#include "util/ProjektDefaultsCLS.h"
#include "util/VBTools.h"

using vb::Variant;

namespace {

class FilesTest : public FileFixture {
protected:
    ui::ScriptedDialogService &dialogs() { return testsupport::dialogs(); }
    void setDocuments(const QString &folder)
    {
        QDir().mkpath(folder);
        ASSERT_TRUE(win::Registry::writeValue(win::RegistryHive::CurrentUser,
                                              "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                                              "Personal", win::RegistryValue::string(folder)));
    }
};

// ---- Existence and paths ----

TEST_F(FilesTest, ExistenceOfFilesFoldersAndPatterns)
{
    write("data/Meravo.INI");
    write("state/meravo/app.log");
    const QString data = path("data");
    struct Case {
        QString path;
        bool exists;
    };
    const Case cases[] = {
        {data + "/Meravo.INI", true},
        {data + "\\meravo.ini", true},  // found without regard to case
        {"  " + data + "/Meravo.INI  ", true},
        {data, true},
        {data + "/", true},
        {data + "\\", true},
        {data + "/*.ini", true},
        {data + "/*.xls", false},
        {data + "/Mer?vo.*", true},
        {data + "/missing.ini", false},
        {"c:\\app.log", true},
        {"", false},
        {"   ", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VBTools::FileExists(c.path), c.exists) << c.path.toStdString();
    EXPECT_TRUE(VBTools::FileExistsPlain(data + "/Meravo.INI"));
    EXPECT_TRUE(VBTools::IsFolder(data + "\\"));
    EXPECT_FALSE(VBTools::IsFolder(data + "/Meravo.INI"));
    EXPECT_FALSE(VBTools::IsFolder(""));
}

TEST_F(FilesTest, PathParts)
{
    struct Case {
        const char *path, *fileName, *directory, *folderPart;
    };
    const Case cases[] = {
        {"C:\\a\\b.txt", "b.txt", "C:\\a", "C:\\a"},
        {"C:b.txt", "b.txt", "", ""},
        {"b.txt", "b.txt", "", ""},
        {"C:\\x.txt", "x.txt", "C:", "C:\\"},
        {"/home/u/plan.lst", "plan.lst", "/home/u", "/home/u"},
        {"/x", "x", "", "/"},
        {"a\\b/c", "c", "a\\b", "a\\b"},
        {"C:\\a\\", "", "C:\\a", "C:\\a"},
        {"", "", "", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(VBTools::ExtractFileName(c.path), QString(c.fileName)) << c.path;
        EXPECT_EQ(VBTools::ExtractDirectory(c.path), QString(c.directory)) << c.path;
        EXPECT_EQ(VBTools::GetFolderPart(c.path), QString(c.folderPart)) << c.path;
    }
    EXPECT_EQ(VBTools::ExtractFileName("  C:\\a\\b.txt  "), "b.txt");

    QString p = "  C:\\a\\plan.v2.lst ";
    EXPECT_EQ(VBTools::GetFileExtension(p), "lst");
    EXPECT_EQ(p, "plan.v2.lst");
    p = "C:\\a.b\\noext";
    EXPECT_EQ(VBTools::GetFileExtension(p), "");
    EXPECT_EQ(p, "noext");
}

TEST_F(FilesTest, InvalidFileCharactersAreReplaced)
{
    EXPECT_EQ(VBTools::ReplaceInvalidFileChars("Plan A/B, Station 3", ""), "Plan AB Station 3");
    EXPECT_EQ(VBTools::ReplaceInvalidFileChars("a\\b:c*d?e\"f<g>h|i", "_"), "a_b_c_d_e_f_g_h_i");
    EXPECT_EQ(VBTools::CleanFileName("x|y", "-"), "x-y");
}

// ---- Copying, moving, renaming ----

TEST_F(FilesTest, CopyReportsFailureAndOverwritesOnlyWritableTargets)
{
    write("src.txt", "new");
    write("old.txt", "old");
    EXPECT_FALSE(VBTools::CopyFileFailed(path("src.txt"), path("copy.txt")));
    EXPECT_EQ(read("copy.txt"), "new");
    EXPECT_FALSE(VBTools::CopyFileFailed(path("SRC.TXT"), path("old.txt")));
    EXPECT_EQ(read("old.txt"), "new");

    write("ro.txt", "keep");
    QFile::setPermissions(path("ro.txt"), QFileDevice::ReadOwner);
    EXPECT_TRUE(VBTools::CopyFileFailed(path("src.txt"), path("ro.txt")));
    EXPECT_EQ(read("ro.txt"), "keep");

    EXPECT_FALSE(VBTools::GetLastCopyError().isEmpty()) << "the read-only target";

    EXPECT_TRUE(VBTools::CopyFileFailed(path("missing.txt"), path("x.txt")));
    EXPECT_FALSE(VBTools::GetLastCopyError().isEmpty());
    EXPECT_TRUE(VBTools::CopyFileWithApi(path("missing.txt"), path("x.txt")));
    EXPECT_TRUE(VBTools::CopyFileSucceeded(path("src.txt"), path("y.txt")));
    EXPECT_EQ(VBTools::GetLastCopyError(), QString()) << "a success clears the text";
    EXPECT_TRUE(VBTools::CopyFileFailed(path("src.txt"), path("plain-missing-dir/x.txt")));
}

TEST_F(FilesTest, RenameOnlyOntoAFreeName)
{
    write("a.txt", "a");
    write("b.txt", "b");
    EXPECT_FALSE(VBTools::RenameFile(path("a.txt"), path("b.txt")));
    EXPECT_FALSE(VBTools::RenameFile(path("a.txt"), path("B.TXT")));
    EXPECT_EQ(read("a.txt"), "a");
    EXPECT_EQ(read("b.txt"), "b");
    EXPECT_FALSE(VBTools::RenameFile(path("none.txt"), path("c.txt")));
    EXPECT_TRUE(VBTools::RenameFile(path("a.txt"), path("c.txt")));
    EXPECT_EQ(read("c.txt"), "a");
    EXPECT_FALSE(QFile::exists(path("a.txt")));
}

TEST_F(FilesTest, MovingKeepsTheContent)
{
    write("m.txt", "m");
    QDir().mkpath(path("to"));
    EXPECT_TRUE(VBTools::MoveFile(path("m.txt"), path("to\\m.txt")));
    EXPECT_EQ(read("to/m.txt"), "m");
    EXPECT_FALSE(VBTools::MoveFile(path("m.txt"), path("to/n.txt")));

    write("to/other.txt", "o");
    EXPECT_FALSE(VBTools::MoveFileByCopy(path("to/m.txt"), path("to/other.txt")));
    EXPECT_TRUE(VBTools::MoveFileByCopy(path("to/m.txt"), path("moved.txt")));
    EXPECT_EQ(read("moved.txt"), "m");
    EXPECT_FALSE(QFile::exists(path("to/m.txt")));
}

class CopyToFolderTest : public FilesTest {
protected:
    void SetUp() override
    {
        FilesTest::SetUp();
        write("layout.lst", "layout");
        QDir().mkpath(path("target"));
        win::DiskSpace::install(&disk);
    }
    void TearDown() override
    {
        win::DiskSpace::install(nullptr);
        FilesTest::TearDown();
    }
    bool copy(const bool *stop = nullptr)
    {
        return VBTools::CopyFileToFolder(path("layout.lst"), path("target/"), stop);
    }
    win::FakeDiskSpace disk;
};

TEST_F(CopyToFolderTest, CopiesWhenThereIsRoom)
{
    disk.bytes = 1 << 20;
    EXPECT_TRUE(copy());
    EXPECT_EQ(read("target/layout.lst"), "layout");
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_FALSE(VBTools::CopyFileToFolder(path("none.lst"), path("target"), nullptr));
    EXPECT_FALSE(VBTools::CopyFileToFolder(path("layout.lst"), path("no-folder"), nullptr));
}

TEST_F(CopyToFolderTest, AsksWhenTheFolderIsTooFull)
{
    disk.bytes = 10;
    testsupport::messages().answerNext(ui::AnswerCancel);
    EXPECT_FALSE(copy());
    expectOneMessage(2573, path("layout.lst"), ui::YesNoCancel);
    EXPECT_FALSE(QFile::exists(path("target/layout.lst")));

    testsupport::messages().clear();
    testsupport::messages().answerNext(ui::AnswerYes);
    EXPECT_TRUE(copy());
    EXPECT_EQ(read("target/layout.lst"), "layout");
}

TEST_F(CopyToFolderTest, WaitingForRoomEndsOnCancelOrTheStopFlag)
{
    disk.bytes = 10;
    testsupport::messages().answerNext(ui::AnswerNo);
    testsupport::messages().answerNext(ui::AnswerOk);
    testsupport::messages().answerNext(ui::AnswerCancel);
    EXPECT_FALSE(copy());
    ASSERT_EQ(boxes().size(), 3);
    EXPECT_TRUE(boxes().at(1).text.startsWith("MSG2574"));
    EXPECT_EQ(ui::buttonsOf(boxes().at(1).style), ui::OkCancel);

    testsupport::messages().clear();
    const bool stop = true;
    testsupport::messages().answerNext(ui::AnswerNo);
    testsupport::messages().answerNext(ui::AnswerOk);
    EXPECT_FALSE(copy(&stop));
    EXPECT_EQ(boxes().size(), 2);
}

// ---- Current folder and drive ----

TEST_F(FilesTest, ChangingTheCurrentFolder)
{
    QDir().mkpath(path("Plans/Old"));
    VBTools::ChangeDirectory(path("plans\\old\\"));
    EXPECT_EQ(QDir::currentPath(), path("Plans/Old"));
    EXPECT_TRUE(boxes().isEmpty());

    VBTools::ChangeDirectory(path("nowhere"));
    expectOneMessage(22120, path("nowhere"));
    EXPECT_EQ(QDir::currentPath(), path("Plans/Old"));

    EXPECT_TRUE(VBTools::SetCurrentDrive(3));
    EXPECT_EQ(QDir::currentPath() + "/", logFolder());
    EXPECT_FALSE(VBTools::SetCurrentDrive(0));
}

// ---- Searching ----

class FindFilesTest : public FilesTest {
protected:
    void SetUp() override
    {
        FilesTest::SetUp();
        write("L/a.lst", "12345");
        write("L/readme.txt");
        write("L/bla-plan");
        write("L/bla-x.lst");
        write("L/Sub/b.LST");
        write("L/Sub/x.lst/c.lst");
        VBTools::FindFilesFound = false;
        VBTools::FindFilesCancel = false;
    }
    QStringList names(const QList<VBTools::FileFindRecord> &records) const
    {
        QStringList result;
        for (const auto &r : records)
            result.append(r.Folder.mid(path("L").size()) + r.Name);
        result.sort();
        return result;
    }
};

TEST_F(FindFilesTest, RecursiveSearchFindsEveryFileOnce)
{
    QList<VBTools::FileFindRecord> records;
    VBTools::FindFiles(path("L\\"), -1, "*.lst", records);
    EXPECT_EQ(names(records), QStringList({"/Sub/b.LST", "/Sub/x.lst/c.lst", "/a.lst", "/bla-x.lst"}));
    EXPECT_TRUE(VBTools::FindFilesFound);
    EXPECT_EQ(VBTools::CountFiles(path("L"), "*.lst"), 4);
}

TEST_F(FindFilesTest, FlatSearchAndPatterns)
{
    QList<VBTools::FileFindRecord> records;
    VBTools::FindFiles(path("L"), 0, "bla-*.*", records);
    EXPECT_EQ(names(records), QStringList({"/bla-plan", "/bla-x.lst"}));
    records.clear();
    VBTools::FindFiles(path("L"), 1, "*.lst", records);  // only -1 searches below
    ASSERT_EQ(names(records), QStringList({"/a.lst", "/bla-x.lst"}));
    const auto &a = records.first().Name == "a.lst" ? records.first() : records.last();
    EXPECT_EQ(a.Folder, path("L/"));
    EXPECT_EQ(a.ShortName, "a.lst");
    EXPECT_EQ(a.Size, 5u);
    EXPECT_EQ(a.Attributes & VBTools::AttrDirectory, 0u);
    EXPECT_GT(a.LastWriteTime, 116444736000000000LL);

    VBTools::FindFilesFound = false;
    records.clear();
    VBTools::FindFiles(path("L"), -1, "*.xls", records);
    EXPECT_TRUE(records.isEmpty());
    EXPECT_FALSE(VBTools::FindFilesFound);
    VBTools::FindFiles(path("missing"), -1, "*.*", records);
    EXPECT_TRUE(records.isEmpty());
}

TEST_F(FindFilesTest, ACancelledSearchStops)
{
    VBTools::FindFilesCancel = true;
    QList<VBTools::FileFindRecord> records;
    VBTools::FindFiles(path("L"), -1, "*.*", records);
    EXPECT_LE(records.size(), 1);
}

TEST_F(FilesTest, DuplicateTextsKeepTheFirst)
{
    QStringList texts{"b", "a", "b", "B", "a"};
    VBTools::RemoveDuplicateTexts(texts);
    EXPECT_EQ(texts, QStringList({"b", "a", "B"}));
}

TEST_F(FilesTest, AttributeLettersAndFileTimes)
{
    EXPECT_EQ(VBTools::AttributeLetters(0), "");
    EXPECT_EQ(VBTools::AttributeLetters(1 | 2 | 4 | 16 | 32 | 128 | 2048), "ACDHNRS");
    EXPECT_EQ(VBTools::AttributeLetters(VBTools::AttrDirectory | VBTools::AttrReadOnly), "DR");
    // 5.3.2024 07:08:09 UTC
    const qint64 t = (qint64(1709622489) * 1000) * 10000 + 116444736000000000LL;
    EXPECT_EQ(VBTools::FileTimeText(t), "05.03.2024     07:08:09");

    write("info/Plan.txt", QByteArray(2048 + 600, 'x'));
    const VBTools::FileInfoRecord info = VBTools::GetFileInfo(path("info/plan.txt"));
    EXPECT_EQ(info.Name, "Plan.txt");
    EXPECT_EQ(info.Folder, path("info"));
    EXPECT_EQ(info.SizeKB, 3);
    EXPECT_EQ(info.Attributes, "N");
    EXPECT_FALSE(info.TypeName.isEmpty());
}

TEST_F(FilesTest, SameFolderByTextOrByATestFile)
{
    QDir().mkpath(path("real"));
    ASSERT_TRUE(QFile::link(path("real"), path("alias")));
    QDir().mkpath(path("other"));
    EXPECT_TRUE(VBTools::IsSameFolder(path("real/"), path("real")));
    EXPECT_TRUE(VBTools::IsSameFolder(path("alias/"), path("real/")));
    EXPECT_FALSE(VBTools::IsSameFolder(path("other/"), path("real/")));
    EXPECT_FALSE(VBTools::IsSameFolder(path("missing/"), path("real/")));
    EXPECT_TRUE(QDir(path("real")).isEmpty());  // the test file is gone again
}

TEST_F(FilesTest, AFileLockedByAnotherHolderIsInUse)
{
    write("busy.txt", "x");
    EXPECT_FALSE(VBTools::IsFileInUse(path("busy.txt"), false));
    QFile holder(path("busy.txt"));
    ASSERT_TRUE(holder.open(QIODevice::ReadOnly));
    ASSERT_EQ(::flock(holder.handle(), LOCK_EX | LOCK_NB), 0);
    EXPECT_TRUE(VBTools::IsFileInUse(path("busy.txt"), false));
    holder.close();
    EXPECT_TRUE(boxes().isEmpty());

    EXPECT_FALSE(VBTools::IsFileInUse(path("none.txt"), true));
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_FALSE(VBTools::IsFileInUse(path("none.txt"), false));
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes().first().text.startsWith("MSG2409 [" + VBTools::GetSystemErrorText(ENOENT) + "] [2]"));
}

TEST_F(FilesTest, SystemErrorTexts)
{
    EXPECT_FALSE(VBTools::GetSystemErrorText(ENOENT).isEmpty());
    EXPECT_EQ(VBTools::LastFileErrorNumber(), 0);
    EXPECT_EQ(VBTools::GetSystemErrorText(987654), "");
    EXPECT_EQ(VBTools::LastFileErrorNumber(), 9999);
    EXPECT_EQ(VBTools::LastFileErrorText(), "Der Fehlertext zu ReturnCode 987654 konnte nicht ermittelt werden.");
}

// ---- System folders and disk ----

TEST_F(FilesTest, SystemFoldersAndFreeSpace)
{
    EXPECT_EQ(VBTools::GetWindowsDir(), path("config/"));
    EXPECT_EQ(VBTools::GetSystemDir(), path("prog/"));
    setDocuments(path("home/Dokumente"));
    EXPECT_EQ(VBTools::GetDocumentsFolder(), path("home/Dokumente"));

    win::FakeDiskSpace disk;
    disk.bytes = 4096;
    win::DiskSpace::install(&disk);
    EXPECT_EQ(VBTools::GetDiskFree(false), 4096.0);
    EXPECT_EQ(VBTools::GetDiskFree(true), 4.0);
    win::DiskSpace::install(nullptr);
}

// ---- Dialogs ----

TEST_F(FilesTest, FolderPickerGivesTheChoiceOrTheStartFolder)
{
    dialogs().answerNext(ui::DialogAnswer::folder(path("chosen")));
    EXPECT_EQ(VBTools::BrowseForFolder(nullptr, "Zielordner", path("start"), false, true), path("chosen"));
    ASSERT_EQ(dialogs().shown().size(), 1);
    EXPECT_EQ(dialogs().shown().first().kind, ui::DialogKind::Folder);
    EXPECT_EQ(dialogs().shown().first().title, "Zielordner");
    EXPECT_EQ(dialogs().shown().first().folder, path("start"));

    dialogs().answerNext(ui::DialogAnswer::cancel());
    EXPECT_EQ(VBTools::BrowseForFolder(nullptr, "Zielordner", "c:\\", true, false), "c:\\");
    EXPECT_TRUE(dialogs().shown().last().includeFiles);
}

class CommonDialogTest : public FilesTest {
protected:
    void SetUp() override
    {
        FilesTest::SetUp();
        setDocuments(path("home/Documents"));
        util::cmDialog() = ui::CommonDialog();
    }
    QString title() const { return LanguageBas::ProgramTitle() + " MSG22001"; }
};

TEST_F(CommonDialogTest, TheSpreadsheetExportSavesWithoutRememberingAFolder)
{
    dialogs().answerNext(ui::DialogAnswer::file(path("out/Plan.xls")));
    EXPECT_EQ(VBTools::ShowCommonDialog("", "Excel Dateien|*.xls", 6, 2, "Plan.xls"), path("out/Plan.xls"));
    const ui::DialogRequest &r = dialogs().shown().first();
    EXPECT_EQ(r.kind, ui::DialogKind::Save);
    EXPECT_EQ(r.fileName, "Plan.xls");
    EXPECT_EQ(r.filter, "Excel Dateien|*.xls");
    EXPECT_EQ(r.flags, 6 | 0x800);
    EXPECT_EQ(r.folder, path("home/Documents"));
    EXPECT_EQ(r.title, title());
    EXPECT_TRUE(util::cmDialog().CancelError);
    EXPECT_FALSE(QFile::exists(path("config/Meravo.INI")));
}

TEST_F(CommonDialogTest, CancellingGivesAnEmptyTextAndRemembersNothing)
{
    dialogs().answerNext(ui::DialogAnswer::cancel());
    EXPECT_EQ(VBTools::ShowCommonDialog("Import", "Alle|*.*", 0, 1, ""), "");
    EXPECT_EQ(util::cmDialog().Error(), 32755);
    EXPECT_EQ(VBTools::ReadIni("Default Directory", "Import", "<none>"), Variant("<none>"));
}

TEST_F(CommonDialogTest, TheFolderLastUsedIsRememberedPerKey)
{
    QDir().mkpath(path("imports/2024"));
    dialogs().answerNext(ui::DialogAnswer::file(path("imports/2024/liste.txt")));
    VBTools::ShowCommonDialog("Import", "Text|*.txt", 0, 1, "");
    EXPECT_EQ(VBTools::ReadIni("Default Directory", "Import", ""), Variant(path("imports/2024/")));

    dialogs().answerNext(ui::DialogAnswer::cancel());
    VBTools::ShowCommonDialog("Import", Variant(), 0, 1, "");
    EXPECT_EQ(dialogs().shown().last().folder, path("imports/2024/"));
    EXPECT_EQ(dialogs().shown().last().filter, "Text|*.txt");  // no filter keeps the last one

    // A remembered folder that was deleted opens the documents folder.
    QDir(path("imports")).removeRecursively();
    dialogs().answerNext(ui::DialogAnswer::cancel());
    VBTools::ShowCommonDialog("Import", Variant(), 0, 1, "");
    EXPECT_EQ(dialogs().shown().last().folder, path("home/Documents"));
}

TEST_F(CommonDialogTest, TheKeyCanBeTheStartFolderItself)
{
    QDir().mkpath(path("Layouts"));
    dialogs().answerNext(ui::DialogAnswer::cancel());
    VBTools::ShowCommonDialog(path("layouts\\"), Variant(), 0, 1, "", true);
    EXPECT_EQ(dialogs().shown().last().folder, path("Layouts/"));
}

TEST_F(CommonDialogTest, AFilterNumberNamesAScreenText)
{
    dialogs().answerNext(ui::DialogAnswer::cancel());
    dialogs().answerNext(ui::DialogAnswer::cancel());
    VBTools::ShowCommonDialog("", Variant(500), 0, 1, "");
    EXPECT_EQ(dialogs().shown().at(0).filter, "Bilder|*.bmp;*.jpg");
    VBTools::ShowCommonDialog("", Variant(501), 0, 1, "");
    EXPECT_EQ(dialogs().shown().at(1).filter, LanguageBas::ProgramTitle() + " *.lst|*.lst");
}

TEST_F(CommonDialogTest, OtherKindsRunTheirDialog)
{
    struct Case {
        qint16 kind;
        ui::DialogKind expected;
    };
    const Case cases[] = {{3, ui::DialogKind::Color},
                          {4, ui::DialogKind::Font},
                          {5, ui::DialogKind::Printer},
                          {6, ui::DialogKind::Help}};
    for (const Case &c : cases) {
        dialogs().answerNext(ui::DialogAnswer::ok());
        EXPECT_EQ(VBTools::ShowCommonDialog("", Variant(), 0, c.kind, "name"), "name");
        EXPECT_EQ(dialogs().shown().last().kind, c.expected);
    }
    // An unknown kind runs nothing; the file name stands as it is.
    EXPECT_EQ(VBTools::ShowCommonDialog("", Variant(), 0, 9, "name"), "name");
    EXPECT_EQ(dialogs().shown().size(), 4);
}

TEST_F(CommonDialogTest, WithTheProfileVariantTheFoldersLiveInTheProjectDefaults)
{
    ProjektDefaultsCLS &defaults = GLOBAL::ProjektDefaults();
    defaults.APIsActiv = true;
    QDir().mkpath(path("fallback"));
    QDir().mkpath(path("picked"));
    defaults.DefaultPath = vb::Variant(QString());
    dialogs().answerNext(ui::DialogAnswer::file(path("picked/a.txt")));
    VBTools::ShowCommonDialog("Import", Variant(), 0, 1, "", false, path("fallback"));
    EXPECT_EQ(dialogs().shown().last().folder, path("fallback"));
    EXPECT_EQ(VBTools::GetProfileValue(defaults.DefaultPath, "Default Directory", "Import"), path("picked/"));

    dialogs().answerNext(ui::DialogAnswer::cancel());
    VBTools::ShowCommonDialog("Import", Variant(), 0, 1, "", false, path("fallback"));
    EXPECT_EQ(dialogs().shown().last().folder, path("picked/"));
    EXPECT_FALSE(QFile::exists(path("config/Meravo.INI")));
    defaults.APIsActiv = false;
    defaults.DefaultPath = Variant();
}

TEST_F(FilesTest, OpenFileDialogWithSeveralFiles)
{
    dialogs().answerNext(ui::DialogAnswer::files({"/d/a.txt", "/d/b.txt"}));
    EXPECT_EQ(VBTools::OpenFileDialog(nullptr, "Text|*.txt", path("work")), QString("/d") + QChar(0) + "a.txt" +
                                                                                 QChar(0) + "b.txt");
    EXPECT_EQ(dialogs().shown().first().flags, 0x85614);
    dialogs().answerNext(ui::DialogAnswer::file("/d/a.txt"));
    EXPECT_EQ(VBTools::OpenFileDialog(nullptr, "Text|*.txt", path("work")), "/d/a.txt");
    dialogs().answerNext(ui::DialogAnswer::cancel());
    EXPECT_EQ(VBTools::OpenFileDialog(nullptr, "Text|*.txt", path("work")), "");
}

}  // namespace
