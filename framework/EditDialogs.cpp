/*
 * Stores three small functions as the editor's dialog hooks, so that the editor can open these
 * dialogs without including their headers itself.
 */
#include "framework/EditDialogs.h"

#include "framework/EditEditor.h"
#include "framework/FormelRegelAssistent.h"
#include "framework/HTMLlink.h"

namespace Edit {

void InstallEditorDialogs()
{
    SetHyperlinkDialog([](EditRTF &editor) { HTMLlink::ShowLink(editor); });
    SetSearchDialog([](EditRTF &editor) { HTMLlink::ShowSearch(editor); });
    SetConditionDialog([](EditRTF &editor) { return FormelRegelAssistent::Show(&editor); });
}

}  // namespace Edit
