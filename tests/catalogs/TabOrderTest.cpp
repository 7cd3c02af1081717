// Tab in the catalogue forms: from the first field of a new record it walks
// the card top to bottom, then the buttons, then the search, and stops only
// where the focus shows.

#include <QPushButton>

#include "catalogs/Bereiche.h"
#include "catalogs/Checkpoints.h"
#include "catalogs/Desinfekt.h"
#include "catalogs/Gruppe.h"
#include "catalogs/STDText.h"
#include "catalogs/StammTSL.h"
#include "catalogs/Symbol.h"
#include "tests/catalogs/CatalogFixture.h"
#include "tests/support/TabWalk.h"

class TabOrderTest : public CatalogFixture {};

TEST_F(TabOrderTest, TabWalksTheCardThenTheButtonsThenTheSearch)
{
    const QString texts = QStringLiteral("DesinfText(%1)");
    QStringList disinfectant{"Code", "Bezeich", "WIRKSTOFF", "KONZTAB", "LinkComTab", "SSTab1"};
    for (int i = 0; i < Desinfekt::TextCount; ++i)
        disinfectant << texts.arg(i);
    disinfectant << QStringList{"BMAccept", "BMEnd", "BMSeekEntkoppeln", "SuchErgTab"};
    struct Case {
        const char *name;
        std::function<CatalogueForm *()> open;
        QStringList walk;
    };
    const Case cases[] = {
        {"Häufigkeiten", [] { return CatalogueForm::make<StammTSL>(nullptr, 14); },
         {"Code", "Bezeich", "BMAccept", "BMEnd", "BMSeekEntkoppeln", "SuchErgTab"}},
        {"Bereiche", [] { return CatalogueForm::make<Bereiche>(nullptr); },
         {"Code", "Bezeich", "Personal(0)", "Personal(1)", "NoPrintChk(0)", "BMAccept", "BMEnd", "BMSeekEntkoppeln",
          "SuchErgTab"}},
        {"Desinfektionsmittel", [] { return CatalogueForm::make<Desinfekt>(nullptr); }, disinfectant},
        {"Objekte/Checkpunkte", [] { return CatalogueForm::make<Checkpoints>(nullptr); },
         {"Code", "Bezeich", "Listtab", "KlinikTabList", "ObjektChk(0)", "CheckpointCHK(0)", "LinkComTab", "BMAccept",
          "BMEnd", "BMSeekEntkoppeln", "SuchErgTab"}},
        {"Symbole", [] { return CatalogueForm::make<Symbol>(nullptr); },
         {"Code", "SearchImage", "Bezeich", "BMAccept", "BMEnd", "BMSeekEntkoppeln", "SuchErgTab"}},
        {"Standardtexte", [] { return CatalogueForm::make<STDText>(nullptr); },
         {"Code", "RtfTextFeld", "BMAccept", "BMEnd", "BMSeekEntkoppeln", "SuchErgTab"}},
        {"Kataloggruppen", [] { return CatalogueForm::make<Gruppe>(nullptr); },
         {"Code", "Bezeich", "BMAccept", "BMEnd", "BMSeekEntkoppeln", "SuchErgTab"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<CatalogueForm> form = c.open();
        form->show();
        QApplication::setActiveWindow(form);
        QTest::mouseClick(form->BMAccept, Qt::LeftButton);
        ASSERT_EQ(form->state(), 1);
        ASSERT_TRUE(form->Code->hasFocus());
        const QStringList walk = testsupport::tabWalk();
        EXPECT_EQ(walk.join(QStringLiteral(", ")).toStdString(), c.walk.join(QStringLiteral(", ")).toStdString());
        testsupport::messages().answerNext(ui::AnswerNo);
        form->close();
        delete form.data();
        testsupport::messages().clear();
    }
}
