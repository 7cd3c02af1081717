// The preview reads the page it shows from the storage file, one at a time,
// and prints from it without warnings of a printer given a layout while it
// prints.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPdfWriter>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QTimer>

#include "platform/report/LayoutFile.h"
#include "platform/report/OutputService.h"
#include "platform/report/PageItems.h"
#include "platform/report/PreviewWindow.h"
#include "tests/support/TestSupport.h"

#include <QProcess>
#include <QScreen>
#include <QScrollArea>

namespace {

// Collects the warnings of printers that Qt writes while it lives.
class Warnings {
public:
    Warnings() { m_previous = qInstallMessageHandler(&Warnings::handle); s_seen.clear(); }
    ~Warnings() { qInstallMessageHandler(m_previous); }
    static const QStringList &seen() { return s_seen; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        if (type != QtDebugMsg && type != QtInfoMsg && text.contains(QLatin1String("QPrinter")))
            s_seen << text;
    }
    QtMessageHandler m_previous = nullptr;
    static inline QStringList s_seen;
};

class Preview : public ::testing::Test {
protected:
    // A storage file of `pages` pages, each saying its number, every third
    // one in landscape.
    QString storage(int pages)
    {
        const QString file = dir.filePath(QStringLiteral("VORSCHAU.LL"));
        report::StorageWriter w;
        EXPECT_TRUE(w.open(file));
        for (int n = 1; n <= pages; ++n) {
            report::Page p;
            p.size = n % 3 == 0 ? QSize(297000, 210000) : QSize(210000, 297000);
            report::PageItem text;
            text.rect = QRectF(20000, 20000, 150000, 0);
            report::layoutText(text, QStringLiteral("Seite %1 von %2").arg(n).arg(pages), report::FontSpec(), 150000,
                               report::AlignLeft);
            report::PageItem rich;
            rich.rect = QRectF(20000, 40000, 150000, 0);
            rich.rect.setHeight(report::layoutRich(rich, QStringLiteral("{\\rtf1 Absatz \\b %1\\b0\\par}").arg(n),
                                                   report::FontSpec(), 150000));
            p.items << text << rich;
            EXPECT_TRUE(w.append(p));
        }
        EXPECT_TRUE(w.close());
        return file;
    }

    QTemporaryDir dir;
};

TEST_F(Preview, ShowsOnePageAtATimeAndGoesToAnyPage)
{
    report::PreviewWindow window(nullptr, storage(30), QStringLiteral("Plan"));
    window.show();
    EXPECT_EQ(window.pageCount(), 30);
    EXPECT_EQ(window.currentPage(), 1);
    EXPECT_EQ(window.SeitenAnzahl->text(), QStringLiteral("von 30"));
    EXPECT_TRUE(report::pageText(window.Blatt->page()).contains(QLatin1String("Seite 1 von 30")));
    window.Letzte->click();
    EXPECT_EQ(window.currentPage(), 30);
    EXPECT_TRUE(report::pageText(window.Blatt->page()).contains(QLatin1String("Absatz 30")));
    EXPECT_FALSE(window.Weiter->isEnabled());
    QKeyEvent pageUp(QEvent::KeyPress, Qt::Key_PageUp, Qt::NoModifier);
    QApplication::sendEvent(&window, &pageUp);
    EXPECT_EQ(window.currentPage(), 29);
    window.SeiteNr->setValue(12);
    EXPECT_EQ(window.currentPage(), 12);
    // A landscape page is shown wider than tall.
    EXPECT_GT(window.Blatt->width(), window.Blatt->height());
    window.Zurueck->click();
    EXPECT_LT(window.Blatt->width(), window.Blatt->height());
    // The page is drawn: ink on white.
    const QImage shot = window.Blatt->grab().toImage();
    int dark = 0;
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2)
            dark += qGray(shot.pixel(x, y)) < 60;
    EXPECT_GT(dark, 10);
}

TEST_F(Preview, PrintsEveryPageInItsSizeWithoutWarnings)
{
    const QString file = storage(7);
    report::PreviewWindow window(nullptr, file, QStringLiteral("Plan"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("gedruckt.pdf")));
    Warnings warnings;
    EXPECT_TRUE(window.printTo(printer));
    EXPECT_TRUE(warnings.seen().isEmpty()) << warnings.seen().join(QLatin1Char('\n')).toStdString();
    QFile pdf(dir.filePath(QStringLiteral("gedruckt.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 7);
}

// The preview the program shows: the pages of a long print, one shown, and no
// warning per page on standard error.
TEST_F(Preview, TheProgramsPreviewWarnsOfNothing)
{
    const QString file = storage(12);
    report::QtOutputService service;
    int pages = -1;
    QString shown;
    Warnings warnings;
    QTimer::singleShot(0, [&] {
        if (auto *window = qobject_cast<report::PreviewWindow *>(QApplication::activeModalWidget())) {
            pages = window->pageCount();
            window->Letzte->click();
            shown = report::pageText(window->Blatt->page());
        }
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
    service.showPreview(nullptr, file, QStringLiteral("Plan"));
    EXPECT_EQ(pages, 12);
    EXPECT_TRUE(shown.contains(QLatin1String("Seite 12 von 12")));
    EXPECT_TRUE(warnings.seen().isEmpty()) << warnings.seen().join(QLatin1Char('\n')).toStdString();
}

// A storage file cut short: the pages written whole are shown.
TEST_F(Preview, AFileCutShortShowsItsWholePages)
{
    const QString file = storage(5);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.resize(f.size() - 10));
    f.close();
    EXPECT_EQ(report::storagePageCount(file), 4);
    report::PreviewWindow window(nullptr, file, QString());
    EXPECT_EQ(window.pageCount(), 4);
    window.Letzte->click();
    EXPECT_TRUE(report::pageText(window.Blatt->page()).contains(QLatin1String("Seite 4 von 5")));
}

// The preview opens within the screen's room and shows the whole page at
// once, before any page is turned.
TEST_F(Preview, OpensWithinTheScreenWithThePageFitted)
{
    // A laptop screen of 1366x768 with a panel: the window keeps within it.
    const QRect laptop(0, 0, 1366, 740);
    const QRect placed = report::PreviewWindow::placeWithin(laptop, QSize(900, 1000));
    EXPECT_TRUE(laptop.contains(placed)) << placed.width() << "x" << placed.height();
    EXPECT_EQ(placed.width(), 900);
    EXPECT_LT(placed.height(), 740);
    // A screen with room for it: the size it wants.
    EXPECT_EQ(report::PreviewWindow::placeWithin(QRect(0, 0, 1920, 1200), QSize(900, 1000)).size(), QSize(900, 1000));

    report::PreviewWindow window(nullptr, storage(4), QStringLiteral("Plan"));
    window.show();
    QApplication::processEvents();
    const QRect room = window.screen()->availableGeometry();
    EXPECT_TRUE(room.contains(window.frameGeometry())) << window.width() << "x" << window.height();
    // "Ganze Seite": the page fits the view, as tall as the view allows.
    ASSERT_EQ(window.Zoom->currentText(), QStringLiteral("Ganze Seite"));
    const QWidget *view = window.findChild<QScrollArea *>()->viewport();
    EXPECT_LE(window.Blatt->height(), view->height());
    EXPECT_LE(window.Blatt->width(), view->width());
    EXPECT_GE(window.Blatt->height(), view->height() - 4);
}

// "Drucken" prints where the user chose: the PDF file named, or the printer
// named; what cannot be printed is said and nothing is sent.
TEST_F(Preview, PrintsToTheFileOrThePrinterChosen)
{
    testsupport::resetServices();
    report::ScriptedOutputService output;
    output.setPrinters({QStringLiteral("Station 3")});
    report::OutputService::install(&output);
    report::PreviewWindow window(nullptr, storage(7), QStringLiteral("Plan"));
    const QString pdf = dir.filePath(QStringLiteral("aus der Vorschau.pdf"));
    testsupport::dialogs().answerNext(ui::DialogAnswer::printToFile(pdf));
    window.Drucken->click();
    EXPECT_TRUE(testsupport::messages().shown().isEmpty());
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_EQ(printed.count(QStringLiteral("von 7")), 7) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QLatin1String("Seite 7 von 7")));

    // A printer that is not there: said, and no other one prints instead.
    testsupport::dialogs().answerNext(ui::DialogAnswer::printer(QStringLiteral("Gibt es nicht")));
    window.Drucken->click();
    ASSERT_EQ(testsupport::messages().shown().size(), 1);
    EXPECT_TRUE(testsupport::messages().shown().first().text.contains(QLatin1String("Gibt es nicht")));
    EXPECT_TRUE(testsupport::messages().shown().first().text.contains(QLatin1String("nichts gedruckt")));
    // A file in a folder that is not there: said, nothing written.
    testsupport::dialogs().answerNext(ui::DialogAnswer::printToFile(dir.filePath(QStringLiteral("fehlt/aus.pdf"))));
    window.Drucken->click();
    EXPECT_EQ(testsupport::messages().shown().size(), 2);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("fehlt/aus.pdf"))));
    report::OutputService::install(nullptr);
    testsupport::resetServices();
}

}  // namespace
