/*
 * Keeps the installed main window and the forms that hold it disabled; when a holder is destroyed,
 * the window is enabled unless another holder still counts.
 */
#include "framework/MainWindowService.h"

#include <QWidget>

namespace framework {

namespace {
MainWindowService *g_window = nullptr;
}

MainWindowService *MainWindowService::instance()
{
    return g_window;
}

void MainWindowService::install(MainWindowService *window)
{
    g_window = window;
}

void MainWindowService::holdUntilGone(QObject *form)
{
    // Entries of deleted forms are dropped here, so the list stays short.
    m_holders.removeIf([](const QPointer<QObject> &holder) { return holder.isNull(); });
    m_holders.append(form);
    QObject::connect(form, &QObject::destroyed, [this, form] {
        if (!heldByOtherThan(form))
            setWindowEnabled(true);
    });
}

bool MainWindowService::heldByOtherThan(const QObject *form) const
{
    for (const QPointer<QObject> &holder : m_holders) {
        // A form closed but not yet deleted holds nothing.
        const auto *widget = qobject_cast<const QWidget *>(holder.data());
        // A holder that is no widget counts as long as it exists.
        if (holder && holder.data() != form && (!widget || widget->isVisible()))
            return true;
    }
    return false;
}

}  // namespace framework
