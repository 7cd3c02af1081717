// The bulk tools on planning data with German sample content.

#include <QItemSelectionModel>
#include <QListWidget>
#include <QPushButton>

#include "data/DBTOOLS.h"
#include "framework/TabTools.h"
#include "planning/Legende.h"
#include "planning/Loeschen.h"
#include "planning/StatWechsel.h"
#include "platform/grid/SpreadGrid.h"
#include "tests/look/Look.h"

namespace {

void sampleAreas()
{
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
    form->VonTab->selectionModel()->select(form->VonTab->model()->index(1, 1),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    form->One->click();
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
    DBTOOLS::SetAktTabNr(15);
    auto *form = new Loeschen;
    form->Listtab->item(1)->setSelected(true);
    form->Listtab->item(4)->setSelected(true);
    return form;
}
