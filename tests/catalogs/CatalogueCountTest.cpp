// A catalogue opened while another workstation's save holds the database:
// its count of entries cannot be read, which is told, and the caption never
// says there is no entry.

#include <sqlite3.h>

#include "catalogs/StammTSL.h"
#include "platform/db/SqliteBackend.h"
#include "tests/catalogs/CatalogFixture.h"
#include "tests/support/FileSystemKindSeam.h"

namespace {

class CatalogueCount : public CatalogFixture {
protected:
    void TearDown() override
    {
        if (m_other)
            sqlite3_close(m_other);
        db::setSqliteBusyTimeout(m_busyTimeout);
        CatalogFixture::TearDown();
    }
    // The database as in a shared folder, where another workstation's save
    // keeps the others from reading, and that save begun.
    void holdWrite()
    {
        db::setSqliteBusyTimeout(100);
        DBTOOLS::CloseDB();
        const QString file = path("db/Meravo.mdb");
        auto reopened = db::engine().workspace(0)->openDatabase(file);
        ASSERT_TRUE(reopened) << db::engine().errors().description().toStdString();
        DBTOOLS::SetCurrentDB(std::move(reopened));
        ASSERT_EQ(sqlite3_open_v2(file.toUtf8().constData(), &m_other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(m_other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    void letGo() { sqlite3_exec(m_other, "ROLLBACK", nullptr, nullptr, nullptr); }

    testsupport::FileSystemIs m_share{"network"};

private:
    int m_busyTimeout = db::sqliteBusyTimeout();
    sqlite3 *m_other = nullptr;
};

TEST_F(CatalogueCount, ACountRefusedAtTheOpenIsToldAndNeverShownAsNoEntry)
{
    exec(QStringLiteral("INSERT INTO MV_HAEUFIGKEIT (HAE_CODE, HAE_BEZEICH) VALUES ('T', 'Täglich')"));
    ASSERT_NO_FATAL_FAILURE(holdWrite());
    StammTSL *form = CatalogueForm::make<StammTSL>(nullptr, 14);
    ASSERT_TRUE(form);
    letGo();
    bool told = false;
    for (const auto &box : boxes())
        told = told || box.text.startsWith(QStringLiteral("MSG9541"));
    EXPECT_TRUE(told) << (boxes().isEmpty() ? std::string("no box") : boxes().first().text.toStdString());
    EXPECT_FALSE(form->entryCountKnown());
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Katalog Häufigkeiten"));
    // A search stays possible: the entries are there for all that is known.
    EXPECT_TRUE(form->SuchTab->isEnabled());
    delete form;

    // Opened again once the save has ended, it counts as ever.
    testsupport::messages().clear();
    form = CatalogueForm::make<StammTSL>(nullptr, 14);
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Katalog Häufigkeiten (1 T216 )"));
    delete form;
}

}  // namespace
