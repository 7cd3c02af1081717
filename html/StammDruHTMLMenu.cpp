// The navigation page index.htm with its folding menu, the names of area
// pages and the one-page-per-area layout.

#include "html/StammDruHTML.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "data/DBTOOLS.h"
#include "data/SQLDefinition.h"
#include "framework/HtmlPlanSite.h"
#include "util/VBToolsFiles.h"

namespace StammDruHTML {

namespace {

const qint16 AreaTable = 15;

// The lines of a fixed file of the template folder; none when it is missing.
QStringList fixedFileLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Dropping one final newline keeps the split from adding an empty last line: "a\nb\n" gives
    // "a" and "b". An empty file still yields one empty line, whereas an unreadable one yields
    // none.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

// The menu variable of a plan kind.
QString menuVariable(const QString &kindName)
{
    // Only the ä is rewritten; everything else goes unchanged into the script as a variable name,
    // so a kind name must otherwise be a valid identifier.
    return QString(kindName).replace(QStringLiteral("ä"), QStringLiteral("ae"));
}

QString fragment(const QString &anchor)
{
    // Percent-encoding leaves pure ASCII, so the Latin-1 conversion loses nothing: "A B" becomes
    // "#A%20B".
    return QStringLiteral("#") + QString::fromLatin1(QUrl::toPercentEncoding(anchor));
}

}  // namespace

void HtmlSiteExport::Setindexpagehead(PageFile &index)
{
    for (const QString &line : fixedFileLines(folder(10) + QStringLiteral("MenuTop.bin")))
        index.writeLine(line);
}

// Turns the current row into menu script lines by comparing it with m_menu, which remembers only
// the last area and group. Rows must therefore arrive sorted by area and then group; an area that
// came back later would get a second entry. In the script, Station and Gruppe hold the latest node
// of their level: addChild opens a level, addEntry continues it.
void HtmlSiteExport::updateStationindex(const QString &area, const QString &group, const QString &pageBase,
                                        PageFile *index)
{
    if (!index || option(QStringLiteral("NoSW")))
        return;
    if (m_exportKind == 222 && option(QStringLiteral("AnwOnlyGenChk")))
        return;
    const bool byGroup = option(QStringLiteral("GruppenSW"));
    // Further rows of the same area (and group) add no menu line.
    if (!m_menu.area.isEmpty() && area == m_menu.area && (!byGroup || group == m_menu.group))
        return;
    const QString shownArea = ScriptString(QString(area).replace(QLatin1Char('~'), QLatin1Char(' ')));
    const QString base = SiteLink(QString(pageBase).replace(QLatin1Char('\\'), QLatin1Char('/')).toLower());
    const QString kind = menuVariable(m_kindName);
    // An empty m_menu.area means the kind has no node yet, so the kind folder and its first
    // station are written together. Storing the area here keeps the area checks below from writing
    // that station again, while the group stays unset so that its first group entry can still
    // follow.
    if (m_menu.area.isEmpty()) {
        index->writeLine(kind + QStringLiteral(" = theMenu.addEntry(-1, 'Folder', '") + ScriptString(m_kindName) +
                         QStringLiteral("', '', '');"));
        if (byGroup)
            index->writeLine(QStringLiteral("Station = theMenu.addChild(") + kind + QStringLiteral(", 'Folder', '") +
                             shownArea + QStringLiteral("', '', '');"));
        else
            index->writeLine(QStringLiteral("Station = theMenu.addChild(") + kind + QStringLiteral(", 'Document', '") +
                             shownArea + QStringLiteral("', '") + base + QStringLiteral(".htm', '');"));
        m_menu.area = area;
        m_menu.linkBase = base;
    }
    if (base.isEmpty())
        return;
    const QString anchor = ScriptString(fragment(HtmlPlanSite::SectionAnchor(area, group)));
    if (byGroup) {
        // A new area starts a new folder. Resetting the count makes its first group a child of
        // that folder, and clearing the group lets a name repeat: area 1 group A followed by area
        // 2 group A gives an entry under each.
        if (area != m_menu.area) {
            index->writeLine(QStringLiteral("Station = theMenu.addEntry(Station, 'Folder', '") + shownArea +
                             QStringLiteral("', '', '');"));
            m_menu.groupCount = 0;
            m_menu.group.clear();
            m_menu.area = area;
            m_menu.linkBase = base;
        }
        auto groupEntry = [&]() {
            return m_menu.groupCount == 0 ? QStringLiteral("Gruppe = theMenu.addChild(Station, 'Document', '")
                                          : QStringLiteral("Gruppe = theMenu.addEntry(Gruppe, 'Document', '");
        };
        // Here the group is a section of a page, so the link keeps the stored base and adds the
        // anchor. Storing the group also stops the next block from adding a second entry when both
        // options are set.
        if (option(QStringLiteral("GruppeNewSZ")) && group != m_menu.group) {
            index->writeLine(groupEntry() + ScriptString(group) + QStringLiteral("', '") + m_menu.linkBase +
                             QStringLiteral(".htm") + anchor + QStringLiteral("', '');"));
            ++m_menu.groupCount;
            m_menu.group = group;
        }
        // Here the group has a page of its own, so the link base moves on to that page and no
        // anchor is needed.
        if (option(QStringLiteral("GruppeNewDatei")) && group != m_menu.group) {
            m_menu.linkBase = base;
            index->writeLine(groupEntry() + ScriptString(group) + QStringLiteral("', '") + m_menu.linkBase +
                             QStringLiteral(".htm', '');"));
            ++m_menu.groupCount;
            m_menu.group = group;
        }
    }
    // With grouping on, the block above has already stored the area, so this applies only to menus
    // without groups. The first station was written with the kind folder.
    if (option(QStringLiteral("StationSW")) && area != m_menu.area) {
        m_menu.linkBase = base;
        index->writeLine(QStringLiteral("Station = theMenu.addEntry(Station, 'Document', '") + shownArea +
                         QStringLiteral("', '") + m_menu.linkBase +
                         (option(QStringLiteral("StationNewSZ")) ? QStringLiteral(".htm") + anchor
                                                                 : QStringLiteral(".htm")) +
                         QStringLiteral("', '');"));
        m_menu.groupCount = 0;
        m_menu.area = area;
    }
}

void HtmlSiteExport::Setindexpageend(PageFile &index, const QString &firstKind)
{
    // A kind without menu entries leaves its variable undefined; the script
    // must go on to draw the menu all the same.
    if (!firstKind.isEmpty())
        index.writeLine(QStringLiteral("if (typeof ") + firstKind + QStringLiteral(" != 'undefined') theMenu.entry[") +
                        firstKind + QStringLiteral("].isopen = true;"));
    QString start;
    const QString startPath = m_dialog ? m_dialog->startPage() : QString();
    // The start page counts only if its file exists; otherwise the template keeps home.htm.
    if (!startPath.isEmpty() && QFileInfo(startPath).isFile())
        start = ScriptString(SiteLink(VBTools::ExtractFileName(startPath).toLower()));
    for (QString line : fixedFileLines(folder(10) + QStringLiteral("menuend.bin"))) {
        if (!start.isEmpty() && line.contains(QLatin1String("pageFromSearch('home.htm', theMenu, true);")))
            line.replace(QStringLiteral("home.htm"), start);
        index.writeLine(line);
    }
}

QString HtmlSiteExport::GetFilename(qint32 area, const QString &prefix) const
{
    // The long form ignores the prefix and reads the designation from the database, so the caller
    // has to check the database error afterwards.
    if (option(QStringLiteral("LongName")))
        return HtmlPlanSite::AreaPageLong(DBTOOLS::GetBezeich(AreaTable, area, vb::Variant(QString()), true).toString());
    return (prefix + HtmlPlanSite::Digits(area, 4) + QStringLiteral(".htm")).toLower();
}

QString HtmlSiteExport::JedeStationneueHTMLDatei(const QString &areas, const QString &groups, PageFile *index)
{
    const QString kindFolder = HtmlPlanSite::KindFolder(m_kindName);
    QString last;
    // One query for the rows of every area instead of one per page.
    struct Rows {
        std::unique_ptr<db::Recordset> &rows;
        std::optional<PlanRow> &row;
        ~Rows()
        {
            // The row was built on the recordset and must go first. As a destructor this runs on
            // every way out, including the early return.
            row.reset();
            rows.reset();
        }
    } rows{m_areaRows, m_areaRow};
    SQLDefinition q;
    if (!DBTOOLS::OpenRS(m_areaRows, planRowsStatement(q, areas, groups, true), db::dbOpenForwardOnly,
                         q.SQLRecordMode(), true)) {
        // Refused rows are no areas without rows: no page of the kind is written.
        m_areaRows.reset();
        reportReadFailure();
        return last;
    }
    m_areaRow.emplace(*m_areaRows);
    // Skipping empty parts means "3|7|" gives areas 3 and 7, with no page for an area 0 after the
    // last bar.
    for (const QString &token : areas.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        if (m_pageFailed)
            break;
        const qint32 area = token.trimmed().toInt();
        const QString base =
            kindFolder + QLatin1Char('/') + GetFilename(area, HtmlPlanSite::PagePrefix(m_kindName)).chopped(4);
        // A long name whose designation could not be read names no page.
        if (option(QStringLiteral("LongName")) && DBTOOLS::GetLastDBError() != 0) {
            reportReadFailure();
            break;
        }
        const QString file = base + QStringLiteral(".htm");
        PageFile page;
        if (!openPage(page, file))
            break;
        SetHTMLHead(page);
        SetHTMLBody1(page);
        SetHTMLBody3(page, QString::number(area) + QLatin1Char('|'), groups,
                     siteRoot() + HtmlPlanSite::ImageFolder + QLatin1Char('/'), base, index,
                     base + QStringLiteral(".htm"));
        last = base;
        // A stopped export closes the page as it stands, without the closing parts, and starts no
        // further area.
        if (!m_goOn) {
            closePage(page);
            break;
        }
        SetHTMLBody4(page);
        SetHTMLFooter(page);
        // Whether the area had rows is known only after the body is written, so an empty page is
        // discarded at the end. Its base is still returned if it was the last one.
        if (m_rowsWritten) {
            closePage(page);
        } else {
            page.discard();
            removePage(file);
        }
    }
    return last;
}

}  // namespace StammDruHTML
