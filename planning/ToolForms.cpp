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
        if (QWidget *main = util::ShellServices::instance().mainWindow())
            main->setEnabled(true);
    }
    event->accept();
}

}  // namespace ToolForms
