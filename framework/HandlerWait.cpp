#include "framework/HandlerWait.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QList>
#include <QTimer>
#include <QWidget>
#include <utility>

#include "framework/GAUGE.h"
#include "framework/Gauger.h"
#include "platform/ui/EventPump.h"
#include "platform/ui/UnsavedWork.h"
#include "util/LanguageBas.h"

namespace framework {

namespace {

struct PendingClose {
    QPointer<QWidget> window;
    bool discard = false;
};

// Running task texts: anything asked for during a run waits for its end.
constexpr int MsgRunUnderWay = 9570;

// A handler's run lets events run (Run), or a handler waits on a window it
// has shown (Window: a form shown modal, the log-in at the start).
enum class Kind { Run, Window };

struct State {
    int depth = 0;
    QList<Kind> frames;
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
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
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

bool runInnermost()
{
    const State &s = state();
    return !s.frames.isEmpty() && s.frames.last() == Kind::Run;
}

bool anyRun()
{
    return state().frames.contains(Kind::Run);
}

bool ownedBy(const QWidget *window, const QWidget *owner)
{
    for (const QWidget *up = window; up; up = up->parentWidget())
        if (up == owner)
            return true;
    return false;
}

// The windows that work on during a run: the progress box (its break
// button), the boxes and dialogs asked meanwhile (modal) and the toolkit's
// popups.
bool worksDuringRun(const QWidget *window)
{
    // The window whose handler runs is the run's, however it is shown: a
    // key or click there (OK again, Enter) would start its handler a second
    // time inside the first.
    const State &s = state();
    if (!window || s.waiting.contains(window) || s.named.contains(window))
        return false;
    if (QWidget *gauge = GAUGE::GaugeWindow(); gauge && ownedBy(window, gauge))
        return true;
    const Qt::WindowType type = window->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen)
        return true;
    if (window->windowModality() != Qt::NonModal || window->isModal())
        return true;
    if (const QWidget *modal = QApplication::activeModalWidget(); modal && ownedBy(window, modal))
        return true;
    return false;
}

// A close of a window during a run: the window of a waiting handler is
// asked about its unsaved work now (ask), any other is asked when its close
// is carried out; either closes after the handler.
void closeAfterHandler(QWidget *window, bool ask)
{
    State &s = state();
    if (pendingClose(window))
        return;
    // Its question is out already (this wait is its save's): the answer
    // given there stands.
    if (!ask || s.asking == window || QuestionOut(window)) {
        s.closes.append({window, false});
        return;
    }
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
        const bool input = isInput(event->type());
        // The window a handler starts from: a click or key outside any run
        // (a click on the progress box is no handler's window).
        if (input && watched->isWidgetType() && !runInnermost())
            s.lastInput = static_cast<QWidget *>(watched)->window();
        if (s.depth == 0)
            return false;
        // Keys and clicks meant for other windows wait for the run's end:
        // no command starts inside it. A shortcut goes to its action.
        if (input && runInnermost() && (watched->isWidgetType() || event->type() == QEvent::Shortcut)) {
            QWidget *target = watched->isWidgetType() ? static_cast<QWidget *>(watched)->window()
                                                      : QApplication::activeWindow();
            if (!worksDuringRun(target)) {
                event->ignore();
                return true;
            }
            return false;
        }
        if (!watched->isWidgetType())
            return false;
        if (event->type() == QEvent::DeferredDelete) {
            s.heldDeletions.append(watched);
            return true;
        }
        if (event->type() == QEvent::Close) {
            auto *window = static_cast<QWidget *>(watched);
            if (!window->isWindow())
                return false;
            const bool own = s.waiting.contains(window);
            // Outside a run (a window waited on), only the waiting
            // handlers' windows wait.
            if (!own && (!anyRun() || worksDuringRun(window)))
                return false;
            closeAfterHandler(window, own);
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
    // Also in a worker process without widgets: qApp is no QApplication there.
    if (QCoreApplication *app = QCoreApplication::instance(); !filter && app) {
        filter = new WaitFilter(app);
        app->installEventFilter(filter);
    }
    // The layers below let events run through the one pump.
    if (!ui::EventPump::installed())
        ui::EventPump::install(
            {[](ui::EventPump::Input input) { RunEvents(input == ui::EventPump::Input::Delivered); },
             [](int milliseconds, const std::function<bool()> &done) { RunEventsFor(milliseconds, done); }});
}
Q_COREAPP_STARTUP_FUNCTION(installFilter)

QWidget *handlerWindow()
{
    State &s = state();
    if (!s.named.isEmpty() && s.named.last())
        return s.named.last();
    // A wait inside a run belongs to that run's window.
    if (runInnermost() && !s.waiting.isEmpty() && s.waiting.last())
        return s.waiting.last();
    // A gauge's owner is the window whose handler counts with it.
    if (GAUGE::GaugeState().active)
        if (QWidget *owner = GAUGE::GaugeOwner(); owner && owner->isVisible())
            return owner->window();
    if (s.lastInput && s.lastInput->isVisible())
        return s.lastInput;
    // A program without widgets (a worker process) has no window to ask.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return nullptr;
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
        // Sent in a run after all (a handler called outside any event
        // loop): it waits for that one, its question answered.
        if (runInnermost() && close.window) {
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

void enter(Kind kind, QWidget *window)
{
    installFilter();
    State &s = state();
    ++s.depth;
    s.frames.append(kind);
    s.waiting.append(window);
}

// Back in the handler's turn: once no run is left on the stack (the event
// loop it returns to is the program's or a waited window's), what waited
// goes when the handler has returned.
void leave()
{
    State &s = state();
    s.waiting.removeLast();
    s.frames.removeLast();
    --s.depth;
    if (runInnermost())
        return;
    const QList<QPointer<QObject>> held = std::exchange(s.heldDeletions, {});
    for (const QPointer<QObject> &object : held)
        if (object)
            object->deleteLater();
    const QList<PendingClose> closes = std::exchange(s.closes, {});
    for (const PendingClose &close : closes)
        closeLater(close);
}

// A handler's wait on a window it has shown.
class WindowWait {
public:
    WindowWait() { enter(Kind::Window, nullptr); }
    ~WindowWait() { leave(); }
    WindowWait(const WindowWait &) = delete;
    WindowWait &operator=(const WindowWait &) = delete;
};

}  // namespace

HandlerWait::HandlerWait(QWidget *window)
{
    installFilter();
    enter(Kind::Run, window ? window->window() : handlerWindow());
    m_window = state().waiting.last();
}

HandlerWait::~HandlerWait()
{
    leave();
}

void RunEvents(bool userInput)
{
    const HandlerWait hold;
    QCoreApplication::processEvents(userInput ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
}

void RunEventsFor(int milliseconds, const std::function<bool()> &done)
{
    const HandlerWait hold;
    if (done && done())
        return;
    QEventLoop loop;
    QTimer end;
    end.setSingleShot(true);
    QObject::connect(&end, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer poll;
    if (done) {
        QObject::connect(&poll, &QTimer::timeout, &loop, [&loop, &done] {
            if (done())
                loop.quit();
        });
        poll.start(10);
    }
    end.start(qMax(0, milliseconds));
    loop.exec();
}

void WaitUntil(const std::function<bool()> &done, QWidget *window)
{
    const WindowWait wait;
    if (done())
        return;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&loop, &done] {
        if (done())
            loop.quit();
    });
    if (window)
        QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    poll.start(10);
    loop.exec();
}

void InstallEventPump()
{
    ui::EventPump::install({});
    installFilter();
}

bool RunUnderWay()
{
    return runInnermost();
}

bool RefuseDuringRun()
{
    if (!RunUnderWay())
        return false;
    LanguageBas::ShowMsg(MsgRunUnderWay);
    return true;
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

namespace {

QList<const QWidget *> &questionsOut()
{
    static QList<const QWidget *> windows;
    return windows;
}

}  // namespace

QuestionAsked::QuestionAsked(const QWidget *window) : m_window(window)
{
    questionsOut().append(window);
}

QuestionAsked::~QuestionAsked()
{
    questionsOut().removeOne(m_window);
}

bool QuestionOut(const QWidget *window)
{
    return window && questionsOut().contains(window);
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
