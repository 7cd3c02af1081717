#pragma once

// What the windows of the bulk tools do alike.

class QCloseEvent;
class QWidget;

namespace ToolForms {

// Unloading (also by the close box): the position is saved once and the
// main window enabled again, unless another form holds it.
void Unload(QWidget *form, bool &unloading, QCloseEvent *event);

// The tool made for `owner`, or nullptr when it could not read its lists
// (readRefused(), told already): a tool is never shown with lists it did not read.
template <class Form>
Form *OpenUnlessRefused(QWidget *owner)
{
    auto *form = new Form(owner);
    if (!form->readRefused())
        return form;
    delete form;
    return nullptr;
}

}  // namespace ToolForms
