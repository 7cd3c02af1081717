// The system settings form: loading, change tracking, the input check, the
// clamps of the imprint positions and the stored profile text.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <optional>

#include "framework/ComboBoxCls.h"
#include "framework/PrintStartService.h"
#include "platform/db/Engine.h"
#include "platform/db/SqliteBackend.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/ui/EntryControls.h"
#include "platform/ui/HiddenControls.h"
#include "shell/DataInitializeStart.h"
#include "shell/MeravoBASDatenbank.h"
#include "shell/ShellState.h"
#include "shell/System.h"
#include "tests/shell/MainShellFixture.h"
#include "tests/support/FileSystemKindSeam.h"
#include "tests/support/OtherWorkstationWrites.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ScreenRoom.h"
#include "tests/support/FocusReturn.h"
#include "util/Global.h"
#include "util/ProjektDefaultsCLS.h"

namespace {

class SystemTest : public MainShellFixture {
protected:
    void SetUp() override
    {
        MainShellFixture::SetUp();
        framework::PrintStartService::install(&print);
        // The start database is the data database here too.
        makeVersion40Database(path("db/Meravo.mdb"));
        ASSERT_TRUE(DBTOOLS::ExecSQL(
            "UPDATE MV_KLINIKDATEN SET KL_SETTING = '[EINSTELLUNGEN]\r\nHygieneplan=1\r\nFremd=7\r\nCopyrightX=300\r\n"
            "[FUNCTION]\r\nMULTICLIENT=1\r\n' WHERE KL_RECID > 0"));
        shell::AktuelleDatenbank() = QStringLiteral("Meravo.mdb");
        VBTools::SetGlobalValue(VBTools::GVSupervisor, vb::Variant(true));
        VBTools::SetGlobalValue(VBTools::GVHygieneplan, vb::Variant(1));
        VBTools::SetGlobalValue(VBTools::GVCopyrightX, vb::Variant(300));
        VBTools::SetGlobalValue(VBTools::GVCopyrightY, vb::Variant(200));
        VBTools::SetGlobalValue(VBTools::GVMultiClient, vb::Variant(1));
        writeIni("[SQL Server]\n[TEXT]\nZoomFaktorWarum=3\n");
    }
    void TearDown() override
    {
        framework::PrintStartService::install(nullptr);
        MainShellFixture::TearDown();
    }
    QString setting() { return text("SELECT KL_SETTING FROM MV_KLINIKDATEN"); }

    framework::PrintStartStandIn print;
};

TEST_F(SystemTest, LoadsTheSettingsCleanAndTracksChanges)
{
    System form;
    EXPECT_EQ(form.FormShowMode->Value(), 0);
    EXPECT_TRUE(form.HygChk->isChecked());
    EXPECT_FALSE(form.DesInfCHK->isChecked());
    EXPECT_EQ(form.XAchse[0]->text(), QStringLiteral("300"));
    EXPECT_EQ(form.ZoomFaktorWarum->text(), QStringLiteral("3"));
    EXPECT_FALSE(form.BMAccept->isEnabled());
    EXPECT_EQ(form.BMEnd->text(), QStringLiteral("&Schließen"));

    // Choosing the font that is already chosen changes nothing.
    form.fontcmb->setCurrentIndex(form.fontcmb->currentIndex());
    emit form.fontcmb->activated(form.fontcmb->currentIndex());
    EXPECT_EQ(form.FormShowMode->Value(), 0);

    QTest::mouseClick(form.DesInfCHK, Qt::LeftButton);
    EXPECT_EQ(form.FormShowMode->Value(), 1);
    EXPECT_TRUE(form.BMAccept->isEnabled());
    EXPECT_EQ(form.BMEnd->text(), QStringLiteral("A&bbrechen"));

    // Esc in state 1 brings the loaded values back and keeps the form open.
    form.show();
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.DesInfCHK->isChecked());
    EXPECT_EQ(form.FormShowMode->Value(), 0);
    EXPECT_TRUE(form.isVisible());
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(SystemTest, AColourStyleAloneCanBeSaved)
{
    GLOBAL::ProjektDefaults().SeekTabColorStyle = 1;
    System form;
    ASSERT_EQ(form.SeekTabColor->ListIndex(), 1);
    // The user picks "Aprico" in the combo cell: the grid stores the choice
    // and reports it.
    form.SeekTabColorTab->sheet()->setComboCurSel(1, 1, 2);
    emit form.SeekTabColorTab->comboSelChange(1, 1);
    ASSERT_EQ(form.SeekTabColor->ListIndex(), 2);
    EXPECT_EQ(form.FormShowMode->Value(), 1);
    ASSERT_TRUE(form.BMAccept->isEnabled());
    form.BMAccept->click();
    EXPECT_EQ(VBTools::GetProfileValue(vb::Variant(setting()), QStringLiteral("EINSTELLUNGEN"),
                                       QStringLiteral("SeekTabColorStyle")),
              QStringLiteral("2"));
}

TEST_F(SystemTest, ImprintPositionsAreClamped)
{
    struct Case {
        QString typed;
        QString stored;
    };
    const Case cases[] = {{"50", "50"}, {"2500", "2500"}, {"49", "150"}, {"2501", "150"}, {"abc", "150"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        System form;
        form.XAchse[1]->setText(c.typed);
        ASSERT_TRUE(form.Accept());
        EXPECT_EQ(VBTools::GetProfileValue(vb::Variant(setting()), QStringLiteral("EINSTELLUNGEN"), QStringLiteral("CopyrightX1")),
                  c.stored);
    }
}

TEST_F(SystemTest, AFailedInputCheckStoresNothingAndKeepsTheForm)
{
    struct Case {
        const char *name;
        std::function<void(System &)> change;
    };
    const Case cases[] = {
        {"no plan preset", [](System &f) { f.HygChk->setChecked(false); }},
        {"X of DIN A4 upright not a number", [](System &f) { f.XAchse[0]->setText(QStringLiteral("abc")); }},
        {"Y of DIN A4 upright empty", [](System &f) { f.YAchse[0]->setText(QStringLiteral("  ")); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::resetServices();
        const QString before = setting();
        System form;
        form.show();
        c.change(form);
        EXPECT_FALSE(form.Accept());
        EXPECT_EQ(setting(), before);
        ASSERT_EQ(boxes().size(), 1);
        EXPECT_EQ(boxes().first().text, msg(9411));
        EXPECT_TRUE(form.isVisible());
    }
}

TEST_F(SystemTest, SavingRebuildsTheProfileTextAndWritesTheIni)
{
    System form;
    form.DesInfCHK->setChecked(true);
    form.DKDelimeter->setText(QStringLiteral(" / "));
    ASSERT_TRUE(form.Accept());
    const vb::Variant stored(setting());
    const QString E = QStringLiteral("EINSTELLUNGEN");
    EXPECT_EQ(VBTools::GetProfileValue(stored, E, QStringLiteral("Desinfektionsplan")), QStringLiteral("1"));
    // A key this form does not write is gone; MULTICLIENT comes back from its cell.
    EXPECT_TRUE(VBTools::GetProfileValue(stored, E, QStringLiteral("Fremd")).isEmpty());
    EXPECT_EQ(VBTools::GetProfileValue(stored, QStringLiteral("FUNCTION"), QStringLiteral("MULTICLIENT")),
              QStringLiteral("1"));
    win::PrivateProfile::clearCache();
    EXPECT_EQ(VBTools::ReadIni(QStringLiteral("TRENNER"), QStringLiteral("DesinfektKonzentration"), vb::Variant(QString()))
                  .toString(),
              QStringLiteral(" / "));
    // In effect at once: the settings and the imprint table.
    EXPECT_EQ(VBTools::GetGlobalValue(VBTools::GVDesinfektionsplan).toLong(), 1);
    EXPECT_EQ(print.Imprint(0).x, 300);
    // The data database is open again.
    EXPECT_NE(DBTOOLS::CurrentDB(), nullptr);
}

// A second workstation on the same start database saves the settings: this
// form shows them when it opens, and a save of its own after theirs is
// refused with a message and shows the stored settings instead of undoing
// theirs. The separators and zoom factors live in this workstation's INI
// file, which no other one writes: they are kept, and the message says so.
// When they cannot be written, nothing is saved, with or without the other
// workstation's save: the message says so, with the INI and the reason, and
// the form keeps what was typed.
TEST_F(SystemTest, ASecondWorkstationKeepsTheFirstOnesSettings)
{
    const QString theirs = QStringLiteral("[EINSTELLUNGEN]\r\nHygieneplan=1\r\nDesinfektionsplan=1\r\nCopyrightX=300\r\n"
                                          "CopyrightY=200\r\n[FUNCTION]\r\nMULTICLIENT=1\r\n");
    const QString E = QStringLiteral("EINSTELLUNGEN");
    const QString first = setting();
    // Notes fill the INI beyond the database's shared-memory file, so that a
    // limit at the INI's size still lets the database be opened again.
    QByteArray ini = "[SQL Server]\n[TEXT]\nZoomFaktorWarum=3\n[Notizen]\n";
    while (ini.size() < 96 * 1024)
        ini += "; Der Arbeitsplatz steht im Hygienebuero neben dem Drucker.\n";
    // The other workstation's connection lasts as long as its save.
    auto save = [this, &theirs] {
        auto other = db::engine().openDatabase(path("db/Meravo.mdb"));
        ASSERT_TRUE(other);
        ASSERT_TRUE(other->execute(QStringLiteral("UPDATE MV_KLINIKDATEN SET KL_SETTING = '") + theirs +
                                   QStringLiteral("' WHERE KL_RECID > 0")));
        other->close();
    };
    auto iniText = [](const QString &section, const QString &key) {
        win::PrivateProfile::clearCache();
        return VBTools::ReadIni(section, key, vb::Variant(QString())).toString();
    };
    struct Case {
        const char *name;
        bool savedWhileOpen;  // else before the form opened
        bool iniFails;        // the INI may not grow: its write fails, also for root
        bool iniLinked = false;  // the INI is a link to the installation's, where the write fails
    };
    const Case cases[] = {
        {"saved before the form opened", false, false},
        {"saved while the form was open", true, false},
        {"saved before the form opened, the INI not writable", false, true},
        {"saved while the form was open, the INI not writable", true, true},
        {"saved before the form opened, the INI a link to one not writable", false, true, true},
    };
    const QString link = path("config/Meravo.INI");
    const QString linked = path("inst/Meravo.INI");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::resetServices();
        ASSERT_TRUE(DBTOOLS::ExecSQL(QStringLiteral("UPDATE MV_KLINIKDATEN SET KL_SETTING = '") + first +
                                     QStringLiteral("' WHERE KL_RECID > 0")));
        writeIni(ini);
        if (c.iniLinked) {
            QDir().mkpath(path("inst"));
            ASSERT_TRUE(QFile::rename(link, linked));
            ASSERT_TRUE(QFile::link(linked, link));
        }
        if (!c.savedWhileOpen)
            save();
        System form;
        form.show();
        EXPECT_EQ(form.DesInfCHK->isChecked(), !c.savedWhileOpen);
        ASSERT_FALSE(form.AushangCHK->isChecked());
        QTest::mouseClick(form.AushangCHK, Qt::LeftButton, {}, QPoint(6, form.AushangCHK->height() / 2));
        form.OBJEKTText->setFocus();
        form.OBJEKTText->selectAll();
        QTest::keyClicks(form.OBJEKTText, QStringLiteral(" ; "));
        form.ZoomFaktorWie->setFocus();
        form.ZoomFaktorWie->selectAll();
        QTest::keyClicks(form.ZoomFaktorWie, QStringLiteral("7"));
        if (c.savedWhileOpen)
            save();
        const QString before = setting();
        {
            std::optional<testsupport::ScopedFileSizeLimit> limit;
            if (c.iniFails) {
                limit.emplace(rlim_t(QFileInfo(link).size()));
                ASSERT_TRUE(limit->set());
            }
            QTest::mouseClick(form.BMAccept, Qt::LeftButton);
        }
        // The data database is open again in every case.
        EXPECT_NE(DBTOOLS::CurrentDB(), nullptr);
        if (c.iniFails) {
            // Nothing saved, and the form keeps what was typed.
            EXPECT_EQ(setting(), before);
            EXPECT_EQ(readFile("config/Meravo.INI"), ini);
            ASSERT_EQ(boxes().size(), 1);
            const QString said = boxes().first().text;
            // The file that was not written, and the link that names it.
            const QString named = c.iniLinked ? QStringLiteral("%1, auf die %2 verweist,")
                                                    .arg(QFileInfo(linked).canonicalFilePath(), link)
                                              : link;
            EXPECT_TRUE(said.startsWith(QStringLiteral("MSG8004 [") + named + QStringLiteral("] [")))
                << said.toStdString();
            EXPECT_NE(said, msg(8004, named, QString())) << "the reason is given";
            EXPECT_TRUE(form.isVisible());
            EXPECT_EQ(form.FormShowMode->Value(), 1);
            EXPECT_TRUE(form.AushangCHK->isChecked());
            EXPECT_EQ(form.OBJEKTText->text(), QStringLiteral(" ; "));
            EXPECT_EQ(form.ZoomFaktorWie->text(), QStringLiteral("7"));
            continue;
        }
        EXPECT_EQ(iniText(QStringLiteral("TRENNER"), QStringLiteral("Objekte")), QStringLiteral(" ; "));
        EXPECT_EQ(iniText(QStringLiteral("TEXT"), QStringLiteral("ZoomFaktorWie")), QStringLiteral("7"));
        if (!c.savedWhileOpen) {
            EXPECT_TRUE(boxes().isEmpty());
            EXPECT_FALSE(form.isVisible());
            EXPECT_EQ(VBTools::GetProfileValue(vb::Variant(setting()), E, QStringLiteral("Desinfektionsplan")),
                      QStringLiteral("1"));
            EXPECT_EQ(VBTools::GetProfileValue(vb::Variant(setting()), E, QStringLiteral("AUSHANG")), QStringLiteral("1"));
            continue;
        }
        EXPECT_EQ(setting(), theirs);
        ASSERT_EQ(boxes().size(), 1);
        EXPECT_EQ(boxes().first().text, msg(8003));
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.FormShowMode->Value(), 0);
        EXPECT_FALSE(form.AushangCHK->isChecked());
        EXPECT_TRUE(form.DesInfCHK->isChecked());
        // In effect, and shown as kept.
        EXPECT_EQ(VBTools::GetGlobalValue(VBTools::GVTrennerObjekte).toString(), QStringLiteral(" ; "));
        EXPECT_EQ(form.OBJEKTText->text(), QStringLiteral(" ; "));
        EXPECT_EQ(form.ZoomFaktorWie->text(), QStringLiteral("7"));
    }
}

// A separator comes back from the INI file as it was typed: blanks at an end
// and quote marks around it stay.
TEST_F(SystemTest, SeparatorsComeBackFromTheIniFileAsTyped)
{
    const QString cases[] = {QStringLiteral(" / "), QStringLiteral("'-'"), QStringLiteral("\"-\""),
                             QStringLiteral("''"),  QStringLiteral("'-"),  QStringLiteral("-"),
                             QStringLiteral("\" ; \"")};
    for (const QString &typed : cases) {
        SCOPED_TRACE(typed.toStdString());
        System form;
        form.show();
        form.DKDelimeter->setFocus();
        form.DKDelimeter->selectAll();
        QTest::keyClicks(form.DKDelimeter, typed);
        ASSERT_EQ(form.DKDelimeter->text(), typed);
        QTest::mouseClick(form.BMAccept, Qt::LeftButton);
        win::PrivateProfile::clearCache();
        EXPECT_EQ(VBTools::ReadIni(QStringLiteral("TRENNER"), QStringLiteral("DesinfektKonzentration"),
                                   vb::Variant(QString()))
                      .toString(),
                  typed);
    }
}

// The editor's font list shows plain family names, each once; a font that
// is not installed here stays the setting under its own name, and a family
// the user picks is stored as picked.
TEST_F(SystemTest, TheEditorFontStaysAsStoredOrAsPicked)
{
    const QString missing = QStringLiteral("Hausschrift Nord");
    ASSERT_FALSE(QFontDatabase::families().contains(missing));
    GLOBAL::ProjektDefaults().SetEditorDefaultFont(missing, 12);
    const QString E = QStringLiteral("EINSTELLUNGEN");
    {
        SCOPED_TRACE("a font not installed here");
        System form;
        form.show();
        QStringList entries;
        for (int i = 0; i < form.fontcmb->count(); ++i)
            entries << form.fontcmb->itemText(i);
        EXPECT_EQ(entries.filter(QStringLiteral(" [")), QStringList()) << "a foundry in the list";
        EXPECT_EQ(QStringList(entries).removeDuplicates(), 0);
        EXPECT_EQ(form.fontcmb->currentText(), missing);
        EXPECT_EQ(form.FormShowMode->Value(), 0);
        form.Druckbest->setFocus();
        QTest::keyClick(form.Druckbest, Qt::Key_Space);
        ASSERT_EQ(form.FormShowMode->Value(), 1);
        QTest::mouseClick(form.BMAccept, Qt::LeftButton);
        EXPECT_EQ(VBTools::GetProfileValue(vb::Variant(setting()), E, QStringLiteral("EditFont")), missing);
        EXPECT_EQ(GLOBAL::ProjektDefaults().EditorDefaultFont, missing);
    }
    {
        SCOPED_TRACE("a family picked with the keyboard");
        System form;
        form.show();
        form.fontcmb->setFocus();
        QTest::keyClick(form.fontcmb, Qt::Key_Down);
        const QString picked = form.fontcmb->currentText();
        ASSERT_NE(picked, missing);
        ASSERT_EQ(form.FormShowMode->Value(), 1);
        QTest::mouseClick(form.BMAccept, Qt::LeftButton);
        EXPECT_EQ(VBTools::GetProfileValue(vb::Variant(setting()), E, QStringLiteral("EditFont")), picked);
        EXPECT_FALSE(picked.contains(QLatin1Char('[')));
    }
}

// The form with its buttons fits a screen of 1366 x 768 with a task bar and
// a title bar.
TEST_F(SystemTest, TheFormFitsASmallScreen)
{
    System form;
    form.show();
    QApplication::processEvents();
    const QSize room = testsupport::ScreenRoom;
    EXPECT_LE(form.minimumSizeHint().height(), room.height());
    EXPECT_LE(form.height(), room.height());
    EXPECT_LE(form.width(), room.width());
    for (QPushButton *b : {form.BMAccept, form.BMEnd})
        EXPECT_TRUE(form.rect().contains(QRect(b->mapTo(&form, QPoint(0, 0)), b->size()))) << b->objectName().toStdString();
}

TEST_F(SystemTest, OnlyASupervisorSaves)
{
    VBTools::SetGlobalValue(VBTools::GVSupervisor, vb::Variant(false));
    const QString before = setting();
    System form;
    form.DesInfCHK->setChecked(true);
    EXPECT_FALSE(form.Accept());
    EXPECT_EQ(setting(), before);
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes().first().text, msg(9403));
}

TEST_F(SystemTest, CloseBoxAsksBeforeChangedSettingsAreLost)
{
    struct Case {
        const char *name;
        QCheckBox *System::*box;  // the box the user clicks
        int answer;
        bool closes;
        QList<int> messages;  // 0 = the question
        bool stored;
    };
    const Case cases[] = {
        {"discard", &System::DesInfCHK, ui::AnswerNo, true, {0}, false},
        {"cancel", &System::DesInfCHK, ui::AnswerCancel, false, {0}, false},
        {"save refused: no plan preset left", &System::HygChk, ui::AnswerYes, false, {0, 9411}, false},
        {"save", &System::DesInfCHK, ui::AnswerYes, true, {0}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::resetServices();
        const QString before = setting();
        System form;
        form.show();
        QCheckBox *box = form.*c.box;
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        ASSERT_EQ(form.FormShowMode->Value(), 1);
        const bool ticked = box->isChecked();
        testsupport::messages().answerNext(c.answer);
        EXPECT_EQ(form.close(), c.closes);
        QStringList texts;
        for (int n : c.messages)
            texts << (n ? msg(n) : msg(2595, QStringLiteral("Systemeinstellungen")));
        QStringList shown;
        for (const auto &b : boxes())
            shown << b.text;
        EXPECT_EQ(shown, texts);
        EXPECT_EQ(boxes().first().style, ui::Question | ui::YesNoCancel);
        if (c.stored)
            EXPECT_EQ(VBTools::GetProfileValue(vb::Variant(setting()), QStringLiteral("EINSTELLUNGEN"),
                                               QStringLiteral("Desinfektionsplan")),
                      QStringLiteral("1"));
        else
            EXPECT_EQ(setting(), before);
        if (!c.closes) {
            EXPECT_TRUE(form.isVisible());
            EXPECT_EQ(box->isChecked(), ticked);
            EXPECT_EQ(form.FormShowMode->Value(), 1);
        }
    }
}

// The stored settings that could not be read (another workstation's save
// held the start database past the wait, and the user gave up) are never
// taken for empty ones: the form does not stay, nothing is saved, and no
// save is refused as "changed at another workstation" that nobody changed.
TEST_F(SystemTest, WithoutItsSettingsReadTheFormDoesNotStay)
{
    const QString before = setting();
    const int limit = DataInitialize::OtherWorkstationWaitLimit();
    DataInitialize::SetOtherWorkstationWaitLimit(300);
    const int busyTimeout = db::sqliteBusyTimeout();
    db::setSqliteBusyTimeout(100);
    QPointer<System> form;
    // On a share, where another workstation's write keeps every read out.
    const testsupport::FileSystemIs network("network");
    DBTOOLS::CloseDB();
    ASSERT_TRUE(MeravoBAS::OpenAsCurrent(path("db/Meravo.mdb")));
    {
        testsupport::OtherWorkstationWrites holder(path("db/Meravo.mdb"), "EXCLUSIVE");
        ASSERT_TRUE(holder.held);
        testsupport::messages().answerNext(ui::AnswerCancel);
        form = new System;
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->show();
    }
    DataInitialize::SetOtherWorkstationWaitLimit(limit);
    db::setSqliteBusyTimeout(busyTimeout);
    for (int round = 0; round < 50 && form; ++round) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(form.isNull()) << "the form stayed without its settings";
    EXPECT_EQ(testsupport::messages().pendingAnswers(), 0) << "the wait's question was not asked";
    if (form) {
        form->DesInfCHK->click();
        form->Accept();
        delete form;
    }
    for (const auto &box : boxes())
        EXPECT_FALSE(box.text.startsWith(QStringLiteral("MSG8003"))) << box.text.toStdString();
    EXPECT_EQ(setting(), before);
}

}  // namespace

TEST_F(SystemTest, AFieldComingBackAfterABoxKeepsItsTypedText)
{
    System form;
    form.show();
    EXPECT_EQ(testsupport::typedAcrossWindowReturn(form.OBJEKTText, QStringLiteral("Obj"), QStringLiteral("ekt")),
              QStringLiteral("Objekt"));
}
