/*
 * Registers the catalogue forms by name and installs two services through which the framework
 * reaches the catalogues. A form's factory, when called, settles the table number first and then
 * looks for an open form with that name and table before it makes a new one.
 */
#include "app/Register.h"

#include "catalogs/Adresse.h"
#include "catalogs/Bereiche.h"
#include "catalogs/Checkpoints.h"
#include "catalogs/Desinfekt.h"
#include "catalogs/Gruppe.h"
#include "catalogs/STDText.h"
#include "catalogs/Symbol.h"
#include "catalogs/Katalog.h"
#include "catalogs/StammTSL.h"
#include "data/DBTOOLS.h"
#include "framework/KatalogSeek.h"
#include "framework/Targets.h"

namespace app {

namespace {

// One form per form name and table: an open one comes to the front.
template <typename Form>
void registerCatalogueForm(const QString &name, qint16 fixedTable = 0)
{
    framework::Targets::instance().registerForm(name, [name, fixedTable](QWidget *owner) -> QWidget * {
        // Zero means no fixed table: StammTSL passes none, so its table is whatever GetAktTabNr()
        // gives at the moment the factory runs, while Gruppe stays on 10.
        const qint16 table = fixedTable ? fixedTable : DBTOOLS::GetAktTabNr();
        if (CatalogueForm *open = CatalogueForm::findOpen(name, table))
            return open;
        return CatalogueForm::make<Form>(owner, table);
    });
}

}  // namespace

// The targets of catalogs/.
void RegisterCatalogTargets()
{
    // Static because install() gets only an address: the object has to outlive this function.
    static Katalog::SeekKatalogItemService seekService;
    KatalogSeek::install(&seekService);
    registerCatalogueForm<StammTSL>(QStringLiteral("StammTSL"));
    registerCatalogueForm<Gruppe>(QStringLiteral("Gruppe"), 10);
    registerCatalogueForm<Bereiche>(QStringLiteral("Bereiche"), 15);
    registerCatalogueForm<Checkpoints>(QStringLiteral("Checkpoints"), 201);
    registerCatalogueForm<Desinfekt>(QStringLiteral("Desinfekt"), 202);
    registerCatalogueForm<STDText>(QStringLiteral("STDText"), 19);
    registerCatalogueForm<Symbol>(QStringLiteral("Symbol"), 200);
    registerCatalogueForm<Adresse>(QStringLiteral("Adresse"), 1);
    static DesInfoShow desInfo;
    framework::DesInfoService::install(&desInfo);
}

}  // namespace app
