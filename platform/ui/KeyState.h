#pragma once

// Whether a key is held down at this moment, behind a service that tests set.

#include <QSet>

namespace ui {

class KeyState {
public:
    virtual ~KeyState() = default;
    // `key` is a Qt::Key (Qt::Key_Control, Qt::Key_Escape, Qt::Key_E, ...).
    virtual bool isDown(int key) const;

    // The service in use; the real one watches the application's key events
    // from its first use on.
    static KeyState &instance();
    static void install(KeyState *state);  // not owned; nullptr restores the real one
};

class FakeKeyState : public KeyState {
public:
    QSet<int> held;
    bool isDown(int key) const override { return held.contains(key); }
};

}  // namespace ui
