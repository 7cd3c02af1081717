// The plan query and the composed list texts of a plan line.

#include "printing/StammDru.h"

#include "platform/vb/Strings.h"

#include "data/DBTOOLSExec.h"
#include "data/DBTOOLSMarkers.h"
#include "data/DBTOOLSRegistry.h"
#include "data/SQLDefinition.h"
#include "framework/HandOver.h"
#include "framework/HtmlExport.h"
#include "framework/HtmlPlanSite.h"
#include "framework/MeravoBAS.h"
#include "framework/PlanListFields.h"
#include "framework/PlanTextMarkers.h"
#include "framework/TabTools.h"
#include "platform/db/FileSystemKind.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/win/Paths.h"
#include "printing/PlanRows.h"
#include "util/LanguageBas.h"
#include "util/ShellServices.h"
#include "util/VBToolsGlobals.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QListWidget>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Reads a settings cell as text. The list builders below take their separators from such cells:
// they split a stored list into ids, fetch the matching rows with one statement, and join the
// texts in the order of the stored list. A look-up that fails is noted through noteFailedLookup,
// and the builder still returns what it has.
QString cellText(qint16 cell)
{
    return VBTools::GetGlobalValue(cell).toString();
}

// Turns ids into the inside of an SQL IN list, such as "12,7". An empty list would give "IN ()",
// which is not valid SQL, so callers check for that first.
QString numberList(const QList<qint32> &ids)
{
    QStringList parts;
    for (qint32 id : ids)
        parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

// Values of one column of the listed records, by record number; one statement
// for the whole list. Null values are left out.
QHash<qint32, vb::Variant> valuesById(qint16 table, const QList<qint32> &ids, const QString &column)
{
    QHash<qint32, vb::Variant> values;
    // Lists can well be empty, for example when no product has a concentration. No statement is
    // sent then.
    if (ids.isEmpty())
        return values;
    // The prefix is added to RECID only; `column` must arrive with its prefix already in place, as
    // in PE_BEZEICH for table 379.
    const QString prefix = DBTOOLS::GetTabPrefix(table);
    SQLDefinition sql;
    sql.SQLSelect(prefix + QStringLiteral("RECID, ") + column);
    sql.SQLFrom(table);
    sql.SQLWhere(prefix + QStringLiteral("RECID IN (") + numberList(ids) + QLatin1Char(')'));
    DBTOOLS::RecordsetPtr rs;
    // The two failures are noted differently: a refused statement counts as already told, while a
    // walk that breaks off below has not been told yet. Rows read before the break are still
    // returned.
    if (!DBTOOLS::OpenRS(rs, sql.SQL(), db::dbOpenSnapshot) || !rs) {
        StammDru::noteFailedLookup(true);
        return values;
    }
    for (; !rs->eof(); rs->moveNext())
        if (!rs->value(1).isNull())
            values.insert(rs->value(0).toLong(), rs->value(1));
    if (rs->walkFailed())
        StammDru::noteFailedLookup(false);
    return values;
}

// CR-separated entries, each after the separator of the cell.
QString composedList(qint16 table, const QString &list, const QString &feld, qint16 separatorCell)
{
    // The output follows the order of the stored list, not that of the database. Ids without a row
    // or with a null text are left out together with their separator. With "- " as separator and
    // texts A and B the result is "- A", CR, "- B".
    const QList<qint32> ids = IdListField::Ids(list);
    const QHash<qint32, vb::Variant> values =
        valuesById(table, ids, DBTOOLS::GetTabPrefix(table) + feld.trimmed().toUpper());
    const QString separator = cellText(separatorCell);
    QString text;
    for (qint32 id : ids) {
        const auto it = values.constFind(id);
        if (it == values.constEnd())
            continue;
        if (!text.isEmpty())
            text += QLatin1Char('\r');
        text += separator + it->toString().trimmed();
    }
    return text;
}

// Copies a product document into the site's product folder. The configured
// folder may be a link; below it nothing is followed, so a folder of a shared
// site swapped for a link never takes the copy elsewhere.
bool copyIntoProductFolder(const QString &source)
{
    // During a site export the copy goes into the site being written, which
    // replaces the published one when whole.
    if (bool copied = false; framework::HtmlExport::instance().CopyProductDocument(source, copied))
        return copied;
    // Reached only when the HTML export did not take the document over; the copy then goes
    // straight into the configured site folder.
    const QString site = util::ShellServices::instance().folder(11);
    // A folder made in a group's shared folder is the group's.
    if (!QFileInfo::exists(site) && QDir().mkpath(site))
        db::shareWithFolderGroup(QDir::cleanPath(site));
    // Each folder is opened relative to the one above. A failure gives -1, which is passed down
    // the chain, so nothing is copied and the result stays false.
    const int top = ::open(QFile::encodeName(site).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int root = top < 0 ? -1 : MeravoBAS::MakeFolderAt(top, QFile::encodeName(HtmlPlanSite::Root));
    const int products = root < 0 ? -1 : MeravoBAS::MakeFolderAt(root, QFile::encodeName(HtmlPlanSite::ProductFolder));
    bool copied = false;
    if (products >= 0) {
        MeravoBAS::ProbeFolder(MeravoBAS::FolderUse::CopiedInto,
                               win::joinPath(win::joinPath(site, HtmlPlanSite::Root), HtmlPlanSite::ProductFolder));
        copied = MeravoBAS::KopiereDatei(source, products);
    }
    // Closed from the innermost folder outward; steps that failed left -1 and are skipped.
    for (const int fd : {products, root, top})
        if (fd >= 0)
            ::close(fd);
    return copied;
}

}  // namespace

// Opens the query and hands the rows over in DataDB. True means only that the statement ran; the
// result may still hold no rows, so callers have to test for the end.
bool StammDru::PlanSQLAbfrage(std::unique_ptr<db::Recordset> &DataDB, const QString &stationsliste,
                              const QString &gruppenliste, bool istPflegeStandard, QString &ForceTyp)
{
    SQLDefinition sql;
    sql.SQLSelect(QStringLiteral(
        "BA_RECID, PLA_ABLAUF, PLA_HYGGUELTIGKEIT, PLA_PROGUELTIGKEIT, PLA_AUSGUELTIGKEIT, PLA_DESGUELTIGKEIT, "
        "GRP_BEZEICH, GRP_RECID, PR_STATION, PR_GRUPPE, PLA_ZEILENTYP, PLA_RECID, PLA_WARUM, PLA_WIE, PLA_OBJEKTEXT, "
        "PLA_HAEUFIGKEIT, PLA_DESINFEKTION, PLA_PERSONAL, CHE_BEZEICH, CHE_SYMBOL, BA_BEZEICH, BA_PERSONAL, "
        "BA_PERSONAL2, PLA_RTFWIE, PLA_RTFWARUM"));
    sql.SQLFrom(vb::Variant(QStringList{DBTOOLS::GetTabName(10), DBTOOLS::GetTabName(203), DBTOOLS::GetTabName(210),
                                        DBTOOLS::GetTabName(201), DBTOOLS::GetTabName(15)}
                                .join(QStringLiteral(", "))));
    sql.SQLWhereIn(QStringLiteral("PR_STATION"), vb::Variant(stationsliste));
    sql.SQLWhereIn(QStringLiteral("PR_GRUPPE"), vb::Variant(gruppenliste));
    sql.SQLWhere(QStringLiteral("PLA_RECID = PR_PLAN"));
    sql.SQLWhere(QStringLiteral("PLA_OBJEKT = CHE_RECID"));
    sql.SQLWhere(QStringLiteral("PR_GRUPPE = GRP_RECID AND GRP_GRUPPE = 201"));
    sql.SQLWhere(QStringLiteral("PR_STATION = BA_RECID"));
    // Care standards and plans other than hygiene plans are not filtered by kind, and ForceTyp is
    // then left as it came in.
    if (!istPflegeStandard && framework::HandOver().IstHygieneplan) {
        // Without a list or a chosen entry ForceTyp stays empty.
        if (ForceTyp.isEmpty() && FormularList && FormularList->currentItem())
            ForceTyp = PlanRows::LayoutKind(FormularList->currentItem()->text());
        static const QHash<QString, QString> filters = {
            {QStringLiteral("HYGP"), QStringLiteral("PLA_HYGGUELTIGKEIT = 1")},
            {QStringLiteral("PROP"), QStringLiteral("PLA_PROGUELTIGKEIT = 1")},
            {QStringLiteral("AUSP"), QStringLiteral("PLA_AUSGUELTIGKEIT = 1")},
            {QStringLiteral("DESP"), QStringLiteral("PLA_DESGUELTIGKEIT = 1")}};
        // A kind that is not in the table yields no filter, so lines of all kinds are read.
        const QString filter = filters.value(PlanRows::LayoutKind(ForceTyp));
        if (!filter.isEmpty())
            sql.SQLWhere(filter);
    }
    // Areas marked as not to be printed are left out even if they are in the list of chosen areas.
    sql.SQLWhere(QStringLiteral("BA_NOPRINT =0"));
    sql.SQLOrder(QStringLiteral("BA_BEZEICH, GRP_POSITION, PR_POSITION"));
    return DBTOOLS::OpenRS(DataDB, sql.SQL(), db::dbOpenSnapshot) && DataDB;
}

QString StammDru::GetMultiListOBJText(qint16 dbid, const QString &list, const QString &feld)
{
    return composedList(dbid, list, feld, VBTools::GVTrennerObjekte);
}

// Differs from GetMultiListOBJText in the separator cell, and in the order of its parameters: here
// the list comes before the table.
QString StammDru::GetMultiListWannText(const QString &idList, qint16 table, const QString &field)
{
    return composedList(table, idList, field, VBTools::GVTrennerWann);
}

// Ids 9999 and 10000 stand for the area's own first and second staff text; other ids give the name
// from table 379. personal1 and personal2 work as a cache held by the caller: filled ones are kept
// and spare the read, so they must be emptied before the next area, or its plan would show the
// staff of the previous one.
QString StammDru::GetMultiPersonalListText(const QString &list, QString &personal1, QString &personal2,
                                           qint32 StatRecID)
{
    if (personal1.isEmpty() || personal2.isEmpty()) {
        const QString table = DBTOOLS::GetTabName(15);
        DBTOOLS::RecordsetPtr rs;
        // The area's own staff that could not be read is told once and
        // drops the print, never printed as an area without them.
        if (!DBTOOLS::OpenRS(rs, QStringLiteral("SELECT BA_Personal, BA_Personal2 FROM %1 WHERE BA_RECID = %2")
                                     .arg(table).arg(StatRecID),
                             db::dbOpenSnapshot, 0, true) ||
            !rs) {
            noteFailedLookup(false);
        } else if (!rs->eof() && !rs->value(0).isNull()) {
            if (personal1.isEmpty())
                personal1 = rs->value(0).toString().trimmed();
            if (personal2.isEmpty())
                personal2 = rs->value(1).toString().trimmed();
        }
    }
    const QList<qint32> ids = IdListField::Ids(list);
    // PE_BEZEICH by PE_RECID, one statement for the list.
    const QHash<qint32, vb::Variant> names = valuesById(379, ids, QStringLiteral("PE_BEZEICH"));
    const QString separator = cellText(VBTools::GVTrennerPersonal);
    QString text;
    auto append = [&](const QString &entry) {
        if (!text.isEmpty())
            text += QLatin1Char('\r');
        text += separator + entry;
    };
    // The row in table 379 is required for 9999 and 10000 too: without one the id is skipped
    // before the area's staff is looked at. An area without such staff adds no entry, not even a
    // separator.
    for (qint32 id : ids) {
        const auto it = names.constFind(id);
        if (it == names.constEnd())
            continue;
        // Whole numbers: 99990 is a staff member like any other.
        if (id == 9999) {
            if (!personal1.trimmed().isEmpty())
                append(personal1);
        } else if (id == 10000) {
            if (!personal2.trimmed().isEmpty())
                append(personal2);
        } else {
            append(it->toString().trimmed());
        }
    }
    return text;
}

QString StammDru::GetMultiDESListText(const QString &list, int typ, bool html) const
{
    return GetMultiDESListText(this, list, typ, html);
}

QString StammDru::GetMultiDESListText(const framework::PrintDialogChoices *dialog, const QString &list, int typ,
                                      bool html)
{
    // Kinds 1 to 4 map to places 0 to 3, and other values give an empty text. All four texts are
    // built in any case, so a caller needing several should call GetMultiDESListTexts once.
    return typ >= 1 && typ <= 4 ? GetMultiDESListTexts(dialog, list, html)[size_t(typ - 1)] : QString();
}

std::array<QString, 4> StammDru::GetMultiDESListTexts(const framework::PrintDialogChoices *dialog, const QString &list,
                                                      bool html)
{
    std::array<QString, 4> texts;
    const QList<ProductListField::Item> items = ProductListField::Items(list);
    if (items.isEmpty())
        return texts;
    // `a` stands between a name and its concentration, `b` after each product.
    const QString a = cellText(VBTools::GVTrennerDesinfektKonzentration);
    const QString b = cellText(VBTools::GVTrennerDesinfektDesinfekt);
    QList<qint32> productIds, concentrationIds;
    for (const ProductListField::Item &item : items) {
        productIds << item.product;
        // 0 means the product is listed without a concentration.
        if (item.concentration != 0)
            concentrationIds << item.concentration;
    }
    const QHash<qint32, vb::Variant> concentrations = valuesById(
        16, concentrationIds, QStringLiteral("KO_BEZEICH"));
    // The product rows: designation, agent and link.
    struct Product {
        QString name, agent, link;
    };
    QHash<qint32, Product> products;
    // Links need HTML output, a dialog and its LinkChk option; with a null dialog the names stay
    // plain.
    const bool links = html && dialog && dialog->option(QStringLiteral("LinkChk"));
    {
        DBTOOLS::RecordsetPtr rs;
        if (DBTOOLS::OpenRS(rs, QStringLiteral("SELECT * FROM %1 WHERE DES_RECID IN (%2)")
                                    .arg(DBTOOLS::GetTabName(202), numberList(productIds)),
                            db::dbOpenSnapshot) &&
            rs) {
            for (; !rs->eof(); rs->moveNext()) {
                Product p;
                p.name = rs->value(u"DES_BEZEICH").toString();
                p.agent = rs->value(u"DES_WIRKSTOFF").toString();
                p.link = rs->value(u"DES_LINK").toString().trimmed();
                if (links && !p.link.isEmpty()) {
                    // The word INFO is not a file name: the name is replaced by what the HTML
                    // export generates for this product row.
                    if (p.link.compare(QLatin1String("INFO"), Qt::CaseInsensitive) == 0) {
                        p.name = framework::HtmlExport::instance().GeneriereHTMLDesinfekt(*dialog, *rs);
                    } else if (!p.link.contains(QLatin1Char('/')) && !p.link.contains(QLatin1Char('\\')) &&
                               !p.link.startsWith(QLatin1Char('.'))) {
                        // A document of the product folder, by its plain name only.
                        const QString source = win::joinPath(util::ShellServices::instance().folder(15), p.link);
                        // The name becomes a link only when the document was copied, so a page
                        // does not point at a file that is missing. Entries with a slash, a
                        // backslash or a leading dot do not get this far: "Blatt.pdf" does,
                        // "../Blatt.pdf" does not.
                        if (copyIntoProductFolder(source))
                            p.name = PlanTextMarkers::Link(
                                QStringLiteral("../") + HtmlPlanSite::ProductFolder + QLatin1Char('/') + p.link.toLower(),
                                p.name);
                    }
                }
                products.insert(rs->value(u"DES_RECID").toLong(), p);
            }
            if (rs->walkFailed())
                noteFailedLookup(false);
        } else {
            noteFailedLookup(true);
        }
    }
    // A product without a row is left out of all four texts, which keeps their entries in step.
    for (const ProductListField::Item &item : items) {
        const auto it = products.constFind(item.product);
        if (it == products.constEnd())
            continue;
        const QString name = it->name.trimmed();
        const QString concentration =
            item.concentration != 0 ? concentrations.value(item.concentration).toString().trimmed() : QString();
        // Suppose `a` is a blank and `b` is ", ", and the list holds A with 0.5% and B without
        // concentration. The texts become "A, B", then "0.5%" with an empty second line, then "A
        // 0.5%, B", then the two agents on separate lines. The empty line stays so that
        // concentrations still line up with their products.
        texts[0] += name + b;
        texts[1] += concentration + QLatin1Char('\r');
        texts[2] += concentration.isEmpty() ? name + b : name + a + concentration + b;
        texts[3] += it->agent.trimmed() + QLatin1Char('\r');
    }
    // The last separator goes: one character for kinds 2 and 4.
    for (int k = 0; k < 4; ++k)
        if (!texts[size_t(k)].isEmpty())
            texts[size_t(k)].chop(k == 1 || k == 3 ? 1 : int(b.size()));
    return texts;
}

// Unlike the other list texts this one is sorted by area name: the whole area table is read in
// that order and the wanted ids are picked out. The order of the stored list has no effect.
QString StammDru::GetMultiPerListText(const QString &list)
{
    const QList<qint32> ids = IdListField::Ids(list);
    QString text;
    DBTOOLS::RecordsetPtr rs;
    if (ids.isEmpty() ||
        !DBTOOLS::OpenRS(rs, QStringLiteral("SELECT BA_RECID, BA_BEZEICH FROM %1 ORDER BY BA_BEZEICH").arg(DBTOOLS::GetTabName(15)),
                         db::dbOpenSnapshot) ||
        !rs) {
        // An empty list also lands here, but it is a normal case and not noted as a failure.
        if (!ids.isEmpty())
            noteFailedLookup(true);
        return text;
    }
    // Whole entries: area 12 is not found in 10012.
    const QSet<qint32> wanted(ids.cbegin(), ids.cend());
    for (; !rs->eof(); rs->moveNext())
        if (wanted.contains(rs->value(0).toLong()))
            text += ElimZZ(rs->value(1).toString().trimmed()) + QLatin1Char('\r');
    if (rs->walkFailed())
        noteFailedLookup(false);
    // Drops the CR after the last name; an empty text stays empty.
    text.chop(1);
    return text;
}

// Removes a single leading "~" only, so "~~A" becomes "~A".
QString StammDru::ElimDelim(const QString &text)
{
    return text.startsWith(QLatin1Char('~')) ? text.mid(1) : text;
}

qint64 StammDru::RangeBoxNumber(const QString &text)
{
    // Beyond 2^63 a double has no whole-number counterpart.
    constexpr double limit = 9.2e18;
    // Clamping has to come before the cast, which then cuts the decimals: 7.9 gives 7, -7.9 gives
    // -7, and 1e30 gives 9.2e18.
    return qint64(std::clamp(vb::Val(text), -limit, limit));
}

QString StammDru::GetStationsBez(qint32 recId)
{
    DBTOOLS::RecordsetPtr rs;
    // An area name that could not be read is told once and drops the print
    // or page under way, never linked as a page without a name.
    if (!DBTOOLS::OpenRS(rs, QStringLiteral("SELECT BA_Bezeich FROM %1 WHERE BA_RECID = %2").arg(DBTOOLS::GetTabName(15)).arg(recId),
                         db::dbOpenSnapshot, 0, true) ||
        !rs) {
        noteFailedLookup(false);
        return QString();
    }
    // An id without an area also gives an empty name, but unlike a failed read it is not noted and
    // does not drop the print.
    if (rs->eof())
        return QString();
    return ElimZZ(rs->value(0).toString());
}

// Counts the marked rows, those with 1 in column 3. The active cell is remembered and set again
// after the scan, so the user's position in the grid is kept.
qint32 StammDru::GetNRKEY(grid::SpreadGrid *grid)
{
    if (!grid)
        return 0;
    const int col = grid->ActiveCol(), row = grid->ActiveRow();
    qint32 count = 0;
    for (int r = 1; r <= grid->MaxRows(); ++r)
        if (TabTools::GetCellValue(grid, 3, r, true).toLong() == 1)
            ++count;
    grid->SetActiveCell(col, row);
    return count;
}

// Collects column 1 of the marked rows, with a backslash after each key, the last one included. At
// most Max keys are taken.
QString StammDru::GetTabSelectedKeys2(grid::SpreadGrid *grid, qint32 Max)
{
    QString keys;
    if (!grid)
        return keys;
    qint32 taken = 0;
    for (int r = 1; r <= grid->DataRowCnt(); ++r) {
        if (TabTools::GetCellValue(grid, 3, r, true).toLong() != 1)
            continue;
        // With Max 2 and the keys 4, 9 and 11 marked, the third one brings up the message, and the
        // result holds 4 and 9.
        if (++taken > Max) {
            LanguageBas::ShowMsgVar(22002, QString::number(Max));
            break;
        }
        keys += grid->cellText(1, r) + QLatin1Char('\\');
    }
    return keys;
}

QString StammDru::GetTabKeys2(grid::SpreadGrid *grid, qint32 Max, int FirstCol)
{
    if (!grid)
        return QString();
    // A grid of one row returns its bare number without a backslash, and "0" when the key is
    // empty. Callers must expect this form as well as the list form below.
    if (grid->MaxRows() == 1) {
        const QString key = grid->cellText(FirstCol, 1).trimmed();
        return key.isEmpty() ? QStringLiteral("0") : QString::number(qint64(vb::Variant(key).toDouble()));
    }
    QString keys;
    QSet<QString> seen;
    for (int r = 1; r <= grid->DataRowCnt(); ++r) {
        const QString key = grid->cellText(FirstCol, r).trimmed();
        // A row counts only if the cell to the right of its key is filled and the key is a number
        // above zero. Repeated keys are skipped before the limit is tested, so they do not use it
        // up.
        if (grid->cellText(FirstCol + 1, r).trimmed().isEmpty() || vb::Variant(key).toDouble() <= 0 || seen.contains(key))
            continue;
        // With Max 1 and the keys 5, 5 and 8, the second 5 is passed over, 8 brings up the
        // message, and only 5 is returned.
        if (seen.size() >= Max) {
            LanguageBas::ShowMsgVar(22002, QString::number(Max));
            break;
        }
        seen.insert(key);
        keys += key + QLatin1Char('\\');
    }
    return keys;
}
