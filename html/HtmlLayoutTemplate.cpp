/*
 * Reads a page template from an INI file into a layout object, for an editor and an export that
 * share one path through the code. ReadHtmlLayoutTemplate checks the version first, then fills the
 * page values, the heads, the cells of each line type and the end cell. readCellLook does the part
 * common to those cells and hands the FONT value to ReadFontRecord, which takes it apart with
 * readDecimal and ReadFlagField. A bad font record does not stop the reading; that cell just gets
 * the plain font.
 */
#include "html/HtmlLayoutTemplate.h"

#include <QStringList>
#include <cmath>

#include "platform/win/PrivateProfile.h"

namespace StammDruHTML {

namespace {

// Fallback for a missing TEXT in heads 2 and 3 and in line-type cells; the end cell falls back to
// an empty text.
const QString ErrorText = QStringLiteral("FEHLER !!!");

QString readText(const QString &path, const QString &section, const QString &key, const QString &fallback)
{
    return win::PrivateProfile::readString(path, section, key, fallback, TemplateTextLimit + 1);
}

qint32 readNumber(const QString &path, const QString &section, const QString &key, qint32 fallback)
{
    return win::PrivateProfile::readInt(path, section, key, fallback);
}

// The file's line-break mark back to CR LF.
QString withLineBreaks(const QString &text)
{
    QString result = text;
    return result.replace(QStringLiteral("||"), QStringLiteral("\r\n"));
}

// A whole or decimal number, with either decimal separator.
bool readDecimal(const QString &field, double *value)
{
    QString text = field.trimmed();
    // "2,5" and "2.5" both give 2.5, but a thousands separator fails: "1.234,5" becomes "1.234.5".
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (ok && std::isfinite(number)) {
        *value = number;
        return true;
    }
    return false;
}

// The font record, back colour and picture that every kind of cell has.
void readCellLook(const QString &path, const QString &section, HtmlCellLayout &cell, qint32 backDefault,
                  bool lowerPicture)
{
    cell.backColour = readNumber(path, section, QStringLiteral("BACKCOLOR"), backDefault);
    // The fallback "0" has a single field, so a missing FONT key ends in the plain font. The
    // result can be ignored because ReadFontRecord has reset the font by then.
    ReadFontRecord(readText(path, section, QStringLiteral("FONT"), QStringLiteral("0")), cell);
    cell.picture = readText(path, section, QStringLiteral("PICTURE"), QString());
    if (lowerPicture)
        cell.picture = cell.picture.toLower();
}

}  // namespace

qint16 HtmlCellLayout::htmlSize() const
{
    // Halves round away from zero: 11 points is code 2.5 and gives SIZE 3.
    return qint16(std::lround(sizeCode));
}

void HtmlCellLayout::resetFont()
{
    // Takes the values from a fresh cell, so the defaults live only in the struct. Text, back
    // colour, picture and column fields are kept.
    const HtmlCellLayout plain;
    foreColour = plain.foreColour;
    fontName = plain.fontName;
    sizeCode = plain.sizeCode;
    bold = italic = strikeThrough = underline = false;
    alignment = plain.alignment;
}

QList<HtmlCellLayout> &HtmlLayoutTemplate::cells(int lineType)
{
    static QList<HtmlCellLayout> none;
    if (lineType < 1 || lineType > LineTypes) {
        // The list is shared by all calls out of range, so it is emptied each time; cells appended
        // to it earlier don't show up again.
        none.clear();
        return none;
    }
    return lines_[size_t(lineType - 1)];
}

const QList<HtmlCellLayout> &HtmlLayoutTemplate::cells(int lineType) const
{
    static const QList<HtmlCellLayout> none;
    if (lineType < 1 || lineType > LineTypes)
        return none;
    return lines_[size_t(lineType - 1)];
}

void HtmlLayoutTemplate::clearCells()
{
    for (QList<HtmlCellLayout> &line : lines_)
        line.clear();
}

QString HeadSection(int head)
{
    return QStringLiteral("HEAD") + QString::number(head);
}

QString CellSection(int lineType, int cell)
{
    return QStringLiteral("COL") + QString::number(lineType) + QStringLiteral("ROW") + QString::number(cell);
}

bool ReadFlagField(const QString &field, bool *ok)
{
    const QString word = field.trimmed();
    *ok = true;
    if (word.compare(QLatin1String("Wahr"), Qt::CaseInsensitive) == 0 ||
        word.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (word.compare(QLatin1String("Falsch"), Qt::CaseInsensitive) == 0 ||
        word.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    // Any number but 0 counts as true, so "-1" is true and "0,0" is false.
    double number = 0;
    if (readDecimal(word, &number))
        return number != 0;
    *ok = false;
    return false;
}

bool ReadFontRecord(const QString &value, HtmlCellLayout &cell)
{
    const QStringList fields = value.split(QLatin1Char('|'));
    // Fields are parsed into a scratch cell and copied only once all are good, so a broken record
    // never leaves a mix of old and new values. "255|Arial|2,5|Wahr|0|0|0|2" gives red, 11 points,
    // bold, centred.
    HtmlCellLayout read;
    bool ok = fields.size() >= 8;
    double number = 0;
    // The test of ok comes first in each step, which keeps fields from being indexed when there
    // are fewer than eight.
    if (ok && (ok = readDecimal(fields[0], &number)))
        read.foreColour = qint32(number);
    if (ok)
        read.fontName = fields[1].trimmed();
    if (ok && (ok = readDecimal(fields[2], &number)))
        read.sizeCode = number;
    bool *flags[] = {&read.bold, &read.italic, &read.strikeThrough, &read.underline};
    for (int i = 0; ok && i < 4; ++i)
        *flags[i] = ReadFlagField(fields[3 + i], &ok);
    if (ok && (ok = readDecimal(fields[7], &number)))
        read.alignment = qint16(number);
    if (!ok) {
        cell.resetFont();
        return false;
    }
    // An empty font name is no error; it becomes the default font.
    if (read.fontName.isEmpty())
        read.fontName = HtmlCellLayout().fontName;
    // Copied field by field, since the cell may already hold its text, colour and column values.
    cell.foreColour = read.foreColour;
    cell.fontName = read.fontName;
    cell.sizeCode = read.sizeCode;
    cell.bold = read.bold;
    cell.italic = read.italic;
    cell.strikeThrough = read.strikeThrough;
    cell.underline = read.underline;
    cell.alignment = read.alignment;
    return true;
}

bool ReadHtmlLayoutTemplate(const QString &path, HtmlLayoutTemplate &layout, HtmlTemplateReader reader,
                            const QString &headOneText)
{
    const bool forExport = reader == HtmlTemplateReader::Export;
    // This comes before the version check, so an export that gets false is left with no line-type
    // cells.
    if (forExport)
        layout.clearCells();
    const QString global = QStringLiteral("GLOBAL");
    // Compared as text after trimming: "4" passes, "4.0" does not.
    if (readText(path, global, QStringLiteral("VERSION"), QString()).trimmed() !=
        QString::number(HtmlLayoutTemplate::FormatVersion))
        return false;

    layout.picture = readText(path, global, QStringLiteral("PICTURE"), QString());
    layout.backColour = readNumber(path, global, QStringLiteral("BACKCOLOR"), HtmlLayoutTemplate::DefaultBackColour);
    if (!forExport)
        layout.description = readText(path, global, QStringLiteral("CONTENT"), QString());

    for (int i = 1; i <= HtmlLayoutTemplate::HeadCells; ++i) {
        HtmlCellLayout &head = layout.heads[size_t(i - 1)];
        const QString section = HeadSection(i);
        // The caller's text is taken as it stands, without turning "||" into line breaks.
        head.text = i == 1 ? headOneText
                           : withLineBreaks(readText(path, section, QStringLiteral("TEXT"), ErrorText));
        readCellLook(path, section, head, 0, false);
    }

    // For the editor, old cells go only here, once the version has been accepted.
    layout.clearCells();
    const qint32 cellBack = forExport ? 0 : HtmlLayoutTemplate::White;
    for (int t = 1; t <= HtmlLayoutTemplate::LineTypes; ++t) {
        for (int c = 1; c <= HtmlLayoutTemplate::MaxCells; ++c) {
            const QString section = CellSection(t, c);
            const qint32 width = readNumber(path, section, QStringLiteral("COLWIDTH"), 0);
            // Cells without a positive width are left out and the rest close up: with only ROW1
            // and ROW3 present, ROW3 lands at index 1. A list index therefore need not match the
            // number in the section name.
            if (width <= 0)
                continue;
            HtmlCellLayout cell;
            cell.columnSpan = width;
            cell.columnKind = qint16(readNumber(path, section, QStringLiteral("TYP"), 0));
            cell.text = withLineBreaks(readText(path, section, QStringLiteral("TEXT"), ErrorText));
            readCellLook(path, section, cell, cellBack, forExport);
            layout.cells(t).append(cell);
        }
    }

    const QString end = QStringLiteral("END");
    layout.end.text = withLineBreaks(readText(path, end, QStringLiteral("TEXT"), QString()));
    readCellLook(path, end, layout.end, 0, forExport);
    return true;
}

}  // namespace StammDruHTML
