#pragma once

// While a BoxOwner lives, the message boxes shown belong to the window it
// names (while that is shown), not to the active one: a question about a
// window that was just brought forward (its activation comes later under
// X11) hands the keys back to that window when it closes.

#include <QPointer>

class QWidget;

namespace ui {

class BoxOwner {
public:
    explicit BoxOwner(QWidget *window);
    ~BoxOwner();
    BoxOwner(const BoxOwner &) = delete;
    BoxOwner &operator=(const BoxOwner &) = delete;

private:
    QPointer<QWidget> m_previous;
};

}  // namespace ui
