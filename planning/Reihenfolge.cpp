/*
 * Shows objects, groups or one area's plan lines in a grid, lets the user move rows by mouse or
 * keyboard, and stores the row numbers as the new positions. Which of the three lists it is
 * follows from m_table, read once in the constructor; plan lines also need an area, which setArea
 * receives from the search row. A fill puts the rows into SortTab and their stored positions into
 * m_readPositions, and SaveSortOrder compares the two. FormShowMode carries the state: 2 during
 * set-up and closing, 0 for an unchanged list, 1 after a move. Its change handler adjusts the
 * buttons and the search row.
 */
#include "planning/Reihenfolge.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QThread>
#include <algorithm>

#include "data/DBTOOLS.h"
#include "framework/GAUGE.h"
#include "framework/KatalogSeek.h"
#include "framework/PlanListFields.h"
#include "framework/SeekCls.h"
#include "framework/TabTools.h"
#include "framework/UnsavedWork.h"
#include "planning/PlanBulk.h"
#include "planning/PlanData.h"
#include "planning/PlanForms.h"
#include "planning/ToolForms.h"
#include "platform/grid/KeyCodes.h"
#include "platform/grid/SheetModel.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/grid/SpreadTypes.h"
#include "platform/ui/HiddenControls.h"
#include "platform/ui/MessageService.h"
#include "util/LanguageBas.h"
#include "util/VBToolsForms.h"
#include "util/VBToolsGlobals.h"

using namespace PlanForms;
using PlanBulk::eq;

namespace {

constexpr qint32 Red = 255;
constexpr int MsgChangedElsewhere = 8002;

// Takes the caption from the language texts by number; the German fallback is used when that text
// comes back empty.
QString textOr(int number, const char *fallback)
{
    const QString text = LanguageBas::GetText(number);
    return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}

// The physical tables named side by side in one FROM.
QString sideBySide(qint16 first, qint16 second)
{
    // No join condition is part of this, so the caller has to add one with SQLWhere; without it
    // every row of one table pairs with every row of the other.
    return DBTOOLS::GetTabName(first) + QStringLiteral(", ") + DBTOOLS::GetTabName(second);
}

}  // namespace

// ---- ToolTipFrm ----

ToolTipFrm::ToolTipFrm(QWidget *owner) : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("ToolTipFrm"));
    // Closing the tip also destroys it, so endDrag only has to call close() and each drag creates
    // a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(twips(3465), twips(285));
    Label1 = makeLabel(this, QStringLiteral("Label1"), QString());
    Label1->setGeometry(rect());
    setWarning(false);
}

// Red tells the user during a drag that the row under the pointer shows another group than the
// dragged row; yellow is the normal state.
void ToolTipFrm::setWarning(bool warning)
{
    m_warning = warning;
    Label1->setStyleSheet(warning ? QStringLiteral("QLabel { background: rgb(255,0,0); border: 1px solid black; }")
                                  : QStringLiteral("QLabel { background: rgb(255,255,128); border: 1px solid black; }"));
}

// ---- Reihenfolge ----

Reihenfolge::Reihenfolge(QWidget *owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("Reihenfolge"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Sortierreihenfolge ändern"));
    // Must exist before FormShowMode first becomes 0 or 1, because FormShowModeClick uses m_seek
    // without a check.
    m_seek = std::make_unique<SeekCls>();
    buildControls();
    // FormShowModeClick does nothing for 2, so buttons and search row keep their state while the
    // form is being built.
    FormShowMode->setValue(2);
    InitForm();
    m_table = DBTOOLS::GetAktTabNr();
    if (m_table == PlanData::ObjectTable || m_table == PlanData::GroupTable) {
        // The tag is the name under which RestoreFormPosition is called below, so it has to be set
        // before that, and the three lists use different names.
        setProperty("Tag", m_table == PlanData::ObjectTable ? QStringLiteral("CHECKSORT")
                                                            : QStringLiteral("GRUPPENSORT"));
        // The hidden area row leaves its room.
        const int room = twips(630);
        // buildControls puts the search row at 60 and the list at 690 twips, so moving up by 630
        // brings the list to 60, exactly where the hidden row would start.
        SortTab->move(SortTab->x(), SortTab->y() - room);
        BMACCEPT->move(BMACCEPT->x(), BMACCEPT->y() - room);
        // Takes the height BMACCEPT has just been moved to; subtracting the room here as well
        // would shift the button twice.
        BMEND->move(BMEND->x(), BMACCEPT->y());
        setFixedHeight(height() - room);
        if (m_table == PlanData::ObjectTable)
            FillSortTable();
        else
            FillGruppenTable();
    } else if (m_table == PlanData::PlanTable) {
        setProperty("Tag", QStringLiteral("PLANSORT"));
        SuchTab->show();
        TabTools::TabUnlock(SuchTab, true);
        BMStandard->show();
        // There is nothing to reset until an area has been chosen; FillPlanSortTable enables the
        // button after a successful read.
        BMStandard->setEnabled(false);
        place(BMACCEPT, 60, 6420, 2730, 420);
        place(BMStandard, 2820, 6420, 2730, 420);
        place(BMEND, 5580, 6420, 2730, 420);
        SortTab->setMaxRows(50);
    }
    VBTools::RestoreFormPosition(this, true, property("Tag").toString());
    // Leaves the set-up state: the handler now disables BMACCEPT and enables the search row.
    FormShowMode->setValue(0);
}

Reihenfolge::~Reihenfolge() = default;

void Reihenfolge::buildControls()
{
    setFixedSize(twips(8400), twips(7000));
    SuchTab = makeGrid(this, QStringLiteral("SuchTab"));
    place(SuchTab, 60, 60, 8280, 600);
    SuchTab->setScrollBars(grid::ScrollBarsNone);
    SuchTab->hide();
    SortTab = makeGrid(this, QStringLiteral("SortTab"));
    place(SortTab, 60, 690, 8280, 5640);
    BMACCEPT = makeButton(this, QStringLiteral("BMACCEPT"), QStringLiteral("&Übernehmen"));
    BMACCEPT->setToolTip(QStringLiteral("Änderungen übernehmen"));
    BMEND = makeButton(this, QStringLiteral("BMEND"), textOr(6, "&Schließen"));
    BMEND->setShortcut(Qt::Key_Escape);
    BMStandard = makeButton(this, QStringLiteral("BMStandard"), QStringLiteral("&Standard"));
    BMStandard->hide();
    BMDel = makeButton(this, QStringLiteral("BMDel"), QStringLiteral("&Löschen"));
    BMDel->hide();
    place(BMACCEPT, 5220, 6420, 1500, 420);
    place(BMEND, 6840, 6420, 1500, 420);
    FormShowMode = new ui::HiddenCheckBox(this, QStringLiteral("FormShowMode"));
    SeekTabCallBack = new ui::HiddenOptionButton(this, QStringLiteral("SeekTabCallBack"));
    SeekTabCallBack->hide();

    // The handler touches BMEND, BMACCEPT and SuchTab, so these are created above before any value
    // is set.
    FormShowMode->onChange(this, [this](int) { FormShowModeClick(); });
    SeekTabCallBack->onClick(this, [this] { SeekTabCallBackClick(); });
    connect(BMACCEPT, &QPushButton::clicked, this, &Reihenfolge::BMACCEPTClick);
    connect(BMEND, &QPushButton::clicked, this, &Reihenfolge::BMENDClick);
    connect(BMStandard, &QPushButton::clicked, this, &Reihenfolge::BMStandardClick);
    connect(SortTab, &grid::SpreadGrid::keyDown, this, [this](int &key, int shift) { SortTabKeyDown(key, shift); });
    // Mouse events of a scrolling view arrive at its viewport, not at the grid itself, so the
    // filter has to sit there.
    SortTab->viewport()->installEventFilter(this);
    // Without tracking, moves with no button held would not arrive, and eventFilter could not
    // notice a drag whose release it never received.
    SortTab->viewport()->setMouseTracking(true);
    // While a drag scrolls the list, the pointer may rest and send no move event, so the tip's
    // colour is updated from here too.
    connect(SortTab, &grid::SpreadGrid::topLeftChanged, this, [this](int, int oldTop, int, int newTop) {
        if (m_dragRow == 0 || !m_tip)
            return;
        // Holds up each scroll step during a drag, so the list does not run away under the
        // pointer. It blocks the user interface for that time.
        QThread::msleep(75);
        // Scrolling up looks at the new top row, scrolling down at the row 22 below it: from top
        // row 4 to 5 checks row 27, back to 4 checks row 4.
        const int row = newTop < oldTop ? newTop : newTop + 22;
        m_tip->setWarning(SortTab->cellText(1, row) != m_dragGroup);
    });

    // Mode 0 means the edit has ended; a search starts only if the text was really changed, so
    // merely passing through a cell does not trigger one.
    connect(SuchTab, &grid::SpreadGrid::editModeChanged, this, [this](int col, int, int mode, bool changed) {
        if (mode == 0 && changed)
            SuchTabEdit(col);
    });
    // A double click in an empty, unlocked cell acts as if the user had typed * there and starts
    // the search at once. A cell that already holds text is left alone.
    connect(SuchTab, &grid::SpreadGrid::cellDoubleClicked, this, [this](int col, int) {
        if (TabTools::IsCellLocked(SuchTab, col, 1))
            return;
        if (SuchTab->cellText(col, 1).trimmed().isEmpty()) {
            SuchTab->setCellText(col, 1, QStringLiteral("*"));
            SuchTabEdit(col);
        }
    });
    connect(SuchTab, &grid::SpreadGrid::advance, this, [this](bool forward) {
        // Focus leaving the search row goes to the first usable button: BMACCEPT if enabled, else
        // BMStandard if shown, else BMEND.
        QWidget *next = BMACCEPT->isEnabled() ? BMACCEPT : (BMStandard->isVisible() ? BMStandard : BMEND);
        TabTools::TabAdvance(SuchTab, 2, 1, forward, next, SortTab);
    });
    connect(SuchTab, &grid::SpreadGrid::gotFocus, this, [this] { TabTools::TabEditOn(SuchTab, false, nullptr); });
    connect(SuchTab, &grid::SpreadGrid::lostFocus, this, [this] { TabTools::TabEditOff(SuchTab); });
}

void Reihenfolge::InitForm()
{
    // Without an installed catalogue the search row still gets a plain grid of one row, but
    // SuchTabEdit then starts no search.
    if (KatalogSeek *seek = KatalogSeek::installed())
        seek->InitSeekTabColumns(SuchTab, PlanData::AreaTable, false, true, 0, false);
    else {
        SuchTab->setMaxCols(6);
        SuchTab->setMaxRows(1);
    }
    SortTab->setMaxCols(5);
    const double w = usableTwips(SortTab);
    auto width = [w](double share) { return grid::SpreadGrid::TwipsToColWidth(w * share); };
    // The user sees columns 1 and 4 only. Columns 2, 3 and 5 have width 0 and carry data: 2 the
    // key SaveSortOrder writes by, 5 the group MoveSortRow compares. A filled column 5 also marks
    // a row as used.
    TabTools::SetColumn(SortTab, 1, width(0.20), QStringLiteral("Gruppe"), grid::CellTypeStaticText, false, 40);
    TabTools::SetColumn(SortTab, 2, 0, QString(), grid::CellTypeStaticText, false, 20);
    TabTools::SetColumn(SortTab, 3, 0, QString(), grid::CellTypeStaticText, false, 20);
    TabTools::SetColumn(SortTab, 4, width(0.75), QStringLiteral("Bezeichnung"), grid::CellTypeStaticText, false,
                        255);
    TabTools::SetColumn(SortTab, 5, 0, QString(), grid::CellTypeStaticText, false, 20);
    SortTab->setSelectionBehavior(QAbstractItemView::SelectRows);
}

// Expects up to five texts per row in column order; further ones are dropped. Setting the row
// count to 0 first removes everything left from the previous list.
void Reihenfolge::fillRows(const QList<QStringList> &rows)
{
    SortTab->setMaxRows(0);
    // Two spare rows follow the data, so 10 entries give 12 rows; an empty list gets 50 blank
    // ones. Code that needs the real end must use lastFilledRow, not MaxRows.
    SortTab->setMaxRows(rows.isEmpty() ? 50 : int(rows.size()) + 2);
    int r = 0;
    for (const QStringList &row : rows) {
        ++r;
        for (int c = 0; c < 5 && c < row.size(); ++c)
            SortTab->setCellText(c + 1, r, row[c]);
    }
    SortTab->SetActiveCell(1, 1);
}

// Lists the objects by group and then by their position within it. The join on CHE_GRUPPE leaves
// out objects whose group does not exist or is not under GRP_GRUPPE 201.
void Reihenfolge::FillSortTable()
{
    VBTools::WaitCursorOn();
    SQLDefinition select = PlanBulk::statement();
    select.SQLSelect(QStringLiteral("GRP_BEZEICH, CHE_CODE, CHE_BEZEICH, CHE_GRUPPE, CHE_POSITION, CHE_RECID"));
    select.SQLFrom(vb::Variant(sideBySide(PlanData::ObjectTable, PlanData::GroupTable)));
    select.SQLWhere(QStringLiteral("GRP_RECID = CHE_GRUPPE"));
    select.SQLWhere(QStringLiteral("GRP_GRUPPE = 201"));
    select.SQLOrder(QStringLiteral("GRP_POSITION, CHE_POSITION, CHE_BEZEICH"));
    QList<PlanBulk::Row> rows;
    // A read that fails is told, and the list is not shown at all.
    if (!PlanBulk::readOrTell(select, PlanData::ObjectTable, rows)) {
        VBTools::WaitCursorOff();
        listRefused();
        return;
    }
    QList<QStringList> cells;
    m_readPositions.clear();
    for (const PlanBulk::Row &r : rows) {
        cells << QStringList{r.text(QStringLiteral("GRP_BEZEICH")), r.text(QStringLiteral("CHE_RECID")),
                             r.text(QStringLiteral("CHE_CODE")), r.text(QStringLiteral("CHE_BEZEICH")),
                             r.text(QStringLiteral("CHE_GRUPPE"))};
        // Kept under the same text that goes into column 2, because SaveSortOrder looks the
        // position up by that cell. The raw value is stored, so a missing position stays
        // distinguishable from 0.
        m_readPositions.insert(r.text(QStringLiteral("CHE_RECID")), r.value(QStringLiteral("CHE_POSITION")));
    }
    fillRows(cells);
    if (rows.isEmpty())
        SortTab->setMaxRows(2);
    VBTools::WaitCursorOff();
}

void Reihenfolge::FillGruppenTable()
{
    SQLDefinition select = PlanBulk::statement();
    select.SQLSelect(QStringLiteral("*"));
    select.SQLFrom(vb::Variant(int(PlanData::GroupTable)));
    select.SQLWhere(QStringLiteral("GRP_GRUPPE = 201"));
    select.SQLOrder(QStringLiteral("GRP_POSITION"));
    QList<PlanBulk::Row> rows;
    if (!PlanBulk::readOrTell(select, PlanData::GroupTable, rows)) {
        listRefused();
        return;
    }
    QList<QStringList> cells;
    m_readPositions.clear();
    for (const PlanBulk::Row &r : rows) {
        // Column 2 holds GRP_TYP, the key the save uses for groups. The constant 9999 in column 5
        // puts all rows into one common group, so MoveSortRow lets any group move past any other.
        cells << QStringList{r.text(QStringLiteral("GRP_CODE")), r.text(QStringLiteral("GRP_TYP")),
                             r.text(QStringLiteral("GRP_BEZEICH")), r.text(QStringLiteral("GRP_BEZEICH")),
                             QStringLiteral("9999")};
        m_readPositions.insert(r.text(QStringLiteral("GRP_TYP")), r.value(QStringLiteral("GRP_POSITION")));
    }
    fillRows(cells);
}

// Reads the area's relation rows with their group, plan line and object, and builds one text per
// line. Rows reach the grid only when all reads succeeded; otherwise listRefused takes over.
void Reihenfolge::FillPlanSortTable()
{
    VBTools::WaitCursorOn();
    const int mode = VBTools::GetGlobalValue(VBTools::GVFormModus).toLong();
    SQLDefinition select = PlanBulk::statement();
    select.SQLSelect(QStringLiteral("GRP_BEZEICH, CHE_BEZEICH, PLA_OBJEKTEXT, PLA_RECID, PR_GRUPPE, GRP_POSITION, "
                                    "CHE_POSITION, PR_POSITION"));
    select.SQLFrom(vb::Variant(int(PlanData::RelationTable)));
    select.SQLJoin(vb::Variant(int(PlanData::RelationTable)), QStringLiteral("PR_GRUPPE"),
                   vb::Variant(int(PlanData::GroupTable)), QStringLiteral("GRP_RECID"));
    select.SQLJoin(vb::Variant(int(PlanData::RelationTable)), QStringLiteral("PR_PLAN"),
                   vb::Variant(int(PlanData::PlanTable)), QStringLiteral("PLA_RECID"));
    select.SQLJoin(vb::Variant(int(PlanData::PlanTable)), QStringLiteral("PLA_OBJEKT"),
                   vb::Variant(int(PlanData::ObjectTable)), QStringLiteral("CHE_RECID"));
    select.SQLWhere(eq(QStringLiteral("PR_STATION"), m_area));
    // The three conditions together select one kind: mode 7 gives PLA_ABLAUF = 2 with 3 and 4
    // excluded, mode 8 gives 3, mode 9 gives 4, and every other mode excludes all three values.
    select.SQLWhere(mode == 7 ? QStringLiteral("PLA_ABLAUF = 2") : QStringLiteral("PLA_ABLAUF <> 2"));
    select.SQLWhere(mode == 8 ? QStringLiteral("PLA_ABLAUF = 3") : QStringLiteral("PLA_ABLAUF <> 3"));
    select.SQLWhere(mode == 9 ? QStringLiteral("PLA_ABLAUF = 4") : QStringLiteral("PLA_ABLAUF <> 4"));
    select.SQLOrder(QStringLiteral("GRP_POSITION, PR_POSITION"));
    QList<PlanBulk::Row> rows;
    bool listRead = PlanBulk::readOrTell(select, PlanData::RelationTable, rows);
    if (listRead) {
        // A relation row without a group counts as group 0, on every
        // database alike (servers sort Null last, the file database first).
        std::stable_sort(rows.begin(), rows.end(), [](const PlanBulk::Row &a, const PlanBulk::Row &b) {
            const auto key = [](const PlanBulk::Row &r) {
                return std::pair(r.number(QStringLiteral("GRP_POSITION")), r.number(QStringLiteral("PR_POSITION")));
            };
            return key(a) < key(b);
        });
        QList<QStringList> cells;
        m_readPositions.clear();
        bool namesRead = true;
        for (const PlanBulk::Row &r : rows) {
            m_readPositions.insert(r.text(QStringLiteral("PLA_RECID")), r.value(QStringLiteral("PR_POSITION")));
            QString text = QStringLiteral("%1 ").arg(r.number(QStringLiteral("PLA_RECID")), 4, 10, QLatin1Char('0')) +
                           r.text(QStringLiteral("CHE_BEZEICH"));
            const QList<qint32> further = IdListField::Ids(r.text(QStringLiteral("PLA_OBJEKTEXT")));
            if (!further.isEmpty()) {
                SQLDefinition names = PlanBulk::statement();
                names.SQLSelect(QStringLiteral("CHE_RECID, CHE_BEZEICH"));
                names.SQLFrom(vb::Variant(int(PlanData::ObjectTable)));
                // One read fetches all further objects of the line; the order of the rows found is
                // not relied on.
                names.SQLWhereIn(QStringLiteral("CHE_RECID"), vb::Variant(IdListField::Join(further, QLatin1Char('|'))));
                QList<PlanBulk::Row> found;
                if (!PlanBulk::readOrTell(names, PlanData::ObjectTable, found)) {
                    namesRead = false;
                    break;
                }
                QStringList designations;
                // Walking the ids outside and the found rows inside keeps the order of the stored
                // list. An id without a row is simply passed over.
                for (qint32 id : further)
                    for (const PlanBulk::Row &f : found)
                        if (f.number(QStringLiteral("CHE_RECID")) == id)
                            designations << f.text(QStringLiteral("CHE_BEZEICH"));
                // Further objects that are all gone show no brackets.
                if (!designations.isEmpty())
                    text += QStringLiteral(" (") + designations.join(QStringLiteral(", ")) + QLatin1Char(')');
            }
            const QString groupOf = QString::number(r.number(QStringLiteral("PR_GRUPPE")));
            cells << QStringList{r.text(QStringLiteral("GRP_BEZEICH")), r.text(QStringLiteral("PLA_RECID")), groupOf,
                                 text, groupOf};
        }
        // A failed name read discards the whole list, including the positions collected so far, so
        // no half-filled list can be sorted and saved.
        if (!namesRead) {
            cells.clear();
            m_readPositions.clear();
            listRead = false;
        } else {
            fillRows(cells);
        }
    }
    // Done before listRefused, which may close the form, so the wait cursor is taken back on both
    // paths.
    VBTools::WaitCursorOff();
    if (!listRead) {
        listRefused();
        return;
    }
    BMStandard->setEnabled(true);
}

void Reihenfolge::listRefused()
{
    // The reason has been told; an empty list would say there is nothing to
    // sort. The form does not open, or closes, with nothing changed.
    m_readRefused = true;
    m_readPositions.clear();
    TabTools::TabClearAll({SortTab});
    // During construction the form is not visible yet, so m_readRefused is all that is left
    // behind; Open goes through OpenUnlessRefused for this case.
    if (!isVisible())
        return;
    // With 0 instead of 1, ConfirmClose does not ask about saving a list that has just been
    // cleared.
    FormShowMode->setValue(0);
    close();
}

Reihenfolge *Reihenfolge::Open(QWidget *owner)
{
    return ToolForms::OpenUnlessRefused<Reihenfolge>(owner);
}

// The area must be stored before the fill, which uses m_area in its condition. The old list is
// cleared first, so its rows never stand under the new area.
void Reihenfolge::setArea(qint32 area, const QString &caption)
{
    m_area = area;
    TabTools::TabClearAll({SortTab});
    FillPlanSortTable();
    setWindowTitle(QStringLiteral("Sortierreihenfolge der Station : ") + caption);
}

// Searches from the bottom for a row with text in column 5. An empty list yields 0, so the loop in
// SaveSortOrder does not run and no row can move down.
int Reihenfolge::lastFilledRow() const
{
    for (int r = SortTab->MaxRows(); r >= 1; --r)
        if (!SortTab->cellText(5, r).trimmed().isEmpty())
            return r;
    return 0;
}

// Moves one row to another place within its group and returns whether it did; a refused move
// changes neither the grid nor FormShowMode. With A B C D in one group, moving 1 to 3 gives B C A
// D, and moving 3 to 1 gives C A B D.
bool Reihenfolge::MoveSortRow(grid::SpreadGrid *grid, int from, int to)
{
    if (from < 1 || from > grid->MaxRows() || grid->cellText(5, from).trimmed().isEmpty())
        return false;
    int last = 0;
    for (int r = grid->MaxRows(); r >= 1 && last == 0; --r)
        if (!grid->cellText(5, r).trimmed().isEmpty())
            last = r;
    // A target below the data becomes the first blank row, which the group check below refuses:
    // with 10 filled rows, a drop on row 12 counts as row 11 and nothing moves.
    if (to > last)
        to = last + 1;
    if (to < 1 || to == from)
        return false;
    // The separate test for an empty target is needed because blank text converts to 0 and would
    // otherwise match a row whose group is 0.
    if (grid->cellText(5, to).trimmed().toLongLong() != grid->cellText(5, from).trimmed().toLongLong() ||
        grid->cellText(5, to).trimmed().isEmpty())
        return false;
    if (grid == SortTab)
        FormShowMode->setValue(1);
    // The texts have to be copied before DeleteRows, as the row is rebuilt from them afterwards.
    // Only the five cell texts travel; formatting such as a border does not.
    QStringList cells;
    for (int c = 1; c <= 5; ++c)
        cells << grid->cellText(c, from);
    // Deleting first makes the same target number right in both directions: after removing row 1,
    // the rows below have moved up, and inserting at 3 still ends at row 3.
    grid->DeleteRows(from, 1);
    grid->InsertRows(to, 1);
    for (int c = 1; c <= 5; ++c)
        grid->setCellText(c, to, cells[c - 1]);
    grid->setRow(to - 1);
    return true;
}

bool Reihenfolge::mayWrite() const
{
    // The care-standard order is open to every user.
    if (m_table == PlanData::PlanTable && VBTools::GetGlobalValue(VBTools::GVFormModus).toLong() == 8)
        return true;
    return canEdit();
}

// Writes each row's number as its position, all in one transaction. Numbers run through the whole
// list and do not restart per group: after a first group of two objects, the next group begins at
// 3. Returns true only if every needed update succeeded.
bool Reihenfolge::SaveSortOrder()
{
    const int last = lastFilledRow();
    bool changedElsewhere = false;
    const bool ok = DBTOOLS::InTransaction([&]() {
        for (int r = 1; r <= last; ++r) {
            const QString key = SortTab->cellText(2, r).trimmed();
            if (key.isEmpty())
                continue;
            // A row left at its place is not written; a moved one only while
            // another workstation has not moved or removed it since the fill.
            const vb::Variant read = m_readPositions.value(key, vb::Variant::null());
            // With stored positions 1, 2, 3, swapping the last two rows writes rows 2 and 3 only.
            // A row whose position was empty when read is always written, even if it was not
            // moved.
            if (!read.isNull() && !read.isEmpty() && read.toLong() == r)
                continue;
            SQLDefinition update = PlanBulk::statement();
            qint16 table = m_table;
            QString column;
            if (m_table == PlanData::ObjectTable) {
                column = QStringLiteral("CHE_POSITION");
                update.SQLUpdate(vb::Variant(int(PlanData::ObjectTable)));
                update.SQLWhere(eq(QStringLiteral("CHE_RECID"), key.toLongLong()));
            } else if (m_table == PlanData::PlanTable) {
                table = PlanData::RelationTable;
                column = QStringLiteral("PR_POSITION");
                update.SQLUpdate(vb::Variant(int(PlanData::RelationTable)));
                // A plan line can belong to several areas, each with its own relation row, so both
                // keys are needed; by plan alone the order in other areas would change as well.
                update.SQLWhere(eq(QStringLiteral("PR_PLAN"), key.toLongLong()) + QStringLiteral(" AND ") +
                                eq(QStringLiteral("PR_STATION"), m_area));
            } else if (m_table == PlanData::GroupTable) {
                column = QStringLiteral("GRP_POSITION");
                update.SQLUpdate(vb::Variant(int(PlanData::GroupTable)));
                update.SQLWhere(eq(QStringLiteral("GRP_TYP"), key.toLongLong()));
            } else {
                return true;
            }
            update.SQLSet(column, vb::Variant(r));
            // Ties the update to the position seen at the fill. If the stored value differs by
            // now, no row matches, and the count below reveals it.
            update.SQLWhere(DBTOOLS::StoredAsRead(column, read));
            if (!PlanBulk::run(update, table))
                return false;
            if (PlanBulk::affected() < 1) {
                // The flag separates this case from a failed statement, since the transaction
                // reports false for both.
                changedElsewhere = true;
                return false;
            }
        }
        return true;
    });
    // Has to come before the general error text. The user's moves are given up here: the list is
    // read again and counts as unchanged.
    if (changedElsewhere) {
        LanguageBas::ShowMsg(MsgChangedElsewhere);
        fillAgain();
        FormShowMode->setValue(0);
        return false;
    }
    // The grid and FormShowMode stay as they are after a failed statement, so the moved rows
    // remain on screen and can be saved again.
    if (!ok)
        message(QStringLiteral("Fehler beim Speichern der Objektdaten"), ui::OkOnly);
    return ok;
}

void Reihenfolge::fillAgain()
{
    if (m_table == PlanData::ObjectTable)
        FillSortTable();
    else if (m_table == PlanData::PlanTable)
        FillPlanSortTable();
    else if (m_table == PlanData::GroupTable)
        FillGruppenTable();
}

// Sets the controls for the state just entered; values other than 0 and 1 change nothing.
void Reihenfolge::FormShowModeClick()
{
    switch (FormShowMode->Value()) {
    case 1:
        BMEND->setToolTip(QStringLiteral("Änderungen nicht übernehmen"));
        BMEND->setText(textOr(7, "A&bbrechen"));
        BMACCEPT->setEnabled(true);
        BMACCEPT->setText(QStringLiteral("&Übernehmen"));
        // The search is locked while moves are unsaved, because choosing another area would refill
        // the list and lose them.
        m_seek->SeekTabDisable();
        SuchTab->setEnabled(false);
        break;
    case 0:
        BMEND->setToolTip(QStringLiteral("Zurück zum Hauptmenue"));
        BMEND->setText(textOr(6, "&Schließen"));
        BMACCEPT->setEnabled(false);
        BMACCEPT->setText(QStringLiteral("&Übernehmen"));
        m_seek->SeekTabEnable();
        SuchTab->setEnabled(true);
        break;
    default:
        break;
    }
}

void Reihenfolge::BMACCEPTClick()
{
    // The rights are checked before the write itself, so a user without them can move rows on
    // screen but not store them.
    if (FormShowMode->Value() != 1 || !mayWrite())
        return;
    VBTools::WaitCursorOn();
    const bool saved = SaveSortOrder();
    VBTools::WaitCursorOff();
    if (!saved)
        return;  // the order stays shown, changed, for another try
    FormShowMode->setValue(0);
    if (SuchTab->isVisible() && SuchTab->isEnabled()) {
        SuchTab->SetActiveCell(1, 1);
        SuchTab->setFocus();
    }
}

// The button has two meanings: with unsaved moves it reloads the stored order and keeps the form
// open, without them it closes the form.
void Reihenfolge::BMENDClick()
{
    switch (FormShowMode->Value()) {
    case 1:
        fillAgain();
        FormShowMode->setValue(0);
        break;
    case 0:
        close();
        break;
    default:
        break;
    }
}

// Gives the area's plan lines the positions of their objects again. Each PR_POSITION is set to the
// CHE_POSITION of the line's main object; the groups stay as they are. Unsaved moves are dropped,
// since the list is read again at the end.
void Reihenfolge::BMStandardClick()
{
    if (m_area == 0 || !mayWrite())
        return;
    VBTools::WaitCursorOn();
    SQLDefinition select = PlanBulk::statement();
    select.SQLSelect(QStringLiteral("CHE_POSITION, PLA_RECID, PLA_STATION"));
    select.SQLFrom(vb::Variant(sideBySide(PlanData::PlanTable, PlanData::ObjectTable)));
    select.SQLWhere(QStringLiteral("PLA_OBJEKT = CHE_RECID"));
    // LIKE only narrows down the rows; the exact test of the area list follows in the loop.
    select.SQLWhere(QStringLiteral("PLA_STATION LIKE ") +
                    DBTOOLS::SQLString(QStringLiteral("*") + IdListField::Item(m_area) + QStringLiteral("*")));
    QList<PlanBulk::Row> rows;
    if (!PlanBulk::readOrTell(select, PlanData::PlanTable, rows)) {
        VBTools::WaitCursorOff();
        return;
    }
    GAUGE::GaugeStart(this, QStringLiteral("Bitte etwas Geduld"), 1, qint32(rows.size()), false);
    qint32 step = 0;
    const bool ok = DBTOOLS::InTransaction([&]() {
        for (const PlanBulk::Row &row : rows) {
            // Counted before the test, so the gauge also advances for lines that are skipped and
            // reaches the row count.
            GAUGE::GaugeStep(++step);
            if (!IdListField::Contains(row.text(QStringLiteral("PLA_STATION")), m_area))
                continue;  // the area's whole item only
            SQLDefinition update = PlanBulk::statement();
            update.SQLUpdate(vb::Variant(int(PlanData::RelationTable)));
            // Equal positions do no harm between groups, as the list sorts by GRP_POSITION first:
            // position 5 may occur once in each group.
            update.SQLSet(QStringLiteral("PR_POSITION"), vb::Variant(row.number(QStringLiteral("CHE_POSITION"))));
            update.SQLWhere(eq(QStringLiteral("PR_PLAN"), row.number(QStringLiteral("PLA_RECID"))) +
                            QStringLiteral(" AND ") + eq(QStringLiteral("PR_STATION"), m_area));
            if (!PlanBulk::run(update, PlanData::RelationTable))
                return false;
        }
        return true;
    });
    // Gauge and wait cursor are taken back before the result is looked at, so they do not remain
    // when the update failed.
    GAUGE::GaugeClose(this);
    VBTools::WaitCursorOff();
    if (!ok) {
        message(QStringLiteral("Fehler beim Speichern der Planrela Daten"), ui::OkOnly);
        return;
    }
    FillPlanSortTable();
    FormShowMode->setValue(0);
}

// Moves the active row one place up or down when the shift value is 2; other keys pass through
// untouched.
void Reihenfolge::SortTabKeyDown(int &key, int shift)
{
    if (shift != 2 || (key != grid::vk::Up && key != grid::vk::Down))
        return;
    const int row = SortTab->ActiveRow();
    const int col = SortTab->ActiveCol();
    const int target = key == grid::vk::Up ? row - 1 : row + 1;
    bool moved = false;
    // The limits keep the target between row 1 and the last filled row. At a group's edge
    // MoveSortRow itself refuses, so the row stays in its group.
    if (key == grid::vk::Up ? row > 1 : row < lastFilledRow())
        moved = MoveSortRow(SortTab, row, target);
    // Cleared even when nothing moved, because the key was meant for the move and the cursor is
    // placed explicitly below.
    key = 0;
    // A refused move keeps the cursor on its row.
    SortTab->SetActiveCell(col, moved ? target : row);
}

void Reihenfolge::SuchTabEdit(int column)
{
    KatalogSeek *seek = KatalogSeek::installed();
    if (!seek)
        return;
    // A choice can be taken during the call itself, through SeekTabCallBack and setArea; comparing
    // with the old area afterwards shows whether that happened.
    const qint32 before = m_area;
    seek->SeekKatalogCard(this, m_seek, PlanData::AreaTable, SuchTab, column);
    // No list and no choice taken at once: nothing was found.
    if ((!m_seek || !m_seek->GetSeekTabVisible()) && m_area == before)
        message(QStringLiteral("Für diese Planungsart wurden keine Einträge gefunden!"), ui::OkOnly | ui::Information);
}

// Runs when an entry of the search list has been chosen. Item 1 is the area's number, item 5 its
// caption; a number of 0 counts as no choice and leaves everything as it is.
void Reihenfolge::SeekTabCallBackClick()
{
    if (!m_seek)
        return;
    const qint32 area = m_seek->SeekTabGetItem(1).toLong();
    const QString caption = m_seek->SeekTabGetItem(5).toString();
    if (area == 0)
        return;
    // Both items are read out before SeekUnload, which ends the search they come from.
    setArea(area, caption);
    m_seek->SeekUnload(false);
    SortTab->SetActiveCell(1, 1);
    SortTab->setFocus();
}

// Implements dragging rows in SortTab. A press on a filled row starts the drag, moves carry the
// tip along, and the release performs the move. m_dragRow is 0 whenever no drag is running.
bool Reihenfolge::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != SortTab->viewport())
        return QWidget::eventFilter(watched, event);
    auto *mouse = dynamic_cast<QMouseEvent *>(event);
    if (!mouse)
        return false;
    const QPoint p = mouse->position().toPoint();
    int col = -1, row = -1;
    // The event's point is relative to the viewport, while the grid is asked in its own
    // coordinates, so the viewport's offset is added.
    SortTab->cellFromPoint(p.x() + SortTab->viewport()->x(), p.y() + SortTab->viewport()->y(), &col, &row);
    const QPoint global = mapToGlobal(QPoint(0, 0));
    auto placeTip = [&]() {
        // The tip is a window of its own and needs screen coordinates. The extra 200 and 600 twips
        // keep it away from the pointer.
        if (m_tip)
            m_tip->move(global.x() + SortTab->x() + p.x() + twips(200), global.y() + SortTab->y() + p.y() + twips(600));
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // Blank spare rows have an empty column 5 and cannot be picked up.
        if (mouse->button() == Qt::LeftButton && row >= 1 && !SortTab->cellText(5, row).trimmed().isEmpty()) {
            m_dragRow = row;
            m_dragGroup = SortTab->cellText(1, row);
            m_borderShown = false;
            m_tip = new ToolTipFrm(this);
            m_tip->Label1->setText(SortTab->cellText(1, row) + QStringLiteral(" | ") + SortTab->cellText(4, row));
            placeTip();
            m_tip->show();
        }
        // The press is passed on, so the grid can still react to an ordinary click.
        return false;
    case QEvent::MouseMove:
        if (m_dragRow == 0)
            return false;
        // The button was released where the filter did not see it; the drag ends without moving
        // the row.
        if (!(mouse->buttons() & Qt::LeftButton)) {
            endDrag();
            return false;
        }
        placeTip();
        if (m_tip) {
            m_tip->raise();
            // The colour compares the group names in column 1, whereas MoveSortRow decides by
            // column 5.
            if (m_table == PlanData::PlanTable && row >= 1)
                m_tip->setWarning(SortTab->cellText(1, row) != m_dragGroup);
        }
        // The frame appears only once the pointer has left the starting row, so a simple click
        // does not draw one.
        if (!m_borderShown && row != m_dragRow) {
            SortTab->setCellBorder({1, m_dragRow, 5, m_dragRow}, grid::BorderOutline, 1, Red);
            m_borderShown = true;
        }
        return true;
    case QEvent::MouseButtonRelease:
        if (m_dragRow == 0 || mouse->button() != Qt::LeftButton)
            return false;
        {
            // Copied because endDrag resets m_dragRow. The drag ends first so that the frame is
            // removed while the row is still at its old number.
            const int from = m_dragRow;
            endDrag();
            // A release outside the rows only ends the drag.
            if (row >= 1) {
                SortTab->SetActiveCell(std::max(col, 1), row);
                if (row != from)
                    MoveSortRow(SortTab, from, row);
            }
        }
        return true;
    default:
        return false;
    }
}

// Ends a drag from any state and may be called when none is running; closeEvent relies on that.
void Reihenfolge::endDrag()
{
    // The row number is checked against the current row count, as the list may have been refilled
    // with fewer rows in the meantime.
    if (m_borderShown && m_dragRow >= 1 && m_dragRow <= SortTab->MaxRows())
        SortTab->setCellBorder({1, m_dragRow, 5, m_dragRow}, grid::BorderOutline, 0, 0);
    m_borderShown = false;
    m_dragRow = 0;
    if (m_tip)
        m_tip->close();
}

// Asks only when there are unsaved moves. BMACCEPTClick returns nothing, so the callback reads the
// outcome from FormShowMode: it is still 1 if the user may not write or a statement failed.
bool Reihenfolge::ConfirmClose()
{
    return FormShowMode->Value() != 1 || framework::AskSaveBeforeClose(this, [this] {
               BMACCEPTClick();
               return FormShowMode->Value() == 0;
           });
}

void Reihenfolge::closeEvent(QCloseEvent *event)
{
    // The question is skipped once unloading has begun; a refusal keeps the window open with its
    // state untouched.
    if (!m_unloading && !MayClose()) {
        event->ignore();
        return;
    }
    // Back to the state the handler ignores, so nothing is switched on again while the form is
    // taken down.
    FormShowMode->setValue(2);
    if (KatalogSeek *seek = KatalogSeek::installed())
        seek->CloseStammRecordset(m_rs);
    else if (m_rs)
        m_rs.reset();
    m_seek->SeekUnload(false);
    // Closes a tip still on screen from a drag in progress before the form goes away.
    endDrag();
    ToolForms::Unload(this, m_unloading, event);
}
