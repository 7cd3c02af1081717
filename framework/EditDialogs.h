#pragma once

// Connects the editor's toolbar and menu to the hyperlink dialog (link and
// search mode) and the condition dialog. Start-up calls it once.

namespace Edit {

void InstallEditorDialogs();

}  // namespace Edit
