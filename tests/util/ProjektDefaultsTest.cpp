/*
 * Checks the values a ProjektDefaultsCLS has right after its creation: fixed constants, separator
 * codes from the current locale, and a log path and debug switches from an INI file. The fixture
 * installs a fake environment whose Windows folder is a temporary one, so no real settings are
 * read. The object picks up its settings when it is created, so a test has to write the INI file
 * or set the locale first. The last test covers the shared object that GLOBAL hands out.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/vb/Locale.h"
#include "platform/win/Environment.h"
#include "platform/win/Paths.h"
#include "platform/win/PrivateProfile.h"
#include "tests/platform/vb/Printing.h"
#include "util/Global.h"
#include "util/ProjektDefaultsCLS.h"

namespace {

// The program INI file lives in a temporary Windows folder.
class ProjektDefaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.windowsDir = dir.path() + QLatin1Char('/');
        env.variables.insert(QStringLiteral("XDG_STATE_HOME"), dir.filePath(QStringLiteral("state")));
        win::Environment::install(&env);
        // Drops INI content that an earlier test may have left in the cache.
        win::PrivateProfile::clearCache();
    }
    void TearDown() override
    {
        // The shared object would otherwise carry changed values into the next test. It is
        // released while the fake environment is still installed, and that environment is then
        // taken out before its member is destroyed.
        GLOBAL::ReleaseAll();
        win::Environment::install(nullptr);
    }
    void writeIni(const QByteArray &content)
    {
        QFile f(dir.filePath(QStringLiteral("Meravo.INI")));
        // In a helper, a failing ASSERT leaves just the helper and not the test that called it.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        // Has to follow the close, so that the next read sees the new content and not a cached
        // older one.
        win::PrivateProfile::clearCache();
    }

    QTemporaryDir dir;
    win::FakeEnvironment env;
};

TEST_F(ProjektDefaults, CreationSetsTheListedDefaults)
{
    // No INI file exists at this point, so these are the values without any configuration.
    const ProjektDefaultsCLS d;
    EXPECT_EQ(d.SCMaxRecords, 300);
    EXPECT_EQ(d.CopyrightX, 175);
    EXPECT_EQ(d.CopyrightY, 175);
    EXPECT_EQ(d.EditorDefaultFont, QStringLiteral("Arial"));
    EXPECT_EQ(d.EditorDefaultFontSize, 10);
    EXPECT_EQ(d.MaxFutureDays, 3650);
    EXPECT_EQ(d.PRNSetPrintFormats, QStringLiteral("PRN;PRV;FILE;PDF;HTML;RTF;PICTURE_JPEG;PICTURE_EMF;PICTURE_BMP"));
    EXPECT_TRUE(d.TabScrollBarTrack);
    EXPECT_EQ(d.ControlHeight, 235);
    EXPECT_EQ(d.PRNStorageFileSuffix, QStringLiteral("LL"));
    EXPECT_EQ(d.PRNDefaultColor, QStringLiteral("(255,255,235)"));
    EXPECT_EQ(d.ProgrammName, QStringLiteral("test_util"));
    EXPECT_EQ(d.ServiceMode, 0);
    EXPECT_FALSE(d.MultiDB);
    EXPECT_FALSE(d.PRNDebugOn);
    EXPECT_FALSE(d.FTPDebugOn);
    // Set only by start-up or never: still at their empty values.
    EXPECT_FALSE(d.PRNMultiTabLine);
    EXPECT_FALSE(d.UseNewCopyright);
    EXPECT_FALSE(d.NewStyle);
    EXPECT_FALSE(d.UserCanDel);
    EXPECT_FALSE(d.ProgIsNorvex);
    EXPECT_EQ(d.StdTextDBID, 0);
    EXPECT_EQ(d.SeekTabColorStyle, 0);
    EXPECT_EQ(d.PRNAttribute, QString());
    EXPECT_TRUE(d.PositionSetting.isEmpty());
    EXPECT_EQ(d.LastActionTime, vb::Variant::date(0));
}

TEST_F(ProjektDefaults, SeparatorCodesComeFromTheLocale)
{
    {
        const ProjektDefaultsCLS german;
        // These are character codes: 44 is the comma and 46 the point. DecimalSep holds the code
        // of the thousands separator, so the English locale swaps the two numbers.
        EXPECT_EQ(german.DecimalChar, 44);
        EXPECT_EQ(german.DecimalSep, 46);
    }
    {
        // The locale applies until the end of this block, so it has to be set before the object is
        // created.
        vb::ScopedLocale english(vb::Locale::english());
        const ProjektDefaultsCLS d;
        EXPECT_EQ(d.DecimalChar, 46);
        EXPECT_EQ(d.DecimalSep, 44);
    }
    {
        vb::Locale plain = vb::Locale::german();
        // A locale without a thousands separator gives code 0.
        plain.thousands = QChar();
        vb::ScopedLocale scoped(plain);
        const ProjektDefaultsCLS d;
        EXPECT_EQ(d.DecimalChar, 44);
        EXPECT_EQ(d.DecimalSep, 0);
    }
}

TEST_F(ProjektDefaults, TraceFileLivesInTheConfiguredTemporaryFolder)
{
    const QString systemTemp = win::withTrailingSeparator(QDir::tempPath());
    const QString own = dir.filePath(QStringLiteral("Trace"));
    // A missing file or key falls back to the system's temporary folder, but a key with an empty
    // value does not: the path then is just "/KLSQL.LOG". A slash already at the end of the folder
    // is not doubled, and section and key names match in any letter case.
    const struct {
        const char *name;
        QByteArray ini;
        QString expected;
    } cases[] = {
        {"no INI file", QByteArray(), systemTemp + QStringLiteral("KLSQL.LOG")},
        {"no key", "[Directory]\r\nDatabase=/x/\r\n", systemTemp + QStringLiteral("KLSQL.LOG")},
        {"empty value: no folder", "[Directory]\r\nTemp=\r\n", QStringLiteral("/KLSQL.LOG")},
        {"folder", "[Directory]\r\nTemp=" + own.toUtf8() + "\r\n", own + QStringLiteral("/KLSQL.LOG")},
        {"folder with slash", "[directory]\r\ntemp=" + own.toUtf8() + "/\r\n", own + QStringLiteral("/KLSQL.LOG")},
        {"drive letter", "[Directory]\r\nTemp=C:\\TEMP\r\n", win::nativePath(QStringLiteral("C:\\TEMP\\KLSQL.LOG"))},
    };
    for (const auto &c : cases) {
        // Removes the file of the row before, since a row without INI content writes none. For
        // such a row the cache must be cleared here as well, because writeIni does not run.
        QFile::remove(dir.filePath(QStringLiteral("Meravo.INI")));
        if (!c.ini.isEmpty())
            writeIni(c.ini);
        win::PrivateProfile::clearCache();
        const ProjektDefaultsCLS d;
        EXPECT_EQ(d.SQLDebugFile, c.expected) << c.name;
    }
}

TEST_F(ProjektDefaults, DebugSwitchesAreOnOnlyForOne)
{
    // Only the value 1 switches a flag on. Both 2 and "yes" count as off, and so does a missing
    // key, as FTPDebug in the last row.
    const struct {
        QByteArray ini;
        bool prn, ftp;
    } cases[] = {
        {"[Environment]\r\nPRNDebug=1\r\nFTPDebug=0\r\n", true, false},
        {"[ENVIRONMENT]\r\nprndebug=2\r\nftpdebug=1\r\n", false, true},
        {"[Environment]\r\nPRNDebug=yes\r\n", false, false},
    };
    for (const auto &c : cases) {
        writeIni(c.ini);
        const ProjektDefaultsCLS d;
        EXPECT_EQ(d.PRNDebugOn, c.prn) << c.ini.constData();
        EXPECT_EQ(d.FTPDebugOn, c.ftp) << c.ini.constData();
    }
}

TEST_F(ProjektDefaults, EditorFontSizeIsLimited)
{
    // Sizes are held between 8 and 24, so 30 becomes 24 and 5 becomes 8, while the limits
    // themselves pass unchanged. An empty font name leaves Arial in place.
    const struct {
        const char *font;
        qint32 size;
        const char *expectedFont;
        qint32 expectedSize;
    } cases[] = {
        {"", 30, "Arial", 24},          {"Times New Roman", 5, "Times New Roman", 8},
        {"Courier", 12, "Courier", 12}, {"Courier", 24, "Courier", 24},
        {"Courier", 8, "Courier", 8},
    };
    for (const auto &c : cases) {
        ProjektDefaultsCLS d;
        d.SetEditorDefaultFont(QString::fromLatin1(c.font), c.size);
        EXPECT_EQ(d.EditorDefaultFont, QLatin1String(c.expectedFont)) << c.font << c.size;
        EXPECT_EQ(d.EditorDefaultFontSize, c.expectedSize) << c.font << c.size;
    }
}

TEST_F(ProjektDefaults, StoreHandsOutOneObject)
{
    ProjektDefaultsCLS &first = GLOBAL::ProjektDefaults();
    first.StdTextDBID = 19;
    EXPECT_EQ(&GLOBAL::ProjektDefaults(), &first);
    EXPECT_EQ(GLOBAL::ProjektDefaults().StdTextDBID, 19);
    // After this call the reference taken above must no longer be used. The next access creates a
    // new object, whose StdTextDBID is 0 again.
    GLOBAL::ReleaseAll();
    EXPECT_EQ(GLOBAL::ProjektDefaults().StdTextDBID, 0);
}

}  // namespace
