/*
 * Runs the single editor form for its callers and holds the state shared with it. ShowEditor puts
 * the text into that state and opens the form; a modal call then reads back what SetEditorResult
 * stored, while a modeless caller is told through EditorCallBack. Hyperlink markers are built and
 * read by one rule, which counts blanks to find the end of the linked words. TextSearch works
 * directly on a rich-text box and keeps its position between calls.
 */
#include "framework/EditEditor.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QMenu>
#include <QToolBar>

#include "framework/EditConversions.h"
#include "framework/EditRTF.h"
#include "framework/HandlerWait.h"
#include "platform/richtext/RichTextBox.h"
#include "platform/ui/HiddenControls.h"
#include "platform/vb/Strings.h"

namespace Edit {

namespace {

// One instance serves the whole program, so a second edit overwrites the texts of the first. The
// form and the option button are held by QPointer because either may be deleted while the state
// still refers to it.
struct ModuleState {
    QString editorText;
    QString resultText;
    bool accepted = false;
    bool changed = false;
    QString fontListCache;
    QString stdTextWhere;
    bool useRtfText = false;
    bool editorFlag = false;
    bool noSearchTab = false;
    QPointer<ui::HiddenOptionButton> callBack;
    QPointer<EditRTF> form;
    EditorDialog hyperlinkDialog;
    EditorDialog searchDialog;
    ConditionDialog conditionDialog;
};

ModuleState &state()
{
    // Built on the first call, so it is ready however early a setter runs during start-up.
    static ModuleState s;
    return s;
}

}  // namespace

QString &EditorText() { return state().editorText; }
QString EditorResultText() { return state().resultText; }
bool EditorAccepted() { return state().accepted; }
bool &EditorChanged() { return state().changed; }
QString &FontListCache() { return state().fontListCache; }
QString StdTextWhere() { return state().stdTextWhere; }

void SetUseRTFText(bool on)
{
    if (on)
        state().useRtfText = true;
}
bool GetUseRTFText() { return state().useRtfText; }
void SetEditorFlag(bool on)
{
    if (on)
        state().editorFlag = true;
}
bool GetEditorFlag() { return state().editorFlag; }
void SetNoSearchTab(bool flag) { state().noSearchTab = flag; }
bool GetNoSearchTab() { return state().noSearchTab; }

void SetEditorResult(const QString &editedRtf, const QString &plainText, bool accepted)
{
    state().accepted = accepted;
    state().editorText = editedRtf;
    state().resultText = plainText;
}

void SetEditorAccepted(bool accepted) { state().accepted = accepted; }

void EditorCallBack(bool changed)
{
    state().changed = changed;
    const QPointer<ui::HiddenOptionButton> callBack = state().callBack;
    // Forgotten before the pulse: a handler that opens the editor modeless again stores a new
    // button, which clearing afterwards would wipe out.
    state().callBack.clear();
    if (callBack)
        callBack->pulse();
}

EditRTF &EditorForm()
{
    // Also true after the form was deleted elsewhere, so a new one is made then.
    if (!state().form)
        state().form = new EditRTF();
    return *state().form;
}

EditRTF *LoadedEditorForm() { return state().form.data(); }

void UnloadEditor()
{
    if (EditRTF *form = state().form.data()) {
        // Cleared before hiding and deleting, so that code run by either step finds no loaded
        // form.
        state().form.clear();
        form->hide();
        delete form;
    }
}

QString ShowEditor(QWidget *owner, const QString &text, int maxLength, bool readOnly, bool rtf, bool html,
                   bool modeless, ui::HiddenOptionButton *callBack, const QString &stdTextWhere)
{
    const QPointer<QWidget> ownerRef(owner);
    const QPointer<ui::HiddenOptionButton> callBackRef(callBack);
    // The form can be deleted while events run or the dialog is open, so it is tested again after
    // both.
    QPointer<EditRTF> form(&EditorForm());
    form->rtf->setValue(rtf ? 1 : 0);
    form->NoSuchtab->setValue(state().noSearchTab ? 1 : 0);
    form->html->setValue(html ? 1 : 0);
    if (QAction *link = form->button(QStringLiteral("link")))
        link->setVisible(html);
    // A blank text keeps the one from an earlier call.
    if (!vb::Trim(stdTextWhere).isEmpty())
        state().stdTextWhere = stdTextWhere;
    state().editorText = text;
    form->ReadOnlyChk->setValue(readOnly ? 1 : 0);
    form->Formshowmode->setValue(2);
    form->Text->setMaxLength(maxLength);
    if (!rtf) {
        // Cut first, then trimmed: "ab cd" with a maximum of 3 becomes "ab". A maximum of 0 or
        // less gives "". An RTF text is not cut here.
        state().editorText = vb::Trim(text.left(qMax(0, maxLength)));
        for (int n = 8; n <= 29; ++n)
            if (QAction *action = form->buttonAt(n))
                action->setVisible(false);
        form->ZoomTop->menuAction()->setVisible(false);
        form->FontCMB->setVisible(false);
        form->SizeCMB->setVisible(false);
    }
    // Kept apart because the hand-back overwrites the shared text; a declined edit returns this
    // copy, which for plain text is already cut and trimmed.
    const QString handed = state().editorText;
    state().accepted = true;
    framework::RunEvents();
    if (!form)
        return handed;

    // EditPlainText passes the form itself as owner, and a widget cannot be its own parent. The
    // window flags are passed along because setParent without them would turn the form into an
    // embedded child.
    if (ownerRef && ownerRef != form && form->parentWidget() != ownerRef)
        form->setParent(ownerRef, form->windowFlags());
    // The call ends here with the form still open; the shared texts stay in place for the caller
    // to read after the pulse.
    if (modeless) {
        state().callBack = callBackRef;
        form->setModeless(true);
        form->setModal(false);
        form->show();
        return {};
    }

    form->setModeless(false);
    form->exec();
    // The owner may have closed the form without a hand-back meanwhile.
    const bool handedBack = form && form->unloaded();
    // Deletes the form, so unloaded() had to be read before.
    UnloadEditor();
    if (!handedBack || !state().accepted)
        return handed;
    QString result;
    // No plain text means an empty result, even when the edited RTF still holds formatting.
    if (!state().resultText.isEmpty())
        result = !rtf ? state().resultText
                      : (state().useRtfText ? CleanRTFBullets(state().editorText) : NormalizeFs23(state().editorText));
    // Cleared only after an accepted edit, once the result has been copied.
    state().editorText.clear();
    state().resultText.clear();
    state().stdTextWhere.clear();
    return result;
}

QString EditPlainText(const QString &text, int maxLength)
{
    return ShowEditor(&EditorForm(), text, maxLength, false, false, false);
}

void SetHyperlinkDialog(EditorDialog dialog) { state().hyperlinkDialog = std::move(dialog); }
void SetSearchDialog(EditorDialog dialog) { state().searchDialog = std::move(dialog); }
void SetConditionDialog(ConditionDialog dialog) { state().conditionDialog = std::move(dialog); }
EditorDialog HyperlinkDialog() { return state().hyperlinkDialog; }
EditorDialog SearchDialog() { return state().searchDialog; }
ConditionDialog ConditionDialogHook() { return state().conditionDialog; }

// ---- Hyperlink markup ----

int HyperlinkWordCount(const QString &linkedText)
{
    // Blanks are counted, not words: "a  b" with two blanks gives 3. FindHyperlink counts the same
    // way, so both must change together.
    if (vb::Trim(linkedText).isEmpty())
        return 0;
    return int(linkedText.count(QLatin1Char(' '))) + 1;
}

QString HyperlinkMarkup(const QString &target, const QString &linkedText)
{
    const int n = HyperlinkWordCount(linkedText);
    if (n < 1)
        return {};
    return QStringLiteral("[HYPERLINK ") + target + QLatin1Char(',') + QString::number(n) + QLatin1Char(']');
}

// In "[HYPERLINK a,2]one two three" the marker runs from 0 to 15, the target is "a" and the count
// 2. The second blank behind the marker is at 22, so the linked text is "one two".
HyperlinkRef FindHyperlink(const QString &text, int from)
{
    static const QString marker = QStringLiteral("[HYPERLINK ");
    HyperlinkRef ref;
    const int start = text.indexOf(marker, qMax(0, from));
    if (start < 0)
        return ref;
    const int close = text.indexOf(QLatin1Char(']'), start + int(marker.size()));
    // A marker without "]" is reported as not found, with markerStart still -1.
    if (close < 0)
        return ref;
    ref.markerStart = start;
    ref.markerEnd = close + 1;
    const QString inner = text.mid(start + marker.size(), close - start - marker.size());
    // With "a,b,1" the target is "a,b" and the count 1, but the comma in the target makes the
    // marker invalid.
    const int comma = inner.lastIndexOf(QLatin1Char(','));
    bool ok = false;
    if (comma >= 0) {
        ref.target = inner.left(comma);
        ref.count = inner.mid(comma + 1).toInt(&ok);
    }
    ref.valid = ok && ref.count > 0 && !ref.target.contains(QLatin1Char(','));
    // The linked text ends at the count-th blank behind the marker.
    int end = ref.markerEnd;
    // A missing or unreadable count is treated as 1. With too few blanks the linked text runs to
    // the end.
    for (int blanks = 0; end < text.size(); ++end)
        if (text.at(end) == QLatin1Char(' ') && ++blanks >= qMax(1, ref.count))
            break;
    ref.linkedEnd = end;
    return ref;
}

QString RemoveHyperlinkMarkers(const QString &text)
{
    QString result = text;
    // Searching on from the same position finds a marker that directly followed the removed one.
    // Invalid markers are removed too, as valid is not tested.
    for (HyperlinkRef ref = FindHyperlink(result); ref.markerStart >= 0;
         ref = FindHyperlink(result, ref.markerStart))
        result.remove(ref.markerStart, ref.markerEnd - ref.markerStart);
    return result;
}

// ---- Search and replace ----

TextSearch::TextSearch(richtext::RichTextBox *box) : m_box(box) {}

// Without matchCase the text is upper-cased, so callers must compare it with upper-cased box text.
QString TextSearch::needle(const SearchOptions &options) const
{
    QString find = options.matchCase ? options.find : vb::UCase(options.find);
    return options.wholeWord ? QLatin1Char(' ') + find + QLatin1Char(' ') : find;
}

bool TextSearch::findNext(const SearchOptions &options)
{
    if (!m_box)
        return false;
    const QString text = options.matchCase ? m_box->text() : vb::UCase(m_box->text());
    const QString find = needle(options);
    // The first search starts near the cursor; at least 1, because InStr counts from 1.
    if (m_position == 0)
        m_position = qMax(1, m_box->selStart());
    // An empty search text counts as not found, also for whole words, where the needle would be
    // two blanks.
    int found = options.find.isEmpty() ? 0 : vb::InStr(m_position, text, find);
    // Nothing follows, so the search wraps to the start once.
    if (found == 0 && m_position > 1) {
        m_position = 1;
        found = options.find.isEmpty() ? 0 : vb::InStr(m_position, text, find);
    }
    if (found == 0) {
        m_box->setSelStart(0);
        return false;
    }
    m_box->setSelStart(found - 1);
    m_box->setSelLength(int(find.size()));
    // One character on, not behind the match, so overlapping matches are found: "aa" in "aaa" at 1
    // and then at 2.
    m_position = found + 1;
    return true;
}

bool TextSearch::replace(const SearchOptions &options)
{
    if (!m_box)
        return false;
    const QString find = needle(options);
    const QString selected = options.matchCase ? m_box->selText() : vb::UCase(m_box->selText());
    // When the selection is not the searched text, the match found here is replaced in the same
    // call.
    if (selected != find || find.isEmpty())
        findNext(options);
    if (m_box->selLength() <= 0)
        return false;
    // The blanks around a whole word belong to the match, so they are put back.
    m_box->setSelText(options.wholeWord ? QLatin1Char(' ') + options.replacement + QLatin1Char(' ')
                                        : options.replacement);
    // Go on behind the insertion, so a replacement that holds the searched
    // text is not found again.
    m_position = m_box->selStart() + 1;
    // Its outcome is ignored: true means that something was replaced, not that another match
    // follows.
    findNext(options);
    return true;
}

int TextSearch::replaceAll(const SearchOptions &options)
{
    if (!m_box || options.find.isEmpty())
        return 0;
    const QString find = needle(options);
    const QString replacement =
        options.wholeWord ? QLatin1Char(' ') + options.replacement + QLatin1Char(' ') : options.replacement;
    // One pass from the start, each search behind the last insertion: every
    // match is replaced once, and the pass ends even when the replacement
    // holds the searched text.
    int count = 0;
    int from = 0;
    // Matches do not overlap, so there can be no more of them than characters; the guard ends the
    // loop even if the cursor fails to advance.
    for (int guard = int(m_box->text().size()) + 1; guard > 0; --guard) {
        // Read again each round, since every insertion may shift what follows.
        const QString text = options.matchCase ? m_box->text() : vb::UCase(m_box->text());
        // indexOf counts from 0, as the selection does, so no conversion is needed here.
        const int at = text.indexOf(find, from);
        if (at < 0)
            break;
        m_box->setSelStart(at);
        m_box->setSelLength(int(find.size()));
        m_box->setSelText(replacement);
        ++count;
        from = m_box->selStart();
    }
    // The old position no longer fits the changed text; the next findNext starts from the cursor.
    m_position = 0;
    return count;
}

}  // namespace Edit
