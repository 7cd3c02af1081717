// Disinfectants, symbols and standard texts.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>

#include "catalogs/Desinfekt.h"
#include "catalogs/STDText.h"
#include "catalogs/Symbol.h"
#include "catalogs/SymbolFiles.h"
#include "framework/CataloguePrintServices.h"
#include "framework/ComboBoxCls.h"
#include "framework/OCXTools.h"
#include "platform/richtext/RichTextBox.h"
#include "tests/catalogs/CatalogFixture.h"
#include "tests/catalogs/WmfBytes.h"
#include "tests/support/FocusReturn.h"
#include "util/VBToolsForms.h"

class ProductsTest : public CatalogFixture {
protected:
    void touch(const QString &relative, const QByteArray &bytes = "x")
    {
        QFile f(path(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    void jpeg(const QString &relative)
    {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(path(relative), "JPG"));
    }
};

TEST_F(ProductsTest, DocumentListOffersInfoAndTheDocumentsOfTheProductFolder)
{
    for (const char *name : {"a.html", "b.jpeg", "c.txt", "d.PDF", "e.Wmf"})
        touch(QStringLiteral("prod/") + name);
    QDir(path("prod")).mkdir("f.pdf");
    Desinfekt *form = CatalogueForm::make<Desinfekt>(nullptr);
    QStringList items;
    for (int i = 0; i < form->combo()->ListCount(); ++i)
        items << form->combo()->List(i);
    ASSERT_FALSE(items.isEmpty());
    EXPECT_EQ(items.first(), "INFO");
    items.removeFirst();
    items.sort();
    EXPECT_EQ(items, (QStringList{"a.html", "b.jpeg", "d.PDF", "e.Wmf"}));
}

TEST_F(ProductsTest, MissingProductFolderListsInfoAlone)
{
    shell.setFolder(15, path("nowhere/"));
    Desinfekt *form = CatalogueForm::make<Desinfekt>(nullptr);
    EXPECT_EQ(form->combo()->ListCount(), 1);
}

TEST_F(ProductsTest, DisinfectantRoundTripAndStaleLink)
{
    exec("INSERT INTO MV_KONZENTRATIONEN (KO_RECID, KO_CODE, KO_BEZEICH) VALUES (3, '2%', '2 % 1 h')");
    exec("INSERT INTO MV_DESINFEKT (DES_RECID, DES_CODE, DES_BEZEICH, DES_EINWIRK, DES_LINK, DES_TEXT3) "
         "VALUES (1, 'D', 'Desinfekt''s', 3, 'weg.pdf', 'Kurz')");
    Desinfekt *form = CatalogueForm::make<Desinfekt>(nullptr);
    form->DisplayStammData(1);
    EXPECT_EQ(form->KONZTAB->cellText(2, 1), "2%");
    EXPECT_EQ(form->combo()->ListIndex(), -1);
    EXPECT_EQ(form->DesinfText[2]->toPlainText(), "Kurz");
    EXPECT_TRUE(form->BMDruck->isEnabled());
    form->DesinfText[13]->setPlainText("Gut");
    form->KONZTAB->setCellText(1, 1, QString());
    form->KONZTAB->setCellText(2, 1, QString());
    form->SetFormMode();
    form->BMAccept->click();
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_EQ(value("SELECT DES_EINWIRK || '/' || COALESCE(DES_LINK, '') || '/' || DES_TEXT14 || '/' || DES_BEZEICH "
                    "FROM MV_DESINFEKT"),
              "0//Gut/Desinfekt's");
}

TEST_F(ProductsTest, TabWalksTheDisinfectantTextsAcrossThePages)
{
    exec("INSERT INTO MV_DESINFEKT (DES_RECID, DES_CODE, DES_BEZEICH, DES_TEXT1, DES_TEXT3) "
         "VALUES (1, 'D', 'Alkohol', 'Erster Text', 'Dritter Text')");
    Desinfekt *form = CatalogueForm::make<Desinfekt>(nullptr);
    form->show();
    QApplication::setActiveWindow(form);
    form->DisplayStammData(1);
    form->DesinfText[0]->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(form->DesinfText[0]->textCursor().selectedText(), "Erster Text") << "entering selects the text";
    // Tab leaves a box instead of typing a tab; the last box of pages 0, 1
    // and 2 turns to the next page.
    for (const int from : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}) {
        SCOPED_TRACE(from);
        form->DesinfText[from]->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();  // the page laid out, as between a user's keys
        QTest::keyClick(form->DesinfText[from], Qt::Key_Tab);
        EXPECT_FALSE(form->DesinfText[from]->toPlainText().contains(QLatin1Char('\t')));
        EXPECT_FALSE(form->DesinfText[from]->hasFocus());
        EXPECT_TRUE(form->DesinfText[from + 1]->hasFocus());
        EXPECT_EQ(form->SSTab1->currentIndex(), from + 1 <= 2 ? 0 : from + 1 <= 6 ? 1 : from + 1 <= 9 ? 2 : 3);
        // A page scrolls: the box with the cursor is scrolled into view.
        auto *page = qobject_cast<QScrollArea *>(form->SSTab1->currentWidget());
        ASSERT_TRUE(page);
        const QWidget *box = form->DesinfText[from + 1];
        EXPECT_TRUE(page->viewport()->rect().contains(QRect(box->mapTo(page->viewport(), QPoint(0, 0)), box->size())));
    }
    EXPECT_EQ(form->DesinfText[2]->toPlainText(), "Dritter Text");
    delete form;
}

TEST_F(ProductsTest, DisinfectantUsedAsALaterProductInAnyColumnStays)
{
    for (const char *column : {"PLA_DESINFEKTION", "PLA_HANDDES0", "PLA_HANDDES1", "PLA_HANDDES2"}) {
        exec("DELETE FROM MV_PLANUNG");
        exec("DELETE FROM MV_DESINFEKT");
        exec("INSERT INTO MV_DESINFEKT (DES_RECID, DES_CODE, DES_BEZEICH) VALUES (12, 'D', 'Des')");
        exec(QStringLiteral("INSERT INTO MV_PLANUNG (%1) VALUES ('0004~0001\\0012~0000\\')").arg(column));
        testsupport::messages().clear();
        Desinfekt *form = CatalogueForm::make<Desinfekt>(nullptr);
        form->DisplayStammData(12);
        form->BMDel->click();
        EXPECT_EQ(messageNumbers(), QStringList{"2100"}) << column;
        delete form;
    }
    exec("DELETE FROM MV_PLANUNG");
    exec("INSERT INTO MV_PLANUNG (PLA_DESINFEKTION) VALUES ('0001~0012\\')");  // 12 as concentration only
    Desinfekt *form = CatalogueForm::make<Desinfekt>(nullptr);
    form->DisplayStammData(12);
    form->BMDel->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM MV_DESINFEKT"), 0);
}

TEST_F(ProductsTest, DataSheetWithoutPrintServicesSaysNotAvailable)
{
    exec("INSERT INTO MV_DESINFEKT (DES_RECID, DES_CODE, DES_BEZEICH) VALUES (1, 'D', 'Des')");
    Desinfekt *form = CatalogueForm::make<Desinfekt>(nullptr);
    form->DisplayStammData(1);
    form->BMDruck->click();
    EXPECT_EQ(messageNumbers(), QStringList{"9402"});
}

namespace {
struct RecordingPrint : framework::CataloguePrintServices {
    QStringList calls;
    int choices = 1;
    bool start = true;
    QList<int> fieldResults;
    int last = 0;
    bool SelectFormular(qint16 id, const QString &, const QString &, int) override
    {
        calls << QStringLiteral("Select %1").arg(id);
        return choices-- > 0;
    }
    qint16 GetDBID() override { return 228; }
    void DefineCommonVariables(bool, qint32) override {}
    void DefineSchemaForDBID(qint16) override {}
    void DefineFieldStart() override {}
    void DefineVariable(const QVariant &, const QVariant &) override {}
    void DefineField(const QVariant &name, const QVariant &value) override
    {
        if (name.toString() == "Seite")
            calls << "Seite " + value.toString();
    }
    bool PrintStart(QWidget *, bool) override
    {
        calls << "Start";
        return start;
    }
    void CheckCopies() override {}
    int Print() override
    {
        calls << "Print";
        return 0;
    }
    int PrintLine() override
    {
        last = fieldResults.isEmpty() ? 0 : fieldResults.takeFirst();
        calls << QStringLiteral("Fields %1").arg(last);
        return last;
    }
    int GetLastPrintResult() override { return last; }
    void PrintEnd(QWidget *) override { calls << "End"; }
};
}  // namespace

TEST_F(ProductsTest, DataSheetPrintsFourteenLinesAndEndsOnEveryPath)
{
    exec("INSERT INTO MV_DESINFEKT (DES_RECID, DES_CODE, DES_BEZEICH) VALUES (1, 'D', 'Des')");
    Desinfekt *form = CatalogueForm::make<Desinfekt>(nullptr);
    form->DisplayStammData(1);
    RecordingPrint print;
    framework::CataloguePrintServices::install(&print);
    // Each topic is one line call, whatever its length; the pages it needs
    // and their numbers are the engine's.
    form->BMDruck->click();
    EXPECT_EQ(print.calls.count("End"), 1);
    EXPECT_TRUE(print.calls.filter("Seite").isEmpty());
    EXPECT_EQ(print.calls.filter("Fields").size(), 14);
    // A cancel or an engine error ends the loop; the print is still ended.
    for (const int stop : {-99, -31}) {
        print.calls.clear();
        print.choices = 1;
        print.fieldResults = {0, stop};
        form->BMDruck->click();
        EXPECT_EQ(print.calls.filter("Fields").size(), 2) << stop;
        EXPECT_EQ(print.calls.count("End"), 1) << stop;
    }
    print.calls.clear();
    print.choices = 1;
    print.start = false;
    form->BMDruck->click();
    EXPECT_EQ(print.calls.count("End"), 0);
    framework::CataloguePrintServices::install(nullptr);
}

TEST_F(ProductsTest, FreePicturesAreTheUnusedNamesOnce)
{
    EXPECT_EQ(Symbol::FreePictures({"A.wmf", "A.jpg", "B.jpg", "C.wmf", "readme.txt"}, {"b"}),
              (QStringList{"A", "C"}));
    EXPECT_EQ(Symbol::FreePictures({"2.jpg"}, {"12"}), QStringList{"2"});
}

TEST_F(ProductsTest, HostileSymbolCodesHaveNoPicture)
{
    jpeg("sym/a.JPG");
    jpeg("sym/../outside.jpg");
    EXPECT_FALSE(SymbolFiles::Find("A", "jpg").isEmpty());
    for (const char *code : {"../outside", "sub/a", "..", "a\\b", "a\x01"})
        EXPECT_TRUE(SymbolFiles::Find(QString::fromLatin1(code), "jpg").isEmpty()) << code;
}

TEST_F(ProductsTest, SymbolPictureMarksAndRefusal)
{
    jpeg("sym/J.jpg");
    touch("sym/W.wmf", "not a metafile");
    exec("INSERT INTO MV_SYMBOLE (SYM_RECID, SYM_CODE, SYM_BEZEICH) VALUES (1, 'J', 'Jpeg')");
    Symbol *form = CatalogueForm::make<Symbol>(nullptr);
    form->DisplayStammData(1);
    EXPECT_FALSE(form->JPGCHK->isHidden());
    EXPECT_TRUE(form->WMFCHK->isHidden());
    EXPECT_FALSE(form->Picture1->pixmap().isNull());
    form->CheckPicture("w");
    EXPECT_FALSE(form->WMFCHK->isHidden());
    EXPECT_TRUE(form->Picture1->pixmap().isNull());  // damaged: no picture, no crash
    EXPECT_EQ(form->Picture1->text(), QStringLiteral("Keine Grafik vorhanden"));
    type(form->Code, "NONE");
    form->BMAccept->click();
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes().first().text.startsWith("Es existiert keine Grafik"));
    EXPECT_EQ(form->state(), 1);
}

TEST_F(ProductsTest, SymbolNameShowsWholeBesideThePicture)
{
    exec("INSERT INTO MV_SYMBOLE (SYM_RECID, SYM_CODE, SYM_BEZEICH) VALUES (1, 'SYM9', 'Schutzhandschuhe (ohne Bild)')");
    Symbol *form = CatalogueForm::make<Symbol>(nullptr);
    form->show();
    form->DisplayStammData(1);
    QCoreApplication::processEvents();
    QStyleOptionFrame option;
    option.initFrom(form->Bezeich);
    const QRect text = form->Bezeich->style()->subElementRect(QStyle::SE_LineEditContents, &option, form->Bezeich);
    EXPECT_GE(text.width(), form->Bezeich->fontMetrics().horizontalAdvance(form->Bezeich->text()));
    // An empty picture box says why it is empty.
    EXPECT_EQ(form->Picture1->text(), QStringLiteral("Keine Grafik vorhanden"));
    delete form;
}

TEST_F(ProductsTest, MetafileThatShowsNothingGivesWayToTheJpeg)
{
    jpeg("sym/B.jpg");
    touch("sym/B.wmf", wmf_bytes::redRectangle(true, 0xFFFFFF, 5));  // white on white
    exec("INSERT INTO MV_SYMBOLE (SYM_RECID, SYM_CODE, SYM_BEZEICH) VALUES (1, 'B', 'Leer')");
    Symbol *form = CatalogueForm::make<Symbol>(nullptr);
    form->DisplayStammData(1);
    EXPECT_FALSE(form->WMFCHK->isHidden());
    EXPECT_FALSE(form->JPGCHK->isHidden());
    const QImage shown = form->Picture1->pixmap().toImage();
    ASSERT_FALSE(shown.isNull());
    EXPECT_GT(QColor(shown.pixel(shown.width() / 2, shown.height() / 2)).red(), 200);
    EXPECT_LT(QColor(shown.pixel(shown.width() / 2, shown.height() / 2)).green(), 80);
    form->CopyToClipboard();
    const QMimeData *data = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(data && data->hasImage());
    const QImage copied = qvariant_cast<QImage>(data->imageData());
    EXPECT_LT(QColor(copied.pixel(copied.width() / 2, copied.height() / 2)).green(), 80);
    EXPECT_FALSE(data->hasFormat("image/x-wmf"));
}

TEST_F(ProductsTest, SingleFreePictureIsTakenAtOnce)
{
    jpeg("sym/Neu.jpg");
    exec("INSERT INTO MV_SYMBOLE (SYM_RECID, SYM_CODE, SYM_BEZEICH) VALUES (1, 'J', 'Jpeg')");
    Symbol *form = CatalogueForm::make<Symbol>(nullptr);
    form->BMAccept->click();
    form->SearchImage->click();
    EXPECT_EQ(form->Code->text(), "NEU");
    EXPECT_FALSE(form->JPGCHK->isHidden());
}

TEST_F(ProductsTest, UsedSymbolStays)
{
    jpeg("sym/J.jpg");
    exec("INSERT INTO MV_SYMBOLE (SYM_RECID, SYM_CODE, SYM_BEZEICH) VALUES (1, 'J', 'Jpeg')");
    exec("INSERT INTO MV_CHECKPOINT (CHE_CODE, CHE_BEZEICH, CHE_SYMBOL) VALUES ('A', 'Bett', 1)");
    Symbol *form = CatalogueForm::make<Symbol>(nullptr);
    form->DisplayStammData(1);
    form->BMDel->click();
    EXPECT_EQ(messageNumbers(), QStringList{"2100"});
}

TEST_F(ProductsTest, StandardTextListRowIsOneLineCutAt250)
{
    EXPECT_EQ(STDText::ListText("a\r\nb"), "a b");
    EXPECT_EQ(STDText::ListText(QString(300, 'x')), QString(250, 'x') + "...");
}

TEST_F(ProductsTest, NewStandardTextFromAPlanEditorSavesAndKeepsTheMainWindowDisabled)
{
    QWidget main;
    shell.mainWidget = &main;
    main.setEnabled(false);
    framework::HandOver().TabCallBackCode = 99;
    framework::HandOver().StdTextVorgabe = "{\\rtf1 Don't touch}";
    STDText *form = CatalogueForm::make<STDText>(nullptr);
    EXPECT_EQ(form->state(), 1);
    EXPECT_EQ(form->Code->text(), "1");
    EXPECT_EQ(framework::HandOver().TabCallBackCode, 0);
    form->BMAccept->click();
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_TRUE(value("SELECT STD_RTFTEXT FROM MV_STDTEXT").contains("Don~~~t"));
    EXPECT_EQ(value("SELECT STD_TEXT FROM MV_STDTEXT").trimmed(), "Don't touch");
    form->show();
    form->close();
    EXPECT_FALSE(main.isEnabled());
    shell.mainWidget = nullptr;
}

TEST_F(ProductsTest, AFormThatGoesWithItsOwnerRunsItsOwnCloseRoutine)
{
    auto *editor = new QWidget;
    STDText *form = CatalogueForm::make<STDText>(editor);
    ASSERT_TRUE(GLOBAL::ProjektDefaults().SCAutoRowHeight) << "the standard texts turn row heights on";
    bool closed = false;
    struct Watch : QObject {
        bool *closed;
        explicit Watch(bool *c) : closed(c) {}
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Close)
                *closed = true;
            return false;
        }
    } watch(&closed);
    form->installEventFilter(&watch);
    delete editor;
    EXPECT_TRUE(closed) << "closed before it was destroyed";
    EXPECT_FALSE(GLOBAL::ProjektDefaults().SCAutoRowHeight) << "its own close routine turned them off";
}

TEST_F(ProductsTest, NewStandardTextShowsItsDesignationDisabled)
{
    // The flat look the program starts with; the form is restyled as it opens.
    GLOBAL::ProjektDefaults().NewStyle = true;
    OCXTools::InstallFormStyler();
    struct Unstyle {
        ~Unstyle() { VBTools::SetFormStyler({}); }
    } unstyle;
    STDText *form = CatalogueForm::make<STDText>(nullptr);
    form->show();
    QApplication::setActiveWindow(form);
    QTest::mouseClick(form->BMAccept, Qt::LeftButton);
    ASSERT_EQ(form->state(), 1);
    ASSERT_FALSE(form->Bezeich->isEnabled());
    ASSERT_TRUE(form->Code->isEnabled());
    // A disabled entry of the toolkit, unstyled, beside the form's.
    QLineEdit plain(form);
    plain.setFrame(false);
    plain.setEnabled(false);
    plain.resize(form->Bezeich->size());
    const auto background = [](QWidget *box) {
        const QImage image = box->grab().toImage();
        return image.pixelColor(image.width() - 4, image.height() / 2).name().toStdString();
    };
    EXPECT_NE(background(form->Bezeich), background(form->Code)) << "the disabled designation looks like the code";
    EXPECT_EQ(background(form->Bezeich), background(&plain));
}

TEST_F(ProductsTest, BlankStandardTextIsRefused)
{
    STDText *form = CatalogueForm::make<STDText>(nullptr);
    form->BMAccept->click();
    type(form->Code, "X");
    form->BMAccept->click();
    EXPECT_EQ(boxes().first().text, "MSG5010 [T48]");
}

TEST_F(ProductsTest, StandardTextIsDeletedAloneWithoutUseCheck)
{
    exec("INSERT INTO MV_STDTEXT (STD_RECID, STD_CODE, STD_TEXT) VALUES (1, 'HD', 'Hände'), (2, 'FD', 'Flächen')");
    exec("INSERT INTO MV_PLANUNG (PLA_RECID, PLA_RTFWARUM) VALUES (1, 'siehe HD')");
    STDText *form = CatalogueForm::make<STDText>(nullptr);
    form->DisplayStammData(1);
    form->BMDel->click();
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_EQ(value("SELECT GROUP_CONCAT(STD_CODE) FROM MV_STDTEXT"), "FD");
    EXPECT_FALSE(form->recordShown());
}

TEST_F(ProductsTest, DisinfectantTextComingBackAfterABoxKeepsItsTypedText)
{
    Desinfekt *form = CatalogueForm::make<Desinfekt>(nullptr);
    form->show();
    QTest::mouseClick(form->BMAccept, Qt::LeftButton);
    EXPECT_EQ(testsupport::typedAcrossWindowReturn(form->DesinfText[0], QStringLiteral("Haende"), QStringLiteral(" waschen")),
              QStringLiteral("Haende waschen"));
    testsupport::messages().answerNext(ui::AnswerNo);
    form->close();
    delete form;
    testsupport::messages().clear();
}
