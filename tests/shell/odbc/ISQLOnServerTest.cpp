// Interactive SQL on the PostgreSQL test server: one statement a run, as on
// the database file, before anything reaches the server.

#include <QPlainTextEdit>

#include "shell/ISQL.h"
#include "tests/shell/odbc/ServerShellFixture.h"

namespace {

class ISQLOnServer : public ServerShellFixture {
protected:
    void TearDown() override
    {
        delete form;
        ServerShellFixture::TearDown();
    }
    ISQL *form = nullptr;
};

TEST_F(ISQLOnServer, TextAfterTheFirstStatementIsRefusedBeforeAnythingRuns)
{
    makeServerDatabase(QStringLiteral("Klinik am Server"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(DBTOOLS::ExecSQL(QStringLiteral("CREATE TABLE isql_t (n integer, s varchar(60))"), db::dbSQLPassThrough));
    ASSERT_TRUE(DBTOOLS::ExecSQL(QStringLiteral("INSERT INTO isql_t VALUES (1, 'x')"), db::dbSQLPassThrough));
    VBTools::SetGlobalValue(VBTools::GVSupervisor, vb::Variant(true));
    form = new ISQL;

    struct Case {
        const char *statement;
        bool ran;
        const char *row;  // n/s afterwards
    };
    const Case cases[] = {
        {"UPDATE isql_t SET s = 'a;b'", true, "1/a;b"},
        {"UPDATE isql_t SET n = 2;", true, "2/a;b"},
        {"UPDATE isql_t SET n = 3; DROP TABLE isql_t", false, "2/a;b"},
        {"UPDATE isql_t SET n = 4 -- ;", true, "4/a;b"},
        {"UPDATE isql_t SET s = $$c;d$$ /* ; */", true, "4/c;d"},
        {"UPDATE \"isql_t\" SET n = 5 ; ;", true, "5/c;d"},
        {"SELECT n FROM isql_t; DELETE FROM isql_t", false, "5/c;d"},
        // The server reads "x$$" as a name: no dollar quote hides the DROP.
        {"SELECT 1 AS x$$; DROP TABLE MV_PLANUNG", false, "5/c;d"},
        // The continued string keeps the escapes of E'...': the server reads
        // the UPDATE and a DROP here.
        {"UPDATE isql_t SET s = E'a'\n'\\'' WHERE s = '\\' ; DROP TABLE mv_planung ; --'", false, "5/c;d"},
        // ... and one string here.
        {"UPDATE isql_t SET s = E'e'\n'\\'; DROP TABLE mv_planung; --'", true, "5/e'; DROP TABLE mv_planung; --"},
        // A comment may follow the last statement.
        {"UPDATE isql_t SET n = 6;\n-- Ende", true, "6/e'; DROP TABLE mv_planung; --"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.statement);
        testsupport::resetServices();
        form->txtSQL->setPlainText(QString::fromUtf8(c.statement));
        EXPECT_EQ(form->Execute(), c.ran) << shownTexts().join(QLatin1Char('|')).toStdString();
        if (c.ran) {
            EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join(QLatin1Char('|')).toStdString();
        } else {
            EXPECT_EQ(shownTexts(), QStringList{LanguageBas::GetMsgText(1507)});
        }
        EXPECT_EQ(serverValue(QStringLiteral("SELECT n || '/' || s FROM isql_t")), QString::fromUtf8(c.row));
        EXPECT_EQ(serverValue(QStringLiteral("SELECT COUNT(*) FROM information_schema.tables "
                                             "WHERE table_catalog = current_database() AND lower(table_name) = 'mv_planung'")),
                  QStringLiteral("1"));
    }
}

}  // namespace
