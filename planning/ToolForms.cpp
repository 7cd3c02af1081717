#include "planning/ToolForms.h"

#include <QCloseEvent>
#include <QWidget>

#include "util/ShellServices.h"
#include "util/VBToolsForms.h"

namespace ToolForms {

void Unload(QWidget *form, bool &unloading, QCloseEvent *event)
{
    if (!unloading) {
        unloading = true;
        VBTools::SaveFormPosition(form);
        util::ShellServices::instance().setMainWindowEnabled(true);
    }
    event->accept();
}

}  // namespace ToolForms
