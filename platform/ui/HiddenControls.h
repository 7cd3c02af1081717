#pragma once

// The hidden controls through which forms talk to each other.
//
// HiddenCheckBox holds a small state (an editing form's FormShowMode: 0
// unchanged, 1 changed, 2 loading); every change of its value runs its
// handlers. HiddenOptionButton is a callback: a sender pulses it (False, then
// True) and its handlers run.
//
// Handlers are connected directly, never queued: a sender goes on right after
// setting the value or pulsing and relies on the handlers having run. Connect
// through onChange / onClick, which enforce that.

#include <QCheckBox>
#include <QRadioButton>

namespace ui {

class HiddenCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit HiddenCheckBox(QWidget *parent = nullptr, const QString &name = QString());

    int Value() const { return m_value; }
    // Runs the handlers when the value changes.
    void setValue(int value);

    template <typename Handler>
    QMetaObject::Connection onChange(const QObject *context, Handler &&handler)
    {
        return connect(this, &HiddenCheckBox::valueChanged, context, std::forward<Handler>(handler),
                       Qt::DirectConnection);
    }

signals:
    void valueChanged(int value);

private:
    int m_value = 0;
};

class HiddenOptionButton : public QRadioButton {
    Q_OBJECT
public:
    explicit HiddenOptionButton(QWidget *parent = nullptr, const QString &name = QString());

    bool Value() const { return m_value; }
    // Setting True (from False) runs the handlers.
    void setValue(bool value);
    // False, then True: the handlers run once, whatever the value was.
    void pulse();

    template <typename Handler>
    QMetaObject::Connection onClick(const QObject *context, Handler &&handler)
    {
        return connect(this, &HiddenOptionButton::triggered, context, std::forward<Handler>(handler),
                       Qt::DirectConnection);
    }

signals:
    void triggered();

private:
    bool m_value = false;
};

}  // namespace ui
