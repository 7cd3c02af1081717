/*
 * Answers whether a key is held by asking the window system for Control, Shift and Alt and by
 * looking up other keys in a set built from key events. An event filter on the application object
 * fills that set, and isDown() or instance() creates it on demand. A replacement set with
 * install() is returned instead of the real object.
 */
#include "platform/ui/KeyState.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QObject>
#include <QPointer>

namespace ui {

namespace {
KeyState *g_state = nullptr;

// Modifier keys are asked of the window system; other keys are known only
// from the key events that reach the application while it has the focus.
class KeyWatcher : public QObject {
public:
    QSet<int> down;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            down.insert(static_cast<QKeyEvent *>(event)->key());
            break;
        case QEvent::KeyRelease: {
            auto *key = static_cast<QKeyEvent *>(event);
            // Auto-repeat sends releases while the key is still held, so those must not take it
            // out of the set.
            if (!key->isAutoRepeat())
                down.remove(key->key());
            break;
        }
        case QEvent::ApplicationDeactivate:
            // Releases made while another application has the focus do not arrive here, so the
            // keys would stay in the set.
            down.clear();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

KeyWatcher *watcher()
{
    // The application owns the filter; the pointer turns null with it, so a later application
    // object gets a new filter.
    static QPointer<KeyWatcher> w;
    if (!w && QCoreApplication::instance()) {
        w = new KeyWatcher;
        w->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(w);
    }
    return w;
}
}  // namespace

bool KeyState::isDown(int key) const
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    const Qt::KeyboardModifiers modifiers = QGuiApplication::queryKeyboardModifiers();
    switch (key) {
    case Qt::Key_Control:
        return modifiers.testFlag(Qt::ControlModifier);
    case Qt::Key_Shift:
        return modifiers.testFlag(Qt::ShiftModifier);
    case Qt::Key_Alt:
        return modifiers.testFlag(Qt::AltModifier);
    default:
        break;
    }
    const KeyWatcher *w = watcher();
    return w && w->down.contains(key);
}

KeyState &KeyState::instance()
{
    static KeyState real;
    if (!g_state)
        watcher();
    return g_state ? *g_state : real;
}

void KeyState::install(KeyState *state)
{
    g_state = state;
}

}  // namespace ui
