#pragma once

// The layout chooser: a topic (layout kind) and one of its layout files, to
// print, preview, design or delete.

#include <QDialog>

namespace PRNForm {
// Shows the chooser modally on the print job's wishes.
void ShowModal();
}
