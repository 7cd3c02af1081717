// The plain-text routines of the converter module.

#include "html/RTF2HTML.h"
#include "html/HtmlEntities.h"

namespace RTF2HTML {

namespace {

// Converts between HTML and plain text without keeping any state from one call to the next.
// HtmlToPlain cuts out the body and then walks it once from left to right, with an index that
// every branch must move forward. Blanks, line breaks, tags, entities and ordinary characters each
// have their own branch, and all output goes through one local append function. The tag branches
// take their attributes from SplitTagAttributes and Unquote, and image templates are filled by
// ReplaceEveryNoCase. PlainToHtml goes the other way with an ordered list of replacements.
const QString kCrLf = QStringLiteral("\r\n");

// Takes the name without & and ;. The comparison respects case, because auml and Auml are
// different letters. A name that matches nothing comes back with its & and ; restored, so the
// reader still sees what was written.
QString entityText(const QString &name)
{
    if (name == QLatin1String("amp"))
        return QStringLiteral("&");
    if (name == QLatin1String("quot"))
        return QStringLiteral("\"");
    if (name == QLatin1String("lt"))
        return QStringLiteral("<");
    if (name == QLatin1String("gt"))
        return QStringLiteral(">");
    // Handled before the loop, which starts at 0xa1, so a non-breaking space becomes an ordinary
    // blank.
    if (name == QLatin1String("nbsp"))
        return QStringLiteral(" ");
    if (name == QLatin1String("brvbar"))
        return QStringLiteral("|");
    // Covers 0xa1 to 0xff; the character code is 0xa0 plus the index of the matching name.
    for (int k = 1; k < 96; ++k)
        if (name == QLatin1String(Latin1EntityName(0xa0 + k)))
            return QString(QChar(char16_t(0xa0 + k)));
    return QLatin1Char('&') + name + QLatin1Char(';');
}

qsizetype indexOfNoCase(const QString &text, const QString &what, qsizetype from = 0)
{
    return text.indexOf(what, from, Qt::CaseInsensitive);
}

}  // namespace

QString ReplaceEveryNoCase(const QString &text, const QString &find, const QString &replacement)
{
    // An empty search text matches at every position, so the loop below would never end.
    if (find.isEmpty())
        return text;
    QString out = text;
    qsizetype at = indexOfNoCase(out, find);
    while (at >= 0) {
        out.replace(at, find.size(), replacement);
        // The search resumes behind the inserted text, so a replacement that contains the search
        // text, such as "a" by "aa", is not replaced again and the loop ends.
        at = indexOfNoCase(out, find, at + replacement.size());
    }
    return out;
}

// Quotes stay in the pieces, so callers strip them with Unquote. Two delimiters in a row give an
// empty piece, and an empty text gives a list with one empty piece. For example, src="a b.png"
// alt=x split at blanks gives src="a b.png" and alt=x.
QStringList SplitTagAttributes(const QString &text, QChar delimiter)
{
    QStringList pieces;
    QString piece;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        if (c == delimiter && !quoted) {
            pieces << piece;
            piece.clear();
        } else {
            piece += c;
        }
    }
    pieces << piece;
    return pieces;
}

// Removes at most one quote at each end, and each end is tested on its own; a text that is a
// single quote becomes empty.
QString Unquote(const QString &text)
{
    QString out = text;
    if (out.startsWith(QLatin1Char('"')))
        out.remove(0, 1);
    if (out.endsWith(QLatin1Char('"')))
        out.chop(1);
    return out;
}

QString PlainToHtml(const QString &text)
{
    // The order matters: CR LF comes last, because the angle brackets of the inserted BR tag would
    // otherwise be escaped by the entries for < and >.
    static const QList<QPair<QString, QString>> replacements = {
        {QStringLiteral("ä"), QStringLiteral("&auml;")}, {QStringLiteral("Ä"), QStringLiteral("&Auml;")},
        {QStringLiteral("ö"), QStringLiteral("&ouml;")}, {QStringLiteral("Ö"), QStringLiteral("&Ouml;")},
        {QStringLiteral("ü"), QStringLiteral("&uuml;")}, {QStringLiteral("Ü"), QStringLiteral("&Uuml;")},
        {QStringLiteral("ß"), QStringLiteral("&szlig;")}, {QStringLiteral("<"), QStringLiteral("&lt;")},
        {QStringLiteral(">"), QStringLiteral("&gt;")},   {QStringLiteral("\r\n"), QStringLiteral("<BR>")}};
    QString out = text;
    for (const auto &r : replacements)
        out.replace(r.first, r.second);
    return out.isEmpty() ? QStringLiteral("&nbsp;") : out;
}

QString HtmlToPlain(const QString &html, const QString &imageTemplate)
{
    QString text = html;
    const qsizetype body = text.toLower().indexOf(QLatin1String("<body"));
    // Without a body tag the whole text is converted; a body tag that is never closed by > leaves
    // nothing to convert.
    if (body >= 0) {
        const qsizetype close = text.indexOf(QLatin1Char('>'), body);
        text = close < 0 ? QString() : text.mid(close + 1);
        const qsizetype end = indexOfNoCase(text, QStringLiteral("</body>"));
        if (end >= 0)
            text.truncate(end);
    }

    QString out;
    QString linkTarget;
    bool quoting = false;
    qsizetype i = 0;
    // While a blockquote is open, a piece that ends in CR LF is followed by "> ", so the next line
    // starts with the quote mark. Output that bypasses this function would miss the mark.
    auto append = [&](const QString &piece) {
        out += piece;
        if (quoting && piece.endsWith(kCrLf))
            out += QLatin1String("> ");
    };
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c == QLatin1Char(' ')) {
            append(QStringLiteral(" "));
            ++i;
            while (i < text.size() && text.at(i) == QLatin1Char(' '))
                ++i;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // A source line break counts as a blank, and none is added where the output already
            // ends in one or in a line break. With the indentation skipped below, "a", CR LF,
            // three blanks and "b" become "a b".
            if (!out.endsWith(QLatin1Char(' ')) && !out.endsWith(kCrLf))
                append(QStringLiteral(" "));
            ++i;
            if (i < text.size() && text.at(i) == QLatin1Char('\n')) {
                ++i;
                while (i < text.size() && text.at(i) == QLatin1Char(' '))
                    ++i;
            }
        } else if (c == QLatin1Char('<')) {
            const qsizetype close = text.indexOf(QLatin1Char('>'), i);
            // A tag that is never closed ends the conversion; the text from its < onward is
            // dropped.
            if (close < 0) {
                i = text.size();
                continue;
            }
            const QString tag = text.mid(i + 1, close - i - 1);
            // Moves past the tag before it is evaluated, so the branches below may use continue
            // without reading it again. Tags that no branch knows produce no output.
            i = close + 1;
            const qsizetype blank = tag.indexOf(QLatin1Char(' '));
            const QString name = (blank < 0 ? tag : tag.left(blank)).toLower();
            QString attributes = blank < 0 ? QString() : tag.mid(blank + 1).trimmed();
            attributes.remove(kCrLf);
            if (name == QLatin1String("p")) {
                if (!out.endsWith(kCrLf + kCrLf))
                    append(kCrLf + kCrLf);
            } else if (name == QLatin1String("/div")) {
                if (!out.endsWith(kCrLf))
                    append(kCrLf);
            } else if (name == QLatin1String("br") || name == QLatin1String("ul") || name == QLatin1String("/ul") ||
                       name == QLatin1String("ol") || name == QLatin1String("/ol")) {
                append(kCrLf);
            } else if (name == QLatin1String("li")) {
                append(kCrLf + QStringLiteral("   - "));
            } else if (name == QLatin1String("blockquote")) {
                quoting = true;
            } else if (name == QLatin1String("/blockquote")) {
                quoting = false;
            } else if (name == QLatin1String("img")) {
                if (imageTemplate.isEmpty())
                    continue;
                QString src, alt;
                for (const QString &a : SplitTagAttributes(attributes, QLatin1Char(' '))) {
                    if (a.startsWith(QLatin1String("src="), Qt::CaseInsensitive))
                        src = Unquote(a.mid(4));
                    else if (a.startsWith(QLatin1String("alt="), Qt::CaseInsensitive))
                        alt = Unquote(a.mid(4));
                    if (!src.isEmpty() && !alt.isEmpty())
                        break;
                }
                // An image without alternative text is named by its source, for example "Image
                // logo.png".
                if (alt.isEmpty())
                    alt = QStringLiteral("Image ") + src;
                QString piece = ReplaceEveryNoCase(imageTemplate, QStringLiteral("%imgalt"), alt);
                piece = ReplaceEveryNoCase(piece, QStringLiteral("%imgsrc"), src);
                append(QLatin1Char(' ') + piece + QLatin1Char(' '));
            } else if (name == QLatin1String("a")) {
                // Cleared first, so that an anchor without href does not inherit the target of an
                // earlier link.
                linkTarget.clear();
                for (const QString &a : SplitTagAttributes(attributes, QLatin1Char(' ')))
                    if (a.startsWith(QLatin1String("href="), Qt::CaseInsensitive)) {
                        linkTarget = Unquote(a.mid(5));
                        break;
                    }
            } else if (name == QLatin1String("/a")) {
                if (linkTarget.isEmpty())
                    continue;
                if (linkTarget.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
                    linkTarget.remove(0, 7);
                const QString shown = out.trimmed();
                const bool web = linkTarget.startsWith(QLatin1String("http://"), Qt::CaseInsensitive);
                if (shown.endsWith(linkTarget, Qt::CaseInsensitive) ||
                    (web && shown.endsWith(linkTarget.mid(7), Qt::CaseInsensitive)))
                    continue;
                append(QStringLiteral(" [") + linkTarget + QLatin1Char(']'));
                linkTarget.clear();
            } else if (name == QLatin1String("hr")) {
                append(kCrLf + QString(70, QLatin1Char('-')) + kCrLf);
            } else if (name == QLatin1String("sigboundary")) {
                append(kCrLf + QStringLiteral("-- ") + kCrLf);
            } else if (name == QLatin1String("script")) {
                const qsizetype end = indexOfNoCase(text, QStringLiteral("</script>"), i);
                // Continues at the closing tag, so the script text is skipped; the closing tag is
                // then read as an unknown tag and yields nothing.
                if (end >= 0)
                    i = end;
            } else if (name == QLatin1String("pre")) {
                append(kCrLf);
                const qsizetype end = indexOfNoCase(text, QStringLiteral("</pre>"), i);
                if (end >= 0) {
                    // Copied as one piece, so its blanks and line breaks escape the collapsing
                    // done by the branches above.
                    append(text.mid(i, end - i));
                    i = end;
                }
                append(kCrLf);
            }
        } else if (c == QLatin1Char('&')) {
            const qsizetype semi = text.indexOf(QLatin1Char(';'), i);
            const qsizetype blank = text.indexOf(QLatin1Char(' '), i);
            // An & counts as an entity only if a semicolon follows before the next blank. In "A &
            // B;" the blank comes first, so the & is kept as a plain character.
            if (semi < 0 || (blank >= 0 && blank < semi)) {
                append(QStringLiteral("&"));
                ++i;
                continue;
            }
            append(entityText(text.mid(i + 1, semi - i - 1)));
            i = semi + 1;
        } else {
            append(QString(c));
            ++i;
        }
    }

    // Also removes the line breaks that tags add at either end, such as the empty line from a p
    // tag at the start.
    out = out.trimmed();
    while (out.startsWith(kCrLf))
        out = out.mid(2).trimmed();
    while (out.endsWith(kCrLf)) {
        out.chop(2);
        out = out.trimmed();
    }
    return out;
}

}  // namespace RTF2HTML
