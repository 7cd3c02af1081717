#include "app/Register.h"

#include "framework/Targets.h"

namespace app {

// The targets of catalogs/.
void RegisterCatalogTargets()
{
}

}  // namespace app
