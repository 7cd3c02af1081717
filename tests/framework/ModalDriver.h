#pragma once

// Drives a modal dialog from inside its own event loop: `steps` run once a
// visible dialog of the type is the active modal widget. A dialog that the
// steps leave open is rejected and the test fails, so no test waits on it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>
#include <memory>

// The general form: `find` gives the form while it is shown; `leftOpen` and
// `close` say whether the steps left it open and close it.
template <typename Form>
void whenShownBy(std::function<Form *()> find, std::function<bool(Form &)> leftOpen,
                 std::function<void(Form &)> close, std::function<void(Form &)> steps)
{
    auto *timer = new QTimer(qApp);
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    QObject::connect(timer, &QTimer::timeout, qApp, [timer, find, leftOpen, close, steps, elapsed] {
        Form *form = find();
        if (form && form->isVisible()) {
            timer->stop();
            timer->deleteLater();
            steps(*form);
            form = find();
            if (form && leftOpen(*form)) {
                ADD_FAILURE() << "the form was left open";
                close(*form);
            }
        } else if (elapsed->elapsed() > 5000) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "the form did not show";
        }
    });
    timer->start(5);
}

template <typename Form>
void whenModal(std::function<void(Form &)> steps)
{
    whenShownBy<Form>([] { return qobject_cast<Form *>(QApplication::activeModalWidget()); },
                      [](Form &form) { return form.isVisible(); }, [](Form &form) { form.reject(); },
                      std::move(steps));
}
