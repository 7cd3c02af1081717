/*
 * Shows two lists of areas, kind 1 on the left and kind 0 on the right, and switches the areas
 * whose rows the user moved across. Filling a list also notes each area's kind in m_readTypes;
 * moving rows changes only the grids and leaves that note alone. OK therefore finds the moved
 * areas by comparing the kind noted with the kind of the list the row now stands in. switchRows
 * works through one list at a time and collects the outcome in a SwitchRun that both lists share.
 * BMOKClick then ends the transaction, tells the result and reads both lists again.
 */
#include "planning/StatWechsel.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QStyle>
#include <optional>

#include "data/DBTOOLS.h"
#include "framework/GAUGE.h"
#include "framework/HandlerWait.h"
#include "framework/TabTools.h"
#include "planning/Legende.h"
#include "planning/PlanBulk.h"
#include "planning/PlanData.h"
#include "planning/PlanForms.h"
#include "planning/ToolForms.h"
#include "planning/StatWechselRun.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/grid/SpreadTypes.h"
#include "platform/ui/MessageService.h"
#include "util/LanguageBas.h"
#include "util/ShellServices.h"
#include "util/VBToolsForms.h"
#include "util/VBToolsGlobals.h"

using namespace PlanForms;

namespace {

// Colours carry red in the lowest byte: 65535 is 0x00FFFF, full red plus full green, hence yellow.
constexpr qint32 Yellow = 65535, Green = 65280, White = 16777215;
// Both messages take the name of the area worked on last. The first goes with a rollback of the
// whole OK, the second leaves the areas before it switched.
constexpr int MsgSwitchedElsewhere = 8028;
constexpr int MsgLinesChangedElsewhere = 8062;

// The selection holds one index per cell, so the set folds several cells of one row into one
// entry. Model rows count from 0 and grid rows from 1: index row 4 becomes grid row 5.
QSet<int> chosenRows(grid::SpreadGrid *grid)
{
    QSet<int> rows;
    for (const QModelIndex &index : grid->selectionModel()->selectedIndexes())
        rows.insert(index.row() + 1);
    return rows;
}

}  // namespace

// One OK: its transaction, begun at the first moved area, holds every area it
// switches, each in a nested transaction of its own.
struct StatWechsel::SwitchRun {
    // Empty until the first moved area is reached, so an OK without moved rows begins no
    // transaction at all.
    std::optional<DBTOOLS::Transaction> whole;
    QString lastArea;  // the moved area worked on last
    QString refused;   // areas kept for their skin-protection plans
    QString failure;   // why an area failed, told once the transaction has ended
    // Also set for an area that was refused, as the closing message with the refused names is
    // shown only when this is true.
    bool done = false;  // an area was worked on
    // Decides the fate of the whole transaction: when set, BMOKClick rolls back the areas already
    // switched too. The flag below has no such effect.
    bool changedElsewhere = false;
    bool lineChangedElsewhere = false;  // the last area's lines kept changing elsewhere
};

// The controls must exist before InitForm, which writes straight into both grids.
StatWechsel::StatWechsel(QWidget *owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("StatWechsel"));
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty("Tag", QStringLiteral("STATWECHSEL"));
    setWindowTitle(QStringLiteral("Wechsel von Stationen nach Merkblätter"));
    buildControls();
    VBTools::RestoreFormPosition(this, true);
    InitForm();
}

void StatWechsel::buildControls()
{
    setFixedSize(twips(8400), twips(6300));
    Frame1 = new QGroupBox(QStringLiteral("Stationsübernahme"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    place(Frame1, 120, 60, 8160, 5460);
    Label1 = makeLabel(Frame1, QStringLiteral("Label1"), QStringLiteral("Bereiche"));
    Label2 = makeLabel(Frame1, QStringLiteral("Label2"), QStringLiteral("Merkblätter"));
    VonTab = makeGrid(Frame1, QStringLiteral("VonTab"));
    NachTab = makeGrid(Frame1, QStringLiteral("NachTab"));
    place(Label1, 120, 300, 3300, 255);
    place(VonTab, 120, 570, 3300, 4740);
    place(Label2, 4740, 300, 3300, 255);
    place(NachTab, 4740, 570, 3300, 4740);
    // Whole rows are selected, several at a time, so one press of an arrow button can move a group
    // of areas.
    for (grid::SpreadGrid *g : {VonTab, NachTab}) {
        g->setDisplayColHeaders(false);
        g->setDisplayRowHeaders(false);
        g->setScrollBars(grid::ScrollBarsVertical);
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    const QStyle *s = style();
    One = makeButton(Frame1, QStringLiteral("One"), QString());
    ALL = makeButton(Frame1, QStringLiteral("ALL"), QString());
    OneBack = makeButton(Frame1, QStringLiteral("OneBack"), QString());
    AllBack = makeButton(Frame1, QStringLiteral("AllBack"), QString());
    One->setIcon(s->standardIcon(QStyle::SP_ArrowRight));
    ALL->setIcon(s->standardIcon(QStyle::SP_MediaSeekForward));
    OneBack->setIcon(s->standardIcon(QStyle::SP_ArrowLeft));
    AllBack->setIcon(s->standardIcon(QStyle::SP_MediaSeekBackward));
    One->setToolTip(QStringLiteral("Markierte übernehmen"));
    ALL->setToolTip(QStringLiteral("Alle übernehmen"));
    OneBack->setToolTip(QStringLiteral("Markierte übernehmen"));
    AllBack->setToolTip(QStringLiteral("Alle übernehmen"));
    // Positions are in twips. The buttons land at 1500, 2220, 2940 and 3660; with a height of 480,
    // a step of 720 leaves gaps of 240.
    int top = 1500;
    for (QPushButton *b : {One, ALL, OneBack, AllBack}) {
        place(b, 3720, top, 720, 480);
        top += 720;
    }
    BMOK = makeButton(this, QStringLiteral("BMOK"), QStringLiteral("OK"));
    BMCancel = makeButton(this, QStringLiteral("BMCancel"), QStringLiteral("&Schließen"));
    place(BMOK, 5280, 5640, 1380, 420);
    place(BMCancel, 6780, 5640, 1380, 420);
    // Stays off until MoveSelected or AllClick has run.
    BMOK->setEnabled(false);
    BMCancel->setShortcut(Qt::Key_Escape);

    // One method serves both directions; only source and destination change places.
    connect(One, &QPushButton::clicked, this, [this] { MoveSelected(VonTab, NachTab); });
    connect(OneBack, &QPushButton::clicked, this, [this] { MoveSelected(NachTab, VonTab); });
    connect(ALL, &QPushButton::clicked, this, [this] { AllClick(true); });
    connect(AllBack, &QPushButton::clicked, this, [this] { AllClick(false); });
    connect(BMOK, &QPushButton::clicked, this, &StatWechsel::BMOKClick);
    connect(BMCancel, &QPushButton::clicked, this, &QWidget::close);
}

StatWechsel *StatWechsel::Open(QWidget *owner)
{
    return ToolForms::OpenUnlessRefused<StatWechsel>(owner);
}

// Both reads must succeed. If the second fails, the first list is already filled, which is why
// both grids and the noted kinds are emptied below.
bool StatWechsel::InitForm()
{
    if (InitTab(VonTab, 1, true) && InitTab(NachTab, 0, true))
        return true;
    // The reason was told; empty lists would say there is nothing to switch.
    m_readRefused = true;
    m_readTypes.clear();
    for (grid::SpreadGrid *tabelle : {VonTab, NachTab}) {
        tabelle->clearSelection();
        tabelle->setMaxRows(0);
    }
    BMOK->setEnabled(false);
    // While the constructor runs the dialog is not visible yet, so there only m_readRefused
    // reports the refusal. After an OK the dialog is on screen and closes itself.
    if (isVisible())
        close();
    return false;
}

// Fills one grid with the areas of one kind, or with both kinds when withWhere is false;
// bereichsTyp then has no effect. The database is read before the grid's rows are touched, so a
// failed read leaves the shown rows in place.
bool StatWechsel::InitTab(grid::SpreadGrid *tabelle, int bereichsTyp, bool withWhere)
{
    tabelle->setMaxCols(3);
    // Column 1 has width 0 and carries the area's number, which MoveSelected and switchRows rely
    // on. The user sees only the name in column 2.
    TabTools::SetColumn(tabelle, 1, 0, QString(), grid::CellTypeEdit, false, 20);
    TabTools::SetColumn(tabelle, 2, grid::SpreadGrid::TwipsToColWidth(usableTwips(tabelle) * 0.99), QString(),
                        grid::CellTypeStaticText, false, 100);
    TabTools::SetColumn(tabelle, 3, 0, QString(), grid::CellTypeEdit, false, 20);

    SQLDefinition select = PlanBulk::statement();
    select.SQLSelect(QStringLiteral("BA_Bezeich, BA_RECID, BA_TYP"));
    select.SQLFrom(vb::Variant(int(PlanData::AreaTable)));
    // Only areas and leaflets take part in a switch; care standards and
    // reprocessing entries have no kind to switch to.
    if (withWhere)
        select.SQLWhere(QStringLiteral("BA_TYP = ") + QString::number(bereichsTyp));
    else
        select.SQLWhere(QStringLiteral("(BA_TYP = 0 OR BA_TYP = 1)"));
    select.SQLOrder(QStringLiteral("BA_Bezeich"));
    QList<PlanBulk::Row> rows;
    if (!PlanBulk::readOrTell(select, PlanData::AreaTable, rows))
        return false;
    tabelle->clearSelection();
    tabelle->setMaxRows(0);
    // Going through 0 rows first drops the old rows, so no cell of the previous list survives in
    // the new one.
    tabelle->setMaxRows(int(rows.size()));
    int r = 0;
    for (const PlanBulk::Row &row : rows) {
        ++r;
        // A repeated read overwrites the kind noted earlier, so the note matches the latest read
        // of that area.
        m_readTypes.insert(row.number(QStringLiteral("BA_RECID")), row.number(QStringLiteral("BA_TYP")));
        tabelle->setCellText(1, r, QString::number(row.number(QStringLiteral("BA_RECID"))));
        tabelle->setCellText(2, r, row.text(QStringLiteral("BA_BEZEICH")).trimmed().remove(QLatin1Char('~')));
    }
    setbackcolor(tabelle, White);
    return true;
}

void StatWechsel::MoveSelected(grid::SpreadGrid *source, grid::SpreadGrid *destination)
{
    const QSet<int> chosen = chosenRows(source);
    if (!chosen.isEmpty()) {
        QList<int> rows(chosen.begin(), chosen.end());
        // Removing from the bottom up keeps the remaining row numbers valid. With rows 2 and 5
        // chosen, row 5 goes first and row 2 is still row 2; the other way round, the old row 5
        // would have become row 4. Prepending then restores the shown order.
        std::sort(rows.begin(), rows.end(), std::greater<int>());
        QList<QPair<QString, QString>> moved;
        for (int row : rows) {
            if (row > source->MaxRows())
                continue;
            moved.prepend({source->cellText(1, row), source->cellText(2, row)});
            source->DeleteRows(row, 1);
            source->setMaxRows(source->MaxRows() - 1);
        }
        // Only number and name travel. m_readTypes keeps the kind as read, so an area moved over
        // and back again counts as unmoved at OK.
        for (const auto &m : moved) {
            const int row = destination->MaxRows() + 1;
            destination->setMaxRows(row);
            destination->setCellText(1, row, m.first);
            destination->setCellText(2, row, m.second);
        }
        source->clearSelection();
    }
    TabTools::TabSort(destination, 2, grid::SortAscending, grid::SortByRow);
    setbackcolor(destination, White);
    BMOK->setEnabled(true);
}

// Reads the areas of both kinds into one list and empties the other, instead of moving rows. The
// kinds are noted afresh on the way, so at OK the areas already of the target kind are skipped and
// just the others are switched.
void StatWechsel::AllClick(bool toLeaflets)
{
    grid::SpreadGrid *filled = toLeaflets ? NachTab : VonTab;
    grid::SpreadGrid *emptied = toLeaflets ? VonTab : NachTab;
    // A list that could not be read was told; both stay as they were.
    if (!InitTab(filled, 0, false))
        return;
    emptied->clearSelection();
    emptied->setMaxRows(0);
    BMOK->setEnabled(true);
}

void StatWechsel::setbackcolor(grid::SpreadGrid *tabelle, qint32 color)
{
    // An empty grid has no row 1 to colour, so the block from row 1 to MaxRows would be invalid.
    if (tabelle->MaxRows() > 0)
        TabTools::SetBlockBackColor(tabelle, 2, 1, 2, tabelle->MaxRows(), color);
}

// Works through one list and stops at the first area that cannot be switched. Refused areas do not
// stop it. True also covers a list without moved rows.
bool StatWechsel::switchRows(grid::SpreadGrid *tabelle, int targetType, SwitchRun &run)
{
    const bool toLeaflets = targetType == 0;
    const bool maintenance = VBTools::GetGlobalValue(VBTools::GVWartungSupervisor).toBool();
    for (int row = 1; row <= tabelle->MaxRows(); ++row) {
        const qint32 area = tabelle->cellText(1, row).toInt();
        const QString name = tabelle->cellText(2, row);
        tabelle->SetActiveCell(2, row);
        GAUGE::SetGaugeText(vb::Variant((toLeaflets ? QStringLiteral("Bearbeite Station: ")
                                                    : QStringLiteral("bearbeite Stationen ")) +
                                        QStringLiteral("\r\n\r\n") + name));
        TabTools::SetBlockBackColor(tabelle, 2, row, 2, row, Green);
        framework::RunEvents();
        // A row left where the lists put it keeps its area as it is now,
        // whatever another workstation made of it meanwhile.
        const auto read = m_readTypes.constFind(area);
        // An area read with kind 1 is skipped in VonTab, whose target is 1, and switched in
        // NachTab, whose target is 0. A number that the lists never noted is skipped as well.
        if (read == m_readTypes.cend() || *read == targetType) {
            TabTools::SetBlockBackColor(tabelle, 2, row, 2, row, White);
            continue;
        }
        const int asRead = *read;
        run.lastArea = name;
        if (!run.whole)
            run.whole.emplace();
        if (!run.whole->started())
            return false;
        QString failure;
        const QString refusedBefore = run.refused;
        bool lineChanged = false;
        const bool ok = PlanBulk::InTransactionReadingAgain([&](bool &changedLine) {
            // The block can run again when a line changed meanwhile, so it starts by dropping what
            // an earlier pass left. Without resetting the refused names, an area could be listed
            // twice.
            failure.clear();
            run.refused = refusedBefore;
            const std::optional<bool> unchanged = StatWechselRun::HasTypeAsRead(area, asRead);
            // No value means the read failed and has an error to tell; false means the area was
            // read but no longer has the noted kind.
            if (!unchanged) {
                failure = PlanBulk::LastReadError(QStringLiteral("Fehler beim Speichern der PlanDaten"));
                return false;
            }
            if (!*unchanged) {
                run.changedElsewhere = true;
                return false;
            }
            // Only the way to the leaflets can be refused; in the other direction the answer is
            // false without a query.
            const std::optional<bool> skin = toLeaflets ? StatWechselRun::HasSkinProtection(area) : false;
            if (!skin) {
                failure = PlanBulk::LastReadError(QStringLiteral("Fehler beim Speichern der PlanDaten"));
                return false;
            }
            // A refused area counts as success: nothing is written for it, its name is kept for
            // the closing message, and the loop goes on.
            if (*skin) {
                run.refused += QStringLiteral("- ") + name.trimmed() + QLatin1Char('\r');
                run.done = true;
                return true;
            }
            run.done = true;
            // The write tests the old kind once more, as the area may have changed since the check
            // above. The plan lines are moved only after this write succeeded.
            const StatWechselRun::AreaWrite written = StatWechselRun::SetAreaType(area, targetType, asRead);
            if (written == StatWechselRun::AreaWrite::ChangedElsewhere) {
                run.changedElsewhere = true;
                return false;
            }
            bool good = written == StatWechselRun::AreaWrite::Written;
            if (!good)
                failure = QStringLiteral("Fehler beim Speichern der PlanDaten");
            else {
                // Plan kinds run opposite to area kinds: an area going from 1 to 0 takes its lines
                // to plan kind 1, and one going from 0 to 1 takes them to plan kind 0.
                failure = StatWechselRun::MoveLines(area, toLeaflets ? 1 : 0, changedLine);
                good = failure.isEmpty();
            }
            // Runs inside the open transaction, after the writes, and expects the new plan kind.
            // Its result is not used: findings go to the log and do not undo the switch.
            if (maintenance)
                TestAendernPlan(area, toLeaflets ? 1 : 0);
            return good;
        }, lineChanged);
        TabTools::SetBlockBackColor(tabelle, 2, row, 2, row, White);
        if (!ok) {
            run.lineChangedElsewhere = lineChanged;
            // The two cases of a change elsewhere have messages of their own, so a failure text is
            // kept only for the rest.
            if (!run.changedElsewhere && !lineChanged)
                run.failure = failure;
            return false;
        }
    }
    return true;
}

void StatWechsel::BMOKClick()
{
    if (!canEdit())
        return;
    VBTools::WaitCursorOn();
    setbackcolor(NachTab, Yellow);
    setbackcolor(VonTab, Yellow);
    auto *legend = new Legende(this, true);
    legend->move(frameGeometry().right() + 1, frameGeometry().top());
    legend->show();
    framework::RunEvents();
    GAUGE::GaugeShowText(this, vb::Variant(QStringLiteral("Einen Moment Geduld, Stationen werden verschoben  ")),
                         QString());

    // A failing area is undone alone and the areas before it stay switched;
    // a moved area that another workstation changed meanwhile undoes the
    // whole OK, as the user decided on lists that no longer hold. Nothing is
    // shown before the transaction has ended: no lock waits for a person.
    SwitchRun run;
    // The leaflet list goes first; if it stops early, the other list is not touched.
    bool ok = switchRows(NachTab, 0, run);
    if (ok)
        ok = switchRows(VonTab, 1, run);
    // Say A and B are switched and C fails: the commit keeps A and B. If C was changed elsewhere,
    // the rollback takes A and B back too.
    if (run.whole) {
        if (run.changedElsewhere)
            run.whole->rollback();
        else if (!run.whole->commit())
            ok = false;
    }

    GAUGE::GaugeClose(this);
    legend->close();
    // The order matters, since a change elsewhere also leaves ok false and would otherwise be told
    // as a plain failure.
    if (run.changedElsewhere) {
        LanguageBas::ShowMsgVar(MsgSwitchedElsewhere, run.lastArea);
    } else if (run.lineChangedElsewhere) {
        LanguageBas::ShowMsgVar(MsgLinesChangedElsewhere, run.lastArea);
    } else if (!ok) {
        // The cause comes first, if there is one, then the general message naming the area. A
        // failed commit has no cause text and shows only the second.
        if (!run.failure.isEmpty())
            message(run.failure, ui::OkOnly);
        message(QStringLiteral("Es trat ein Fehler beim Verschieben der Station ") + run.lastArea +
                    QStringLiteral(" auf. Der Vorgang wird an dieser Stelle abgebrochen."),
                ui::OkOnly | ui::Critical);
    } else if (run.done) {
        if (!run.refused.isEmpty())
            message(QStringLiteral("Beim Wechseln der Bereiche traten Fehler auf. \rFolgende Bereiche konnten nicht "
                                   "nach Merkblätter gewechselt werden,\rda für diese Hautschutzpläne vorhanden "
                                   "sind.\r") +
                        run.refused,
                    ui::OkOnly | ui::Information);
        else
            message(QStringLiteral("Die Stationen wurden gewechselt."), ui::OkOnly | ui::Information);
    }
    // The lists show the database again, or the dialog closes.
    VBTools::WaitCursorOff();
    // Also notes the kinds afresh, so a further OK compares against what is stored now.
    InitForm();
}

void StatWechsel::closeEvent(QCloseEvent *event)
{
    ToolForms::Unload(this, m_unloading, event);
}
