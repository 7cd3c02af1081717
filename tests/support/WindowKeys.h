#pragma once

// Keys as the window system delivers them to a shown window: the access keys
// and shortcuts of the window see them before its focused control does, and
// Alt can stay held across several letters, as a user's hand holds it.

#include <QCoreApplication>
#include <QString>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace testsupport {

inline void windowKey(QWidget *window, QEvent::Type type, int key, Qt::KeyboardModifiers mods,
                      const QString &text = {})
{
    qt_handleKeyEvent(window->window()->windowHandle(), type, key, mods, text);
    QCoreApplication::processEvents();
}

inline void windowKeyClick(QWidget *window, int key, Qt::KeyboardModifiers mods, const QString &text = {})
{
    windowKey(window, QEvent::KeyPress, key, mods, text);
    windowKey(window, QEvent::KeyRelease, key, mods, text);
}

// Alt pressed and held, the letters typed with it, Alt released.
inline void holdAltAndType(QWidget *window, const QString &letters)
{
    windowKey(window, QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    for (const QChar c : letters)
        windowKeyClick(window, Qt::Key_A + (c.toUpper().unicode() - 'A'), Qt::AltModifier, QString(c));
    windowKey(window, QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
}

}  // namespace testsupport
