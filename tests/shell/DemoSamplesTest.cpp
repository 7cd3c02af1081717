// The sample files of the demo installation, tried as its user would after
// the SUPERVISOR login: the disinfectant import (with the question for a
// designation the catalogue holds, and one line that is not taken over) and
// the manufacturer's database from its folder.

#include <QLabel>
#include <QPushButton>

#include "platform/ui/DocumentOpener.h"
#include "shell/Import.h"
#include "shell/ImportAlle.h"
#include "shell/MeravoBASDatenbank.h"
#include "tests/framework/ModalDriver.h"
#include "tests/shell/ShellFixture.h"

namespace {

// Runs the two sample imports of the demo installation against a program that SetUp has installed,
// started and logged in. One test sends a text file through Import::ImportiereDatei, answers its
// modal question from a handler and compares the import summary, the catalogue rows and the error
// log. The other has MeravoBAS::ImportHerstellerDB fetch a database from the same folder and then
// queries the copy. The opener is in place before the program starts, so documents it opens are
// recorded for the checks.
class DemoSamplesTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        ui::DocumentOpener::install(&opener);
        // The import description that lies beside the program.
        ASSERT_TRUE(QFile::copy(QStringLiteral(MERAVO_SOURCE_DIR "/resources/import/DesExport.ini"),
                                path("prog/DesExport.ini")));
        install(true);
        // The handler has to be registered before runMain(), which shows the login and would
        // otherwise wait for input.
        whenLoginDialog([](Login &login) { typeLogin(login, QStringLiteral("SUPERVISOR"), QStringLiteral("quorta")); });
        ASSERT_TRUE(runMain());
        testsupport::resetServices();
    }
    void TearDown() override
    {
        // The opener is a member of this fixture, so the pointer to it is withdrawn before the
        // object goes.
        ui::DocumentOpener::install(nullptr);
        ShellFixture::TearDown();
    }
    QString samples() const { return installation() + QStringLiteral("/beispiele/"); }
    qint32 count(const QString &where)
    {
        // Table 202 is the catalogue. A count that could not be made gives -1, so two failed
        // counts cannot satisfy "before + 3" (-1 against 2).
        const DBTOOLS::RowCount rows = DBTOOLS::CountRecords(202, vb::Variant(where));
        return rows.known() ? rows.value() : -1;
    }

    ui::RecordingDocumentOpener opener;
};

TEST_F(DemoSamplesTest, TheSampleImportFileGoesIntoTheDemoCatalogue)
{
    const qint32 before = count(QString());
    QStringList asked;
    // Registered ahead of the import because the question is answered while ImportiereDatei is
    // still running.
    whenModal<ImportAlle>([&asked](ImportAlle &form) {
        asked << form.Label1->text();
        form.findChild<QPushButton *>(QStringLiteral("BMOK"))->click();
    });
    Import::ImportiereDatei(samples() + QStringLiteral("Desinfektionsmittel.txt"));

    const Import::ImportSummary &done = Import::LastImport();
    EXPECT_FALSE(done.structureFault) << shownTexts().join(QLatin1Char('|')).toStdString();
    // Three inserted, one updated and one logged line; just the inserted ones raise the row count
    // below.
    EXPECT_EQ(done.inserted, 3) << shownTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(done.updated, 1);
    EXPECT_EQ(done.logged, 1);
    EXPECT_EQ(count(QString()), before + 3);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked.first().contains(QStringLiteral("Quartasept Flächendesinfektion")));
    // The semicolon inside DES_TEXT1 must survive, although semicolons also separate the fields of
    // a line.
    EXPECT_EQ(count(QStringLiteral("DES_CODE = 'I-GEL' AND DES_TEXT1 = 'Beispielwerk GmbH; Lindenhain'")), 1);
    EXPECT_EQ(count(QStringLiteral("DES_KURZPROFIL = 'Konzentrat zur Flächendesinfektion, aldehydfrei (neue Rezeptur).'")), 1);
    // The line without a designation is in the log, which is opened.
    ASSERT_EQ(opener.opened, QStringList{Import::ErrorLogFile()});
    QFile log(Import::ErrorLogFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("I-WIRK;;")));
}

TEST_F(DemoSamplesTest, TheSampleManufacturersDatabaseIsTakenFromItsFolder)
{
    const QString target = dbFolder() + QLatin1String(MeravoBAS::HerstellerDB);
    // Without this, a file already in place could pass for the imported one.
    ASSERT_FALSE(QFileInfo::exists(target));
    MeravoBAS::ImportHerstellerDB(samples());
    EXPECT_TRUE(shownTexts().contains(QStringLiteral("Die Datenbank wurde erfolgreich importiert.")))
        << shownTexts().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(MeravoBAS::IsMeravoDatabase(target));
    auto copy = db::engine().workspace(0)->openDatabase(target, 0, true);
    ASSERT_TRUE(copy);
    auto rs = copy->openRecordset(QStringLiteral("SELECT COUNT(*) FROM MV_DESINFEKT WHERE DES_CODE IN ('BW-HAND', 'BW-FLAE', 'BW-INST', 'BW-TUCH')"),
                                  db::dbOpenSnapshot);
    ASSERT_TRUE(rs && !rs->eof());
    EXPECT_EQ(rs->value(0).toInt(), 4);
}

}  // namespace
