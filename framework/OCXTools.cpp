/*
 * Binds the controls of a form to database fields through their Tag property, and styles, clears
 * and edits those controls. Every form-wide function walks the same parent-first control list and
 * picks its handling by the kind kindOf finds. A record goes in through RecordToCard and comes
 * back out through CardToSQL or CardToRecord; check boxes that share a field are merged bit by
 * bit, for which loading leaves the field value on the box. The last binding failure is kept in
 * one shared text. The key and completion functions at the end work on single date and time
 * entries.
 */
#include "framework/OCXTools.h"

#include <QAbstractSpinBox>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTime>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <array>
#include <optional>

#include "data/SQLDefinition.h"
#include "framework/ComboBoxCls.h"
#include "platform/db/Engine.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/richtext/RichTextBox.h"
#include "platform/ui/EntryControls.h"
#include "platform/ui/ListItemData.h"
#include "platform/ui/SystemColors.h"
#include "platform/vb/Dates.h"
#include "platform/vb/Format.h"
#include "platform/vb/Strings.h"
#include "util/Global.h"
#include "util/LanguageBas.h"
#include "util/ProjektDefaultsCLS.h"
#include "util/ShellServices.h"
#include "util/VBToolsDates.h"
#include "util/VBToolsForms.h"

namespace OCXTools {

namespace {

// A control with this tag is left out of both the field binding and SetNewStyle.
const QString NoStyleTag = QStringLiteral("NOSTYLE");
// The field value that RecordToCard loaded into a check box of a bit field.
const char *const LoadedBitsProperty = "LoadedFieldValue";

// Each failure overwrites the one before, so after a run with several failures the last one
// remains. RecordToCard and CardToRecord empty it at their start.
QString g_lastError;

// The switches below cast statically on the strength of this value, so a kind may only be given to
// widgets of the class its cases cast to.
enum class Kind {
    Other,
    TextBox,
    RichText,
    Option,
    Check,
    Combo,
    List,
    Integer,
    Decimal,
    DateTime,
    Boolean,
    Label,
    Grid,
    Tabs,
    Frame,
};

// As a template it gives every class a test with the same signature, so that the tests fit into a
// table of function pointers.
template <typename T>
bool isA(const QWidget *w)
{
    return qobject_cast<const T *>(w) != nullptr;
}

struct KindTest {
    bool (*test)(const QWidget *);
    Kind kind;
};

// Subclasses before their bases: a rich-text box is a QTextEdit, the entries
// are line edits and check boxes.
const KindTest kindTests[] = {
    {isA<richtext::RichTextBox>, Kind::RichText}, {isA<ui::BooleanEntry>, Kind::Boolean},
    {isA<ui::IntegerEntry>, Kind::Integer},       {isA<ui::DecimalEntry>, Kind::Decimal},
    {isA<ui::DateTimeEntry>, Kind::DateTime},     {isA<QLineEdit>, Kind::TextBox},
    {isA<QPlainTextEdit>, Kind::TextBox},         {isA<QTextEdit>, Kind::TextBox},
    {isA<QRadioButton>, Kind::Option},            {isA<QCheckBox>, Kind::Check},
    {isA<QComboBox>, Kind::Combo},                {isA<QListWidget>, Kind::List},
    {isA<QLabel>, Kind::Label},                   {isA<QTableView>, Kind::Grid},
    {isA<QTabWidget>, Kind::Tabs},                {isA<QGroupBox>, Kind::Frame},
};

// The first match wins, which is why the table order matters: a decimal entry tested as QLineEdit
// first would become a TextBox and lose its number handling. Widgets without a match, such as push
// buttons, are Other.
Kind kindOf(const QWidget *w)
{
    for (const KindTest &t : kindTests) {
        if (t.test(w))
            return t.kind;
    }
    return Kind::Other;
}

// Widgets whose children are their own parts, not controls of the form.
bool isComposite(const QWidget *w)
{
    // An editable combo box, for example, owns a line edit of its own, which must not be styled or
    // cleared as a separate control. Tab widgets and group boxes are not listed, so the controls
    // on them are found.
    return isA<QComboBox>(w) || isA<QAbstractSpinBox>(w) || isA<QAbstractItemView>(w) || isA<QTextEdit>(w) ||
           isA<QPlainTextEdit>(w) || isA<QLineEdit>(w);
}

void collectControls(const QWidget *parent, QList<QWidget *> &out)
{
    for (QObject *child : parent->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        // Child windows such as dialogs are skipped together with everything in them; they are
        // forms of their own.
        if (!w || w->isWindow())
            continue;
        out.append(w);
        // A composite widget is itself in the list; just the descent into it is left out.
        if (!isComposite(w))
            collectControls(w, out);
    }
}

// The form's controls in creation order, each parent before its children.
QList<QWidget *> formControls(const QWidget *form)
{
    // A null form gives an empty list, so callers that merely loop over the result need no null
    // test.
    QList<QWidget *> controls;
    if (form)
        collectControls(form, controls);
    return controls;
}

// A control without the property gives an empty string and therefore counts as unbound.
QString tagOf(const QObject *control)
{
    return vb::Trim(control->property("Tag").toString());
}

// A bound tag is the field name without its table prefix. The comparison with NOSTYLE is
// case-sensitive.
bool isBoundTag(const QString &tag)
{
    return !tag.isEmpty() && tag != NoStyleTag;
}

bool developerMode()
{
    return util::ShellServices::instance().developerMode();
}

void fail(const QWidget *control, const QString &reason)
{
    g_lastError = control->objectName() + QStringLiteral(": ") + reason;
}

// ---- Values of single kinds ----

// Multi-line boxes keep CR LF line ends in the stored text.
QString storedText(const QWidget *w)
{
    if (auto *edit = qobject_cast<const QLineEdit *>(w))
        return edit->text();
    QString text;
    if (auto *plain = qobject_cast<const QPlainTextEdit *>(w))
        text = plain->toPlainText();
    else if (auto *rich = qobject_cast<const QTextEdit *>(w))
        text = rich->toPlainText();
    // toPlainText separates lines with a bare LF, so each LF becomes CR LF here; setStoredText
    // undoes this on loading. Line edits returned earlier and are not converted.
    return text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

void setStoredText(QWidget *w, const QString &text)
{
    if (auto *edit = qobject_cast<QLineEdit *>(w)) {
        edit->setText(text);
        edit->setCursorPosition(0);  // a long text shows its beginning
        return;
    }
    QString lines = text;
    // CR LF has to be replaced before the single CR. In the other order "a CR LF b" would become
    // two LFs and show an empty line between a and b.
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
        plain->setPlainText(lines);
    else if (auto *rich = qobject_cast<QTextEdit *>(w))
        rich->setPlainText(lines);
}

// An auto-exclusive or grouped button that is on cannot simply be switched off.
void setButtonOn(QAbstractButton *button, bool on)
{
    if (button->isChecked() == on)
        return;
    // Switching on needs no detour: exclusivity stays in force and switches the sibling buttons
    // off.
    if (on) {
        button->setChecked(true);
        return;
    }
    // Qt ignores an attempt to uncheck the checked button of an exclusive group. Both kinds of
    // exclusivity are therefore lifted for the moment and then restored to what they were, which
    // makes it possible to have no button on.
    QButtonGroup *group = button->group();
    const bool groupExclusive = group && group->exclusive();
    const bool autoExclusive = button->autoExclusive();
    if (groupExclusive)
        group->setExclusive(false);
    button->setAutoExclusive(false);
    button->setChecked(false);
    button->setAutoExclusive(autoExclusive);
    if (groupExclusive)
        group->setExclusive(true);
}

// The bit a check box or Boolean entry stands for; outside an array bit 1.
bool bitOf(const QWidget *control, qint64 *bit)
{
    // Index 0 stands for 1, index 4 for 16. A control outside an array has index -1, which is
    // raised to 0. Indexes above 30 are refused, so the bit stays within a positive 32-bit number,
    // and *bit is then not written.
    const int index = qMax(0, GetControlIndex(control));
    if (index > 30)
        return false;
    *bit = qint64(1) << index;
    return true;
}

bool isRtf(const QString &text)
{
    return text.startsWith(QLatin1String("{\\rtf"), Qt::CaseInsensitive);
}

// Date/time entries: which value their pattern stands for.
enum class DateKind { Date, Time, TimeSeconds, None };

// Decides how a loaded value is shown. Of the built-in formats just the default date is handled; a
// user-defined pattern that is neither of the two time patterns counts as a date.
DateKind displayKind(const ui::DateTimeEntry *entry)
{
    if (entry->dateTimeFormat() == ui::DateTimeEntry::DefaultDate)
        return DateKind::Date;
    if (entry->dateTimeFormat() != ui::DateTimeEntry::UserDefined)
        return DateKind::None;
    const QString pattern = vb::UCase(vb::Trim(entry->userDefinedFormat()));
    if (pattern == QLatin1String("HH:NN"))
        return DateKind::Time;
    if (pattern == QLatin1String("HH:NN:SS"))
        return DateKind::TimeSeconds;
    return DateKind::Date;
}

// Saved are only the patterns that can be read back unambiguously.
DateKind savedKind(const ui::DateTimeEntry *entry)
{
    // Stricter than displayKind: an entry with the pattern "DD.MM.YY" is filled with a date on
    // loading but gives None here, so its two-digit year never reaches the field.
    const DateKind kind = displayKind(entry);
    if (kind != DateKind::Date || entry->dateTimeFormat() == ui::DateTimeEntry::DefaultDate)
        return kind;
    return vb::UCase(vb::Trim(entry->userDefinedFormat())) == QLatin1String("DD.MM.YYYY") ? DateKind::Date
                                                                                        : DateKind::None;
}

QString timeText(const vb::Variant &value, const QString &format)
{
    double day = 0;
    if (value.isNull() || !vb::IsDate(value))
        return QString();
    // The whole days are cut off so that just the time of day is formatted: 45000.75 leaves 0.75,
    // which is 18:00. Null and values that are no date were already answered with an empty text.
    day = value.toDate();
    return vb::Format(vb::Variant::date(day - vb::Int(day)), format);
}

vb::Variant timeWithSeconds(const QString &text)
{
    bool ok = false;
    const double time = vb::TimeValue(vb::Trim(text), &ok);
    // Blank input has to end as Null whatever the parser says, or an empty entry could be stored
    // as midnight.
    return ok && !vb::Trim(text).isEmpty() ? vb::Variant::date(time) : vb::Variant::null();
}

// Null with *saved true means that the field is to be emptied; *saved false means that the entry
// has no storable form and the field must be left alone.
vb::Variant dateEntryValue(const ui::DateTimeEntry *entry, bool *saved)
{
    *saved = true;
    switch (savedKind(entry)) {
    case DateKind::Date:
        return VBTools::DateOrNull(vb::Variant(entry->text()));
    case DateKind::Time:
        return VBTools::TimeOrNull(vb::Variant(entry->text()));
    case DateKind::TimeSeconds:
        return timeWithSeconds(entry->text());
    case DateKind::None:
        break;
    }
    *saved = false;
    return vb::Variant();
}

// Fills one bound control from a field value; false with the reason when
// the value does not suit the control.
bool fillControl(QWidget *c, const vb::Variant &value, QString *reason)
{
    const bool isNull = value.isNull();
    switch (kindOf(c)) {
    case Kind::TextBox:
        setStoredText(c, isNull ? QString() : vb::Trim(value.toString()));
        return true;
    case Kind::RichText: {
        auto *box = static_cast<richtext::RichTextBox *>(c);
        const QString text = value.toString();
        if (isNull) {
            box->clear();
        } else if (isRtf(text)) {
            // Stored RTF carries "~~~" in place of each apostrophe; richTextOrNull makes that
            // exchange when saving, so both places have to change together.
            box->setTextRtf(QString(text).replace(QLatin1String("~~~"), QLatin1String("'")));
        } else {
            box->setText(QString());
            box->setSelText(text);
        }
        return true;
    }
    case Kind::Option: {
        auto *button = static_cast<QRadioButton *>(c);
        if (isNull) {
            setButtonOn(button, false);
            return true;
        }
        bool ok = false;
        const qint32 n = value.toLong(&ok);
        if (!ok) {
            *reason = QStringLiteral("value is no number");
            return false;
        }
        // The option buttons of an array share one tag and each is compared with its own index:
        // value 2 switches on the button with index 2 and the others off.
        setButtonOn(button, n == GetControlIndex(c));
        return true;
    }
    case Kind::Check:
    case Kind::Boolean: {
        if (isNull) {
            if (kindOf(c) == Kind::Check) {
                static_cast<QCheckBox *>(c)->setChecked(false);
                c->setProperty(LoadedBitsProperty, qlonglong(0));
            }
            return true;
        }
        bool ok = false;
        const qint64 bits = qint64(value.toDouble(&ok));
        qint64 bit = 0;
        if (!ok || !bitOf(c, &bit)) {
            *reason = ok ? QStringLiteral("index out of range") : QStringLiteral("value is no number");
            return false;
        }
        // With the field value 5, the boxes with index 0 and 2 go on and the one with index 1
        // stays off.
        static_cast<QCheckBox *>(c)->setChecked((bits & bit) != 0);
        // The whole field value is kept, not just this box's bit, because CardToSQL needs the
        // other bits as well.
        if (kindOf(c) == Kind::Check)
            c->setProperty(LoadedBitsProperty, qlonglong(bits));
        return true;
    }
    case Kind::Combo: {
        auto *combo = static_cast<QComboBox *>(c);
        if (isNull) {
            combo->setCurrentIndex(-1);
            return true;
        }
        bool ok = false;
        const qint32 n = value.toLong(&ok);
        if (!ok) {
            *reason = QStringLiteral("value is no number");
            return false;
        }
        // If the right entry is already selected the box is not touched, which spares the index
        // change signals of a needless reselection.
        if (combo->currentIndex() >= 0 && combo->currentData(ui::ItemDataRole).toInt() == n)
            return true;
        combo->setCurrentIndex(-1);
        // findData returns -1 for a number without an entry, so an unknown value ends as no
        // selection and not as the previous one.
        combo->setCurrentIndex(combo->findData(n, ui::ItemDataRole));
        return true;
    }
    case Kind::List: {
        auto *list = static_cast<QListWidget *>(c);
        if (isNull)
            VBTools::DeselectAllListItems(list);
        else
            VBTools::SelectListItemsByData(list, value.toString());
        return true;
    }
    case Kind::Integer:
    case Kind::Decimal:
        // Number entries have no empty state here: Null appears as "0", the same text clearControl
        // sets.
        static_cast<QLineEdit *>(c)->setText(isNull ? QStringLiteral("0") : value.toString());
        return true;
    case Kind::DateTime: {
        auto *entry = static_cast<ui::DateTimeEntry *>(c);
        switch (displayKind(entry)) {
        case DateKind::Date:
            entry->setText(VBTools::FormatDateOrEmpty(value));
            break;
        case DateKind::Time:
            entry->setText(timeText(value, VBTools::TimeFormat()));
            break;
        case DateKind::TimeSeconds:
            entry->setText(timeText(value, VBTools::TimeFormatSeconds()));
            break;
        case DateKind::None:
            if (isNull)
                entry->clear();
            break;
        }
        return true;
    }
    default:
        return true;
    }
}

// Works on any widget regardless of its tag; the callers decide what is to be cleared. Labels are
// emptied as well, although fillControl never fills them. Kinds without a case, such as grids and
// tabs, stay as they are.
void clearControl(QWidget *c)
{
    switch (kindOf(c)) {
    case Kind::TextBox:
        setStoredText(c, QString());
        break;
    case Kind::RichText:
        static_cast<richtext::RichTextBox *>(c)->clear();
        break;
    case Kind::Option:
        setButtonOn(static_cast<QAbstractButton *>(c), false);
        break;
    case Kind::Check:
        static_cast<QCheckBox *>(c)->setChecked(false);
        // An invalid QVariant removes the dynamic property. Reading it later gives 0, so bits of a
        // previous record cannot slip into a new one.
        c->setProperty(LoadedBitsProperty, QVariant());
        break;
    case Kind::Boolean:
        static_cast<ui::BooleanEntry *>(c)->setValue(0);
        break;
    case Kind::Combo:
        static_cast<QComboBox *>(c)->setCurrentIndex(-1);
        break;
    case Kind::List:
        VBTools::DeselectAllListItems(static_cast<QListWidget *>(c));
        break;
    case Kind::Integer:
    case Kind::Decimal:
        static_cast<QLineEdit *>(c)->setText(QStringLiteral("0"));
        break;
    case Kind::DateTime:
        static_cast<QLineEdit *>(c)->clear();
        break;
    case Kind::Label:
        static_cast<QLabel *>(c)->clear();
        break;
    default:
        break;
    }
}

// Changes the box's own bit and keeps the rest: field 13 with the box of index 2 unchecked gives
// 9, and checking it again gives 13. If the index has no bit, the field comes back unchanged and
// *ok is false.
qint64 applyBit(qint64 field, const QWidget *box, bool *ok)
{
    qint64 bit = 0;
    *ok = bitOf(box, &bit);
    if (!*ok)
        return field;
    return static_cast<const QCheckBox *>(box)->isChecked() ? (field | bit) : (field & ~bit);
}

// Text that cannot be read as a number becomes 0, never Null, so number fields always receive a
// number.
vb::Variant numberOrZero(const QString &text, bool whole)
{
    bool ok = false;
    const vb::Variant v(text);
    if (whole) {
        const qint32 n = v.toLong(&ok);
        return vb::Variant(ok ? n : 0);
    }
    const double d = v.toDouble(&ok);
    return vb::Variant(ok ? d : 0.0);
}

// Text of nothing but blanks is stored as Null and not as an empty string; other text loses its
// outer blanks.
vb::Variant textOrNull(const QString &text)
{
    const QString trimmed = vb::Trim(text);
    return trimmed.isEmpty() ? vb::Variant::null() : vb::Variant(trimmed);
}

vb::Variant richTextOrNull(const richtext::RichTextBox *box)
{
    // Emptiness is judged by the plain text, because the RTF of an empty box still contains its
    // header and would never look empty.
    if (vb::Trim(box->text()).isEmpty())
        return vb::Variant::null();
    // RTF itself uses apostrophes to write special characters, as in \'e4, so almost any formatted
    // text with umlauts is affected; fillControl turns the "~~~" back.
    return vb::Variant(box->textRtf().replace(QLatin1Char('\''), QLatin1String("~~~")));
}

// ---- Look ----

constexpr quint32 SysWindow = ui::SystemColorFlag | 5;
constexpr quint32 SysWindowText = ui::SystemColorFlag | 8;
constexpr quint32 SysHighlight = ui::SystemColorFlag | 13;
constexpr quint32 SysHighlightText = ui::SystemColorFlag | 14;
constexpr quint32 SysButtonFace = ui::SystemColorFlag | 15;
constexpr quint32 SysButtonShadow = ui::SystemColorFlag | 16;
constexpr quint32 SysButtonText = ui::SystemColorFlag | 18;
// &HFFC0C0: the back colour of a second running copy of the program.
constexpr quint32 SecondCopyColor = 0xFFC0C0;
constexpr quint32 GreyFormColor = 0xC0C0C0;

// Colour references carry red in the lowest byte, the reverse of the usual RGB order, so 0xFFC0C0
// is a light blue.
QColor color(quint32 ref)
{
    return ui::fromColorRef(ref);
}

void setRole(QWidget *w, QPalette::ColorRole role, const QColor &c, bool fill = false)
{
    QPalette p = w->palette();
    p.setColor(role, c);
    w->setPalette(p);
    // A child widget normally lets its parent show through, so a new Window colour stays invisible
    // until the widget fills its own background.
    if (fill)
        w->setAutoFillBackground(true);
}

// An entry's back colour: a disabled entry keeps the toolkit's disabled
// look, so that it does not pass for an editable one.
void setBase(QWidget *w, const QColor &c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Active, QPalette::Base, c);
    p.setColor(QPalette::Inactive, QPalette::Base, c);
    w->setPalette(p);
}

void notBold(QWidget *w)
{
    QFont f = w->font();
    // A font that is not bold is not set again, which avoids a font change and new layout for most
    // widgets.
    if (f.bold()) {
        f.setBold(false);
        w->setFont(f);
    }
}

int twipsToPixels(int twips)
{
    // At 96 pixels per inch, 300 twips become 300 * 96 / 1440 = 20 pixels.
    return qRound(twips * VBTools::GetScreenPixelsPerInch() / VBTools::TwipsPerInch);
}

void flatEntry(QWidget *w, int controlHeight)
{
    notBold(w);
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        edit->setFrame(false);
    setBase(w, color(SysWindow));
    // A configured height of 0 or less means that each entry keeps the height from its form.
    if (controlHeight > 0)
        w->setFixedHeight(twipsToPixels(controlHeight));
}

void styleGrid(QTableView *view, bool secondCopy)
{
    notBold(view);
    view->setFrameShape(QFrame::NoFrame);
    setRole(view, QPalette::Base, color(SysWindow));
    setRole(view, QPalette::AlternateBase, color(SysWindow));
    setRole(view, QPalette::Text, color(SysWindowText));
    auto *grid = qobject_cast<grid::SpreadGrid *>(view);
    // A plain table view is finished with the palette; the settings that follow exist just on
    // SpreadGrid.
    if (!grid)
        return;
    // The area around the cells takes the form's colour, so that a second running copy can be told
    // apart in the grids too.
    const quint32 face = secondCopy ? SecondCopyColor : SysButtonFace;
    grid->setAppearance(0);
    grid->setBorderStyle(0);
    grid->setGridColor(SysButtonFace);
    grid->setGrayAreaBackColor(face);
    grid->setShadowColor(face);
    grid->setShadowDark(SysButtonShadow);
    grid->setShadowText(SysButtonText);
    grid->setSelBackColor(SysHighlight);
    grid->setSelForeColor(SysHighlightText);
}

void styleLabel(QLabel *label, bool secondCopy)
{
    notBold(label);
    // A blue label marks a link or a hint and keeps its colour.
    if (label->palette().color(QPalette::WindowText) != QColor(0, 0, 255))
        setRole(label, QPalette::WindowText, color(SysWindowText));
    const bool bordered = label->frameShape() != QFrame::NoFrame;
    // The second copy's colour has precedence. Otherwise a framed label looks like an entry field
    // and an unframed one merges with the form.
    const quint32 back = secondCopy ? SecondCopyColor : (bordered ? SysWindow : SysButtonFace);
    setRole(label, QPalette::Window, color(back), true);
}

void styleControl(QWidget *c, bool secondCopy, int controlHeight)
{
    switch (kindOf(c)) {
    case Kind::Tabs: {
        auto *tabs = static_cast<QTabWidget *>(c);
        notBold(tabs);
        if (tabs->tabPosition() == QTabWidget::North)
            tabs->setDocumentMode(false);
        setRole(tabs, QPalette::Window, color(secondCopy ? SecondCopyColor : SysButtonFace), true);
        break;
    }
    case Kind::Frame:
        notBold(c);
        if (secondCopy)
            setRole(c, QPalette::Window, color(SecondCopyColor), true);
        break;
    case Kind::Grid:
        styleGrid(static_cast<QTableView *>(c), secondCopy);
        break;
    case Kind::DateTime:
    case Kind::Integer:
    case Kind::Decimal:
        flatEntry(c, controlHeight);
        break;
    case Kind::RichText: {
        auto *box = static_cast<QTextEdit *>(c);
        // A rich-text box that is explicitly hidden at this moment is passed over and keeps its
        // own frame and colour.
        if (!box->isHidden()) {
            box->setFrameShape(QFrame::NoFrame);
            setBase(box, color(SysWindow));
        }
        break;
    }
    case Kind::Option:
    case Kind::Check:
    case Kind::Boolean:
        notBold(c);
        // The button copies its container's background. This relies on parents being styled before
        // their children: in a second copy, a check box in a frame picks up the frame's new colour
        // and not the old one.
        if (QWidget *container = c->parentWidget())
            setRole(c, QPalette::Window, container->palette().color(QPalette::Window), true);
        break;
    case Kind::List:
    case Kind::Combo:
        notBold(c);
        break;
    case Kind::TextBox:
        if (qobject_cast<QLineEdit *>(c)) {
            flatEntry(c, controlHeight);
        } else {
            // Multi-line boxes keep their height.
            notBold(c);
            static_cast<QFrame *>(c)->setFrameShape(QFrame::NoFrame);
            setBase(c, color(SysWindow));
        }
        break;
    case Kind::Label:
        styleLabel(static_cast<QLabel *>(c), secondCopy);
        break;
    case Kind::Other:
        break;
    }
}

// ---- Date and time entries ----

constexpr int KeyLeft = 37, KeyUp = 38, KeyRight = 39, KeyDown = 40;

int selectionStartOf(const QLineEdit *edit)
{
    // Qt reports -1 as selection start when nothing is selected, so the cursor position stands in,
    // which gives the key handlers a usable position in both cases.
    return edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
}

int selectionLengthOf(const QLineEdit *edit)
{
    return edit->hasSelectedText() ? int(edit->selectedText().size()) : 0;
}

// Day, month, year (or hour, minute, second) by the selection start.
int partAt(int start, int partCount)
{
    // The separators stand at positions 2 and 5, so 0 to 2 is the first part, 3 to 5 the second
    // and anything beyond the third. The cap keeps an entry of two parts, such as HH:NN, from
    // reporting a third.
    const int part = start <= 2 ? 0 : (start <= 5 ? 1 : 2);
    return qMin(part, partCount - 1);
}

void selectPart(QLineEdit *edit, int part, int yearLength)
{
    // Each part starts three characters after the one before: part 1 at position 3, part 2 at
    // position 6. Just the third part can be longer than two characters.
    edit->setSelection(part * 3, part == 2 ? yearLength : 2);
}

}  // namespace

// ---- Binding ----

QString LastBindingError()
{
    return g_lastError;
}

int GetControlIndex(const QObject *control)
{
    if (!control)
        return -1;
    // Both spellings of the property are tried, and a value that is no number counts as missing.
    // The result -1 marks a control outside an array, and RecordToCard uses the same number for
    // "no filter".
    for (const char *name : {"Index", "index"}) {
        const QVariant v = control->property(name);
        bool ok = false;
        const int index = v.toInt(&ok);
        if (v.isValid() && ok)
            return index;
    }
    return -1;
}

bool RecordToCard(QWidget *form, const db::Recordset &rs, const QString &prefix, int indexFilter)
{
    // The old error is cleared first, so a null form returns false with an empty error text.
    g_lastError.clear();
    if (!form)
        return false;
    if (rs.bof() || rs.eof()) {
        g_lastError = QStringLiteral("no current record");
        return false;
    }
    // In developer mode the first failure ends the run and leaves the rest of the form unfilled.
    // Otherwise the remaining controls are still filled and false is returned at the end.
    const bool stopAtFailure = developerMode();
    bool allFilled = true;
    for (QWidget *c : formControls(form)) {
        const QString tag = tagOf(c);
        if (!isBoundTag(tag))
            continue;
        if (indexFilter != -1 && indexFilter != GetControlIndex(c))
            continue;
        // The tag lacks the prefix, so with the prefix "AB_" the tag "CODE" reads the field
        // "AB_CODE".
        const int field = rs.fieldIndex(prefix + tag);
        QString reason;
        if (field < 0)
            reason = QStringLiteral("no field ") + prefix + tag;
        else
            fillControl(c, rs.value(field), &reason);
        // An empty reason is the sign of success here, so fillControl has to set one whenever it
        // refuses a value.
        if (reason.isEmpty())
            continue;
        fail(c, reason);
        allFilled = false;
        if (stopAtFailure)
            return false;
    }
    return allFilled;
}

// Collects the values of bound controls in the statement under the bare tag, whereas the recordset
// functions put the prefix in front. Nothing is executed here, and a null form adds nothing.
void CardToSQL(QWidget *form, SQLDefinition &statement)
{
    for (QWidget *c : formControls(form)) {
        const QString tag = tagOf(c);
        if (!isBoundTag(tag))
            continue;
        switch (kindOf(c)) {
        case Kind::TextBox:
            statement.SQLSet(tag, textOrNull(storedText(c)));
            break;
        case Kind::RichText:
            statement.SQLSet(tag, richTextOrNull(static_cast<richtext::RichTextBox *>(c)));
            break;
        case Kind::Option:
            // Just the button that is on writes its index. The others must stay silent, or the
            // last one in the form would overwrite the choice; with no button on, the field is not
            // mentioned in the statement.
            if (static_cast<QRadioButton *>(c)->isChecked())
                statement.SQLSet(tag, vb::Variant(GetControlIndex(c)));
            break;
        case Kind::Check: {
            // The field as loaded, so that bits without a box on the form stay.
            const QString current = vb::Trim(statement.SQLSet(tag));
            // The first box of a field starts from the loaded value, later ones from what the
            // statement has collected. Loaded 12 with boxes 0 and 1 both checked gives 13 after
            // the first and 15 after the second, and the bits 4 and 8 survive.
            const qint64 field = current.isEmpty() ? c->property(LoadedBitsProperty).toLongLong()
                                                   : qint64(vb::Val(current));
            bool ok = false;
            const qint64 bits = applyBit(field, c, &ok);
            statement.SQLSet(tag, vb::Variant(bits));
            break;
        }
        case Kind::Combo: {
            auto *combo = static_cast<QComboBox *>(c);
            // No selection is stored as 0, not as Null.
            statement.SQLSet(tag, vb::Variant(combo->currentIndex() < 0 ? 0
                                                                        : combo->currentData(ui::ItemDataRole).toInt()));
            break;
        }
        case Kind::List:
            statement.SQLSet(tag, vb::Variant(VBTools::GetSelectedItemData(static_cast<QListWidget *>(c), 50)));
            break;
        case Kind::Integer:
        case Kind::Decimal:
            statement.SQLSet(tag, numberOrZero(static_cast<QLineEdit *>(c)->text(), kindOf(c) == Kind::Integer));
            break;
        case Kind::DateTime: {
            bool saved = false;
            const vb::Variant value = dateEntryValue(static_cast<ui::DateTimeEntry *>(c), &saved);
            // Entries whose pattern cannot be stored are left out of the statement, so the field
            // keeps its value.
            if (saved)
                statement.SQLSet(tag, value);
            break;
        }
        default:
            break;
        }
    }
}

// Writes the bound controls straight into the fields of an open recordset. It neither starts the
// edit nor saves the record, so both remain with the caller. A failed field does not stop the
// others.
bool CardToRecord(QWidget *form, db::Recordset &rs, const QString &prefix)
{
    g_lastError.clear();
    bool allWritten = true;
    for (QWidget *c : formControls(form)) {
        const QString tag = tagOf(c);
        if (!isBoundTag(tag))
            continue;
        const QString field = prefix + tag;
        vb::Variant value;
        // Cases that have nothing to store switch this off, which leaves the field untouched; that
        // is different from writing Null.
        bool write = true;
        switch (kindOf(c)) {
        case Kind::TextBox:
            value = textOrNull(storedText(c));
            break;
        case Kind::RichText:
            value = richTextOrNull(static_cast<richtext::RichTextBox *>(c));
            break;
        case Kind::Option:
            write = static_cast<QRadioButton *>(c)->isChecked();
            value = vb::Variant(GetControlIndex(c));
            break;
        case Kind::Check: {
            // The starting bits come from the record itself and not from the value kept at
            // loading, so each box builds on what the field holds at this moment. Null counts as
            // 0.
            const vb::Variant current = rs.value(field);
            bool ok = false;
            value = vb::Variant(applyBit(current.isNull() ? 0 : qint64(current.toDouble()), c, &ok));
            // A box whose index has no bit must not write, although applyBit returned the
            // unchanged field.
            write = ok;
            break;
        }
        case Kind::Combo: {
            auto *combo = static_cast<QComboBox *>(c);
            value = vb::Variant(combo->currentIndex() < 0 ? 0 : combo->currentData(ui::ItemDataRole).toInt());
            break;
        }
        case Kind::List:
            value = textOrNull(VBTools::GetSelectedItemData(static_cast<QListWidget *>(c), 50));
            break;
        case Kind::Integer:
            // Val reads the leading number and ignores what follows, so "12 x" gives 12 and a text
            // without digits gives 0.
            value = vb::Variant(vb::Val(static_cast<QLineEdit *>(c)->text()));
            break;
        case Kind::Decimal:
            value = numberOrZero(static_cast<QLineEdit *>(c)->text(), false);
            break;
        case Kind::DateTime:
            value = dateEntryValue(static_cast<ui::DateTimeEntry *>(c), &write);
            break;
        default:
            write = false;
            break;
        }
        if (write && !rs.setValue(field, value)) {
            fail(c, QStringLiteral("field ") + field + QStringLiteral(" not written: ") + rs.errors().description());
            allWritten = false;
        }
    }
    return allWritten;
}

void ClearCard(QWidget *form)
{
    // Controls without a field keep their content, so search boxes and captions on the same form
    // survive.
    for (QWidget *c : formControls(form)) {
        if (isBoundTag(tagOf(c)))
            clearControl(c);
    }
}

void ClearControls(const QList<QObject *> &controls)
{
    // The list may mix widgets with ComboBoxCls objects, which is why it holds QObject pointers.
    // Both casts fail on a null pointer, so null entries are passed over.
    for (QObject *c : controls) {
        if (auto *widget = qobject_cast<QWidget *>(c))
            clearControl(widget);
        else if (auto *gridCombo = qobject_cast<ComboBoxCls *>(c))
            gridCombo->setListIndex(-1);
    }
}

// ---- Look ----

void SetNewStyle(QWidget *form)
{
    const ProjektDefaultsCLS &defaults = GLOBAL::ProjektDefaults();
    if (!form || !defaults.NewStyle)
        return;
    const bool secondCopy = defaults.SecondTimeAplication;
    // The form is coloured before its controls, because option buttons and check boxes lying
    // directly on it copy its background.
    if (secondCopy)
        setRole(form, QPalette::Window, color(SecondCopyColor), true);
    for (QWidget *c : formControls(form)) {
        if (tagOf(c) != NoStyleTag)
            styleControl(c, secondCopy, defaults.ControlHeight);
    }
}

void InstallFormStyler()
{
    // Hands SetNewStyle over as a plain function pointer, so its signature has to match what
    // VBTools expects.
    VBTools::SetFormStyler(&SetNewStyle);
}

// Independent of the project defaults, and the NOSTYLE tag is not looked at. Besides the form it
// reaches spread grids and check boxes; other controls keep their colours.
void SetGreyStyle(QWidget *form)
{
    if (!form)
        return;
    const QColor grey = color(GreyFormColor);
    setRole(form, QPalette::Window, grey, true);
    for (QWidget *c : formControls(form)) {
        if (auto *grid = qobject_cast<grid::SpreadGrid *>(c))
            grid->setGrayAreaBackColor(GreyFormColor);
        else if (kindOf(c) == Kind::Check)
            setRole(c, QPalette::Window, grey, true);
    }
}

void RefreshAllGrids(QWidget *form)
{
    for (QWidget *c : formControls(form)) {
        auto *view = qobject_cast<QTableView *>(c);
        if (!view)
            continue;
        // Setting the focus really moves it: the last enabled grid that accepts it has it
        // afterwards, so a caller who needs the old focus must restore it.
        if (view->isEnabled())
            view->setFocus();
        view->viewport()->update();
    }
}

// ---- Single controls ----

vb::Variant GetControlValue(QWidget *control)
{
    const Kind kind = control ? kindOf(control) : Kind::Other;
    switch (kind) {
    case Kind::TextBox: {
        const double n = vb::Val(storedText(control));
        // Zero, blank and non-numeric text all come back as Null, so the caller cannot tell a
        // typed 0 from an empty box. The number entries behave the same way.
        return n == 0 ? vb::Variant::null() : vb::Variant(n);
    }
    case Kind::Integer:
    case Kind::Decimal: {
        const double n = numberOrZero(static_cast<QLineEdit *>(control)->text(), false).toDouble();
        return n == 0 ? vb::Variant::null() : vb::Variant(n);
    }
    case Kind::Option:
        return static_cast<QRadioButton *>(control)->isChecked() ? vb::Variant(true) : vb::Variant::null();
    case Kind::Check: {
        const int state = static_cast<QCheckBox *>(control)->checkState();
        // Qt numbers the partial state 1 and the checked state 2; the result has them the other
        // way round, 1 for checked and 2 for partial.
        return state == Qt::Unchecked ? vb::Variant::null() : vb::Variant(state == Qt::Checked ? 1 : 2);
    }
    default:
        // Kinds without a simple value, and a null control, show a message and return an empty
        // Variant, which differs from the Null of an unset control.
        LanguageBas::ShowMsg(2392);
        return vb::Variant();
    }
}

void TreeExpandAll(QTreeWidget *tree, bool expanded)
{
    if (!tree)
        return;
    // Drawn once at the end instead of after every node.
    const bool updates = tree->updatesEnabled();
    tree->setUpdatesEnabled(false);
    // The iterator visits nodes at all depths, including those hidden under collapsed parents.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        (*it)->setExpanded(expanded);
    tree->setUpdatesEnabled(updates);
}

bool TreeNodeExists(const QTreeWidget *tree, const QString &key)
{
    if (!tree)
        return false;
    // Searches the whole tree node by node with an exact, case-sensitive comparison. The iterator
    // accepts just a non-const tree, hence the cast; nothing is changed.
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(tree)); *it; ++it) {
        if ((*it)->data(0, TreeKeyRole).toString() == key)
            return true;
    }
    return false;
}

void SelectAllText(QWidget *control)
{
    VBTools::SelectAllText(control);
}

void SelectAllDateText(QWidget *control)
{
    VBTools::SelectAllText(control);
}

void DateEntryKeyDown(ui::DateTimeEntry *control, int &keyCode)
{
    if (!control || control->dateTimeFormat() != ui::DateTimeEntry::UserDefined)
        return;
    const QString text = control->text();
    // Acts on a complete date with a four-digit year, since the part positions are fixed.
    // "01.02.24" has 8 characters and is left to the normal key handling, as are keys pressed with
    // Shift, which extend the selection.
    if (!text.contains(QLatin1Char('.')) || text.size() <= 8 || VBTools::IsShiftPressed())
        return;
    const int start = selectionStartOf(control);
    const int length = selectionLengthOf(control);
    switch (keyCode) {
    case KeyRight:
    case KeyLeft:
        // Right: day to month, month to year; Left: back again.
        if (start <= 10)
            selectPart(control, keyCode == KeyRight ? (start <= 2 ? 1 : 2) : (start <= 5 ? 0 : 1), 4);
        // A key code of 0 tells the caller that the key is used up, so the entry does not also
        // move its cursor.
        keyCode = 0;
        break;
    case KeyUp:
    case KeyDown: {
        // Stepping needs a selected part. With just a cursor or one character the key code stays
        // as it is and the key passes on.
        if (length <= 1)
            return;
        const int step = keyCode == KeyUp ? 1 : -1;
        const QDate date = QDate::fromString(vb::Trim(text).left(10), QStringLiteral("dd.MM.yyyy"));
        QDate moved;
        // Days carry over into the next month. A month step keeps the day where possible and
        // otherwise takes the last day: 31.01.2023 with the month selected and Up gives
        // 28.02.2023.
        switch (partAt(start, 3)) {
        case 0:
            moved = date.addDays(step);
            break;
        case 1:
            moved = date.addMonths(step);
            break;
        default:
            moved = date.addYears(step);
            break;
        }
        // An unreadable date or a year outside 100 to 9999 leaves the text alone, but the key is
        // still used up.
        if (date.isValid() && moved.isValid() && moved.year() >= 100 && moved.year() <= 9999)
            control->setText(moved.toString(QStringLiteral("dd.MM.yyyy")));
        // Setting the text drops the selection. Restoring it lets the next key press step the same
        // part again.
        control->setSelection(start, length);
        keyCode = 0;
        break;
    }
    default:
        break;
    }
}

// Whether the entry shows a time ("HH:NN" or "HH:NN:SS"); seconds tells which.
static bool isTimeEntry(const ui::DateTimeEntry *control, bool &seconds)
{
    if (!control)
        return false;
    const QString pattern = vb::UCase(vb::Trim(control->userDefinedFormat()));
    seconds = pattern == QLatin1String("HH:NN:SS");
    return seconds || pattern == QLatin1String("HH:NN");
}

void TimeEntryKeyDown(ui::DateTimeEntry *control, int &keyCode)
{
    bool seconds = false;
    if (!isTimeEntry(control, seconds))
        return;
    const QString text = control->text();
    // Position arithmetic needs two-digit parts: "09:30" passes with 5 characters, "9:30" with 4
    // does not. With seconds at least 7 characters are needed.
    if (!text.contains(QLatin1Char(':')) || text.size() <= (seconds ? 6 : 4) || VBTools::IsShiftPressed())
        return;
    const int parts = seconds ? 3 : 2;
    const int start = selectionStartOf(control);
    const int length = selectionLengthOf(control);
    const int part = partAt(start, parts);
    switch (keyCode) {
    case KeyRight:
        // The ends do not wrap: Right on the last part and Left on the first select the same part
        // again.
        selectPart(control, qMin(part + 1, parts - 1), 2);
        keyCode = 0;
        break;
    case KeyLeft:
        selectPart(control, qMax(part - 1, 0), 2);
        keyCode = 0;
        break;
    case KeyUp:
    case KeyDown: {
        if (length <= 1)
            return;
        const int step = keyCode == KeyUp ? 1 : -1;
        const QTime time =
            QTime::fromString(vb::Trim(text), seconds ? QStringLiteral("hh:mm:ss") : QStringLiteral("hh:mm"));
        if (time.isValid()) {
            static constexpr int unit[] = {3600, 60, 1};
            // A step is counted in seconds for the selected part, and QTime wraps at midnight:
            // 23:30 with the hour selected and Up gives 00:30. The index stays in range because
            // partAt is capped by the number of parts.
            const QTime moved = time.addSecs(step * unit[part]);
            const QString format = seconds ? VBTools::TimeFormatSeconds() : VBTools::TimeFormat();
            control->setText(vb::Format(vb::Variant::date(vb::fromQTime(moved)), format));
        }
        control->setSelection(start, length);
        keyCode = 0;
        break;
    }
    default:
        break;
    }
}

void CompleteDateEntry(ui::DateTimeEntry *control, bool goOnAfterClearing, bool oneDayLimit, bool skipFutureCheck)
{
    if (!control || control->dateTimeFormat() != ui::DateTimeEntry::UserDefined)
        return;
    const QString text = vb::Trim(control->text());
    const QString year = QString::number(vb::Year(vb::Date())).rightJustified(4, QLatin1Char('0'));
    const QString century = year.left(2);
    bool digitsOnly = !text.isEmpty();
    for (QChar c : text)
        digitsOnly = digitsOnly && c.isDigit();
    // Builds "dd.MM." from the leading digits, each part padded to two places: for "123", dm(2, 1)
    // gives "12.03.".
    const auto dm = [&](int dayDigits, int monthDigits) {
        return text.left(dayDigits).rightJustified(2, QLatin1Char('0')) + QLatin1Char('.') +
               text.mid(dayDigits, monthDigits).rightJustified(2, QLatin1Char('0')) + QLatin1Char('.');
    };

    QString completed;
    if (digitsOnly) {
        // In the year 2025, "15" becomes 01.05.2025, "1203" becomes 12.03.2025, "12034" becomes
        // 12.03.2024 and "120319" becomes 12.03.2019. Five digits replace just the last digit of
        // the year, six its last two. One digit, seven digits or more than eight have no reading
        // and leave the result empty.
        switch (text.size()) {
        case 2:
            completed = dm(1, 1) + year;
            break;
        case 3:
            completed = dm(2, 1) + year;
            break;
        case 4:
            completed = dm(2, 2) + year;
            break;
        case 5:
            completed = dm(2, 2) + year.left(3) + text.right(1);
            break;
        case 6:
            completed = dm(2, 2) + century + text.right(2);
            break;
        case 8:
            completed = dm(2, 2) + text.right(4);
            break;
        default:
            break;
        }
    } else if (text.size() == 8 && text.at(2) == QLatin1Char('.') && text.at(5) == QLatin1Char('.')) {
        // A two-digit year gets the current century: "12.03.98" first becomes 12.03.2098, and the
        // future check below may move it back.
        completed = text.left(6) + century + text.right(2);
    } else if (text.size() == 10 || (text.size() >= 2 && text.size() <= 6)) {
        // Typed with separators: read as the user wrote it.
        completed = text;
    }
    if (completed.isEmpty()) {
        // Input without a reading is removed from the entry. Unless the caller asks to go on, the
        // function ends here.
        control->clear();
        if (!goOnAfterClearing)
            return;
    }

    if (!skipFutureCheck && !completed.isEmpty()) {
        bool ok = false;
        const double date = vb::DateValue(completed, &ok);
        const double limit = oneDayLimit ? 1 : GLOBAL::ProjektDefaults().MaxFutureDays;
        // Dates count in days, so the limit is simply added to today. A later date is taken to
        // mean the previous century: 01.01.2050 entered in 2025 with a limit of one day becomes
        // 01.01.1950.
        if (ok && date > vb::Date() + limit) {
            const double back = vb::DateAdd(QStringLiteral("yyyy"), -100, date, &ok);
            if (ok)
                completed = vb::Format(vb::Variant::date(back), QStringLiteral("dd.mm.yyyy"));
        }
    }
    control->setText(VBTools::CompleteDateInput(completed, vb::Variant(QStringLiteral("01.01.1800")),
                                                vb::Variant(QStringLiteral("07.03.2519")), true));
}

namespace {

// The parts hour, minute, second of typed time digits, or nothing when the
// digits have no form.
std::optional<std::array<int, 3>> timeDigits(QString digits, bool seconds)
{
    // One or two digits normally mean minutes, so "45" is 00:45. With TimeCalcOff they mean hours:
    // "8" is extended to "800" and read as 08:00.
    if (GLOBAL::ProjektDefaults().TimeCalcOff && digits.size() <= 2)
        digits += QStringLiteral("00");
    if (seconds && digits.size() <= 4 && digits.size() >= 3)
        digits += QStringLiteral("00");
    switch (digits.size()) {
    case 1:
    case 2:
        // Minutes are not limited to 59; the caller works with the total, so "90" ends as 01:30.
        return std::array<int, 3>{0, digits.toInt(), 0};
    case 3:
    case 4:
        return std::array<int, 3>{digits.chopped(2).toInt(), digits.right(2).toInt(), 0};
    case 5:
    case 6:
        // The digits are counted from the right, so the hour may have one digit: "93015" splits
        // into 9, 30 and 15.
        return std::array<int, 3>{digits.chopped(4).toInt(), digits.mid(digits.size() - 4, 2).toInt(),
                                  digits.right(2).toInt()};
    default:
        return std::nullopt;
    }
}

}  // namespace

void CompleteTimeEntry(ui::DateTimeEntry *control)
{
    bool seconds = false;
    if (!isTimeEntry(control, seconds))
        return;
    const QString text = vb::Trim(control->text());
    if (text.isEmpty())
        return;

    std::optional<std::array<int, 3>> parts;
    static const QRegularExpression digitsOnly(QStringLiteral("^\\d+$"));
    // Minutes and seconds may be short or missing, so "8:" and "8:5" are accepted. A missing group
    // converts to 0, which makes "8:5" into 08:05.
    static const QRegularExpression separated(QStringLiteral("^(\\d{1,2})(?::(\\d{0,2}))?(?::(\\d{0,2}))?$"));
    if (digitsOnly.match(text).hasMatch()) {
        parts = timeDigits(text, seconds);
    } else if (const QRegularExpressionMatch m = separated.match(text); m.hasMatch()) {
        parts = std::array<int, 3>{m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()};
    }
    // Text in neither form stays as typed, unlike in CompleteDateEntry, which clears what it
    // cannot read.
    if (!parts)
        return;

    // The total carries overlong parts upward: 1:75 is 8100 seconds and becomes 02:15. Typed
    // seconds are dropped when the entry does not show them.
    qint64 total = qint64((*parts)[0]) * 3600 + qint64((*parts)[1]) * 60 + (seconds ? (*parts)[2] : 0);
    // A time of 24:00 or later is not wrapped; the input stays as it was typed.
    if (total >= 24 * 3600)
        return;
    const auto two = [](qint64 n) { return QString::number(n).rightJustified(2, QLatin1Char('0')); };
    QString completed = two(total / 3600) + QLatin1Char(':') + two(total / 60 % 60);
    if (seconds)
        completed += QLatin1Char(':') + two(total % 60);
    control->setText(completed);
}

}  // namespace OCXTools
