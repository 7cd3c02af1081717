// The plan rows of a page: one table row per plan line, laid out with the
// cells of its line type; section headings; the frequency row of
// skin-protection pages; standard texts inside rich texts.

#include "html/StammDruHTML.h"

#include <QDir>
#include <QHash>
#include <QFileInfo>

#include "data/DBTOOLS.h"
#include "data/SQLDefinition.h"
#include "framework/EditConversions.h"
#include "framework/HtmlPlanSite.h"
#include "framework/MeravoBAS.h"
#include "framework/PlanPrinter.h"
#include "framework/PlanTextMarkers.h"
#include "html/RTF2HTML.h"
#include "html/StammDruHTMLText.h"
#include "platform/richtext/RichTextBox.h"
#include "platform/ui/MessageService.h"
#include "util/LanguageBas.h"
#include "util/VBToolsGlobals.h"
#include "util/VBToolsText.h"

namespace StammDruHTML {

namespace {

const qint16 GroupTable = 10, FrequencyTable = 14, AreaTable = 15, StdTextTable = 19, SymbolTable = 200,
             ObjectTable = 201, PlanTable = 203, RelationTable = 210;

// Field names are UTF-16 literals: every row reads a dozen of them.
QString text(db::Recordset &row, QStringView field)
{
    return row.value(field).toString();
}

qint32 number(db::Recordset &row, QStringView field)
{
    return row.value(field).toLong();
}

// The folder of the leaflet pages and of the documents objects link to.
QString leafletFolder()
{
    return HtmlPlanSite::KindFolder(QString::fromUtf8(PlanKinds[3].name));
}

// "~" as line breaks after one leading "~" is dropped.
QString tildeLines(framework::PlanPrinter &printer, const QString &list)
{
    return printer.ElimDelim(list).replace(QLatin1Char('~'), QLatin1Char('\r'));
}

// Whether a text may name a standard text: it holds a "[", written plainly or
// as a rich-text escape ("\\'5b" in any case, or "\\u91"). One pass: every
// plan text of a site goes through here.
bool mayHoldReference(const QString &text)
{
    const QChar *p = text.constData();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c == u'[')
            return true;
        if (c != u'\\' || i + 3 >= n)
            continue;
        const char16_t a = p[i + 1].unicode(), b = p[i + 2].unicode(), d = p[i + 3].unicode();
        if ((a == u'\'' && b == u'5' && (d == u'b' || d == u'B')) || (a == u'u' && b == u'9' && d == u'1'))
            return true;
    }
    return false;
}

// A file of the folder, found without regard to case; "" when missing.
QString findFile(const QString &folder, const QString &name)
{
    if (name.isEmpty())
        return QString();
    if (QFileInfo(folder + name).isFile())
        return folder + name;
    for (const QString &f : QDir(folder).entryList(QDir::Files))
        if (f.compare(name, Qt::CaseInsensitive) == 0)
            return folder + f;
    return QString();
}

}  // namespace

HtmlSiteExport::PlanRow::PlanRow(db::Recordset &rows)
    : rs(rows), station(rows.fieldIndex(u"PR_STATION")), lineType(rows.fieldIndex(u"PLA_Zeilentyp")),
      areaName(rows.fieldIndex(u"BA_Bezeich")), groupName(rows.fieldIndex(u"GRP_Bezeich")),
      areaId(rows.fieldIndex(u"BA_Recid")), groupId(rows.fieldIndex(u"GRP_RECID")),
      symbol(rows.fieldIndex(u"CHE_SYMBOL")), link(rows.fieldIndex(u"CHE_LINK")),
      objectName(rows.fieldIndex(u"CHE_BEZEICH")), objects(rows.fieldIndex(u"PLA_OBJEKTEXT")),
      planId(rows.fieldIndex(u"PLA_RECID")), frequency(rows.fieldIndex(u"PLA_HAEUFIGKEIT")),
      lineStaff(rows.fieldIndex(u"PLA_PERSONAL")), areaStaff(rows.fieldIndex(u"BA_PERSONAL")),
      areaStaff2(rows.fieldIndex(u"BA_PERSONAL2")), disinfection(rows.fieldIndex(u"PLA_DESINFEKTION")),
      why(rows.fieldIndex(u"PLA_WARUM")), how(rows.fieldIndex(u"PLA_WIE")), rtfWhy(rows.fieldIndex(u"PLA_RTFWARUM")),
      rtfHow(rows.fieldIndex(u"PLA_RTFWIE")),
      handDes{rows.fieldIndex(u"PLA_HANDDES0"), rows.fieldIndex(u"PLA_HANDDES1"), rows.fieldIndex(u"PLA_HANDDES2")},
      areaFrequencies{rows.fieldIndex(u"BA_HAEUFIGKEIT0"), rows.fieldIndex(u"BA_HAEUFIGKEIT1"),
                      rows.fieldIndex(u"BA_HAEUFIGKEIT2"), rows.fieldIndex(u"BA_HAEUFIGKEIT3")}
{
}

QString HtmlSiteExport::PlanRow::text(int field) const
{
    return rs.value(field).toString();
}

qint32 HtmlSiteExport::PlanRow::number(int field) const
{
    return rs.value(field).toLong();
}

void HtmlSiteExport::SetHTMLBody3(PageFile &file, const QString &areas, const QString &groups,
                                  const QString &pictureFolder, const QString &pageBase, PageFile *index,
                                  const QString &pageFileName)
{
    m_rowsWritten = false;
    framework::PlanPrinter &printer = framework::PlanPrinter::instance();

    DBTOOLS::RecordsetPtr own;
    std::optional<PlanRow> ownRow;
    const PlanRow *row = nullptr;
    qint32 onlyArea = 0;
    // A page of one area reads its rows from the kind's one query while the
    // areas come in that query's order; otherwise from a query of its own.
    const QStringList tokens = areas.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    if (m_areaRows && !m_areaRows->eof() && tokens.size() == 1 &&
        m_areaRow->number(m_areaRow->station) == tokens.first().trimmed().toInt()) {
        row = &*m_areaRow;
        onlyArea = tokens.first().trimmed().toInt();
    } else {
        SQLDefinition q;
        // Rows that could not be read are no page without rows.
        if (!DBTOOLS::OpenRS(own, planRowsStatement(q, areas, groups, false), db::dbOpenSnapshot, q.SQLRecordMode(),
                             true)) {
            reportReadFailure();
            return;
        }
        if (own->eof())
            return;
        row = &ownRow.emplace(*own);
    }
    db::Recordset *const rs = &row->rs;
    const auto inScope = [&] { return !rs->eof() && (onlyArea == 0 || row->number(row->station) == onlyArea); };

    m_rowsWritten = true;
    const bool station = option(QStringLiteral("StationSW"));
    const bool group = option(QStringLiteral("GruppenSW"));
    QString areaName = printer.ElimZZ(row->text(row->areaName));
    QString groupName = row->text(row->groupName);
    auto heading = [&] {
        SetNewStationGruppe(file, areaName, groupName, row->number(row->areaId), row->number(row->groupId));
        SetHTMLFrequencies(file, {row->text(row->areaFrequencies[0]), row->text(row->areaFrequencies[1]),
                                  row->text(row->areaFrequencies[2]), row->text(row->areaFrequencies[3])});
    };
    if (station || group) {
        heading();
    } else {
        file.writeLine(QStringLiteral("<BR><BR>"));
        SetHTMLBody2(file);
    }
    Q_UNUSED(pictureFolder);
    const QString symbolPrefix = option(QStringLiteral("NoSW")) ? QStringLiteral("images/") : QStringLiteral("../images/");
    int fixedLineType = 0;
    if (option(QStringLiteral("NoZTCHK"))) {
        for (int t = 1; t <= HtmlLayoutTemplate::LineTypes && !fixedLineType; ++t)
            if (m_layout.hasCells(t))
                fixedLineType = t;
        if (!fixedLineType) {
            // No line type has cells: there is nothing to lay rows out with.
            closeTable(file);
            return;
        }
    }
    const bool breakAtAreas = (station && !option(QStringLiteral("StationNewDatei"))) ||
                              (group && !option(QStringLiteral("GruppeNewDatei")));
    const bool breakAtGroups = group && !option(QStringLiteral("GruppeNewDatei"));
    QHash<int, QStringList> &cellFrames = m_pageParts.cellFrames;
    QString line;  // one buffer for the rows of the page
    for (; inScope(); rs->moveNext()) {
        const int lineType = fixedLineType ? fixedLineType : printer.getnummer(row->number(row->lineType));
        // Line types without cells, and any above 11, are not published.
        if (!m_layout.hasCells(lineType))
            continue;
        bool due = false;
        const QString rowArea = printer.ElimZZ(row->text(row->areaName));
        if (rowArea != areaName) {
            areaName = rowArea;
            due = breakAtAreas;
        }
        if (QString rowGroup = row->text(row->groupName); rowGroup != groupName) {
            groupName = std::move(rowGroup);
            due = due || breakAtGroups;
        }
        if (due)
            heading();
        updateStationindex(areaName, groupName, pageBase, index);
        if (!ExportProgress::instance().step(++m_rowCounter)) {
            m_goOn = false;
            UserBreak(file, index);
            return;
        }
        const QList<HtmlCellLayout> &cells = m_layout.cells(lineType);
        QStringList &frame = cellFrames[lineType];
        if (frame.isEmpty()) {
            // The tags around each cell's content are the same in every row.
            for (const HtmlCellLayout &cell : cells)
                frame << QStringLiteral("           <TD VALIGN=top bgcolor=#") +
                             makeRGB(QString::number(quint32(cell.backColour) & 0xFFFFFFu, 16).toUpper()) +
                             QStringLiteral(" ALIGN=") + GetAlign(cell.alignment) + QStringLiteral(" colspan=") +
                             QString::number(cell.columnSpan) + QStringLiteral("> ") + cellStyleOpen(cell) +
                             fontTag(cell)
                      << QStringLiteral("</FONT>") + cellStyleClose(cell) + QStringLiteral("</TD>");
        }
        line.clear();
        line += QLatin1String("<TR>");
        for (qsizetype c = 0; c < cells.size(); ++c) {
            const QString content = cellText(cells[c], *row, symbolPrefix, pageFileName);
            line += frame[2 * c];
            line += content.isEmpty() ? QStringLiteral("<BR>") : content;
            line += frame[2 * c + 1];
        }
        line += QLatin1String("</TR>");
        file.writeLine(line);
    }
    // Rows that could not all be read make no finished page.
    if (rs->walkFailed())
        reportReadFailure();
    closeTable(file);
}

QString HtmlSiteExport::planRowsStatement(SQLDefinition &q, const QString &areas, const QString &groups,
                                          bool areaRuns) const
{
    q.SQLRecordMode(DBTOOLS::PassThroughMode());
    q.SQLSelect(QStringLiteral("CHE_LINK, GRP_BEZEICH, GRP_RECID, PLA_RTFWARUM, PLA_RTFWIE,PLA_HANDDES0,PLA_HANDDES1,"
                               "PLA_HANDDES2, PR_GRUPPE, PLA_Zeilentyp, PR_STATION, PLA_RECID, PLA_WARUM, PLA_WIE, "
                               "PLA_OBJEKTEXT, PLA_HAEUFIGKEIT, PLA_DESINFEKTION, PLA_PERSONAL, CHE_BEZEICH,CHE_SYMBOL, "
                               "BA_Bezeich, BA_Personal, BA_HAEUFIGKEIT0, BA_HAEUFIGKEIT1, BA_RECID, BA_HAEUFIGKEIT2, "
                               "BA_HAEUFIGKEIT3, BA_PERSONAL2"));
    PlanRowTables(q, areas, groups);
    if (VBTools::GetGlobalValue(VBTools::GVFormModus).toLong() == 5)
        q.SQLWhere(QStringLiteral("PLA_ABlauf = 2"));
    else if (m_exportKind == 224)
        q.SQLWhere(QStringLiteral("PLA_HYGGUELTIGKEIT = 1"));
    else if (m_exportKind == 225)
        q.SQLWhere(QStringLiteral("PLA_DESGUELTIGKEIT = 1"));
    else if (m_exportKind == 227)
        q.SQLWhere(QStringLiteral("PLA_AUSGUELTIGKEIT = 1"));
    q.SQLOrder(QStringLiteral("BA_BEZEICH"));
    // Rows of areas of the same designation must not interleave.
    if (areaRuns)
        q.SQLOrder(QStringLiteral("BA_RECID"));
    q.SQLOrder(QStringLiteral("GRP_Position"));
    q.SQLOrder(QStringLiteral("PR_POSITION"));
    return q.SQL();
}

QString HtmlSiteExport::cellText(const HtmlCellLayout &cell, const PlanRow &row, const QString &symbolPrefix,
                                 const QString &pageFileName)
{
    framework::PlanPrinter &printer = framework::PlanPrinter::instance();
    const int kind = cell.columnKind;
    QString symbolPart;
    if (kind == 0 || kind == 10 || kind == 6 || kind == 12) {
        const qint32 symbol = row.number(row.symbol);
        if (symbol != 0) {
            // A code that could not be read ends the export, never a page
            // without its symbol.
            const DBTOOLS::FieldRead code = DBTOOLS::ReadCode(SymbolTable, symbol, vb::Variant(QString()), true);
            if (code.refused())
                reportReadFailure();
            const QString name = code.refused() ? QString() : MeravoBAS::GetSymbolName(code.value().toString());
            const QString source = name.isEmpty() ? QString() : findFile(folder(17), name);
            if (!source.isEmpty()) {
                symbolPart = QStringLiteral("<IMG SRC=\"") +
                             VBTools::EscapeHtml(symbolPrefix + SiteLink(name.toLower())) + QStringLiteral("\"> <BR> ");
                copyIntoSite(source, HtmlPlanSite::ImageFolder);
            }
        }
    }
    switch (kind) {
    case 0:
    case 10:
    case 5:
    case 11:
        return objectText(row, symbolPart);
    case 6:
    case 12:
        return symbolPart;
    case 1:
        return PageText(tildeLines(printer, printer.GetMultiListWannText(
                                                FrequencyTable, row.text(row.frequency), QStringLiteral("BEZEICH"))));
    case 4: {
        QString staff1 = row.text(row.areaStaff), staff2 = row.text(row.areaStaff2);
        return PageText(tildeLines(printer, printer.GetMultiPersonalListText(row.text(row.lineStaff), staff1, staff2, 0)));
    }
    case 3:
    case 16:
    case 8:
    case 9:
    case 13:
    case 14:
    case 15: {
        const int field = kind >= 13 && kind <= 15 ? row.handDes[kind - 13] : row.disinfection;
        const int form = kind == 8 ? 1 : kind == 9 ? 2 : 3;
        const QString list = printer.GetMultiDESListText(m_dialog, row.text(field), form, true);
        return makeHTMLText(MarkedTextToHtml(siteLinks(QString(list).replace(QLatin1Char('~'), QLatin1Char('\r'))), false));
    }
    case 2:
    case 18:
        return planText(row, true, pageFileName);
    case 7:
    case 17:
        return planText(row, false, pageFileName);
    default:
        return QString();
    }
}

QString HtmlSiteExport::objectText(const PlanRow &row, const QString &symbolPart)
{
    framework::PlanPrinter &printer = framework::PlanPrinter::instance();
    QString linkOpen, linkClose;
    const QString link = row.text(row.link).trimmed();
    if (option(QStringLiteral("LinkChk")) && !link.isEmpty() && !option(QStringLiteral("NoSW"))) {
        linkClose = QStringLiteral("</A>");
        if (!link.startsWith(QLatin1String("ABLAU"), Qt::CaseInsensitive)) {
            // A document of the leaflet folder, named as typed; linked only
            // when the site holds it.
            const QString folder = QDir::cleanPath(siteRoot() + leafletFolder()) + QLatin1Char('/');
            const QString file = QDir::cleanPath(folder + link);
            if (SafeLinkTarget(link) && file.startsWith(folder) && QFileInfo(file).isFile())
                linkOpen = QStringLiteral("<A HREF=\"") +
                           VBTools::EscapeHtml(pageLink(leafletFolder() + QLatin1Char('/') + SiteLink(link))) +
                           QStringLiteral("\">");
        } else if (m_dialog && !m_dialog->templateName(3).trimmed().isEmpty()) {
            SQLDefinition q;
            q.SQLRecordMode(DBTOOLS::PassThroughMode());
            q.SQLSelect(QStringLiteral("BA_RECID"));
            q.SQLFrom(vb::Variant(AreaTable));
            q.SQLWhere(QStringLiteral("BA_BEZEICH =") + DBTOOLS::SQLString(link.mid(5)));
            q.SQLWhere(QStringLiteral("BA_TYP = 0"));
            DBTOOLS::RecordsetPtr rs;
            const bool read = DBTOOLS::OpenRS(rs, q.SQL(), db::dbOpenSnapshot, q.SQLRecordMode(), true);
            if (!read)
                reportReadFailure();
            if (read && !rs->eof())
                linkOpen = QStringLiteral("<A HREF=\"") +
                           VBTools::EscapeHtml(pageLink(leafletPage(SiteLink(GetFilename(number(*rs, u"BA_RECID"), QStringLiteral("m")))))) +
                           QStringLiteral("\">");
        }
        if (linkOpen.isEmpty())
            linkClose.clear();
    }
    const QString anchorName =
        VBTools::GetGlobalValue(VBTools::GVSetHTMLAnkermarke).toLong() != 0
            ? GetHTMLAnkername(VBTools::EscapeHtml(row.text(row.objectName)))
            : HtmlPlanSite::LineAnchor(row.number(row.planId));
    QString head = VBTools::GetGlobalValue(VBTools::GVTrennerObjekte).toString() + row.text(row.objectName);
    head = printer.ElimDelim(head).replace(QLatin1Char('~'), QLatin1Char('\r'));
    const QString objects = printer.GetMultiListOBJText(ObjectTable, row.text(row.objects), QStringLiteral("BEZEICH"));
    return QStringLiteral("<A NAME=\"") + anchorName + QStringLiteral("\"></A>") + symbolPart + linkOpen +
           PageText(head) + linkClose + PageText(QStringLiteral("\r") + QString(objects).replace(QLatin1Char('~'), QLatin1Char('\r')));
}

QString HtmlSiteExport::toRoot() const
{
    // Every page lies in a folder below the site root, except the one page
    // of "kein Seitenwechsel".
    return option(QStringLiteral("NoSW")) ? QString() : QStringLiteral("../");
}

QString HtmlSiteExport::pageLink(const QString &siteTarget) const
{
    return toRoot() + siteTarget;
}

QString HtmlSiteExport::leafletPage(const QString &name) const
{
    // Leaflets have pages of their own per area only with a file per area.
    if (option(QStringLiteral("NoSW")))
        return HtmlPlanSite::IndexPage;
    if (option(QStringLiteral("StationNewDatei")))
        return leafletFolder() + QLatin1Char('/') + name;
    return leafletFolder() + QLatin1Char('/') + HtmlPlanSite::KindPage(4);
}

QString HtmlSiteExport::siteLinks(const QString &marked) const
{
    static const QString up = QStringLiteral("../");
    QString leaflets;
    QString out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = marked.indexOf(PlanTextMarkers::LinkOpen, from);
        const qsizetype words = open < 0 ? -1 : marked.indexOf(PlanTextMarkers::LinkText, open + 1);
        if (words < 0)
            break;
        if (leaflets.isEmpty())
            leaflets = leafletFolder() + QLatin1Char('/');
        QString target = marked.mid(open + 1, words - open - 1);
        // A target up from a kind folder names a file of the site.
        if (target.startsWith(up)) {
            target = target.mid(up.size());
            const qsizetype hash = target.indexOf(QLatin1Char('#'));
            const QString file = hash < 0 ? target : target.left(hash);
            if (file.startsWith(leaflets, Qt::CaseInsensitive) && file.endsWith(QLatin1String(".htm"), Qt::CaseInsensitive) &&
                !file.mid(leaflets.size()).contains(QLatin1Char('/')))
                target = leafletPage(file.mid(leaflets.size()));
            target = pageLink(target);
        }
        out += marked.mid(from, open + 1 - from) + target;
        from = words;
    }
    return out + marked.mid(from);
}

QString HtmlSiteExport::planText(const PlanRow &row, bool wie, const QString &pageFileName)
{
    framework::PlanPrinter &printer = framework::PlanPrinter::instance();
    const qint32 planId = row.number(row.planId);
    const qint32 areaId = row.number(row.station);
    QString fileName = pageFileName;
    if (option(QStringLiteral("RTFchk"))) {
        QString rtf = row.text(wie ? row.rtfHow : row.rtfWhy);
        if (rtf.contains(QLatin1Char('~')))
            rtf.replace(QStringLiteral("~~~"), QStringLiteral("'"));
        // The link pass marks every line end as a break; in rich-text source a
        // line end is none (breaks are "\par" and "\line"), so it goes back.
        QString expanded = Textmakerhtml(rtf, QStringLiteral("HTML"), planId, areaId, pageFileName)
                               .replace(PlanTextMarkers::LineBreak, QStringLiteral("\r\n"));
        QString options;
        if (option(QStringLiteral("FontZoomHTML")) && m_dialog)
            options = QStringLiteral("+F=") + QString::number(m_dialog->fontZoomSize());
        // Apostrophes go to the converter as "~~~", which it reads back: a
        // round trip that changes a text only where the text holds a tilde.
        QString html = expanded.contains(QLatin1Char('~'))
                           ? MeravoBAS::RTFToHTMLText(expanded.replace(QLatin1Char('\''), QStringLiteral("~~~")), true, options)
                           : RTF2HTML::RTFToHTML(expanded, options);
        if (html.contains(QLatin1Char('\\')))
            html.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
        CorrectUNC(html);
        return MarkedTextToHtml(siteLinks(html), true);
    }
    QString plain = row.text(wie ? row.how : row.why);
    QString marked = printer.Textmaker(*m_dialog, plain, QStringLiteral("HTML"), planId, areaId, fileName, false);
    CorrectUNC(marked);
    return makeHTMLText(MarkedTextToHtml(siteLinks(marked), false));
}

void HtmlSiteExport::SetNewStationGruppe(PageFile &file, const QString &area, const QString &group, qint32 areaId,
                                         qint32 groupId)
{
    const bool byGroup = option(QStringLiteral("GruppenSW"));
    // The first heading of a page follows the head, whose table is closed.
    closeTable(file);
    QString b = QStringLiteral("<BR> <CENTER><B><FONT FACE = 'ARIAL' COLOR=#000000 SIZE=5><A NAME=\"") +
                VBTools::EscapeHtml(HtmlPlanSite::SectionAnchor(area, group)) + QStringLiteral("\"></A>") +
                PageText(QString(area).replace(QLatin1Char('~'), QLatin1Char(' ')));
    if (byGroup)
        b += QStringLiteral("<BR>") + PageText(group);
    b += QStringLiteral("</FONT></B></CENTER><BR>");
    if (option(QStringLiteral("PDFChk")) && !m_pdfLayout.isEmpty()) {
        const QString name = HtmlPlanSite::PdfBaseName(m_kindName, areaId, groupId, byGroup,
                                                       option(QStringLiteral("LongName")), area, group);
        b += QStringLiteral("<p align=right><font face='Verdana, Arial, Helvetica, sans-serif' size=2><a href=\"") +
             VBTools::EscapeHtml(pageLink(HtmlPlanSite::PdfFolder + QLatin1Char('/') +
                                          SiteLink(name.toLower() + QStringLiteral(".pdf")))) +
             QStringLiteral("\">Druckversion</a></font></p>");
    }
    file.writeLine(b);
    SetHTMLBody2(file);
}

void HtmlSiteExport::SetHTMLFrequencies(PageFile &file, const QStringList &frequencyLists)
{
    if (VBTools::GetGlobalValue(VBTools::GVFormModus).toLong() != 5)
        return;
    framework::PlanPrinter &printer = framework::PlanPrinter::instance();
    QString b = QStringLiteral("<TR>");
    for (const HtmlCellLayout &cell : m_layout.cells(1)) {
        const QString align = GetAlign(cell.alignment);
        b += QStringLiteral("<TD colspan=") + QString::number(cell.columnSpan) + QStringLiteral(" BGCOLOR=#") +
             makeRGB(QString::number(quint32(cell.backColour) & 0xFFFFFFu, 16).toUpper()) + QStringLiteral(" ALIGN=") +
             align + QStringLiteral(" > ") + fontTag(cell);
        if (!cell.picture.isEmpty()) {
            b += QStringLiteral("<IMG SRC=\"") +
                 VBTools::EscapeHtml(pageLink(HtmlPlanSite::ImageFolder + QLatin1Char('/') + SiteLink(cell.picture.toLower()))) +
                 QStringLiteral("\" Align=") + align + QStringLiteral(" HSPACE = 10 > <BR> ");
            copyPicture(cell.picture);
        }
        if (cell.columnKind >= 13 && cell.columnKind <= 16) {
            const QString list = frequencyLists.value(cell.columnKind - 13);
            const QString words =
                tildeLines(printer, printer.GetMultiListWannText(FrequencyTable, list, QStringLiteral("BEZEICH")));
            b += cellStyleOpen(cell) + (words.isEmpty() ? QStringLiteral("<BR>") : PageText(words)) +
                 cellStyleClose(cell);
        } else {
            b += QStringLiteral("<BR>");
        }
        b += QStringLiteral("</FONT></TD>\r\n");
    }
    b += QStringLiteral("</TR>");
    file.writeLine(b);
}

QString HtmlSiteExport::Textmakerhtml(const QString &rtf, const QString &pageText, qint32 planId, qint32 areaId,
                                      const QString &pageFileName)
{
    if (m_depth > 100) {
        ui::MessageService::instance().show(QStringLiteral("Verschachtelungstiefe bei Standardtext: \r\n\r\n") + rtf +
                                                QStringLiteral("\r\n\r\nist zu groß"),
                                            LanguageBas::ProgramTitle(), ui::Critical);
        return QString();
    }
    struct Depth {
        int &d;
        explicit Depth(int &depth) : d(depth) { ++d; }
        ~Depth() { --d; }
    } depth(m_depth);

    QString work = rtf;
    if (!pageText.isEmpty() && work.contains(QLatin1Char('[')))
        work.replace(QStringLiteral("[LastPage]"), pageText);
    QString fileName = pageFileName;
    // Without a "[" (written plainly or as an escape) there is no reference:
    // the rich-text box is not needed.
    if (!mayHoldReference(work))
        return m_dialog ? framework::PlanPrinter::instance().GetHTMLLink(*m_dialog, work, planId, areaId, fileName) : work;
    if (!textrtf)
        textrtf = std::make_unique<richtext::RichTextBox>();
    textrtf->setTextRtf(QString());
    textrtf->setSelStart(0);
    textrtf->setSelRtf(work);
    const QString plain = textrtf->text();
    const bool all = option(QStringLiteral("AllesText"));
    const bool onlyText = option(QStringLiteral("nurText"));
    const bool remove = option(QStringLiteral("Entfernen"));
    int scan = 0;
    while (true) {
        const int open = int(plain.indexOf(QLatin1Char('['), scan));
        if (open < 0)
            break;
        const int close = int(plain.indexOf(QLatin1Char(']'), open));
        if (close < 0) {
            QString shown = work;
            if (VBTools::IsRTFText(shown))
                shown = Edit::RTFToText(shown);
            ui::MessageService::instance().show(QStringLiteral("Ungültige Referenz in Satz-Nr. ") +
                                                    QString::number(planId).rightJustified(5, QLatin1Char('0')) +
                                                    QStringLiteral(" :\r\n\r\n") + shown,
                                                LanguageBas::ProgramTitle(), ui::Critical);
            break;
        }
        if (close - open >= 15) {
            scan = close + 1;
            continue;
        }
        const QString inner = plain.mid(open + 1, close - open - 1);
        QString code = inner, kind = QStringLiteral("T");
        const int comma = int(inner.indexOf(QLatin1Char(',')));
        if (comma >= 0) {
            code = inner.left(comma);
            kind = inner.mid(comma + 1).trimmed().left(1).toUpper();
        }
        auto select = [&] {
            textrtf->setSelStart(open);
            textrtf->setSelLength(close - open + 1);
        };
        if (all || (kind == QLatin1String("T") && onlyText)) {
            SQLDefinition q;
            q.SQLRecordMode(DBTOOLS::PassThroughMode());
            q.SQLSelect(QStringLiteral("*"));
            q.SQLFrom(vb::Variant(StdTextTable));
            q.SQLWhere(QStringLiteral("STD_code =") + DBTOOLS::SQLString(code.toUpper()));
            DBTOOLS::RecordsetPtr rs;
            // A standard text that could not be read is no missing one: the
            // page would show its reference instead of its text.
            if (!DBTOOLS::OpenRS(rs, q.SQL(), db::dbOpenSnapshot, q.SQLRecordMode(), true)) {
                reportReadFailure();
                break;
            }
            if (rs->eof()) {
                scan = close + 1;
                continue;
            }
            if (kind == QLatin1String("K") || kind == QLatin1String("B")) {
                select();
                textrtf->setSelText(framework::PlanPrinter::instance().GetTextPart(*rs, kind));
            } else if (kind == QLatin1String("T")) {
                const QString std = text(*rs, u"STD_RTFTEXT").replace(QStringLiteral("~~~"), QStringLiteral("'"));
                select();
                if (std.startsWith(QLatin1String("{\\rtf1\\")))
                    textrtf->setSelRtf(std);
                else
                    textrtf->setSelText(std);
            } else {
                ui::MessageService::instance().show(
                    QStringLiteral("Die folgenden Referenzen im Standardtext mit CODE  ") + code +
                        QStringLiteral(" konnte nicht aufgelöst werden: \r\r[") + inner + QStringLiteral("]"),
                    LanguageBas::ProgramTitle(), ui::OkOnly);
                scan = close + 1;
                continue;
            }
        } else if ((kind != QLatin1String("T") && onlyText) || remove) {
            select();
            textrtf->setSelText(QString());
        } else {
            scan = close + 1;
            continue;
        }
        return Textmakerhtml(textrtf->textRtf(), pageText, planId, areaId, pageFileName);
    }
    QString result = textrtf->textRtf();
    if (!m_dialog)
        return result;
    return framework::PlanPrinter::instance().GetHTMLLink(*m_dialog, result, planId, areaId, fileName);
}

}  // namespace StammDruHTML
