/*
 * Serves three simple catalogues with one card; the table number given to the constructor decides
 * which columns UsedIn searches and whether two fixed staff records are kept from deletion. That
 * protection acts twice, on the delete button and in CanDelete.
 */
#include "catalogs/StammTSL.h"

#include <QPushButton>

#include "catalogs/KatalogUse.h"
#include "data/DBTOOLS.h"

namespace {

constexpr qint16 Frequencies = 14;
constexpr qint16 Concentrations = 16;
constexpr qint16 Staff = 379;
constexpr qint16 Plans = 203;
constexpr qint16 Disinfectants = 202;

CatalogueForm::Settings settingsFor(qint16 tableNr)
{
    CatalogueForm::Settings s;
    s.formName = QStringLiteral("StammTSL");
    s.tableNr = tableNr;
    s.cardHeight = 2535;
    s.cardWidth = 6480;
    s.lookupCodes = {3, 4, 5, 16, 17, 18, 19};
    s.checksEditRight = false;
    s.sizable = true;
    return s;
}

}  // namespace

StammTSL::StammTSL(QWidget *owner, qint16 tableNr) : CatalogueForm(owner, settingsFor(tableNr)) {}

bool StammTSL::isProtectedStaff() const
{
    // The numbers 9999 and 10000 are special in the staff table only; in the other two they are
    // ordinary records.
    return tableNr() == Staff && m_recordShown && (m_recid == 9999 || m_recid == 10000);
}

void StammTSL::UnlockSeekAndDelete()
{
    CatalogueForm::UnlockSeekAndDelete();
    // Has to follow the base call, which may enable the button.
    if (isProtectedStaff())
        BMDel->setEnabled(false);
}

bool StammTSL::CanDelete()
{
    // Saving one of them re-enables the button in state 0: refused here too.
    return !isProtectedStaff() && CatalogueForm::CanDelete();
}

QString StammTSL::UsedIn()
{
    bool used = false;
    switch (tableNr()) {
    case Frequencies:
        used = KatalogUse::IdListUses(Plans, QStringLiteral("PLA_HAEUFIGKEIT"), m_recid);
        break;
    case Staff:
        used = KatalogUse::IdListUses(Plans, QStringLiteral("PLA_PERSONAL"), m_recid);
        break;
    case Concentrations:
        // A concentration can stand in a plan's product list or in a number column of the
        // disinfectants; the second query runs only when the first finds no use.
        used = KatalogUse::ConcentrationUses(Plans, QStringLiteral("PLA_DESINFEKTION"), m_recid) ||
               KatalogUse::NumberColumnUses(Disinfectants, QStringLiteral("DES_EINWIRK"), m_recid);
        break;
    default:
        break;
    }
    return used ? DBTOOLS::GetTabCaption(Plans) : QString();
}
