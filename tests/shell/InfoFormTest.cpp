// The program information window, its gradient and the laboratory grid.

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "platform/grid/SpreadGrid.h"
#include "platform/win/Processes.h"
#include "platform/win/Registry.h"
#include "shell/Dummy.h"
#include "shell/Gfx.h"
#include "shell/InfoForm.h"
#include "shell/Login.h"
#include "shell/ProgramLogo.h"
#include "tests/shell/MainShellFixture.h"

namespace {

// Checks what the information window shows and starts, the logo and gradient of the login window,
// the colour blending of Gfx, and the header row of the laboratory grid. The fixture adds a fake
// process service to MainShellFixture's setup, so a program start requested by a form lands in a
// list that the test reads. Where a form depends on registry values or files, the test writes them
// first, builds the form, then reads its widgets directly. The Gfx and Dummy tests need no
// fixture.
class InfoFormTest : public MainShellFixture {
protected:
    void SetUp() override
    {
        MainShellFixture::SetUp();
        win::Processes::install(&processes);
    }
    // Undoes SetUp in reverse order. The installed pointer refers to a member of this fixture, so
    // it must be taken back before the fixture is destroyed.
    void TearDown() override
    {
        win::Processes::install(nullptr);
        MainShellFixture::TearDown();
    }
    static const QString &sysInfoKey()
    {
        static const QString key = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
        return key;
    }
    win::FakeProcesses processes;
};

TEST_F(InfoFormTest, ColumnsTakeOneLinePerItem)
{
    InfoForm form;
    // Each bar becomes a line break, including the trailing ones. Both lists hold three bars, so
    // the two labels keep the same number of rows. The checks use startsWith and leave open what
    // follows the list.
    form.FillInfo(QStringLiteral("System|Daten||"), QStringLiteral("/prog/|/db/||"));
    EXPECT_TRUE(form.lblDescription->text().startsWith(QStringLiteral("System\nDaten\n\n")));
    EXPECT_TRUE(form.lBtEXT->text().startsWith(QStringLiteral("/prog/\n/db/\n\n")));
    EXPECT_TRUE(form.lblVersion->text().startsWith(QStringLiteral("V ")));
    EXPECT_EQ(form.lblHelp->text(), QStringLiteral("Online Hilfe nicht verfügbar"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Programm Informationen"));
}

TEST_F(InfoFormTest, ShowsTheProgramAsItIsAndTheLoginsLogo)
{
    InfoForm form;
    form.FillInfo(QStringLiteral("System||"), QStringLiteral("/prog/||"));
    const QString program = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
    EXPECT_TRUE(form.lblVersion->text().endsWith(QLatin1Char(' ') + program)) << form.lblVersion->text().toStdString();
    const QImage logo = shell::ProgramLogo(64).toImage();
    EXPECT_EQ(form.LogoTE->pixmap().toImage(), logo);
    // Not a plain tile: a white drop in the middle of a blue one.
    EXPECT_EQ(QColor(logo.pixel(20, 40)), QColor(Qt::white));
    EXPECT_EQ(QColor(logo.pixel(8, 56)).blue(), 0x9e);
    // The login window paints the same logo.
    Login login;
    login.show();
    const QWidget *picture = login.findChild<QWidget *>(QStringLiteral("Produktbild"));
    ASSERT_TRUE(picture);
    // geometry() is in the coordinates of the picture's parent, so this rectangle fits the login
    // window only while the picture is its direct child.
    const QImage shown = login.grab(picture->geometry()).toImage();
    // The probe point is scaled from the 64-pixel logo to the size of the grab: in a grab 128
    // pixels wide, x = 20 becomes 40.
    EXPECT_EQ(QColor(shown.pixel(20 * shown.width() / 64, 40 * shown.height() / 64)), QColor(Qt::white));
    login.close();
}

TEST_F(InfoFormTest, TheSplashPaintsItsGradientToEveryEdge)
{
    // The window leaves its own background fill out: the painted gradient
    // must cover every pixel, light at the top and darker at the bottom.
    Login login;
    login.show();
    const QImage shown = login.grab().toImage();
    const int right = shown.width() - 1;
    const int bottom = shown.height() - 1;
    for (const QPoint corner : {QPoint(0, 0), QPoint(right, 0)})
        EXPECT_EQ(QColor(shown.pixel(corner)), QColor(0xe8, 0xf1, 0xf8)) << corner.x() << "," << corner.y();
    for (const QPoint corner : {QPoint(0, bottom), QPoint(right, bottom)}) {
        const QColor c(shown.pixel(corner));
        // Each channel may be off by 2 here, so a red of 0xb7 to 0xbb passes. The top corners must
        // match exactly.
        EXPECT_NEAR(c.red(), 0xb9, 2) << corner.x() << "," << corner.y();
        EXPECT_NEAR(c.green(), 0xd3, 2);
        EXPECT_NEAR(c.blue(), 0xe6, 2);
    }
    login.close();
}

TEST_F(InfoFormTest, SystemInformationButtonNeedsAnInstalledProgram)
{
    struct Case {
        const char *name;
        bool pathValue;
        bool fileExists;
        bool shown;
    };
    const Case cases[] = {
        {"nothing registered", false, false, false},
        {"registered but missing", true, false, false},
        {"registered and present", true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString program = path("prog/msinfo");
        // The file and the registry value outlive a loop pass, so both are removed before the case
        // sets up its own state.
        QFile::remove(program);
        win::Registry::deleteValue(win::RegistryHive::LocalMachine, sysInfoKey(), QStringLiteral("PATH"));
        if (c.pathValue)
            win::Registry::writeValue(win::RegistryHive::LocalMachine, sysInfoKey(), QStringLiteral("PATH"),
                                      win::RegistryValue::string(program));
        if (c.fileExists)
            writeFile("prog/msinfo", "#!/bin/sh\n");
        InfoForm form;
        // The test never shows the form, so isVisible() would be false in every case. isHidden()
        // tells whether the button itself was hidden.
        EXPECT_EQ(!form.BMSysInfo->isHidden(), c.shown);
        processes.started.clear();
        testsupport::resetServices();
        form.StartSysInfo();
        // The start depends on the registered path alone, not on the file. In "registered but
        // missing" the button is hidden, yet a direct call still starts the path.
        if (c.pathValue) {
            ASSERT_EQ(processes.started.size(), 1);
            EXPECT_EQ(processes.started.first().program, program);
        } else {
            EXPECT_TRUE(processes.started.isEmpty());
            ASSERT_EQ(boxes().size(), 1);
            EXPECT_EQ(boxes().first().text, QStringLiteral("Systeminformationsprogramm zur Zeit nicht verfügbar."));
        }
    }
}

TEST_F(InfoFormTest, RegistryValuesReadAsTextOrNumber)
{
    win::Registry::writeValue(win::RegistryHive::LocalMachine, QStringLiteral("SOFTWARE\\Test"), QStringLiteral("N"),
                              win::RegistryValue::dword(0x12));
    QString value = QStringLiteral("old");
    EXPECT_TRUE(InfoForm::ReadRegistryValue(win::RegistryHive::LocalMachine, QStringLiteral("SOFTWARE\\Test"),
                                            QStringLiteral("N"), value));
    // The number comes back as decimal text: 0x12 is 18.
    EXPECT_EQ(value, QStringLiteral("18"));
    EXPECT_FALSE(InfoForm::ReadRegistryValue(win::RegistryHive::LocalMachine, QStringLiteral("SOFTWARE\\Test"),
                                             QStringLiteral("Fehlt"), value));
    // value still held "18" before the failed read, so this proves that a missing value clears the
    // output.
    EXPECT_TRUE(value.isEmpty());
}

TEST(GfxTest, BlendRoundsEachChannel)
{
    struct Case {
        int percent;
        QColor expected;
    };
    const QColor white(255, 255, 255), grey(221, 221, 221);
    // At 25 percent the exact result is 255 - 34 * 0.25 = 246.5, and 246 is expected, so rounding
    // that result up to 247 would fail.
    for (const Case &c : {Case{0, white}, Case{100, grey}, Case{50, QColor(238, 238, 238)}, Case{25, QColor(246, 246, 246)}})
        EXPECT_EQ(Gfx::BlendColor(white, grey, c.percent), c.expected) << c.percent;
    // One channel rises while another falls, so the blend has to cope with negative differences.
    EXPECT_EQ(Gfx::BlendColor(QColor(0, 100, 200), QColor(200, 100, 0), 50), QColor(100, 100, 100));
}

TEST(GfxTest, GradientRunsTopToBottomAndSkipsAnEmptyRectangle)
{
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        // The inner block ends the painter before the image is read and before a second painter
        // opens on it.
        QPainter p(&image);
        Gfx::FillGradient(p, QRect(0, 0, 10, 0), Qt::white, Qt::white);  // nothing
    }
    EXPECT_EQ(image.pixelColor(5, 0), QColor(Qt::black));
    {
        QPainter p(&image);
        Gfx::FillGradient(p, QRect(0, 0, 10, 10), QColor(255, 255, 255), QColor(155, 155, 155));
    }
    // Row n blends at (n * 100 + 100) / height percent.
    EXPECT_EQ(image.pixelColor(3, 0), QColor(245, 245, 245));
    // Row 9 gives (900 + 100) / 10 = 100 percent, the full end colour. Row 0 already gives 10
    // percent, hence 245 and not 255.
    EXPECT_EQ(image.pixelColor(3, 9), QColor(155, 155, 155));
}

TEST(DummyTest, LaboratoryGridHasItsColumns)
{
    grid::SpreadGrid grid;
    Dummy::InitLaborTab(&grid, 0);
    ASSERT_EQ(grid.MaxCols(), 22);
    QStringList headers;
    // Columns count from 1, and row 0 holds the headers.
    for (int c = 1; c <= 22; ++c)
        headers << grid.cellText(c, 0);
    for (const char *h : {"Labor Nr.", "Lab.ID", "Material", "Lokalisation", "ges.KBE", "Entnahme", "Eingang", "Befund",
                          "ST", "UST"})
        EXPECT_TRUE(headers.contains(QLatin1String(h))) << h;
    // The same grid is set up again with the other kind, so its headers must replace those of the
    // first call.
    Dummy::InitLaborTab(&grid, 1);
    EXPECT_TRUE(grid.cellText(9, 0) == QLatin1String("TK-") && grid.cellText(10, 0) == QLatin1String("TK+"));
}

}  // namespace
