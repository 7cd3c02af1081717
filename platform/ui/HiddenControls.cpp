/*
 * Keeps each control's value in its own field, with the Qt check state following it silently, so
 * handlers run only through the signals emitted here.
 */
#include "platform/ui/HiddenControls.h"

namespace ui {

HiddenCheckBox::HiddenCheckBox(QWidget *parent, const QString &name) : QCheckBox(parent)
{
    setObjectName(name);
    setTristate(true);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void HiddenCheckBox::setValue(int value)
{
    if (value == m_value)
        return;
    m_value = value;
    {
        // The block must end before the emit below, since a blocked object sends no signals.
        const QSignalBlocker quiet(this);
        setCheckState(value == 0 ? Qt::Unchecked : (value == 1 ? Qt::Checked : Qt::PartiallyChecked));
    }
    emit valueChanged(value);
}

HiddenOptionButton::HiddenOptionButton(QWidget *parent, const QString &name) : QRadioButton(parent)
{
    setObjectName(name);
    // Hidden callbacks in one form must not switch each other off.
    setAutoExclusive(false);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void HiddenOptionButton::setValue(bool value)
{
    if (value == m_value)
        return;
    m_value = value;
    {
        const QSignalBlocker quiet(this);
        setChecked(value);
    }
    if (value)
        emit triggered();
}

void HiddenOptionButton::pulse()
{
    // From True this clears the value without a signal; from False it returns early. The next call
    // is then always a change.
    setValue(false);
    setValue(true);
}

}  // namespace ui
