/*
 * Builds toolbar pictures, fills the font box and carries formatting between a rich-text selection
 * and the toolbar's buttons and boxes. Callers pass in a look-up from key to action, so a toolbar
 * may lack some buttons: the helpers that set a button's state accept nullptr. ShowSelectionFormat
 * reads the selection and paints the controls, while the align, indent and colour functions write
 * to the selection. A null value from the text box means the selection mixes that format, and each
 * function decides what null stands for. The mixed, grey and Tag states live as dynamic properties
 * on the Qt objects, the font list in a shared cache.
 */
#include "framework/EditToolbar.h"

#include <QAction>
#include <QComboBox>
#include <QIcon>
#include <QPointer>
#include <QSignalBlocker>

#include "framework/EditEditor.h"
#include "platform/richtext/RichTextBox.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/vb/Variant.h"
#include "util/VBToolsForms.h"

namespace Edit {

namespace {
constexpr qint32 GreyText = 0xC0C0C0;
}

QIcon ToolbarIcon(const char *image)
{
    QIcon icon;
    for (int size : {16, 32})
        icon.addFile(QStringLiteral(":/editor/%1-%2.png").arg(QLatin1String(image)).arg(size), QSize(size, size));
    return icon;
}

bool IsMixed(const QAction *action) { return action && action->property("mixed").toBool(); }

void SetMixed(QAction *action, bool mixed)
{
    if (action)
        action->setProperty("mixed", mixed);
}

// Also clears the mixed mark, since a button given a definite state no longer stands for a
// mixture.
void ShowPressed(QAction *action, bool pressed)
{
    if (!action)
        return;
    const QSignalBlocker block(action);
    action->setChecked(pressed);
    SetMixed(action, false);
}

bool IsOn(const vb::Variant &value) { return !value.isNull() && !value.isEmpty() && value.toBool(); }

void FillFontBox(QComboBox *box)
{
    box->clear();
    QString &cache = FontListCache();
    // Each family is stored with a leading bar, as in "|Arial|Courier", so mid(1) drops the first
    // bar before splitting. If no families were found the cache stays empty and the next call
    // gathers them again.
    if (cache.contains(QLatin1Char('|'))) {
        box->addItems(cache.mid(1).split(QLatin1Char('|')));
        return;
    }
    const QStringList families = ui::FontFamilies();
    box->addItems(families);
    cache.clear();
    for (const QString &family : families)
        cache += QLatin1Char('|') + family;
}

void SetBoxGrey(QComboBox *box, bool grey)
{
    // The colour value holds red in its lowest byte, then green, then blue, the reverse of QRgb.
    const QColor color = grey ? QColor(GreyText & 0xFF, (GreyText >> 8) & 0xFF, (GreyText >> 16) & 0xFF)
                              : QColor(Qt::black);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::ButtonText, color);
    box->setPalette(palette);
    box->setProperty("grey", grey);
}

const QStringList &FontSizes()
{
    static const QStringList sizes{"8",  "9",  "10", "11", "12", "14", "16", "18",
                                   "20", "22", "24", "26", "28", "36", "48", "72"};
    return sizes;
}

void ShowSelectionFormat(richtext::RichTextBox &text, const ToolbarButton &button, QComboBox *fontBox,
                         QComboBox *sizeBox)
{
    const auto showFlag = [&button](const char *key, const vb::Variant &value) {
        QAction *action = button(QString::fromLatin1(key));
        // A mixed format only sets the mark; the button keeps the checked state it had before.
        if (value.isNull())
            SetMixed(action, true);
        else
            ShowPressed(action, IsOn(value));
    };
    showFlag("aufz", text.selBullet());
    showFlag("bold", text.selBold());
    showFlag("italic", text.selItalic());
    showFlag("under", text.selUnderline());
    showFlag("strike", text.selStrikeThru());

    const vb::Variant offset = text.selCharOffset();
    const double off = offset.isNull() ? 0 : offset.toDouble();
    ShowPressed(button(QStringLiteral("hoch")), !offset.isNull() && off > 0);
    ShowPressed(button(QStringLiteral("tief")), !offset.isNull() && off < 0);

    const vb::Variant alignment = text.selAlignment();
    // -1 matches none of the three, so mixed alignment releases them all.
    const int align = alignment.isNull() ? -1 : alignment.toInt();
    ShowPressed(button(QStringLiteral("left")), align == 0);
    ShowPressed(button(QStringLiteral("right")), align == 1);
    ShowPressed(button(QStringLiteral("centr")), align == 2);

    const vb::Variant font = text.selFontName();
    SetBoxGrey(fontBox, font.isNull());
    if (font.isNull()) {
        fontBox->setProperty("Tag", QString());
    } else {
        // The text's own family, also where it is not installed here.
        ui::ShowFontFamily(fontBox, font.toString());
        fontBox->setProperty("Tag", font.toString());
    }
    const vb::Variant size = text.selFontSize();
    SetBoxGrey(sizeBox, size.isNull());
    if (size.isNull()) {
        sizeBox->setProperty("Tag", QString());
    } else {
        // The box shows whole points while Tag keeps the exact size: 10.5 shows as 11 with Tag
        // "10.5". A size outside the list, such as 13, goes in as typed text.
        const QString whole = QString::number(qRound(size.toDouble()));
        const int index = sizeBox->findText(whole);
        if (index >= 0)
            sizeBox->setCurrentIndex(index);
        else
            sizeBox->setEditText(whole);
        sizeBox->setProperty("Tag", QString::number(size.toDouble()));
    }
}

void AlignSelection(richtext::RichTextBox &text, const ToolbarButton &button, int alignment)
{
    text.setSelAlignment(alignment);
    ShowPressed(button(QStringLiteral("left")), alignment == 0);
    ShowPressed(button(QStringLiteral("right")), alignment == 1);
    ShowPressed(button(QStringLiteral("centr")), alignment == 2);
}

void IndentSelection(richtext::RichTextBox &text, bool in, int step)
{
    const vb::Variant value = text.selIndent();
    // A mixed indent counts as 0, so indenting puts the whole selection at one step.
    const int indent = value.isNull() ? 0 : value.toInt();
    if (in) {
        const int width = text.width() * 1440 / qMax(1, text.logicalDpiX());  // twips
        // Needs a non-zero step. With 800 pixels at 96 dpi the width is 12000 twips; a step of 750
        // gives a limit of 11250, so 10500 is the deepest indent reached.
        const int limit = (width / step) * step - step;
        if (indent + step < limit)
            text.setSelIndent(indent + step);
    } else {
        text.setSelIndent(qMax(0, indent - step));
    }
}

bool ColorSelection(richtext::RichTextBox &text, ui::CommonDialog &dialog)
{
    const vb::Variant color = text.selColor();
    // With mixed colours the dialog keeps the colour it already held.
    if (!color.isNull())
        dialog.Color = color.toLong();
    dialog.CancelError = true;
    // The box can be destroyed while the dialog runs, so the reference must not be touched until
    // this pointer is checked.
    const QPointer<richtext::RichTextBox> alive(&text);
    const int error = dialog.ShowColor();
    if (!alive)
        return false;
    VBTools::SafeSetFocus(&text);
    if (error == 0)
        text.setSelColor(dialog.Color);
    return true;
}

}  // namespace Edit
