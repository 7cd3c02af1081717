#include "platform/ui/AltLetters.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QWidget>

namespace ui {

namespace {

bool isPlainAltCharacter(const QKeyEvent *key)
{
    const Qt::KeyboardModifiers mods = key->modifiers();
    const bool plainAlt = (mods & Qt::AltModifier) &&
                          !(mods & (Qt::ControlModifier | Qt::MetaModifier | Qt::GroupSwitchModifier));
    return plainAlt && !key->text().isEmpty() && key->text().at(0).isPrint();
}

class AltLetterFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if ((type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) ||
            !watched->isWidgetType())
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        // Alt is down again only after it was released, and a key without
        // Alt means it was released where this program did not see it.
        if (key->key() == Qt::Key_Alt) {
            if (type == QEvent::KeyRelease || !key->isAutoRepeat())
                m_altSpent = false;
            return false;
        }
        if (type == QEvent::ShortcutOverride && m_copyKey && key->key() == m_copyKey && key->text().isEmpty()) {
            // The toolkit tries the access keys again for a key press it did
            // not get from the window system; the copy below is past them.
            key->accept();
            return true;
        }
        if (type != QEvent::KeyRelease && !(key->modifiers() & Qt::AltModifier))
            m_altSpent = false;
        if (!isPlainAltCharacter(key))
            return false;
        if (type == QEvent::ShortcutOverride) {
            // While Alt is still held after a letter that was no access key
            // (Datei, then Beenden, from habit while the menus are shut), the
            // next letters press no button either: taking the override keeps
            // the key from the access keys, and it comes as a plain key press.
            if (!m_altSpent)
                return false;
            key->accept();
            return true;
        }
        if (type == QEvent::KeyRelease)
            return false;
        m_altSpent = true;
        // The key goes on without its text, so that the controls and forms
        // that act on Alt combinations by key code still see it; an access
        // key never gets here, its shortcut took the key before.
        QKeyEvent bare(key->type(), key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                       key->nativeModifiers(), QString(), key->isAutoRepeat(), key->count(), key->device());
        const QScopedValueRollback<int> copying(m_copyKey, key->key());
        QCoreApplication::sendEvent(watched, &bare);
        // The copy went up the parents itself.
        key->accept();
        return true;
    }

private:
    bool m_altSpent = false;
    int m_copyKey = 0;
};

}  // namespace

void InstallAltLetterFilter(QCoreApplication &app)
{
    static const char *const installed = "altLetterFilter";
    if (app.property(installed).toBool())
        return;
    app.setProperty(installed, true);
    app.installEventFilter(new AltLetterFilter(&app));
}

}  // namespace ui
