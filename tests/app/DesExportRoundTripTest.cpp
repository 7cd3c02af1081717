// The disinfectant export file of the print dialog read back by the main
// window's disinfectant import: what one writes, the other takes.

#include "tests/printing/PrintDialogFixture.h"

#include "platform/win/Processes.h"
#include "shell/Import.h"

#include <QCheckBox>

namespace {

// The fake process service goes in after the base set-up and comes out before the base tear-down,
// so the installed pointer never outlives the member it points to.
class DesExportRoundTrip : public PrintDialog {
protected:
    void SetUp() override
    {
        PrintDialog::SetUp();
        win::Processes::install(&processes);
    }
    void TearDown() override
    {
        win::Processes::install(nullptr);
        PrintDialog::TearDown();
    }
    QString text(const QString &sql)
    {
        DBTOOLS::RecordsetPtr rs;
        if (!DBTOOLS::OpenRS(rs, sql, db::dbOpenSnapshot) || !rs || rs->eof())
            return QStringLiteral("<none>");
        return rs->value(0).toString();
    }
    win::FakeProcesses processes;
};

TEST_F(DesExportRoundTrip, ExportedDisinfectantsReadBackThroughTheImport)
{
    exec(QStringLiteral("DELETE FROM MV_DESINFEKT"));
    // The values hold what a text file can trip over: an apostrophe (doubled for SQL, stored
    // once), a semicolon, an umlaut and a CR LF inside one field.
    exec(QStringLiteral("INSERT INTO MV_DESINFEKT (DES_CODE, DES_BEZEICH, DES_WIRKSTOFF, DES_EINWIRK, DES_TEXT1, DES_TEXT14) "
                        "VALUES ('RT1', 'O''Brien; stärker', 'Jod', 0, 'Zeile 1' || char(13) || char(10) || 'Zeile 2', 'Ende')"));
    auto d = open(-1);
    chooseTopic(*d, 202);
    d->InDatei->setChecked(true);
    // Queued before the click, because the export runs within it.
    testsupport::dialogs().answerNext(ui::DialogAnswer::folder(path("out")));
    d->BMDrucken[0]->click();
    ASSERT_TRUE(QFileInfo::exists(path("out/Export.txt")));
    d.reset();

    // Emptied again, so a row found below can only come from the file.
    exec(QStringLiteral("DELETE FROM MV_DESINFEKT"));
    QFile::copy(QStringLiteral(MERAVO_SOURCE_DIR "/resources/import/DesExport.ini"), path("prog/DesExport.ini"));
    shell.setFolder(16, path("prog/"));
    Import::ImportiereDatei(path("out/Export.txt"));
    EXPECT_EQ(text(QStringLiteral("SELECT DES_BEZEICH FROM MV_DESINFEKT WHERE DES_CODE = 'RT1'")), QStringLiteral("O'Brien; stärker"));
    EXPECT_EQ(text(QStringLiteral("SELECT DES_WIRKSTOFF FROM MV_DESINFEKT WHERE DES_CODE = 'RT1'")), QStringLiteral("Jod"));
    EXPECT_EQ(text(QStringLiteral("SELECT DES_TEXT1 FROM MV_DESINFEKT WHERE DES_CODE = 'RT1'")), QStringLiteral("Zeile 1\r\nZeile 2"));
    EXPECT_EQ(text(QStringLiteral("SELECT DES_TEXT14 FROM MV_DESINFEKT WHERE DES_CODE = 'RT1'")), QStringLiteral("Ende"));
    // The fake lists each start; the round trip must cause none.
    EXPECT_TRUE(processes.started.isEmpty());
}

}  // namespace
