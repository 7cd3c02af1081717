// The print dialog in its hygiene HTML mode publishes the plans through the
// site export that the program installs: the real dialog, offscreen.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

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

    ui::RecordingDocumentOpener opener;
};

}  // namespace

TEST_F(HtmlSiteApp, PrintButtonPublishesTheChosenKind)
{
    VBTools::SetGlobalValue(VBTools::GVFormModus, vb::Variant(3));
    std::unique_ptr<QWidget> form(framework::Targets::instance().create(QStringLiteral("StammDru")));
    ASSERT_TRUE(form);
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
    print->click();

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
