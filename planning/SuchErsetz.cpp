/*
 * Builds the search-and-replace window and keeps its grids, lists and buttons in step until a run
 * is started. Text typed into a grid is looked up and becomes a record number in the grid's first
 * column; that number decides which replacement grids are open and whether the run button is
 * enabled. On a run, the numbers and the chosen list entries go to Run, and its outcome decides
 * whether the entries are kept or cleared. FormShowMode carries the state all handlers share: 0
 * for untouched, 1 for edited, 2 for closing. The two lists must have been read before a run,
 * since an empty choice means all their entries.
 */
#include "planning/SuchErsetz.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "data/DBTOOLS.h"
#include "framework/GAUGE.h"
#include "framework/MeravoBAS.h"
#include "framework/PlanListFields.h"
#include "framework/SeekCls.h"
#include "framework/TabTools.h"
#include "planning/PlanBulk.h"
#include "planning/PlanData.h"
#include "planning/PlanForms.h"
#include "planning/ToolForms.h"
#include "platform/grid/KeyCodes.h"
#include "platform/grid/SheetModel.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/grid/SpreadTypes.h"
#include "platform/ui/HiddenControls.h"
#include "platform/ui/ListItemData.h"
#include "platform/ui/MessageService.h"
#include "util/LanguageBas.h"
#include "util/VBToolsForms.h"

using namespace PlanForms;

namespace {

constexpr qint32 White = 16777215;
constexpr int MsgLinesChangedElsewhere = 8061;
// Another workstation's write refused the run's read or a write.
constexpr int MsgRunLocked = 9485;
constexpr qint32 MaxListed = 1000;

// Column 1 of row 1 holds the record number, next to the typed columns 2 and 3. Zero stands for no
// record, and the lock rules and criteria() rely on that.
qint32 recid(grid::SpreadGrid *g)
{
    return TabTools::GetCellValue(g, 1, 1).toLong();
}

// No selection means every entry. If the list itself is empty the result is empty too, which is
// why BMAcceptClick refuses to run after a failed read.
QList<qint32> chosenOrAll(QListWidget *list)
{
    QString ids = MeravoBAS::GetListeItemDataAuswahl(list, MaxListed);
    if (IdListField::Ids(ids).isEmpty())
        ids = MeravoBAS::GetListeItemData4(list, MaxListed);
    return IdListField::Ids(ids);
}

// Shows "Alle" instead of 0, in line with chosenOrAll, which treats an empty selection as the
// whole list.
void showCount(QListWidget *list, QLabel *label)
{
    VBTools::ShowSelectedCount(list, label);
    if (label->text() == QLatin1String("0"))
        label->setText(QStringLiteral("Alle"));
}

}  // namespace

SuchErsetz::SuchErsetz(QWidget *owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("SuchErsetz"));
    // The window deletes itself once a close is accepted, so a pointer to it must not be used
    // after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty("Tag", QStringLiteral("SUCHERSETZ"));
    setWindowTitle(QStringLiteral("Suchen und ersetzen"));
    // lookUp and closeEvent use the search object without testing it, so it has to exist from the
    // start.
    m_seek = std::make_unique<SeekCls>();
    buildControls();
    VBTools::RestoreFormPosition(this, true);
    InitBereichTab();
}

// Defined here because the header only declares SeekCls, and the unique_ptr needs the complete
// type to delete it.
SuchErsetz::~SuchErsetz() = default;

SuchErsetz *SuchErsetz::Open(QWidget *owner)
{
    return ToolForms::OpenUnlessRefused<SuchErsetz>(owner);
}

void SuchErsetz::buildControls()
{
    setFixedSize(twips(11700), twips(8700));
    SuchFrame = new QGroupBox(QStringLiteral("Suchen nach"), this);
    SuchFrame->setObjectName(QStringLiteral("SuchFrame"));
    ErsetzFrame = new QGroupBox(QStringLiteral("Ersetzen mit"), this);
    ErsetzFrame->setObjectName(QStringLiteral("ErsetzFrame"));
    place(SuchFrame, 120, 60, 5640, 4620);
    place(ErsetzFrame, 5940, 60, 5640, 4620);

    // Lays out one side and hands its grids back through the reference and array parameters. `top`
    // runs down the frame: the three single grids' captions sit at 300, 990 and 1680, the product
    // caption at 2370, and the product rows at 2625, 3225 and 3825.
    auto build = [this](QGroupBox *frame, bool criterion, grid::SpreadGrid *&per, grid::SpreadGrid *&obj,
                        grid::SpreadGrid *&haeuf, grid::SpreadGrid **des, grid::SpreadGrid **konz) {
        const QString n = criterion ? QStringLiteral("1") : QStringLiteral("2");
        const QString side = criterion ? QStringLiteral("Such") : QStringLiteral("Ersetz");
        int top = 300;
        auto labelled = [&](const QString &caption, const QString &name) {
            QLabel *l = makeLabel(frame, side + QStringLiteral("Label") + name, caption);
            place(l, 120, top, 5400, 240);
            grid::SpreadGrid *g = makeGrid(frame, name);
            // The buddy lets the caption's & shortcut put the focus into the grid.
            l->setBuddy(g);
            place(g, 120, top + 255, 5400, 330);
            top += 690;
            return g;
        };
        per = labelled(QStringLiteral("&Personal"), QStringLiteral("Per") + n + QStringLiteral("Tab"));
        obj = labelled(QStringLiteral("&Objekte/ Checkpoints"), QStringLiteral("Obj") + n + QStringLiteral("Tab"));
        haeuf = labelled(QStringLiteral("&Häufigkeiten"), QStringLiteral("Häuf") + n + QStringLiteral("Tab"));
        QLabel *l = makeLabel(frame, side + QStringLiteral("LabelDes"), QStringLiteral("&Desinfektion + Konzentration"));
        place(l, 120, top, 5400, 240);
        top += 255;
        for (int i = 0; i < 3; ++i) {
            // Qt compares object names by case, so a search by name must use "des2tab" for the
            // replacement side and "Des1Tab" for the other.
            des[i] = makeGrid(frame, (criterion ? QStringLiteral("Des1Tab") : QStringLiteral("des2tab")) +
                                         QString::number(i));
            konz[i] = makeGrid(frame, (criterion ? QStringLiteral("Konz1Tab") : QStringLiteral("Konz2Tab")) +
                                          QString::number(i));
            place(des[i], 120, top, 2880, 330);
            if (i == 0)
                l->setBuddy(des[0]);
            place(konz[i], 3060, top, 2460, 330);
            top += 345;
            if (i < 2) {
                QLabel *joint = makeLabel(frame, side + QStringLiteral("Joint%1").arg(i),
                                          QStringLiteral("in Verbindung mit..."));
                place(joint, 120, top, 5400, 240);
                top += 255;
            }
        }
    };
    build(SuchFrame, true, Per1Tab, Obj1Tab, Haeuf1Tab, Des1Tab, Konz1Tab);
    build(ErsetzFrame, false, Per2Tab, Obj2Tab, Haeuf2Tab, des2tab, Konz2Tab);

    BereicheFrame = new QGroupBox(QStringLiteral("Bereiche"), this);
    BereicheFrame->setObjectName(QStringLiteral("BereicheFrame"));
    MerkFrame = new QGroupBox(QStringLiteral("Merkblätter"), this);
    MerkFrame->setObjectName(QStringLiteral("MerkFrame"));
    place(BereicheFrame, 120, 4800, 5640, 3240);
    place(MerkFrame, 5940, 4800, 5640, 3240);
    BerTab = new QListWidget(BereicheFrame);
    BerTab->setObjectName(QStringLiteral("BerTab"));
    AnwTab = new QListWidget(MerkFrame);
    AnwTab->setObjectName(QStringLiteral("AnwTab"));
    AnzahlStationen = makeLabel(BereicheFrame, QStringLiteral("AnzahlStationen"), QStringLiteral("Alle"));
    AnzahlAnwendungen = makeLabel(MerkFrame, QStringLiteral("AnzahlAnwendungen"), QStringLiteral("Alle"));
    for (QListWidget *list : {BerTab, AnwTab}) {
        list->setSelectionMode(QAbstractItemView::MultiSelection);
        place(list, 120, 300, 5400, 2520);
    }
    place(AnzahlStationen, 120, 2880, 2000, 255);
    place(AnzahlAnwendungen, 120, 2880, 2000, 255);
    connect(BerTab, &QListWidget::itemSelectionChanged, this, [this] { showCount(BerTab, AnzahlStationen); });
    connect(AnwTab, &QListWidget::itemSelectionChanged, this, [this] { showCount(AnwTab, AnzahlAnwendungen); });
    connect(BerTab, &QListWidget::itemDoubleClicked, this, [this] { VBTools::SelectAllListItems(BerTab); });
    connect(AnwTab, &QListWidget::itemDoubleClicked, this, [this] { VBTools::SelectAllListItems(AnwTab); });

    BMAccept = makeButton(this, QStringLiteral("BMAccept"), QStringLiteral("&Ausführen"));
    BMEnd = makeButton(this, QStringLiteral("BMEnd"), QStringLiteral("&Schließen"));
    place(BMAccept, 8640, 8160, 1380, 420);
    place(BMEnd, 10200, 8160, 1380, 420);
    // Stays off until CheckAusfuehren finds criteria that allow a run.
    BMAccept->setEnabled(false);
    BMEnd->setShortcut(Qt::Key_Escape);
    // An invisible check box serves as the state variable, so that each change of state passes
    // through FormShowModeClick.
    FormShowMode = new ui::HiddenCheckBox(this, QStringLiteral("FormShowMode"));
    FormShowMode->onChange(this, [this](int) { FormShowModeClick(); });
    connect(BMAccept, &QPushButton::clicked, this, &SuchErsetz::BMAcceptClick);
    connect(BMEnd, &QPushButton::clicked, this, &SuchErsetz::BMEndClick);

    for (grid::SpreadGrid *g : allGrids()) {
        const bool criterion = !isReplacement(g);
        TabTools::InitCodeTab(g, criterion ? White : -1, false, 1, QString(), QString(), -1, false, true);
        g->setDisplayColHeaders(false);
        g->setDisplayRowHeaders(false);
        g->setScrollBars(grid::ScrollBarsNone);
        // Connected after the grid is initialised, so that changes made by InitCodeTab do not
        // reach the handlers.
        connectGrid(g, criterion);
    }
    // No criterion is set yet, so the replacements start in the state lockRule gives them for an
    // empty one.
    for (grid::SpreadGrid *g : replacementGrids())
        TabTools::TabLock(g, true);

    // Tab order: forward and backward targets past the grid's edges.
    struct Edge {
        grid::SpreadGrid *grid;
        // Functions and not fixed pointers, because the target depends on what is locked or
        // enabled when the user leaves the grid.
        std::function<QWidget *()> next, previous;
    };
    // Skips a locked replacement grid: from Per1Tab the way leads to Per2Tab once a member of
    // staff is set, and otherwise straight to Obj1Tab. The edges outlive this method, so they must
    // hold this helper by copy, not by reference.
    auto unlocked = [](grid::SpreadGrid *g, QWidget *otherwise) -> QWidget * {
        return TabTools::IsCellLocked(g, 2, 1) ? otherwise : g;
    };
    QList<Edge> edges = {
        {Per1Tab, [=, this] { return unlocked(Per2Tab, Obj1Tab); }, [this] { return BMEnd; }},
        {Per2Tab, [this] { return Obj1Tab; }, [this] { return Per1Tab; }},
        {Obj1Tab, [=, this] { return unlocked(Obj2Tab, Haeuf1Tab); }, [=, this] { return unlocked(Per2Tab, Per1Tab); }},
        {Obj2Tab, [this] { return Haeuf1Tab; }, [this] { return Obj1Tab; }},
        {Haeuf1Tab, [=, this] { return unlocked(Haeuf2Tab, Des1Tab[0]); }, [=, this] { return unlocked(Obj2Tab, Obj1Tab); }},
        {Haeuf2Tab, [this] { return Des1Tab[0]; }, [this] { return Haeuf1Tab; }},
    };
    // Product rows run from disinfectant to concentration and then to the next row, separately for
    // each side. The index is captured by value, since the functions are called long after the
    // loop has ended.
    for (int i = 0; i < 3; ++i) {
        edges << Edge{Des1Tab[i], [=, this] { return Konz1Tab[i]; },
                      [=, this]() -> QWidget * { return i == 0 ? static_cast<QWidget *>(Obj1Tab) : Konz1Tab[i - 1]; }};
        edges << Edge{des2tab[i], [=, this] { return Konz2Tab[i]; },
                      [=, this]() -> QWidget * { return i == 0 ? static_cast<QWidget *>(Obj2Tab) : Konz2Tab[i - 1]; }};
        edges << Edge{Konz1Tab[i],
                      [=, this]() -> QWidget * {
                          if (i < 2)
                              return Des1Tab[i + 1];
                          // While no run is allowed there is no next target, and the handler below
                          // returns without moving on.
                          return BMAccept->isEnabled() ? Per2Tab : nullptr;
                      },
                      [=, this] { return Des1Tab[i]; }};
        edges << Edge{Konz2Tab[i],
                      [=, this]() -> QWidget * {
                          if (i < 2)
                              return des2tab[i + 1];
                          // A disabled button cannot take the focus, so the close button stands in
                          // for it.
                          return BMAccept->isEnabled() ? static_cast<QWidget *>(BMAccept) : BMEnd;
                      },
                      [=, this] { return des2tab[i]; }};
    }
    for (const Edge &e : edges)
        connect(e.grid, &grid::SpreadGrid::advance, this, [this, e](bool forward) {
            QWidget *target = forward ? e.next() : e.previous();
            if (!target)
                return;
            TabTools::TabAdvance(e.grid, 2, 1, forward, forward ? target : nullptr, forward ? nullptr : target);
            // gridKeyDown leaves these two grids out of its test of the run button, so it is made
            // up for here when the user moves on.
            if (forward && (e.grid == Per2Tab || e.grid == Obj2Tab))
                CheckAusfuehren();
        });
}

// Six single grids and four for each of the three product rows, 18 in all. The pointers are null
// until buildControls has made both sides.
QList<grid::SpreadGrid *> SuchErsetz::allGrids() const
{
    QList<grid::SpreadGrid *> out{Per1Tab, Per2Tab, Obj1Tab, Obj2Tab, Haeuf1Tab, Haeuf2Tab};
    for (int i = 0; i < 3; ++i)
        out << Des1Tab[i] << des2tab[i] << Konz1Tab[i] << Konz2Tab[i];
    return out;
}

// This list decides what counts as a replacement, for the connections as well as for locking after
// a run or a cancel. A new replacement grid belongs here and in allGrids.
QList<grid::SpreadGrid *> SuchErsetz::replacementGrids() const
{
    QList<grid::SpreadGrid *> out{Per2Tab, Obj2Tab, Haeuf2Tab};
    for (int i = 0; i < 3; ++i)
        out << des2tab[i] << Konz2Tab[i];
    return out;
}

bool SuchErsetz::isReplacement(grid::SpreadGrid *g) const
{
    return replacementGrids().contains(g);
}

qint16 SuchErsetz::tableOf(grid::SpreadGrid *g) const
{
    if (g == Per1Tab || g == Per2Tab)
        return PlanData::StaffTable;
    if (g == Obj1Tab || g == Obj2Tab)
        return PlanData::ObjectTable;
    if (g == Haeuf1Tab || g == Haeuf2Tab)
        return PlanData::FrequencyTable;
    for (int i = 0; i < 3; ++i)
        if (g == Konz1Tab[i] || g == Konz2Tab[i])
            return PlanData::ConcentrationTable;
    // Whatever matched nothing above is taken for a disinfectant grid, so a grid of a new kind
    // needs its own test before this line.
    return PlanData::DisinfectantTable;
}

void SuchErsetz::connectGrid(grid::SpreadGrid *g, bool criterion)
{
    connect(g, &grid::SpreadGrid::editModeChanged, this, [this, g](int col, int, int mode, bool changed) {
        if (mode == 0)
            gridEditMode(g, col, changed);
    });
    connect(g, &grid::SpreadGrid::cellDoubleClicked, this, [this, g](int col, int) {
        if (col < 2 || col > 3 || TabTools::IsCellLocked(g, col, 1))
            return;
        // A double click in an empty cell acts as if "*" had been typed and starts the lookup. A
        // cell that already has text is left alone.
        if (g->cellText(col, 1).trimmed().isEmpty()) {
            g->setCellText(col, 1, QStringLiteral("*"));
            gridEditMode(g, col, true);
        }
    });
    connect(g, &grid::SpreadGrid::keyDown, this, [this, g](int &key, int shift) { gridKeyDown(g, key, shift); });
    connect(g, &grid::SpreadGrid::gotFocus, this, [g] { TabTools::TabEditOn(g, false, nullptr); });
    connect(g, &grid::SpreadGrid::lostFocus, this, [g] { TabTools::TabEditOff(g); });
    // A record number that arrives later (a pick from the search list) also
    // applies the lock rule and tests the run button.
    connect(g->sheet(), &QAbstractItemModel::dataChanged, this,
            [this, g, criterion](const QModelIndex &from, const QModelIndex &) {
                // Model columns count from 0, so this is the cell recid reads as column 1. Once
                // the window is unloading, the rules are no longer applied.
                if (from.column() != 0 || m_unloading)
                    return;
                // The lock rule may clear a replacement grid, which raises this signal again for
                // that grid. Being no criterion, it only tests the button, so the chain ends
                // there.
                if (criterion)
                    lockRule(g);
                CheckAusfuehren();
            });
}

void SuchErsetz::lookUp(grid::SpreadGrid *g, int column)
{
    if (column < 2 || column > 3)
        return;
    const QString typed = g->cellText(column, 1).trimmed();
    // Emptying a cell clears all three columns, so that no record number stays behind without its
    // text.
    if (typed.isEmpty()) {
        TabTools::TabClearRange(g, 1, 1, 3, 1);
        return;
    }
    g->setCellText(column, 1, typed);
    // The previous search is unloaded before its object is replaced, so one search at most belongs
    // to the window.
    m_seek->SeekUnload(false);
    m_seek = std::make_unique<SeekCls>();
    // The record number may not be there when this returns, if the user still has to pick from the
    // search list. In that case the dataChanged handler in connectGrid applies the rules later.
    m_seek->SeekTabItem(this, g, column, 1, SeekSource(int(tableOf(g))), column == 2, false, false);
    g->Refresh();
}

void SuchErsetz::gridEditMode(grid::SpreadGrid *g, int column, bool changed)
{
    if (!isReplacement(g)) {
        if (changed) {
            // Order matters: the lookup sets the record number, the lock rule reads it, and the
            // run button is tested last, when the replacements may have been cleared.
            g->SetActiveCell(column, 1);
            lookUp(g, column);
            SetFormMode();
            lockRule(g);
        } else if (g == Per1Tab) {
            lockRule(g);
        }
        CheckAusfuehren();
        return;
    }
    if (!changed) {
        CheckAusfuehren();
        return;
    }
    g->SetActiveCell(column, 1);
    if (g != Per2Tab && g->cellText(column, 1).trimmed().isEmpty()) {
        g->setCellText(column, 1, QString());
        return;
    }
    lookUp(g, column);
    SetFormMode();
    CheckAusfuehren();
}

// Staff, object and frequency each have one replacement grid of their own; disinfectants share one
// rule for all. A concentration as criterion matches no branch and so opens nothing by itself.
void SuchErsetz::lockRule(grid::SpreadGrid *criterion)
{
    grid::SpreadGrid *replacement = nullptr;
    if (criterion == Per1Tab)
        replacement = Per2Tab;
    else if (criterion == Obj1Tab)
        replacement = Obj2Tab;
    else if (criterion == Haeuf1Tab)
        replacement = Haeuf2Tab;
    if (replacement) {
        if (recid(criterion) != 0) {
            TabTools::TabUnlock(replacement, true);
        } else {
            // Locking alone would not do: criteria() also reads locked grids, so a leftover record
            // number would still enter the run.
            TabTools::TabLock(replacement, true);
            TabTools::TabClearAll({replacement});
        }
        return;
    }
    for (int i = 0; i < 3; ++i)
        if (criterion == Des1Tab[i])
            productLockRule();
}

// One disinfectant in any row opens all six replacement grids. With only the second row filled,
// all three rows on the right can be edited; when it is emptied, all six are locked and cleared.
void SuchErsetz::productLockRule()
{
    bool any = false;
    for (grid::SpreadGrid *g : Des1Tab)
        any = any || recid(g) != 0;
    for (int i = 0; i < 3; ++i)
        for (grid::SpreadGrid *g : {des2tab[i], Konz2Tab[i]}) {
            if (any) {
                TabTools::TabUnlock(g, true);
            } else {
                TabTools::TabLock(g, true);
                TabTools::TabClearAll({g});
            }
        }
}

void SuchErsetz::gridKeyDown(grid::SpreadGrid *g, int &key, int shift)
{
    // Runs first, because the tests below have to see the record numbers as the key press left
    // them.
    TabTools::TabKeyDown(g, key, shift, 0, FormShowMode);
    if (g == Per1Tab || g == Obj1Tab || g == Haeuf1Tab) {
        lockRule(g);
        CheckAusfuehren();
        return;
    }
    for (int i = 0; i < 3; ++i)
        if (g == Des1Tab[i]) {
            // A key press in a disinfectant grid can therefore only lock the replacements; they
            // are opened through the end of an edit or an arriving record number.
            if (recid(Des1Tab[0]) == 0 && recid(Des1Tab[1]) == 0 && recid(Des1Tab[2]) == 0)
                productLockRule();
            CheckAusfuehren();
            return;
        }
    // For staff and object replacements the test waits until the edit ends, a record number
    // arrives or the user moves forward.
    if (g != Per2Tab && g != Obj2Tab)
        CheckAusfuehren();
}

// A snapshot of all record numbers. Index i ties a disinfectant to its concentration and to the
// replacements in the same row, so the four arrays must be filled in step.
SuchErsetz::Criteria SuchErsetz::criteria() const
{
    Criteria c;
    c.per1 = recid(Per1Tab);
    c.per2 = recid(Per2Tab);
    c.obj1 = recid(Obj1Tab);
    c.obj2 = recid(Obj2Tab);
    c.haeuf1 = recid(Haeuf1Tab);
    c.haeuf2 = recid(Haeuf2Tab);
    for (int i = 0; i < 3; ++i) {
        c.des1[i] = recid(Des1Tab[i]);
        c.konz1[i] = recid(Konz1Tab[i]);
        c.des2[i] = recid(des2tab[i]);
        c.konz2[i] = recid(Konz2Tab[i]);
    }
    return c;
}

void SuchErsetz::CheckAusfuehren()
{
    BMAccept->setEnabled(RunAllowed(criteria()));
}

void SuchErsetz::SetFormMode()
{
    // A window that is already closing must not fall back to the edited state.
    if (FormShowMode->Value() != 2)
        FormShowMode->setValue(1);
}

// Fills both lists or neither. It can be called again: each list is emptied before it is filled,
// and the refusal flag is reset.
bool SuchErsetz::InitBereichTab()
{
    m_readRefused = false;
    for (QListWidget *list : {BerTab, AnwTab}) {
        SQLDefinition select = PlanBulk::statement();
        select.SQLSelect(QStringLiteral("*"));
        select.SQLFrom(vb::Variant(QStringLiteral("BEREICH_ID")));
        // The same table feeds both lists: type 1 goes to the areas, type 0 to the leaflets.
        select.SQLWhere(list == BerTab ? QStringLiteral("BA_TYP =1") : QStringLiteral("BA_TYP =0"));
        select.SQLOrder(QStringLiteral("BA_Bezeich"));
        QList<PlanBulk::Row> rows;
        list->clear();
        if (!PlanBulk::readOrTell(select, PlanData::AreaTable, rows)) {
            // A list already filled in this call is emptied as well, and the counts lose their
            // "Alle", which would promise a search through everything.
            m_readRefused = true;
            BerTab->clear();
            AnwTab->clear();
            AnzahlStationen->clear();
            AnzahlAnwendungen->clear();
            return false;
        }
        for (const PlanBulk::Row &row : rows) {
            // The tilde is dropped from the shown name only; a run uses the record number stored
            // with the item. Passing the list as parent inserts the item and makes the list its
            // owner.
            auto *item = new QListWidgetItem(row.text(QStringLiteral("BA_BEZEICH")).remove(QLatin1Char('~')), list);
            ui::setItemData(item, row.number(QStringLiteral("BA_RECID")));
        }
    }
    showCount(BerTab, AnzahlStationen);
    showCount(AnwTab, AnzahlAnwendungen);
    return true;
}

// Keeps the buttons in line with the state: the end button cancels while there are edits and
// closes otherwise. Closing, state 2, changes nothing.
void SuchErsetz::FormShowModeClick()
{
    switch (FormShowMode->Value()) {
    case 1:
        BMEnd->setText(QStringLiteral("A&bbrechen"));
        break;
    case 0:
        BMEnd->setText(QStringLiteral("&Schließen"));
        BMAccept->setEnabled(false);
        break;
    default:
        break;
    }
}

void SuchErsetz::BMAcceptClick()
{
    // Lists that were never read stand for no area, not for all of them.
    if (m_readRefused || !canEdit())
        return;
    // Tested again on the values that will really be used, since the button is not tested after
    // each key press in the staff and object replacements.
    const Criteria c = criteria();
    if (!RunAllowed(c))
        return;
    VBTools::WaitCursorOn();
    // The progress display opens with the first step, because only then is the count known, and a
    // run that reports no step never shows it. The callback holds this flag by reference, so it
    // must not be called after Run has returned.
    bool gauge = false;
    const Result result = Run(
        c, chosenOrAll(BerTab), chosenOrAll(AnwTab),
        [] {
            return message(QStringLiteral("Treffende Elemente werden überschrieben! Fortfahren?"),
                           ui::OkCancel | ui::Question) == ui::AnswerOk;
        },
        [this, &gauge](qint32 step, qint32 count) {
            if (!gauge) {
                GAUGE::GaugeStart(this, QStringLiteral("Suchen und Ersetzen"), 1, count, false);
                gauge = true;
            }
            GAUGE::GaugeStep(step);
        });
    // Progress display and wait cursor are gone before an outcome is told, and the display is
    // closed only if it was opened.
    if (gauge)
        GAUGE::GaugeClose(this);
    VBTools::WaitCursorOff();
    // Cases that return keep the user's entries for another try; those that break go on to clear
    // the form.
    switch (result.outcome) {
    case Outcome::Cancelled:
    case Outcome::NoCriterion:
        return;
    case Outcome::Failed:
        // A lock by another workstation has its own numbered message; other failures show the text
        // the run brought back.
        if (result.locked)
            LanguageBas::ShowMsg(MsgRunLocked);
        else
            message(result.failure, ui::OkOnly);
        return;  // nothing changed; the criteria stay
    case Outcome::ChangedElsewhere:
        LanguageBas::ShowMsg(MsgLinesChangedElsewhere);
        return;  // nothing changed; the criteria stay for another run
    case Outcome::ReadFailed:
        // Nothing was read or changed: the criteria stay for another run.
        if (result.locked)
            LanguageBas::ShowMsg(MsgRunLocked);
        else
            message(result.failure, ui::OkOnly | ui::Exclamation);
        return;
    case Outcome::NothingFound:
        message(QStringLiteral("Es wurden keine Datensätze gefunden"), ui::OkOnly);
        break;
    case Outcome::Done:
        message(QStringLiteral("Suchen und Ersetzen wurde durchgeführt, es wurden ") +
                    QString::number(result.changed) + QStringLiteral(" Ersetzungen gefunden."),
                ui::OkOnly | ui::Information);
        break;
    }
    // Reached after a finished run and after one that found nothing. Setting the state to 0 at the
    // end also resets the end button's text and disables the run button.
    TabTools::TabClearAll(allGrids());
    for (grid::SpreadGrid *g : replacementGrids())
        TabTools::TabLock(g, true);
    FormShowMode->setValue(0);
}

// With edits present, the first press only discards them and leaves the window open; the next one
// closes it. Escape takes the same path through the button's shortcut.
void SuchErsetz::BMEndClick()
{
    switch (FormShowMode->Value()) {
    case 0:
        close();
        break;
    case 1:
        TabTools::TabClearAll(allGrids());
        for (grid::SpreadGrid *g : replacementGrids())
            TabTools::TabLock(g, true);
        FormShowMode->setValue(0);
        break;
    default:
        break;
    }
}

void SuchErsetz::closeEvent(QCloseEvent *event)
{
    // Set before anything is unloaded, so that SetFormMode can no longer mark the window as edited
    // and the end button does nothing more.
    FormShowMode->setValue(2);
    // The search was started with this window and one of its grids, so it is ended before they go
    // away.
    m_seek->SeekUnload(false);
    ToolForms::Unload(this, m_unloading, event);
}
