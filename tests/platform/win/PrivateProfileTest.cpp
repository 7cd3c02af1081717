/*
 * Checks how PrivateProfile reads and writes INI files, down to the single byte. The fixture makes
 * a temporary folder the Windows folder, where names without a folder are looked up, so "Test.INI"
 * and path() mean the same file. Test content is written around the class with put(), which also
 * empties the cache shared by the process; results are read back through the class or as raw
 * bytes, which also show line ends, comments and encoding. Section and key names match without
 * regard to case, and the first of several equal names counts.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/stat.h>

#include "platform/win/Environment.h"
#include "platform/win/PrivateProfile.h"
#include "tests/support/FileSizeLimit.h"

using win::PrivateProfile;

namespace {

class PrivateProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        env.windowsDir = tmp.path() + "/";
        win::Environment::install(&env);
        // The cache outlives a test, so what an earlier one read is dropped before the next
        // begins.
        PrivateProfile::clearCache();
    }
    void TearDown() override { win::Environment::install(nullptr); }

    QString path(const QString &name = "Test.INI") const { return tmp.path() + "/" + name; }

    // Replaces the file without going through PrivateProfile, then clears the cache so that the
    // next read starts from these bytes.
    void put(const QByteArray &bytes, const QString &name = "Test.INI")
    {
        QFile f(path(name));
        // A fatal failure leaves just this helper; the calling test goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        PrivateProfile::clearCache();
    }

    // A file that is missing or cannot be opened looks like an empty one here.
    QByteArray bytes(const QString &name = "Test.INI") const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QString read(const QString &section, const QString &key, const QString &def = "<none>")
    {
        return PrivateProfile::readString("Test.INI", section, key, def);
    }

    QTemporaryDir tmp;
    win::FakeEnvironment env;
};

TEST_F(PrivateProfileTest, NamesCompareWithoutRegardToCase)
{
    put("[Directory]\nDatabase=C:\\DB\\\n[System]\nLanguage = German \n");
    // Backslashes in values are plain characters, also the one at the end of the line.
    EXPECT_EQ(read("DIRECTORY", "database"), "C:\\DB\\");
    EXPECT_EQ(read("system", "LANGUAGE"), "German");
    EXPECT_EQ(read("System", "Missing"), "<none>");
    EXPECT_EQ(read("Nowhere", "Language"), "<none>");
    EXPECT_EQ(PrivateProfile::readString("Missing.INI", "System", "Language", "dflt"), "dflt");
}

TEST_F(PrivateProfileTest, TheReadBufferCutsLongValues)
{
    const QString longValue(600, 'x');
    put("[S]\nK=" + longValue.toLatin1() + "\n");
    // The size counts the closing NUL of the buffer, so 520 leaves 519 characters. A size of 0
    // means no limit, and the default text is cut in the same way.
    EXPECT_EQ(PrivateProfile::readString("Test.INI", "S", "K", "", 520).size(), 519);
    EXPECT_EQ(PrivateProfile::readString("Test.INI", "S", "K", "", 0), longValue);
    EXPECT_EQ(PrivateProfile::readString("Test.INI", "S", "None", QString(600, 'd'), 520).size(), 519);
}

TEST_F(PrivateProfileTest, ToleratesUnusualFiles)
{
    struct Case {
        const char *name;
        QByteArray content;
        const char *section;
        const char *key;
        QString expected;
    };
    const QString huge(10000, 'v');
    // The array keeps the NULs inside the text. Its length is passed as sizeof - 1, without the
    // closing NUL, since a QByteArray made from the pointer alone would end at the first byte.
    static const char rubbish[] = "\0\1\2[S\0]\n\xFF\xFE=\n";
    // The encoding is found from the content: a lone byte FC is not valid UTF-8, so that file is
    // read as Windows-1252, where 0x80 is €. Blanks and tabs around names and values are dropped,
    // unless quotes protect them. A later section of the same name is not looked at, even for a
    // key the first one lacks.
    const Case cases[] = {
        {"line without =", "[S]\njust text\nK=1\n", "S", "K", "1"},
        {"first of duplicate sections", "[S]\nK=first\n[T]\n[s]\nK=second\nL=only in second\n", "S", "K", "first"},
        {"second section not merged", "[S]\nK=first\n[s]\nL=only in second\n", "S", "L", "<none>"},
        {"first of duplicate keys", "[S]\nk=1\nK=2\n", "S", "K", "1"},
        {"value of 10,000 characters", "[S]\nK=" + huge.toLatin1() + "\n", "S", "K", huge},
        {"Windows line ends", "[S]\r\nK=crlf\r\nL=2\r\n", "S", "K", "crlf"},
        {"byte-order mark", "\xEF\xBB\xBF[S]\nK=bom\n", "S", "K", "bom"},
        {"UTF-8", "[S]\nK=M\xC3\xBCller\n", "S", "K", QString::fromUtf8("M\xC3\xBCller")},
        {"Windows-1252", "[S]\nK=M\xFCller \x80\n", "S", "K", QString::fromUtf8("M\xC3\xBCller \xE2\x82\xAC")},
        {"comment", "[S]\n;K=commented\nK=real\n", "S", "K", "real"},
        {"keys before any section", "K=outside\n[S]\n", "S", "K", "<none>"},
        {"quoted value", "[S]\nK=\" padded \"\n", "S", "K", " padded "},
        {"unclosed section header", "[S\nK=1\n", "S", "K", "1"},
        {"blanks and tabs around", "  [ S ]  \n\t K \t=\t v w \t\n", "S", "K", "v w"},
        {"no line end at the end", "[S]\nK=last", "S", "K", "last"},
        {"empty file", "", "S", "K", "<none>"},
        {"binary rubbish", QByteArray(rubbish, sizeof rubbish - 1), "S", "K", "<none>"},
    };
    for (const Case &c : cases) {
        put(c.content);
        EXPECT_EQ(read(c.section, c.key), c.expected) << c.name;
    }
}

TEST_F(PrivateProfileTest, ReadsTheLeadingWholeNumber)
{
    // Text that is no number gives 0, but an empty value gives the default, like a missing key.
    // Reading stops at the first character that does not fit: "12abc" is 12 and "0x10" is 0.
    // 4294967295 is 2^32 - 1 and wraps to -1.
    put("[N]\na=12\nb=-5\nc=abc\nd=12abc\ne=\nf= 7 \ng=4294967295\nh=+3\ni=0x10\n");
    struct Case {
        const char *key;
        qint32 expected;
    };
    const Case cases[] = {{"a", 12}, {"b", -5}, {"c", 0},  {"d", 12}, {"e", 99},
                          {"f", 7},  {"g", -1}, {"h", 3},  {"i", 0},  {"missing", 99}};
    for (const Case &c : cases)
        EXPECT_EQ(PrivateProfile::readInt("Test.INI", "N", c.key, 99), c.expected) << c.key;
}

TEST_F(PrivateProfileTest, WriteReplacesTheLineInPlaceAndKeepsTheRest)
{
    const QByteArray before = "; Meravo settings\n[Directory]\nDatabase = C:\\Old\\  \n\n; keep me\nfree text line\n"
                              "[System]\nLanguage=German\n";
    put(before);
    // The key keeps the spelling it has in the file, not the one passed in. The blanks round "="
    // and at the end of the line go with the old value.
    ASSERT_TRUE(PrivateProfile::writeString("Test.INI", "DIRECTORY", "DATABASE", "D:\\New\\"));
    EXPECT_EQ(bytes(), QByteArray("; Meravo settings\n[Directory]\nDatabase=D:\\New\\\n\n; keep me\nfree text line\n"
                                  "[System]\nLanguage=German\n"));
    EXPECT_EQ(read("Directory", "Database"), "D:\\New\\");
}

TEST_F(PrivateProfileTest, MissingKeysAndSectionsAreAppended)
{
    put("[A]\nx=1\n\n[B]\ny=2\n");
    // The new line goes directly after the last line with content, so the blank line before [B]
    // still separates the sections.
    ASSERT_TRUE(PrivateProfile::writeString("Test.INI", "a", "New", "n"));
    // A new section goes to the end of the file, with no blank line before it.
    ASSERT_TRUE(PrivateProfile::writeString("Test.INI", "C", "z", "3"));
    EXPECT_EQ(bytes(), QByteArray("[A]\nx=1\nNew=n\n\n[B]\ny=2\n[C]\nz=3\n"));
}

TEST_F(PrivateProfileTest, WriteGoesToTheFirstOfDuplicateSections)
{
    put("[S]\nK=1\n[S]\nK=2\n");
    ASSERT_TRUE(PrivateProfile::writeString("Test.INI", "S", "K", "x"));
    // A missing key is added to the first section as well. In the second one it would be lost to
    // readers, who look no further than the first.
    ASSERT_TRUE(PrivateProfile::writeString("Test.INI", "S", "L", "y"));
    EXPECT_EQ(bytes(), QByteArray("[S]\nK=x\nL=y\n[S]\nK=2\n"));
}

TEST_F(PrivateProfileTest, WriteKeepsLineEndsMarkAndOddLines)
{
    const QString huge(10000, 'v');
    // The mark, the line without "=" and the long value all have to come back unchanged, and the
    // rewritten line has to end in CR LF like its neighbours.
    put("\xEF\xBB\xBF[S]\r\nno equals sign\r\nBig=" + huge.toLatin1() + "\r\nK=old\r\n");
    ASSERT_TRUE(PrivateProfile::writeString("Test.INI", "S", "K", "new"));
    EXPECT_EQ(bytes(), "\xEF\xBB\xBF[S]\r\nno equals sign\r\nBig=" + huge.toLatin1() + "\r\nK=new\r\n");
}

// Start-up writes values that mostly stand there already; such a write
// leaves the file itself in place (same inode), and a changed one replaces it.
TEST_F(PrivateProfileTest, WritingTheStoredValueAgainLeavesTheFileUntouched)
{
    put("[S]\nK=v\n");
    // Gives the file's inode number, or 0 if it cannot be asked.
    auto inode = [this] {
        struct stat st {};
        return ::stat(QFile::encodeName(path()).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const ino_t before = inode();
    // Without this check, two failed calls would both give 0 and pass as an unchanged file.
    ASSERT_NE(before, ino_t(0));
    // Names in another case still mean the stored entry, so this counts as no change.
    ASSERT_TRUE(PrivateProfile::writeString("Test.INI", "s", "k", "v"));
    EXPECT_EQ(inode(), before);
    EXPECT_EQ(bytes(), QByteArray("[S]\nK=v\n"));
    ASSERT_TRUE(PrivateProfile::writeString("Test.INI", "S", "K", "w"));
    EXPECT_EQ(bytes(), QByteArray("[S]\nK=w\n"));
    EXPECT_EQ(read("S", "K"), QStringLiteral("w"));
}

TEST_F(PrivateProfileTest, AnOlderFileIsRewrittenAsUtf8WithTheSameText)
{
    // The lone byte FC makes this a Windows-1252 file. Changing K rewrites the whole text, so the
    // ü in the untouched Name line turns from FC into C3 BC; left alone, it would be a stray byte
    // in a UTF-8 file.
    put("[S]\nName=M\xFCller\nK=1\n");
    ASSERT_TRUE(PrivateProfile::writeString("Test.INI", "S", "K", "2"));
    EXPECT_EQ(bytes(), QByteArray("[S]\nName=M\xC3\xBCller\nK=2\n"));
    EXPECT_EQ(read("S", "Name"), QString::fromUtf8("M\xC3\xBCller"));
}

TEST_F(PrivateProfileTest, ANewFileAndItsFolderAreCreated)
{
    // The name has a folder, so it is not sought in the Windows folder; neither sub nor dir exists
    // yet.
    const QString file = tmp.path() + "/sub/dir/New.INI";
    ASSERT_TRUE(PrivateProfile::writeString(file, "S", "K", "v"));
    EXPECT_EQ(PrivateProfile::readString(file, "s", "k", ""), "v");
    EXPECT_EQ(bytes("sub/dir/New.INI"), QByteArray("[S]\nK=v\n"));
}

TEST_F(PrivateProfileTest, AValueNeverAddsLinesAndBadNamesAreRefused)
{
    put("[S]\nK=1\n");
    // A CR LF pair and a single LF each become one blank. The value stays on its line and cannot
    // open a section or add a key.
    ASSERT_TRUE(PrivateProfile::writeString("Test.INI", "S", "K", "a\r\n[Evil]\nX=1"));
    EXPECT_EQ(read("S", "K"), "a [Evil] X=1");
    EXPECT_EQ(read("Evil", "X"), "<none>");
    // These names could not be read back: "=" would end the key early, a key starting with "["
    // would look like a header, and "]" would close the section name too soon. Empty names are
    // refused too.
    EXPECT_FALSE(PrivateProfile::writeString("Test.INI", "S", "A=B", "1"));
    EXPECT_FALSE(PrivateProfile::writeString("Test.INI", "S", "", "1"));
    EXPECT_FALSE(PrivateProfile::writeString("Test.INI", "S", "[T]", "1"));
    EXPECT_FALSE(PrivateProfile::writeString("Test.INI", "S]x", "K", "1"));
    EXPECT_FALSE(PrivateProfile::writeString("Test.INI", "", "K", "1"));
    EXPECT_EQ(bytes(), QByteArray("[S]\nK=a [Evil] X=1\n"));
}

TEST_F(PrivateProfileTest, AFailedWriteLeavesTheFile)
{
    put("[S]\nK=1\n");
    // path() is a plain file, so no folder can be made below it.
    EXPECT_FALSE(PrivateProfile::writeString(path() + "/below/x.ini", "S", "K", "2"));
    // The file itself stays writable, but no entry can be added to its folder or replaced there.
    QFile::setPermissions(tmp.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const bool written = PrivateProfile::writeString("Test.INI", "S", "K", "2");
    // Rights are given back before any check, so that the temporary folder can be removed whatever
    // the outcome.
    QFile::setPermissions(tmp.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (written) {
        // Administrator rights ignore folder permissions; nobody may write here.
        EXPECT_FALSE(PrivateProfile::writeString("/proc/version", "S", "K", "2"));
        // The write went through, so the checks below, which expect the old content, do not apply.
        return;
    }
    EXPECT_EQ(bytes(), QByteArray("[S]\nK=1\n"));
    EXPECT_EQ(read("S", "K"), "1");
}

// A failed write says so, with its reason, and leaves the file: a write of
// several keys writes none of them.
TEST_F(PrivateProfileTest, AFailedWriteGivesItsReason)
{
    const QByteArray before = "[S]\nK=1\n";
    struct Case {
        const char *name;
        // Does the write that has to fail and passes on where its reason is to be stored.
        std::function<bool(QString *)> write;
        QString reason;  // what the reason holds
    };
    const Case cases[] = {
        {"a folder that cannot be made",
         [this](QString *reason) { return PrivateProfile::writeString(path() + "/below/x.ini", "S", "K", "2", reason); },
         path() + "/below"},
        // The file may not grow, for root as well: the disk is as good as full.
        {"a file that may not grow",
         [this](QString *reason) {
             // The limit is the present size of 8 bytes; with K=2 and L=3 the file would need 12.
             // The limit ends with this lambda, before the checks run.
             const testsupport::ScopedFileSizeLimit limit(rlim_t(bytes().size()));
             EXPECT_TRUE(limit.set());
             return PrivateProfile::writeStrings("Test.INI", {{"S", "K", "2"}, {"S", "L", "3"}}, reason);
         },
         QString::fromLocal8Bit(std::strerror(EFBIG))},
        {"a key that cannot stand as a name",
         [](QString *reason) { return PrivateProfile::writeStrings("Test.INI", {{"S", "K", "2"}, {"S", "A=B", "3"}}, reason); },
         "A=B"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        put(before);
        QString reason;
        EXPECT_FALSE(c.write(&reason));
        EXPECT_TRUE(reason.contains(c.reason)) << reason.toStdString();
        // The file and the cache are checked separately: the reads below would show the new values
        // if a failed write had left them in the cache.
        EXPECT_EQ(bytes(), before);
        EXPECT_EQ(read("S", "K"), "1");
        EXPECT_EQ(read("S", "L"), "<none>");
    }
    // Without the limit the same write goes through, both keys at once.
    QString reason;
    // The same two entries now succeed, which shows that the limit caused the failure above and
    // not the data.
    EXPECT_TRUE(PrivateProfile::writeStrings("Test.INI", {{"S", "K", "2"}, {"S", "L", "3"}}, &reason));
    EXPECT_EQ(bytes(), QByteArray("[S]\nK=2\nL=3\n"));
}

TEST_F(PrivateProfileTest, TheFileNameIsFoundWithoutRegardToCase)
{
    put("[S]\nK=1\n", "Meravo.INI");
    EXPECT_EQ(PrivateProfile::readString("MERAVO.ini", "S", "K", ""), "1");
    // The write has to go to the file already there. On a file system that tells case apart, a
    // second file under the new spelling would leave two versions of the settings.
    ASSERT_TRUE(PrivateProfile::writeString("meravo.ini", "S", "K", "2"));
    EXPECT_FALSE(QFile::exists(path("meravo.ini")));
    EXPECT_EQ(bytes("Meravo.INI"), QByteArray("[S]\nK=2\n"));
    EXPECT_EQ(PrivateProfile::readString("MERAVO.ini", "S", "K", ""), "2");
}

TEST_F(PrivateProfileTest, ChangesBehindTheCacheAreSeen)
{
    put("[S]\nK=1\n");
    // This read fills the cache, and unlike put() the code below does not clear it.
    EXPECT_EQ(read("S", "K"), "1");
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The new content is a byte longer, so the change shows in the size even if the file time has
    // not moved on.
    f.write("[S]\nK=22\n");
    f.close();
    EXPECT_EQ(read("S", "K"), "22");
    QFile::remove(path());
    EXPECT_EQ(read("S", "K"), "<none>");
}

TEST_F(PrivateProfileTest, RemovesKeysAndSectionsAndListsNames)
{
    put("[A]\nx=1\ny=2\n[B]\nz=3\n[a]\nw=4\n");
    // Names come in file order and in the spelling of their first appearance; the later [a] is the
    // same section as [A] and is not listed again.
    EXPECT_EQ(PrivateProfile::sectionNames("Test.INI"), QStringList({"A", "B"}));
    EXPECT_EQ(PrivateProfile::keyNames("Test.INI", "a"), QStringList({"x", "y"}));
    ASSERT_TRUE(PrivateProfile::removeKey("Test.INI", "A", "X"));
    EXPECT_EQ(bytes(), QByteArray("[A]\ny=2\n[B]\nz=3\n[a]\nw=4\n"));
    // Unlike removeKey(), which leaves the later [a] alone, this takes out both sections of the
    // name. Otherwise the second would become the first and its w=4 would suddenly be read.
    ASSERT_TRUE(PrivateProfile::removeSection("Test.INI", "a"));
    EXPECT_EQ(bytes(), QByteArray("[B]\nz=3\n"));
    // Removing what is not there counts as success, since the wanted state already holds.
    EXPECT_TRUE(PrivateProfile::removeKey("Test.INI", "B", "missing"));
    EXPECT_TRUE(PrivateProfile::removeSection("Test.INI", "missing"));
}

}  // namespace
