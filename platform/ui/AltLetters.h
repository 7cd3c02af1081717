#pragma once

// Alt with a letter that is no access key of the window reaches the focused
// control without its character: a text field does not take the letter of a
// menu key pressed from habit. Characters typed with AltGr still type; the
// toolkit delivers them without Alt (X11: with Qt::GroupSwitchModifier) or,
// where AltGr is Ctrl+Alt, with Ctrl. While Alt stays held after such a
// letter, the next letters press no access key either, until Alt is released.

class QCoreApplication;

namespace ui {

// Installs the filter on the application once.
void InstallAltLetterFilter(QCoreApplication &app);

}  // namespace ui
