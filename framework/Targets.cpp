#include "framework/Targets.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include "framework/HandlerWait.h"

namespace framework {

namespace {

// A form with an owner is a window of the dialog type: only for those does
// the X11 layer name the owner to the window manager (WM_TRANSIENT_FOR), which
// then keeps the form above its owner. Its buttons stay as they were.
void ownedWindow(QWidget *form, QWidget *owner)
{
    if (!owner)
        return;
    const Qt::WindowType type = form->windowType();
    if (type != Qt::Widget && type != Qt::Window)
        return;
    Qt::WindowFlags hints = form->windowFlags() & ~Qt::WindowType_Mask;
    if (type == Qt::Widget)
        hints |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint;
    form->setWindowFlags(hints | Qt::Dialog);
}

}  // namespace

Targets &Targets::instance()
{
    static Targets targets;
    return targets;
}

void Targets::registerForm(const QString &name, FormFactory factory)
{
    m_forms.insert(name, std::move(factory));
}

void Targets::registerRoutine(const QString &name, Routine routine)
{
    m_routines.insert(name, std::move(routine));
}

void Targets::unregister(const QString &name)
{
    m_forms.remove(name);
    m_routines.remove(name);
    m_open.remove(name);
}

void Targets::clear()
{
    m_forms.clear();
    m_routines.clear();
    m_open.clear();
}

bool Targets::hasForm(const QString &name) const
{
    return m_forms.contains(name);
}

bool Targets::hasRoutine(const QString &name) const
{
    return m_routines.contains(name);
}

QWidget *Targets::create(const QString &name, QWidget *owner)
{
    const auto it = m_forms.constFind(name);
    if (it == m_forms.constEnd() || !*it)
        return nullptr;
    QWidget *form = (*it)(owner);
    if (form)
        m_open.insert(name, form);
    return form;
}

QWidget *Targets::open(const QString &name, QWidget *owner, ShowAs how)
{
    // No form opens inside a running task's work.
    if (framework::RefuseDuringRun())
        return nullptr;
    QWidget *form = create(name, owner);
    if (!form)
        return nullptr;
    if (how == ShowAs::Modal) {
        QPointer<QWidget> guard(form);
        if (auto *dialog = qobject_cast<QDialog *>(form)) {
            dialog->exec();
        } else {
            // A plain widget shown modal: wait in a local loop until it is gone
            // or hidden.
            form->setAttribute(Qt::WA_DeleteOnClose, true);
            form->setWindowModality(Qt::ApplicationModal);
            ownedWindow(form, owner);
            form->show();
            framework::WaitUntil([&guard] { return !guard || !guard->isVisible(); }, form);
        }
        if (guard)
            guard->deleteLater();
        return nullptr;
    }
    form->setAttribute(Qt::WA_DeleteOnClose, true);
    ownedWindow(form, owner);
    form->show();
    return form;
}

QWidget *Targets::find(const QString &name) const
{
    const auto it = m_open.constFind(name);
    return it == m_open.constEnd() ? nullptr : it->data();
}

QVariant Targets::call(const QString &name, const QVariantList &args) const
{
    const auto it = m_routines.constFind(name);
    if (it == m_routines.constEnd() || !*it)
        return {};
    return (*it)(args);
}

}  // namespace framework
