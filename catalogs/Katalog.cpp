/*
 * Builds and runs the SQL for catalogue tables that are addressed by number: reading and saving
 * records, checking for duplicates and uses, redirecting references and searching. Column names
 * are put together from the table's prefix or logical name, so one function serves many tables,
 * with exceptions for a few of them. A search takes the text of a criteria cell, turns it into a
 * statement and gives that to a new SeekCls, which replaces the caller's old one. The group
 * switch, the seek flag and the last search condition are shared by all callers; the switch has to
 * be set before a search, since it decides whether the group table is joined.
 */
#include "catalogs/Katalog.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <cmath>

#include "catalogs/KatalogUnits.h"
#include "data/DBTOOLS.h"
#include "data/SQLDefinition.h"
#include "platform/db/Engine.h"
#include "framework/HandOver.h"
#include "framework/OCXTools.h"
#include "framework/SeekCls.h"
#include "framework/TabTools.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/ui/MessageService.h"
#include "platform/vb/Dates.h"
#include "platform/vb/Format.h"
#include "platform/vb/Strings.h"
#include "util/LanguageBas.h"
#include "util/VBToolsForms.h"
#include "util/VBToolsGlobals.h"

namespace Katalog {

namespace {

// Gets special treatment in several places: new records and searches use TEXT instead of BEZEICH,
// except in the card search, and the duplicate check compares the code alone.
constexpr qint16 StdTextTable = 19;
constexpr qint16 ClinicTable = 1;
constexpr qint16 GroupTable = 10;
constexpr qint16 AreaTable = 15;
// Column n of the grid shows field n of the statement. The cases of seekField, the column table in
// InitSeekTabColumns and the width lists of the searches therefore have to change together.
constexpr int SeekColumns = 21;
constexpr qint16 MaxSearchRows = 1500;
constexpr int MsgCheckLocked = 8005;

// One switch for all forms: the last call of InitSeekTabColumns or InitSeekGroupSwitch decides for
// the searches that follow, whichever form made it.
bool g_groups = true;
int g_seekFlag = 0;
// Set at the end of each statement that could be built. A search with a blank criterion leaves the
// previous value in place.
QString g_lastWhere;

QLineEdit *boxOf(QWidget *form, const char *name)
{
    if (!form)
        return nullptr;
    // The names are compared by hand because findChildren matches an object name exactly, and here
    // "code" and "Code" have to find the same box. The first match wins.
    const QList<QLineEdit *> boxes = form->findChildren<QLineEdit *>();
    for (QLineEdit *box : boxes) {
        if (box->objectName().compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return box;
    }
    return nullptr;
}

QString boxText(QWidget *form, const char *name)
{
    QLineEdit *box = boxOf(form, name);
    return box ? box->text() : QString();
}

QString rsText(const db::Recordset &rs, const QString &field)
{
    // A column that the result does not have reads as empty text, just like a null value, so
    // callers need not know the columns of each table.
    if (rs.fieldIndex(field) < 0)
        return QString();
    return DBTOOLS::NoNull(rs.value(field)).toString();
}

bool hasFlag(qint16 tabNr, int position)
{
    return DBTOOLS::TabHasFlagOrDefault(DBTOOLS::MakeFlagString({position}), tabNr);
}

// The prefix goes in front of a condition that names neither the logical
// name nor the prefix.
QString prefixedCondition(qint16 tabNr, const QString &condition, bool checkPrefixAnywhere)
{
    const QString text = condition.trimmed();
    if (text.isEmpty())
        return text;
    const QString prefix = DBTOOLS::GetTabPrefix(tabNr);
    const QString logical = DBTOOLS::GetTabIDName(tabNr) + QLatin1Char('.');
    if (text.startsWith(logical, Qt::CaseInsensitive))
        return text;
    // With the prefix GRP_, the condition "(GRP_CODE = 'A')" is left alone when the prefix may
    // stand anywhere. With the stricter test the bracket comes first, and the prefix would be put
    // in front of it.
    if (checkPrefixAnywhere ? text.contains(prefix, Qt::CaseInsensitive) : text.startsWith(prefix, Qt::CaseInsensitive))
        return text;
    // Only the front of the text is completed: "GRUPPE = 201" becomes "GRP_GRUPPE = 201". A
    // condition over several columns has to name each of them in full.
    return prefix + text;
}

// The select field of a search column (1 to 21).
QString seekField(qint16 tabNr, int column, bool groups, bool forCard)
{
    const QString prefix = DBTOOLS::GetTabPrefix(tabNr);
    // The card search names columns by prefix, as in GRP_CODE; the list search uses the logical
    // table name and a dot, as in GRUPPEN_ID.BEZEICH.
    const QString name = forCard ? prefix : DBTOOLS::GetTabIDName(tabNr) + QLatin1Char('.');
    switch (column) {
    case 1: return name + QLatin1String("RECID");
    // Columns without data are still selected, as a blank under their own alias. Leaving one out
    // would move each later field one grid column to the left.
    case 2: return QStringLiteral("' ' as KL_CODE");
    case 3: return QStringLiteral("' ' as KL_BEZEICH");
    case 4: return name + QLatin1String("CODE");
    case 5:
        // The alias gives the result the same column name as for the other tables.
        return tabNr == StdTextTable ? name + QLatin1String("TEXT as BEZEICH") : name + QLatin1String("BEZEICH");
    case 6: return groups ? QStringLiteral("GRUPPEN_ID.BEZEICH") : QStringLiteral("' ' as GR_BEZEICH");
    case 7: return QStringLiteral("' ' as GR2_BEZEICH");
    case 8: return QStringLiteral("' ' as GR3_BEZEICH");
    case 9: return QStringLiteral("' ' as GR4_BEZEICH");
    case 10: return QStringLiteral("' ' as GR5_BEZEICH");
    case 11: return QStringLiteral("' ' as ") + prefix + QLatin1String("TYP");
    case 12: return QStringLiteral("' ' as KD_ORT");
    case 13: return QStringLiteral("' ' as ") + prefix + QLatin1String("IMPORT");
    case 14: return QStringLiteral("' ' as ") + prefix + QLatin1String("EXPORT");
    case 15: return QStringLiteral("' ' as ") + prefix + QLatin1String("KL");
    case 16: return QStringLiteral("' ' as ") + prefix + QLatin1String("CHANGEDSTATE");
    case 17: return QStringLiteral("' ' as ") + prefix + QLatin1String("PROTECTED");
    case 18: return QStringLiteral("' ' as TECLAB_RECID");
    case 19: return QStringLiteral("' ' as TECLAB_CODE");
    case 20: return QStringLiteral("' ' as TECLAB_BEZEICH");
    case 21: return QStringLiteral("' ' as ") + prefix + QLatin1String("FIRMA");
    default: return QString();
    }
}

// The area-kind condition of the current plan work; "" for none.
QString areaKindCondition(int planungsArt)
{
    // The plan work and the stored kind do not run in step: 1 gives 1, 2 gives 0, 3 gives 2 and 4
    // gives 3. The number can't be put into the condition directly.
    switch (planungsArt) {
    case 1: return QStringLiteral("BA_TYP = 1");
    case 2: return QStringLiteral("BA_TYP = 0");
    case 3: return QStringLiteral("BA_TYP = 2");
    case 4: return QStringLiteral("BA_TYP = 3");
    default: return QString();
    }
}

bool formModeIs7()
{
    // Compared as trimmed text, so it makes no difference whether the value was stored as a number
    // or as text. In this mode the area searches leave out the BA_TYP condition.
    return VBTools::GetGlobalValue(VBTools::GVFormModus).toString().trimmed() == QLatin1String("7");
}

}  // namespace

// ---- Records and save fields ----

QString KatalogCaptionText(qint16 tabNr, qint32 count, const QString &caption, const QString &suffix)
{
    // An empty caption falls back to the table's own. Below, a negative count is worded like zero,
    // and one entry has its own singular text.
    QString text = caption.isEmpty() ? DBTOOLS::GetTabCaption(tabNr) : caption;
    if (count <= 0)
        text += QLatin1String(" (") + LanguageBas::GetText(1153) + suffix + QLatin1Char(')');
    else if (count == 1)
        text += QLatin1String(" (1 ") + LanguageBas::GetText(216) + QLatin1Char(' ') + suffix + QLatin1Char(')');
    else
        text += QLatin1String(" (") + QString::number(count) + QLatin1Char(' ') + LanguageBas::GetText(217) +
                QLatin1Char(' ') + suffix + QLatin1Char(')');
    return text;
}

void SetKatalogCaption(QWidget *form, qint16 tabNr, qint32 count, const QString &caption, const QString &suffix)
{
    if (form)
        form->setWindowTitle(KatalogCaptionText(tabNr, count, caption, suffix));
}

bool OpenStammRecord(RecordsetPtr &rs, qint16 tabNr, const QString &condition, bool silent)
{
    // The old recordset is closed first, so after a failed open the caller holds null and not the
    // previous record. An empty result also returns false but leaves an open recordset in rs,
    // which the caller still has to close.
    CloseStammRecordset(rs);
    // The condition is inserted as it stands: it must not be empty and has to carry full column
    // names, since no prefix is added here.
    const QString sql = QStringLiteral("SELECT * FROM ") + DBTOOLS::GetTabName(tabNr) + QLatin1String(" WHERE ") + condition;
    RecordsetPtr opened;
    if (!DBTOOLS::OpenRS(opened, sql, db::dbOpenSnapshot, DBTOOLS::PassThroughMode(), silent))
        return false;
    rs = std::move(opened);
    return rs && rs->recordCount() > 0;
}

void CloseStammRecordset(RecordsetPtr &rs)
{
    if (rs) {
        rs->close();
        // With the pointer reset, a second call does nothing.
        rs.reset();
    }
}

QString SetStammSQLFields(QWidget *form, qint32 recid, qint16 tabNr, SQLDefinition &statement)
{
    VBTools::TrimTextBoxes(form);
    if (recid != 0) {
        QLineEdit *code = boxOf(form, "Code");
        // A record that exists may not lose its code: an emptied box is filled with the record
        // number, 42 giving "42". This has to happen before CardToSQL, which takes the fields from
        // the form.
        if (code && code->text().trimmed().isEmpty())
            code->setText(QString::number(recid));
        OCXTools::CardToSQL(form, statement);
        return boxText(form, "Code");
    }
    OCXTools::CardToSQL(form, statement);
    // The returned code is the one put into the statement, which differs from the box when that
    // was empty and a time code took its place.
    return SetNewRecordDefaults(statement, tabNr, 0, boxText(form, "Code"), boxText(form, "Bezeich"));
}

QString TimeCode(double dayNumber)
{
    // Five integer digits, the decimal sign and ten decimals; from the 8th
    // character on: the second to the tenth decimal.
    const double fraction = dayNumber - std::floor(dayNumber);
    // One unit is a ten-thousand-millionth of a day, about 8.6 microseconds. Day number 45000.75
    // gives 7500000000 here and the code 500000000.
    const qint64 tenDecimals = qRound64(fraction * 1e10);
    // The remainder catches a fraction that rounds up to a whole day: 0.99999999999 becomes
    // 10000000000, which has eleven digits, and turns into ten zeros. The padding keeps leading
    // zeros, so the code has nine digits at any time of day.
    const QString decimals = QStringLiteral("%1").arg(tenDecimals % 10000000000LL, 10, 10, QLatin1Char('0'));
    return decimals.mid(1);
}

QString SetNewRecordDefaults(SQLDefinition &statement, qint16 tabNr, qint32 recid, const QString &code,
                             const QString &designation, const QString &, const QString &, const QString &)
{
    // Taken once, so a record saved with neither code nor designation gets the same text in both.
    const QString timeCode = TimeCode(vb::Now());
    // Defaults are for new records only; with a record number nothing is set and the answer is
    // empty.
    if (recid != 0)
        return QString();
    const QString newCode = code.trimmed().isEmpty() ? timeCode : code;
    statement.SQLSet(QStringLiteral("CODE"), vb::Variant(newCode));
    // A standard text is stored as typed, even when empty. The other tables get the time code in
    // place of a blank designation.
    if (tabNr == StdTextTable)
        statement.SQLSet(QStringLiteral("TEXT"), vb::Variant(designation));
    else
        statement.SQLSet(tabNr == ClinicTable ? QStringLiteral("NAME1") : QStringLiteral("BEZEICH"),
                         vb::Variant(designation.trimmed().isEmpty() ? timeCode : designation));
    return newCode;
}

DoubleEntry FindDoubleEntries(QWidget *form, qint16 tabNr, qint32 recid, QString &list, QString *sql)
{
    list.clear();
    const QString prefix = DBTOOLS::GetTabPrefix(tabNr);
    SQLDefinition statement;
    statement.SQLRecordMode(DBTOOLS::PassThroughMode());
    statement.SQLSelect(QStringLiteral(" * "));
    statement.SQLFrom(vb::Variant(qint32(tabNr)));
    // The code has to be equal, while the designation is compared with LIKE. Either match makes
    // the record a double entry.
    const QString codeCondition = prefix + QLatin1String("CODE = ") + DBTOOLS::SQLString(boxText(form, "Code"), false, false, true);
    if (tabNr != StdTextTable) {
        statement.SQLWhere(prefix + QLatin1String("BEZEICH LIKE ") +
                           DBTOOLS::SQLString(boxText(form, "Bezeich"), false, false, true));
        statement.SQLWhereOr(codeCondition);
    } else {
        statement.SQLWhere(codeCondition);
    }
    const QString text = statement.SQLExt(tabNr);
    // Handed out before the statement is run, so that the caller can show it when opening fails.
    if (sql)
        *sql = text;
    RecordsetPtr rs;
    if (!DBTOOLS::OpenRS(rs, text, db::dbOpenSnapshot, statement.SQLRecordMode(), true) || !rs)
        return DoubleEntry::ReadFailed;
    if (rs->recordCount() > 0) {
        for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
            // The record being saved would always match itself. A new one passes 0 as its number.
            if (DBTOOLS::NoNull(rs->value(prefix + QLatin1String("RECID"))).toLong() == recid)
                continue;
            list += rsText(*rs, prefix + QLatin1String("CODE"));
            if (tabNr != StdTextTable)
                list += QLatin1String(" - ") + rsText(*rs, prefix + QLatin1String("BEZEICH"));
            list += QLatin1String("\r\n");
        }
    }
    // A walk that ended early may have passed over a duplicate.
    const bool whole = !rs->walkFailed();
    rs->close();
    // A failed walk outranks the duplicates already collected: the result is then ReadFailed even
    // if the list has entries.
    if (!whole)
        return DoubleEntry::ReadFailed;
    return list.isEmpty() ? DoubleEntry::None : DoubleEntry::Found;
}

void ShowDoubleEntries(const QString &list)
{
    LanguageBas::ShowMsgVar(8000, QLatin1String("\r\nCode - Bezeichung\r\n\r\n") + list, QString(), QString(), 0);
}

bool CheckDoubleEntry(QWidget *form, qint16 tabNr, qint32 recid, bool, qint32)
{
    // A check that cannot read stops the save: going on without it could
    // store a duplicate. The form keeps what was typed for another try.
    QString list, sql;
    // True means that the save has to stop, which holds for a duplicate as well as for a failed
    // read.
    switch (FindDoubleEntries(form, tabNr, recid, list, &sql)) {
    case DoubleEntry::None:
        return false;
    case DoubleEntry::Found:
        ShowDoubleEntries(list);
        return true;
    case DoubleEntry::ReadFailed:
        break;
    }
    // A refused lock gets its own message, as another try may succeed; other errors are shown with
    // the statement. The test uses the last database error, so no other database call should come
    // before it.
    if (db::err::isLockRefusal(DBTOOLS::GetLastDBError()))
        LanguageBas::ShowMsg(MsgCheckLocked);
    else
        DBTOOLS::ShowDBErrors(sql);
    return true;
}

bool HasGruppeField(qint16 tabNr) { return hasFlag(tabNr, 14); }
bool HasGruppe2Field(qint16 tabNr) { return hasFlag(tabNr, 56); }

// Group column n: GRUPPE, GRUPPE2, GRUPPE3, GRUPPE4, GRUPPE5.
bool HasGruppeFieldN(qint16 tabNr, int n)
{
    // The order of the positions is the group number: n = 2 looks up the second entry, 56. With n
    // = 0 the question is whether the table has at least one of these columns; other values
    // outside 1 to 5 give false.
    static const int positions[] = {14, 56, 89, 90, 91};
    if (n == 0) {
        for (int p : positions) {
            if (hasFlag(tabNr, p))
                return true;
        }
        return false;
    }
    if (n < 1 || n > 5)
        return false;
    return hasFlag(tabNr, positions[n - 1]);
}

// ---- Searches ----

bool GroupsSwitchedOn() { return g_groups; }
void InitSeekGroupSwitch(bool noGroups) { g_groups = !noGroups; }

void InitSeekTabColumns(grid::SpreadGrid *grid, qint16 tabNr, bool, bool noGroups, int colourSwitch, bool resultGrid)
{
    // Set ahead of the null test, so the switch takes effect for later searches even when no grid
    // is passed.
    g_groups = !noGroups;
    if (!grid)
        return;
    const bool showGroup = HasGruppeField(tabNr) && g_groups;
    grid->setMaxCols(SeekColumns);
    // The criteria grid has a single row to type in. The result grid keeps the rows it has.
    if (!resultGrid)
        grid->setMaxRows(1);
    const vb::Variant colour = VBTools::GetGlobalValue(VBTools::GVSuchtabFarbe);
    // A colour switch of -1 or a global value that was not set leaves the background at 0.
    const qint32 back = colourSwitch != -1 && !colour.isEmpty() && !colour.isNull() ? colour.toLong() : 0;
    grid->setRowHeightUnits(0, 11.5);
    using namespace grid;
    const int editOrStatic = resultGrid ? CellTypeStaticText : CellTypeEdit;
    const int intOrStatic = resultGrid ? CellTypeStaticText : CellTypeInteger;
    // Tables with a group column get the narrower code column, whether or not the group is shown
    // at the moment.
    const double codeWidth = tabNr == AreaTable || tabNr == 16 || HasGruppeField(tabNr) ? 6 : 9.2;
    struct Col {
        double width;
        vb::Variant header;
        int type;
        qint32 length;
    };
    const qint32 designationLength = tabNr == AreaTable || tabNr == 16 ? 50 : 50000;
    // One entry for each grid column, from column 1. A width of 0 hides the column, so in general
    // only code, designation and, if switched on, the group are visible.
    const Col cols[SeekColumns] = {
        {0, vb::Variant(), resultGrid ? CellTypeStaticText : CellTypeInteger, 0},
        {0, vb::Variant(), editOrStatic, 20},
        {0, vb::Variant(), editOrStatic, designationLength},
        {codeWidth, vb::Variant(270), editOrStatic, 20},
        {18, vb::Variant(tabNr == StdTextTable ? 48 : 51), editOrStatic, resultGrid ? 50000 : 50},
        {showGroup ? 18.0 : 0.0, showGroup ? vb::Variant(58) : vb::Variant(), intOrStatic, 50},
        {0, vb::Variant(), intOrStatic, 50},
        {0, vb::Variant(), intOrStatic, 50},
        {0, vb::Variant(), intOrStatic, 50},
        {0, vb::Variant(), intOrStatic, 50},
        {0, vb::Variant(), resultGrid ? CellTypeStaticText : CellTypeComboBox, 50},
        {0, vb::Variant(679), editOrStatic, 10},
        {0, vb::Variant(), editOrStatic, 20},
        {0, vb::Variant(), editOrStatic, 20},
        {0, vb::Variant(), editOrStatic, 20},
        {0, vb::Variant(), CellTypeCheckBox, 0},
        {0, vb::Variant(), CellTypeCheckBox, 0},
        {0, vb::Variant(), CellTypeStaticText, 20},
        {0, vb::Variant(), editOrStatic, 20},
        {0, vb::Variant(), editOrStatic, resultGrid ? 50000 : 50},
        {0, vb::Variant(), editOrStatic, resultGrid ? 50000 : 50},
    };
    for (int c = 0; c < SeekColumns; ++c) {
        // A hidden column gets an empty header. Column 12, for example, names text 679 but has
        // width 0, so that text is not set.
        TabTools::SetColumn(grid, c + 1, cols[c].width, cols[c].width > 0 ? cols[c].header : vb::Variant(QString()),
                            cols[c].type, false, cols[c].length, std::nullopt, std::nullopt, 0, back);
    }
    // Has to follow the loop, which gives column 6 the integer type; filling turns the cell into a
    // combo box with the groups that belong to this table.
    if (!resultGrid && showGroup)
        FillGruppeCombo(GroupTable, grid, 6, tabNr, 0);
    // The designation takes the rest of the width.
    double total = 0;
    for (int c = 1; c <= SeekColumns; ++c)
        total += grid->ColWidth(c);
    const double client = grid::SpreadGrid::TwipsToColWidth(grid->viewport()->width() * grid->twipsPerPixelX());
    // Only spare width is given out. With 60 units of room, a code of 6 and a designation of 18,
    // the designation grows by 36 to 54. If the columns are already wider than the grid, nothing
    // shrinks.
    if (client - total > 0)
        grid->setColWidth(5, grid->ColWidth(5) + (client - total));
    if (resultGrid) {
        VBTools::SafeSetFocus(grid);
        // Starts at column 2 because column 1 holds the record number. The first column with a
        // width becomes the active one.
        for (int c = 2; c <= SeekColumns; ++c) {
            if (grid->ColWidth(c) > 0) {
                grid->SetActiveCell(c, 1);
                break;
            }
        }
    }
    TabTools::SetSeekTabColors(grid);
}

bool BuildSeekStatement(SQLDefinition &statement, qint16 tabNr, grid::SpreadGrid *criteria, int column,
                        const QString &extraCondition, bool groups, bool forCard)
{
    // The kind of plan work is read from the shared hand-over values at the moment of the call. A
    // caller that needs a different one uses BuildSeekStatementFor directly.
    return BuildSeekStatementFor(statement, tabNr, criteria, column, extraCondition, groups, forCard,
                                 framework::HandOver().PlanungsArt);
}

bool BuildSeekStatementFor(SQLDefinition &statement, qint16 tabNr, grid::SpreadGrid *criteria, int column,
                           const QString &extraCondition, bool groups, bool forCard, int planungsArt)
{
    if (!criteria)
        return false;
    criteria->SetActiveCell(column, 1);
    const QString typed = criteria->cellText(column, 1);
    // A blank criterion leaves the statement untouched and returns false, on which the callers
    // start no search.
    if (vb::Trim(typed).isEmpty())
        return false;
    const QString prefix = DBTOOLS::GetTabPrefix(tabNr);
    const QString name = forCard ? prefix : DBTOOLS::GetTabIDName(tabNr) + QLatin1Char('.');
    statement.SQLRecordMode(DBTOOLS::PassThroughMode());
    // Starts with an empty field list, to which the loop below adds the columns one by one in grid
    // order.
    statement.SQLSelect(QString());
    statement.SQLFrom(vb::Variant(qint32(tabNr)));
    // Brings in the table that GRUPPEN_ID.BEZEICH refers to. Without this join, the group field
    // and a search in column 6 would name a table that the statement does not contain.
    if (groups)
        statement.SQLJoin(vb::Variant(qint32(tabNr)), QStringLiteral("GRUPPE"), vb::Variant(qint32(GroupTable)),
                          QStringLiteral("RECID"));
    const int fieldCount = forCard ? 11 : SeekColumns;
    for (int c = 1; c <= fieldCount; ++c) {
        // The card search lists KD_ORT as its eleventh field.
        statement.SQLField(forCard && c == 11 ? QStringLiteral("' ' as KD_ORT") : seekField(tabNr, c, groups, forCard));
    }
    QString field;
    QString order;
    switch (column) {
    case 4:
        field = name + QLatin1String("CODE");
        order = field;
        break;
    case 5:
        // In the list search, standard texts are found by their text but sorted by their code.
        if (tabNr == StdTextTable && !forCard) {
            field = name + QLatin1String("TEXT");
            order = name + QLatin1String("CODE");
        } else {
            field = name + QLatin1String("BEZEICH");
            order = field;
        }
        break;
    case 6:
        field = QStringLiteral("GRUPPEN_ID.BEZEICH");
        // Hits of a group search are sorted by their own designation, not by the name of the
        // group.
        order = name + QLatin1String("BEZEICH");
        break;
    // Text typed into another column adds neither a condition nor an order.
    default:
        break;
    }
    if (!field.isEmpty()) {
        // Text 1842 is the entry that FillGruppeCombo puts at the top of the group list. Choosing
        // it asks for rows where the field is null instead of looking for that wording.
        if (!forCard && typed == LanguageBas::GetText(1842)) {
            statement.SQLWhere(field + QLatin1String(" IS NULL "));
        } else {
            QString text = typed;
            // Drops the six characters of the leading word and its blank: "Regel 12" is searched
            // as "12".
            if (!forCard && text.startsWith(QLatin1String("Regel ")))
                text = text.mid(6);
            statement.SQLWhere(field + QLatin1String(" LIKE ") + DBTOOLS::SQLString(vb::UCase(text.trimmed()), column == 5));
        }
        statement.SQLOrder(order);
    }
    const QString extra = prefixedCondition(tabNr, extraCondition, !forCard);
    if (!extra.isEmpty())
        statement.SQLWhere(extra);
    if (tabNr == AreaTable && !formModeIs7()) {
        QString kind;
        if (forCard) {
            const framework::HandOverValues &h = framework::HandOver();
            // The first flag that is set wins, and without one the kind is 0, so an area search
            // from a card has a kind condition in each case. The list search goes by planungsArt,
            // where an unlisted value means no condition.
            kind = h.IstPflegeStandard ? QStringLiteral("BA_TYP = 2")
                   : h.IstHygieneplan  ? QStringLiteral("BA_TYP = 1")
                   : h.IstAufbereitung ? QStringLiteral("BA_TYP = 3")
                                       : QStringLiteral("BA_TYP = 0");
        } else {
            kind = areaKindCondition(planungsArt);
        }
        if (!kind.isEmpty())
            statement.SQLWhere(kind);
    }
    // Taken after the last condition was added, so GetLastSeekWhere returns the complete filter.
    g_lastWhere = statement.SQLWhere();
    return true;
}

void SeekKatalog(QWidget *form, std::unique_ptr<SeekCls> &seek, qint16 tabNr, grid::SpreadGrid *criteria, int column,
                 bool, const QString &extraCondition, bool, grid::SpreadGrid *resultGrid, qint32 cardHeight,
                 bool showWindow, bool singleChoice)
{
    SeekKatalogMode(form, seek, tabNr, criteria, column, extraCondition, resultGrid, cardHeight, showWindow,
                    singleChoice, framework::HandOver().PlanungsArt);
}

void SeekKatalogMode(QWidget *form, std::unique_ptr<SeekCls> &seek, qint16 tabNr, grid::SpreadGrid *criteria,
                     int column, const QString &extraCondition, grid::SpreadGrid *resultGrid, qint32 cardHeight,
                     bool showWindow, bool singleChoice, int planungsArt)
{
    // The group column needs both: a table that has the field and the shared switch being on.
    const bool groups = HasGruppeField(tabNr) && g_groups;
    SQLDefinition statement;
    // Leaves before the old list is unloaded, so a search without a criterion keeps the list on
    // screen.
    if (!BuildSeekStatementFor(statement, tabNr, criteria, column, extraCondition, groups, false, planungsArt))
        return;
    if (seek)
        seek->SeekUnload(false);
    seek = std::make_unique<SeekCls>();
    // Tells the new list which grid and heights it may use, before it is shown. Without a form the
    // height is passed as 0.
    seek->setSeekErgTable(resultGrid, form ? qint32(twipsFromPixelsY(form->height())) : 0, cardHeight, showWindow);
    seek->SeekMaxShow(MaxSearchRows);
    const QString columns = groups ? QStringLiteral("0|0|0|8|25|15|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0")
                                   : QStringLiteral("0|0|0|8|25|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0");
    // Looked up by object name among the form's children; a form without such a widget passes
    // null.
    QWidget *callBack = form ? form->findChild<QWidget *>(QStringLiteral("SeekTabCallBack")) : nullptr;
    // The list may be closed, and its object replaced, from inside the call.
    SeekCls *list = seek.get();
    list->SeekTabShowSQL(form, callBack, columns, false, statement, true, !singleChoice);
    // The criteria are emptied from column 4 on, ready for the next search. The grid has to
    // outlive the call above, while the list object is not touched again after it.
    if (criteria)
        TabTools::TabClearRange(criteria, 4, 1, criteria->MaxCols(), std::max(1, criteria->MaxRows()));
}

void SeekKatalogCard(QWidget *form, std::unique_ptr<SeekCls> &seek, qint16 tabNr, grid::SpreadGrid *criteria,
                     int column, bool, const QString &extraCondition, bool, bool singleChoice)
{
    const bool groups = HasGruppeField(tabNr) && g_groups;
    SQLDefinition statement;
    // Works like SeekKatalogMode, but with the shorter field list and plain prefixed names, and
    // without handing a result grid to the list.
    if (!BuildSeekStatementFor(statement, tabNr, criteria, column, extraCondition, groups, true,
                               framework::HandOver().PlanungsArt))
        return;
    if (seek)
        seek->SeekUnload(false);
    seek = std::make_unique<SeekCls>();
    seek->SeekMaxShow(MaxSearchRows);
    const QString columns =
        groups ? QStringLiteral("0|0|0|8|25|15|0|0|0|0|0|0|0|0|0") : QStringLiteral("0|0|0|8|25|0|0|0|0|0|0|0|0|0");
    QWidget *callBack = form ? form->findChild<QWidget *>(QStringLiteral("SeekTabCallBack")) : nullptr;
    SeekCls *list = seek.get();
    list->SeekTabShowSQL(form, callBack, columns, false, statement, true, !singleChoice);
    if (criteria)
        TabTools::TabClearRange(criteria, 4, 1, criteria->MaxCols(), std::max(1, criteria->MaxRows()));
}

void SeekKatalogItem(qint16 tabNr, std::unique_ptr<SeekCls> &seek, grid::SpreadGrid *grid, int column, qint32 row,
                     const QString &extraCondition, bool multiChoice, int codeColumn, int, SQLDefinition *ready,
                     qint32 maxRowCount, bool noOwner)
{
    if (!grid)
        return;
    // The code column fixes its neighbours: the record number stands to its left and the
    // designation to its right. The default 2 therefore means columns 1, 2 and 3.
    const int c = codeColumn == 0 ? 2 : codeColumn;
    grid->SetActiveCell(column, row);
    if (vb::Trim(grid->cellText(column, row)).isEmpty()) {
        // Emptying the code or the designation clears the record number with it, so the row does
        // not go on pointing to an entry that is no longer shown.
        TabTools::TabClearRange(grid, c - 1, row, c + 1, row);
        grid->Refresh();
        return;
    }
    const QString prefix = DBTOOLS::GetTabPrefix(tabNr);
    const QString text = grid->cellText(column, row).trimmed();
    SQLDefinition own;
    // A ready statement is extended in place. Its owner finds the conditions and the order of this
    // search in it afterwards, so it needs a fresh one for the next search.
    SQLDefinition &statement = ready ? *ready : own;
    if (!ready) {
        statement.SQLRecordMode(DBTOOLS::PassThroughMode());
        statement.SQLSelect(prefix + QLatin1String("RECID, ") + prefix + QLatin1String("CODE, ") + prefix +
                            (tabNr == StdTextTable ? QLatin1String("TEXT") : QLatin1String("BEZEICH")));
        statement.SQLFrom(vb::Variant(qint32(tabNr)));
    }
    const QString extra = prefixedCondition(tabNr, extraCondition, false);
    if (!extra.isEmpty())
        statement.SQLWhere(extra);
    bool byCode = false;
    // With the code in column 2, text in column 2 searches by code and text in column 3 by
    // designation. Another column ends the call without a search and leaves the old list alone.
    if (column == c) {
        byCode = true;
        statement.SQLWhere(prefix + QLatin1String("CODE LIKE ") + DBTOOLS::SQLString(text));
        statement.SQLOrder(prefix + QLatin1String("CODE"));
    } else if (column == c + 1) {
        // Standard texts keep their designation in TEXT.
        const QString field = tabNr == StdTextTable ? QStringLiteral("TEXT") : QStringLiteral("BEZEICH");
        statement.SQLWhere(prefix + field + QLatin1String(" LIKE ") + DBTOOLS::SQLString(text, true));
        statement.SQLOrder(prefix + field);
    } else {
        return;
    }
    AddValidityFilter(tabNr, statement);
    if (seek)
        seek->SeekUnload(false);
    seek = std::make_unique<SeekCls>();
    // Without an owner the list is given no card; otherwise it belongs to the window that holds
    // the grid.
    QWidget *card = noOwner ? nullptr : grid->window();
    SeekCls *list = seek.get();
    list->SeekTabItem(card, grid, column, row, SeekSource(statement), byCode, false, multiChoice, QString(), QString(),
                      false, QString(), false, 3, maxRowCount);
    grid->Refresh();
}

void FillGruppeCombo(qint16 listTable, grid::SpreadGrid *grid, int column, qint32 owner, qint32 client)
{
    if (!grid)
        return;
    VBTools::WaitCursorOn();
    // The cell becomes an empty combo box before anything is read, so it has the right type even
    // if the read fails or finds nothing.
    TabTools::SetCellFormat(grid, column, 1, vb::Variant(QString()), -1, std::nullopt, std::nullopt, std::nullopt,
                            int(grid::CellTypeComboBox));
    const QString prefix = DBTOOLS::GetTabPrefix(listTable);
    SQLDefinition statement;
    statement.SQLRecordMode(DBTOOLS::PassThroughMode());
    statement.SQLSelect(prefix + QLatin1String("BEZEICH"));
    statement.SQLFrom(vb::Variant(qint32(listTable)));
    // Groups carry the number of the table they belong to, so an owner of 201 lists only groups
    // with GRUPPE 201. Zero or less lists them without this limit.
    if (owner > 0)
        statement.SQLWhere(prefix + QLatin1String("GRUPPE = ") + QString::number(owner));
    if (client > 0)
        statement.SQLWhere(prefix + QLatin1String("KLINIK = ") + QString::number(client));
    statement.SQLOrder(prefix + QLatin1String("BEZEICH"));
    RecordsetPtr rs;
    if (DBTOOLS::OpenRS(rs, statement.SQL(), db::dbOpenSnapshot, statement.SQLRecordMode()) && rs) {
        if (rs->recordCount() > 0) {
            // The entry for "no group" comes first, and BuildSeekStatementFor recognises it by its
            // text. It is left out when there are no groups at all.
            QStringList items{LanguageBas::GetText(1842)};
            for (rs->moveFirst(); !rs->eof(); rs->moveNext())
                items << DBTOOLS::NoNull(rs->value(0)).toString();
            // The list goes to the cell chosen by column and row, so both have to be set first.
            // Tabs separate the entries.
            grid->setCol(column);
            grid->setRow(1);
            grid->setTypeComboBoxList(items.join(QLatin1Char('\t')));
        }
        rs->close();
    }
    VBTools::WaitCursorOff();
}

// ---- Form helpers ----

void ResizeKatalogForm(QWidget *form, qint32 minHeight, qint32 minWidth, SeekCls *seek)
{
    // Resizing the form can lead back into this function through its resize event. The flag ends
    // such a nested call, and as it is static it holds for all forms at once.
    static bool running = false;
    if (!form || running)
        return;
    running = true;
    const int cardPx = pixelsFromTwipsY(minHeight);
    int height = form->height();
    // The form is never lower than its card. When the list has its own window, the form shrinks to
    // the card exactly.
    if (height < cardPx || (seek && seek->ShowWindow))
        height = cardPx;
    // Despite the name, a width above 0 is applied exactly and not as a lower limit.
    const int width = minWidth > 0 ? pixelsFromTwipsX(minWidth) : form->width();
    if (form->width() != width || form->height() != height)
        form->resize(width, height);
    if (auto *erg = form->findChild<grid::SpreadGrid *>(QStringLiteral("SuchErgTab"))) {
        // The result grid takes the space below the card. With a form of 400 pixels, a card of 205
        // and a margin of 6, 195 remain and the grid is 189 high. It is hidden when no more than
        // three margins remain.
        const int rest = form->height() - cardPx;
        const int margin = erg->x() > 0 ? erg->x() : 6;
        erg->setGeometry(margin, cardPx, form->width() - 2 * margin, std::max(0, rest - margin));
        erg->setVisible(rest > 3 * margin);
    }
    running = false;
}

void ToggleSeekWindow(QWidget *form, qint32 cardHeight, SeekCls *seek)
{
    if (!seek || !form)
        return;
    // A loaded list switches itself over. Otherwise only the flag is turned for the next list, and
    // the form is sized to match: the card alone for a separate window, or the card plus the room
    // for an embedded list.
    if (seek->SeekTabLoaded()) {
        seek->SeekToggleShowWindow();
        return;
    }
    seek->ShowWindow = !seek->ShowWindow;
    form->resize(form->width(),
                 pixelsFromTwipsY(seek->ShowWindow ? cardHeight : cardHeight + SeekCls::EmbeddedListTwips));
}

bool CheckUserCanNewOrModify(QWidget *, bool isNew)
{
    return isNew ? VBTools::CheckUserCanNew() : VBTools::CheckUserCanModify();
}

void SetPropertyIfChanged(QWidget *control, const char *property, int value)
{
    // Skips the write when the value is already there, which avoids needless change handling. A
    // property that does not exist reads as 0.
    if (control && control->property(property).toInt() != value)
        control->setProperty(property, value);
}

// ---- Operations for other catalogue kinds ----

bool CheckDeleteAllowed(qint16, qint32, qint32, bool, bool) { return true; }

bool CheckUseInTables(qint32 recid, bool showMessages, const QList<QPair<qint16, QString>> &uses)
{
    // Stops at the first table that uses the record, so the user sees one message and not one for
    // each table.
    for (const auto &use : uses) {
        if (CheckFieldUse(recid, showMessages, use.first, use.second))
            return true;
    }
    return false;
}

bool CheckLinkListUse(qint32, qint16, bool, bool) { return false; }

bool CheckFieldUse(qint32 recid, bool showMessages, qint16 tabNr, const QString &column, const QString &extraCondition)
{
    // A table that does not exist in this database can't refer to the record and counts as not
    // using it.
    if (!DBTOOLS::TableExists(vb::Variant(qint32(tabNr)), true))
        return false;
    VBTools::WaitCursorOn();
    SQLDefinition statement;
    statement.SQLRecordMode(qint16(DBTOOLS::PassThroughMode() + 256));
    statement.SQLSelect(DBTOOLS::GetTabIDName(tabNr) + QLatin1String(".RECID"));
    statement.SQLFrom(vb::Variant(qint32(tabNr)));
    // The column may be given with or without the table's prefix; it is completed if needed.
    statement.SQLWhere(prefixedCondition(tabNr, column, true) + QLatin1String(" = ") + QString::number(recid));
    if (!extraCondition.trimmed().isEmpty())
        statement.SQLWhere(prefixedCondition(tabNr, extraCondition, true));
    RecordsetPtr rs;
    bool used = false;
    if (DBTOOLS::OpenRS(rs, statement.SQL(), db::dbOpenSnapshot, DBTOOLS::PassThroughMode()) && rs) {
        used = rs->recordCount() > 0;
        rs->close();
    }
    VBTools::WaitCursorOff();
    if (used && showMessages)
        LanguageBas::ShowMsgVar(2100, DBTOOLS::GetTabCaption(tabNr), QString(), QString(), 0);
    return used;
}

bool CheckParameterUse(qint16, qint32, bool) { return false; }
bool CheckRuleUse(qint32, qint16) { return false; }

bool ReplaceReferences(QLabel *progress, qint32 oldNr, qint32 newNr, const QList<QPair<qint16, QString>> &uses)
{
    return ReplaceReferencesWhere(progress, oldNr, newNr, QString(), uses);
}

bool ReplaceReferencesWhere(QLabel *progress, qint32 oldNr, qint32 newNr, const QString &extraCondition,
                            const QList<QPair<qint16, QString>> &uses)
{
    // The updates run one after the other. The first failure ends the loop, and tables handled
    // before it have already been updated.
    for (const auto &use : uses) {
        // A missing table is passed over and does not count as a failure.
        if (!DBTOOLS::TableExists(vb::Variant(qint32(use.first)), true))
            continue;
        const QString caption = DBTOOLS::GetTabCaption(use.first);
        if (progress)
            progress->setText(QLatin1String(" Ersetze in ") + caption + QLatin1String("    Feld: ") + use.second);
        const QString column = prefixedCondition(use.first, use.second, true);
        // The same column is set and tested: for CHE_GRUPPE with old number 5 and new number 8
        // this reads SET CHE_GRUPPE = 8 WHERE CHE_GRUPPE = 5.
        QString sql = QStringLiteral("UPDATE ") + DBTOOLS::GetTabName(use.first) + QLatin1String(" SET ") + column +
                      QLatin1String(" = ") + QString::number(newNr) + QLatin1String(" WHERE ") + column +
                      QLatin1String(" = ") + QString::number(oldNr);
        if (!extraCondition.trimmed().isEmpty())
            sql += QLatin1String(" AND ") + prefixedCondition(use.first, extraCondition, true);
        if (!DBTOOLS::ExecSQL(sql, DBTOOLS::PassThroughMode(), false, true)) {
            ui::MessageService::instance().show(QLatin1String(" Fehler beim Replace : ") + caption +
                                                    QLatin1String("    Feld: ") + use.second,
                                                QString(), ui::OkOnly);
            return false;
        }
    }
    return true;
}

QString SetStammSQLFieldsExt(QWidget *form, qint32 recid, qint16 tabNr, SQLDefinition &statement)
{
    return SetStammSQLFields(form, recid, tabNr, statement);
}

DBTOOLS::RowCount CountKatalog(qint16 tabNr, const QString &condition, bool silent)
{
    const QString filter = prefixedCondition(tabNr, condition, true);
    // A blank condition is passed on as an empty variant and not as an empty text.
    return DBTOOLS::CountRecords(tabNr, filter.isEmpty() ? vb::Variant() : vb::Variant(filter), silent);
}

QString GetCodeTexts(const QString &, const QString &, const QString &) { return QString(); }

bool UpdateRecordFields(qint16 tabNr, qint32 recid, const QStringList &fields, const QList<vb::Variant> &values)
{
    // Fields and values are matched by position, so lists of different length are refused before
    // anything is written.
    if (fields.isEmpty() || fields.size() != values.size())
        return false;
    const QString prefix = DBTOOLS::GetTabPrefix(tabNr);
    SQLDefinition statement;
    statement.SQLRecordMode(DBTOOLS::PassThroughMode());
    statement.SQLUpdate(vb::Variant(qint32(tabNr)));
    for (int i = 0; i < fields.size(); ++i) {
        QString name = fields.at(i);
        // SQLSet is given names without the prefix throughout, so GRP_CODE is cut to CODE; a name
        // without the prefix goes through unchanged.
        if (name.startsWith(prefix, Qt::CaseInsensitive))
            name = name.mid(prefix.size());
        vb::Variant value = values.at(i);
        // Text that is empty or only blanks is stored as null. Numbers, including 0, are written
        // as they are.
        if (value.isString() && value.text().trimmed().isEmpty())
            value = vb::Variant::null();
        statement.SQLSet(name, value);
    }
    // Limits the update to the one record; without this condition the whole table would be
    // overwritten.
    statement.SQLWhere(prefix + QLatin1String("RECID = ") + QString::number(recid));
    return DBTOOLS::ExecSQL(statement.SQL(), statement.SQLRecordMode());
}

bool OpenStammRecordDynaset(RecordsetPtr &rs, qint16 tabNr, const QString &condition)
{
    CloseStammRecordset(rs);
    const QString sql = QStringLiteral("SELECT * FROM ") + DBTOOLS::GetTabName(tabNr) + QLatin1String(" WHERE ") + condition;
    RecordsetPtr opened;
    // Differs from OpenStammRecord in opening a dynaset, the kind that can be edited, and in not
    // using the pass-through mode. The result and the ownership of rs follow the same rules.
    if (!DBTOOLS::OpenRS(opened, sql, db::dbOpenDynaset, 0))
        return false;
    rs = std::move(opened);
    return rs && rs->recordCount() > 0;
}

void InitKatalogToolbar(QWidget *, bool, const QList<QWidget *> &) {}
void FillRegelCombo(qint16, grid::SpreadGrid *, int) {}
void SetImportCodeCaptions(QWidget *) {}
void FillImportCodesFromCode(QWidget *) {}
QString GetValidityWhere(qint16) { return QString(); }

QString CombineValidityWhere(qint16 tabNr, const QString &condition)
{
    const QString validity = GetValidityWhere(tabNr);
    if (validity.isEmpty())
        return condition;
    // The two parts are joined without brackets. As AND binds tighter than OR, a condition
    // containing OR has to bring its own.
    return condition.isEmpty() ? validity : condition + QLatin1String(" AND ") + validity;
}

void AddValidityFilter(qint16, SQLDefinition &, const QString &, bool) {}

bool HasFeature87(qint16 tabNr) { return hasFlag(tabNr, 87); }

void SetSeekFlag(int value) { g_seekFlag = value; }
// Only stored and returned for callers; the searches here do not look at it.
int GetSeekFlag() { return g_seekFlag; }
QString GetLastSeekWhere() { return g_lastWhere; }
void ClearLastSeekWhere() { g_lastWhere.clear(); }

void SeekKatalogItemService::SeekKatalogItem(qint16 DBID, std::unique_ptr<SeekCls> &seek, grid::SpreadGrid *grid,
                                             int column, qint32 row, const QString &where, bool multiChoice,
                                             int codeColumn, int filterSwitch, SQLDefinition *statement,
                                             qint32 maxRowCount, bool flag)
{
    // The namespace has to be written out: the bare name would find this method again and call
    // itself without end.
    Katalog::SeekKatalogItem(DBID, seek, grid, column, row, where, multiChoice, codeColumn, filterSwitch, statement,
                             maxRowCount, flag);
}

void SeekKatalogItemService::SeekKatalogCard(QWidget *form, std::unique_ptr<SeekCls> &seek, qint16 DBID,
                                             grid::SpreadGrid *criteria, int column, bool startModal,
                                             const QString &where, bool noGroups, bool singleChoice)
{
    Katalog::SeekKatalogCard(form, seek, DBID, criteria, column, startModal, where, noGroups, singleChoice);
}

void SeekKatalogItemService::InitSeekTabColumns(grid::SpreadGrid *grid, qint16 DBID, bool noImportCodes,
                                                bool noGroups, int colourSwitch, bool resultGrid)
{
    Katalog::InitSeekTabColumns(grid, DBID, noImportCodes, noGroups, colourSwitch, resultGrid);
}

void SeekKatalogItemService::CloseStammRecordset(DBTOOLS::RecordsetPtr &rs)
{
    // Works on the caller's own pointer, which is null afterwards.
    Katalog::CloseStammRecordset(rs);
}

}  // namespace Katalog
