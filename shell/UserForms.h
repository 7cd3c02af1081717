#pragma once

// What the two user forms share: the start database held while they are open,
// and the way back to the data database and the main window when they close.

class QWidget;

namespace shell {

// Closes the data database and opens the start database exclusively for
// `form`; the other windows take no input until LeaveUserForm. On failure
// the runtime has shown its message; the data database is open again and the
// windows enabled.
bool OpenStartForUserForm(const QWidget *form);
// Closes the start database, opens the current data database again and
// enables the main window and the windows held.
void LeaveUserForm();
// The supervisor right (settings cell 1); without it a message and False.
bool CheckSupervisorRight();

}  // namespace shell
