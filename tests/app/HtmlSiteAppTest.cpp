// The print dialog in its hygiene HTML mode publishes the plans through the
// site export that the program installs: the real dialog, offscreen.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include "app/Register.h"
#include "data/DataSchema.h"
#include "framework/HandOver.h"
#include "framework/HtmlExport.h"
#include "framework/Targets.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/DocumentOpener.h"
#include "tests/framework/FrameworkFixture.h"

namespace {

class HtmlSiteApp : public FrameworkFixture {
protected:
    void SetUp() override
    {
        FrameworkFixture::SetUp();
        for (const char *sub : {"vorlagen/menu", "symbole", "ziel", "htmlsym"})
            QDir(tmp.path()).mkpath(QLatin1String(sub));
        shell.setFolder(9, path("htmlsym/"));
        shell.setFolder(10, path("vorlagen/"));
        shell.setFolder(17, path("symbole/"));
        const QDir resources(QStringLiteral(MERAVO_HTML_RESOURCES));
        for (const QString &name : resources.entryList(QDir::Files))
            QFile::copy(resources.filePath(name), path("vorlagen/") + name);
        useDatabase({});
        DataSchema::Description d;
        QString error;
        ASSERT_TRUE(DataSchema::Load(QStringLiteral(MERAVO_SCHEMA_FILE), d, error)) << error.toStdString();
        ASSERT_TRUE(DataSchema::CreateSchema(d, {}, true)) << DataSchema::LastError().toStdString();
        for (const char *sql :
             {"INSERT INTO MV_GRUPPEN (GRP_RECID, GRP_CODE, GRP_BEZEICH, GRP_GRUPPE, GRP_POSITION) VALUES (1, 'G1', "
              "'Hände', 201, 1)",
              "INSERT INTO MV_BEREICH (BA_RECID, BA_CODE, BA_BEZEICH, BA_TYP, BA_NOPRINT) VALUES (1, 'A', 'Station "
              "<1>', 1, 0)",
              "INSERT INTO MV_CHECKPOINT (CHE_RECID, CHE_CODE, CHE_BEZEICH, CHE_SYMBOL) VALUES (1, 'O1', 'Waschbecken', "
              "0)",
              "INSERT INTO MV_PLANUNG (PLA_RECID, PLA_ABLAUF, PLA_OBJEKT, PLA_WIE, PLA_WARUM, PLA_ZEILENTYP, "
              "PLA_HYGGUELTIGKEIT, PLA_DESGUELTIGKEIT, PLA_AUSGUELTIGKEIT) VALUES (1, 0, 1, 'Täglich reinigen', "
              "'Keime', 1, 1, 0, 0)",
              "INSERT INTO MV_PLANRELA (PR_PLAN, PR_STATION, PR_POSITION, PR_GRUPPE) VALUES (1, 1, 1, 1)"})
            ASSERT_TRUE(DBTOOLS::CurrentDB()->execute(QString::fromUtf8(sql), db::dbSQLPassThrough))
                << sql << ": " << DBTOOLS::CurrentDB()->errors().description().toStdString();
        framework::ResetHandOver();
        framework::Targets::instance().clear();
        app::RegisterAllTargets();
        ui::DocumentOpener::install(&opener);
    }

    void TearDown() override
    {
        ui::DocumentOpener::install(nullptr);
        framework::Targets::instance().clear();
        framework::HtmlExport::install(nullptr);
        framework::ResetHandOver();
        FrameworkFixture::TearDown();
    }

    // Chooses the target folder and the hygiene plans' template, and clicks print.
    void publish(QWidget *form);

    ui::RecordingDocumentOpener opener;
};

}  // namespace

TEST_F(HtmlSiteApp, PrintButtonPublishesTheChosenKind)
{
    VBTools::SetGlobalValue(VBTools::GVFormModus, vb::Variant(3));
    std::unique_ptr<QWidget> form(framework::Targets::instance().create(QStringLiteral("StammDru")));
    ASSERT_TRUE(form);
    publish(form.get());

    const QString root = path("ziel/html-plan/");
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("index.htm")));
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("home.htm")));
    QFile page(root + QStringLiteral("hygieneplan/s0001.htm"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(page.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("Station &lt;1&gt;")));
    EXPECT_TRUE(text.contains(QStringLiteral("Waschbecken")));
    EXPECT_EQ(opener.opened, QStringList({root + QStringLiteral("index.htm")}));
}

// The site opens through the desktop's launcher; one that cannot start or
// that ends with a failure shows the viewer's failure, with the file and the
// launcher's reason: its last line and how it ended. All it wrote goes to
// standard error.
TEST_F(HtmlSiteApp, ALauncherThatCannotShowTheSiteSaysSo)
{
    const QString handed = path("handed");
    // A launcher that says `said` on its error output as it ends.
    auto launcher = [&](int exitCode, const QString &said) {
        const QString script = path(QStringLiteral("launcher%1").arg(exitCode));
        QFile file(script);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is made before the URL is written into it, a moment later,
        // as a launcher under load may do.
        file.write(QStringLiteral("#!/bin/sh\nexec > '%1'\nsleep 0.3\necho \"$1\"\nprintf '%2' >&2\nexit %3\n")
                       .arg(handed, said)
                       .arg(exitCode)
                       .toUtf8());
        file.close();
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        return script;
    };
    const QString noMethod = QStringLiteral("xdg-open: no method available for opening the site");
    const QString warnings = QStringLiteral("gio: warning 1\nkde-open: warning 2\n");
    const struct {
        const char *name;
        QString launcher;
        bool reported;
        QString reason;  // what the box ends with
        QString written; // what standard error holds
    } cases[] = {
        {"launcher shows the site", launcher(0, QStringLiteral("a viewer warns")), false, {}, {}},
        {"launcher ends with a failure", launcher(3, noMethod), true,
         noMethod + QStringLiteral(" (") + path("launcher3") + QStringLiteral(" ended with exit code 3)"), noMethod},
        // Blank lines after the last words, as printf '\n\n' writes them.
        {"launcher ends with a failure after lines of warnings",
         launcher(5, warnings + noMethod + QStringLiteral("\\n\\n")), true,
         noMethod + QStringLiteral(" (") + path("launcher5") + QStringLiteral(" ended with exit code 5)"),
         warnings + noMethod + QStringLiteral("\n\n")},
        {"launcher ends with a failure silently", launcher(4, {}), true,
         path("launcher4") + QStringLiteral(" ended with exit code 4"), {}},
        {"launcher cannot start", path("fehlt/xdg-open"), true, {}, {}},
    };
    VBTools::SetGlobalValue(VBTools::GVFormModus, vb::Variant(3));
    std::unique_ptr<QWidget> form(framework::Targets::instance().create(QStringLiteral("StammDru")));
    ASSERT_TRUE(form);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::messages().clear();
        QFile::remove(handed);
        ui::DocumentOpener real(c.launcher);
        ui::DocumentOpener::install(&real);
        ::testing::internal::CaptureStderr();
        publish(form.get());
        // The launcher's end reaches the program through the event loop; what
        // it was handed is complete only then.
        const bool ended = QTest::qWaitFor([&] { return real.running() == 0; }, 30000);
        const std::string written = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ended);
        if (!c.written.isEmpty())
            EXPECT_NE(written.find(c.written.toStdString()), std::string::npos) << written;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (QFileInfo(c.launcher).isExecutable()) {
            QFile file(handed);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(QString::fromUtf8(file.readAll()).trimmed(),
                      QUrl::fromLocalFile(path("ziel/html-plan/index.htm")).toString());
        }
        if (!c.reported) {
            EXPECT_TRUE(boxes().isEmpty()) << boxes().value(0).text.toStdString();
            continue;
        }
        ASSERT_EQ(boxes().size(), 1);
        const QString text = boxes().first().text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("Fehler bei Anzeige\n"))) << text.toStdString();
        EXPECT_TRUE(text.contains(path("ziel/html-plan/index.htm"))) << text.toStdString();
        // The launcher's own words, else how it ended, else why it did not start.
        if (!c.reason.isEmpty())
            EXPECT_TRUE(text.endsWith(QLatin1Char('\n') + c.reason)) << text.toStdString();
        else
            EXPECT_TRUE(text.contains(QStringLiteral("\n") + c.launcher + QStringLiteral(": "))) << text.toStdString();
        // The warnings before the last words stay out of the box.
        EXPECT_FALSE(text.contains(QStringLiteral("warning"))) << text.toStdString();
        EXPECT_EQ(boxes().first().style & 0xF0, ui::Information);
    }
    ui::DocumentOpener::install(&opener);
}

void HtmlSiteApp::publish(QWidget *form)
{
    // The folder button chooses where the site root is made; the text box shows the root.
    ui::DialogAnswer folder;
    folder.accepted = true;
    folder.fileNames = QStringList{path("ziel")};
    testsupport::dialogs().answerNext(folder);
    auto *choose = form->findChild<QPushButton *>(QStringLiteral("VerzCMD"));
    ASSERT_TRUE(choose);
    choose->click();
    auto *target = form->findChild<QLineEdit *>(QStringLiteral("VerzTXT"));
    ASSERT_TRUE(target);
    EXPECT_EQ(target->text(), path("ziel/html-plan"));
    auto *hygiene = form->findChild<QComboBox *>(QStringLiteral("FormularCMB(0)"));
    ASSERT_TRUE(hygiene);
    ASSERT_GE(hygiene->findText(QStringLiteral("BEISPIEL.MV4")), 0);
    hygiene->setCurrentIndex(hygiene->findText(QStringLiteral("BEISPIEL.MV4")));
    auto *print = form->findChild<QPushButton *>(QStringLiteral("BMDrucken(0)"));
    ASSERT_TRUE(print);
    ASSERT_TRUE(print->isEnabled());
    QTest::mouseClick(print, Qt::LeftButton);
}
