// Plan texts before they print or publish: standard-text references,
// "[LastPage]", hyperlink markups, rich-text zoom and clean-up.

#include "printing/StammDru.h"

#include "platform/vb/Strings.h"

#include "data/DBTOOLSExec.h"
#include "data/DBTOOLSMarkers.h"
#include "data/DBTOOLSRecords.h"
#include "data/DBTOOLSRegistry.h"
#include "framework/EditConversions.h"
#include "framework/HTMLlink.h"
#include "framework/HtmlPlanSite.h"
#include "framework/PlanTextMarkers.h"
#include "platform/richtext/CodePages.h"
#include "platform/ui/MessageService.h"
#include "util/LanguageBas.h"
#include "util/VBToolsFiles.h"
#include "util/VBToolsGlobals.h"
#include "util/VBToolsText.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QRegularExpression>

namespace {

// The blank at the end belongs to the marker: the target starts right behind it, and the positions
// below are worked out from this length.
const QString HyperlinkStart = QStringLiteral("[HYPERLINK ");
constexpr int NestingLimit = 100;

void showError(const QString &text)
{
    ui::MessageService::instance().show(text, LanguageBas::ProgramTitle(), ui::Critical);
}

// Has to run before tildes are turned into line breaks, as "~~~" would no longer be found
// afterwards.
QString unescapeApostrophes(QString text)
{
    return text.replace(QStringLiteral("~~~"), QStringLiteral("'"));
}

// "scheme:" of a link target ("" for a path of the site).
bool hasScheme(const QString &target)
{
    // At least two characters are needed before the colon, so "http:" counts as a scheme while the
    // drive in "C:/Docs" does not.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(target).hasMatch();
}

// A control word or symbol of rich text at `at` (a backslash): its length
// with the blank that ends a control word; 0 when `at` holds no backslash.
qsizetype rtfControlLength(const QString &text, qsizetype at)
{
    if (at >= text.size() || text.at(at) != QLatin1Char('\\'))
        return 0;
    qsizetype k = at + 1;
    if (k >= text.size())
        return 1;
    // A symbol takes two characters, such as an escaped brace; an escaped byte like \'e4 takes
    // four, or fewer when the text ends early. The limit of 128 matters because isLetter also
    // accepts umlauts, which end a control word.
    if (!text.at(k).isLetter() || text.at(k).unicode() >= 128)
        return text.at(k) == QLatin1Char('\'') ? qMin<qsizetype>(4, text.size() - at) : 2;
    // Takes letters, an optional minus, digits and one blank: "\fs24 " counts 6, while "\par\b"
    // stops at 4 before the next backslash.
    while (k < text.size() && text.at(k).isLetter() && text.at(k).unicode() < 128)
        ++k;
    if (k < text.size() && text.at(k) == QLatin1Char('-'))
        ++k;
    while (k < text.size() && text.at(k).isDigit())
        ++k;
    if (k < text.size() && text.at(k) == QLatin1Char(' '))
        ++k;
    return k - at;
}

// A link target as it stands in rich-text source, with its escapes decoded:
// "\'xx" (Windows-1252), "\uN" with its fallback, and the escaped
// backslash and braces. Other backslashes stay.
QString decodeRtfTarget(const QString &source)
{
    QString out;
    for (qsizetype i = 0; i < source.size(); ++i) {
        const QChar c = source.at(i);
        const QChar next = i + 1 < source.size() ? source.at(i + 1) : QChar();
        if (c != QLatin1Char('\\')) {
            out += c;
        } else if (next == QLatin1Char('\'') && i + 3 < source.size()) {
            // \'e4 becomes "ä". A byte without a character in this code page adds nothing, and
            // with invalid hex digits the backslash stays and the rest is read as plain text.
            bool ok = false;
            const int byte = source.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                if (const char16_t ch = richtext::windows1252Char(uchar(byte)))
                    out += QChar(ch);
                i += 3;
            } else {
                out += c;
            }
        } else if (next == QLatin1Char('u') && i + 2 < source.size() &&
                   (source.at(i + 2).isDigit() || source.at(i + 2) == QLatin1Char('-'))) {
            qsizetype k = i + 3;
            while (k < source.size() && source.at(k).isDigit())
                ++k;
            const int n = source.mid(i + 2, k - i - 2).toInt();
            // Rich text writes the code as a signed 16-bit number: -3913 stands for 65536 - 3913 =
            // 61623.
            const QChar decoded(char16_t(n < 0 ? n + 65536 : n));
            // The plan text markers never come out of a typed target.
            if (!PlanTextMarkers::HasMarkers(QString(decoded)))
                out += decoded;
            if (k < source.size() && source.at(k) == QLatin1Char(' '))
                ++k;
            // One fallback character, an escaped byte counting as one.
            if (source.mid(k, 2) == QLatin1String("\\'"))
                k += 4;
            else if (k < source.size() && source.at(k) != QLatin1Char('\\') && source.at(k) != QLatin1Char('}'))
                ++k;
            i = k - 1;
        } else if (next == QLatin1Char('\\') || next == QLatin1Char('{') || next == QLatin1Char('}')) {
            out += next;
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// Removes every markup from "[HYPERLINK " to the next "]"; one without "]"
// loses only its opening.
QString removeMarkups(QString text)
{
    // The search goes on from the same position because the text has moved up. Each round shortens
    // the text, so the loop ends.
    for (qsizetype at = text.indexOf(HyperlinkStart, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(HyperlinkStart, at, Qt::CaseInsensitive)) {
        const qsizetype close = text.indexOf(QLatin1Char(']'), at + HyperlinkStart.size());
        text.remove(at, close < 0 ? HyperlinkStart.size() : close - at + 1);
    }
    return text;
}

// "[" code "]" or "[" code "," kind "]": the code up to the first comma, not
// trimmed; the kind one letter ("T" without a comma).
struct StdTextReference {
    QString code;
    QString kind;
    static StdTextReference parse(const QString &inside)
    {
        const qsizetype comma = inside.indexOf(QLatin1Char(','));
        if (comma < 0)
            return {inside, QStringLiteral("T")};
        // Reads two characters after the comma, which allows one blank: "ABC, k" gives code "ABC"
        // and kind "K". Nothing after the comma gives an empty kind.
        return {inside.left(comma), inside.mid(comma + 1, 2).trimmed().left(1).toUpper()};
    }
};

}  // namespace

// Resolves bracketed references until none changes any more, then passes the text to GetHTMLLink.
// The caller's string is rewritten on the way, so the return value is the result to use: on an
// error it holds an error text or nothing, while the string keeps its half-resolved state.
QString StammDru::Textmaker(QString &text, const QString &seite, qint32 SatzID, qint32 StationId, QString &DateiName,
                            bool GetAsRTF)
{
    // The nesting count is a member, so the value found on entry is put back by finish on each
    // later way out. The return just below comes before the count is raised and has nothing to
    // restore.
    const int entry = m_textNesting;
    if (m_textNesting > NestingLimit) {
        showError(QStringLiteral("Verschachtelungstiefe bei Standardtext: \r\n\r\n") + text +
                  QStringLiteral("\r\n\r\nist zu groß"));
        return QString();
    }
    ++m_textNesting;
    // Done before the search, since "[LastPage]" is short enough to be taken for a reference.
    // Without a page text it stays and is treated as one.
    if (!seite.isEmpty())
        text.replace(QStringLiteral("[LastPage]"), seite);
    // The first switch wins: it resolves references of the kinds T, K and B. The second resolves
    // kind T and deletes the others, the third deletes them all. With none set the references stay
    // as typed.
    const bool all = AllesText->isChecked(), onlyText = nurText->isChecked(), remove = Entfernen->isChecked();
    auto finish = [&](const QString &result) {
        m_textNesting = entry;
        return result;
    };
    // Each replacement is one nesting step; references left as typed are
    // passed over again after it.
    for (;;) {
        qsizetype from = 0;
        bool changed = false;
        for (;;) {
            const qsizetype open = text.indexOf(QLatin1Char('['), from);
            if (open < 0)
                break;
            const qsizetype close = text.indexOf(QLatin1Char(']'), open + 1);
            if (close < 0) {
                // An opening bracket without a closing one ends the work. The error text is
                // returned for printing in place of the plan text, in plain form even if the
                // source was rich text.
                QString plain = VBTools::IsRTFText(text) ? Edit::RTFToText(text) : text;
                showError(QStringLiteral("Ungültige Referenz in Satz-Nr. ") + QString::number(SatzID).rightJustified(5, QLatin1Char('0')) +
                          QStringLiteral(" :\r\n\r\n") + plain);
                return finish(QStringLiteral("UNGÜLTIGE REFERENZ: ") + plain);
            }
            from = close + 1;
            // At most 13 characters may stand between the brackets; longer ones, such as a usual
            // hyperlink markup, are passed over and left for GetHTMLLink.
            if (close - open >= 15)
                continue;
            const StdTextReference reference = StdTextReference::parse(text.mid(open + 1, close - open - 1));
            const QString &code = reference.code;
            const QString &kind = reference.kind;
            if (all || (kind == QLatin1String("T") && onlyText)) {
                DBTOOLS::RecordsetPtr rs;
                // The code is a quoted value: an apostrophe in it is found like any other character.
                const QString sql = QStringLiteral("SELECT * FROM %1 WHERE STD_code = %2")
                                        .arg(DBTOOLS::GetTabName(19), DBTOOLS::SQLString(code.toUpper(), false, false, true));
                // A standard text that could not be read is no missing one:
                // told once, and the print under way is dropped.
                if (!DBTOOLS::OpenRS(rs, sql, db::dbOpenSnapshot, 0, true) || !rs) {
                    noteFailedLookup(false);
                    continue;
                }
                // A code that does not exist leaves the reference as typed, and the search goes on
                // behind it.
                if (rs->eof())
                    continue;
                QString replacement;
                if (kind == QLatin1String("K") || kind == QLatin1String("B")) {
                    replacement = GetTextPart(*rs, kind);
                } else if (kind == QLatin1String("T")) {
                    replacement = GetAsRTF ? unescapeApostrophes(rs->value(u"STD_RTFTEXT").toString())
                                           : rs->value(u"STD_TEXT").toString();
                } else {
                    // Reached when the code exists but its kind is not K, B or T. The reference
                    // stays in the text.
                    ui::MessageService::instance().show(
                        QStringLiteral("Die folgenden Referenzen im Standardtext mit CODE  ") + code +
                            QStringLiteral(" konnte nicht aufgelöst werden: \r\r") + text.mid(qMax<qsizetype>(0, open - 1), close - open + 2),
                        LanguageBas::ProgramTitle(), ui::NoSymbol);
                    continue;
                }
                // The search then starts again at the beginning, so references inside the inserted
                // standard text are resolved as well.
                text = text.left(open) + replacement + text.mid(close + 1);
                changed = true;
            } else if ((onlyText && kind != QLatin1String("T")) || remove) {
                text.remove(open, close - open + 1);
                changed = true;
            } else {
                continue;
            }
            break;
        }
        if (!changed)
            break;
        // Counts each replacement or removal in this text, not just true depth. Starting from 0,
        // the 101st one stops here with an empty result. Without it a standard text that refers to
        // itself would be inserted without end.
        if (m_textNesting > NestingLimit) {
            showError(QStringLiteral("Verschachtelungstiefe bei Standardtext: \r\n\r\n") + text +
                      QStringLiteral("\r\n\r\nist zu groß"));
            return finish(QString());
        }
        ++m_textNesting;
    }
    // Comes last so that hyperlink markups brought in by standard texts are handled too.
    return finish(GetHTMLLink(text, SatzID, StationId, DateiName));
}

// Kind K gives the trimmed code between "X" and a blank, so "H12" becomes "XH12 "; kind B gives
// the trimmed name. Other kinds give an empty text.
QString StammDru::GetTextPart(db::Recordset &DataDB, const QString &typ)
{
    if (typ == QLatin1String("K"))
        return unescapeApostrophes(QStringLiteral("X") + DataDB.value(u"STD_CODE").toString().trimmed() + QLatin1Char(' '));
    if (typ == QLatin1String("B"))
        return unescapeApostrophes(DataDB.value(u"STD_Bezeich").toString().trimmed());
    return QString();
}

// Turns "[HYPERLINK target,n]" and the n words behind it into a link marker. For "[HYPERLINK
// docs/a.pdf,2]Plan A ansehen" the words "Plan A" are linked. Markups that yield no link vanish
// and their words stay. Text and result are the same, as the caller's string is assigned on
// return.
QString StammDru::GetHTMLLink(QString &text, qint32 SatzID, qint32 StationId, QString &DateiName)
{
    // Pairs are joined first, so that one line break becomes one marker further down and not a
    // marker with a stray line feed.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    static const QRegularExpression oldPages(QStringLiteral("anwendungsplan/[sa]"), QRegularExpression::CaseInsensitiveOption);
    text.replace(oldPages, QStringLiteral("merkblaetter/m"));
    // Links and line-break markers are written in form mode 3 alone; in other modes the markups
    // are just removed.
    if (VBTools::GetGlobalValue(VBTools::GVFormModus).toLong() != 3)
        return text = removeMarkups(text);
    text.replace(QLatin1Char('\r'), PlanTextMarkers::LineBreak);
    if (!LinkChk->isChecked())
        return text = removeMarkups(text);
    const bool keepCase = VBTools::GetGlobalValue(VBTools::GVNoLCase).toBool();
    const bool rtf = VBTools::IsRTFText(text);
    qsizetype at = text.indexOf(HyperlinkStart, 0, Qt::CaseInsensitive);
    while (at >= 0) {
        const qsizetype close = text.indexOf(QLatin1Char(']'), at + HyperlinkStart.size());
        if (close < 0)
            break;  // the clean-up below drops the opening
        const QString inside = text.mid(at + HyperlinkStart.size(), close - at - HyperlinkStart.size());
        const qsizetype lastComma = inside.lastIndexOf(QLatin1Char(','));
        // The last comma separates the target from the word count. Without one there is no count,
        // so the markup goes and the search continues at the same place.
        if (lastComma < 0) {
            text.remove(at, close - at + 1);
            at = text.indexOf(HyperlinkStart, at, Qt::CaseInsensitive);
            continue;
        }
        QString target = rtf ? decodeRtfTarget(inside.left(lastComma)) : inside.left(lastComma);
        if (target.contains(QLatin1Char(','))) {
            // Padding and the closing bar keep numbers apart in the collected text: record 42 is
            // kept as "000042|" and is not found inside the entry for 142. Each record is thus
            // reported once until ClearReportedLinks.
            const QString id = QString::number(SatzID).rightJustified(6, QLatin1Char('0')) + QLatin1Char('|');
            if (!m_reportedLinks.contains(id)) {
                showError(QStringLiteral("Im Planungssatz %1 wurden ungültige Zeichen im Dateinamen für den Hyperlink gefunden.\r\n\r\n"
                                         "Häufig handelt es sich um ein Komma im Dateinamen des verlinkten Dokumentes.\r\n\r\n"
                                         "Bitte prüfen Sie den Dateinamen des verlinkten Dokumentes im Planungssatz %1.")
                              .arg(SatzID));
                m_reportedLinks += id;
            }
            break;  // the rest keeps its words without links
        }
        // A count that is missing, zero or not a number links one word.
        const int n = qMax(1, int(vb::Val(inside.mid(lastComma + 1))));
        static const QString planPrefix = QStringLiteral("Planungsatz:");
        if (target.startsWith(planPrefix, Qt::CaseInsensitive)) {
            const QString rest = target.mid(planPrefix.size()).trimmed();
            bool numeric = false;
            const qint64 planId = rest.toLongLong(&numeric);
            if (numeric && planId != 0) {
                const QString filter = QStringLiteral("PR_STATION = %1 AND PR_PLAN = %2").arg(StationId).arg(planId);
                // A line that could not be looked up is told (the site export
                // sees the refused count and publishes nothing); its link is
                // not written.
                const DBTOOLS::RowCount lines = DBTOOLS::CountRecords(210, vb::Variant(filter));
                if (lines.known() && lines.value() > 0) {
                    // DateiName is cut down to its file name for the caller as well, since it is
                    // passed by reference.
                    DateiName = VBTools::ExtractFileName(DateiName);
                    target = DateiName + QLatin1Char('#') + HtmlPlanSite::LineAnchor(qint32(planId));
                } else {
                    target.clear();
                }
            } else if (numeric) {
                target.clear();
            } else {
                target = rest;
            }
        }
        // The linked words: up to the n-th blank after the markup.
        const qsizetype wordsFrom = close + 1;
        qsizetype wordsEnd = wordsFrom;
        qsizetype restFrom = -1;
        for (int blanks = 0; wordsEnd < text.size(); ++wordsEnd) {
            // In rich text only visible blanks count: a control word's own
            // blank is part of it.
            if (rtf) {
                if (const qsizetype control = rtfControlLength(text, wordsEnd)) {
                    // One less than the length, because the loop adds one before the next
                    // character.
                    wordsEnd += control - 1;
                    continue;
                }
            }
            if (text[wordsEnd] == QLatin1Char(' ') && ++blanks == n) {
                // The blank that ends the words is skipped here; the link gets a new one behind it
                // below. If the text has fewer blanks, the words run to its end and no rest
                // remains.
                restFrom = wordsEnd + 1;
                break;
            }
        }
        const QString words = text.mid(wordsFrom, wordsEnd - wordsFrom);
        // Script schemes never become links; the words stay.
        if (target.isEmpty() || HTMLlink::CheckTarget(target) != 0) {
            text.remove(at, close - at + 1);
            at = text.indexOf(HyperlinkStart, at, Qt::CaseInsensitive);
            continue;
        }
        static const QRegularExpression shortPage(QStringLiteral("[psaPSA](\\d{4})\\.htm$"));
        const QRegularExpressionMatch page = shortPage.match(target);
        if (LongName->isChecked() && page.hasMatch()) {
            // Letter and digits are both replaced: "x/s0012.htm" takes the name of area 12 and
            // becomes "x/", that name and ".htm". With keepCase the name skips CleanName and just
            // loses characters not allowed in file names.
            QString name = HtmlPlanSite::CleanName(GetStationsBez(page.captured(1).toInt()));
            if (keepCase)
                name = VBTools::ReplaceInvalidFileChars(GetStationsBez(page.captured(1).toInt()), QString()).trimmed();
            target = target.left(page.capturedStart()) + name + QStringLiteral(".htm");
        }
        target.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // Pages and files of the site are lower case; outside addresses keep theirs.
        if (!keepCase && !hasScheme(target))
            target = target.toLower();
        const QString link = PlanTextMarkers::Link(target, words) + QLatin1Char(' ');
        const QString rest = restFrom < 0 ? QString() : text.mid(restFrom);
        text = text.left(at) + link + rest;
        // Goes on behind the finished link, so its own words are not searched again. A markup
        // caught inside them is removed by the final clean-up.
        at = text.indexOf(HyperlinkStart, at + link.size(), Qt::CaseInsensitive);
    }
    return text = removeMarkups(text);
}

// Changes the sizes in the given string and returns a copy of it. Rich text counts in half points,
// so a factor of 2 turns \fs20 into \fs24, from 10 to 12 points. Without Force it does nothing
// unless the Fontzoom box is ticked.
QString StammDru::Zoom(QString &text, qint32 Faktor, bool Force) const
{
    if (!Force && !Fontzoom->isChecked())
        return text;
    for (qsizetype at = text.indexOf(QLatin1String("\\fs")); at >= 0; at = text.indexOf(QLatin1String("\\fs"), at + 3)) {
        const qsizetype digits = at + 3;
        qsizetype end = digits;
        while (end < text.size() && text[end].isDigit())
            ++end;
        // Control words that merely begin alike, such as \fswiss, have no digit here and stay
        // untouched.
        if (end == digits)
            continue;
        int size = text.mid(digits, end - digits).toInt();
        if (size <= 0)
            continue;
        // The odd size 17 is brought to 16 before the factor is added, so it changes even with
        // factor 0.
        if (size == 17)
            size = 16;
        text.replace(digits, end - digits, QString::number(size + 2 * Faktor));
    }
    return text;
}

// With the setting at 1, trailing empty paragraphs are cut and blank source lines dropped; the
// bullet clean-up runs in either case.
QString StammDru::GetCleanRTF(const QString &text)
{
    QString out = text;
    if (int(vb::Val(VBTools::GetGlobalValue(VBTools::GVLeerZeilenWeg).toString())) == 1) {
        QStringList lines = out.split(QStringLiteral("\r\n"));
        // Works from the end: lines "abc", "\par ", "\par }" become "abc" and "}". The loop stops
        // at the first line with other content, so empty paragraphs within the text stay.
        if (!lines.isEmpty() && lines.last() == QLatin1String("\\par }")) {
            lines.last() = QStringLiteral("}");
            for (qsizetype i = lines.size() - 2; i >= 0 && lines[i] == QLatin1String("\\par "); --i)
                lines[i].clear();
        }
        out.clear();
        for (const QString &line : lines)
            if (!line.isEmpty())
                out += line + QStringLiteral("\r\n");
    }
    return Edit::CleanRTFBullets(out);
}

// Runs the steps in an order they depend on: references are resolved in rich text, apostrophes
// restored, plain text converted, and then sizes changed, since a plain text has no size controls
// before its conversion. It works on a copy, so the stored text is not altered.
QString StammDru::PreparedRTF(const QString &stored, const QString &seite, qint32 SatzID, qint32 zoomFaktor, bool zoom,
                              bool clean)
{
    QString text = stored;
    QString page;
    text = unescapeApostrophes(Textmaker(text, seite, SatzID, 0, page, true));
    text = Edit::TextToRTF(text);
    if (zoom)
        Zoom(text, zoomFaktor, false);
    return clean ? GetCleanRTF(text) : text;
}
