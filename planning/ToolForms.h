#pragma once

// What the windows of the bulk tools do alike.

class QCloseEvent;
class QWidget;

namespace ToolForms {

// Unloading (also by the close box): the position is saved once and the
// main window enabled again, unless another form holds it.
void Unload(QWidget *form, bool &unloading, QCloseEvent *event);

}  // namespace ToolForms
