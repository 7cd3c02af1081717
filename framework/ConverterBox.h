#pragma once

// The main window's hidden rich-text box through which every RTF and plain
// text conversion runs. Until the main window hands over its own box, the
// program keeps one hidden box, made on first use (in the editor's default
// font) and deleted when the application ends.

namespace richtext {
class RichTextBox;
}

namespace framework {

richtext::RichTextBox &ConverterBox();
// The main window's box (not owned); nullptr goes back to the program's own.
void InstallConverterBox(richtext::RichTextBox *box);

}  // namespace framework
