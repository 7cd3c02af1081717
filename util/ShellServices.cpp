#include "util/ShellServices.h"

namespace util {

namespace {
ShellServices *g_services = nullptr;
}

ShellServices &ShellServices::instance()
{
    static ShellServices defaults;
    return g_services ? *g_services : defaults;
}

void ShellServices::install(ShellServices *services)
{
    g_services = services;
}

}  // namespace util
