#pragma once

// A window with unsaved work asks before it closes: save it, discard it, or
// go on editing. The close box of an editing form goes through here; a form
// that opened others (a plan editor and its catalogue look-ups) asks them
// too before it accepts its own close, because they go with it.

#include <QList>
#include <functional>

#include "platform/ui/UnsavedWork.h"

class QWidget;

namespace framework {

// The question: <VAR> is the window's caption; Yes saves, No discards,
// Cancel keeps the window open.
inline constexpr int MsgSaveBeforeClose = 2595;

// Asks about the unsaved work of `window` (brought to the front first; the
// boxes belong to it, not to the window active before). Yes runs `save`,
// which returns false when the save was refused (after its own message).
// True when the window may close: saved, or discarded.
bool AskSaveBeforeClose(QWidget *window, const std::function<bool()> &save);

// The interface lies below the framework, so that the report designer joins too.
using UnsavedWork = ui::UnsavedWork;

// Each of the windows that has unsaved work is asked in turn, its boxes
// belonging to it; false at the first that stays open (all stay open then).
// When all may close, none of them asks again when it is closed at once
// (SkipQuestionForThisClose).
bool ConfirmClose(const QList<QWidget *> &windows);

// The windows with unsaved work close without their question if they close
// before the event loop runs again; a close after that asks again, since
// the user may have typed meanwhile.
void SkipQuestionForThisClose(const QList<QWidget *> &windows);

// The shown windows that `owner` owns (its Qt children that are windows), in
// the order they were opened.
QList<QWidget *> OwnedWindows(const QWidget *owner);

// The shown windows below `owner` to ask before it ends: depth first, the
// windows of a window that asks about its own windows left to it.
QList<QWidget *> WindowsToConfirm(const QWidget *owner);

// The windows the program's end asks: those below the main window `main`,
// then every other shown window without owner with its own.
QList<QWidget *> WindowsToConfirmAtEnd(const QWidget *main);

// Closes the windows the program's end asks, but `keep` (the form that asks
// for this) and the windows it owns: each with unsaved work asks first, as at
// the end. False when one stays open (Cancel, or a refused save), nothing
// closed then; also when a window refuses its close.
bool CloseOtherWindows(const QWidget *keep);

}  // namespace framework
