#pragma once

// The layout template of the published plan pages: page background, three
// head cells, the cells of the eleven plan line types and the end cell, and
// the reader of its INI-format file. The template editor and the HTML export
// both read it with this reader; they differ only in a few defaults.

#include <QList>
#include <QString>
#include <QtGlobal>
#include <array>

namespace StammDruHTML {

// One cell of a template: a head cell, a column of a line type or the end cell.
struct HtmlCellLayout {
    qint16 columnKind = 0;        // TYP: what a plan-row cell shows (line-type cells only)
    QString text;                 // line breaks are CR LF
    qint32 columnSpan = 0;        // COLWIDTH: fortieths of the table width
    qint32 backColour = 0;        // colour number, red in the low byte
    // The font record.
    qint32 foreColour = 0;
    QString fontName = QStringLiteral("Arial");
    double sizeCode = 2;          // (points - 6) / 2; also the HTML font size 1 ... 7
    bool bold = false;
    bool italic = false;
    bool strikeThrough = false;
    bool underline = false;
    qint16 alignment = 0;         // 0 left, 1 right, 2 centred
    QString picture;              // file name in the HTML symbols folder, or ""

    // The font size in points (6 + 2 × code) and as HTML SIZE (code rounded).
    double pointSize() const { return 6 + 2 * sizeCode; }
    qint16 htmlSize() const;
    // The whole font record at its plain value (Arial, 10 points, black,
    // plain, left).
    void resetFont();
};

class HtmlLayoutTemplate {
public:
    static constexpr int LineTypes = 11;      // 1 ... 9 data lines, 10 head line, 11 foot line
    static constexpr int MaxCells = 10;
    static constexpr int HeadCells = 3;
    static constexpr int FormatVersion = 4;
    static constexpr qint32 DefaultBackColour = 12632256;
    static constexpr qint32 White = 16777215;

    QString description;                       // GLOBAL CONTENT (editor only)
    QString picture;                           // background picture, or ""
    qint32 backColour = DefaultBackColour;
    std::array<HtmlCellLayout, HeadCells> heads;  // left, middle, right
    HtmlCellLayout end;

    // Cells of line type 1 ... 11 (none outside that range).
    QList<HtmlCellLayout> &cells(int lineType);
    const QList<HtmlCellLayout> &cells(int lineType) const;
    bool hasCells(int lineType) const { return !cells(lineType).isEmpty(); }
    void clearCells();

private:
    std::array<QList<HtmlCellLayout>, LineTypes> lines_;
};

// Who reads: the editor and the export use different defaults for a cell's
// back colour, and only the export lower-cases cell and end pictures.
enum class HtmlTemplateReader { Editor, Export };

// Reads the template file at `path` into `layout`. `headOneText` becomes the
// left head cell's text (the clinic's address block); the file's is never
// used. A missing file or a VERSION other than 4 leaves `layout` as it was
// and gives false; the export clears the line types' cells before reading.
bool ReadHtmlLayoutTemplate(const QString &path, HtmlLayoutTemplate &layout, HtmlTemplateReader reader,
                            const QString &headOneText);

// Reads a FONT value into the cell's font fields. A value of fewer than eight
// fields, or with a colour, size or flag field that is no number or word,
// gives the plain font and false.
bool ReadFontRecord(const QString &value, HtmlCellLayout &cell);

// A flag field: true for the word for true (German or English) or a number
// other than 0, false for the word for false or 0; `ok` false otherwise.
bool ReadFlagField(const QString &field, bool *ok);

// The section names of the file.
QString HeadSection(int head);                    // "HEAD1" ... "HEAD3"
QString CellSection(int lineType, int cell);      // "COL10ROW2"

// The default template's and the template kinds' file extensions.
inline constexpr const char *HygieneTemplateExtension = ".mv4";
inline constexpr const char *SkinTemplateExtension = ".mh4";
inline constexpr const char *DefaultTemplateExtension = ".vor";
// Text values are read back with at most this many characters.
inline constexpr int TemplateTextLimit = 519;

}  // namespace StammDruHTML
