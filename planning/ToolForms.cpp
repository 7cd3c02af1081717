/*
 * Shared close handling for tool windows, steered by a flag the caller keeps, so that a repeated
 * close event is accepted without further effect.
 */
#include "planning/ToolForms.h"

#include <QCloseEvent>
#include <QWidget>

#include "framework/MainWindowService.h"
#include "util/ShellServices.h"
#include "util/VBToolsForms.h"

namespace ToolForms {

void Unload(QWidget *form, bool &unloading, QCloseEvent *event)
{
    if (!unloading) {
        unloading = true;
        VBTools::SaveFormPosition(form);
        // A form opened meanwhile may hold the main window.
        const framework::MainWindowService *main = framework::MainWindowService::instance();
        // Without a main window service no other holder can be asked about, so the window is
        // enabled.
        if (!main || !main->heldByOtherThan(form))
            util::ShellServices::instance().setMainWindowEnabled(true);
    }
    event->accept();
}

}  // namespace ToolForms
