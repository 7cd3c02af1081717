#include "platform/ui/ExitService.h"

#include <QCoreApplication>
#include <cstdlib>

namespace ui {

namespace {
ExitService *g_exit = nullptr;
ProcessExitService &processExit()
{
    static ProcessExitService s;
    return s;
}
}  // namespace

ExitService &ExitService::instance()
{
    return g_exit ? *g_exit : processExit();
}

void ExitService::install(ExitService *service)
{
    g_exit = service;
}

void ProcessExitService::exitProgram(int code)
{
    if (QCoreApplication::instance())
        QCoreApplication::exit(code);
    std::exit(code);
}

}  // namespace ui
