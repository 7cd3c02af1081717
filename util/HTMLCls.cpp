/*
 * Builds an HTML page as text in memory and writes it to disk, or returns it, when the page is
 * closed. A page is opened new or from an existing file; then come an optional table, its column
 * settings, its rows and the closing calls, and a call out of order is refused with an error code.
 * For an existing file the text is cut at a marker line: m_text takes the part before the new rows
 * and m_tail the part after them, and CloseHTML joins the two again. The column settings travel in
 * a comment inside the page, so a later run can add rows in the same layout. Closing does not
 * reset the object; Clear does.
 */
#include "util/HTMLCls.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QUrl>

#include "platform/ui/MessageService.h"
#include "platform/vb/Strings.h"
#include "platform/win/Paths.h"
#include "platform/win/WholeFile.h"
#include "util/ReadStream.h"
#include "util/VBToolsProfile.h"

namespace {

const QString CrLf = QStringLiteral("\r\n");
// Both markers must stand alone on their line, because InitHTMLAppend compares whole lines with
// them, including case and blanks.
const QString BeginMarker = QStringLiteral("<!-- BEGIN TABLE -->");
const QString EndMarker = QStringLiteral("<!-- END TABLE -->");

// The upper-cased copy serves only the comparison: "a.Html" stays as it is, and "report.v2"
// becomes "report.v2.htm".
QString withHtmExtension(const QString &file)
{
    const QString upper = file.toUpper();
    if (upper.endsWith(QLatin1String(".HTM")) || upper.endsWith(QLatin1String(".HTML")))
        return file;
    return file + QStringLiteral(".htm");
}

// Our files are UTF-8; a page written by an older program is Windows-1252.
QString decodeText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringConverter::Utf8);
    // The decoder converts only when its result is turned into a QString, so this assignment must
    // come before hasError is asked.
    QString text = utf8(bytes);
    if (utf8.hasError())
        text = vb::fromWindows1252(bytes);
    return text;
}

// Lines end at CR LF, CR or LF; a line break at the very end opens no line.
QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(start, i - start));
        // CR LF counts as one break; without this skip "a\r\nb" would give an empty line between
        // "a" and "b".
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

// The result is empty when nothing is set, and callers use that to decide whether a closing FONT
// tag is due. The colour is passed without "#", which is added here.
QString fontTag(const QString &face, const QString &size, const QString &colour)
{
    if (face.isEmpty() && size.isEmpty() && colour.isEmpty())
        return QString();
    QString tag = QStringLiteral("<FONT ");
    if (!face.isEmpty())
        tag += QStringLiteral("FACE = '") + face + QLatin1Char('\'');
    if (!size.isEmpty())
        tag += QStringLiteral("SIZE = '") + size + QLatin1Char('\'');
    if (!colour.isEmpty())
        tag += QStringLiteral("COLOR='#") + colour + QLatin1Char('\'');
    return tag + QLatin1Char('>');
}

// The leading blank belongs to the result, so calls can be chained directly after a tag name; an
// empty value leaves the attribute out.
QString attribute(const QString &name, const QString &value)
{
    return value.isEmpty() ? QString() : QLatin1Char(' ') + name + QStringLiteral("='") + value + QLatin1Char('\'');
}

QString programTitle()
{
    return QCoreApplication::applicationName();
}

}  // namespace

// Stores the code and returns false, so a check can refuse in one statement. Successful calls do
// not reset the code; it stays until Clear.
bool HTMLCls::refuse(qint32 code)
{
    m_lastError = code;
    return false;
}

// Needed before the same object can open another page, since both opening methods refuse while
// m_pageOpen is set. Silent is left as it was.
void HTMLCls::Clear()
{
    m_pageOpen = false;
    m_path.clear();
    m_tableLevel = 0;
    m_lastError = 0;
    m_fileError.clear();
    m_text.clear();
    m_tail.clear();
    m_table = Table();
}

// Changes the caller's string as well as returning it. Line breaks are replaced last, so the
// brackets of the inserted BR tag are not escaped: "a<b" gives "a&lt;b". Empty text becomes a
// non-breaking space.
QString HTMLCls::GetHtmlText(QString &sString)
{
    static const std::pair<QString, QString> replacements[] = {
        // "&" first, so that the entities below stay intact.
        {QStringLiteral("&"), QStringLiteral("&amp;")},   {QStringLiteral("ä"), QStringLiteral("&auml;")},
        {QStringLiteral("Ä"), QStringLiteral("&Auml;")},  {QStringLiteral("ö"), QStringLiteral("&ouml;")},
        {QStringLiteral("Ö"), QStringLiteral("&Ouml;")},  {QStringLiteral("ü"), QStringLiteral("&uuml;")},
        {QStringLiteral("Ü"), QStringLiteral("&Uuml;")},  {QStringLiteral("ß"), QStringLiteral("&szlig;")},
        {QStringLiteral("<"), QStringLiteral("&lt;")},    {QStringLiteral(">"), QStringLiteral("&gt;")},
        {QStringLiteral("\r\n"), QStringLiteral("<BR>")},
    };
    QString text = sString;
    for (const auto &[from, to] : replacements)
        text.replace(from, to);
    if (text.isEmpty())
        text = QStringLiteral("&nbsp;");
    sString = text;
    return text;
}

bool HTMLCls::InitHTML(const QString &Titel, const QString &FileWithPath, const QString &Backcolor)
{
    if (m_pageOpen)
        return refuse(ErrPageOpen);
    Append = false;
    if (!FileWithPath.isEmpty())
        m_path = withHtmExtension(FileWithPath);
    // We write UTF-8; the page says so, since it has no other head.
    m_text = QStringLiteral("<META http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">");
    if (!Titel.isEmpty()) {
        // A copy, because GetHtmlText would otherwise change the title passed in.
        QString title = Titel;
        m_text += QStringLiteral("<TITLE>") + GetHtmlText(title) + QStringLiteral("</TITLE>");
    }
    m_text += QStringLiteral("</HEAD><BODY");
    if (!Backcolor.isEmpty())
        m_text += QStringLiteral(" BGCOLOR=#") + Backcolor;
    m_text += QLatin1Char('>');
    m_pageOpen = true;
    return true;
}

// Until the marker is found, the new text is kept in local variables, so a refused call leaves
// m_path, m_text and m_tail untouched.
bool HTMLCls::InitHTMLAppend(const QString &FileWithPath, bool AppendTop)
{
    if (m_pageOpen)
        return refuse(ErrPageOpen);
    Append = true;
    if (FileWithPath.isEmpty())
        return refuse(ErrNoFileName);
    // The file read is the file written back.
    const QString path = withHtmExtension(FileWithPath);
    if (!QFileInfo(win::nativePath(path)).isFile())
        return refuse(ErrFileMissing);

    QFile file(win::nativePath(path));
    QStringList lines;
    if (file.open(QIODevice::ReadOnly)) {
        lines = splitLines(decodeText(file.readAll()));
    } else {
        // The list of lines stays empty here, so the marker check below refuses with
        // ErrMarkerMissing; the actual reason is kept in m_fileError.
        m_fileError = file.errorString();
        if (!Silent)
            ui::MessageService::instance().show(QStringLiteral("error processing routine : function InitHTMLAppend") +
                                                    CrLf + CrLf + QStringLiteral("file: ") + FileWithPath + CrLf +
                                                    QStringLiteral("error: ") + QString::number(int(file.error())) +
                                                    QLatin1Char('-') + file.errorString(),
                                                programTitle(), ui::Critical);
    }

    // At the top, new rows go right behind the begin marker; otherwise they go right in front of
    // the end marker.
    const QString &marker = AppendTop ? BeginMarker : EndMarker;
    QString text;
    qsizetype i = 0;
    while (i < lines.size() && lines.at(i) != marker)
        text += lines.at(i++) + CrLf;
    // The marker must be there and must not be the file's last line.
    if (i + 1 >= lines.size())
        return refuse(ErrMarkerMissing);

    QString tail;
    if (AppendTop)
        text += marker + CrLf;
    else
        tail = marker + CrLf;
    // Copies up to and including the line that holds the closing HTML tag; anything behind it is
    // dropped.
    for (++i; i < lines.size(); ++i) {
        tail += lines.at(i) + CrLf;
        if (lines.at(i).contains(QLatin1String("</HTML>"), Qt::CaseInsensitive))
            break;
    }

    m_path = path;
    m_text = text;
    m_tail = tail;
    m_table = Table();
    // The head is already in the file, so PrintTableRow must not write a second one.
    m_table.headWritten = true;
    // The settings comment stands in front of the begin marker, so the text holds it in both
    // modes. The limit keeps a changed count in the file from running past the column array.
    m_table.columnCount = qBound(
        0,
        int(vb::Val(VBTools::GetProfileValue(vb::Variant(text), QStringLiteral("TABELLE"), QStringLiteral("ANZCOL")))),
        MaxColumns);
    // The table level and the open flag must be set before the loop below, or InitTableCols would
    // refuse each column.
    m_tableLevel = 1;
    m_pageOpen = true;

    for (int col = 1; col <= m_table.columnCount; ++col) {
        // Items are picked by their place in the line that settingsComment writes: align,
        // background, height, width, font size, font face, font colour. The two orders must be
        // changed together.
        ReadStream items;
        items.read(
            VBTools::GetProfileValue(vb::Variant(text), QStringLiteral("TABELLE"), QStringLiteral("COL%1").arg(col)),
            QStringLiteral(","));
        InitTableCols(col, items.itemText(4), items.itemText(1), items.itemText(6), items.itemText(5),
                      items.itemText(7), items.itemText(2), items.itemText(3));
    }
    return true;
}

// Only one table can be open at a time. Nothing is written yet: the head waits for the first row,
// so that InitTableCols can still change what goes into it.
bool HTMLCls::InitTable(qint32 AnzSpalten, const QString &Breite, const QString &Align, qint32 Border)
{
    if (!m_pageOpen)
        return refuse(ErrNoPage);
    if (m_tableLevel > 0)
        return refuse(ErrTableOpen);
    if (AnzSpalten < 1 || AnzSpalten > MaxColumns)
        return refuse(ErrColumnCount);
    m_table = Table();
    m_table.columnCount = AnzSpalten;
    m_table.align = Align;
    m_table.width = Breite;
    m_table.border = QString::number(Border);
    // Columns start with equal widths: 4 columns get 25 percent each.
    const QString width = vb::NumberToText(100.0 / AnzSpalten) + QLatin1Char('%');
    for (int col = 0; col < AnzSpalten; ++col)
        m_table.columns[col].width = width;
    m_tableLevel = 1;
    return true;
}

bool HTMLCls::InitTableCols(qint32 Spalte, const QString &Width, const QString &Align, const QString &Font,
                            const QString &FontSize, const QString &FontColor, const QString &Backcolor,
                            const QString &height)
{
    if (!m_pageOpen)
        return refuse(ErrNoPage);
    if (m_tableLevel < 1)
        return refuse(ErrNoTable);
    if (Spalte < 1 || Spalte > m_table.columnCount)
        return refuse(ErrColumnOutOfRange);
    Column &column = m_table.columns[Spalte - 1];
    // An empty argument keeps the present setting, so a setting once made cannot be emptied this
    // way, only replaced.
    const auto set = [](QString &setting, const QString &value) {
        if (!value.isEmpty())
            setting = value;
    };
    set(column.width, Width);
    set(column.align, Align);
    set(column.fontFace, Font);
    set(column.fontSize, FontSize);
    set(column.fontColor, FontColor);
    set(column.backColor, Backcolor);
    set(column.height, height);
    return true;
}

// Align is used as a tag name, so "CENTER" puts the text inside a CENTER element. Text is escaped
// in place, and the caller sees the change.
bool HTMLCls::PrintHTML(QString &Text, const QString &Align, const QString &Font, const QString &FontSize,
                        const QString &FontColor, bool bold)
{
    if (!m_pageOpen)
        return refuse(ErrNoPage);
    if (m_tableLevel > 0)
        return refuse(ErrPrintInTable);
    GetHtmlText(Text);
    const QString font = fontTag(Font, FontSize, FontColor);
    if (!Align.isEmpty())
        m_text += QLatin1Char('<') + Align + QLatin1Char('>');
    m_text += font;
    if (bold)
        m_text += QStringLiteral("<B>");
    m_text += Text;
    if (bold)
        m_text += QStringLiteral("</B>");
    if (!font.isEmpty())
        m_text += QStringLiteral("</FONT>");
    if (!Align.isEmpty())
        m_text += QStringLiteral("</") + Align + QLatin1Char('>');
    return true;
}

QString HTMLCls::settingsComment() const
{
    QString comment = QStringLiteral("<!--  ACHTUNG, Steuerdaten für ") + QStringLiteral("Ventrik AG") +
        QStringLiteral(" Software. Bitte ändern Sie nichts in dieser Datei, oder die weitere "
                       "Funktionalität des HTML Exports kann nicht gewährleistet werden !!!") +
        CrLf + QStringLiteral("[Tabelle]") + CrLf + QStringLiteral("ANZCOL=") + QString::number(m_table.columnCount) +
        CrLf;
    // A first column that is left-aligned, 25% wide and in Arial size 2 gives
    // "COL1=left,,,25%,2,Arial,,". Empty settings keep their comma so that the later items keep
    // their places.
    for (int col = 0; col < m_table.columnCount; ++col) {
        const Column &c = m_table.columns[col];
        comment += QStringLiteral("COL%1=").arg(col + 1) +
            QStringList{c.align, c.backColor, c.height, c.width, c.fontSize, c.fontFace, c.fontColor}.join(
                QLatin1Char(',')) +
            QLatin1Char(',') + CrLf;
    }
    return comment + QStringLiteral("-->") + CrLf;
}

bool HTMLCls::PrintTableRow(bool bold, const QList<vb::Variant> &Text)
{
    if (!m_pageOpen)
        return refuse(ErrNoPage);
    if (m_tableLevel < 1)
        return refuse(ErrNoTable);
    // The settings are fixed in the page with the first row. InitTableCols calls made later change
    // the following rows, but not the comment a later run reads.
    if (!m_table.headWritten) {
        m_text += CrLf + settingsComment() + QStringLiteral("<TABLE") +
            attribute(QStringLiteral("align"), m_table.align) + attribute(QStringLiteral("border"), m_table.border) +
            attribute(QStringLiteral("Width"), m_table.width) + QLatin1Char('>') + CrLf + BeginMarker + CrLf;
        m_table.headWritten = true;
    }
    QString row = QStringLiteral("<TR>");
    for (int col = 0; col < m_table.columnCount; ++col) {
        const Column &c = m_table.columns[col];
        row += QStringLiteral("<TD") + attribute(QStringLiteral("align"), c.align) +
            attribute(QStringLiteral("bgcolor"), c.backColor) + attribute(QStringLiteral("height"), c.height) +
            attribute(QStringLiteral("width"), c.width) + QLatin1Char('>');
        const QString font = fontTag(c.fontFace, c.fontSize, c.fontColor);
        row += font;
        // Columns without a value become empty cells, and values beyond the last column are
        // ignored. The local copy shields the caller's data from GetHtmlText.
        QString cell = col < Text.size() ? Text.at(col).toString() : QString();
        if (cell.isEmpty()) {
            row += QStringLiteral("<BR>");
        } else {
            if (bold)
                row += QStringLiteral("<B>");
            row += GetHtmlText(cell);
            if (bold)
                row += QStringLiteral("</B>");
        }
        if (!font.isEmpty())
            row += QStringLiteral("</FONT>");
        row += QStringLiteral("</TD>");
    }
    m_text += row + QStringLiteral("</TR>");
    return true;
}

bool HTMLCls::CloseTable()
{
    if (!m_pageOpen)
        return refuse(ErrNoPage);
    const bool written = m_table.headWritten;
    // The line break in front puts the marker on its own line, as rows end without one. The
    // closing tag behind it keeps the marker from being the last line, which InitHTMLAppend would
    // refuse.
    if (written)
        m_text += CrLf + EndMarker + CrLf + QStringLiteral("</TABLE>");
    else
        m_lastError = ErrNoRowWritten;
    // The level drops even when no row was written, so the page can still be closed although this
    // call returns false.
    m_tableLevel = qMax(0, m_tableLevel - 1);
    return written;
}

// Returns an empty Variant on refusal or write failure, the page text when there is no path, and
// true once the file is written.
vb::Variant HTMLCls::CloseHTML(QWidget *Card, bool show)
{
    Q_UNUSED(Card);
    if (!m_pageOpen) {
        refuse(ErrNoPage);
        return vb::Variant();
    }
    // A table may still be open when rows were added to an existing page, because the tail brings
    // the rest of that table with it.
    if (m_tableLevel > 0 && m_tail.isEmpty()) {
        refuse(ErrTableStillOpen);
        return vb::Variant();
    }
    if (Append)
        m_text += CrLf + m_tail;
    else
        m_text += QStringLiteral("</BODY></HTML>");
    if (m_path.isEmpty())
        return vb::Variant(m_text);

    // Written whole and then renamed: a reader never sees half a page, and a
    // full disk leaves the older page as it was.
    const QString native = win::nativePath(m_path);
    QString reason;
    if (!win::writeWholeFile(native, (m_text + CrLf).toUtf8(), &reason)) {
        m_fileError = reason;
        if (!Silent)
            ui::MessageService::instance().show(QStringLiteral("error open HLML protocol: ") + CrLf + CrLf +
                                                    m_fileError + QLatin1Char(' ') + m_path,
                                                programTitle(), ui::Critical);
        return vb::Variant();
    }
    // The path is made absolute because a relative one gives no complete file URL. If the display
    // fails, the result is still true, since the page is already on disk.
    if (show && !QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(native).absoluteFilePath())))
        ui::MessageService::instance().show(QStringLiteral("Fehler bei HTML-Anzeige!"), programTitle(),
                                            ui::Information);
    return vb::Variant(true);
}
