#include "framework/HandlerWait.h"

#include <QApplication>
#include <QCloseEvent>
#include <QList>
#include <QWidget>

#include "platform/ui/UnsavedWork.h"

namespace framework {

namespace {

struct PendingClose {
    QPointer<QWidget> window;
    bool discard = false;
};

struct State {
    int depth = 0;
    // The windows whose handlers wait, innermost last.
    QList<QPointer<QWidget>> waiting;
    QList<QPointer<QObject>> heldDeletions;
    QList<PendingClose> closes;
    int discardsPending = 0;
    // The window whose question is being asked during its own wait, and
    // whether its answer threw the work away.
    QPointer<QWidget> asking;
    bool answerDiscards = false;
    QPointer<QWidget> lastInput;
    QList<QPointer<QWidget>> named;
    // Closes handed on to the event loop, not yet carried out.
    QList<QPointer<QWidget>> closing;
};

State &state()
{
    static State s;
    return s;
}

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
        return true;
    default:
        return false;
    }
}

PendingClose *pendingClose(const QWidget *window)
{
    for (PendingClose &c : state().closes)
        if (c.window == window)
            return &c;
    return nullptr;
}

// A close of a window whose handler waits: asks about its unsaved work
// now, closes after the handler.
void closeAfterHandler(QWidget *window)
{
    State &s = state();
    if (pendingClose(window))
        return;
    auto *work = dynamic_cast<ui::UnsavedWork *>(window);
    s.asking = window;
    s.answerDiscards = false;
    const bool may = !work || work->ConfirmClose();
    s.asking.clear();
    if (!may)
        return;
    s.closes.append({window, s.answerDiscards});
    if (s.answerDiscards)
        ++s.discardsPending;
}

class WaitFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        State &s = state();
        if (isInput(event->type()) && watched->isWidgetType())
            s.lastInput = static_cast<QWidget *>(watched)->window();
        if (s.depth == 0 || !watched->isWidgetType())
            return false;
        if (event->type() == QEvent::DeferredDelete) {
            s.heldDeletions.append(watched);
            return true;
        }
        if (event->type() == QEvent::Close) {
            auto *window = static_cast<QWidget *>(watched);
            if (!s.waiting.contains(window))
                return false;
            closeAfterHandler(window);
            event->ignore();
            return true;
        }
        return false;
    }
};

// Watches from the application's start on, so that the window of the click
// that started a handler is known when the handler waits.
void installFilter()
{
    static QPointer<WaitFilter> filter;
    if (!filter && qApp) {
        filter = new WaitFilter(qApp);
        qApp->installEventFilter(filter);
    }
}
Q_COREAPP_STARTUP_FUNCTION(installFilter)

QWidget *handlerWindow()
{
    State &s = state();
    if (!s.named.isEmpty() && s.named.last())
        return s.named.last();
    if (s.lastInput && s.lastInput->isVisible())
        return s.lastInput;
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

// Carries out the close when control is back in the event loop that ran
// the handler: posted from the handler's turn, a deferred deletion is sent
// only once that loop has it again.
void closeLater(const PendingClose &close)
{
    auto *carrier = new QObject;
    state().closing.append(close.window);
    QObject::connect(carrier, &QObject::destroyed, [close] {
        State &s = state();
        s.closing.removeOne(close.window);
        // Sent in a wait after all (a handler called outside any event
        // loop): it waits for that one, its question answered.
        if (s.depth > 0 && close.window) {
            s.closes.append(close);
            return;
        }
        if (close.discard)
            --s.discardsPending;
        QWidget *window = close.window;
        if (!window || !window->isVisible())
            return;
        auto *work = dynamic_cast<ui::UnsavedWork *>(window);
        if (work && close.discard)
            work->SkipNextQuestion();
        window->close();
        if (work)
            work->SkipNextQuestion(false);
    });
    carrier->deleteLater();
}

}  // namespace

HandlerWait::HandlerWait(QWidget *window)
{
    installFilter();
    State &s = state();
    m_window = window ? window->window() : handlerWindow();
    ++s.depth;
    s.waiting.append(m_window);
}

HandlerWait::~HandlerWait()
{
    State &s = state();
    s.waiting.removeLast();
    if (--s.depth > 0)
        return;
    // In the handler's turn again: what waited goes when the handler has
    // returned.
    const QList<QPointer<QObject>> held = std::exchange(s.heldDeletions, {});
    for (const QPointer<QObject> &object : held)
        if (object)
            object->deleteLater();
    const QList<PendingClose> closes = std::exchange(s.closes, {});
    for (const PendingClose &close : closes)
        closeLater(close);
}

bool HandlerWait::discarded() const
{
    const PendingClose *close = m_window ? pendingClose(m_window) : nullptr;
    return close && close->discard;
}

HandlerOf::HandlerOf(QWidget *window)
{
    state().named.append(window ? window->window() : nullptr);
}

HandlerOf::~HandlerOf()
{
    state().named.removeLast();
}

bool ClosePending(const QWidget *window)
{
    return window && (pendingClose(window) || state().closing.contains(window));
}

bool CloseDiscardsPendingWork()
{
    return state().discardsPending > 0;
}

bool ClosingDuringOwnWait(const QWidget *window)
{
    return window && state().asking == window;
}

void NoteAnswerDuringWait(const QWidget *window, bool discard)
{
    if (ClosingDuringOwnWait(window))
        state().answerDiscards = discard;
}

}  // namespace framework
