#pragma once

// What every test executable shares: the scripted services that stand in for
// message boxes and program exit. TestMain installs them before any test runs.

#include "platform/ui/CommonDialogs.h"
#include "platform/ui/ExitService.h"
#include "platform/ui/MessageService.h"

namespace testsupport {

ui::ScriptedMessageService &messages();
ui::RecordingExitService &exitRequests();
// Answers the common dialogs (open, save, colour, font, printer, folder).
ui::ScriptedDialogService &dialogs();

// Clears recorded boxes, scripted answers and exit requests between tests.
void resetServices();

}  // namespace testsupport
