/*
 * Builds the INI-style text of a layout template in memory and writes it to disk in one go.
 * HtmlLayoutTemplateText feeds a small Writer, which appends section headers and key=value lines;
 * head, table and end cells share cellLook for colour, font and picture, and WriteFontRecord packs
 * the font into a single value. WriteHtmlLayoutTemplate encodes the result as UTF-8, hands it to
 * the whole-file writer and empties the profile cache on success. Free text is flattened first,
 * because a line break inside a value would end it early.
 */
#include "html/HtmlLayoutTemplateWriter.h"

#include <QRegularExpression>
#include <QStringList>

#include "platform/vb/Strings.h"
#include "platform/win/PrivateProfile.h"
#include "platform/win/WholeFile.h"

namespace StammDruHTML {

namespace {

const QString LineEnd = QStringLiteral("\r\n");

// A value stands on one line and without surrounding blanks.
QString oneLine(const QString &value)
{
    QString text = value;
    // CR and LF are replaced one by one, so a CR LF inside the value leaves two blanks.
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.trimmed();
}

// A text whose line breaks are kept as "||".
QString savedText(const QString &text)
{
    QString result = text;
    // Only the pair CR LF becomes "||"; a lone CR or LF reaches oneLine and ends as a blank.
    result.replace(QStringLiteral("\r\n"), QStringLiteral("||"));
    return oneLine(result);
}

QString flag(bool on)
{
    return on ? QStringLiteral("Wahr") : QStringLiteral("Falsch");
}

class Writer {
public:
    void section(const QString &name) { m_text += QLatin1Char('[') + name + QLatin1Char(']') + LineEnd; }
    void value(const QString &key, const QString &value) { m_text += key + QLatin1Char('=') + value + LineEnd; }
    void number(const QString &key, qint64 number) { value(key, QString::number(number)); }
    void cellLook(const HtmlCellLayout &cell, bool tableCell)
    {
        qint32 back = cell.backColour;
        // Table cells cannot store "no colour": zero and negative values become white, while head
        // and end cells keep theirs.
        if (tableCell && back <= 0)
            back = HtmlLayoutTemplate::White;
        number(QStringLiteral("BACKCOLOR"), back);
        value(QStringLiteral("FONT"), WriteFontRecord(cell, tableCell));
        value(QStringLiteral("PICTURE"), oneLine(cell.picture));
    }
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

}  // namespace

QString WriteFontRecord(const HtmlCellLayout &cell, bool tableCell)
{
    // Here only negative values are replaced; 0 is a valid text colour.
    const qint32 colour = tableCell && cell.foreColour < 0 ? 0 : cell.foreColour;
    QString name = oneLine(cell.fontName);
    // The bar separates the fields, so one inside the name would shift every field after it.
    name.remove(QLatin1Char('|'));
    const QStringList fields = {QString::number(colour),
                                name,
                                vb::NumberToText(cell.sizeCode, true),
                                flag(cell.bold),
                                flag(cell.italic),
                                flag(cell.strikeThrough),
                                flag(cell.underline),
                                QString::number(cell.alignment)};
    return fields.join(QLatin1Char('|'));
}

QString HtmlLayoutTemplateText(const HtmlLayoutTemplate &layout)
{
    Writer w;
    w.section(QStringLiteral("GLOBAL"));
    w.number(QStringLiteral("VERSION"), HtmlLayoutTemplate::FormatVersion);
    // The description keeps its first line only, as it is read back.
    w.value(QStringLiteral("CONTENT"), layout.description.section(QRegularExpression(QStringLiteral("[\r\n]")), 0, 0).trimmed());
    w.value(QStringLiteral("PICTURE"), oneLine(layout.picture));
    w.number(QStringLiteral("BACKCOLOR"), layout.backColour);
    for (int i = 1; i <= HtmlLayoutTemplate::HeadCells; ++i) {
        // Head and cell numbers count from 1 in section names but from 0 in the containers.
        const HtmlCellLayout &head = layout.heads[size_t(i - 1)];
        w.section(HeadSection(i));
        // The left head cell shows the clinic's address, never a text of its own.
        w.value(QStringLiteral("TEXT"), i == 1 ? QString() : savedText(head.text));
        w.cellLook(head, false);
    }
    for (int t = 1; t <= HtmlLayoutTemplate::LineTypes; ++t) {
        const QList<HtmlCellLayout> &cells = layout.cells(t);
        // Cells beyond MaxCells are left out of the file.
        for (int c = 1; c <= qMin(int(cells.size()), HtmlLayoutTemplate::MaxCells); ++c) {
            const HtmlCellLayout &cell = cells[c - 1];
            w.section(CellSection(t, c));
            w.number(QStringLiteral("TYP"), cell.columnKind);
            w.value(QStringLiteral("TEXT"), savedText(cell.text));
            // A column covers at least one unit, so a span of 0 or less is written as 1.
            w.number(QStringLiteral("COLWIDTH"), qMax(1, cell.columnSpan));
            w.cellLook(cell, true);
        }
    }
    w.section(QStringLiteral("END"));
    w.value(QStringLiteral("TEXT"), savedText(layout.end.text));
    w.cellLook(layout.end, false);
    return w.text();
}

bool WriteHtmlLayoutTemplate(const QString &path, const HtmlLayoutTemplate &layout, QString *reason)
{
    // On failure the cache is left alone, since its contents still match the file that was kept.
    if (!win::writeWholeFile(path, HtmlLayoutTemplateText(layout).toUtf8(), reason))
        return false;
    // Readers must see the new file even within one tick of the clock.
    win::PrivateProfile::clearCache();
    return true;
}

}  // namespace StammDruHTML
