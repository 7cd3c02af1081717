#pragma once

// The preview of a storage file: one page at a time, read from the file and
// drawn when it is shown, so that the preview of thousands of pages holds
// one of them and opens as quickly as a short one.

#include "platform/report/PageItems.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPagedPaintDevice;
class QPrinter;
class QPushButton;
class QScrollArea;
class QSpinBox;

namespace ui {
struct DialogAnswer;
}

namespace report {

// Draws one page, scaled, on a grey ground.
class PreviewPage : public QWidget {
    Q_OBJECT
public:
    explicit PreviewPage(QWidget *parent = nullptr);
    void setPage(Page page);
    const Page &page() const { return m_page; }
    // Pixels per 1/1000 mm.
    void setScale(double scale);
    double scale() const { return m_scale; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Page m_page;
    double m_scale = 0.003;
};

class PreviewWindow : public QDialog {
    Q_OBJECT
public:
    PreviewWindow(QWidget *owner, const QString &storageFile, const QString &title);
    ~PreviewWindow() override;

    int pageCount() const { return m_reader.pageCount(); }
    // The page shown, from 1; 0 when the file holds none.
    int currentPage() const { return m_current; }
    void showPage(int page);
    // Sends every page to the device, each in its own size; false when the
    // device cannot print or a page cannot be read.
    bool printTo(QPagedPaintDevice &device);
    // Prints what the printer dialog chose: the printer named or the PDF file
    // named. Every page is read first; false with the reason, in German, when
    // it cannot print, and then nothing was sent and no file changed.
    bool printChosen(const ui::DialogAnswer &answer, QString *why);

    // The window's place on a screen with `available` room: the size it
    // wants, within that room with space for a frame, centred.
    static QRect placeWithin(const QRect &available, const QSize &wanted);

    QPushButton *Erste = nullptr, *Zurueck = nullptr, *Weiter = nullptr, *Letzte = nullptr;
    QSpinBox *SeiteNr = nullptr;
    QLabel *SeitenAnzahl = nullptr;
    QComboBox *Zoom = nullptr;
    QPushButton *Drucken = nullptr, *Schliessen = nullptr;
    PreviewPage *Blatt = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Asks for the printer (through the dialog service) and prints.
    void print();
    void fitZoom();
    // Reads every page once; false with the reason at the first that fails.
    bool allPagesReadable(QString *why);

    StorageReader m_reader;
    int m_current = 0;
    QScrollArea *m_area = nullptr;
};

}  // namespace report
