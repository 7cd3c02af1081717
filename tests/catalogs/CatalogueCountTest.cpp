// A catalogue opened while another workstation's save holds the database:
// its count of entries cannot be read, which is told, and the caption never
// says there is no entry.

#include "catalogs/StammTSL.h"
#include "tests/catalogs/CatalogFixture.h"
#include "tests/support/HeldWrite.h"

namespace {

using CatalogueCount = CatalogFixture;

TEST_F(CatalogueCount, ACountRefusedAtTheOpenIsToldAndNeverShownAsNoEntry)
{
    exec(QStringLiteral("INSERT INTO MV_HAEUFIGKEIT (HAE_CODE, HAE_BEZEICH) VALUES ('T', 'Täglich')"));
    auto other = std::make_unique<HeldWrite>(path("db/Meravo.mdb"));
    ASSERT_TRUE(other->hold());
    StammTSL *form = CatalogueForm::make<StammTSL>(nullptr, 14);
    ASSERT_TRUE(form);
    other->release();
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
