#include "platform/report/PageItems.h"

#include "platform/report/LayoutFile.h"
#include "platform/report/ReportTypes.h"
#include "platform/richtext/RtfReader.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QImageReader>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QRawFont>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QHash>

#include <algorithm>
#include <vector>

namespace report {

namespace {

// Rich texts are laid out in document pixels of a tenth of a point.
constexpr double RichPixelsPerPoint = 10.0;
constexpr double UnitsPerRichPixel = UnitsPerPoint / RichPixelsPerPoint;

QString familyOf(const QString &face)
{
    // The layouts name the common Windows faces; Liberation has their metrics.
    const QString f = face.trimmed();
    if (f.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0 || f.isEmpty())
        return QStringLiteral("Liberation Sans");
    if (f.compare(QLatin1String("Times New Roman"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Serif");
    if (f.compare(QLatin1String("Courier New"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Mono");
    return f;
}

QFont pixelFont(const QString &face, double pixels, bool bold, bool italic, bool underline, bool strike)
{
    QFont font(familyOf(face));
    font.setPixelSize(qMax(1, qRound(pixels)));
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setStrikeOut(strike);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferOutline);
    return font;
}

// The device rich texts are laid out for: a tenth of a point per pixel, so
// point sizes need no conversion and no screen resolution plays a part.
QPaintDevice *richDevice()
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        const int dotsPerMeter = qRound(RichPixelsPerPoint * 72.0 / 0.0254);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return &device;
}

void prepareRichDocument(QTextDocument &doc, const FontSpec &base)
{
    doc.setDocumentMargin(0);
    QFont font(familyOf(base.face));
    font.setPointSizeF(base.size);
    font.setBold(base.bold);
    font.setItalic(base.italic);
    font.setHintingPreference(QFont::PreferNoHinting);
    doc.setDefaultFont(font);
    doc.documentLayout()->setPaintDevice(richDevice());
}

// Plain text is shaped at this pixel size and scaled to page units: the font
// engine keeps no glyph metrics for fonts thousands of pixels tall, so shaping
// at page-unit size loads every glyph from the font file again.
constexpr int ShapePixels = 48;

struct ShapeFont {
    QFont font;      // the unit font at ShapePixels
    QRawFont small;  // its primary face, as the layout reports it
    QRawFont unit;   // the same face at page-unit size, for drawing
    double scale = 1;
    // Metrics of the unit font: asking the font for them each time loads its
    // engine again, which costs more than shaping the text.
    double ascent = 0;
    double leading = 0;
};

ShapeFont makeShapeFont(const QFont &unit)
{
    ShapeFont s;
    s.font = unit;
    s.font.setPixelSize(ShapePixels);
    s.small = QRawFont::fromFont(s.font);
    s.unit = QRawFont::fromFont(unit);
    s.scale = double(unit.pixelSize()) / ShapePixels;
    const QFontMetricsF fm(unit);
    s.ascent = fm.ascent();
    s.leading = fm.lineSpacing();
    return s;
}

// Plain text as laid out in a box of a given width, apart from where the box
// stands on the page.
struct LaidOutText {
    QStringList lines;
    QList<QPointF> offsets;  // per line: x from the box's left, y of the line's top
    QList<QList<QGlyphRun>> runs;
    double height = 0;
};

struct TextKey {
    QString text;
    double width;
    int align;
    bool operator==(const TextKey &o) const { return width == o.width && align == o.align && text == o.text; }
};

size_t qHash(const TextKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.text, k.width, k.align);
}

// Reports repeat their short texts (a frequency, a title) on every line and
// page: each font keeps the layouts of the texts it laid out last.
constexpr qsizetype KeptTextLayouts = 256;

// The fonts of a spec, looked up for every cell: a layout uses a handful of
// fonts, so a short list compared field by field beats building a key text.
struct SpecFonts {
    FontSpec spec;
    QFont unit;
    std::unique_ptr<ShapeFont> shape;  // made on first plain-text use
    QHash<TextKey, LaidOutText> texts;
};

SpecFonts &fontsOf(const FontSpec &spec)
{
    // Only face, size and styles make the font; the colour is drawn apart.
    static std::vector<std::unique_ptr<SpecFonts>> cache;
    for (const auto &f : cache) {
        const FontSpec &c = f->spec;
        if (c.size == spec.size && c.bold == spec.bold && c.italic == spec.italic && c.underline == spec.underline
            && c.strike == spec.strike && c.face == spec.face)
            return *f;
    }
    auto f = std::make_unique<SpecFonts>();
    f->spec = spec;
    f->unit = pixelFont(spec.face, spec.size * UnitsPerPoint, spec.bold, spec.italic, spec.underline, spec.strike);
    cache.push_back(std::move(f));
    return *cache.back();
}

// Glyph runs shaped at ShapePixels, scaled to page units with the baseline at 0.
QList<QGlyphRun> scaledRuns(QList<QGlyphRun> runs, const ShapeFont &sf)
{
    for (QGlyphRun &run : runs) {
        QList<QPointF> pos = run.positions();
        for (QPointF &p : pos)
            p = QPointF(p.x() * sf.scale, 0);
        run.setPositions(pos);
        QRawFont raw = run.rawFont();
        if (raw == sf.small) {
            run.setRawFont(sf.unit);
        } else {
            // A fallback face for characters the font lacks: rare, not cached.
            raw.setPixelSize(raw.pixelSize() * sf.scale);
            run.setRawFont(raw);
        }
    }
    return runs;
}

}  // namespace

QFont unitFont(const FontSpec &spec)
{
    return fontsOf(spec).unit;
}

namespace {

LaidOutText layOut(const QString &text, const SpecFonts &fonts, double width, int align)
{
    LaidOutText laid;
    const ShapeFont &sf = *fonts.shape;
    const double leading = sf.leading;
    double y = 0;
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    t.replace(QChar(1), QLatin1Char('\n'));
    const QStringList paragraphs = t.split(QLatin1Char('\n'));
    for (const QString &para : paragraphs) {
        QTextLayout layout(para, sf.font);
        QTextOption opt;
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(opt);
        layout.setCacheEnabled(true);
        layout.beginLayout();
        bool any = false;
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            any = true;
            line.setLineWidth(width / sf.scale);
            const QString s = para.mid(line.textStart(), line.textLength());
            qsizetype end = s.size();
            while (end > 0 && s.at(end - 1).isSpace())
                --end;
            const QString shown = s.left(end);
            double x = 0;
            // The width shapes the line once more: only alignment needs it.
            if (align == AlignCenter)
                x = (width - QFontMetricsF(fonts.unit).horizontalAdvance(shown)) / 2;
            else if (align == AlignRight)
                x = width - QFontMetricsF(fonts.unit).horizontalAdvance(shown);
            laid.lines.append(shown);
            laid.offsets.append(QPointF(x, y));
            laid.runs.append(scaledRuns(line.glyphRuns(line.textStart(), end), sf));
            y += leading;
        }
        layout.endLayout();
        if (!any)
            y += leading;
    }
    laid.height = y;
    return laid;
}

}  // namespace

double layoutText(PageItem &item, const QString &text, const FontSpec &spec, double width, int align)
{
    SpecFonts &fonts = fontsOf(spec);
    if (!fonts.shape)
        fonts.shape = std::make_unique<ShapeFont>(makeShapeFont(fonts.unit));
    item.kind = PageItem::Kind::Text;
    item.font = fonts.unit;
    item.color = spec.color;
    TextKey key{text, width, align};
    auto found = fonts.texts.constFind(key);
    if (found == fonts.texts.cend()) {
        if (fonts.texts.size() >= KeptTextLayouts)
            fonts.texts.clear();
        found = fonts.texts.insert(std::move(key), layOut(text, fonts, width, align));
    }
    const LaidOutText &laid = *found;
    item.lines = laid.lines;
    item.runs = laid.runs;
    item.origins.clear();
    item.origins.reserve(laid.offsets.size());
    const double ascent = fonts.shape->ascent;
    for (const QPointF &o : laid.offsets)
        item.origins.append(QPointF(item.rect.left() + o.x(), item.rect.top() + o.y() + ascent));
    return laid.height;
}

struct RichDocuments::Kept {
    std::vector<std::unique_ptr<QTextDocument>> documents;
    // The cells laid out last: a line that did not fit on its page is laid
    // out again on the next one, and plans repeat their instructions.
    struct Laid {
        QString rtf;
        const void *font;  // the fonts of its spec
        double width;
        std::shared_ptr<QTextDocument> doc;
        double height;
    };
    std::vector<Laid> recent;
};

namespace {
// Enough for the rich cells of a page or two.
constexpr size_t KeptDocuments = 64;
constexpr size_t RecentRichCells = 4;
}  // namespace

RichDocuments::RichDocuments() : m_kept(std::make_shared<Kept>()) {}

RichDocuments::~RichDocuments() = default;

std::shared_ptr<QTextDocument> RichDocuments::take()
{
    std::unique_ptr<QTextDocument> doc;
    if (!m_kept->documents.empty()) {
        doc = std::move(m_kept->documents.back());
        m_kept->documents.pop_back();
    } else {
        doc = std::make_unique<QTextDocument>();
    }
    return std::shared_ptr<QTextDocument>(doc.release(), [kept = std::weak_ptr<Kept>(m_kept)](QTextDocument *d) {
        std::unique_ptr<QTextDocument> back(d);
        if (const auto k = kept.lock(); k && k->documents.size() < KeptDocuments)
            k->documents.push_back(std::move(back));
    });
}

void RichDocuments::clear()
{
    m_kept->recent.clear();
    m_kept->documents.clear();
}

double layoutRich(PageItem &item, const QString &rtf, const FontSpec &defaultFont, double width, RichDocuments *documents)
{
    item.kind = PageItem::Kind::Rich;
    // Kept so that a page read back from storage lays the text out again as
    // it was: far quicker to write and read than the document itself.
    item.source = rtf;
    item.fontSpec = defaultFont.toString();
    item.docTop = 0;
    const void *font = &fontsOf(defaultFont);
    if (documents) {
        for (const auto &laid : documents->m_kept->recent) {
            if (laid.font == font && laid.width == width && laid.rtf == rtf) {
                item.doc = laid.doc;
                return laid.height;
            }
        }
    }
    const std::shared_ptr<QTextDocument> doc = documents ? documents->take() : std::make_shared<QTextDocument>();
    // Laid out once, when everything is set: making the layout and setting
    // the width would each lay the document out again.
    doc->setLayoutEnabled(false);
    if (richtext::RtfReader::isRtf(rtf))
        richtext::RtfReader::read(rtf, doc.get());
    else
        doc->setPlainText(rtf);
    prepareRichDocument(*doc, defaultFont);
    // Each paragraph keeps the glyphs shaped for its layout, so drawing the
    // page does not shape the text again.
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        b.layout()->setCacheEnabled(true);
    doc->setTextWidth(width / UnitsPerRichPixel);
    doc->setLayoutEnabled(true);
    item.doc = doc;
    const double height = doc->size().height() * UnitsPerRichPixel;
    if (documents) {
        auto &recent = documents->m_kept->recent;
        if (recent.size() >= RecentRichCells)
            recent.erase(recent.begin());
        recent.push_back({rtf, font, width, doc, height});
    }
    return height;
}

namespace {

// Offsets closer than this (1/1000 mm) are the same place.
constexpr double SamePlace = 0.5;

// The document of a rich item, laid out again from its source when the item
// was read back from storage.
std::shared_ptr<QTextDocument> documentOf(const PageItem &item)
{
    if (item.doc || item.source.isEmpty())
        return item.doc;
    PageItem laid;
    layoutRich(laid, item.source, FontSpec::parse(item.fontSpec), item.rect.width());
    return laid.doc;
}

// Calls `line` with each line of the document: its band in page units below
// the document's top and the text it shows.
template <typename F>
void forEachRichLine(const QTextDocument &doc, F &&line)
{
    QAbstractTextDocumentLayout *layout = doc.documentLayout();
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QTextLayout *tl = b.layout();
        if (!tl || !b.isVisible())
            continue;
        const double blockTop = layout->blockBoundingRect(b).top();
        for (int i = 0; i < tl->lineCount(); ++i) {
            const QTextLine l = tl->lineAt(i);
            const double top = (blockTop + l.y()) * UnitsPerRichPixel;
            line(LineBand{top, top + l.height() * UnitsPerRichPixel}, b, l);
        }
    }
}

// The lines of a plain text item: tops from their baselines.
QList<LineBand> textBands(const PageItem &item)
{
    QList<LineBand> bands;
    if (item.origins.isEmpty())
        return bands;
    const QFontMetricsF fm(item.font);
    const double ascent = fm.ascent(), spacing = fm.lineSpacing();
    bands.reserve(item.origins.size());
    for (const QPointF &o : item.origins) {
        const double top = o.y() - item.rect.top() - ascent;
        bands.append({top, top + spacing});
    }
    return bands;
}

}  // namespace

QList<LineBand> lineBands(const PageItem &item)
{
    if (item.kind == PageItem::Kind::Text)
        return textBands(item);
    QList<LineBand> bands;
    if (item.kind != PageItem::Kind::Rich)
        return bands;
    const std::shared_ptr<QTextDocument> doc = documentOf(item);
    if (!doc)
        return bands;
    const double from = item.docTop, to = item.docTop + item.rect.height();
    forEachRichLine(*doc, [&](const LineBand &band, const QTextBlock &, const QTextLine &) {
        if (band.top >= from - SamePlace && band.bottom <= to + SamePlace)
            bands.append({band.top - from, band.bottom - from});
    });
    return bands;
}

QList<double> breakOffsets(const PageItem &item, double height)
{
    QList<LineBand> bands = lineBands(item);
    std::sort(bands.begin(), bands.end(), [](const LineBand &a, const LineBand &b) { return a.top < b.top; });
    QList<double> candidates;
    candidates.reserve(bands.size() + 1);
    for (const LineBand &b : bands)
        if (b.bottom > SamePlace && b.bottom < height - SamePlace)
            candidates.append(b.bottom);
    std::sort(candidates.begin(), candidates.end());
    // A place breaks no line when every line that begins above it also ends
    // above it (lines side by side, as in a table, may end lower).
    QList<double> out;
    qsizetype next = 0;
    double lowestEnd = 0;
    for (const double c : candidates) {
        while (next < bands.size() && bands[next].top < c - SamePlace)
            lowestEnd = qMax(lowestEnd, bands[next++].bottom);
        if (lowestEnd <= c + SamePlace && (out.isEmpty() || c - out.last() > SamePlace))
            out.append(c);
    }
    out.append(height);
    return out;
}

PageItem partOf(const PageItem &item, double from, double to)
{
    PageItem part = item;
    part.rect.setHeight(to - from);
    if (item.kind == PageItem::Kind::Rich) {
        part.docTop = item.docTop + from;
    } else if (item.kind == PageItem::Kind::Text) {
        const QList<LineBand> bands = textBands(item);
        part.lines.clear();
        part.origins.clear();
        part.runs.clear();
        for (qsizetype i = 0; i < bands.size() && i < item.lines.size(); ++i) {
            if (bands[i].top < from - SamePlace || bands[i].bottom > to + SamePlace)
                continue;
            part.lines.append(item.lines[i]);
            part.origins.append(item.origins[i] - QPointF(0, from));
            if (i < item.runs.size())
                part.runs.append(item.runs[i]);
        }
    }
    return part;
}

void moveDown(PageItem &item, double dy)
{
    item.rect.translate(0, dy);
    for (QPointF &o : item.origins)
        o.ry() += dy;
}

void scaleToUnits(QPainter &painter, double dpiX, double dpiY)
{
    painter.scale(dpiX / UnitsPerInch, dpiY / UnitsPerInch);
}

void setPageLayoutOf(QPagedPaintDevice &device, const QSizeF &mm)
{
    const QPageLayout wanted(QPageSize(mm, QPageSize::Millimeter), QPageLayout::Portrait, QMarginsF());
    if (!device.pageLayout().isEquivalentTo(wanted))
        device.setPageLayout(wanted);
}

namespace {

// The layout draws the last line above its window of a paragraph the window
// begins in: that paragraph's lines in the window are drawn here, one by one,
// and the window left to the layout begins below the paragraph.
void drawCutParagraph(QPainter &painter, const QTextDocument &doc, QAbstractTextDocumentLayout::PaintContext &ctx)
{
    QAbstractTextDocumentLayout *layout = doc.documentLayout();
    const double top = ctx.clip.top(), bottom = ctx.clip.bottom();
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QTextLayout *tl = b.layout();
        if (!tl || tl->lineCount() == 0 || !b.isVisible())
            continue;
        const QRectF r = layout->blockBoundingRect(b);
        // The window, shrunk by a few pixels, still holds its lines whole.
        const double near = 3;
        if (r.top() + tl->lineAt(0).y() >= top - near)
            return;  // the window begins at a paragraph's first line
        if (r.bottom() <= top)
            continue;
        painter.save();
        painter.setPen(ctx.palette.color(QPalette::Text));
        for (int i = 0; i < tl->lineCount(); ++i) {
            const QTextLine l = tl->lineAt(i);
            const double lineTop = r.top() + l.y();
            if (lineTop >= top - near && lineTop + l.height() <= bottom + near)
                l.draw(&painter, r.topLeft());
        }
        painter.restore();
        const double below = qMax(r.bottom(), r.top() + tl->boundingRect().bottom()) + 0.01;
        ctx.clip.setTop(qMin(below, bottom + 0.01));
        return;
    }
}

}  // namespace

void paintPage(QPainter &painter, const Page &page)
{
    for (const PageItem &item : page.items) {
        // Saving the state costs a graphics-state block in a PDF: only items
        // that clip or transform need it.
        const bool scaled = item.scale != 1;
        const bool keepState =
            item.clip || scaled || item.kind == PageItem::Kind::Rich || item.kind == PageItem::Kind::Picture;
        if (keepState)
            painter.save();
        if (scaled) {
            painter.translate(item.rect.topLeft());
            painter.scale(item.scale, item.scale);
            painter.translate(-item.rect.topLeft());
        }
        if (item.clip)
            painter.setClipRect(item.rect, Qt::IntersectClip);
        switch (item.kind) {
        case PageItem::Kind::Text: {
            painter.setFont(item.font);
            // Text takes only the colour of the pen: the wider pen of a cell
            // frame draws it alike, and keeping that pen spares the PDF a pen
            // change before and after every cell.
            const QPen &pen = painter.pen();
            if (pen.style() != Qt::SolidLine || pen.brush() != QBrush(item.color))
                painter.setPen(item.color);
            for (int i = 0; i < item.lines.size() && i < item.origins.size(); ++i) {
                if (i < item.runs.size()) {
                    for (const QGlyphRun &run : item.runs[i])
                        painter.drawGlyphRun(item.origins[i], run);
                } else {
                    painter.drawText(item.origins[i], item.lines[i]);
                }
            }
            break;
        }
        case PageItem::Kind::Rich: {
            const std::shared_ptr<QTextDocument> doc = documentOf(item);
            if (!doc)
                break;
            const double width = item.rect.width() / UnitsPerRichPixel;
            const double top = item.docTop / UnitsPerRichPixel, height = item.rect.height() / UnitsPerRichPixel;
            painter.translate(item.rect.topLeft());
            painter.scale(UnitsPerRichPixel, UnitsPerRichPixel);
            painter.translate(0, -top);
            QAbstractTextDocumentLayout::PaintContext ctx;
            ctx.clip = QRectF(0, top, width, height);
            if (item.docTop > 0 || item.rect.height() < doc->size().height() * UnitsPerRichPixel - SamePlace) {
                // A part of the document: the lines just outside its window
                // are drawn on another page, so they must not be drawn here,
                // not even clipped (a PDF would hold their text twice).
                // Document pixels: the layout may round the window to whole ones.
                const double inside = 2;
                ctx.clip.adjust(0, inside, 0, -inside);
                // Borders and shadings that run on are cut near the window.
                const double margin = 300 / UnitsPerRichPixel;
                painter.setClipRect(QRectF(-margin, top - margin, width + 2 * margin, height + 2 * margin),
                                    Qt::IntersectClip);
                drawCutParagraph(painter, *doc, ctx);
            } else if (item.clip) {
                painter.setClipRect(ctx.clip, Qt::IntersectClip);
            }
            if (!ctx.clip.isValid())
                break;
            doc->documentLayout()->draw(&painter, ctx);
            break;
        }
        case PageItem::Kind::Line:
            painter.setPen(QPen(item.color, item.penWidth));
            painter.drawLine(item.rect.topLeft(), item.rect.bottomRight());
            break;
        case PageItem::Kind::Rect:
            painter.setPen(QPen(item.color, item.penWidth));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(item.rect);
            break;
        case PageItem::Kind::Picture: {
            QImageReader reader(item.file);
            reader.setAutoTransform(true);
            const QImage img = reader.read();
            if (!img.isNull()) {
                QSizeF s = img.size();
                s.scale(item.rect.size(), Qt::KeepAspectRatio);
                painter.drawImage(QRectF(item.rect.topLeft(), s), img);
            }
            break;
        }
        }
        if (keepState)
            painter.restore();
    }
}

void restoreDocuments(Page &page)
{
    for (PageItem &item : page.items)
        if (item.kind == PageItem::Kind::Rich && !item.doc)
            item.doc = documentOf(item);
}

QString pageText(const Page &page)
{
    QStringList out;
    for (const PageItem &item : page.items) {
        if (item.kind == PageItem::Kind::Text) {
            out << item.lines;
        } else if (item.kind == PageItem::Kind::Rich) {
            const std::shared_ptr<QTextDocument> doc = documentOf(item);
            if (!doc)
                continue;
            const double from = item.docTop, to = item.docTop + item.rect.height();
            forEachRichLine(*doc, [&](const LineBand &band, const QTextBlock &b, const QTextLine &l) {
                if (band.top >= from - SamePlace && band.bottom <= to + SamePlace)
                    out << b.text().mid(l.textStart(), l.textLength());
            });
        }
    }
    return out.join(QLatin1Char('\n'));
}

QDataStream &operator<<(QDataStream &out, const Page &page)
{
    out << page.size << qint32(page.items.size());
    for (const PageItem &i : page.items)
        out << qint32(i.kind) << i.rect << i.clip << i.font << i.color << i.lines << i.origins << i.source << i.fontSpec
            << i.docTop << i.scale << i.penWidth << i.file;
    return out;
}

QDataStream &operator>>(QDataStream &in, Page &page)
{
    qint32 n = 0;
    in >> page.size >> n;
    page.items.clear();
    for (qint32 k = 0; k < n && in.status() == QDataStream::Ok; ++k) {
        PageItem i;
        qint32 kind = 0;
        in >> kind >> i.rect >> i.clip >> i.font >> i.color >> i.lines >> i.origins >> i.source >> i.fontSpec >> i.docTop
            >> i.scale >> i.penWidth >> i.file;
        i.kind = PageItem::Kind(kind);
        page.items.append(i);
    }
    return in;
}

namespace {
constexpr quint32 StorageMagicInline = 0x4d525032;  // "MRP2": each page holds its rich sources
constexpr quint32 StorageMagic = 0x4d525033;        // "MRP3": rich sources once, named by number
constexpr QDataStream::Version StorageVersion = QDataStream::Qt_6_4;
constexpr char PageRecord = 'P', SourceRecord = 'S';
constexpr int SourcesKept = 64;

// A page whose rich items name their source by number (-1: none).
void writePage(QDataStream &out, const Page &page, const QList<qint32> &sources)
{
    out << page.size << qint32(page.items.size());
    for (qsizetype k = 0; k < page.items.size(); ++k) {
        const PageItem &i = page.items[k];
        out << qint32(i.kind) << i.rect << i.clip << i.font << i.color << i.lines << i.origins << sources[k]
            << i.fontSpec << i.docTop << i.scale << i.penWidth << i.file;
    }
}
}  // namespace

bool StorageWriter::open(const QString &path)
{
    m_reason.clear();
    m_pages = 0;
    m_path = path;
    m_sourceIds.clear();
    m_lastSource.clear();
    m_lastSourceId = -1;
    m_file = std::make_unique<win::WholeFileWriter>(path);
    if (!m_file->open()) {
        m_reason = m_file->reason();
        m_file.reset();
        return false;
    }
    m_out.setDevice(m_file.get());
    m_out.setVersion(StorageVersion);
    m_out << StorageMagic;
    return m_out.status() == QDataStream::Ok;
}

bool StorageWriter::writeRecord(char kind)
{
    m_out << quint32(m_record.size() + 1) << quint8(kind);
    m_out.writeRawData(m_record.constData(), int(m_record.size()));
    if (m_out.status() == QDataStream::Ok)
        return true;
    m_reason = m_file->reason();
    return false;
}

qint32 StorageWriter::sourceId(const QString &source)
{
    if (m_lastSourceId >= 0 && source.size() == m_lastSource.size() &&
        (source.constData() == m_lastSource.constData() || source == m_lastSource))
        return m_lastSourceId;
    const QByteArray digest = QCryptographicHash::hash(
        QByteArrayView(reinterpret_cast<const char *>(source.constData()), source.size() * qsizetype(sizeof(QChar))),
        QCryptographicHash::Sha256);
    qint32 id = m_sourceIds.value(digest, -1);
    if (id < 0) {
        id = qint32(m_sourceIds.size());
        {
            QBuffer buffer(&m_record);
            buffer.open(QIODevice::WriteOnly | QIODevice::Truncate);
            QDataStream record(&buffer);
            record.setVersion(StorageVersion);
            record << id << source;
        }
        if (!writeRecord(SourceRecord))
            return -1;
        m_sourceIds.insert(digest, id);
    }
    m_lastSource = source;
    m_lastSourceId = id;
    return id;
}

bool StorageWriter::append(const Page &page)
{
    if (!m_file)
        return false;
    QList<qint32> sources(page.items.size(), -1);
    for (qsizetype k = 0; k < page.items.size(); ++k) {
        const PageItem &i = page.items[k];
        if (i.source.isEmpty())
            continue;
        sources[k] = sourceId(i.source);
        if (sources[k] < 0)
            return false;
    }
    {
        QBuffer buffer(&m_record);
        buffer.open(QIODevice::WriteOnly | QIODevice::Truncate);
        QDataStream record(&buffer);
        record.setVersion(StorageVersion);
        writePage(record, page, sources);
    }
    if (!writeRecord(PageRecord))
        return false;
    ++m_pages;
    return true;
}

bool StorageWriter::close()
{
    if (!m_file)
        return false;
    m_out.setDevice(nullptr);
    const bool ok = m_file->commit();
    m_reason = m_file->reason();
    m_file.reset();
    m_record = QByteArray();
    m_sourceIds.clear();
    m_lastSource.clear();
    return ok;
}

void StorageWriter::cancel()
{
    m_out.setDevice(nullptr);
    m_file.reset();
    m_record = QByteArray();
    m_sourceIds.clear();
    m_lastSource.clear();
}

bool StorageReader::open(const QString &path)
{
    close();
    m_file = std::make_unique<QFile>(path);
    if (!m_file->open(QIODevice::ReadOnly))
        return false;
    QDataStream in(m_file.get());
    in.setVersion(StorageVersion);
    quint32 magic = 0;
    in >> magic;
    if (magic != StorageMagic && magic != StorageMagicInline)
        return false;
    m_numberedSources = magic == StorageMagic;
    // The places of the pages and sources; a record cut short at the end is none.
    const qint64 size = m_file->size();
    qint64 at = m_file->pos();
    while (at + 4 <= size) {
        quint32 length = 0;
        in >> length;
        if (in.status() != QDataStream::Ok || at + 4 + qint64(length) > size)
            break;
        quint8 kind = PageRecord;
        if (m_numberedSources) {
            in >> kind;
            if (in.status() != QDataStream::Ok || length < 1)
                break;
        }
        if (kind == SourceRecord)
            m_sourceOffsets.append(at);
        else
            m_offsets.append(at);
        at += 4 + qint64(length);
        if (!m_file->seek(at))
            break;
    }
    return true;
}

bool StorageReader::readRecord(qint64 offset, QByteArray *record)
{
    if (!m_file || !m_file->seek(offset))
        return false;
    QDataStream in(m_file.get());
    in.setVersion(StorageVersion);
    quint32 length = 0;
    in >> length;
    *record = m_file->read(length);
    if (in.status() != QDataStream::Ok || record->size() != qsizetype(length))
        return false;
    if (m_numberedSources)
        record->remove(0, 1);  // the record's kind, known from the index
    return true;
}

bool StorageReader::source(qint32 id, QString *text)
{
    if (const auto kept = m_sources.constFind(id); kept != m_sources.cend()) {
        *text = *kept;
        return true;
    }
    QByteArray record;
    if (id < 0 || id >= m_sourceOffsets.size() || !readRecord(m_sourceOffsets[id], &record))
        return false;
    QDataStream in(record);
    in.setVersion(StorageVersion);
    qint32 stored = -1;
    in >> stored >> *text;
    if (in.status() != QDataStream::Ok || stored != id)
        return false;
    if (m_sources.size() >= SourcesKept)
        m_sources.clear();
    m_sources.insert(id, *text);
    return true;
}

bool StorageReader::read(int index, Page &page)
{
    QByteArray record;
    if (index < 0 || index >= m_offsets.size() || !readRecord(m_offsets[index], &record))
        return false;
    QDataStream in(record);
    in.setVersion(StorageVersion);
    page = Page();
    if (!m_numberedSources) {
        in >> page;
        return in.status() == QDataStream::Ok;
    }
    qint32 n = 0;
    in >> page.size >> n;
    for (qint32 k = 0; k < n && in.status() == QDataStream::Ok; ++k) {
        PageItem i;
        qint32 kind = 0, sourceNumber = -1;
        in >> kind >> i.rect >> i.clip >> i.font >> i.color >> i.lines >> i.origins >> sourceNumber >> i.fontSpec >>
            i.docTop >> i.scale >> i.penWidth >> i.file;
        i.kind = PageItem::Kind(kind);
        if (sourceNumber >= 0 && !source(sourceNumber, &i.source))
            return false;
        page.items.append(i);
    }
    return in.status() == QDataStream::Ok;
}

bool StorageReader::next(Page &page)
{
    if (m_next >= m_offsets.size())
        return false;
    return read(m_next++, page);
}

void StorageReader::close()
{
    m_file.reset();
    m_offsets.clear();
    m_sourceOffsets.clear();
    m_sources.clear();
    m_numberedSources = false;
    m_next = 0;
}

int storagePageCount(const QString &path)
{
    StorageReader r;
    if (!r.open(path))
        return -1;
    return r.pageCount();
}

}  // namespace report
