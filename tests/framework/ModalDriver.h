#pragma once

// Drives a modal dialog from inside its own event loop: `steps` run once a
// visible dialog of the type is the active modal widget. A dialog that the
// steps leave open is rejected and the test fails, so no test waits on it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

template <typename Form>
void whenModal(std::function<void(Form &)> steps)
{
    auto *timer = new QTimer(qApp);
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    QObject::connect(timer, &QTimer::timeout, qApp, [timer, steps, elapsed] {
        QPointer<Form> form = qobject_cast<Form *>(QApplication::activeModalWidget());
        if (form && form->isVisible()) {
            timer->stop();
            timer->deleteLater();
            steps(*form);
            if (form && form->isVisible()) {
                ADD_FAILURE() << "the dialog was left open";
                form->reject();
            }
        } else if (elapsed->elapsed() > 5000) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "the dialog did not show";
        }
    });
    timer->start(5);
}
