/*
 * Paints cells by their type and builds, fills and reads back the widget that edits a cell. Model
 * indexes count from 0 and the sheet from 1, so 1 is added to column and row before the grid is
 * asked for a style or text. An edit passes through createEditor, which reports the widget to the
 * grid, then setEditorData, then setModelData, which hands the result to the grid's
 * storeEditorText instead of the model. What an editor was last filled with is kept as a property
 * on that editor, not in the delegate.
 */
#include "platform/grid/SpreadDelegate.h"

#include <QPalette>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QToolTip>

#include "platform/grid/SpreadGrid.h"
#include "platform/ui/SystemColors.h"
#include "platform/vb/Locale.h"

namespace grid {

namespace {

// Pixels kept free at the right of a combo cell. The text stops short of them, and the arrow takes
// 10 of the 14, starting 2 pixels in.
constexpr int kArrowWidth = 14;

// What may be typed into a cell of the type.
QString inputPattern(const CellStyle &s)
{
    // Escaped because the text goes into a regular expression, where a bare point would match
    // whatever character stands there.
    const QString dec = QRegularExpression::escape(SheetModel::decimalCharOf(s));
    const QString dateSep = QRegularExpression::escape(vb::currentLocale().dateSeparator);
    switch (s.type) {
    case CellTypeInteger:
        // Both parts are optional, so an empty field and a lone minus pass while the user is still
        // typing.
        return QStringLiteral("-?\\d*");
    case CellTypeFloat:
    case CellTypeCurrency:
        // With a comma as separator and a point as decimal character, "-1,234.5" passes, and a
        // second point does not. Without a separator the first group takes digits alone.
        return QStringLiteral("-?[\\d%1]*%2?\\d*").arg(
            s.separator ? QRegularExpression::escape(s.separatorChar ? QChar(s.separatorChar)
                                                                     : vb::currentLocale().thousands)
                        : QString(),
            dec);
    case CellTypeNumber:
        return QStringLiteral("-?[\\d.,]*");
    case CellTypeDate:
        // The hyphen stands last in the brackets so that it means itself and not a range of
        // characters.
        return QStringLiteral("[\\d%1./-]*").arg(dateSep);
    case CellTypeTime:
        return QStringLiteral("[\\d:.]*");
    default:
        return QString();
    }
}

void drawBorders(QPainter *painter, const QRect &rect, const CellStyle &s)
{
    if (!s.borderSides)
        return;
    painter->save();
    QPen pen(ui::fromColorRef(s.borderColor));
    // Style 2 gives dashes and 3 gives dots; other values fall back to a solid line.
    pen.setStyle(s.borderStyle == 2 ? Qt::DashLine : (s.borderStyle == 3 ? Qt::DotLine : Qt::SolidLine));
    painter->setPen(pen);
    // The lines stay inside the cell: a cell 10 pixels wide that starts at 0 gets its left line at
    // 0 and its right one at 8.
    const QRect r = rect.adjusted(0, 0, -1, -1);
    if (s.borderSides & BorderLeft)
        painter->drawLine(r.topLeft(), r.bottomLeft());
    if (s.borderSides & BorderRight)
        painter->drawLine(r.topRight(), r.bottomRight());
    if (s.borderSides & BorderTop)
        painter->drawLine(r.topLeft(), r.topRight());
    if (s.borderSides & BorderBottom)
        painter->drawLine(r.bottomLeft(), r.bottomRight());
    painter->restore();
}

// The cell content that the editor was last filled with.
constexpr char kLoadedContent[] = "spreadLoadedContent";

// The editor shows the cell's own colours, never the grey that the grid
// paints beyond its cells.
void applyCellColours(QWidget *editor, const QModelIndex &index)
{
    QPalette colours = editor->palette();
    const QVariant back = index.data(Qt::BackgroundRole);
    const QVariant fore = index.data(Qt::ForegroundRole);
    // A missing brush, or one of style NoBrush, means the cell sets no colour. The fallback is the
    // application's palette, because the grid's own Base colour is its grey area (see applyPalette
    // in the grid).
    colours.setColor(QPalette::Base, back.canConvert<QBrush>() && back.value<QBrush>().style() != Qt::NoBrush
                                         ? back.value<QBrush>().color()
                                         : QApplication::palette().color(QPalette::Base));
    colours.setColor(QPalette::Text, fore.canConvert<QBrush>() && fore.value<QBrush>().style() != Qt::NoBrush
                                         ? fore.value<QBrush>().color()
                                         : QApplication::palette().color(QPalette::Text));
    editor->setPalette(colours);
}

}  // namespace

// The grid is also the QObject parent, so the delegate is destroyed with it and m_grid needs no
// check.
SpreadDelegate::SpreadDelegate(SpreadGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

void SpreadDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    // The base class fills the option from the model's roles first. Run later, it would overwrite
    // the wrapping and the disabled colours set below.
    QStyledItemDelegate::initStyleOption(option, index);
    const CellStyle &s = m_grid->cellStyle(index.column() + 1, index.row() + 1);
    if (s.wordWrap || s.multiLine)
        option->features |= QStyleOptionViewItem::WrapText;
    else
        option->features &= ~QStyleOptionViewItem::WrapText;
    // A disabled grid reads as disabled: grey text on the window colour.
    if (!m_grid->isEnabled()) {
        const QPalette &app = QApplication::palette();
        option->backgroundBrush = app.brush(QPalette::Disabled, QPalette::Window);
        option->palette.setColor(QPalette::Text, app.color(QPalette::Disabled, QPalette::Text));
        option->palette.setColor(QPalette::WindowText, app.color(QPalette::Disabled, QPalette::WindowText));
    }
}

void SpreadDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int col = index.column() + 1, row = index.row() + 1;
    const CellStyle &s = m_grid->cellStyle(col, row);
    // The option arrives const and without the cell's content, so a copy is filled and changed per
    // type.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    switch (s.type) {
    case CellTypeCheckBox: {
        // The cell's text is the stored state, such as "1", and must not be drawn beside the box.
        opt.text.clear();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, opt.widget);
        QStyleOptionButton box;
        box.state = QStyle::State_Enabled | (m_grid->cellText(col, row) == u"1" ? QStyle::State_On : QStyle::State_Off);
        const QSize indicator(style->pixelMetric(QStyle::PM_IndicatorWidth, &box, opt.widget),
                              style->pixelMetric(QStyle::PM_IndicatorHeight, &box, opt.widget));
        QRect r(QPoint(), indicator);
        r.moveCenter(opt.rect.center());
        // The box is centred when checkCenter is set and there is no caption. Otherwise it sits 3
        // pixels from the left, and the caption starts another 3 pixels after it.
        if (!s.checkCenter || !s.checkText.isEmpty())
            r.moveLeft(opt.rect.left() + 3);
        box.rect = r;
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, opt.widget);
        if (!s.checkText.isEmpty())
            painter->drawText(opt.rect.adjusted(r.width() + 6, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, s.checkText);
        break;
    }
    case CellTypeButton: {
        opt.text.clear();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, opt.widget);
        QStyleOptionButton button;
        button.rect = opt.rect.adjusted(1, 1, -1, -1);
        button.text = s.buttonText;
        button.state = QStyle::State_Enabled | QStyle::State_Raised;
        // A button of type 1 keeps its state in the cell's text, which the grid's toggleCell
        // writes; it is drawn pressed while that text is "1".
        if (s.buttonType == 1 && m_grid->cellText(col, row) == u"1")
            button.state |= QStyle::State_Sunken;
        style->drawControl(QStyle::CE_PushButton, &button, painter, opt.widget);
        break;
    }
    case CellTypePicture: {
        opt.text.clear();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, opt.widget);
        const QPixmap pix = m_grid->sheet()->picture(col, row);
        if (!pix.isNull()) {
            // The picture keeps its proportions: 200 by 100 pixels in a 50 by 50 cell become 50 by
            // 25, centred with free space above and below.
            const QPixmap scaled = pix.scaled(opt.rect.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
            QRect r(QPoint(), scaled.size());
            r.moveCenter(opt.rect.center());
            painter->drawPixmap(r, scaled);
        }
        break;
    }
    case CellTypeComboBox: {
        QStyleOptionViewItem textOpt = opt;
        // The panel covers the full cell, the arrow's strip included. The text is then drawn in a
        // narrower rectangle without a brush, so the background is not painted a second time.
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, opt.widget);
        textOpt.rect.setRight(opt.rect.right() - kArrowWidth);
        textOpt.backgroundBrush = Qt::NoBrush;
        style->drawControl(QStyle::CE_ItemViewItem, &textOpt, painter, opt.widget);
        // A locked cell shows no arrow, as its list cannot be opened.
        if (!m_grid->isCellLocked(col, row)) {
            QStyleOption arrow;
            arrow.rect = QRect(opt.rect.right() - kArrowWidth + 2, opt.rect.top(), kArrowWidth - 4, opt.rect.height());
            arrow.palette = opt.palette;
            arrow.state = QStyle::State_Enabled;
            style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter, opt.widget);
        }
        break;
    }
    default:
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        break;
    }
    // Drawn last, so that the cell's background and content do not cover the borders.
    drawBorders(painter, option.rect, s);
}

QWidget *SpreadDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const int col = index.column() + 1, row = index.row() + 1;
    const CellStyle &s = m_grid->cellStyle(col, row);
    QWidget *editor = nullptr;
    if (s.type == CellTypeComboBox) {
        auto *combo = new QComboBox(parent);
        combo->setEditable(s.comboEditable);
        combo->addItems(m_grid->sheet()->comboItems(col, row));
        // A drop count of 0 or less still shows one row of the list.
        combo->setMaxVisibleItems(std::max<int>(1, s.comboMaxDrop));
        if (s.comboWidth > 0)
            combo->view()->setMinimumWidth(int(SpreadGrid::ColWidthToTwips(s.comboWidth) / m_grid->twipsPerPixelX()));
        // A choice from the list is taken at once.
        connect(combo, &QComboBox::activated, m_grid, [grid = m_grid] { grid->endEdit(true); });
        editor = combo;
    } else {
        auto *line = new QLineEdit(parent);
        line->setFrame(false);
        // Plain edit cells obey their own length limit, clamped to 0 to 32767. The other types get
        // the upper bound.
        const int limit = s.type == CellTypeEdit ? std::clamp(s.maxEditLen, 0, 32767) : 32767;
        line->setMaxLength(limit);
        const QString pattern = inputPattern(s);
        // Types without a pattern accept free text. The validator is a child of the line edit and
        // goes away with it.
        if (!pattern.isEmpty())
            line->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), line));
        int h = s.hAlign;
        // A negative alignment means none was set: numbers then go to the right and the rest to
        // the left.
        if (h < 0)
            h = isNumericType(s.type) ? HAlignRight : HAlignLeft;
        line->setAlignment((h == HAlignRight ? Qt::AlignRight : (h == HAlignCenter ? Qt::AlignHCenter : Qt::AlignLeft)) |
                           Qt::AlignVCenter);
        line->setFont(m_grid->sheet()->fontFor(m_grid->sheet()->styleId(col, row)));
        editor = line;
    }
    applyCellColours(editor, index);
    editor->setAutoFillBackground(true);
    // The grid's edit() is still running here and checks m_editor when the base class returns, so
    // the editor has to be announced before this method ends.
    m_grid->editorOpened(editor);
    return editor;
}

void SpreadDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const int col = index.column() + 1, row = index.row() + 1;
    // Every change of the cell reaches a running edit, a new colour or font
    // as well: those must leave what is typed and the caret alone. The
    // editor takes the cell's content again only when that content changed.
    applyCellColours(editor, index);
    // Text and list position are joined with a null character between them: text "A" at position 3
    // gives "A", null, "3". A change of either one makes the key differ.
    const QString content =
        m_grid->cellText(col, row) + QChar(0) + QString::number(m_grid->sheet()->comboCurSel(col, row));
    const QVariant loaded = editor->property(kLoadedContent);
    if (loaded.isValid() && loaded.toString() == content)
        return;
    editor->setProperty(kLoadedContent, content);
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        const int sel = m_grid->sheet()->comboCurSel(col, row);
        // Setting the index from code does not emit activated, so filling the editor does not end
        // the edit. Position -1 clears the choice, and an editable combo then shows the cell's
        // free text.
        combo->setCurrentIndex(sel);
        if (combo->isEditable() && sel < 0)
            combo->setEditText(m_grid->cellText(col, row));
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        line->setText(m_grid->cellText(col, row));
        line->deselect();
        line->setCursorPosition(int(line->text().size()));
    }
}

// The model argument is passed over, because storeEditorText also raises the grid's change
// signals. Index -2 says that the text counts; -1 or more is a list position, with -1 for no
// choice.
void SpreadDelegate::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const
{
    const int col = index.column() + 1, row = index.row() + 1;
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        if (combo->isEditable())
            m_grid->storeEditorText(col, row, combo->currentText(), -2);
        else
            m_grid->storeEditorText(col, row, combo->currentText(), combo->currentIndex());
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        m_grid->storeEditorText(col, row, line->text(), -2);
    }
}

bool SpreadDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                               const QModelIndex &index)
{
    // Cells have no tips of their own: the grid's tool tip shows over all of them.
    if (event->type() == QEvent::ToolTip && !m_grid->toolTip().isEmpty()) {
        QToolTip::showText(event->globalPos(), m_grid->toolTip(), view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

// Returning true consumes the key, false lets the editor have it. Key presses skip the base class,
// whose own Tab, Enter and Escape handling would otherwise close the editor past the grid's rules.
bool SpreadDelegate::eventFilter(QObject *object, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *editor = qobject_cast<QWidget *>(object);
        return editor && m_grid->editorKey(editor, static_cast<QKeyEvent *>(event));
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

}  // namespace grid
