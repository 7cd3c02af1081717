#pragma once

// A handler that waits (for another workstation, for a gauge) lets window
// events run while it is still on the stack. While such a wait runs, no
// window is deleted: deletions asked for meanwhile are carried out when the
// wait is over, in the handler's own turn, so that they happen once the
// handler has returned to the event loop. The window the handler belongs to
// does not close under it either: its question about unsaved work is asked at
// once, its close is carried out after the handler, and "Nein" makes the wait
// give up, so that nothing thrown away is stored.

#include <QPointer>

class QWidget;

namespace framework {

class HandlerWait {
public:
    // `window`: the window whose handler waits; without one, the window the
    // user worked in last (the modal one, the one of the last key or click,
    // the active one).
    explicit HandlerWait(QWidget *window = nullptr);
    ~HandlerWait();
    HandlerWait(const HandlerWait &) = delete;
    HandlerWait &operator=(const HandlerWait &) = delete;

    // The user closed the handler's window during the wait and threw its
    // unsaved work away: the handler stores nothing more.
    bool discarded() const;

private:
    QPointer<QWidget> m_window;
};

// Names the window a handler belongs to, for the waits it reaches, where
// the window the user worked in last may be another (a form's load while it
// is being shown, a handler called by another window).
class HandlerOf {
public:
    explicit HandlerOf(QWidget *window);
    ~HandlerOf();
    HandlerOf(const HandlerOf &) = delete;
    HandlerOf &operator=(const HandlerOf &) = delete;
};

// Whether a close of `window` asked for during its handler's wait is still
// to be carried out: the handler may leave out what the window's close makes
// pointless.
bool ClosePending(const QWidget *window);

// Whether a window's close answered "Nein" during its handler's wait is still
// to be carried out: the handler, told that its wait gave up, says nothing.
bool CloseDiscardsPendingWork();

// For the question about unsaved work (AskSaveBeforeClose): true when
// `window` is being closed during its own handler's wait. The answer is then
// only noted: "Ja" lets the running save go on, "Nein" makes the wait give
// up; the close follows the handler either way.
bool ClosingDuringOwnWait(const QWidget *window);
void NoteAnswerDuringWait(const QWidget *window, bool discard);

}  // namespace framework
