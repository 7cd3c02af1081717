// PLANHand: the object, area and product grids, their look-ups, keys and the
// hand-back of the catalogue forms.

#include <QLabel>

#include "data/DBTOOLS.h"
#include "data/SQLDefinition.h"
#include "framework/DesInfoService.h"
#include "framework/HandOver.h"
#include "framework/MeravoBAS.h"
#include "framework/SeekCls.h"
#include "framework/TabTools.h"
#include "framework/Targets.h"
#include "planning/PLANHand.h"
#include "planning/PlanForms.h"
#include "platform/grid/KeyCodes.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/grid/SpreadTypes.h"
#include "platform/ui/HiddenControls.h"
#include "platform/vb/Strings.h"

using namespace PlanForms;

// Only the two look-up columns, 2 and 3, react, and only to a real change. The handler serves
// typed entries as well as TabCallBackClick, which passes mode 3 after writing the handed-back
// text into the cell.
void PLANHand::ObjekttabEditMode(int column, int row, int mode, bool changed)
{
    if (!changed || column < 2 || column > 3)
        return;
    lookUpObject(this, Objekttab, m_lookup, column, row, mode, QStringLiteral("CHE_OBJEKT =1"));
    Objekttab->Refresh();
    SetFormMode();
    // Row 0 is the header row. Its caption is made anew after each look-up, because the look-up
    // may have changed what the grid holds.
    Objekttab->setCellText(3, 0, counted(QStringLiteral("Objekt / Checkpoints"), Objekttab));
}

void PLANHand::ListtabEditMode(int column, int row, int mode, bool changed)
{
    if (!changed || column < 2 || column > 3)
        return;
    // Emptying either look-up column clears columns 1 to 3 together, so no half of the former area
    // stays behind in the row.
    if (blank(Listtab, column, row)) {
        TabTools::TabClearRange(Listtab, 1, row, 3, row);
    } else {
        // Areas of kind 1, those left out of printing included.
        lookUpAreaCell(this, Listtab, m_lookup, column, row, mode, 1, false);
    }
    Listtab->Refresh();
    SetFormMode();
    countAreas();
}

// Columns 1 to 3 hold the product, with its record number in column 1, column 4 is the button, and
// columns 5 to 7 hold the concentration. A change in column 4 passes both branches and only
// refreshes the buttons, the headers and the form mode.
void PLANHand::DesTabEditMode(int i, int column, int row, int mode, bool changed)
{
    if (!changed || i < 0 || i >= ProductGrids)
        return;
    grid::SpreadGrid *g = DesTab[i];
    g->SetActiveCell(column, row);
    if (column >= 1 && column <= 3 && blank(g, column, row)) {
        g->setCellText(column, row, QString());
        return;
    }
    g->setCellText(column, row, g->cellText(column, row).trimmed());
    // The previous look-up is unloaded before the assignment below destroys it, so each edit
    // starts with a fresh SeekCls.
    m_lookup->SeekUnload(false);
    m_lookup = std::make_unique<SeekCls>();
    // Mode 3 comes from TabCallBackClick, which hands back a single text, so multiple choice is
    // off. A double click passes 0 and leaves it on.
    const bool multi = mode != 3;
    if (column >= 5) {
        m_lookup->SeekTabItem(this, g, column, row, SeekSource(int(PlanData::ConcentrationTable)), column == 6, false,
                              multi);
    } else if (column >= 1 && column <= 3) {
        m_lookup->SeekTabItem(this, g, column, row, SeekSource(int(PlanData::DisinfectantTable)), column == 2, false,
                              multi);
        const qint32 product = qint32(vb::Val(g->cellText(1, row)));
        // The number is read again after the look-up, since that may have changed the row. Text
        // without a leading number gives 0 and loads no default.
        if (!blank(g, 1, row) && product > 0) {
            // The product's default concentration and exposure time, in every mode.
            DBTOOLS::RecordsetPtr rs;
            if (DBTOOLS::OpenRS(rs, QStringLiteral("SELECT DES_EINWIRK FROM MV_DESINFEKT WHERE DES_RECID = ") +
                                        QString::number(product),
                                db::dbOpenSnapshot, DBTOOLS::PassThroughMode(), true) &&
                rs && !rs->eof()) {
                const vb::Variant einwirk = rs->value(0);
                const qint32 concentration = einwirk.isNull() || einwirk.isEmpty() ? 0 : einwirk.toLong();
                // Clearing comes before the test for 0, so a product without a default
                // concentration doesn't keep the one of the product that stood here before.
                TabTools::TabClearRange(g, 5, row, 7, row);
                if (concentration != 0) {
                    const vb::Variant codeText = DBTOOLS::GetCodeBezeich(PlanData::ConcentrationTable, concentration);
                    // The tab separates cells: with concentration 7, column 5 gets "7" and the
                    // code text follows from column 6. If the code has no text, the number stands
                    // alone.
                    TabTools::SetBlockClip(g, 5, row, 7, row,
                                           QString::number(concentration) + QLatin1Char('\t') +
                                               (codeText.isNull() || codeText.isEmpty() ? QString()
                                                                                        : codeText.toString()));
                }
            }
        }
    }
    markDesButtons(i);
    g->Refresh();
    SetFormMode();
    updateProductHeaders();
}

// A double click is turned into an edit with "*", so DesTabEditMode does the actual look-up.
// Header cells and locked cells are left alone.
void PLANHand::DesTabDblClick(int i, int column, int row)
{
    grid::SpreadGrid *g = DesTab[i];
    if (row < 1 || column < 1 || TabTools::IsCellLocked(g, column, row))
        return;
    if (column == 4) {
        DesTabButtonClicked(i, 4, row);
        return;
    }
    // "*" offers the whole catalogue: the product in the first free row,
    // the concentration in the clicked row of a product.
    int target = row;
    if (column <= 3) {
        // The clicked row doesn't matter for a product: with rows 1 and 2 filled, a double click
        // on row 1 still targets row 3. A result of 0 means that no row is free.
        target = firstBlankRow(g, column);
    } else if (blank(g, 1, row) || !blank(g, column, row)) {
        return;
    }
    if (target == 0)
        return;
    g->setCellText(column, target, QStringLiteral("*"));
    DesTabEditMode(i, column, target, 0, true);
}

void PLANHand::DesTabButtonClicked(int i, int column, int row)
{
    if (column == 4 && i >= 0 && i < ProductGrids)
        FillDesinfTab(i, row);
}

// Shows the information texts of the product in this row. A row without a product number, a failed
// query or a product no longer stored ends it without any display.
void PLANHand::FillDesinfTab(int i, int row)
{
    const qint32 recid = qint32(vb::Val(DesTab[i]->cellText(1, row)));
    if (recid <= 0)
        return;
    DBTOOLS::RecordsetPtr rs;
    if (!DBTOOLS::OpenRS(rs, QStringLiteral("SELECT * FROM MV_DESINFEKT WHERE DES_RECID = ") + QString::number(recid),
                         db::dbOpenSnapshot, DBTOOLS::PassThroughMode()) ||
        !rs || rs->eof())
        return;
    QStringList texts;
    for (int n = 1; n <= 14; ++n) {
        const QString column = QStringLiteral("DES_TEXT%1").arg(n);
        // A column the table lacks gives an empty text instead of being skipped. The list so
        // always has 14 entries, and DES_TEXT1 is at index 0.
        texts << (rs->fieldIndex(column) >= 0 ? DBTOOLS::NoNull(rs->value(column)).toString() : QString());
    }
    if (framework::DesInfoService *service = framework::DesInfoService::instance())
        service->ShowDesInfo(this, texts);
}

// The codes set here are the counterpart of those TabCallBackClick decodes, so both must change
// together. Columns without a catalogue, such as the button column 4, open nothing and leave the
// previous code in place.
void PLANHand::openLookupForm(grid::SpreadGrid *g, int column)
{
    framework::HandOverValues &h = framework::HandOver();
    qint16 table = 0;
    const char *form = nullptr;
    const int i = productGridIndex(g);
    if (g == Objekttab) {
        h.TabCallBackCode = 11;
        table = PlanData::ObjectTable;
        form = "Checkpoints";
    } else if (g == Listtab) {
        h.TabCallBackCode = 20;
        table = PlanData::AreaTable;
        form = "Bereiche";
    } else if (i >= 0 && (column == 2 || column == 3)) {
        h.TabCallBackCode = 12 + i;
        table = PlanData::DisinfectantTable;
        form = "Desinfekt";
    } else if (i >= 0 && (column == 6 || column == 7)) {
        // Codes 12 to 15 stand for the product of grids 0 to 3, and 16 to 19 for their
        // concentration. Grid 2 with column 6 gives 18, which TabCallBackClick turns back into
        // grid 18 - 16 = 2.
        h.TabCallBackCode = 16 + i;
        table = PlanData::ConcentrationTable;
        form = "StammTSL";
    }
    if (!form)
        return;
    DBTOOLS::SetAktTabNr(table);
    // The form is modeless, so this call doesn't wait for a choice. The chosen text arrives later
    // through TabCallBackClick.
    framework::Targets::instance().open(QString::fromLatin1(form), this, framework::ShowAs::Modeless);
}

void PLANHand::GridKeyDown(grid::SpreadGrid *g, int &keyCode, int shift)
{
    // The active cell may lie in a header, row or column 0. The lock is then tested on the first
    // data cell instead.
    const bool unlocked = g->isEnabled() && !TabTools::IsCellLocked(g, std::max(1, g->ActiveCol()), std::max(1, g->ActiveRow()));
    // Ctrl or Alt with Insert count as Insert; Shift alone adds a row.
    if (keyCode == grid::vk::Insert && shift != grid::ShiftMask && unlocked) {
        openLookupForm(g, g->ActiveCol());
        // keyCode is a reference, and 0 tells the caller that the key is used up.
        keyCode = 0;
        if (g == Listtab)
            countAreas();
        return;
    }
    if (unlocked)
        TabTools::TabKeyDownChanged(keyCode, shift, g, FormShowMode);
    const int i = productGridIndex(g);
    int deleteMode = -1;
    if (i >= 0) {
        const int col = g->ActiveCol();
        // The delete mode depends on the column group in a product grid: 2 in the product columns,
        // 0 on the button, 1 in the concentration columns. Other grids pass -1.
        deleteMode = col <= 3 ? 2 : col == 4 ? 0 : 1;
    }
    if (TabTools::TabKeyDown(g, keyCode, shift, deleteMode, FormShowMode)) {
        SetFormMode();
        if (i >= 0) {
            markDesButtons(i);
            updateProductHeaders();
        }
    }
    if (g == Listtab)
        countAreas();
}

// Takes the text a catalogue form left in the hand-over, puts it into the first free row of the
// grid named by the code, and runs that grid's edit handler as if it had been typed. Unknown codes
// and full grids are ignored.
void PLANHand::TabCallBackClick()
{
    const framework::HandOverValues &h = framework::HandOver();
    const int code = h.TabCallBackCode;
    if (code <= 0)
        return;
    grid::SpreadGrid *g = nullptr;
    int column = 2;
    if (code == 11)
        g = Objekttab;
    else if (code == 20)
        g = Listtab;
    else if (code >= 12 && code <= 15)
        g = DesTab[code - 12];
    else if (code >= 16 && code <= 19) {
        g = DesTab[code - 16];
        // Concentrations go to column 6, all other hand-backs to column 2. The same column decides
        // which row counts as free.
        column = 6;
    }
    if (!g)
        return;
    const int row = firstBlankRow(g, column);
    if (row == 0)
        return;
    g->setCellText(column, row, h.TabCallBackText);
    if (g == Objekttab)
        ObjekttabEditMode(column, row, 3, true);
    else if (g == Listtab)
        ListtabEditMode(column, row, 3, true);
    else
        DesTabEditMode(productGridIndex(g), column, row, 3, true);
}
