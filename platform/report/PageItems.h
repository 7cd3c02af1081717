#pragma once

// A laid-out page: a list of drawing items in 1/1000 mm, made once and then
// replayed on any device (PDF, printer, preview) so that line breaks are the
// same everywhere. Pages are written to and read from storage files one at a
// time.

#include <QColor>
#include <QHash>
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
    QString source;         // Rich: the text as given (RTF or plain)
    QString fontSpec;       // Rich: its default font, as a layout writes it
    double docTop = 0;      // Rich: where the part shown begins in the document
    // Drawn at this scale from the box's top left: a part that cannot be
    // broken and is taller than the space a page has for it.
    double scale = 1;
    double penWidth = 300;
    QString file;           // Picture
    // Rich: the laid-out document, laid out again from the source when missing.
    std::shared_ptr<QTextDocument> doc;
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

// A line of laid-out text: its top and bottom below the top of its box.
struct LineBand {
    double top = 0;
    double bottom = 0;
};

// The lines of a laid-out text item (plain or rich), top to bottom.
QList<LineBand> lineBands(const PageItem &item);

// Where an item `height` tall may be broken without cutting through a line:
// the offsets from its top, ascending, ending with `height`.
QList<double> breakOffsets(const PageItem &item, double height);

// The part of a laid-out item between the offsets `from` and `to` below its
// top (two of its break offsets), in a box at the item's top: plain text
// keeps the lines between them, rich text shows that window of its document.
PageItem partOf(const PageItem &item, double from, double to);

// Moves an item down by `dy`.
void moveDown(PageItem &item, double dy);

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

// Lays out again the rich texts of a page read back from storage, so that
// drawing it more than once does not lay them out each time.
void restoreDocuments(Page &page);

// The text a page shows, line by line in drawing order: rich text only in the
// window its part shows.
QString pageText(const Page &page);

// Scales a painter of a device with `dpi` dots per inch to page units.
void scaleToUnits(QPainter &painter, double dpiX, double dpiY);

// Gives the device the next page's size (millimetres, portrait, no margins),
// only when it differs from the current one: a printer that is printing
// refuses a new layout and warns on standard error each time it is given one.
void setPageLayoutOf(QPagedPaintDevice &device, const QSizeF &mm);

QDataStream &operator<<(QDataStream &out, const Page &page);
QDataStream &operator>>(QDataStream &in, Page &page);

// A storage file: pages written one after another, each with its length, so
// that a reader finds any page without reading the ones before; put in place
// whole by close(); until then, and when any write failed, the older file stays.
// The source of a rich text is written once, before the first page that
// shows part of it; pages name it by number (a text of many pages is not
// stored again on each).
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
    QByteArray m_record;  // the page being written, kept for its capacity
    int m_pages = 0;
    QString m_reason;
    QHash<QByteArray, qint32> m_sourceIds;  // by the source's digest
    QString m_lastSource;  // held, so that the same text is known at once
    qint32 m_lastSourceId = -1;
    // The number of a rich source, written first when new; -1 on a failed write.
    qint32 sourceId(const QString &source);
    bool writeRecord(char kind);
};

// Reads a storage file's pages in order or by number; only the places of the
// pages are held.
class StorageReader {
public:
    bool open(const QString &path);
    bool next(Page &page);
    // Page `index` (from 0); false when there is none or it cannot be read.
    bool read(int index, Page &page);
    int pageCount() const { return int(m_offsets.size()); }
    void close();

private:
    // The rich source of that number, from the file or the last few read.
    bool source(qint32 id, QString *text);
    bool readRecord(qint64 offset, QByteArray *record);

    std::unique_ptr<QFile> m_file;
    QList<qint64> m_offsets;  // of each page's record
    QList<qint64> m_sourceOffsets;  // of each rich source's record, by number
    QHash<qint32, QString> m_sources;  // the last few read
    bool m_numberedSources = false;  // a file of this version; older ones hold them in each page
    int m_next = 0;
};

// The number of pages in a storage file; -1 when it cannot be read.
int storagePageCount(const QString &path);

}  // namespace report
