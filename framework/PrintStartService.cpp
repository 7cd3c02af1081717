#include "framework/PrintStartService.h"

namespace framework {

namespace {
PrintStartService *g_service = nullptr;
}

PrintStartService &PrintStartService::instance()
{
    static PrintStartStandIn standIn;
    return g_service ? *g_service : standIn;
}

void PrintStartService::install(PrintStartService *service)
{
    g_service = service;
}

}  // namespace framework
