#pragma once

// Fills framework::Targets and installs each folder's side of the framework
// seams. One function per application folder, each in its own file.

namespace app {

void RegisterAllTargets();

void RegisterShellTargets();
// The main window's own tools (RegisterShellMain.cpp).
void RegisterShellMainTargets();
void RegisterCatalogTargets();
void RegisterPlanningTargets();
void RegisterPrintingTargets();
void RegisterHtmlTargets();

}  // namespace app
