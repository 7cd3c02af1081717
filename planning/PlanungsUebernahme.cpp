/*
 * Lets the user pick a source and a target area of the same kind and then adds the target to the
 * plan lines related to the source. Each of the two one-row grids is filled by lookUp, which ends
 * in SetFormMode; the hidden FormShowMode value then decides whether the accept button is enabled.
 * BMAcceptClick passes the two ids to TakeOver, which checks them again and does all reading and
 * writing in one transaction. The result tells the form whether to report a changed kind, a
 * failure or lines that were already full.
 */
#include "planning/PlanungsUebernahme.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "data/DBTOOLS.h"
#include "framework/GAUGE.h"
#include "framework/PlanListFields.h"
#include "framework/SeekCls.h"
#include "framework/TabTools.h"
#include "planning/PlanBulk.h"
#include "planning/PlanData.h"
#include "planning/PlanForms.h"
#include "planning/ToolForms.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/grid/SpreadTypes.h"
#include "platform/ui/HiddenControls.h"
#include "platform/ui/MessageService.h"
#include "util/LanguageBas.h"
#include "util/VBToolsForms.h"

using namespace PlanForms;
using PlanBulk::eq;

namespace {

// An empty or non-numeric cell gives 0, which the callers read as no area chosen.
qint32 recid(grid::SpreadGrid *g)
{
    return g->cellText(1, 1).trimmed().toInt();
}

}  // namespace

PlanungsUebernahme::PlanungsUebernahme(QWidget *owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("PlanungsÜbernahme"));
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty("Tag", QStringLiteral("PLANUNGSUEBERNAHME"));
    setWindowTitle(QStringLiteral("Übernahme der Planungsdaten"));
    setFixedSize(twips(7200), twips(2900));
    m_seek = std::make_unique<SeekCls>();

    Frame1 = new QGroupBox(QStringLiteral("Bereiche festlegen"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    place(Frame1, 120, 60, 6960, 2100);
    Label1 = makeLabel(Frame1, QStringLiteral("Label1"), QStringLiteral("Vorgänge von Bereich"));
    Label2 = makeLabel(Frame1, QStringLiteral("Label2"), QStringLiteral("übernehmen für Bereich"));
    VonTab = makeGrid(Frame1, QStringLiteral("VonTab"));
    NachTab = makeGrid(Frame1, QStringLiteral("NachTab"));
    place(Label1, 180, 360, 6600, 255);
    place(VonTab, 180, 630, 6600, 330);
    place(Label2, 180, 1140, 6600, 255);
    place(NachTab, 180, 1410, 6600, 330);
    BMAccept = makeButton(this, QStringLiteral("BMAccept"), QStringLiteral("Ü&bernehmen"));
    BMAccept->setToolTip(QStringLiteral("Planungsdaten übernehmen. ACHTUNG: Vorgang ist nicht reversibel"));
    BMEnd = makeButton(this, QStringLiteral("BMEnd"), QStringLiteral("&Schließen"));
    place(BMAccept, 4140, 2340, 1380, 420);
    place(BMEnd, 5700, 2340, 1380, 420);
    // This hidden box holds the form's state: 0 means no open choice, 1 a choice to be tested, 2
    // that the window is closing. Its change handler is connected further down, so setting the
    // value is enough to update the buttons.
    FormShowMode = new ui::HiddenCheckBox(this, QStringLiteral("FormShowMode"));

    // Both grids have one row with the same four columns: id, code, name and kind of the area.
    // recid reads column 1, and lookUp reads column 4 of the other grid.
    for (grid::SpreadGrid *g : {VonTab, NachTab}) {
        TabTools::InitCodeTab(g, -1, false, 1, QString(), QString(), -1, false, true);
        g->setDisplayColHeaders(false);
        g->setDisplayRowHeaders(false);
        g->setScrollBars(grid::ScrollBarsNone);
        g->setMaxCols(4);
        TabTools::SetColumn(g, 4, 0, QString(), grid::CellTypeEdit, false, 255);
        TabTools::TabUnlock(g, true);
        // The look-up runs only when editing has ended (mode 0) with a changed text, not when
        // editing begins.
        connect(g, &grid::SpreadGrid::editModeChanged, this, [this, g](int col, int, int mode, bool changed) {
            if (mode == 0 && changed)
                lookUp(g, col);
        });
        connect(g, &grid::SpreadGrid::cellDoubleClicked, this, [this, g](int col, int) {
            if (TabTools::IsCellLocked(g, col, 1) || col < 2 || col > 3)
                return;
            // A double click in an empty cell searches with "*"; a filled cell is left alone.
            if (g->cellText(col, 1).trimmed().isEmpty()) {
                g->setCellText(col, 1, QStringLiteral("*"));
                lookUp(g, col);
            }
        });
        connect(g, &grid::SpreadGrid::keyDown, this,
                [this, g](int &key, int shift) { TabTools::TabKeyDown(g, key, shift, 0, FormShowMode); });
        connect(g, &grid::SpreadGrid::gotFocus, this, [g] { TabTools::TabEditOn(g, false, nullptr); });
        connect(g, &grid::SpreadGrid::lostFocus, this, [g] { TabTools::TabEditOff(g); });
    }
    connect(VonTab, &grid::SpreadGrid::advance, this,
            [this](bool forward) { TabTools::TabAdvance(VonTab, 2, 1, forward, NachTab, BMEnd); });
    // BMAccept is tested at each advance, not once here, because the focus must skip it while it
    // is disabled.
    connect(NachTab, &grid::SpreadGrid::advance, this, [this](bool forward) {
        TabTools::TabAdvance(NachTab, 2, 1, forward, BMAccept->isEnabled() ? BMAccept : BMEnd, VonTab);
    });
    FormShowMode->onChange(this, [this](int) { FormShowModeClick(); });
    connect(BMAccept, &QPushButton::clicked, this, &PlanungsUebernahme::BMAcceptClick);
    connect(BMEnd, &QPushButton::clicked, this, &PlanungsUebernahme::BMEndClick);
    // Escape acts like the button: with an open choice it first clears the grids, and the next
    // press closes the window.
    BMEnd->setShortcut(Qt::Key_Escape);
    BMAccept->setEnabled(false);
    VBTools::RestoreFormPosition(this, true);
}

PlanungsUebernahme::~PlanungsUebernahme() = default;

// Called after the grids have changed. Setting the value to 1 when it is 1 already would be no
// change to react to, so the test is called directly in that case. The closing state 2 is never
// left from here.
void PlanungsUebernahme::SetFormMode()
{
    if (FormShowMode->Value() != 2) {
        if (FormShowMode->Value() == 1)
            FormShowModeClick();  // the choice changed: test it again
        else
            FormShowMode->setValue(1);
    }
}

// Searches areas by code (column 2) or name (column 3) and writes the result into the grid's
// single row. Each search uses a fresh SeekCls, after the previous one has been unloaded.
void PlanungsUebernahme::lookUp(grid::SpreadGrid *g, int column)
{
    if (column < 2 || column > 3)
        return;
    g->SetActiveCell(column, 1);
    const QString typed = g->cellText(column, 1).trimmed();
    if (typed.isEmpty()) {
        g->setCellText(column, 1, QString());
        return;
    }
    g->setCellText(column, 1, typed);
    const QString searchColumn = column == 2 ? QStringLiteral("BA_CODE") : QStringLiteral("BA_BEZEICH");
    // The typed text reaches the statement only quoted.
    QString where = QStringLiteral("WHERE ") + searchColumn + QStringLiteral(" Like ") +
                    DBTOOLS::SQLString(typed, column != 2);
    // Once the other grid holds an area, only areas of its kind are offered. With kind 2 there and
    // a code typed here, the condition becomes BA_TYP = 2 AND BA_CODE Like the typed text. The
    // first area picked is not limited, whichever grid it is in.
    grid::SpreadGrid *other = g == VonTab ? NachTab : VonTab;
    const QString otherKind = other->cellText(4, 1).trimmed();
    if (!otherKind.isEmpty())
        where = QStringLiteral("WHERE BA_TYP = ") + QString::number(otherKind.toInt()) + QStringLiteral(" AND ") +
                searchColumn + QStringLiteral(" Like ") + DBTOOLS::SQLString(typed, column != 2);
    // In the server's own dialect on a server: its wildcards are what the
    // server reads (the file engine's "*" would match nothing there).
    SQLDefinition statement;
    statement.SQLRecordMode(DBTOOLS::PassThroughMode());
    statement.SQL(QStringLiteral("Select BA_RECID, BA_CODE, BA_BEZEICH, BA_TYP FROM MV_BEREICH ") + where +
                           (column == 2 ? QStringLiteral(" Order BY BA_CODE") : QStringLiteral(" Order BY BA_BEZEICH")));
    m_seek->SeekUnload(false);
    m_seek = std::make_unique<SeekCls>();
    m_seek->SeekTabShowSQL(this, g, QStringLiteral("0|9|10|0"), true, statement, false, false);
    // The items follow the order of the select list, so BA_RECID lands in column 1, where recid
    // expects it, and BA_TYP in column 4, where the other grid's look-up finds it.
    QStringList cells;
    for (int i = 1; i <= 4; ++i)
        cells << m_seek->SeekTabGetItem(i).toString();
    for (int i = 1; i <= 4; ++i)
        g->setCellText(i, 1, cells[i - 1]);
    SetFormMode();
}

// Runs on each change of the state and directly from SetFormMode. With source 5 and target 7 the
// accept button is enabled; with source 5 and no target it stays disabled. State 2 falls to the
// default and touches nothing.
void PlanungsUebernahme::FormShowModeClick()
{
    switch (FormShowMode->Value()) {
    case 1: {
        const qint32 source = recid(VonTab), target = recid(NachTab);
        // Two empty grids also meet this test, as 0 equals 0, and return the form to its idle
        // state. Setting 0 runs this method again through the change handler, and that inner call
        // resets the buttons.
        if (source == target) {
            FormShowMode->setValue(0);  // the same area cannot take over from itself
        } else if (source != 0 && target != 0) {
            BMAccept->setEnabled(true);
            BMEnd->setText(QStringLiteral("A&bbrechen"));
        } else {
            BMAccept->setEnabled(false);
        }
        break;
    }
    case 0:
        BMAccept->setEnabled(false);
        BMEnd->setText(QStringLiteral("&Schließen"));
        break;
    default:
        break;
    }
}

namespace {

constexpr int MsgKindsDiffer = 8027;
const QString ObjectDataError = QStringLiteral("Fehler beim Speichern der Objektdaten");

// Inside the take-over's transaction: the two areas' kinds as stored now.
// Their rows are locked first (a write that changes nothing), so that on a
// server, too, no switch of a kind can come between this read and the
// commit; a switch still running elsewhere is waited for. False when the
// database refused; an area that no longer exists has no kind in `kinds`.
bool readKinds(qint32 source, qint32 target, QHash<qint32, int> &kinds, QString &failure)
{
    const QString both = QStringLiteral("BA_RECID IN (") + QString::number(source) + QStringLiteral(", ") +
                         QString::number(target) + QLatin1Char(')');
    SQLDefinition lock = PlanBulk::statement();
    lock.SQLUpdate(vb::Variant(int(PlanData::AreaTable)));
    lock.SQLSet(QStringLiteral("BA_TYP"), vb::Variant(DBTOOLS::FeldMarker(QStringLiteral("BA_TYP"))));
    lock.SQLWhere(both);
    if (!PlanBulk::run(lock, PlanData::AreaTable)) {
        failure = PlanBulk::LastReadError(ObjectDataError);
        return false;
    }
    SQLDefinition select = PlanBulk::statement();
    select.SQLSelect(QStringLiteral("BA_RECID, BA_TYP"));
    select.SQLFrom(vb::Variant(int(PlanData::AreaTable)));
    select.SQLWhere(both);
    QList<PlanBulk::Row> rows;
    if (!PlanBulk::read(select, PlanData::AreaTable, rows)) {
        failure = PlanBulk::LastReadError(ObjectDataError);
        return false;
    }
    // Cleared first, so that the map holds only what this read returned and a missing key reliably
    // means a missing area.
    kinds.clear();
    for (const PlanBulk::Row &row : rows)
        kinds.insert(row.number(QStringLiteral("BA_RECID")), row.number(QStringLiteral("BA_TYP")));
    return true;
}

}  // namespace

// Returns one of three outcomes: ok with the counts, kindsDiffer with the source's stored kind, or
// a failure text. Returning false from the lambda gives up the whole transaction, so lines already
// updated in the loop do not stay changed when a later one fails.
PlanungsUebernahme::Result PlanungsUebernahme::TakeOver(qint32 source, qint32 target, bool withGauge, QWidget *owner)
{
    Result result;
    qint32 changed = 0, tooLong = 0;
    QString failure;
    bool gaugeOpen = false;
    // The kinds the areas had when they were chosen only filtered the
    // look-up; another workstation may have switched one since. Checked again
    // and the source's relation rows read in the transaction that writes, so
    // that nothing can change them before the commit.
    const bool ok = DBTOOLS::InTransaction([&]() {
        QHash<qint32, int> kinds;
        if (!readKinds(source, target, kinds, failure))
            return false;
        // The value -1 marks a source that no longer exists; BMAcceptClick uses it to decide
        // whether the source grid keeps its entry.
        result.sourceKind = kinds.value(source, -1);
        // Both keys are tested for presence first, because value() gives 0 for a missing key: two
        // deleted areas, or one deleted and one of kind 0, would otherwise pass as equal.
        if (!kinds.contains(source) || !kinds.contains(target) || kinds.value(source) != kinds.value(target)) {
            result.kindsDiffer = true;
            return false;
        }
        SQLDefinition select = PlanBulk::statement();
        select.SQLSelect(QStringLiteral("*"));
        select.SQLFrom(vb::Variant(int(PlanData::RelationTable)));
        select.SQLWhere(eq(QStringLiteral("PR_STATION"), source));
        QList<PlanBulk::Row> relations;
        if (!PlanBulk::read(select, PlanData::RelationTable, relations)) {
            failure = PlanBulk::LastReadError(ObjectDataError);
            return false;
        }
        // A source without relations is a success with nothing changed, and no progress window is
        // opened for it.
        if (relations.isEmpty())
            return true;
        // gaugeOpen lives outside the lambda, so the code after the transaction knows whether
        // there is a progress window to close.
        if (withGauge) {
            GAUGE::GaugeStart(owner, QStringLiteral("Einen Moment Geduld bitte."), 1, qint32(relations.size()), false);
            gaugeOpen = true;
        }
        qint32 step = 0;
        for (const PlanBulk::Row &relation : relations) {
            if (gaugeOpen)
                GAUGE::GaugeStep(++step);
            const qint32 plan = relation.number(QStringLiteral("PR_PLAN"));
            SQLDefinition line = PlanBulk::statement();
            line.SQLSelect(QStringLiteral("PLA_RECID ,PLA_STATION"));
            line.SQLFrom(vb::Variant(int(PlanData::PlanTable)));
            line.SQLWhere(eq(QStringLiteral("PLA_RECID"), plan));
            QList<PlanBulk::Row> lines;
            if (!PlanBulk::read(line, PlanData::PlanTable, lines)) {
                failure = PlanBulk::LastReadError(ObjectDataError);
                return false;
            }
            // A relation whose plan line no longer exists is passed over and does not stop the
            // rest.
            if (lines.isEmpty())
                continue;
            const QString station = lines.first().text(QStringLiteral("PLA_STATION"));
            // A line that already names the target is left alone, so repeating the take-over adds
            // nothing twice. The same holds within one run: if two relations point to one plan,
            // the second pass reads the list with the target already added and skips it.
            if (IdListField::Contains(station, target))
                continue;
            // One more id would exceed MaxAreas. Such a line is counted for the message and
            // skipped, while the others are still taken over.
            if (IdListField::Ids(station).size() >= PlanData::MaxAreas) {
                ++tooLong;
                continue;
            }
            SQLDefinition update = PlanBulk::statement();
            update.SQLUpdate(vb::Variant(int(PlanData::PlanTable)));
            // The target is appended to the end of the stored text, so the areas already listed
            // keep their order.
            update.SQLSet(QStringLiteral("PLA_STATION"), vb::Variant(station + IdListField::Item(target)));
            update.SQLWhere(eq(QStringLiteral("PLA_RECID"), plan));
            // A server lets a line save commit between the read and this
            // write: the list is written only over the one read.
            update.SQLWhere(DBTOOLS::StoredAsRead(QStringLiteral("PLA_STATION"), station));
            // If the list was changed after it was read, the condition matches no row and the
            // affected count is 0. That counts as a failure of the whole take-over, since going on
            // would add a relation for a list that does not name the target.
            if (!PlanBulk::run(update, PlanData::PlanTable) || PlanBulk::affected() != 1) {
                failure = ObjectDataError;
                return false;
            }
            // The plan's area list and the relation table must agree, so each extended list gets
            // its relation row in the same transaction. Position and group are copied from the
            // source's row; only the station differs.
            SQLDefinition insert = PlanBulk::statement();
            insert.SQLInsert(vb::Variant(int(PlanData::RelationTable)));
            insert.SQLSet(QStringLiteral("PR_STATION"), vb::Variant(target));
            insert.SQLSet(QStringLiteral("PR_PLAN"), vb::Variant(plan));
            insert.SQLSet(QStringLiteral("PR_POSITION"), vb::Variant(relation.number(QStringLiteral("PR_POSITION"))));
            insert.SQLSet(QStringLiteral("PR_GRUPPE"), vb::Variant(relation.number(QStringLiteral("PR_GRUPPE"))));
            if (!PlanBulk::run(insert, PlanData::RelationTable)) {
                failure = QStringLiteral("Fehler beim Speichern der PlanRelaNachDaten");
                return false;
            }
            ++changed;
        }
        return true;
    });
    // Closed here and not in the lambda, which can return at several points after the window was
    // opened.
    if (gaugeOpen)
        GAUGE::GaugeClose(owner);
    result.ok = ok;
    // The counts are handed out only on success; after a failure they would describe changes that
    // were undone.
    if (ok) {
        result.changed = changed;
        result.tooLong = tooLong;
    } else if (!result.kindsDiffer) {
        // The general text covers the case where the transaction fails without any step having set
        // a reason. With kindsDiffer the failure text stays empty, so callers must test that flag
        // first.
        result.failure = failure.isEmpty() ? ObjectDataError : failure;
    }
    return result;
}

// Reads the ids from the grids again and stops on an empty or equal pair, so it does not depend on
// the button state alone. The outcomes are tested in order: differing kinds, failure, then
// success.
void PlanungsUebernahme::BMAcceptClick()
{
    if (!canEdit())
        return;
    const qint32 source = recid(VonTab), target = recid(NachTab);
    if (source == 0 || target == 0 || source == target)
        return;
    const Result result = TakeOver(source, target, true, this);
    if (result.kindsDiffer) {
        // Nothing was written. The target is chosen again: its look-up offers
        // the areas of the source's kind as stored now (none is kept when the
        // source itself is gone).
        LanguageBas::ShowMsg(MsgKindsDiffer);
        if (result.sourceKind < 0)
            TabTools::TabClearAll({VonTab});
        else
            VonTab->setCellText(4, 1, QString::number(result.sourceKind));
        TabTools::TabClearAll({NachTab});
        // With the source kept, the state is tested with target 0 and the accept button is
        // disabled until a new target is found. With both grids empty the form falls back to idle.
        SetFormMode();
        return;
    }
    if (!result.ok) {
        message(result.failure, ui::OkOnly);
        return;  // nothing stays written; the choice stays for another try
    }
    // The take-over has succeeded at this point; the message only tells how many lines were left
    // out because they were full.
    if (result.tooLong > 0)
        message(QString::number(result.tooLong) +
                    QStringLiteral(" Planungssätze wurden nicht übernommen, da sie bereits %1 Bereiche enthalten.")
                        .arg(PlanData::MaxAreas),
                ui::OkOnly | ui::Information);
    // Back to idle, which disables the accept button so that the same take-over is not started
    // again by a second click. The grids keep their entries, and a new look-up sets the state to 1
    // again.
    FormShowMode->setValue(0);
}

// Acts as close or cancel depending on the state, matching the caption FormShowModeClick gives the
// button. Cancelling empties both grids but leaves the window open.
void PlanungsUebernahme::BMEndClick()
{
    if (FormShowMode->Value() == 0) {
        close();
        return;
    }
    TabTools::TabClearAll({VonTab, NachTab});
    FormShowMode->setValue(0);
}

// State 2 is set first, so that a look-up or SetFormMode still arriving during the closing can no
// longer change the buttons. The search object is unloaded before the form itself is.
void PlanungsUebernahme::closeEvent(QCloseEvent *event)
{
    FormShowMode->setValue(2);
    m_seek->SeekUnload(false);
    ToolForms::Unload(this, m_unloading, event);
}
