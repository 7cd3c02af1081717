#include "platform/ui/AltLetters.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace ui {

namespace {

class AltLetterFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers mods = key->modifiers();
        const bool plainAlt = (mods & Qt::AltModifier) &&
                              !(mods & (Qt::ControlModifier | Qt::MetaModifier | Qt::GroupSwitchModifier));
        if (!plainAlt || key->text().isEmpty() || !key->text().at(0).isPrint())
            return false;
        // The key goes on without its text, so that the controls and forms
        // that act on Alt combinations by key code still see it; an access
        // key never gets here, its shortcut took the key before.
        QKeyEvent bare(key->type(), key->key(), mods, key->nativeScanCode(), key->nativeVirtualKey(),
                       key->nativeModifiers(), QString(), key->isAutoRepeat(), key->count(), key->device());
        QCoreApplication::sendEvent(watched, &bare);
        // The copy went up the parents itself.
        key->accept();
        return true;
    }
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
