#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QPointer>
#include <QTest>

#include "catalogs/Adresse.h"
#include "tests/catalogs/CatalogFixture.h"
#include "tests/catalogs/ClinicWorkstations.h"
#include "tests/catalogs/FakeStartDatabase.h"

class AdresseTest : public CatalogFixture {
protected:
    void SetUp() override
    {
        CatalogFixture::SetUp();
        exec("UPDATE MV_KLINIKDATEN SET KL_CODE = 'K1', KL_BEZEICH = 'Klinik', KL_SETTING = '[A]\nX=1\n'");
        start.load();
        framework::StartDatabase::install(&start);
    }
    void TearDown() override
    {
        framework::StartDatabase::install(nullptr);
        CatalogFixture::TearDown();
    }
    testsupport::FakeStart start;
};

TEST_F(AdresseTest, SaveStoresTrimmedValuesAndReturnsToTheDataDatabase)
{
    Adresse *form = CatalogueForm::make<Adresse>(nullptr);
    EXPECT_EQ(form->Bezeich->text(), "Klinik");
    EXPECT_TRUE(form->Setting->isHidden());
    type(form->Code, "k2");
    type(form->Ort, "  Hamburg ");
    ASSERT_EQ(form->state(), 1);
    form->BMAccept->click();
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_EQ(value("SELECT KL_CODE || '/' || KL_ORT FROM MV_KLINIKDATEN"), "K2/Hamburg");
    EXPECT_EQ(start.clinic.value("ORT"), "Hamburg");
    EXPECT_EQ(value("SELECT KL_SETTING FROM MV_KLINIKDATEN"), "[A]\nX=1\n");
    EXPECT_EQ(start.calls, (QStringList{"open start", "reopen data"}));
    EXPECT_EQ(form->state(), 0);
}

TEST_F(AdresseTest, HeldStartDatabaseKeepsTheTypedValuesAndDoesNotEnd)
{
    start.startOpens = false;
    Adresse *form = CatalogueForm::make<Adresse>(nullptr);
    type(form->Ort, "Kiel");
    form->BMAccept->click();
    EXPECT_EQ(form->state(), 1);
    EXPECT_EQ(form->Ort->text(), "Kiel");
    EXPECT_EQ(start.calls, (QStringList{"open start", "reopen data"}));
    EXPECT_FALSE(testsupport::exitRequests().requested());
}

TEST_F(AdresseTest, MaintenanceModeSavesTheSettingsText)
{
    shell.supervisor = true;
    Adresse *form = CatalogueForm::make<Adresse>(nullptr);
    EXPECT_FALSE(form->Setting->isHidden());
    form->Setting->setPlainText("[B]\nY=2\n");
    form->BMAccept->click();
    EXPECT_EQ(value("SELECT KL_SETTING FROM MV_KLINIKDATEN"), "[B]\nY=2");
    shell.supervisor = false;
}

// In maintenance mode the settings text is stored with CR LF, as the
// profile routines write it; the box shows LF, which is no change of the
// user's: a save of the address alone neither rewrites it nor is refused
// when another workstation changed it.
TEST_F(AdresseTest, MaintenanceModeKeepsASettingsTextWithCrLfThatWasNotChanged)
{
    struct Case {
        const char *what;
        QString savedWhileOpen;  // the other workstation's settings text
        QString stored;          // KL_SETTING afterwards
    };
    const QString crlf = QStringLiteral("[A]\r\nX=1\r\n");
    const QString theirs = QStringLiteral("[A]\r\nX=2\r\n");
    const Case cases[] = {
        {"left as it is", QString(), crlf},
        {"changed at another workstation while the form was open", theirs, theirs},
    };
    shell.supervisor = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::messages().clear();
        exec("UPDATE MV_KLINIKDATEN SET KL_ORT = 'Kiel', KL_SETTING = '" + crlf + "'");
        Adresse *form = CatalogueForm::make<Adresse>(nullptr);
        ASSERT_EQ(form->Setting->toPlainText(), "[A]\nX=1\n");
        if (!c.savedWhileOpen.isEmpty())
            exec("UPDATE MV_KLINIKDATEN SET KL_SETTING = '" + c.savedWhileOpen + "'");
        type(form->Ort, "Hamburg");
        form->BMAccept->click();
        EXPECT_TRUE(boxes().isEmpty());
        EXPECT_EQ(value("SELECT KL_ORT FROM MV_KLINIKDATEN"), "Hamburg");
        EXPECT_EQ(value("SELECT KL_SETTING FROM MV_KLINIKDATEN"), c.stored);
        EXPECT_EQ(form->state(), 0);
        delete form;
    }
    shell.supervisor = false;
}

TEST_F(AdresseTest, WithoutTheStartDatabaseTheSaveSaysItIsNotAvailable)
{
    framework::StartDatabase::install(nullptr);
    Adresse *form = CatalogueForm::make<Adresse>(nullptr);
    type(form->Ort, "Kiel");
    form->BMAccept->click();
    EXPECT_EQ(messageNumbers(), QStringList{"9402"});
    EXPECT_EQ(form->state(), 1);
    EXPECT_EQ(value("SELECT COALESCE(KL_ORT, '') FROM MV_KLINIKDATEN"), "");
}

// A second workstation on the same database file: the form reads the stored
// record when it opens and writes only what was changed, and only while it
// is stored as the form read it.
TEST_F(AdresseTest, ASecondWorkstationKeepsTheFirstOnesSave)
{
    auto other = db::engine().openDatabase(path("db/Meravo.mdb"));
    ASSERT_TRUE(other);
    testsupport::runClinicCases(*other, start);
    other->close();
}

// The clinic's form opens with the focus in Kürzel and the code selected: a
// typed code replaces it.
TEST_F(AdresseTest, OpensWithTheCodeSelectedSoATypedCodeReplacesIt)
{
    Adresse *form = CatalogueForm::make<Adresse>(nullptr);
    form->show();
    QApplication::setActiveWindow(form);
    ASSERT_TRUE(QTest::qWaitFor([form] { return form->Code->hasFocus(); }, 5000));
    EXPECT_EQ(form->Code->selectedText(), "K1");
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("K9"));
    EXPECT_EQ(form->Code->text(), "K9");
    delete form;
}

// The form closed (its close box) while its save waits for another
// workstation's write: the question is answered at once, the form goes once
// the save is over and is never deleted under it; "Nein" stores nothing and
// says nothing more, "Ja" stores the address.
TEST_F(AdresseTest, ClosedDuringTheSavesWaitGoesAfterItAndStoresOnlyWhatWasAnsweredJa)
{
    struct Case {
        const char *name;
        int answer;
        QString stored;
    };
    const Case cases[] = {{"Nein", ui::AnswerNo, QStringLiteral("040 1")}, {"Ja", ui::AnswerYes, QStringLiteral("040 12")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec("UPDATE MV_KLINIKDATEN SET KL_TEL = '040 1'");
        start.load();
        start.calls.clear();
        testsupport::messages().clear();
        QPointer<Adresse> form = CatalogueForm::make<Adresse>(nullptr);
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->show();
        QApplication::setActiveWindow(form);
        type(form->Tel, QStringLiteral("040 12"));
        bool closed = false;
        bool shownAfterClose = false;
        start.held = true;
        start.whileHeld = [&] {
            if (closed || !form)
                return;
            closed = true;
            answerNext(c.answer);
            form->close();
            shownAfterClose = form && form->isVisible();
            start.held = false;
        };
        QTest::mouseClick(form->BMAccept, Qt::LeftButton);
        start.whileHeld = nullptr;
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_TRUE(closed);
        EXPECT_TRUE(shownAfterClose);
        EXPECT_TRUE(form.isNull());
        EXPECT_EQ(value("SELECT KL_TEL FROM MV_KLINIKDATEN"), c.stored);
        EXPECT_EQ(messageNumbers(), QStringList{QStringLiteral("2595")});
        EXPECT_EQ(start.calls.last(), QStringLiteral("reopen data"));
        delete form.data();
    }
}
