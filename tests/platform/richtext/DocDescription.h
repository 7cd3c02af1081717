/*
 * Flattens a QTextDocument into a std::string that gtest can compare and print whole. describe()
 * walks the blocks in document order and takes the paragraph part from describeBlock() and the run
 * parts from describeChar(). Both go through the richtext helpers for fonts, indents and offsets.
 * paragraphs() takes the same walk without the formats. Text is copied unescaped, so a "<" or "["
 * in it looks like the markup.
 */
#pragma once

// A document as one line of text, so that a round trip compares in one
// assertion: paragraphs in "[...]" with their format, runs in "<...>" with
// theirs, e.g. "[c li300 fi-300 bullet]<Arial 10 b>fett<Arial 10>normal".

#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <ostream>
#include <string>

#include "platform/richtext/RtfFormat.h"

// Readable texts in failure messages, line ends shown as \r and \n.
inline void PrintTo(const QString &s, std::ostream *os)
{
    // Works on a copy because replace() changes the string in place. gtest finds this overload by
    // argument-dependent lookup, so it must stay in QString's own namespace, the global one.
    QString shown = s;
    shown.replace(QLatin1Char('\r'), QLatin1String("\\r")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
    *os << '"' << shown.toStdString() << '"';
}

namespace richtext_test {

// The order of the marks is fixed (b, i, u, s, c, bg, o) and expected strings have to follow it.
inline QString describeChar(const QTextCharFormat &f, const QTextDocument *doc)
{
    QString d = richtext::familyOf(f, doc) + QLatin1Char(' ') +
                QString::number(richtext::pointSizeOf(f, doc));
    if (f.fontWeight() >= QFont::DemiBold)
        d += QLatin1String(" b");
    if (f.fontItalic())
        d += QLatin1String(" i");
    if (f.fontUnderline())
        d += QLatin1String(" u");
    if (f.fontStrikeOut())
        d += QLatin1String(" s");
    // An unset brush has the style NoBrush, so a colour that was set explicitly shows up even when
    // it is black.
    if (f.foreground().style() != Qt::NoBrush)
        d += QLatin1String(" c") + f.foreground().color().name();
    if (f.background().style() != Qt::NoBrush)
        d += QLatin1String(" bg") + f.background().color().name();
    const int offset = richtext::charOffsetOf(f, richtext::pointSizeOf(f, doc));
    if (offset != 0)
        d += QLatin1String(" o") + QString::number(offset);
    return d;
}

inline QString describeBlock(const QTextBlock &b)
{
    const QTextBlockFormat bf = b.blockFormat();
    QStringList parts;
    switch (richtext::alignmentOf(bf)) {
    case richtext::AlignRight: parts << QStringLiteral("r"); break;
    case richtext::AlignCenter: parts << QStringLiteral("c"); break;
    case richtext::AlignJustify: parts << QStringLiteral("j"); break;
    default: break;
    }
    // Zero indents are left out, so an unformatted paragraph is just "[]". A hanging indent shows
    // as a negative fi.
    const richtext::Indents in = richtext::indentsOf(bf);
    if (in.left)
        parts << QStringLiteral("li%1").arg(in.left);
    if (in.first)
        parts << QStringLiteral("fi%1").arg(in.first);
    if (in.right)
        parts << QStringLiteral("ri%1").arg(in.right);
    if (QTextList *list = b.textList()) {
        // Styles other than the disc print Qt's enum value: ListDecimal is -4 and reads "list-4".
        const int style = list->format().style();
        parts << (style == QTextListFormat::ListDisc ? QStringLiteral("bullet") : QStringLiteral("list%1").arg(style));
    }
    return QLatin1Char('[') + parts.join(QLatin1Char(' ')) + QLatin1Char(']');
}

inline std::string describe(const QTextDocument *doc)
{
    QString out;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        out += describeBlock(b);
        // length() counts the paragraph separator, so 1 means an empty block. It has no fragments
        // for the loop below, and its format would go missing without this.
        if (b.length() <= 1)
            out += QLatin1Char('<') + describeChar(b.charFormat(), doc) + QLatin1Char('>');
        // Starts empty in each block, so a paragraph names its first format again even if the one
        // before ended in the same.
        QString last;  // neighbouring runs of one format read as one
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QString d = describeChar(f.charFormat(), doc);
            if (d != last)
                out += QLatin1Char('<') + d + QLatin1Char('>');
            out += f.text();
            last = d;
        }
    }
    return out.toStdString();
}

// Only the text, paragraphs separated by "|".
inline std::string paragraphs(const QTextDocument *doc)
{
    QStringList list;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        list << b.text();
    // An empty last paragraph leaves a trailing separator: "abc" and an empty one give "abc|".
    return list.join(QLatin1Char('|')).toStdString();
}

}  // namespace richtext_test
