#pragma once

// What the rich-text editor and the plan editor's "Warum" box share of a
// formatting toolbar: its pictures, the pressed and mixed states of its
// buttons, the font and size boxes, and the formatting of the selection.

#include <QString>
#include <functional>

class QAction;
class QComboBox;
class QIcon;

namespace richtext {
class RichTextBox;
}
namespace ui {
class CommonDialog;
}
namespace vb {
class Variant;
}

namespace Edit {

// A toolbar button by its key; nullptr when the toolbar has none.
using ToolbarButton = std::function<QAction *(const QString &key)>;

// A toolbar picture at both of its sizes.
QIcon ToolbarIcon(const char *image);

// Whether the button shows mixed (the selection mixes its format).
bool IsMixed(const QAction *action);
void SetMixed(QAction *action, bool mixed);
// Shows a button pressed or not, without running its action.
void ShowPressed(QAction *action, bool pressed);
// A format read from the selection: set, and not mixed.
bool IsOn(const vb::Variant &value);

// Fills a font box with the screen fonts, gathered once per run.
void FillFontBox(QComboBox *box);
// Greys a font or size box while the selection mixes fonts or sizes.
void SetBoxGrey(QComboBox *box, bool grey);

// The size box's entries.
const QStringList &FontSizes();

// Shows the selection's format on the toolbar: the attribute, offset and
// alignment buttons, and the font and size boxes (greyed, with an empty Tag,
// when the selection mixes them).
void ShowSelectionFormat(richtext::RichTextBox &text, const ToolbarButton &button, QComboBox *fontBox,
                         QComboBox *sizeBox);
// Aligns the selection (0 left, 1 right, 2 centred) and shows it on the buttons.
void AlignSelection(richtext::RichTextBox &text, const ToolbarButton &button, int alignment);
// Moves the selection's indent by one step, never below 0 nor past the box.
void IndentSelection(richtext::RichTextBox &text, bool in, int step);
// The colour dialog, preset with the selection's colour; the chosen colour
// goes to the selection. False when the box went away while the dialog ran.
bool ColorSelection(richtext::RichTextBox &text, ui::CommonDialog &dialog);

}  // namespace Edit
