// PlanungAW: the text edited in place, its formatting toolbar, the font and
// size boxes, the clipboard and the keys of the text box.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QToolBar>
#include <QTreeWidget>
#include <cmath>

#include "framework/EditEditor.h"
#include "framework/EditKeys.h"
#include "framework/EditRTF.h"
#include "framework/EditToolbar.h"
#include "framework/HandlerWait.h"
#include "planning/PlanungAW.h"
#include "platform/grid/KeyCodes.h"
#include "platform/richtext/RichTextBox.h"
#include "platform/ui/HiddenControls.h"
#include "platform/vb/Strings.h"
#include "util/Global.h"
#include "util/LanguageBas.h"
#include "util/ProjektDefaultsCLS.h"
#include "util/VBToolsForms.h"
#include "util/VBToolsText.h"

namespace {

// Number of the message linkClick shows when the selection holds no words to link.
constexpr int MsgNoLinkText = 2594;

// One entry of the toolbar. The key becomes the action's object name and its key in m_buttons, and
// tbButtonClick compares it exactly, so "Cut" and "paste" must keep their differing case. An empty
// key stands for a separator.
struct TextButton {
    const char *key;
    // A checkable button carries its new state into tbButtonClick; the others run a plain command.
    bool check;
    const char *caption;
    const char *tip;
    const char *image;  // picture in the editor's pictures
};

// The order here is the order on screen, behind the font and size boxes.
const TextButton kTextButtons[] = {
    {"exit", false, "Schließen", "", "exit"},
    {"", false, "", "", ""},
    {"Cut", false, "Ausschneiden", "Ausschneiden", "cut"},
    {"Copy", false, "Kopieren", "Kopieren", "copy"},
    {"paste", false, "Einfügen", "Einfügen", "paste"},
    {"del", false, "Löschen", "Löschen", "delete"},
    {"", false, "", "", ""},
    {"bold", true, "Fett", "Text fett", "bold"},
    {"italic", true, "Kursiv", "Text kursiv", "italic"},
    {"under", true, "Unterstrichen", "Text unterstreichen", "underline"},
    {"strike", true, "Durchgestrichen", "Text durchstreichen", "cross"},
    {"UCase", true, "Großschrift", "Alles in Grossschrift", "dummy"},
    {"", false, "", "", ""},
    {"left", true, "Linksbündig", "", "left"},
    {"centr", true, "Zentriert", "", "center"},
    {"right", true, "Rechtsbündig", "", "right"},
    {"", false, "", "", ""},
    {"hoch", true, "Hochgestellt", "", "high"},
    {"tief", true, "Tiefgestellt", "", "down"},
    {"color", false, "Textfarbe", "", "color"},
    {"", false, "", "", ""},
    {"einz", false, "Einzug vergrößern", "", "engage_left"},
    {"aus", false, "Einzug verkleinern", "", "engage_right"},
    {"aufz", true, "Aufzählung", "", "enumeration"},
    {"", false, "", "", ""},
    {"link", false, "Link", "Link einfügen", "earth"},
};

}  // namespace

// Needs tb to exist already. Until the loop has filled m_buttons, RTFWARUMSelChange returns at
// once, so an early selection change does not look up missing buttons.
void PlanungAW::buildTextToolbar()
{
    FontCMB = new QComboBox(tb);
    FontCMB->setObjectName(QStringLiteral("FontCMB"));
    FontCMB->setMinimumContentsLength(10);
    SizeCMB = new QComboBox(tb);
    SizeCMB->setObjectName(QStringLiteral("SizeCMB"));
    SizeCMB->setEditable(true);
    // A size typed by hand can be applied without being added to the list.
    SizeCMB->setInsertPolicy(QComboBox::NoInsert);
    SizeCMB->addItems(Edit::FontSizes());
    SizeCMB->setMinimumContentsLength(3);
    tb->addWidget(FontCMB);
    tb->addWidget(SizeCMB);
    for (const TextButton &def : kTextButtons) {
        // Separators do not get into m_buttons, so button() with an empty key gives null.
        if (!*def.key) {
            tb->addSeparator();
            continue;
        }
        const QString key = QString::fromLatin1(def.key);
        const QString caption = QString::fromUtf8(def.caption);
        const QString tip = QString::fromUtf8(def.tip);
        QAction *action = tb->addAction(Edit::ToolbarIcon(def.image), caption);
        action->setObjectName(key);
        action->setToolTip(tip.isEmpty() ? caption : tip);
        action->setCheckable(def.check);
        // The key is captured by value because the loop variable is gone when the click comes. The
        // signal is triggered and not toggled: setting the checked state from code does not emit
        // it, so showing a format does not run the command.
        connect(action, &QAction::triggered, this, [this, key] { tbButtonClick(key); });
        m_buttons.insert(key, action);
    }
    // Hidden but still in m_buttons, so button() goes on finding it.
    button(QStringLiteral("UCase"))->setVisible(false);
}

// ---- Toolbar ----

void PlanungAW::tbButtonClick(const QString &key)
{
    QAction *action = button(key);
    if (!action)
        return;
    // While this is set, RTFWARUMSelChange ignores selection changes. Without it a command that
    // moves the selection, as offsetClick does, could refresh the buttons halfway through.
    m_toolbarBusy = true;
    Edit::SetMixed(action, false);
    // Qt has already switched a checkable action when triggered arrives, so this is the state
    // wanted now: a click on an unpressed "bold" gives true and the text becomes bold. Buttons
    // that cannot be checked give false.
    const bool pressed = action->isChecked();
    if (key == QLatin1String("exit")) {
        // This branch leaves early, so it has to reset the flag itself, and does so before close()
        // can start other handlers.
        m_toolbarBusy = false;
        close();
        return;
    }
    if (key == QLatin1String("Cut"))
        Cut();
    else if (key == QLatin1String("Copy"))
        Copy();
    else if (key == QLatin1String("paste"))
        Paste();
    else if (key == QLatin1String("del"))
        RTFWARUM->setSelText(QString());
    else if (key == QLatin1String("bold"))
        RTFWARUM->setSelBold(pressed);
    else if (key == QLatin1String("italic"))
        RTFWARUM->setSelItalic(pressed);
    else if (key == QLatin1String("under"))
        RTFWARUM->setSelUnderline(pressed);
    else if (key == QLatin1String("strike"))
        RTFWARUM->setSelStrikeThru(pressed);
    else if (key == QLatin1String("aufz")) {
        RTFWARUM->setSelBullet(pressed);
        // The hanging indent goes with the bullet; setting it back to 0 keeps a former list entry
        // from staying indented.
        RTFWARUM->setSelHangingIndent(pressed ? 300 : 0);
    } else if (key == QLatin1String("left"))
        alignClick(0);
    else if (key == QLatin1String("centr"))
        alignClick(2);
    else if (key == QLatin1String("right"))
        alignClick(1);
    else if (key == QLatin1String("hoch") || key == QLatin1String("tief"))
        offsetClick(key == QLatin1String("hoch"), pressed);
    else if (key == QLatin1String("color"))
        colorClick();
    else if (key == QLatin1String("einz"))
        indentClick(true);
    else if (key == QLatin1String("aus"))
        indentClick(false);
    else if (key == QLatin1String("link"))
        linkClick();
    m_toolbarBusy = false;
}

// The codes do not follow the toolbar order: 0 is left, 1 right and 2 centred.
void PlanungAW::alignClick(int alignment)
{
    Edit::AlignSelection(*RTFWARUM, [this](const QString &key) { return button(key); }, alignment);
    tb->update();
}

// Raises or lowers the selection and shrinks it by a fifth, or takes both back. With size 12,
// m_savedSize becomes 12 and the text gets floor(12 - 2.4) = 9; releasing the button sets the
// offset to 0 and the size to 12 again.
void PlanungAW::offsetClick(bool raise, bool pressed)
{
    QAction *self = button(raise ? QStringLiteral("hoch") : QStringLiteral("tief"));
    QAction *other = button(raise ? QStringLiteral("tief") : QStringLiteral("hoch"));
    if (!pressed) {
        RTFWARUM->setSelCharOffset(0);
        // m_savedSize is 0 until text has been raised or lowered once; the size is then left as it
        // is.
        if (m_savedSize > 0)
            RTFWARUM->setSelFontSize(std::floor(m_savedSize));
        return;
    }
    RTFWARUM->setSelCharOffset(raise ? 80 : -50);
    vb::Variant size = RTFWARUM->selFontSize();
    if (size.isNull()) {
        // Mixed sizes: the size of the character in front of the selection;
        // at the very start of the text that of the first character.
        const int start = RTFWARUM->selStart();
        const int length = RTFWARUM->selLength();
        // The size can be read only from a selection, so the selection is moved for a moment. With
        // a start of 5 it covers the one character at 4.
        RTFWARUM->setSelStart(start > 0 ? start - 1 : 0);
        RTFWARUM->setSelLength(1);
        size = RTFWARUM->selFontSize();
        // The user's selection must be back before the new size is set below, or that size would
        // go to the single character just read.
        RTFWARUM->setSelStart(start);
        RTFWARUM->setSelLength(length);
        if (size.isNull())
            size = vb::Variant(RTFWARUM->fontSize());
        size = vb::Variant(std::floor(size.toDouble()));
        if (!raise)
            Edit::ShowPressed(self, false);
    }
    m_savedSize = size.toDouble();
    // Rounded down to a whole size: 10 gives 8, and 11 gives floor(8.8) = 8.
    RTFWARUM->setSelFontSize(std::floor(m_savedSize - m_savedSize / 5));
    // Text cannot be raised and lowered at once, so pressing one button releases the other.
    Edit::ShowPressed(other, false);
}

// Both directions use the same step, so one click on each is meant to cancel out.
void PlanungAW::indentClick(bool in) { Edit::IndentSelection(*RTFWARUM, in, m_indentStep); }

void PlanungAW::colorClick()
{
    CmD1.Owner = this;
    Edit::ColorSelection(*RTFWARUM, CmD1);
}

// Puts a marker with the target and the number of selected words into the text. With "Hände
// waschen" selected and the target T, the text gets "[HYPERLINK T,2]".
void PlanungAW::linkClick()
{
    Link->clear();
    const QString selected = RTFWARUM->selText();
    const int parts = VBTools::SplitToTokens(selected, QStringLiteral(" "));
    if (parts < 1) {
        LanguageBas::ShowMsg(MsgNoLinkText);
        return;
    }
    // The hyperlink dialog leaves its target in the rich-text editor's Link box.
    EditRTF &editor = Edit::EditorForm();
    // An old target must go first: an empty box after the dialog is the sign that no link was
    // chosen.
    editor.Link->clear();
    // The form can be destroyed while the dialog is open; the guarded pointer then turns null and
    // no member is touched afterwards.
    const QPointer<PlanungAW> self(this);
    if (Edit::EditorDialog dialog = Edit::HyperlinkDialog())
        dialog(editor);
    if (!self)
        return;
    // The editor form is asked for again instead of using the reference from above, as it may have
    // been unloaded in the meantime.
    const QString target = Edit::LoadedEditorForm() ? Edit::LoadedEditorForm()->Link->text() : QString();
    if (target.isEmpty())
        return;
    Link->setText(target);
    // With the selection collapsed the marker is inserted; otherwise it would replace the words it
    // belongs to.
    RTFWARUM->setSelLength(0);
    RTFWARUM->setSelText(QStringLiteral("[HYPERLINK ") + target + QLatin1Char(',') + QString::number(parts) +
                         QLatin1Char(']'));
}

// ---- Selection ----

void PlanungAW::RTFWARUMSelChange()
{
    // Skips changes made by a toolbar command, changes caused by this handler itself, and those
    // that come before the toolbar is built.
    if (m_toolbarBusy || m_selGuard || m_buttons.isEmpty())
        return;
    // Filling the boxes and running events in CheckCutCopyPaste can lead back into this handler.
    m_selGuard = true;
    Edit::ShowSelectionFormat(*RTFWARUM, [this](const QString &key) { return button(key); }, FontCMB, SizeCMB);
    CheckCutCopyPaste();
    m_selGuard = false;
}

void PlanungAW::FontCMBClick()
{
    Edit::SetBoxGrey(FontCMB, false);
    const QString name = FontCMB->currentText();
    const QString tag = FontCMB->property("Tag").toString();
    // The Tag property holds the name last handled, so choosing the same font again leaves the
    // text alone.
    if (name != tag) {
        // A null font name means the selection mixes fonts; the chosen name is then applied only
        // if the tag is empty.
        if (!RTFWARUM->selFontName().isNull() || tag.isEmpty())
            RTFWARUM->setSelFontName(name);
        FontCMB->setProperty("Tag", name);
    }
    // The box took the focus when it was used; typing should go on in the text.
    VBTools::SafeSetFocus(RTFWARUM);
}

void PlanungAW::SizeCMBClick()
{
    const QString size = SizeCMB->currentText();
    const QString tag = SizeCMB->property("Tag").toString();
    if (size != tag) {
        // Same rule as for the font: with mixed sizes the value is applied only while the tag is
        // empty. Val reads the leading number of what was typed.
        if (!RTFWARUM->selFontSize().isNull() || tag.isEmpty())
            RTFWARUM->setSelFontSize(vb::Val(size));
        SizeCMB->setProperty("Tag", size);
    }
    VBTools::SafeSetFocus(RTFWARUM);
}

// ---- Clipboard ----

void PlanungAW::Copy()
{
    RTFWARUM->setRtfClipboard(true);
    RTFWARUM->copy();
}

void PlanungAW::Cut()
{
    // The copy has to come first, since the next line deletes the selection.
    Copy();
    RTFWARUM->setSelText(QString());
}

void PlanungAW::Paste()
{
    // Formatted content is preferred when the clipboard offers both forms, so formatting survives.
    // Plain text replaces the selection, and with neither form nothing happens.
    if (richtext::RichTextBox::clipboardHasRtf()) {
        RTFWARUM->setRtfClipboard(true);
        RTFWARUM->paste();
    } else if (richtext::RichTextBox::clipboardHasText()) {
        RTFWARUM->setSelText(QGuiApplication::clipboard()->text());
    }
}

void PlanungAW::CheckCutCopyPaste()
{
    // RunEvents below can deliver another selection change that ends up here again; the nested
    // call is dropped.
    if (m_checking)
        return;
    m_checking = true;
    framework::RunEvents();
    // Cut, copy and delete need selected text, while paste depends on the clipboard alone.
    const bool selected = RTFWARUM->selLength() > 0;
    for (const char *key : {"Cut", "Copy", "del"})
        button(QString::fromLatin1(key))->setEnabled(selected);
    button(QStringLiteral("paste"))
        ->setEnabled(richtext::RichTextBox::clipboardHasText() || richtext::RichTextBox::clipboardHasRtf());
    framework::RunEvents();
    m_checking = false;
}

// ---- Keys and mouse ----

bool PlanungAW::eventFilter(QObject *watched, QEvent *event)
{
    // Events can arrive while the controls are still being built and these pointers are null.
    if (!RTFWARUM || !Tree)
        return QWidget::eventFilter(watched, event);
    if (watched == RTFWARUM && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Translates the two Qt keys into the editor's own codes; 0 marks a key this filter leaves
        // to the text box.
        const int code = key->key() == Qt::Key_F3 ? Edit::KeyF3 : key->key() == Qt::Key_F4 ? Edit::KeyF4 : 0;
        if (code != 0) {
            Edit::EditorForm().rtf->setValue(1);
            // A key that was handled is swallowed here, otherwise it goes on to the box.
            if (Edit::RTFKeyDown(RTFWARUM, code, grid::shiftState(key->modifiers())))
                return true;
        }
    }
    // Just notes whether the left button is held. The event is passed on, so selecting with the
    // mouse keeps working.
    if (watched == RTFWARUM->viewport() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton)
            m_mouseDown = true;
        else if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton)
            m_mouseDown = false;
    }
    if (watched == Tree->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // The viewport is watched because itemAt expects its coordinates. A right click on an item
        // takes the normal way.
        if (mouse->button() == Qt::RightButton && !Tree->itemAt(mouse->position().toPoint())) {
            TreeRightClickOnEmpty();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
