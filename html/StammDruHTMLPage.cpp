// The parts of a page that come from the layout template: head line, head
// table, start of the plan table, end table and closing table; and how user
// texts, links and marked plan texts enter a page.

#include "html/StammDruHTML.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include "framework/HtmlPlanSite.h"
#include "framework/MeravoBAS.h"
#include "framework/PlanTextMarkers.h"
#include "html/StammDruHTMLText.h"
#include "platform/vb/Dates.h"
#include "platform/vb/Format.h"
#include "platform/win/Environment.h"
#include "util/ShellServices.h"
#include "util/VBToolsDates.h"
#include "util/VBToolsGlobals.h"
#include "util/VBToolsText.h"

namespace StammDruHTML {

namespace {

const QString FooterFont = QStringLiteral("<font face='Verdana, Arial, Helvetica, sans-serif' size='1'>");

// Colour number to the HTML colour text; system colours (negative) keep
// their low three bytes.
QString colourText(qint32 colour)
{
    return makeRGB(QString::number(quint32(colour) & 0xFFFFFFu, 16).toUpper());
}

// A picture name of a template as a plain file name.
QString plainName(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return n.section(QLatin1Char('/'), -1).trimmed();
}

}  // namespace

QString PageText(const QString &text)
{
    return makeHTMLText(VBTools::EscapeHtml(text));
}

QString SiteLink(const QString &path)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(path, "/"));
}

bool SafeLinkTarget(const QString &target)
{
    QString t;
    for (const QChar c : target)
        if (c.unicode() > 32)
            t += c;
    const int colon = t.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return true;
    const QString scheme = t.left(colon).toLower();
    return scheme != QLatin1String("javascript") && scheme != QLatin1String("vbscript") &&
           scheme != QLatin1String("data");
}

QString ScriptString(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u == '\\' || u == '\'' || u == '"' || u == '<' || u == '>' || u == '&' || u < 32 || u == 0x2028 ||
            u == 0x2029)
            out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QString MarkedTextToHtml(const QString &marked, bool isHtml)
{
    QString out;
    // Text between markers goes out in runs, not character by character.
    int runStart = 0;
    int i = 0;
    auto flush = [&] {
        if (i > runStart) {
            const QString plain = marked.mid(runStart, i - runStart);
            out += isHtml ? plain : VBTools::EscapeHtml(plain);
        }
    };
    auto until = [&](int &at, QChar stop) {
        const int end = int(marked.indexOf(stop, at));
        const QString part = end < 0 ? marked.mid(at) : marked.mid(at, end - at);
        at = end < 0 ? int(marked.size()) : end + 1;
        return part;
    };
    // Inside rich text the target is HTML already: its tags go and its
    // entities are read back, to be escaped once for the attribute.
    auto targetText = [&](QString target) {
        if (!isHtml)
            return target;
        target.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
        return target.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
            .replace(QStringLiteral("&#39;"), QStringLiteral("'"))
            .replace(QStringLiteral("&apos;"), QStringLiteral("'"))
            .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    };
    bool linkOpen = false;
    while (i < marked.size()) {
        const QChar c = marked[i];
        if (c == PlanTextMarkers::LineBreak) {
            flush();
            out += QStringLiteral("<BR>");
            ++i;
        } else if (c == PlanTextMarkers::LinkOpen) {
            flush();
            ++i;
            const QString target = targetText(until(i, PlanTextMarkers::LinkText)).trimmed();
            linkOpen = SafeLinkTarget(target);
            if (linkOpen)
                out += QStringLiteral("<A HREF=\"") + VBTools::EscapeHtml(target) + QStringLiteral("\">");
        } else if (c == PlanTextMarkers::LinkClose) {
            flush();
            if (linkOpen)
                out += QStringLiteral("</A>");
            linkOpen = false;
            ++i;
        } else if (c == PlanTextMarkers::AnchorOpen) {
            flush();
            ++i;
            const QString name = targetText(until(i, PlanTextMarkers::AnchorClose));
            out += QStringLiteral("<A NAME=\"") + VBTools::EscapeHtml(name) + QStringLiteral("\"></A>");
        } else if (c == PlanTextMarkers::LinkText || c == PlanTextMarkers::AnchorClose) {
            flush();
            ++i;
        } else {
            ++i;
            continue;
        }
        runStart = i;
    }
    flush();
    if (linkOpen)
        out += QStringLiteral("</A>");
    return out;
}

void HtmlSiteExport::copyPicture(const QString &picture)
{
    const QString name = plainName(picture);
    if (name.isEmpty())
        return;
    const QString symbols = folder(9);
    QString source = symbols + name;
    if (!QFileInfo(source).isFile()) {
        // Pictures are found without regard to case.
        const QStringList all = QDir(symbols).entryList(QDir::Files);
        source.clear();
        for (const QString &f : all)
            if (f.compare(name, Qt::CaseInsensitive) == 0)
                source = symbols + f;
        if (source.isEmpty())
            return;
    }
    copyIntoSite(source, HtmlPlanSite::ImageFolder);
}

// The link to a copied picture from a page of a kind folder ("../images/")
// or of the site root ("images/").
static QString pictureSource(const QString &prefix, const QString &picture)
{
    return VBTools::EscapeHtml(prefix + SiteLink(plainName(picture).toLower()));
}

QString HtmlSiteExport::fontTag(const HtmlCellLayout &cell) const
{
    return QStringLiteral("<FONT FACE = '") + VBTools::EscapeHtml(cell.fontName) + QStringLiteral("' COLOR=#") +
           colourText(cell.foreColour) + QStringLiteral(" SIZE=") + QString::number(cell.htmlSize()) +
           QStringLiteral(" >");
}

QString HtmlSiteExport::cellStyleOpen(const HtmlCellLayout &cell) const
{
    QString s;
    if (cell.italic)
        s += QStringLiteral("<I>");
    if (cell.bold)
        s += QStringLiteral("<B>");
    if (cell.strikeThrough)
        s += QStringLiteral("<S>");
    if (cell.underline)
        s += QStringLiteral("<U>");
    return s;
}

QString HtmlSiteExport::cellStyleClose(const HtmlCellLayout &cell) const
{
    QString s;
    if (cell.underline)
        s += QStringLiteral("</U>");
    if (cell.strikeThrough)
        s += QStringLiteral("</S>");
    if (cell.bold)
        s += QStringLiteral("</B>");
    if (cell.italic)
        s += QStringLiteral("</I>");
    return s;
}

void HtmlSiteExport::SetHTMLHead(PageFile &file)
{
    // The same on every page of a kind: made (and its picture copied) once.
    if (m_pageParts.head.isEmpty()) {
        QString &head = m_pageParts.head;
        head = QStringLiteral("<HTML><HEAD><meta charset=\"utf-8\"><TITLE> Meravo:  ") + VBTools::EscapeHtml(m_kindName) +
               QStringLiteral(" </TITLE></HEAD>\r\n");
        const QString prefix = option(QStringLiteral("NoSW")) ? QStringLiteral("images/") : QStringLiteral("../images/");
        if (!m_layout.picture.isEmpty()) {
            head += QStringLiteral("<BODY BACKGROUND=\"") + pictureSource(prefix, m_layout.picture) + QStringLiteral("\">");
            copyPicture(m_layout.picture);
        } else if (m_layout.backColour == -1) {
            head += QStringLiteral("<BODY BGCOLOR=#f0f0f0>");
        } else {
            head += QStringLiteral("<BODY BGCOLOR=#") + colourText(m_layout.backColour) + QStringLiteral("> ");
        }
    }
    file.writeLine(m_pageParts.head);
}

void HtmlSiteExport::LoadHTML(const QString &templateFile)
{
    ReadHtmlLayoutTemplate(folder(10) + plainName(templateFile), m_layout, HtmlTemplateReader::Export,
                           MeravoBAS::GetKlinikAnschrift());
    m_pageParts = PageParts();
}

void HtmlSiteExport::SetHTMLBody1(PageFile &file)
{
    m_tableOpen = false;  // the head table closes on its line
    // The same on every page of a kind: made once.
    if (m_pageParts.headTable.isEmpty())
        m_pageParts.headTable = headTable();
    file.writeLine(m_pageParts.headTable);
}

QString HtmlSiteExport::headTable()
{
    const QString prefix = option(QStringLiteral("NoSW")) ? QStringLiteral("images/") : QStringLiteral("../images/");
    QString b = QStringLiteral("<TABLE BORDER=0 WIDTH = 99%><TR>");
    for (int i = 0; i < HtmlLayoutTemplate::HeadCells; ++i) {
        const HtmlCellLayout &cell = m_layout.heads[size_t(i)];
        const QString align = GetAlign(cell.alignment);
        b += QStringLiteral("<TD WIDTH=") + (i == 1 ? QStringLiteral(" 60") : QStringLiteral(" 20")) +
             QStringLiteral("% BGCOLOR=#") + colourText(cell.backColour) + QStringLiteral(" ALIGN=") + align +
             QStringLiteral("> ");
        if (!cell.picture.isEmpty()) {
            b += QStringLiteral("<IMG SRC=\"") + pictureSource(prefix, cell.picture) + QStringLiteral("\" Align=") +
                 align + QStringLiteral(" HSPACE = 10> <BR> ");
            copyPicture(cell.picture);
        }
        b += cellStyleOpen(cell) + fontTag(cell);
        if (i == 0)
            b += PageText(MeravoBAS::GetKlinikAnschrift());
        else
            b += cell.text.isEmpty() ? QStringLiteral("<BR>") : PageText(InitHTMLVar(cell.text));
        b += QStringLiteral("</FONT>") + cellStyleClose(cell) + QStringLiteral("</TD>\r\n");
    }
    return b + QStringLiteral("</TR></TABLE>");
}

void HtmlSiteExport::SetHTMLBody2(PageFile &file)
{
    m_tableOpen = true;
    if (m_pageParts.rowsTableHead.isEmpty())
        m_pageParts.rowsTableHead = rowsTableHead();
    file.writeLine(m_pageParts.rowsTableHead);
}

QString HtmlSiteExport::rowsTableHead()
{
    QString b = QStringLiteral("<TABLE BORDER=1 WIDTH = 99%><TR>");
    // Forty equal spacer columns, so that a column span counts fortieths; a
    // decimal point (a comma is no length), and no border of their own.
    for (int i = 0; i < 40; ++i)
        b += QStringLiteral("<TD width=\"2.5%\" style=\"border:0;padding:0\"></TD>");
    b += QStringLiteral("</TR>");
    const int lineType = m_layout.hasCells(10) ? 10 : 1;
    const QList<HtmlCellLayout> &cells = m_layout.cells(lineType);
    const QString prefix = option(QStringLiteral("NoSW")) ? QStringLiteral("images/") : QStringLiteral("../images/");
    if (!cells.isEmpty()) {
        b += QStringLiteral("<TR>");
        for (const HtmlCellLayout &cell : cells) {
            const QString align = GetAlign(cell.alignment);
            b += QStringLiteral("<TD COLSPAN=") + QString::number(cell.columnSpan) + QStringLiteral(" BGCOLOR=#") +
                 colourText(cell.backColour) + QStringLiteral(" ALIGN=") + align + QStringLiteral(" > ");
            if (!cell.picture.isEmpty()) {
                b += QStringLiteral("<IMG SRC=\"") + pictureSource(prefix, cell.picture) + QStringLiteral("\" Align=") +
                     align + QStringLiteral(" HSPACE = 10 > <BR> ");
                copyPicture(cell.picture);
            }
            b += QStringLiteral("<B>") + fontTag(cell) +
                 (cell.text.isEmpty() ? QStringLiteral("<BR>") : PageText(cell.text)) +
                 QStringLiteral("</FONT></B></TD>\r\n");
        }
        b += QStringLiteral("</TR>");
    }
    return b;
}

void HtmlSiteExport::SetHTMLBody4(PageFile &file)
{
    // The same on every page of a kind: made once.
    if (m_pageParts.endTable.isEmpty())
        m_pageParts.endTable = endTable();
    file.writeLine(m_pageParts.endTable);
}

QString HtmlSiteExport::endTable()
{
    const HtmlCellLayout &cell = m_layout.end;
    const QString align = GetAlign(cell.alignment);
    const QString prefix = option(QStringLiteral("NoSW")) ? QStringLiteral("images/") : QStringLiteral("../images/");
    QString b = QStringLiteral("<BR><TABLE BORDER=1 WIDTH = 99%><TR><TD BGCOLOR=#") + colourText(cell.backColour) +
                QStringLiteral(" ALIGN=") + align + QStringLiteral(">");
    if (!cell.picture.isEmpty()) {
        b += QStringLiteral("<IMG SRC=\"") + pictureSource(prefix, cell.picture) + QStringLiteral("\" Align=") + align +
             QStringLiteral(" HSPACE = 10 > <BR> ");
        copyPicture(cell.picture);
    }
    b += cellStyleOpen(cell) + fontTag(cell) +
         (cell.text.isEmpty() ? QStringLiteral("<BR>") : PageText(InitHTMLVar(cell.text))) + QStringLiteral("</FONT>") +
         cellStyleClose(cell) + QStringLiteral("</TD></TR></TABLE>");
    return b;
}

void HtmlSiteExport::SetHTMLFooter(PageFile &file)
{
    // The same on every page of a kind: made once.
    if (m_pageParts.footer.isEmpty())
        m_pageParts.footer = footer();
    file.writeLine(m_pageParts.footer);
}

QString HtmlSiteExport::footer()
{
    // The clock is read once per kind: it reads the time zone each time.
    const QString printDate = win::Clock::instance().now().date().toString(QStringLiteral("dd.MM.yyyy"));
    QStringList lines = {
        QStringLiteral("<BR>"),
        QStringLiteral("<table width='99%' border='1' cellspacing='0'>"),
        QStringLiteral("<tr>"),
        QStringLiteral("<td width='17%'>") + FooterFont + QStringLiteral("gedruckt am:</font></td>"),
        QStringLiteral("<td width='83%'>") + FooterFont + printDate + QStringLiteral("</font></td>"),
        QStringLiteral("</tr>"),
    };
    const bool perGroup = option(QStringLiteral("GruppenSW")) && option(QStringLiteral("GruppeNewDatei"));
    if (!perGroup) {
        QString word;
        if (!m_areasRestricted && !m_groupsRestricted) {
            word = QStringLiteral("---");
        } else {
            const bool perArea = option(QStringLiteral("StationSW")) && option(QStringLiteral("StationNewDatei"));
            if (!perArea && m_areasRestricted)
                word = QStringLiteral("Stationen");
            else if (perArea && m_groupsRestricted)
                word = QStringLiteral("Objektgruppen");
            if (word.isEmpty())
                word = QStringLiteral("---");
        }
        lines << QStringLiteral("<tr>")
              << QStringLiteral("<td width='17%'>") + FooterFont + QStringLiteral("Eingeschr&auml;nkt wurden: </font></td>")
              << QStringLiteral("<td width='83%'>") + FooterFont + word + QStringLiteral("</font></td>")
              << QStringLiteral("</tr>");
    }
    lines << QStringLiteral("<tr>") << QStringLiteral("</tr>") << QStringLiteral("</table>")
          << QStringLiteral("</BODY></HTML>");
    // One line of the page: its lines joined as the page ends each.
    return lines.join(QStringLiteral("\r\n"));
}

void HtmlSiteExport::closeTable(PageFile &file)
{
    if (m_tableOpen)
        file.writeLine(QStringLiteral("</TABLE>"));
    m_tableOpen = false;
}

void HtmlSiteExport::UserBreak(PageFile &file, PageFile *index)
{
    Q_UNUSED(index);
    closeTable(file);
    file.writeLine(QStringLiteral("<TABLE BORDER=1 WIDTH = 99%><TR><TD BGCOLOR=#FFFFFF><B> <FONT SIZE = 5> <CENTER>"
                                  "Planungsdruck wurde vom Benutzer abgebrochen !</CENTER></FONT></B></TD></TR></TABLE>"));
}

QString HtmlSiteExport::InitHTMLVar(const QString &text) const
{
    // The values are the same on every page of a kind: worked out once.
    if (m_htmlVars.isEmpty())
        m_htmlVars = htmlVarValues();
    QString out = text;
    for (const auto &[token, value] : std::as_const(m_htmlVars))
        out.replace(token, value);
    return out;
}

QList<QPair<QString, QString>> HtmlSiteExport::htmlVarValues() const
{
    const util::ShellServices &shell = util::ShellServices::instance();
    const QDateTime now = win::Clock::instance().now();
    const double today = vb::fromQDate(now.date());
    const QList<QPair<QString, QString>> tokens = {
        {QStringLiteral("MandantName1"), shell.clinicField(QStringLiteral("BEZEICH"))},
        {QStringLiteral("MandantName2"), shell.clinicField(QStringLiteral("NAME2"))},
        {QStringLiteral("MandantStraße"), shell.clinicField(QStringLiteral("STRASSE"))},
        {QStringLiteral("MandantOrt"),
         shell.clinicField(QStringLiteral("PLZ")).trimmed() + QLatin1Char(' ') + shell.clinicField(QStringLiteral("ORT"))},
        {QStringLiteral("MandantTelefon"), shell.clinicField(QStringLiteral("TEL"))},
        {QStringLiteral("MandantFax"), shell.clinicField(QStringLiteral("FAX"))},
        {QStringLiteral("MandantHFK"), shell.clinicField(QStringLiteral("HFK"))},
        {QStringLiteral("MandantHygienebeauftragter"), shell.clinicField(QStringLiteral("HYGBEAUFTR"))},
        {QStringLiteral("MandantAerztlicheLeitung"), shell.clinicField(QStringLiteral("ARZTLEIT"))},
        {QStringLiteral("MandantLeitenderOberArzt"), shell.clinicField(QStringLiteral("LEITOARZT"))},
        {QStringLiteral("Datum1"), vb::Format(vb::Variant::date(today), QStringLiteral("MMMM YYYY"))},
        {QStringLiteral("Datum2"), vb::Format(vb::Variant::date(today), VBTools::DateFormat())},
        {QStringLiteral("Zeit"), now.time().toString(QStringLiteral("hh:mm"))},
        {QStringLiteral("Formular"), QStringLiteral("HTML Drucklayout - Meravo: ") + m_templateName.toUpper()},
        {QStringLiteral("Planart"), m_kindName},
    };
    return tokens;
}

}  // namespace StammDruHTML
