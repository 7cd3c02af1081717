#pragma once

// The program's look and language at start-up, shared by the program, the
// tests and the picture program so that all of them show the same forms:
// one application font (Liberation Sans, which has the text metrics the
// forms are laid out for and is the same on every workstation) and the
// toolkit's own German texts (standard buttons, context menus, shortcut
// names such as "Strg", common dialogs).

#include <QString>

class QApplication;
class QFont;

namespace ui {

inline constexpr const char *ProgramFontFamily = "Liberation Sans";
inline constexpr double ProgramFontPointSize = 9;

// The program's font: plain (never bold), at the program's size.
QFont ProgramFont();

// Sets the application font and installs the German toolkit translations.
// Returns false when the translations are missing (the program runs on, with
// the toolkit's English texts).
bool ApplyProgramLook(QApplication &app);

// Loads the German toolkit translations from the toolkit's translation
// folder once; true when they are installed in the application.
bool LoadToolkitTranslations(QApplication &app);

}  // namespace ui
