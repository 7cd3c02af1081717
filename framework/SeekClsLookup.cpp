// Searching with a statement and the look-up from a grid cell.

#include <QRegularExpression>

#include "data/DBTOOLS.h"
#include "data/SQLDefinition.h"
#include "framework/SeekCls.h"
#include "framework/TabTools.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/ui/MessageService.h"
#include "platform/vb/Strings.h"
#include "util/CollectionCLS.h"
#include "util/LanguageBas.h"
#include "util/VBToolsForms.h"

namespace {

constexpr QChar Tab = QLatin1Char('\t');
// Item numbers from 1 to 50 are looked up in a column's list; a number outside that range shows as
// an empty cell.
constexpr int MaxListItems = 50;
// The list could not be read: another workstation's write, or another fault.
constexpr int MsgListLocked = 8044;
constexpr int MsgListUnread = 8045;

// Names that the caller puts into the select list must stay plain names.
bool isPlainName(const QString &name)
{
    // Compiled once and kept for later calls. The first character must be a letter or underscore,
    // so an empty name fails, and so does one with a dot or a blank.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plain.match(name).hasMatch();
}

// Every cell of the grid, to see which rows a look-up changed.
QStringList gridTexts(grid::SpreadGrid *grid)
{
    // Texts lie row after row, with rows and columns counted from 1, so cell (c, r) has index (r -
    // 1) * cols + c - 1. SeekTabItemExt relies on this order.
    QStringList texts;
    const int cols = grid->MaxCols(), rows = grid->MaxRows();
    texts.reserve(cols * rows);
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c)
            texts << TabTools::GetCellValue(grid, c, r).toString();
    }
    return texts;
}

// The title of a list column from its field: the catalogue captions for
// code, designation, text, group and name, otherwise the field's name
// without its table and prefix.
QString fieldTitle(const QString &field)
{
    // The table goes first, then everything up to the first underscore: "T.AB_CODE" becomes "CODE"
    // and takes caption 270, while "AB_GEB_DATUM" becomes "GEB_DATUM" and ends as "Geb_datum". A
    // name ending in its first underscore stays whole.
    QString name = field.section(QLatin1Char('.'), -1);
    const qsizetype underscore = name.indexOf(QLatin1Char('_'));
    if (underscore >= 0 && underscore + 1 < name.size())
        name = name.mid(underscore + 1);
    static const struct {
        const char *column;
        int text;
    } captions[] = {{"CODE", 270}, {"BEZEICH", 51}, {"TEXT", 48}, {"GRUPPE", 58}, {"NAME", 52}};
    for (const auto &caption : captions) {
        if (name.compare(QLatin1String(caption.column), Qt::CaseInsensitive) == 0)
            return LanguageBas::GetText(caption.text);
    }
    return name.left(1).toUpper() + name.mid(1).toLower();
}

}  // namespace

void SeekCls::TellListUnread(int number)
{
    if (db::err::isBusyRefusal(number))
        LanguageBas::ShowMsg(MsgListLocked);
    else
        LanguageBas::ShowMsgVar(MsgListUnread, QString::number(number));
}

QString SeekCls::fieldText(int col, const vb::Variant &value) const
{
    if (value.isNull() || value.isEmpty())
        return QString();
    if (m_colLists->Exist(col)) {
        // A column with a list stores the item's number. Val gives 0 for text without a leading
        // number, which the range check turns into an empty text.
        const qint32 n = qint32(vb::Val(value.toString()));
        return n >= 1 && n <= MaxListItems ? m_colLists->GetListItem(col, n) : QString();
    }
    QString text = CheckRTF(value.toString());
    // The pair is replaced as a whole so that it leaves one blank; single CR or LF characters are
    // left to the row loop in SeekTabShowSQL.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    // Tab separates the cells of the fill text, so one inside a value would push the following
    // values a column to the right.
    text.replace(Tab, QLatin1Char(' '));
    return text;
}

void SeekCls::SeekTabShowSQL(QWidget *Card, QWidget *CallBack, const QString &ColDefinition, bool StartModal,
                             SQLDefinition &ObjectSQL, bool ProcessClick, std::optional<bool> MultiChoice, int Col)
{
    m_loaded = true;
    VBTools::WaitCursorOn();
    // Without an explicit MultiChoice, the choice mode follows ProcessClick.
    const bool multi = MultiChoice.value_or(ProcessClick);
    ProcessClicks = ProcessClick;
    MultiChoise = multi;
    CallForm = Card;
    // The last search's results go before anything can fail. SeekTabItem reads m_currItem after
    // this call, and an early return must not hand it an old choice.
    m_fillText.clear();
    m_currItem.clear();
    const int columns = int(columnItems(ColDefinition).size());
    bindCaller(CallBack, columns, Col, 0);

    DBTOOLS::RecordsetPtr rs;
    if (!DBTOOLS::OpenRS(rs, ObjectSQL.SQL(), db::dbOpenSnapshot, ObjectSQL.SQLRecordMode(), true)) {
        m_loaded = false;
        VBTools::WaitCursorOff();
        TellListUnread(DBTOOLS::GetLastDBError());
        return;
    }
    if (rs->eof()) {
        m_loaded = false;
        VBTools::WaitCursorOff();
        if (DisplayNotFound)
            LanguageBas::ShowMsg(540, 0);
        return;
    }
    m_seekFound = true;
    // The shorter of the column definition and the record sets the limit, so neither surplus
    // columns nor surplus fields are read.
    const int fields = std::min(columns, rs->fieldCount());
    m_fieldTitles.clear();
    for (int i = 0; i < fields; ++i)
        m_fieldTitles << fieldTitle(rs->field(i).name);
    QString fill;
    qint32 read = 0;
    // At most m_maxShow rows are read. With a limit of 50 and 51 records, the loop stops on the
    // last record and the user is told that the list is cut; with exactly 50 it ends at eof and no
    // message comes.
    while (!rs->eof() && read < m_maxShow) {
        QString row;
        for (int i = 1; i <= fields; ++i) {
            row += fieldText(i, rs->value(i - 1));
            row += Tab;
        }
        // A line break left in a value would split the row in the grid.
        row.replace(QLatin1Char('\r'), QLatin1Char(' '));
        row.replace(QLatin1Char('\n'), QLatin1Char(' '));
        fill += row;
        fill += QLatin1Char('\r');
        ++read;
        rs->moveNext();
    }
    const bool more = !rs->eof();
    // A list cut short by a failed read is no list of what was found.
    if (rs->walkFailed()) {
        // The error number belongs to the recordset and must be taken before the reset.
        const int number = rs->errors().number();
        rs.reset();
        m_loaded = false;
        VBTools::WaitCursorOff();
        TellListUnread(number);
        return;
    }
    // The recordset is released before any message or the list window appears, so it is not held
    // open while the user decides.
    rs.reset();
    VBTools::WaitCursorOff();
    if (more)
        LanguageBas::ShowMsgVar(5601, QString::number(m_maxShow));
    m_fillText = fill;
    SeekTabShow(Card, CallBack, ColDefinition, StartModal, fill, read, ProcessClick, multi, Col);
}

void SeekCls::SeekTabItem(QWidget *Card, grid::SpreadGrid *Tabelle, int Col, qint32 Row, const SeekSource &SQL,
                          bool SeekByCode, bool ProcessClick, std::optional<bool> MultiChoice, const QString &WHERE,
                          const QString &ExtField, bool AddStern, const QString &AddField, bool NoFocus,
                          int MaxField, qint32 MaxRowCount)
{
    if (!Tabelle)
        return;
    // The list is shown modally, and the grid can be destroyed while it is open; the guarded
    // pointer then becomes null.
    QPointer<grid::SpreadGrid> grid(Tabelle);
    const bool multi = MultiChoice.value_or(ProcessClick);
    ProcessClicks = ProcessClick;
    MultiChoise = multi;
    CallForm = Card;
    // RECID, code and designation stand side by side. A code typed in column 3 gives RECID column
    // 2 and designation column 4; a designation typed in column 3 gives RECID column 1 and code
    // column 2.
    const int recidCol = SeekByCode ? Col - 1 : Col - 2;
    const int codeCol = recidCol + 1, nameCol = recidCol + 2;
    // A further field takes one more cell per choice.
    bindCaller(Tabelle, MaxField + (ExtField.isEmpty() ? 0 : 1), recidCol, MaxRowCount);

    // The typed cell lies inside the range cleared below, so its text must be read first.
    QString typed = vb::Trim(Tabelle->cellText(Col, Row));
    Tabelle->setRedraw(false);
    const int lastCol = ExtField.isEmpty() ? nameCol : nameCol + 1;
    TabTools::TabClearRange(Tabelle, recidCol, Row, nameCol, Row);
    // A code typed as "1,2" is searched as "1.2".
    if (SeekByCode)
        typed.replace(QLatin1Char(','), QLatin1Char('.'));
    QString extraColumn;
    if (!ExtField.isEmpty())
        extraColumn = MaxField < 4 ? QStringLiteral("0|") : QStringLiteral("9|");

    // With nothing typed, no search runs and the cells just cleared stay empty.
    if (!typed.isEmpty()) {
        SQLDefinition built;
        SQLDefinition *statement = SQL.statement();
        bool ok = true;
        if (SQL.isTable()) {
            const qint16 table = qint16(SQL.tableNumber());
            const QString p = DBTOOLS::GetTabPrefix(table);
            built.SQLRecordMode(DBTOOLS::PassThroughMode());
            // The select order must match the grid's cells from recidCol on, because the chosen
            // row is written back by position; ExtField follows as the fourth.
            QString select = p + QStringLiteral("RECID,") + p + QStringLiteral("CODE, ") + p + QStringLiteral("BEZEICH");
            if (!ExtField.isEmpty()) {
                ok = isPlainName(ExtField);
                select += QStringLiteral(", ") + p + ExtField;
                // A name that is no plain column name never reaches the
                // statement; the caller learns why the look-up found nothing.
                if (!ok)
                    ui::MessageService::instance().show(
                        QStringLiteral("Das Zusatzfeld \"%1\" ist kein gültiger Feldname; die Suche wurde nicht "
                                       "ausgeführt.")
                            .arg(ExtField),
                        LanguageBas::ProgramTitle(), ui::Critical | ui::OkOnly);
            }
            built.SQLSelect(select);
            built.SQLFrom(vb::Variant(table));
            const QString field = p + (SeekByCode ? QStringLiteral("CODE") : QStringLiteral("BEZEICH"));
            // The typed text only ever reaches the statement quoted.
            const bool prefix = !SeekByCode || AddStern;
            built.SQLWhere(field + QStringLiteral(" LIKE ") + DBTOOLS::SQLString(typed, prefix));
            // The brackets hold the caller's condition together, even when it contains an OR.
            if (!vb::Trim(WHERE).isEmpty())
                built.SQLWhere(QLatin1Char('(') + WHERE + QLatin1Char(')'));
            built.SQLOrder(field);
            statement = &built;
        } else if (SQL.isText()) {
            built.SQLRecordMode(DBTOOLS::PassThroughMode());
            built.SQL(SQL.text());
            statement = &built;
        }
        if (ok && statement) {
            // This object can also be destroyed while the list is open; no member may be touched
            // after that.
            QPointer<SeekCls> self(this);
            SeekTabShowSQL(Card, Tabelle, QStringLiteral("0|9|10|") + extraColumn + AddField, true, *statement,
                           ProcessClick, multi);
            if (!self)
                return;
        }
        if (grid) {
            if (multi) {
                m_nextRow = std::min(m_nextRow, grid->MaxRows());
                if (!NoFocus)
                    TabTools::SetActiveCellVisible(grid, codeCol, m_nextRow);
            } else {
                TabTools::TabClearRange(grid, recidCol, Row, lastCol, Row);
                // The choice is split at its tabs: "12", "A1" and "Name" go to recidCol and the
                // two columns after it. An empty choice splits into one empty text, so the row
                // stays cleared.
                const QStringList cells = vb::Trim(m_currItem).split(Tab);
                for (int c = recidCol; c <= lastCol && c - recidCol < cells.size(); ++c)
                    grid->setCellText(c, Row, vb::Trim(cells.at(c - recidCol)));
                if (!NoFocus) {
                    grid->SetActiveCell(nameCol, Row);
                    TabTools::TabEditOn(grid, false, nullptr);
                }
            }
        }
    }
    if (!grid)
        return;
    grid->setBlockMode(false);
    grid->setRedraw(true);
    if (grid->isEnabled())
        VBTools::SafeSetFocus(grid);
    grid->setEditModePermanent(false);
}

void SeekCls::SeekTabItemExt(QWidget *Card, grid::SpreadGrid *Tabelle, int Col, qint32 Row, const SeekSource &SQL,
                             bool SeekByCode, bool ProcessClick, std::optional<bool> MultiChoice,
                             const QString &WHERE, const QString &ExtField, bool AddStern, const QString &AddField,
                             bool NoFocus, int MaxField, qint32 MaxRowCount, std::optional<int> ChangedCol)
{
    QPointer<grid::SpreadGrid> grid(Tabelle);
    QStringList before;
    if (ChangedCol && grid)
        before = gridTexts(grid);
    SeekTabItem(Card, Tabelle, Col, Row, SQL, SeekByCode, ProcessClick, MultiChoice, WHERE, ExtField, AddStern,
                AddField, NoFocus, MaxField, MaxRowCount);
    if (!ChangedCol || !grid)
        return;
    const QStringList after = gridTexts(grid);
    const int cols = grid->MaxCols();
    // Rows present in just one of the two snapshots are not compared; the divisor of at least 1
    // covers a grid without columns.
    const int rows = int(std::min(before.size(), after.size())) / std::max(cols, 1);
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            const int i = (r - 1) * cols + c - 1;
            if (before.at(i) != after.at(i)) {
                // One differing cell is enough to mark the row. The marks are written after both
                // snapshots, so they never count as changes themselves.
                TabTools::SetCellText(grid, *ChangedCol, r, vb::Variant(QStringLiteral("1")));
                break;
            }
        }
    }
}
