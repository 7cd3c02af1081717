// The bulk tools on planning data with German sample content.

#include <QItemSelectionModel>
#include <QListWidget>
#include <QPushButton>

#include "data/DBTOOLS.h"
#include "framework/TabTools.h"
#include "planning/Legende.h"
#include "planning/Loeschen.h"
#include "planning/PlanungsUebernahme.h"
#include "planning/Reihenfolge.h"
#include "planning/StatWechsel.h"
#include "planning/SuchErsetz.h"
#include "platform/grid/SpreadGrid.h"
#include "tests/look/Look.h"

namespace {

// Puts the planning tools' forms into the states a picture needs, one LOOK_PAGE body per state,
// each returning a newly allocated form. Pages that need areas call sampleAreas before they
// construct the form, so the rows are in the table when the constructor runs; pages that depend on
// the current table set DBTOOLS::SetAktTabNr before construction too. After that a body works
// through the form's own members, filling cells, selecting entries or clicking a button, and
// returns the form as it then stands.
void sampleAreas()
{
    // The table is emptied first, so a second page in the same database does not meet the same
    // BA_RECID again. BA_TYP is 1 for four rows, 0 for two and 3 for one.
    look::exec({
        QStringLiteral("DELETE FROM MV_BEREICH"),
        QStringLiteral("INSERT INTO MV_BEREICH (BA_RECID, BA_CODE, BA_BEZEICH, BA_TYP) VALUES "
                       "(101, 'CH1', 'Chirurgie 1 - Allgemeinchirurgie', 1), (102, 'INT', 'Intensivstation', 1), "
                       "(103, 'OP', 'Zentral-OP', 1), (104, 'KÜ', 'Küche und Speisenversorgung', 1), "
                       "(105, 'MB1', 'Merkblatt Händedesinfektion', 0), (106, 'MB2', 'Merkblatt Noroviren', 0), "
                       "(107, 'AB', 'Aufbereitung Endoskope', 3)"),
    });
}

}  // namespace

LOOK_PAGE("planning-StatWechsel")
{
    sampleAreas();
    return new StatWechsel;
}

LOOK_PAGE("planning-StatWechsel-running")
{
    sampleAreas();
    auto *form = new StatWechsel;
    // Model indexes count from zero, so (1, 1) lies in the second model row; the Rows flag widens
    // the selection to that whole row.
    form->VonTab->selectionModel()->select(form->VonTab->model()->index(1, 1),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    form->One->click();
    // The colours are set after the click, and the two block calls after this one, so the later
    // call has the last word on a cell they share.
    form->setbackcolor(form->NachTab, 65535);
    TabTools::SetBlockBackColor(form->NachTab, 2, 1, 2, 1, 16777215);
    TabTools::SetBlockBackColor(form->NachTab, 2, 2, 2, 2, 65280);
    return form;
}

LOOK_PAGE("planning-Legende")
{
    return new Legende(nullptr, true);
}

LOOK_PAGE("planning-Legende-full")
{
    return new Legende(nullptr, false);
}

LOOK_PAGE("planning-PleaseWait")
{
    return new PleaseWait;
}

LOOK_PAGE("planning-Loeschen")
{
    sampleAreas();
    // 15 is the number of MV_BEREICH, the table sampleAreas has just filled.
    DBTOOLS::SetAktTabNr(15);
    auto *form = new Loeschen;
    // Items count from zero, so the second and fifth entries are selected. The list must hold at
    // least five, because item() returns null beyond the end.
    form->Listtab->item(1)->setSelected(true);
    form->Listtab->item(4)->setSelected(true);
    return form;
}

LOOK_PAGE("planning-PlanungsUebernahme")
{
    sampleAreas();
    auto *form = new PlanungsUebernahme;
    // The first index runs over number, code, name and type while the second stays at 1, so each
    // grid gets one area. The texts repeat rows 101 and 102 of sampleAreas and must be changed
    // together with them.
    form->VonTab->setCellText(1, 1, QStringLiteral("101"));
    form->VonTab->setCellText(2, 1, QStringLiteral("CH1"));
    form->VonTab->setCellText(3, 1, QStringLiteral("Chirurgie 1 - Allgemeinchirurgie"));
    form->VonTab->setCellText(4, 1, QStringLiteral("1"));
    form->NachTab->setCellText(1, 1, QStringLiteral("102"));
    form->NachTab->setCellText(2, 1, QStringLiteral("INT"));
    form->NachTab->setCellText(3, 1, QStringLiteral("Intensivstation"));
    form->NachTab->setCellText(4, 1, QStringLiteral("1"));
    // Called once both grids are filled, so that it works on their final content.
    form->SetFormMode();
    return form;
}

LOOK_PAGE("planning-SuchErsetz")
{
    sampleAreas();
    auto *form = new SuchErsetz;
    form->Per1Tab->setCellText(1, 1, QStringLiteral("3"));
    form->Per1Tab->setCellText(2, 1, QStringLiteral("RK"));
    form->Per1Tab->setCellText(3, 1, QStringLiteral("Reinigungskraft"));
    form->lockRule(form->Per1Tab);
    form->Per2Tab->setCellText(1, 1, QStringLiteral("4"));
    form->Per2Tab->setCellText(2, 1, QStringLiteral("PF"));
    form->Per2Tab->setCellText(3, 1, QStringLiteral("Pflegepersonal"));
    form->Des1Tab[0]->setCellText(2, 1, QStringLiteral("D1"));
    form->Des1Tab[0]->setCellText(3, 1, QStringLiteral("Händedesinfektionsmittel"));
    form->Konz1Tab[0]->setCellText(3, 1, QStringLiteral("0,5 % / 1 h"));
    form->BerTab->item(0)->setSelected(true);
    form->SetFormMode();
    // A staff group replaced by another: the run is offered.
    form->CheckAusfuehren();
    return form;
}

LOOK_PAGE("planning-Reihenfolge-objects")
{
    // CHE_GRUPPE refers to GRP_RECID: checkpoints 1 and 2 belong to group 1, 3 and 4 to group 2,
    // and CHE_POSITION starts again at 1 in each group. GRP_GRUPPE carries 201, the number made
    // current below.
    look::exec({
        QStringLiteral("DELETE FROM MV_GRUPPEN"),
        QStringLiteral("INSERT INTO MV_GRUPPEN (GRP_TYP, GRP_RECID, GRP_CODE, GRP_BEZEICH, GRP_POSITION, GRP_GRUPPE) "
                       "VALUES (1, 1, 'BO', 'Böden', 1, 201), (2, 2, 'SA', 'Sanitärbereich', 2, 201)"),
        QStringLiteral("DELETE FROM MV_CHECKPOINT"),
        QStringLiteral("INSERT INTO MV_CHECKPOINT (CHE_RECID, CHE_CODE, CHE_BEZEICH, CHE_GRUPPE, CHE_POSITION) VALUES "
                       "(1, 'FB', 'Fußböden, glatt', 1, 1), (2, 'TE', 'Teppichböden', 1, 2), "
                       "(3, 'WB', 'Waschbecken und Armaturen', 2, 1), (4, 'TO', 'Toiletten', 2, 2)"),
    });
    DBTOOLS::SetAktTabNr(201);
    return new Reihenfolge;
}

LOOK_PAGE("planning-Reihenfolge-area")
{
    sampleAreas();
    DBTOOLS::SetAktTabNr(203);
    return new Reihenfolge;
}

LOOK_PAGE("planning-ToolTipFrm")
{
    auto *tip = new ToolTipFrm;
    tip->Label1->setText(QStringLiteral("Böden | Fußböden, glatt"));
    return tip;
}
