#include "framework/MainWindowService.h"

namespace framework {

namespace {
MainWindowService *g_window = nullptr;
}

MainWindowService *MainWindowService::instance()
{
    return g_window;
}

void MainWindowService::install(MainWindowService *window)
{
    g_window = window;
}

}  // namespace framework
