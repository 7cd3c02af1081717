// Planung: the five grids, their look-ups, keys and the hand-back of the
// catalogue forms.

#include <QLabel>

#include "data/DBTOOLS.h"
#include "data/SQLDefinition.h"
#include "framework/DesInfoService.h"
#include "framework/HandOver.h"
#include "framework/MeravoBAS.h"
#include "framework/SeekCls.h"
#include "framework/TabTools.h"
#include "framework/Targets.h"
#include "planning/PlanForms.h"
#include "planning/Planung.h"
#include "platform/grid/KeyCodes.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/grid/SpreadTypes.h"
#include "platform/ui/HiddenControls.h"
#include "platform/vb/Strings.h"

using namespace PlanForms;


// GridDblClick and TabCallBackClick call this themselves after writing a cell, with changed set to
// true, because text set by code must go through the same look-up as an edit. DesTab and Listtab
// have look-ups of their own; the other grids share lookUp. The mode is passed through untouched,
// and the value 3 that TabCallBackClick sends changes what the look-ups do.
void Planung::GridEditEnd(grid::SpreadGrid *g, int column, int row, int mode, bool changed)
{
    if (!changed)
        return;
    if (g == DesTab) {
        lookUpDisinfectant(column, row, mode);
        return;
    }
    if (g == Listtab) {
        lookUpArea(column, row, mode);
        return;
    }
    lookUp(g, column, row, mode);
}

// Columns 1 to 3 of a row form one entry. The text in column 2 or 3 is the search term, and the
// row is handed to SeekTabItem with a flag telling which of the two it was. The previous m_lookup
// is unloaded before it is replaced, without a null test, so it must hold an object before the
// first call.
void Planung::lookUp(grid::SpreadGrid *g, int column, int row, int mode)
{
    if (column < 2 || column > 3)
        return;
    // Emptying one cell withdraws the entry, so column 1 is cleared with it and cannot stay behind
    // without its text.
    if (blank(g, column, row)) {
        TabTools::TabClearRange(g, 1, row, 3, row);
        updateCounts();
        return;
    }
    g->setCellText(column, row, g->cellText(column, row).trimmed());
    m_lookup->SeekUnload(false);
    m_lookup = std::make_unique<SeekCls>();
    qint16 table = PlanData::ObjectTable;
    QString where;
    // For HaeufTab and PersoTab the condition stays empty. The remaining case searches the object
    // table, narrowed to CHE_OBJEKT or CHE_CHECKPOINT rows depending on istHygieneplan.
    if (g == HaeufTab)
        table = PlanData::FrequencyTable;
    else if (g == PersoTab)
        table = PlanData::StaffTable;
    else
        where = istHygieneplan() ? QStringLiteral("CHE_OBJEKT =1") : QStringLiteral("CHE_CHECKPOINT =1");
    m_lookup->SeekTabItem(this, g, column, row, SeekSource(int(table)), column == 2, false, mode != 3, where);
    g->Refresh();
    SetFormMode();
    updateCounts();
}

// Same pattern as lookUp, but the search goes through lookUpAreaCell and depends on areaType.
// AnzahlStat shows the number of filled rows, so it is recounted both after clearing a row and
// after a search.
void Planung::lookUpArea(int column, int row, int mode)
{
    if (column < 2 || column > 3)
        return;
    if (blank(Listtab, column, row)) {
        TabTools::TabClearRange(Listtab, 1, row, 3, row);
        AnzahlStat->setText(QString::number(MeravoBAS::ZaehleGefuellteZeilen(Listtab)));
        return;
    }
    lookUpAreaCell(this, Listtab, m_lookup, column, row, mode, areaType(), true);
    AnzahlStat->setText(QString::number(MeravoBAS::ZaehleGefuellteZeilen(Listtab)));
    Listtab->Refresh();
    SetFormMode();
}

// A DesTab row holds two entries: columns 1 to 3 for the disinfectant with its id in column 1, and
// columns 5 to 7 for the concentration with its id in column 5. Column 4 between them is the
// button and is never looked up. Each half can be searched or cleared alone, but choosing a
// disinfectant can also replace the concentration.
void Planung::lookUpDisinfectant(int column, int row, int mode)
{
    if (column < 4 && blank(DesTab, column, row)) {
        TabTools::TabClearRange(DesTab, 1, row, 3, row);
        markDesButtons();
        updateCounts();
        return;
    }
    if (column == 4)
        return;
    DesTab->setCellText(column, row, DesTab->cellText(column, row).trimmed());
    m_lookup->SeekUnload(false);
    m_lookup = std::make_unique<SeekCls>();
    const bool product = column == 2 || column == 3;
    // Emptying the concentration clears only its own half; the disinfectant in the row stays.
    if (!product && blank(DesTab, column, row)) {
        TabTools::TabClearRange(DesTab, 5, row, 7, row);
    } else {
        const qint16 table = product ? PlanData::DisinfectantTable : PlanData::ConcentrationTable;
        m_lookup->SeekTabItem(this, DesTab, column, row, SeekSource(int(table)), column == 2 || column == 6, false,
                              mode != 3);
    }
    // Column 1 is tested after the search, so a default is fetched only when the row really has a
    // disinfectant id. With mode 3, the hand-back from a catalogue form, the concentration is left
    // as it is.
    if (product && mode != 3 && !blank(DesTab, 1, row)) {
        // The disinfectant's default concentration and exposure time (Des_Einwirk).
        const qint32 recid = qint32(vb::Val(DesTab->cellText(1, row)));
        const qint32 concentration =
            DBTOOLS::NoNull(DBTOOLS::GetFieldValue(vb::Variant(int(PlanData::DisinfectantTable)),
                                                   QStringLiteral("EINWIRK"), recid))
                .toLong();
        // Cleared before the new default is checked, so the previous disinfectant's concentration
        // does not remain when the new one has none (0).
        TabTools::TabClearRange(DesTab, 5, row, 7, row);
        if (concentration != 0) {
            const vb::Variant codeText = DBTOOLS::GetCodeBezeich(PlanData::ConcentrationTable, concentration);
            // The tab separates cells: for concentration 12 the clip starts with 12 in column 5,
            // and the text found for it continues from column 6.
            if (!codeText.isNull() && !codeText.isEmpty())
                TabTools::SetBlockClip(DesTab, 5, row, 7, row,
                                       QString::number(concentration) + QLatin1Char('\t') + codeText.toString());
        }
    }
    markDesButtons();
    DesTab->Refresh();
    SetFormMode();
    setGridHeader(DesTab, QStringLiteral("Desinfektionsmittel    [") +
                              QString::number(MeravoBAS::ZaehleGefuellteZeilen(DesTab)) + QLatin1Char(']'));
}

// A double click on an empty place starts a look-up with "*" as the search text. In most cases the
// entry goes to the first blank row for that column, not to the row clicked.
void Planung::GridDblClick(grid::SpreadGrid *g, int column, int row)
{
    if (row < 1 || column < 1 || TabTools::IsCellLocked(g, column, row))
        return;
    if (g == DesTab) {
        if (column == 4) {
            if (g->cellType(4, row) == grid::CellTypeButton)
                DesTabButtonClicked(4, row);
            return;
        }
        // A concentration belongs to the disinfectant beside it, so here the clicked row itself is
        // used, and only if it has an id in column 1 and the clicked cell is still empty.
        if (column >= 5) {
            if (blank(g, 1, row) || !blank(g, column, row))
                return;
            g->setCellText(column, row, QStringLiteral("*"));
            g->SetActiveCell(column, row);
            GridEditEnd(g, column, row, 0, true);
            return;
        }
    }
    // firstBlankRow gives 0 when no row is free; nothing is written then.
    const int target = firstBlankRow(g, column);
    if (target == 0)
        return;
    g->setCellText(column, target, QStringLiteral("*"));
    g->SetActiveCell(column, target);
    GridEditEnd(g, column, target, 0, true);
}

// Opens the catalogue that belongs to the grid and, in DesTab, to the column. The code stored in
// HandOver is the return address: TabCallBackClick maps the same numbers 1 to 6 back to a grid and
// column, so both lists must be changed together.
void Planung::openLookupForm(grid::SpreadGrid *g, int column)
{
    struct Target {
        qint16 table;
        int code;
        const char *form;
    };
    Target t{0, 0, nullptr};
    if (g == Objekttab)
        t = {PlanData::ObjectTable, 1, "Checkpoints"};
    else if (g == HaeufTab)
        t = {PlanData::FrequencyTable, 3, "StammTSL"};
    else if (g == PersoTab)
        t = {PlanData::StaffTable, 4, "StammTSL"};
    else if (g == Listtab)
        t = {PlanData::AreaTable, 6, "Bereiche"};
    else if (g == DesTab && (column == 2 || column == 3))
        t = {PlanData::DisinfectantTable, 2, "Desinfekt"};
    else if (g == DesTab && (column == 6 || column == 7))
        t = {PlanData::ConcentrationTable, 5, "StammTSL"};
    // Reached without a form for DesTab columns that have no catalogue, such as the button column
    // 4.
    if (!t.form)
        return;
    DBTOOLS::SetAktTabNr(t.table);
    framework::HandOver().TabCallBackCode = t.code;
    framework::Targets::instance().open(QString::fromLatin1(t.form), this, framework::ShowAs::Modeless);
}

// keyCode is a reference, and setting it to 0 marks the key as used up. The steps run in order of
// priority: Alt jumps first, then the lock test, then Insert for the catalogue, and only then the
// general key handling of TabTools.
void Planung::GridKeyDown(grid::SpreadGrid *g, int &keyCode, int shift)
{
    // The form's Alt keys come before the grid's typing.
    if (shift == grid::AltMask && jumpToGrid(keyCode)) {
        keyCode = 0;
        return;
    }
    if (TabTools::IsCellLocked(Objekttab, Objekttab->ActiveCol() > 0 ? Objekttab->ActiveCol() : 2,
                               Objekttab->ActiveRow() > 0 ? Objekttab->ActiveRow() : 1))
        return;
    if (keyCode == grid::vk::Insert && shift == 0) {
        openLookupForm(g, g->ActiveCol());
        keyCode = 0;
        return;
    }
    TabTools::TabKeyDownChanged(keyCode, shift, g, FormShowMode);
    int deleteMode = -1;
    if (g == DesTab) {
        const int col = g->ActiveCol();
        deleteMode = col <= 3 ? 2 : col == 4 ? 0 : 1;
    }
    if (g == DesTab && keyCode == grid::vk::Delete && shift == 0 && !g->EditMode()) {
        const int col = g->ActiveCol(), row = g->ActiveRow();
        // Columns 5 to 7 are cleared together, so the concentration id in column 5 does not
        // outlive its text.
        if (col == 6 || col == 7)
            TabTools::TabClearRange(g, 5, row, 7, row);
        else if (col == 4)
            TabTools::TabClearRange(g, 2, row, 4, row);
        else
            TabTools::TabClearRange(g, 1, row, 3, row);
        keyCode = 0;
        markDesButtons();
        SetFormMode();
    } else if (TabTools::TabKeyDown(g, keyCode, shift, deleteMode, FormShowMode)) {
        SetFormMode();
        if (g == DesTab)
            markDesButtons();
    }
    // Keys can move the active row as well as change the rows, so both the count and the current
    // area are brought up to date after each key that gets this far.
    if (g == Listtab) {
        AnzahlStat->setText(QString::number(MeravoBAS::ZaehleGefuellteZeilen(Listtab)));
        MarkCurrentArea();
    }
}

void Planung::DesTabButtonClicked(int column, int row)
{
    if (column != 4)
        return;
    FillDesinfTab(row);
}

// Reads the disinfectant's record by the id in column 1 and passes its texts to the info window. A
// row without an id, a failed query or a deleted record ends quietly, with no window.
void Planung::FillDesinfTab(int row)
{
    const qint32 recid = qint32(vb::Val(DesTab->cellText(1, row)));
    if (recid <= 0)
        return;
    SQLDefinition statement;
    statement.SQLRecordMode(DBTOOLS::PassThroughMode());
    statement.SQLSelect(QStringLiteral("*"));
    statement.SQLFrom(vb::Variant(int(PlanData::DisinfectantTable)));
    statement.SQLWhere(QStringLiteral("DES_RECID = ") + QString::number(recid));
    DBTOOLS::RecordsetPtr rs;
    if (!DBTOOLS::OpenRS(rs, statement.SQLExt(PlanData::DisinfectantTable), db::dbOpenSnapshot,
                         statement.SQLRecordMode()) ||
        !rs || rs->eof())
        return;
    // DES_TEXT1 to DES_TEXT14 go to the rows of the info window's TextTab (form DesInfo).
    QStringList texts;
    // A column absent from the recordset adds an empty string, so the list always has 14 entries
    // and each text keeps its position.
    for (int i = 1; i <= 14; ++i) {
        const QString column = QStringLiteral("DES_TEXT%1").arg(i);
        texts << (rs->fieldIndex(column) >= 0 ? DBTOOLS::NoNull(rs->value(column)).toString() : QString());
    }
    if (framework::DesInfoService *service = framework::DesInfoService::instance())
        service->ShowDesInfo(this, texts);
}

// Takes the text picked in a catalogue form, puts it into the first blank row of the grid named by
// the code, and runs the normal look-up on it. Code 5, for example, leads to DesTab column 6.
// Unknown codes and a full grid change nothing.
void Planung::TabCallBackClick()
{
    framework::HandOverValues &h = framework::HandOver();
    const int code = h.TabCallBackCode;
    if (code <= 0)
        return;
    struct Target {
        grid::SpreadGrid *grid;
        int column;
    };
    Target t{nullptr, 0};
    switch (code) {
    case 1: t = {Objekttab, 2}; break;
    case 2: t = {DesTab, 2}; break;
    case 3: t = {HaeufTab, 2}; break;
    case 4: t = {PersoTab, 2}; break;
    case 5: t = {DesTab, 6}; break;
    case 6: t = {Listtab, 2}; break;
    default: return;
    }
    const int row = firstBlankRow(t.grid, t.column);
    if (row == 0)
        return;
    t.grid->setCellText(t.column, row, h.TabCallBackText);
    // Mode 3 reaches SeekTabItem as false in its last flag and keeps lookUpDisinfectant from
    // filling in the default concentration.
    GridEditEnd(t.grid, t.column, row, 3, true);
}
