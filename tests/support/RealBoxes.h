#pragma once

// The program's own message boxes, put up as the program shows them (the
// real service) and answered as a user does: a click on the scripted
// button, else on the box's escape button. Each box is recorded with the
// window it belongs to. While one lives, it stands in for the scripted
// service of the test main.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "tests/support/TestSupport.h"

namespace testsupport {

class RealBoxes {
public:
    struct Seen {
        QString text;
        QPointer<QWidget> owner;
    };

    RealBoxes()
    {
        ui::MessageService::install(nullptr);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { answer(); });
        m_timer.start(20);
    }
    ~RealBoxes() { ui::MessageService::install(&messages()); }

    void answerNext(QMessageBox::StandardButton button) { m_script << button; }
    const QList<Seen> &seen() const { return m_seen; }

private:
    void answer()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        m_seen.append({box->text(), box->parentWidget()});
        QAbstractButton *button = nullptr;
        if (!m_script.isEmpty()) {
            const QMessageBox::StandardButton wanted = m_script.takeFirst();
            button = box->button(wanted);
            if (!button)
                ADD_FAILURE() << "no button " << int(wanted) << " on the box " << box->text().toStdString();
        }
        if (!button)
            button = box->escapeButton() ? box->escapeButton() : box->buttons().constFirst();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    QTimer m_timer;
    QList<QMessageBox::StandardButton> m_script;
    QList<Seen> m_seen;
};

}  // namespace testsupport
