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
#include <functional>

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

// ---- The one pump ----
// Every place that lets events run while a handler is on the stack goes
// through these (the layers below through ui::EventPump, which
// InstallEventPump points here). While they run, the handler's run owns the
// program: no window is deleted, closes wait for the handler (the handler's
// own window's question is asked at once), and input reaches only the
// progress box and the boxes asked meanwhile, so that no other command or
// form starts inside the run's work.

// Runs the pending events once; without userInput, keys and clicks wait.
void RunEvents(bool userInput = true);
// Runs events for `milliseconds`, ending early once `done` returns true.
void RunEventsFor(int milliseconds, const std::function<bool()> &done = {});
// Runs events until `done` returns true or `window` (when given) is gone,
// for a window the handler waits on (a form shown modal, the log-in at the
// start): that window works as in any event loop and its close goes
// through; deletions wait for the wait's end.
void WaitUntil(const std::function<bool()> &done, QWidget *window = nullptr);
// Points ui::EventPump at RunEvents and RunEventsFor; done at the
// application's start.
void InstallEventPump();

// True while events run inside a handler's run (its wait, its gauge's
// steps): whatever would start now would start inside that run's work.
bool RunUnderWay();
// For a command or form asked for during a run: tells the user that the
// running task must end first, and returns true; false when nothing runs.
bool RefuseDuringRun();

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

// While a window's question about unsaved work and its save are under way:
// a close of it asked for meanwhile is not asked again, it follows.
class QuestionAsked {
public:
    explicit QuestionAsked(const QWidget *window);
    ~QuestionAsked();
    QuestionAsked(const QuestionAsked &) = delete;
    QuestionAsked &operator=(const QuestionAsked &) = delete;

private:
    const QWidget *m_window;
};
bool QuestionOut(const QWidget *window);
void NoteAnswerDuringWait(const QWidget *window, bool discard);

}  // namespace framework
