/*
 * Writes values through Registry and reads them back from a store file in a temporary Windows
 * folder, to show that text, types and odd names survive the file format. The fixture installs a
 * fake environment before each test and removes it afterwards, so a test starts with an empty
 * store and can count on finding only what it wrote. The last test covers the exception: shell
 * folder values that can be read although nobody stored them.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/win/Environment.h"
#include "platform/win/PrivateProfile.h"
#include "platform/win/Registry.h"

using win::Registry;
using win::RegistryHive;
using win::RegistryType;
using win::RegistryValue;

namespace {

const QString AppKey = QStringLiteral("SOFTWARE\\Norvex AG\\Meravo6\\Einstellungen");

class RegistryStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The trailing slash matters to the startsWith check on the store file: without it, a
        // sibling folder whose name merely begins the same would pass.
        env.windowsDir = dir.path() + QLatin1Char('/');
        win::Environment::install(&env);
    }
    // Runs before the members are destroyed, so the installed pointer is gone before env is.
    void TearDown() override { win::Environment::install(nullptr); }

    QString readText(const QString &key, const QString &name)
    {
        RegistryValue v;
        EXPECT_TRUE(Registry::readValue(RegistryHive::LocalMachine, key, name, &v));
        EXPECT_EQ(v.type, RegistryType::String);
        return v.text;
    }

    QTemporaryDir dir;
    win::FakeEnvironment env;
};

}  // namespace

TEST_F(RegistryStore, LivesInTheWindowsFolder)
{
    EXPECT_TRUE(Registry::storeFile().startsWith(env.windowsDir));
    EXPECT_TRUE(Registry::writeValue(RegistryHive::LocalMachine, AppKey, "x", RegistryValue::string("1")));
    EXPECT_TRUE(QFileInfo::exists(Registry::storeFile()));
}

TEST_F(RegistryStore, TextsComeBackExactly)
{
    // Each text would be altered by a plain INI reader or a careless escape: outer blanks trimmed
    // (U+3000 counts as a blank to Qt), quotes stripped, line breaks ending the value, "%41"
    // decoded to "A". The empty text must still read as present.
    const QString texts[] = {
        "", "plain", "  blanks around  ", "\ttab\t", "a=b;c[d]e", "line1\r\nline2", "100% sicher",
        "\"quoted\"", "'single'", "Grüße ß", "C:\\Daten\\", "%41 not an escape", "ends with %", "\u3000wide\u3000",
    };
    for (const QString &text : texts) {
        // The same name is reused, so each round also shows that a write replaces the previous
        // value.
        ASSERT_TRUE(Registry::writeValue(RegistryHive::LocalMachine, AppKey, "Wert", RegistryValue::string(text)));
        EXPECT_EQ(readText(AppKey, "Wert"), text) << text.toStdString();
    }
}

TEST_F(RegistryStore, TypesAreKept)
{
    // The largest 32-bit number; a detour through a signed int would lose it.
    ASSERT_TRUE(Registry::writeValue(RegistryHive::CurrentUser, AppKey, "n", RegistryValue::dword(0xFFFFFFFFu)));
    // The variable must come back by name: reading does not expand it.
    ASSERT_TRUE(Registry::writeValue(RegistryHive::CurrentUser, AppKey, "e", RegistryValue::expandString("%HOME%\\x")));
    RegistryValue v;
    ASSERT_TRUE(Registry::readValue(RegistryHive::CurrentUser, AppKey, "n", &v));
    EXPECT_EQ(v.type, RegistryType::Dword);
    EXPECT_EQ(v.number, 0xFFFFFFFFu);
    ASSERT_TRUE(Registry::readValue(RegistryHive::CurrentUser, AppKey, "e", &v));
    EXPECT_EQ(v.type, RegistryType::ExpandString);
    EXPECT_EQ(v.text, QString("%HOME%\\x"));
    // A default-constructed value is nothing that can be stored, so the write is refused.
    EXPECT_FALSE(Registry::writeValue(RegistryHive::CurrentUser, AppKey, "none", RegistryValue()));
}

TEST_F(RegistryStore, NamesAndKeysCompareWithoutCaseAndIgnoreEmptyParts)
{
    ASSERT_TRUE(Registry::writeValue(RegistryHive::LocalMachine, AppKey + "\\", "Pfad", RegistryValue::string("a")));
    EXPECT_EQ(readText(AppKey.toLower(), "PFAD"), QString("a"));
    EXPECT_EQ(readText("\\" + AppKey.toUpper(), "pfad"), QString("a"));
    // The hives are apart.
    EXPECT_FALSE(Registry::readValue(RegistryHive::CurrentUser, AppKey, "Pfad", nullptr));
}

TEST_F(RegistryStore, UnusualValueNamesStayApart)
{
    // All names are written before the first is read, so two names that fell together would show
    // up as the later one's text. The empty name and "@" are the likeliest pair, as .reg files
    // write a key's default value as "@".
    const QString names[] = {"", "@", "a=b", ";comment", "[x]", " padded ", "100%"};
    for (const QString &name : names)
        ASSERT_TRUE(Registry::writeValue(RegistryHive::LocalMachine, AppKey, name, RegistryValue::string("v:" + name)));
    for (const QString &name : names)
        EXPECT_EQ(readText(AppKey, name), "v:" + name) << name.toStdString();
}

TEST_F(RegistryStore, AValueCannotAddSectionsOrValues)
{
    // Stored raw, this text would break into three lines: x's value, a new section header and a
    // value y. One section in the file and no y prove that the line breaks were escaped.
    ASSERT_TRUE(Registry::writeValue(RegistryHive::LocalMachine, AppKey, "x",
                                     RegistryValue::string("1\r\n[HKEY_LOCAL_MACHINE\\Evil]\r\ny=sz:2")));
    EXPECT_EQ(win::PrivateProfile::sectionNames(Registry::storeFile()).size(), 1);
    EXPECT_FALSE(Registry::keyExists(RegistryHive::LocalMachine, "Evil"));
    EXPECT_FALSE(Registry::readValue(RegistryHive::LocalMachine, AppKey, "y", nullptr));
    // The same attempt through the key name, whose "]" and line break could close the header early
    // and open a section B.
    ASSERT_TRUE(Registry::writeValue(RegistryHive::LocalMachine, "A]\r\n[B", "k", RegistryValue::string("v")));
    EXPECT_FALSE(Registry::keyExists(RegistryHive::LocalMachine, "B"));
    EXPECT_TRUE(Registry::keyExists(RegistryHive::LocalMachine, "A]\r\n[B"));
}

TEST_F(RegistryStore, KeyExistence)
{
    ASSERT_TRUE(Registry::writeValue(RegistryHive::LocalMachine, AppKey, "x", RegistryValue::string("1")));
    struct Case {
        const char *key;
        bool exists;
    } cases[] = {
        {"SOFTWARE\\Norvex AG\\Meravo6\\Einstellungen", true},
        {"software\\norvex ag\\meravo6", true},  // a parent of a key with values
        {"SOFTWARE", true},
        {"", true},                               // the hive's root
        {"SOFTWARE\\Norvex", false},              // a prefix of a name is no parent
        {"SOFTWARE\\Norvex AG\\Meravo6\\Einstellungen\\Mehr", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Registry::keyExists(RegistryHive::LocalMachine, c.key), c.exists) << c.key;
    EXPECT_FALSE(Registry::keyExists(RegistryHive::ClassesRoot, "SOFTWARE"));
}

TEST_F(RegistryStore, MissingValueLeavesTheResultAlone)
{
    // A caller can therefore preset a default and ignore the return value.
    RegistryValue v = RegistryValue::string("before");
    EXPECT_FALSE(Registry::readValue(RegistryHive::LocalMachine, AppKey, "nothing", &v));
    EXPECT_EQ(v.text, QString("before"));
}

TEST_F(RegistryStore, DeleteValue)
{
    ASSERT_TRUE(Registry::writeValue(RegistryHive::LocalMachine, AppKey, "x", RegistryValue::string("1")));
    EXPECT_TRUE(Registry::deleteValue(RegistryHive::LocalMachine, AppKey, "X"));
    EXPECT_FALSE(Registry::readValue(RegistryHive::LocalMachine, AppKey, "x", nullptr));
}

TEST_F(RegistryStore, ShellFoldersComeFromThePlatformUnlessStored)
{
    const QString key = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
    // Nothing has been written to this store yet, so the key and its parent exist only through the
    // platform's folders.
    EXPECT_TRUE(Registry::keyExists(RegistryHive::CurrentUser, key));
    EXPECT_TRUE(Registry::keyExists(RegistryHive::CurrentUser, "Software\\Microsoft"));
    RegistryValue v;
    ASSERT_TRUE(Registry::readValue(RegistryHive::CurrentUser, key, "Personal", &v));
    EXPECT_EQ(v.type, RegistryType::String);
    EXPECT_FALSE(v.text.isEmpty());
    EXPECT_FALSE(Registry::readValue(RegistryHive::CurrentUser, key, "NoSuchFolder", nullptr));

    // A stored value takes precedence over the platform's folder, and the name still compares
    // without case.
    ASSERT_TRUE(Registry::writeValue(RegistryHive::CurrentUser, key, "Personal", RegistryValue::string("/data/docs")));
    ASSERT_TRUE(Registry::readValue(RegistryHive::CurrentUser, key, "personal", &v));
    EXPECT_EQ(v.text, QString("/data/docs"));
}
