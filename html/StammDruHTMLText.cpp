/*
 * Rewrites short texts for an HTML page by plain substring replacement: line ends, template marks,
 * colour digits, anchor names and link targets. The functions share no state and do not call each
 * other. CorrectUNC alone changes its argument; the others leave theirs untouched.
 */
#include "html/StammDruHTMLText.h"

namespace StammDruHTML {

QString makeHTMLText(const QString &text)
{
    // Most texts have no line ends and are returned as they are.
    if (!text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')))
        return text;
    QString out = text;
    // CR LF has to go first; otherwise its two characters would each become a break of their own.
    out.replace(QLatin1String("\r\n"), QLatin1String(" <BR> "));
    out.replace(QLatin1Char('\n'), QLatin1String(" <BR> "));
    out.replace(QLatin1Char('\r'), QLatin1String(" <BR> "));
    return out;
}

QString getSaveText(const QString &templateText)
{
    QString out = templateText;
    return out.replace(QLatin1String("||"), QLatin1String("\r\n"));
}

QString GetAlign(int alignment)
{
    switch (alignment) {
    case 0: return QStringLiteral("left");
    case 1: return QStringLiteral("right");
    case 2: return QStringLiteral("center");
    default: return {};
    }
}

QString makeRGB(const QString &hexColour)
{
    // A short number such as "FF" is padded to "0000FF", so that swapping the outer pairs gives
    // "FF0000".
    const QString h = hexColour.size() < 6 ? hexColour.rightJustified(6, QLatin1Char('0')) : hexColour;
    return h.right(2) + h.mid(2, 2) + h.left(2);
}

QString GetHTMLAnkername(const QString &designation)
{
    static const char16_t *const replacements[][2] = {
        {u" ", u"%20"},     {u"Ä", u"&Auml;"}, {u"ä", u"&auml;"}, {u"Ö", u"&Ouml;"},
        {u"ö", u"&ouml;"}, {u"Ü", u"&Uuml;"}, {u"ü", u"&uuml;"}, {u"ß", u"&szlig;"}};
    QString out = designation;
    for (const auto &r : replacements)
        out.replace(QString::fromUtf16(r[0]), QString::fromUtf16(r[1]));
    return out;
}

QString CorrectUNC(QString &text)
{
    // Every rewrite below starts from one of these pairs; most texts have none.
    bool pair = false;
    const QChar *p = text.constData();
    for (qsizetype k = 1; k < text.size() && !pair; ++k) {
        const char16_t b = p[k].unicode();
        if (b != u'/' && b != u'*' && b != u'$' && b != u'\\')
            continue;
        const char16_t a = p[k - 1].unicode();
        pair = (a == b && b != u'\\') || (a == u':' && b == u'\\');
    }
    if (!pair)
        return text;
    text.replace(QLatin1String("//////"), QLatin1String("******"));
    text.replace(QLatin1String("//"), QLatin1String("$$$$$$"));
    text.replace(QLatin1String("******"), QLatin1String("//\\\\"));
    text.replace(QLatin1String("$$$$$$"), QLatin1String("\\"));
    // The scheme's own "//" is a single backslash by now ("http:\host") and is put back here.
    text.replace(QLatin1String("http:\\"), QLatin1String("http://"));
    text.replace(QLatin1String("https:\\"), QLatin1String("https://"));
    return text;
}

}  // namespace StammDruHTML
