#pragma once

// What the two user forms share: the start database held while they are open,
// and the way back to the data database and the main window when they close.

class QWidget;

namespace shell {

// Closes the data database and opens the start database exclusively. On
// failure the runtime has shown its message; the data database is open again
// and the main window enabled.
bool OpenStartForUserForm();
// Closes the start database, opens the current data database again and
// enables the main window.
void LeaveUserForm();
// The supervisor right (settings cell 1); without it a message and False.
bool CheckSupervisorRight();

}  // namespace shell
