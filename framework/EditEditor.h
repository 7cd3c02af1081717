#pragma once

// The rich-text editor's entry points: opening the editor on a caller's text,
// the hand-back of the edited text, the module's switches, the hyperlink
// markup every stored rich text uses, and the search and replace that the
// editor's search dialog runs on the editor's box.

#include <QPointer>
#include <QString>
#include <functional>

class QWidget;
class EditRTF;

namespace richtext {
class RichTextBox;
}
namespace ui {
class HiddenOptionButton;
}

namespace Edit {

// ---- Module state ----

// The text handed to the editor; after an accepted edit the edited RTF, trimmed.
QString &EditorText();
// The plain text of the accepted content, trimmed.
QString EditorResultText();
bool EditorAccepted();
// Whether the text was changed the last time the editor closed.
bool &EditorChanged();
// The installed screen fonts, each preceded by "|"; built by the first form
// that fills a font box.
QString &FontListCache();
// The WHERE text last handed to ShowEditor that was not blank.
QString StdTextWhere();

void SetUseRTFText(bool on);  // only switches on
bool GetUseRTFText();
void SetEditorFlag(bool on);  // only switches on
bool GetEditorFlag();
void SetNoSearchTab(bool flag);
bool GetNoSearchTab();

// ---- Opening and the hand-back ----

// Opens the editor on the text. Modal: returns the edited text, or the handed
// text when the user declined the changes. Modeless: returns "" at once and
// pulses callBack when the editor closes; the text is then in EditorText().
QString ShowEditor(QWidget *owner, const QString &text, int maxLength, bool readOnly, bool rtf, bool html,
                   bool modeless = false, ui::HiddenOptionButton *callBack = nullptr,
                   const QString &stdTextWhere = QString());
QString EditPlainText(const QString &text, int maxLength);

void SetEditorResult(const QString &editedRtf, const QString &plainText, bool accepted);
void SetEditorAccepted(bool accepted);
// Stores EditorChanged, pulses the modeless caller's option button (when it
// still exists) and forgets it.
void EditorCallBack(bool changed);

// The one editor form, loaded on first use; UnloadEditor closes it without
// handing anything back (callers that close while it is open).
EditRTF &EditorForm();
EditRTF *LoadedEditorForm();
void UnloadEditor();

// ---- Dialogs the editor opens ----

// The hyperlink dialog: leaves the target in the editor's Link box (empty when
// cancelled). The search dialog: find and replace on the editor's Text box.
// The condition dialog: returns the condition block to insert (blank: none).
using EditorDialog = std::function<void(EditRTF &editor)>;
using ConditionDialog = std::function<QString(EditRTF &editor)>;
void SetHyperlinkDialog(EditorDialog dialog);
void SetSearchDialog(EditorDialog dialog);
void SetConditionDialog(ConditionDialog dialog);
EditorDialog HyperlinkDialog();
EditorDialog SearchDialog();
ConditionDialog ConditionDialogHook();

// ---- Hyperlink markup ----

// "[HYPERLINK " + target + "," + n + "]" where n is the number of blanks in
// the linked plain text plus one; "" when the text holds nothing but blanks.
int HyperlinkWordCount(const QString &linkedText);
QString HyperlinkMarkup(const QString &target, const QString &linkedText);

// One marker found in a text by the reading rule: the target runs from behind
// "[HYPERLINK " to the last comma before the first "]", the count follows that
// comma, and the linked text runs from behind "]" up to the count-th blank.
struct HyperlinkRef {
    int markerStart = -1;  // 0-based position of "["; -1 when none was found
    int markerEnd = -1;    // position behind "]"
    int linkedEnd = -1;    // position behind the linked text
    QString target;
    int count = 0;
    bool valid = false;  // a target without "," and a count above 0
};
HyperlinkRef FindHyperlink(const QString &text, int from = 0);
// The text with every marker removed and the linked words kept.
QString RemoveHyperlinkMarkers(const QString &text);

// ---- Search and replace in a rich-text box ----

struct SearchOptions {
    QString find;
    QString replacement;
    bool matchCase = false;
    bool wholeWord = false;  // only between two blanks
};

// The search position (1-based in the box's plain text, 0 before the first
// search) lives in the caller, one per open search dialog.
class TextSearch {
public:
    explicit TextSearch(richtext::RichTextBox *box);
    // Selects the next match from the search position (from the start when
    // nothing follows); without one the cursor goes to the start of the text.
    bool findNext(const SearchOptions &options);
    // Replaces the selection when it is the searched text (else finds first),
    // then finds the next match.
    bool replace(const SearchOptions &options);
    // Replaces every match once; returns how many were replaced.
    int replaceAll(const SearchOptions &options);
    int position() const { return m_position; }
    void reset() { m_position = 0; }

private:
    QString needle(const SearchOptions &options) const;
    QPointer<richtext::RichTextBox> m_box;
    int m_position = 0;
};

}  // namespace Edit
