/*
 * Turns a storage file into a dialog that is paged through, zoomed and printed. Buttons, keys and
 * the page number box all end in showPage(), which reads the page through m_reader, hands it to
 * Blatt and then has fitZoom() work out the scale. Changes of the zoom choice or of the view's
 * size go to fitZoom() alone, without reading again. Printing goes from print() to printChosen(),
 * which first reads through all pages and then runs printTo() on a PDF writer or a printer. Screen
 * and print share paintPage() and differ only in how the painter is scaled.
 */
#include "platform/report/PreviewWindow.h"

#include "platform/report/OutputService.h"
#include "platform/report/ReportTypes.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/MessageService.h"
#include "platform/win/WholeFile.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QScreen>

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>

namespace report {

namespace {

// setScale() adds it on both sides and fitZoom() takes it off the room in the same way; if the two
// differed, a fitted page would no longer match the view.
constexpr int PageMargin = 12;  // pixels of grey around the page
// The size the window opens at where the screen has room for it.
constexpr QSize WantedSize(900, 1000);
// Room left for the window manager's frame and title bar.
constexpr QMargins FrameRoom(8, 32, 8, 8);

// The zoom choices: fit the whole page, fit its width, or a share of its
// size on the screen.
constexpr double FitPage = -1, FitWidth = -2;
// The first entry is what a new window starts with, because a combo box selects the first item
// added to it. The fit modes are negative so that they cannot be mistaken for a share of the size.
const QList<QPair<QString, double>> &zoomChoices()
{
    static const QList<QPair<QString, double>> choices = {
        {QStringLiteral("Ganze Seite"), FitPage}, {QStringLiteral("Seitenbreite"), FitWidth},
        {QStringLiteral("50 %"), 0.5},            {QStringLiteral("75 %"), 0.75},
        {QStringLiteral("100 %"), 1.0},           {QStringLiteral("150 %"), 1.5},
        {QStringLiteral("200 %"), 2.0}};
    return choices;
}

}  // namespace

PreviewPage::PreviewPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Blatt"));
    // Qt does not clear the background for this widget, so paintEvent() has to fill its whole
    // area, grey margin included.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PreviewPage::setPage(Page page)
{
    m_page = std::move(page);
    // Laid out once here, not at every paint.
    restoreDocuments(m_page);
    // The scale stays, but the new page may have another size and the widget's fixed size follows
    // from both.
    setScale(m_scale);
    update();
}

void PreviewPage::setScale(double scale)
{
    m_scale = scale;
    // Without a page size the widget takes that of an A4 sheet, so that it does not shrink to its
    // margins. At a scale of 0.003 that is about 630 + 24 by 891 + 24 pixels.
    const QSize size = m_page.size.isEmpty() ? QSize(210000, 297000) : m_page.size;
    setFixedSize(qCeil(size.width() * m_scale) + 2 * PageMargin, qCeil(size.height() * m_scale) + 2 * PageMargin);
    update();
}

void PreviewPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(128, 128, 128));
    const QRectF sheet(PageMargin, PageMargin, m_page.size.width() * m_scale, m_page.size.height() * m_scale);
    painter.fillRect(sheet, Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Set while the painter still counts in pixels, as `sheet` does; it keeps items that reach
    // over the page's edge off the grey margin.
    painter.setClipRect(sheet);
    // Moved before scaling: the other way round, the margin's 12 pixels would be taken as 12/1000
    // mm.
    painter.translate(sheet.topLeft());
    painter.scale(m_scale, m_scale);
    paintPage(painter, m_page);
}

PreviewWindow::PreviewWindow(QWidget *owner, const QString &storageFile, const QString &title) : QDialog(owner)
{
    setObjectName(QStringLiteral("Vorschau"));
    setWindowTitle(title.isEmpty() ? QStringLiteral("Vorschau") : title);
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    auto button = [&](QPushButton *&b, const char *name, const QString &text) {
        b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // Otherwise Enter, pressed in the page number box for instance, would click one of the
        // dialog's buttons.
        b->setAutoDefault(false);
        bar->addWidget(b);
    };
    button(Erste, "Erste", QStringLiteral("|<"));
    button(Zurueck, "Zurueck", QStringLiteral("<"));
    SeiteNr = new QSpinBox(this);
    SeiteNr->setObjectName(QStringLiteral("SeiteNr"));
    bar->addWidget(SeiteNr);
    SeitenAnzahl = new QLabel(this);
    SeitenAnzahl->setObjectName(QStringLiteral("SeitenAnzahl"));
    bar->addWidget(SeitenAnzahl);
    button(Weiter, "Weiter", QStringLiteral(">"));
    button(Letzte, "Letzte", QStringLiteral(">|"));
    Zoom = new QComboBox(this);
    Zoom->setObjectName(QStringLiteral("Zoom"));
    for (const auto &[name, value] : zoomChoices())
        Zoom->addItem(name, value);
    bar->addWidget(Zoom);
    bar->addStretch();
    button(Drucken, "Drucken", QStringLiteral("Drucken..."));
    button(Schliessen, "Schliessen", QStringLiteral("Schließen"));
    layout->addLayout(bar);
    m_area = new QScrollArea(this);
    m_area->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_area->setBackgroundRole(QPalette::Dark);
    // The page is fitted whenever the view gets its size, the first time too.
    m_area->viewport()->installEventFilter(this);
    // Made without a parent, since setWidget() makes the scroll area its owner.
    Blatt = new PreviewPage;
    m_area->setWidget(Blatt);
    layout->addWidget(m_area, 1);

    m_reader.open(storageFile);
    const int pages = pageCount();
    // A file without pages gives the range 0 to 0, matching the 0 that m_current keeps.
    SeiteNr->setRange(pages > 0 ? 1 : 0, pages);
    SeitenAnzahl->setText(QStringLiteral("von %1").arg(pages));
    Drucken->setEnabled(pages > 0);
    // Connected only now: filling the zoom list and setting the range from 1 already change the
    // values, and those signals would reach showPage() and fitZoom() too early.
    connect(Erste, &QPushButton::clicked, this, [this] { showPage(1); });
    connect(Zurueck, &QPushButton::clicked, this, [this] { showPage(m_current - 1); });
    connect(Weiter, &QPushButton::clicked, this, [this] { showPage(m_current + 1); });
    connect(Letzte, &QPushButton::clicked, this, [this] { showPage(pageCount()); });
    connect(SeiteNr, &QSpinBox::valueChanged, this, [this](int page) { showPage(page); });
    connect(Zoom, &QComboBox::currentIndexChanged, this, [this] { fitZoom(); });
    connect(Drucken, &QPushButton::clicked, this, [this] { print(); });
    connect(Schliessen, &QPushButton::clicked, this, &QDialog::accept);
    // Within the screen it opens on: the owner's, else the primary one.
    QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen)
        setGeometry(placeWithin(screen->availableGeometry(), WantedSize));
    else
        resize(WantedSize);
    // m_current is still 0, so page 1 counts as a change and is loaded; without pages the number
    // is bounded to 0 and nothing happens.
    showPage(1);
}

// For a screen of 1280 x 720 at (0, 0), the frame leaves 1264 x 680 at (8, 32); a wanted 900 x
// 1000 becomes 900 x 680, placed at (190, 32).
QRect PreviewWindow::placeWithin(const QRect &available, const QSize &wanted)
{
    const QRect room = available.marginsRemoved(FrameRoom);
    QRect r(QPoint(0, 0), wanted.boundedTo(room.size()));
    r.moveCenter(room.center());
    return r;
}

bool PreviewWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The viewport also changes size without the dialog doing so, as when a scroll bar comes or
    // goes. The event is only observed and still reaches the viewport.
    if (watched == m_area->viewport() && event->type() == QEvent::Resize)
        fitZoom();
    return QDialog::eventFilter(watched, event);
}

PreviewWindow::~PreviewWindow() = default;

void PreviewWindow::showPage(int page)
{
    // Callers may pass numbers out of range: with 12 pages, 13 becomes 12 and 0 becomes 1. The
    // buttons and keys rely on this when they ask for m_current + 1 or - 1.
    page = qBound(pageCount() > 0 ? 1 : 0, page, pageCount());
    if (page == m_current)
        return;
    Page p;
    // The reader counts from 0. A page that cannot be read is shown empty, yet becomes the current
    // one, so that the user can move on past it.
    if (page > 0 && !m_reader.read(page - 1, p))
        p = Page();
    m_current = page;
    Blatt->setPage(std::move(p));
    // Pages of one file may differ in size, so the fit is worked out anew for each page shown.
    fitZoom();
    m_area->verticalScrollBar()->setValue(0);
    // The number is only brought into line here; its valueChanged must not call showPage() again.
    // The block lasts until the method returns.
    const QSignalBlocker block(SeiteNr);
    SeiteNr->setValue(page);
    Erste->setEnabled(page > 1);
    Zurueck->setEnabled(page > 1);
    Weiter->setEnabled(page < pageCount());
    Letzte->setEnabled(page < pageCount());
}

void PreviewWindow::fitZoom()
{
    const double zoom = Zoom->currentData().toDouble();
    const QSize size = Blatt->page().size.isEmpty() ? QSize(210000, 297000) : Blatt->page().size;
    const QSize room = m_area->viewport()->size() - QSize(2 * PageMargin, 2 * PageMargin);
    // Pixels per 1/1000 mm at 100 %: with 96 dpi it is 96 / 25400, about 0.00378, which makes an
    // A4 page about 794 pixels wide.
    const double screen = logicalDpiX() / UnitsPerInch;
    double scale = screen * zoom;
    // The smaller ratio wins, so that both sides fit: in a room of 876 x 876, A4 gives 0.00417 by
    // width and 0.00295 by height, and 0.00295 is taken. Fitting the width sets aside room for the
    // vertical scroll bar, which a page taller than the view needs.
    if (zoom == FitPage)
        scale = qMin(room.width() / double(size.width()), room.height() / double(size.height()));
    else if (zoom == FitWidth)
        scale = (room.width() - m_area->verticalScrollBar()->sizeHint().width()) / double(size.width());
    // A view smaller than the margins gives a zero or negative scale; the lower bound keeps the
    // page visible, an A4 sheet at about 105 pixels wide.
    Blatt->setScale(qMax(scale, 0.0005));
}

void PreviewWindow::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    fitZoom();
}

void PreviewWindow::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageDown:
        showPage(m_current + 1);
        return;
    case Qt::Key_PageUp:
        showPage(m_current - 1);
        return;
    case Qt::Key_Home:
        // Home and End turn pages only together with Ctrl; alone they go on to QDialog, like the
        // other keys not handled here.
        if (event->modifiers() & Qt::ControlModifier) {
            showPage(1);
            return;
        }
        break;
    case Qt::Key_End:
        if (event->modifiers() & Qt::ControlModifier) {
            showPage(pageCount());
            return;
        }
        break;
    default:
        break;
    }
    QDialog::keyPressEvent(event);
}

bool PreviewWindow::printTo(QPagedPaintDevice &device)
{
    QPainter painter;
    // A print that stops half-way sends nothing: the printer's job is taken
    // back before the painter ends (which would send the pages so far).
    const auto fail = [&] {
        // For a PDF writer the cast gives null; there printChosen() drops the unfinished file
        // instead.
        if (auto *printer = dynamic_cast<QPrinter *>(&device))
            printer->abort();
        // The painter is not active yet when the first page fails to be read or begin() fails.
        if (painter.isActive())
            painter.end();
        return false;
    };
    Page p;
    for (int i = 0; i < pageCount(); ++i) {
        if (!m_reader.read(i, p))
            return fail();
        // A printer that is printing takes no new page size: only a page of
        // another size is given one.
        setPageLayoutOf(device, QSizeF(p.size) / 1000.0);
        // begin() opens the first page itself, so newPage() is called only from the second on. The
        // page size is set before either, as it applies to the page opened next.
        if (i == 0) {
            if (!painter.begin(&device))
                return fail();
        } else if (!device.newPage()) {
            return fail();
        }
        // Scaling multiplies onto the painter's transform; without save and restore the second
        // page would be scaled twice.
        painter.save();
        scaleToUnits(painter, device.logicalDpiX(), device.logicalDpiY());
        paintPage(painter, p);
        painter.restore();
    }
    // Without pages the painter never began, and that counts as success.
    return !painter.isActive() || painter.end();
}

// Checked in full before any output is opened, so that a damaged page near the end does not leave
// a print begun. `why` is written only on failure and must not be null.
bool PreviewWindow::allPagesReadable(QString *why)
{
    Page p;
    for (int i = 0; i < pageCount(); ++i) {
        if (!m_reader.read(i, p)) {
            *why = QStringLiteral("Die Seite %1 der Vorschau kann nicht gelesen werden; es wurde nichts gedruckt.").arg(i + 1);
            return false;
        }
    }
    return true;
}

bool PreviewWindow::printChosen(const ui::DialogAnswer &answer, QString *why)
{
    if (!allPagesReadable(why))
        return false;
    // A file name takes precedence: the printer name and the copies are then not looked at.
    if (!answer.outputFile.isEmpty()) {
        // The file is put in place only when the whole PDF is written.
        win::WholeFileWriter file(answer.outputFile);
        if (!file.open()) {
            *why = QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(answer.outputFile, file.reason());
            return false;
        }
        bool printed = false;
        {
            // The block ends the PDF writer before the file is committed or cancelled, so that
            // nothing is written to the file after that.
            QPdfWriter pdf(&file);
            // Set before painting starts, since printTo() scales by the device's dpi: at 1200 an
            // A4 page is about 9921 dots wide.
            pdf.setResolution(1200);
            pdf.setTitle(windowTitle());
            printed = printTo(pdf);
        }
        if (!printed) {
            file.cancel();
            *why = QStringLiteral("Die Datei %1 wurde nicht geschrieben: die Vorschau kann nicht gelesen werden.")
                       .arg(answer.outputFile);
            return false;
        }
        if (!file.commit()) {
            *why = QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(answer.outputFile, file.reason());
            return false;
        }
        return true;
    }
    const QString name = answer.printerName.trimmed();
    if (name.isEmpty() || !OutputService::instance().printers().contains(name)) {
        *why = name.isEmpty() ? QStringLiteral("Es ist kein Drucker gewählt; es wurde nichts gedruckt.")
                              : QStringLiteral("Den Drucker %1 gibt es nicht; es wurde nichts gedruckt.").arg(name);
        return false;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(name);
    // A count of zero or less prints one copy.
    printer.setCopyCount(qMax(1, answer.copies));
    printer.setDocName(windowTitle());
    // Only the printer named: never another one in its place.
    if (!printer.isValid() || printer.printerName() != name) {
        *why = QStringLiteral("Der Drucker %1 nimmt den Druck nicht an; es wurde nichts gedruckt.").arg(name);
        return false;
    }
    if (!printTo(printer)) {
        *why = QStringLiteral("Der Drucker %1 nimmt den Druck nicht an.").arg(name);
        return false;
    }
    return true;
}

void PreviewWindow::print()
{
    ui::DialogRequest request;
    request.kind = ui::DialogKind::Printer;
    request.title = QStringLiteral("Drucken");
    request.owner = this;
    const ui::DialogAnswer answer = ui::DialogService::instance().run(request);
    // Cancelling the dialog is no failure, so no message follows.
    if (!answer.accepted)
        return;
    QString why;
    // printChosen() fills `why` on every path that returns false, so the message always ends with
    // a reason.
    if (!printChosen(answer, &why))
        ui::MessageService::instance().show(QStringLiteral("Die Vorschau kann nicht gedruckt werden. ") + why, windowTitle(),
                                            ui::Exclamation);
}

}  // namespace report
