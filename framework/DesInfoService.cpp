/*
 * Keeps one unowned pointer to the service, which install sets and instance returns.
 */
#include "framework/DesInfoService.h"

namespace framework {

namespace {
DesInfoService *g_service = nullptr;
}

DesInfoService *DesInfoService::instance()
{
    return g_service;
}

void DesInfoService::install(DesInfoService *service)
{
    g_service = service;
}

}  // namespace framework
