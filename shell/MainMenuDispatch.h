#pragma once

// Running the main window's commands: the right is checked where the command
// runs, the hand-over values are set, and the target is opened by its name
// through framework::Targets. A target that is not installed yet leaves the
// hand-over values set, says so and enables the main window again.

#include <QString>

#include "shell/MainMenuCommands.h"

namespace framework {
class MainWindowService;
}

namespace shell {

// Runs the command for the main window. False when it ended before its
// target (refused right, target not installed, cancelled question).
bool RunMainCommand(framework::MainWindowService &window, const MainCommand &command);

// The database check: the question, then the plan consistency check of every
// area, which writes its findings to the log file; the main window is enabled
// on every way out.
void Datenbankpruefung(framework::MainWindowService &window);

// The log file of the database check (the native place of "c:\Meravo-Error.log").
QString DatabaseCheckLogFile();

// The refusal texts of the layout designer without the layout right.
QString LayoutRefusalFromMenu();
QString LayoutRefusalFromToolbar();
// The refusal without the edit right.
QString EditRightRefusal();

}  // namespace shell
