#pragma once

// A window with unsaved work of its own, as an editing form has it: asked
// before it closes, Yes counts a save, No discards, Cancel keeps it open.

#include <QCloseEvent>
#include <QWidget>

#include "framework/UnsavedWork.h"

namespace testsupport {

class FormWithWork : public QWidget, public framework::UnsavedWork {
public:
    bool ConfirmClose() override
    {
        return framework::AskSaveBeforeClose(this, [this] {
            ++saves;
            return true;
        });
    }
    int saves = 0;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        if (MayClose())
            event->accept();
        else
            event->ignore();
    }
};

}  // namespace testsupport
