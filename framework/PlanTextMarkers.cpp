/*
 * Builds marked plan texts and turns them into plain text or HTML. Both converters walk the text
 * once and use until() to cut out a link target or an anchor name. User text is escaped piece by
 * piece between the markers, so the tags added here are not escaped themselves.
 */
#include "framework/PlanTextMarkers.h"

namespace PlanTextMarkers {

namespace {
QString escaped(const QString &text, bool attribute)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        // An apostrophe would end the single-quoted HREF value, so it is escaped for attributes
        // and stays readable in running text.
        case '\'': out += attribute ? QStringLiteral("&#39;") : QStringLiteral("'"); break;
        default: out += c;
        }
    }
    return out;
}

// The text up to the next `stop` from `from`; `from` moves past it.
QString until(const QString &text, int &from, QChar stop)
{
    // Without a stop character the rest of the text is taken and `from` moves to the end, so an
    // unclosed marker ends the caller's loop.
    const int end = text.indexOf(stop, from);
    const QString part = end < 0 ? text.mid(from) : text.mid(from, end - from);
    from = end < 0 ? int(text.size()) : end + 1;
    return part;
}
}  // namespace

QString Link(const QString &target, const QString &words)
{
    return LinkOpen + target + LinkText + words + LinkClose;
}

QString Anchor(const QString &name)
{
    return AnchorOpen + name + AnchorClose;
}

bool HasMarkers(const QString &text)
{
    // Relies on the marker codes being contiguous, from LineBreak as the lowest to AnchorClose as
    // the highest. A new marker has to keep within that range or widen it.
    for (const QChar c : text)
        if (c.unicode() >= LineBreak.unicode() && c.unicode() <= AnchorClose.unicode())
            return true;
    return false;
}

QString ToPlainText(const QString &marked)
{
    QString out;
    out.reserve(marked.size());
    for (int i = 0; i < marked.size(); ++i) {
        const QChar c = marked[i];
        if (c == LineBreak) {
            out += QLatin1Char('\r');
        } else if (c == LinkOpen) {
            // until() already stands behind the stop character; the step back makes up for the
            // loop's own ++i, which would otherwise skip the first character of the words.
            until(marked, ++i, LinkText);
            --i;
        } else if (c == AnchorOpen) {
            ++i;
            until(marked, i, AnchorClose);
            --i;
        } else if (c != LinkClose && c != LinkText && c != AnchorClose) {
            out += c;
        }
    }
    return out;
}

QString PlanTextToHtml(const QString &marked)
{
    QString out;
    out.reserve(marked.size() + 16);
    QString plain;
    // Collected text has to be written out before each tag, or it would end up behind that tag.
    auto flush = [&] {
        out += escaped(plain, false);
        plain.clear();
    };
    for (int i = 0; i < marked.size();) {
        const QChar c = marked[i];
        if (c == LineBreak) {
            flush();
            out += QStringLiteral("<BR>");
            ++i;
        } else if (c == LinkOpen) {
            flush();
            ++i;
            const QString target = until(marked, i, LinkText);
            out += QStringLiteral("<A HREF='") + escaped(target, true) + QStringLiteral("' >");
        } else if (c == LinkClose) {
            flush();
            out += QStringLiteral(" </A>");
            ++i;
        } else if (c == AnchorOpen) {
            flush();
            ++i;
            const QString name = until(marked, i, AnchorClose);
            out += QStringLiteral("<A NAME=") + escaped(name, true) + QStringLiteral(">");
        } else {
            // A separator or anchor end met here has no opening marker before it and is dropped.
            if (c != LinkText && c != AnchorClose)
                plain += c;
            ++i;
        }
    }
    flush();
    return out;
}

}  // namespace PlanTextMarkers
