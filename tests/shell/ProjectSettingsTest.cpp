/*
 * Checks how the settings text of the clinic row and the separators of the INI file end up in the
 * global value cells and in ProjektDefaults. The fixture builds a new database for each test; load
 * then writes a settings text into the clinic row, clears both targets and runs
 * LoadProjektSettings. The checks read the cells and defaults afterwards, so the clearing has to
 * come before the loading. One test leaves out the clinic row to show that nothing is changed
 * then.
 */
#include "tests/shell/ShellFixture.h"

#include "data/DataSchema.h"
#include "data/SQLDefinition.h"
#include "util/ProjektDefaultsCLS.h"

namespace {

// A start database with one clinic row holding the given KL_SETTING.
class ProjectSettingsTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        DBTOOLS::InitTabRegistry(400);
        DataInitialize::InitTabellen();
        DataSchema::Description description;
        QString error;
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // its database.
        ASSERT_TRUE(DataSchema::Load(QStringLiteral(MERAVO_SCHEMA_FILE), description, error)) << error.toStdString();
        ASSERT_TRUE(DataSchema::CreateDatabaseFile(path("k.mdb"), description, DataSchema::NewDatabase(), true));
    }
    void load(const QString &setting)
    {
        SQLDefinition q;
        q.SQLUpdate(vb::Variant(qint16(1)));
        q.SQLSet(QStringLiteral("SETTING"), vb::Variant(setting));
        q.SQLWhere(QStringLiteral("KL_RECID > 0"));
        // A failed ASSERT leaves only load, not the test that called it; the checks after it would
        // then run on old values.
        ASSERT_TRUE(DBTOOLS::ExecSQL(q.SQL()));
        // Cells and defaults are global. Without this reset a key missing from the present text
        // would still show the value of the case before.
        VBTools::InitGlobalValues(400);
        GLOBAL::ReleaseAll();
        MeravoBAS::LoadProjektSettings();
    }
    static vb::Variant cell(qint16 n) { return VBTools::GetGlobalValue(n); }
};

TEST_F(ProjectSettingsTest, KeysBecomeCellsAndDefaults)
{
    struct Case {
        const char *name;
        const char *setting;
        // Runs after load and captures nothing; it reads the results from the global cells and
        // defaults.
        std::function<void()> check;
    };
    // Numbers are read up to the first character that does not fit, so "12.5cm" gives 12.5. The
    // editor font size is kept from 8 to 20: 30 becomes 20 and 4 becomes 8. Key names ignore case,
    // as "seektabcolorstyle" shows, and a colour style that is no number falls back to 1.
    const Case cases[] = {
        {"no setting text", "",
         [] {
             EXPECT_EQ(cell(VBTools::GVCopyrightX).toDouble(), 0.0);
             EXPECT_EQ(cell(VBTools::GVCopyrightFont).toString(), QString());
             EXPECT_EQ(GLOBAL::ProjektDefaults().EditorDefaultFontSize, 8);
             EXPECT_EQ(GLOBAL::ProjektDefaults().SeekTabColorStyle, 1);
             EXPECT_FALSE(cell(VBTools::GVSuchtabUnsichtbar).toBool());
         }},
        {"positions and fonts", "[EINSTELLUNGEN]\nCopyrightX=175\nCopyrightY=12.5cm\nCopyrightFont=F0\nCopyrightX2=300\nCopyrightFont3=F3\n",
         [] {
             EXPECT_EQ(cell(VBTools::GVCopyrightX).toDouble(), 175.0);
             EXPECT_EQ(cell(VBTools::GVCopyrightY).toDouble(), 12.5);
             EXPECT_EQ(cell(VBTools::GVCopyrightFont).toString(), QStringLiteral("F0"));
             EXPECT_EQ(cell(VBTools::GVCopyrightX2).toDouble(), 300.0);
             EXPECT_EQ(cell(VBTools::GVCopyrightFont3).toString(), QStringLiteral("F3"));
         }},
        {"font size too large", "[EINSTELLUNGEN]\nEDITFONT=Verdana\nEDITFONTSIZE=30\n",
         [] {
             EXPECT_EQ(GLOBAL::ProjektDefaults().EditorDefaultFontSize, 20);
             EXPECT_EQ(GLOBAL::ProjektDefaults().EditorDefaultFont, QStringLiteral("Verdana"));
         }},
        {"font size too small", "[EINSTELLUNGEN]\nEDITFONTSIZE=4\n",
         [] { EXPECT_EQ(GLOBAL::ProjektDefaults().EditorDefaultFontSize, 8); }},
        {"01 is not exactly 1 for the search list, but 1 for the area filter",
         "[EINSTELLUNGEN]\nSuchtabUnsichtbar=01\nBereichFilter=01\n",
         [] {
             EXPECT_FALSE(cell(VBTools::GVSuchtabUnsichtbar).toBool());
             EXPECT_TRUE(cell(VBTools::GVBereichFilter).toBool());
         }},
        {"clamped flags", "[EINSTELLUNGEN]\nNoLCase=5\nSetHTMLAnkermarke=0\nGefundenMelden=1\nAutoCodeVerg=1\nDruckbest=2\n",
         [] {
             EXPECT_TRUE(cell(VBTools::GVNoLCase).toBool());
             EXPECT_FALSE(cell(VBTools::GVSetHTMLAnkermarke).toBool());
             EXPECT_TRUE(GLOBAL::ProjektDefaults().SCDisplayNotFound);
             EXPECT_EQ(cell(VBTools::GVAutoCodeVerg).toLong(), 1);
             EXPECT_EQ(cell(VBTools::GVDruckbest).toLong(), 2);
         }},
        {"colour style and function section", "[EINSTELLUNGEN]\nseektabcolorstyle=2\n[FUNCTION]\nMulticlient=abc\n",
         [] {
             EXPECT_EQ(GLOBAL::ProjektDefaults().SeekTabColorStyle, 2);
             EXPECT_EQ(cell(VBTools::GVMultiClient).toString(), QStringLiteral("abc"));
         }},
        {"colour style that is no number", "[EINSTELLUNGEN]\nSeekTabColorStyle=bunt\n",
         [] { EXPECT_EQ(GLOBAL::ProjektDefaults().SeekTabColorStyle, 1); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Profile texts end their lines with CR LF.
        load(QString::fromUtf8(c.setting).replace(QLatin1String("\n"), QLatin1String("\r\n")));
        c.check();
    }
}

TEST_F(ProjectSettingsTest, SeparatorsComeFromTheIniFile)
{
    const QString ini = path("config/Meravo.INI");
    shell.iniFile = QStringLiteral("Meravo.INI");
    // Only the separator for Objekte is written, and before load, which reads the file. The Wann
    // separator has no entry and must come out empty.
    VBTools::WriteIni(QStringLiteral("TRENNER"), QStringLiteral("Objekte"), vb::Variant(QStringLiteral(";")), ini);
    load(QString());
    EXPECT_EQ(cell(VBTools::GVTrennerObjekte).toString(), QStringLiteral(";"));
    EXPECT_EQ(cell(VBTools::GVTrennerWann).toString(), QString());
}

TEST_F(ProjectSettingsTest, WithoutAClinicRowNothingIsSet)
{
    // The condition is the one load uses for its update, so no row is left that could hold
    // settings.
    ASSERT_TRUE(DBTOOLS::ExecSQL(QStringLiteral("DELETE FROM MV_KLINIKDATEN WHERE KL_RECID > 0")));
    VBTools::InitGlobalValues(400);
    GLOBAL::ReleaseAll();
    // Set after ReleaseAll, which would otherwise discard it, so that the last check can show that
    // loading left the value alone.
    GLOBAL::ProjektDefaults().SeekTabColorStyle = 1;
    MeravoBAS::LoadProjektSettings();
    // The cell must still be empty as InitGlobalValues left it: without a row not even the default
    // values are written.
    EXPECT_TRUE(cell(VBTools::GVCopyrightX).isEmpty());
    EXPECT_EQ(GLOBAL::ProjektDefaults().SeekTabColorStyle, 1);
}

}  // namespace
