/*
 * Keeps the installed print services in one file-local pointer, which a later install call simply
 * replaces.
 */
#include "framework/CataloguePrintServices.h"

namespace framework {

namespace {
CataloguePrintServices *g_services = nullptr;
}

CataloguePrintServices *CataloguePrintServices::instance() { return g_services; }

void CataloguePrintServices::install(CataloguePrintServices *services) { g_services = services; }

}  // namespace framework
