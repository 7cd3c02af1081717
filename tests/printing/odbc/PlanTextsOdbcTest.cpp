// The composed list texts of plan lines on the PostgreSQL test server through
// the profile of a SQL Server: one statement per list, list order, skipped
// entries and whole record numbers, as on the database file.

#include <gtest/gtest.h>

#include "data/DataSchema.h"
#include "printing/StammDru.h"
#include "tests/odbc/ServerSchemaFixture.h"
#include "util/VBToolsGlobals.h"

namespace {

// Inserts a few master rows on the server, builds the encoded lists of record numbers that plan
// lines hold, and compares the texts StammDru composes from them. SetUp fixes the global
// separators first, since the expected strings contain them. The record numbers are read back by
// query rather than assumed.
class PlanTextsOdbc : public ProgramTablesOnServer {
protected:
    void SetUp() override
    {
        ProgramTablesOnServer::SetUp();
        // A skip or failed ASSERT in the inherited SetUp ends only that function, so both are
        // tested before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        VBTools::SetGlobalValue(VBTools::GVTrennerWann, vb::Variant(QStringLiteral("~")));
        VBTools::SetGlobalValue(VBTools::GVTrennerDesinfektKonzentration, vb::Variant(QStringLiteral(" ")));
        VBTools::SetGlobalValue(VBTools::GVTrennerDesinfektDesinfekt, vb::Variant(QStringLiteral(";")));
    }

    qint32 idOf(const QString &sql) { return firstValue(sql).toLong(); }
    static QString item(qint32 id) { return QString::number(id).rightJustified(4, QLatin1Char('0')) + QLatin1Char('\\'); }
};

TEST_F(PlanTextsOdbc, ListTextsKeepListOrderAndSkipMissingEntries)
{
    exec(QStringLiteral("INSERT INTO MV_HAEUFIGKEIT (HAE_CODE, HAE_BEZEICH) VALUES ('T', 'täglich')"));
    exec(QStringLiteral("INSERT INTO MV_HAEUFIGKEIT (HAE_CODE, HAE_BEZEICH) VALUES ('W', 'wöchentlich ')"));
    const qint32 daily = idOf(QStringLiteral("SELECT HAE_RECID FROM MV_HAEUFIGKEIT WHERE HAE_CODE = 'T'"));
    const qint32 weekly = idOf(QStringLiteral("SELECT HAE_RECID FROM MV_HAEUFIGKEIT WHERE HAE_CODE = 'W'"));
    // Weekly stands first in the list although it was inserted second. The unknown 99999 leaves no
    // empty line, and the blank stored after wöchentlich is gone.
    EXPECT_EQ(StammDru::GetMultiListWannText(item(weekly) + item(99999) + item(daily), 14, QStringLiteral("BEZEICH")),
              QStringLiteral("~wöchentlich\r~täglich"));

    exec(QStringLiteral("INSERT INTO MV_KONZENTRATIONEN (KO_CODE, KO_BEZEICH) VALUES ('K', '2%')"));
    exec(QStringLiteral("INSERT INTO MV_DESINFEKT (DES_CODE, DES_BEZEICH, DES_WIRKSTOFF, DES_EINWIRK) VALUES ('D', 'O''Mittel', 'Alkohol', 0)"));
    // Without a WHERE, this relies on the row just inserted being the first one returned.
    const qint32 k = idOf(QStringLiteral("SELECT KO_RECID FROM MV_KONZENTRATIONEN"));
    const qint32 d = idOf(QStringLiteral("SELECT DES_RECID FROM MV_DESINFEKT"));
    // Product and concentration are joined by a tilde, so the numbers 1 and 2 give 0001~0002\.
    const QString products = QStringLiteral("%1~%2\\").arg(d, 4, 10, QLatin1Char('0')).arg(k, 4, 10, QLatin1Char('0'));
    EXPECT_EQ(StammDru::GetMultiDESListText(nullptr, products, 3, false), QStringLiteral("O'Mittel 2%"));
    EXPECT_EQ(StammDru::GetMultiDESListText(nullptr, products, 4, false), QStringLiteral("Alkohol"));

    exec(QStringLiteral("INSERT INTO MV_BEREICH (BA_CODE, BA_BEZEICH, BA_TYP, BA_NOPRINT) VALUES ('S', 'zzSüd', 1, 0)"));
    exec(QStringLiteral("INSERT INTO MV_BEREICH (BA_CODE, BA_BEZEICH, BA_TYP, BA_NOPRINT) VALUES ('N', 'Nord', 1, 0)"));
    const qint32 south = idOf(QStringLiteral("SELECT BA_RECID FROM MV_BEREICH WHERE BA_CODE = 'S'"));
    const qint32 north = idOf(QStringLiteral("SELECT BA_RECID FROM MV_BEREICH WHERE BA_CODE = 'N'"));
    // South is passed first yet Nord comes out first, so this text does not follow the list. The
    // stored zz prefix is not shown.
    EXPECT_EQ(StammDru::GetMultiPerListText(item(south) + item(north)), QStringLiteral("Nord\rSüd"));
    EXPECT_EQ(StammDru::GetStationsBez(south), QStringLiteral("Süd"));
    EXPECT_TRUE(boxes().isEmpty());
}

}  // namespace
