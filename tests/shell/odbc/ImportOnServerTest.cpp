// The disinfectant import on a server database: a line that the server
// refuses fails alone. On PostgreSQL a failed statement spoils the whole
// transaction it runs in, so this holds only when every line is written in
// a transaction of its own.

#include "platform/ui/DocumentOpener.h"
#include "shell/Import.h"
#include "tests/shell/odbc/ServerShellFixture.h"

namespace {

class ImportOnServer : public ServerShellFixture {
protected:
    void SetUp() override
    {
        ServerShellFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        makeServerDatabase(QStringLiteral("Klinik am Server"));
        ASSERT_FALSE(HasFatalFailure());
        shell.setFolder(1, dbFolder());
        shell.setFolder(16, path("prog/"));
        ui::DocumentOpener::install(&opener);
    }
    void TearDown() override
    {
        ui::DocumentOpener::install(nullptr);
        ServerShellFixture::TearDown();
    }

    void writeFile(const QString &name, const QByteArray &text)
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    qint32 count(const QString &where)
    {
        const DBTOOLS::RowCount rows = DBTOOLS::CountRecords(202, vb::Variant(where));
        return rows.known() ? rows.value() : -1;
    }

    ui::RecordingDocumentOpener opener;
};

TEST_F(ImportOnServer, ALineTheServerRefusesFailsAloneAndIsLogged)
{
    // The server refuses one designation, after every check of our own.
    ASSERT_TRUE(DBTOOLS::ExecSQL(QStringLiteral("ALTER TABLE MV_DESINFEKT ADD CONSTRAINT DES_NICHT_ABGELEHNT "
                                                "CHECK (DES_BEZEICH <> 'Abgelehnt')")))
        << DBTOOLS::GetLastErrorText().toStdString();
    writeFile(dbFolder() + QStringLiteral("Desc.ini"),
              "[Header]\nDelimiter=|\n[Desinfektion]\nBezeichnung=1\nWirkstoff=2\nCode=3\n");
    const QString data = path("import.txt");
    writeFile(data, "[Header]\nSource=Desc.ini\n[DATA]\n"
                    "Vorher|Ethanol|SV1\n"
                    "Abgelehnt|Ethanol|SV2\n"
                    "Nachher|Peroxid|SV3\n");

    Import::ImportiereDatei(data);

    const Import::ImportSummary &done = Import::LastImport();
    EXPECT_EQ(done.inserted, 2);
    EXPECT_EQ(done.logged, 1);
    EXPECT_EQ(done.counted, 3);
    EXPECT_EQ(count(QStringLiteral("DES_CODE IN ('SV1', 'SV3')")), 2);
    EXPECT_EQ(count(QStringLiteral("DES_CODE = 'SV2'")), 0);
    // No transaction is left open: a later write goes through.
    EXPECT_TRUE(DBTOOLS::ExecSQL(QStringLiteral("UPDATE MV_DESINFEKT SET DES_WIRKSTOFF = 'X' WHERE DES_CODE = 'SV1'")));
    QFile log(Import::ErrorLogFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(logged.contains(QStringLiteral("Abgelehnt|Ethanol|SV2"))) << logged.toStdString();
    EXPECT_FALSE(logged.contains(QStringLiteral("Nachher")));
    EXPECT_EQ(opener.opened, QStringList{Import::ErrorLogFile()});
    EXPECT_TRUE(shownTexts().contains(QStringLiteral("Import beendet, es sind Fehler aufgetreten (siehe error.txt)")))
        << shownTexts().join(QLatin1Char('|')).toStdString();
}

}  // namespace
