#pragma once

// The engine's layout files: INI-style UTF-8 texts with CR LF line ends and
// measures in 1/1000 mm. "[Description]" and "[Layout]" come first, then one
// "[Object]" section per object; a table object is followed by its "[Line]"
// sections, each followed by its "[Column]" sections. Expressions stand under
// the keys "Text" and "Condition". "[USERVARIABLES]" is always the last
// section. Sections the engine does not know are kept as they stand.

#include <QColor>
#include <QList>
#include <QPair>
#include <QRect>
#include <QString>
#include <QStringList>

namespace report {

// A font as the layouts write it: "{(r,g,b),size,-height,0,0,0,weight,italic,
// underline,strike,0,3,2,1,34,face}".
struct FontSpec {
    QColor color = Qt::black;
    double size = 8;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    QString face = QStringLiteral("Arial");

    static FontSpec parse(const QString &text);  // blank or broken parts keep their defaults
    QString toString() const;
};

inline constexpr int AlignLeft = 0, AlignCenter = 1, AlignRight = 2;

struct LayoutColumn {
    QString text;        // expression
    qint32 width = 30000;
    QString font;        // empty: the line's font
    int align = AlignLeft;
    bool frame = false;
    QList<QPair<QString, QString>> extra;  // further keys, kept for saving
};

struct LayoutLine {
    QString kind = QStringLiteral("Data");  // Header, Data or Footer
    QString condition;
    QString font;
    QList<LayoutColumn> columns;
    QList<QPair<QString, QString>> extra;
};

struct LayoutObject {
    QString kind = QStringLiteral("Text");  // Text, Line, Rectangle, Picture, Table
    QString name;
    QRect rect;          // left, top, width, height in 1/1000 mm
    QString font;
    QString text;        // expression (Text, Picture: the file)
    QString condition;
    int align = AlignLeft;
    int layer = 0;
    bool frame = false;
    qint32 penWidth = 300;
    QList<LayoutLine> lines;  // Table only
    QList<QPair<QString, QString>> extra;  // further keys, kept for saving
};

struct LayoutSection {
    QString name;
    QStringList lines;  // raw lines below the header
};

class Layout {
public:
    QString description;
    QString fileVersion = QStringLiteral("3");
    qint32 xSize = 210000;
    qint32 ySize = 297000;
    int orientation = 1;
    qint32 marginLeft = 15000, marginTop = 15000, marginRight = 15000, marginBottom = 15000;
    QList<LayoutObject> objects;
    QList<QPair<QString, QString>> descriptionExtra, layoutExtra;  // further keys of the two head sections
    QList<LayoutSection> otherSections;  // unknown sections, written before the user variables
    QStringList userVariables;           // raw lines of [USERVARIABLES]

    // Paper size of the page as printed (orientation 2 is landscape).
    QSize pageSize() const;

    // Parses the text; false with a reason when it is no layout.
    bool parse(const QString &text, QString *error = nullptr);
    bool load(const QString &path, QString *error = nullptr);
    QString toText() const;
    // Written whole or not at all; false with the reason when the file
    // cannot be written, the older file then as it was.
    bool save(const QString &path, QString *error = nullptr) const;

    // Every expression of the layout with where it stands ("Titel.Text").
    QList<QPair<QString, QString>> expressions() const;
};

QString rectText(const QRect &r);

}  // namespace report
