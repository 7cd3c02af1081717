/*
 * Runs the part that plan line editors share: loading state, saving, deleting, starting a new line
 * and closing. FormShowMode steers it: 0 while a line is shown, 1 while one is edited, 2 while
 * code sets up, clears or closes the form. Accept starts a new line in mode 0 and saves in mode 1;
 * the save takes the screen's values through scrtobuf, reloads the line by its key and then passes
 * it to the trees and the search row. What was loaded is kept in m_read, m_loadedAreas and the
 * remark pair, so a save can tell the planner's changes from another workstation's.
 */
#include "planning/PlanEditor.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <functional>

#include "data/DBTOOLS.h"
#include "data/SQLDefinition.h"
#include "framework/PlanListFields.h"
#include "framework/SeekCls.h"
#include "framework/TabTools.h"
#include "framework/Targets.h"
#include "planning/PlanForms.h"
#include "planning/PlanTrees.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/grid/SpreadTypes.h"
#include "platform/richtext/RichTextBox.h"
#include "platform/ui/HiddenControls.h"
#include "platform/ui/MessageService.h"
#include "platform/vb/Strings.h"
#include "util/LanguageBas.h"
#include "util/ShellServices.h"
#include "util/VBToolsForms.h"
#include "util/VBToolsText.h"

using namespace PlanForms;

namespace {

// Ctrl+Tab (Ctrl+Shift+Tab) leaves any control of the editor along its
// chain, also a text that keeps Tab for itself; the grids do so on their own.
class CtrlTabLeaves : public QObject {
public:
    // The editor is the parent, so the filter goes with it. It sits on the application because
    // there it sees a key before the focused control can use it.
    CtrlTabLeaves(QWidget *editor, std::function<void(bool)> move)
        : QObject(editor), m_editor(editor), m_move(std::move(move))
    {
        // orderTabChain looks for this name to find out whether the filter exists.
        setObjectName(QStringLiteral("CtrlTabLeaves"));
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // Shift+Tab usually arrives as Key_Backtab, so both keys are accepted.
        if ((key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) || !(key->modifiers() & Qt::ControlModifier))
            return false;
        auto *w = static_cast<QWidget *>(watched);
        // An application filter also sees the keys of other windows; those pass through untouched.
        if (w->window() != m_editor)
            return false;
        // The key may go to a child inside a grid, such as a cell's edit control, so the parents
        // are searched too.
        for (QWidget *p = w; p && p != m_editor; p = p->parentWidget()) {
            if (qobject_cast<grid::SpreadGrid *>(p))
                return false;
        }
        // Forward only for a plain Ctrl+Tab; with Shift, whether it comes as Key_Tab or
        // Key_Backtab, the move gets false and goes back.
        m_move(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
        return true;
    }

private:
    QWidget *m_editor;
    std::function<void(bool)> m_move;
};

}  // namespace

PlanEditor::PlanEditor(QWidget *owner) : QWidget(owner, Qt::Window)
{
    m_seek = std::make_unique<SeekCls>();
    m_lookup = std::make_unique<SeekCls>();
}

PlanEditor::~PlanEditor()
{
    // The window closes, and its grids end their edits and lose the focus,
    // after the editor's own parts are gone: their handlers must not run then.
    for (grid::SpreadGrid *g : findChildren<grid::SpreadGrid *>())
        disconnect(g, nullptr, this, nullptr);
}

void PlanEditor::SetFormMode()
{
    // Mode 2 is left alone, so that changes made by code while it fills the screen do not count as
    // an edit; from 0 or 1 the result is 1.
    if (FormShowMode->Value() != 2)
        FormShowMode->setValue(1);
}

void PlanEditor::makeHiddenControls()
{
    FormShowMode = new ui::HiddenCheckBox(this, QStringLiteral("FormShowMode"));
    TabCallBack = new ui::HiddenOptionButton(this, QStringLiteral("TabCallBack"));
    SeekTabCallBack = new ui::HiddenOptionButton(this, QStringLiteral("SeekTabCallBack"));
}

void PlanEditor::connectEditorButtons()
{
    connect(BMAccept, &QPushButton::clicked, this, [this] { BMAcceptClick(); });
    connect(BMDel, &QPushButton::clicked, this, [this] { BMDelClick(); });
    connect(BMEnd, &QPushButton::clicked, this, [this] { BMEndClick(); });
    connect(ToolbarButton[1], &QAction::triggered, this, [this] { ToolbarButtonClick(1); });
    connect(ToolbarButton[3], &QAction::triggered, this, [this] { ToolbarButtonClick(3); });
    // These handlers have the editor as receiver, so the destructor's disconnect covers them.
    connect(SeekTab, &grid::SpreadGrid::gotFocus, this, [this] { TabTools::TabEditOn(SeekTab, false, nullptr); });
    connect(SeekTab, &grid::SpreadGrid::lostFocus, this, [this] { TabTools::TabEditOff(SeekTab); });
    orderTabChain();
}

void PlanEditor::orderTabChain()
{
    // In the order the controls were made, Tab would run from the search
    // row into the buttons before the fields of the card.
    QList<QWidget *> chain = cardTabOrder();
    chain << BMAccept << BMDel << BMEnd << treeTabOrder() << SeekTab;
    VBTools::SetTabChain(chain);
    TabTools::AdvanceAlongChain(SeekTab, chain);
    for (grid::SpreadGrid *g : findChildren<grid::SpreadGrid *>())
        TabTools::LeaveByCtrlTab(g);
    // Ordering the chain again must not install a second filter.
    if (!findChild<QObject *>(QStringLiteral("CtrlTabLeaves"), Qt::FindDirectChildrenOnly))
        new CtrlTabLeaves(this, [this](bool forward) { focusNextPrevChild(forward); });
}

void PlanEditor::startInitForm()
{
    // The mode stays at 2 on return; whoever finishes the set-up has to change it.
    FormShowMode->setValue(2);
    setCaptionText(BMAccept, 1);
    setCaptionText(BMDel, 4);
    setCaptionText(BMEnd, 6);
}

void PlanEditor::SetViewButtons()
{
    // A record number of 0 means no stored line, and BMDelClick refuses it as well.
    setPlanButtons(BMDel, ToolbarButton, true, m_recid > 0);
}

void PlanEditor::SetEditButtons()
{
    setPlanButtons(BMDel, ToolbarButton, false, false);
}

QList<QPair<qint32, QString>> PlanEditor::listedAreas() const
{
    return areasOf(Listtab);
}

QString PlanEditor::stationList() const
{
    // Each area once, at most 100.
    QList<qint32> areas;
    for (const auto &area : listedAreas()) {
        if (areas.contains(area.first))
            continue;
        // Checked after the test for repeats: with 100 areas taken, a repeated one is still
        // skipped silently, while the 101st different one brings the message and ends the list.
        // The first 100 are returned all the same.
        if (areas.size() == PlanData::MaxAreas) {
            LanguageBas::ShowMsgVar(22002, QString::number(PlanData::MaxAreas));
            break;
        }
        areas << area.first;
    }
    return IdListField::Join(areas);
}

// Call it once the screen is filled from this row: the shown values are taken from the controls.
// PlanData::WriteLine leaves out a column only if its new value equals both the shown and the
// stored one.
void PlanEditor::keepRead(db::Recordset &row)
{
    m_read.valid = true;
    m_read.stored = PlanData::StoredColumns(row);
    m_read.shown = screenValues();
}

void PlanEditor::keepRemark(const QString &stored, const QString &shown)
{
    m_storedRemark = stored;
    m_shownRemark = shown;
}

// Returns the mode found on entry, because the form is left in mode 2 and the caller needs the old
// value to go back to it.
int PlanEditor::startClear(std::initializer_list<richtext::RichTextBox *> texts)
{
    const int previous = FormShowMode->Value();
    FormShowMode->setValue(2);
    m_recid = 0;
    // An empty ReadLine is not valid, so a later save cannot compare its values with the line
    // shown before.
    m_read = PlanData::ReadLine();
    keepRemark(QString(), QString());
    for (richtext::RichTextBox *box : texts) {
        box->clear();
        applyDefaultFont(box);
    }
    return previous;
}

vb::Variant PlanEditor::remarkToSave(const QString &boxText) const
{
    // An untouched box gives back the stored text, even where the display differs from it. With
    // "A" stored and "B" shown, "B" in the box saves "A", and "C" saves "C".
    return VBTools::TrimOrNull(vb::Variant(boxText == m_shownRemark ? m_storedRemark : boxText));
}

void PlanEditor::setScreenEnabled(bool on)
{
    for (QWidget *w : screenControls())
        w->setEnabled(on);
    for (grid::SpreadGrid *g : screenGrids()) {
        if (on)
            TabTools::TabUnlock(g, true);
        else
            TabTools::TabLock(g, true);
        g->setEnabled(on);
    }
}

void PlanEditor::Init_SuchTab()
{
    TabTools::SetSeekTabColors(SeekTab);
    SeekTab->setMaxCols(5);
    SeekTab->setMaxRows(1);
    TabTools::SetColumn(SeekTab, 1, 0, QStringLiteral("Objektbezeichnung"), grid::CellTypeEdit, false, 20);
    TabTools::SetColumn(SeekTab, 2, 0, QString(), grid::CellTypeEdit, false, 255);
    TabTools::SetColumn(SeekTab, 3, 0, QString(), grid::CellTypeEdit, false, 255);
    TabTools::SetColumn(SeekTab, 4, 0, QStringLiteral("Stations Bezeichnung"), grid::CellTypeEdit, false, 255);
    // The upper limit is the largest qint32, the type of the record numbers.
    TabTools::SetIntegerColumn(SeekTab, 5, 12, QStringLiteral("Datensatz Nr."), 0, 2147483647, false);
    SeekTab->setDisplayRowHeaders(false);
    SeekTab->setScrollBars(0);
}

bool PlanEditor::listAreasOfKind(int areaType)
{
    SQLDefinition statement;
    statement.SQLRecordMode(DBTOOLS::PassThroughMode());
    statement.SQLSelect(QStringLiteral("BA_CODE, BA_Bezeich, BA_RECID"));
    statement.SQLFrom(vb::Variant(int(PlanData::AreaTable)));
    statement.SQLWhere(QStringLiteral("BA_TYP = ") + QString::number(areaType));
    statement.SQLOrder(QStringLiteral("BA_Bezeich"));
    DBTOOLS::RecordsetPtr rs;
    if (!DBTOOLS::OpenRS(rs, statement.SQLExt(PlanData::AreaTable), db::dbOpenSnapshot, statement.SQLRecordMode()) ||
        !rs)
        return false;
    QString text;
    int count = 0;
    // Stops at the same limit that stationList applies to a line's areas.
    for (; !rs->eof() && count < PlanData::MaxAreas; rs->moveNext(), ++count)
        text += DBTOOLS::NoNull(rs->value(2)).toString() + QLatin1Char('\t') + DBTOOLS::NoNull(rs->value(0)).toString() +
                QLatin1Char('\t') + vb::Trim(DBTOOLS::NoNull(rs->value(1)).toString()) + QStringLiteral("\r\n");
    // A failed walk also ends the loop, and would look like a shorter list. It is tested before
    // the grid is cleared, so on failure the areas listed so far stay.
    if (rs->walkFailed()) {
        DBTOOLS::ShowDBErrors();
        return false;
    }
    TabTools::TabClearAll({Listtab});
    if (count > 0)
        TabTools::SetBlockClip(Listtab, 1, 1, 3, count, text);
    // Replacing the list counts as an edit, also when no area of the kind was found and the grid
    // is now empty.
    SetFormMode();
    return true;
}

// ---- Saving ----

bool PlanEditor::scrtobuf(qint32 recordNumber)
{
    // Record number 0 stands for a new line. The result is false whenever nothing was saved, also
    // after the stored line has been loaded in place of the screen's values.
    const PlanData::LineValues values = screenValues();
    bool changedElsewhere = false;
    const std::optional<qint32> saved =
        saveLine(recordNumber, values, m_loadedAreas, m_firstObject, m_read, &changedElsewhere);
    if (changedElsewhere)
        showStoredLine(recordNumber);
    if (!saved)
        return false;
    // Loads by the returned key, since a new line has none before the save.
    BufToScr(*saved);
    return true;
}

bool PlanEditor::SavePlanRela(qint32 recordNumber)
{
    // Takes the areas from the grid as it stands, whereas PlanData::SaveLine takes them from the
    // stored row.
    return savePlanRela(recordNumber, m_firstObject, listedAreas(), m_loadedAreas);
}

void PlanEditor::showStoredLine(qint32 recid)
{
    m_newLine = false;
    FormShowMode->setValue(0);
    // A line whose count was refused is still there for all that is known:
    // its read tells why it cannot be shown.
    const DBTOOLS::RowCount stored =
        DBTOOLS::CountRecords(PlanData::PlanTable, vb::Variant(QStringLiteral("PLA_RECID = %1").arg(recid)), true);
    if (!stored.known() || stored.value() > 0) {
        BufToScr(recid);
    } else {
        m_seek->SeekTabDel(recid);
        removeFromTrees(recid);
        // If a search is loaded and the screen has moved to another line by now, that line stays;
        // otherwise the screen is cleared.
        if (!m_seek->SeekTabLoaded() || m_recid == recid)
            BufToScr(0);
    }
    // Set again, so that the view mode holds whatever the loading did to it.
    FormShowMode->setValue(0);
    SetViewButtons();
}

void PlanEditor::showSavedLine()
{
    const PlanTrees::SavedPlan saved = savedPlanOf(m_recid, m_firstObject, Objekttab, listedAreas());
    m_trees->InsertSaved(saved);
    const QString fill = seekRowOf(Objekttab, saved);
    // m_newLine decides between adding a search row and changing one, so it may be reset only
    // after this call.
    if (m_newLine)
        m_seek->SeekTabAdd(m_recid, fill);
    else
        m_seek->SeekTabModify(m_recid, fill);
}

void PlanEditor::removeFromTrees(qint32 recid)
{
    m_trees->RemovePlan(recid);
}

// ---- Buttons ----

void PlanEditor::BMAcceptClick()
{
    if (!canEdit())
        return;
    // The first press only opens a new line and returns in mode 1; the next one gets past this
    // block and saves.
    if (FormShowMode->Value() == 0) {
        FormShowMode->setValue(1);
        HidePlanButtons();
        // With Ctrl the shown line stays as the new line's template.
        if (!VBTools::IsCtrlPressed())
            prepareNewLine();
        // The list belongs to the line shown before; the new line has no relation rows yet.
        m_loadedAreas.clear();
        UnlockScreen();
        // With this set the save passes 0 instead of m_recid, which may still hold the template's
        // key, so the template's row is not written.
        m_newLine = true;
        BMAccept->setDefault(true);
        showNewLine();
        TabTools::SetActiveCellVisible(Objekttab, 2, 1);
        acceptDone();
        return;
    }
    VBTools::WaitCursorOn();
    if (!UserInputOK()) {
        acceptDone();
        VBTools::WaitCursorOff();
        return;
    }
    // The row of a new line is made inside the save's transaction.
    if (!scrtobuf(m_newLine ? 0 : m_recid)) {
        VBTools::WaitCursorOff();
        return;
    }
    FormShowMode->setValue(0);
    showSavedLine();
    m_newLine = false;
    SetViewButtons();
    acceptDone();
    VBTools::WaitCursorOff();
}

bool PlanEditor::refuseFor(QWidget *missing, const QString &text)
{
    message(text, ui::OkOnly);
    if (auto *g = qobject_cast<grid::SpreadGrid *>(missing))
        TabTools::SetActiveCellVisible(g, 2, 1);
    else
        VBTools::SafeSetFocus(missing);
    // The constant false lets an input check return this call directly.
    return false;
}

void PlanEditor::BMDelClick()
{
    if (m_recid <= 0 || FormShowMode->Value() != 0)
        return;
    // Copied because the steps after the delete may load another line and change m_recid.
    const qint32 recid = m_recid;
    if (!deleteLine(this, recid))
        return;
    m_seek->SeekTabDel(recid);
    removeFromTrees(recid);
    if (!m_seek->SeekTabLoaded())
        BufToScr(0);
    FormShowMode->setValue(0);
    SetViewButtons();
}

void PlanEditor::BMEndClick()
{
    // Outside an edit the button closes the window, and closeEvent does the asking; during an edit
    // it only drops the edit and shows the line again.
    if (FormShowMode->Value() != 1) {
        m_seek->SeekUnload(false);
        if (m_trees)
            m_trees->ClearCache();
        close();
        return;
    }
    // A new line started from a template goes back to that line; one
    // started on a cleared screen has no record number left.
    BufToScr(m_recid);
    VBTools::SafeSetFocus(BMEnd);
    FormShowMode->setValue(0);
    m_newLine = false;
    SetViewButtons();
}

QList<QWidget *> PlanEditor::openFormsToClose() const
{
    // Every window of those names that the editor opened, not only the last
    // one of each name, and every other one with work of its own.
    const QStringList names = formsToClose();
    QList<QWidget *> forms;
    for (QWidget *form : framework::OwnedWindows(this))
        if (names.contains(form->objectName()) || dynamic_cast<framework::UnsavedWork *>(form))
            forms << form;
    // Adds registered forms that the editor does not own. The contains test keeps a form found
    // both ways from being listed, and so asked, twice.
    const framework::Targets &targets = framework::Targets::instance();
    for (const QString &name : names)
        if (QWidget *form = targets.find(name); form && !forms.contains(form))
            forms << form;
    return forms;
}

// The editor's own edit comes first; the other forms are asked only if that did not stop the
// close.
bool PlanEditor::ConfirmClose()
{
    // The forms the editor opened close with it, and nothing can ask once
    // it is gone: they are asked before the editor accepts its close.
    if (FormShowMode->Value() == 1 && !framework::AskSaveBeforeClose(this, [this] {
            BMAcceptClick();
            return FormShowMode->Value() == 0;
        }))
        return false;
    return framework::ConfirmClose(openFormsToClose());
}

void PlanEditor::closeEvent(QCloseEvent *event)
{
    // Once the close is agreed, a further close event skips the questions and the clean-up and is
    // simply accepted.
    if (!m_unloading) {
        if (!MayClose()) {
            event->ignore();
            return;
        }
        m_unloading = true;
        // With no record number and mode 2, handlers that still run during the clean-up find
        // neither a line to delete nor an edit to save.
        m_recid = 0;
        FormShowMode->setValue(2);
        m_seek->SeekUnload(false);
        m_lookup->SeekUnload(false);
        VBTools::SaveFormPosition(this);
        for (QWidget *form : openFormsToClose())
            form->close();
        util::ShellServices::instance().setMainWindowEnabled(true);
        if (QWidget *main = util::ShellServices::instance().mainWindow())
            main->raise();
    }
    event->accept();
}
