#pragma once

// A laid-out page: a list of drawing items in 1/1000 mm, made once and then
// replayed on any device (PDF, printer, preview) so that line breaks are the
// same everywhere. Pages are written to and read from storage files one at a
// time.

#include <QColor>
#include <QDataStream>
#include <QFile>
#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>

class QPagedPaintDevice;

#include "platform/win/WholeFile.h"

class QPainter;
class QTextDocument;

namespace report {

struct FontSpec;

struct PageItem {
    enum class Kind : qint32 { Text = 1, Rich = 2, Line = 3, Rect = 4, Picture = 5 };
    Kind kind = Kind::Text;
    QRectF rect;            // the item's box; Line: from top-left to bottom-right
    bool clip = false;
    QFont font;             // Text: pixel size in 1/1000 mm
    QColor color = Qt::black;
    QStringList lines;      // Text: the laid-out lines
    QList<QPointF> origins; // Text: baseline start of each line
    QString html;           // Rich: the document
    double penWidth = 300;
    QString file;           // Picture
    std::shared_ptr<QTextDocument> doc;  // Rich: laid-out document, made from html when missing
    // Text: the shaped glyphs of each line, kept from layout so that drawing
    // does not shape again; not stored, so pages read back draw `lines`.
    QList<QList<QGlyphRun>> runs;  // baseline at 0, relative to `origins`
};

struct Page {
    QSize size;  // 1/1000 mm
    QList<PageItem> items;
};

// The font of a font spec in page units.
QFont unitFont(const FontSpec &spec);

// Lays out plain text in a box of `width`; returns the height used.
double layoutText(PageItem &item, const QString &text, const FontSpec &spec, double width, int align);

// Documents for rich cells, used again once the page that drew them is gone:
// making a document and its layout costs about as much as laying out a short
// text. Documents given back after the pool is gone are deleted. The last few
// cells are kept laid out, for the same text in a box of the same width.
class RichDocuments {
public:
    RichDocuments();
    ~RichDocuments();
    RichDocuments(const RichDocuments &) = delete;
    RichDocuments &operator=(const RichDocuments &) = delete;
    std::shared_ptr<QTextDocument> take();
    void clear();  // deletes the documents kept

private:
    friend double layoutRich(PageItem &, const QString &, const FontSpec &, double, RichDocuments *);
    struct Kept;
    std::shared_ptr<Kept> m_kept;
};

// Lays out rich text (RTF or plain) in a box of `width`; returns the height
// used. The document comes from `documents` when given.
double layoutRich(PageItem &item, const QString &rtf, const FontSpec &defaultFont, double width,
                  RichDocuments *documents = nullptr);

// Draws the page on a painter whose coordinates are 1/1000 mm.
void paintPage(QPainter &painter, const Page &page);

// Scales a painter of a device with `dpi` dots per inch to page units.
void scaleToUnits(QPainter &painter, double dpiX, double dpiY);

// Gives the device the next page's size (millimetres, portrait, no margins),
// only when it differs from the current one: a printer that is printing
// refuses a new layout and warns on standard error each time it is given one.
void setPageLayoutOf(QPagedPaintDevice &device, const QSizeF &mm);

QDataStream &operator<<(QDataStream &out, const Page &page);
QDataStream &operator>>(QDataStream &in, Page &page);

// A storage file: pages written one after another, and put in place whole by
// close(); until then, and when any write failed, the older file stays.
class StorageWriter {
public:
    bool open(const QString &path);
    bool append(const Page &page);
    // False with reason() when the file could not be written whole.
    bool close();
    // Drops what was written; the older file stays.
    void cancel();
    int pages() const { return m_pages; }
    QString reason() const { return m_reason; }
    QString path() const { return m_path; }

private:
    std::unique_ptr<win::WholeFileWriter> m_file;
    QString m_path;
    QDataStream m_out;
    int m_pages = 0;
    QString m_reason;
};

class StorageReader {
public:
    bool open(const QString &path);
    bool next(Page &page);
    void close();

private:
    std::unique_ptr<QFile> m_file;
    QDataStream m_in;
};

// The number of pages in a storage file; -1 when it cannot be read.
int storagePageCount(const QString &path);

}  // namespace report
