#include "util/VBToolsForms.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/ui/KeyState.h"
#include "platform/ui/ListItemData.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/OutlineAnimation.h"
#include "platform/ui/SystemColors.h"
#include "platform/vb/Format.h"
#include "platform/vb/Strings.h"
#include "platform/win/Paths.h"
#include "util/LanguageBas.h"
#include "util/Global.h"
#include "util/ProjektDefaultsCLS.h"
#include "util/ShellServices.h"
#include "util/VBToolsFiles.h"
#include "util/VBToolsGlobals.h"
#include "util/VBToolsIni.h"
#include "util/VBToolsProfile.h"

namespace VBTools {

namespace {

FormStyler g_styler;
int g_waitLevel = 0;
// Where the last form animation ended; a later one may head back there.
std::optional<QRect> g_lastAnimationEnd;
bool g_waitCursorShown = false;

const QString PositionSection = QStringLiteral("Position");

// Twips per pixel of the primary screen, horizontally and vertically.
struct Twips {
    double x = 15.0;
    double y = 15.0;
};

Twips twipsPerPixel()
{
    Twips t;
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        if (screen->logicalDotsPerInchX() > 0)
            t.x = TwipsPerInch / screen->logicalDotsPerInchX();
        if (screen->logicalDotsPerInchY() > 0)
            t.y = TwipsPerInch / screen->logicalDotsPerInchY();
    }
    return t;
}

QScreen *screenOf(const QWidget *form)
{
    if (form && form->screen())
        return form->screen();
    return QGuiApplication::primaryScreen();
}

bool isNormalState(const QWidget *form)
{
    return !(form->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

// A fixed-size form keeps its designed size; a resizable or borderless one
// takes the stored size.
bool takesStoredSize(const QWidget *form)
{
    return form->minimumSize() != form->maximumSize() || form->windowFlags().testFlag(Qt::FramelessWindowHint);
}

QString wholeWithComma(double value)
{
    return QString::number(std::lround(value)) + QLatin1Char(',');
}

// Positions live in the INI file, or in the project defaults' profile text
// when the program keeps its settings there.
QString readPosition(const QString &key)
{
    const ProjektDefaultsCLS &defaults = GLOBAL::ProjektDefaults();
    if (defaults.APIsActiv)
        return GetProfileValue(defaults.PositionSetting, PositionSection, key);
    return ReadIni(PositionSection, key, vb::Variant(QString())).toString();
}

void writePosition(const QString &key, const QString &value)
{
    ProjektDefaultsCLS &defaults = GLOBAL::ProjektDefaults();
    if (defaults.APIsActiv) {
        QString profile = defaults.PositionSetting.toString();
        if (SetProfileValue(profile, PositionSection, key, vb::Variant(value)))
            defaults.PositionSetting = vb::Variant(profile);
        return;
    }
    WriteIni(PositionSection, key, vb::Variant(value));
}

QString recordNumber(qint32 itemData)
{
    return vb::Format(vb::Variant(itemData), QStringLiteral("000000"));
}

// The controls of the form (not those of other windows parented to it).
QList<QWidget *> controlsOf(QWidget *form)
{
    QList<QWidget *> controls;
    if (!form)
        return controls;
    const QWidget *window = form->window();
    const QList<QWidget *> all = form->findChildren<QWidget *>();
    for (QWidget *w : all) {
        if (w->window() == window)
            controls.append(w);
    }
    return controls;
}

QWidget *controlByName(QWidget *form, const QString &name)
{
    const QList<QWidget *> controls = controlsOf(form);
    for (QWidget *w : controls) {
        if (w->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return w;
    }
    return nullptr;
}

void setCaption(QWidget *control, const QString &caption)
{
    if (auto *label = qobject_cast<QLabel *>(control))
        label->setText(caption);
    else if (auto *button = qobject_cast<QAbstractButton *>(control))
        button->setText(caption);
    else if (auto *group = qobject_cast<QGroupBox *>(control))
        group->setTitle(caption);
    else if (control && control->isWindow())
        control->setWindowTitle(caption);
    else if (control)
        control->setProperty("text", caption);
}

void setButton(QWidget *form, const char *name, int captionText, int enabled = -1)
{
    QWidget *button = controlByName(form, QString::fromLatin1(name));
    if (!button)
        return;
    if (captionText > 0)
        setCaption(button, LanguageBas::GetText(captionText));
    if (enabled >= 0)
        button->setEnabled(enabled != 0);
}

// The one default button of the form, as a form has at most one.
void makeDefault(QWidget *form, const char *name)
{
    auto *target = qobject_cast<QPushButton *>(controlByName(form, QString::fromLatin1(name)));
    if (!target)
        return;
    const QList<QWidget *> controls = controlsOf(form);
    for (QWidget *w : controls) {
        if (auto *button = qobject_cast<QPushButton *>(w); button && button != target)
            button->setDefault(false);
    }
    target->setDefault(true);
}

void forEachGiven(std::initializer_list<QWidget *> controls, const std::function<void(QWidget *)> &apply)
{
    for (QWidget *control : controls) {
        if (!control)
            return;
        apply(control);
    }
}

// A text box of its own, not the editor inside a combo box or spin box.
bool isTextBox(const QWidget *w)
{
    if (qobject_cast<const QPlainTextEdit *>(w))
        return true;
    if (!qobject_cast<const QLineEdit *>(w))
        return false;
    const QWidget *parent = w->parentWidget();
    return !qobject_cast<const QComboBox *>(parent) && !qobject_cast<const QAbstractSpinBox *>(parent);
}

QString controlText(const QWidget *control)
{
    if (auto *label = qobject_cast<const QLabel *>(control))
        return label->text();
    if (auto *edit = qobject_cast<const QLineEdit *>(control))
        return edit->text();
    if (auto *combo = qobject_cast<const QComboBox *>(control))
        return combo->currentText();
    if (auto *plain = qobject_cast<const QPlainTextEdit *>(control))
        return plain->toPlainText();
    if (auto *rich = qobject_cast<const QTextEdit *>(control))
        return rich->toPlainText();
    if (auto *button = qobject_cast<const QAbstractButton *>(control))
        return button->text();
    if (auto *group = qobject_cast<const QGroupBox *>(control))
        return group->title();
    return control ? control->property("text").toString() : QString();
}

void clearListSelection(QListWidget *list)
{
    list->clearSelection();
    list->setCurrentItem(nullptr);
}

bool hasRight(bool right, int refusal)
{
    if (right)
        return true;
    LanguageBas::ShowMsg(refusal, ui::OkOnly);
    return false;
}

}  // namespace

// ---- Windows ----

void SetFormStyler(FormStyler styler)
{
    g_styler = std::move(styler);
}

QString FormPositionKey(const QWidget *form, const QString &context)
{
    const QString ctx = context.isEmpty() ? util::ShellServices::instance().mainWindowTag() : context;
    QString formKey = vb::Trim(form->property("Tag").toString());
    if (formKey.isEmpty())
        formKey = form->objectName();
    return vb::UCase(ctx + QLatin1Char('.') + formKey);
}

namespace {
QPoint placeToKeep(const QWidget *form);
}

void SaveFormPosition(QWidget *form, const QString &context, qint32 extra1, qint32 extra2)
{
    if (!form || form->isMinimized())
        return;
    const Twips t = twipsPerPixel();
    const QPoint pos = placeToKeep(form);
    const QSize size = form->size();
    const int state = form->isMaximized() ? 2 : 0;
    const QString value = wholeWithComma(pos.y() * t.y) + wholeWithComma(pos.x() * t.x)
                          + wholeWithComma(size.height() * t.y) + wholeWithComma(size.width() * t.x)
                          + wholeWithComma(state) + wholeWithComma(std::max(extra1, 1)) + wholeWithComma(extra2);
    writePosition(FormPositionKey(form, context), value);
}

// ---- Placement ----
//
// A place is that of the form's frame (its pos()). Until the window manager
// has framed a form, its window asks for the frame's place as such, so the
// frame's corner lands there whenever the window manager answers. A form is
// placed once it has its size: a form not yet shown is placed now with the
// size it has and again when it is first shown. Its frame is kept inside the
// available area of its screen: the frame the window manager reported around
// it, else the one it put around another window of the program, else none;
// once the form is framed, a reported frame that sticks out is moved in. A
// form larger than that area is shrunk to it, down to its least size.

namespace {

// A title bar at 96 dots per inch: the step between windows offset from one
// another, and how near another window's corner a form's may not open.
constexpr int TitleBarAllowance = 32;

int scaled(int pixels, const QScreen *screen)
{
    const double scale = screen && screen->logicalDotsPerInchY() > 0 ? screen->logicalDotsPerInchY() / 96.0 : 1.0;
    return qRound(pixels * scale);
}

int titleBar(const QScreen *screen)
{
    return scaled(TitleBarAllowance, screen);
}

// Whether the form's frame geometry shows a frame around its client area;
// one that does not hold the client area is stale (seen at closing).
bool frameKnown(const QWidget *form)
{
    const QRect frame = form->frameGeometry();
    return frame != form->geometry() && frame.contains(form->geometry());
}

QMargins marginsOf(const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

// The frame the window manager reports around the form once it has framed
// it; its window is asked first, as the form's may lag behind or be stale.
std::optional<QMargins> reportedFrame(const QWidget *form)
{
    if (const QWindow *window = form->windowHandle(); window && window->handle()) {
        if (const QMargins frame = window->frameMargins(); !frame.isNull())
            return frame;
    }
    if (frameKnown(form))
        return marginsOf(form);
    return std::nullopt;
}

// The frame expected around the form: the one reported, else the one around
// another window of the program (one of the same kind first), else none.
QMargins expectedFrame(const QWidget *form)
{
    if (const std::optional<QMargins> frame = reportedFrame(form))
        return *frame;
    if (form->windowFlags().testFlag(Qt::FramelessWindowHint))
        return {};
    std::optional<QMargins> other;
    for (const QWidget *w : QApplication::topLevelWidgets()) {
        if (w == form || !w->isVisible() || w->isMinimized())
            continue;
        const std::optional<QMargins> frame = reportedFrame(w);
        if (!frame)
            continue;
        if (w->windowType() == form->windowType())
            return *frame;
        if (!other)
            other = frame;
    }
    return other.value_or(QMargins());
}

QSize frameSize(const QWidget *form)
{
    return form->size().grownBy(expectedFrame(form));
}

QScreen *screenNear(const QWidget *form, const QPoint &at)
{
    if (QScreen *screen = QGuiApplication::screenAt(at))
        return screen;
    if (const QWidget *main = util::ShellServices::instance().mainWindow(); main && main->screen())
        return main->screen();
    return screenOf(form);
}

// The least top and left a stored place is read back with, in twips.
constexpr double LeastPlace = 10.0;

// Where a window's frame may lie: the screen's available area, no nearer its
// corner than the least stored place, which would not read back as stored.
QRect roomOn(const QScreen *screen)
{
    QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    const Twips t = twipsPerPixel();
    room.setLeft(std::max(room.left(), qRound(LeastPlace / t.x)));
    room.setTop(std::max(room.top(), qRound(LeastPlace / t.y)));
    return room;
}

QSize leastSize(const QWidget *form)
{
    QSize least = form->minimumSize();
    if (form->layout())
        least = least.expandedTo(form->minimumSizeHint());
    return least;
}

// The nearest place inside the room for a rectangle of the given size; one
// larger than the room shows its top left corner.
QPoint movedInto(const QPoint &at, const QSize &size, const QRect &room)
{
    return {std::max(room.left(), std::min(at.x(), room.right() + 1 - size.width())),
            std::max(room.top(), std::min(at.y(), room.bottom() + 1 - size.height()))};
}

// Whether the form has its size: it was shown or sized (before, Qt gives it
// one only when it shows it).
bool hasItsSize(const QWidget *form)
{
    return form->isVisible() || form->testAttribute(Qt::WA_Resized);
}

// Puts the form's frame at the place. A window not yet framed asks the
// window manager to put its frame's corner there (one not yet made does so
// when it is made), whenever it answers: nothing is guessed of its frame.
void putAt(QWidget *form, const QPoint &at)
{
    if (QWindow *window = form->windowHandle();
        window && form->testAttribute(Qt::WA_WState_Created) && !reportedFrame(form)) {
        // Its window takes the form's size first (a form sized before it is
        // shown is not yet), so that showing it asks nothing else.
        if (window->size() != form->size())
            window->resize(form->size());
        window->setFramePosition(at);
    }
    form->move(at);
}

// Moves the form to the given place, or as near as keeps its frame inside the
// room; a form larger than the room shrinks to it, down to its least size.
// Returns the place put at.
QPoint placeInside(QWidget *form, const QPoint &at)
{
    const QRect room = roomOn(screenNear(form, at));
    const QMargins frame = expectedFrame(form);
    if (hasItsSize(form)) {
        const QSize fitted = form->size().boundedTo(room.size().shrunkBy(frame)).expandedTo(leastSize(form));
        if (fitted != form->size())
            form->resize(fitted);
    }
    const QPoint put = movedInto(at, form->size().grownBy(frame), room);
    putAt(form, put);
    return put;
}

QPoint centredOn(const QWidget *form, const QScreen *screen)
{
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    const QSize size = frameSize(form);
    return {area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2};
}

QPoint besideMainWindow()
{
    const Twips t = twipsPerPixel();
    const QPoint main = util::ShellServices::instance().mainWindowTopLeft();
    return {main.x() + qRound(600 / t.x), main.y() + qRound(800 / t.y)};
}

QPoint frameCorner(const QWidget *form);

// ---- Windows kept clear of one another ----

// The places a window opens at offset from another's, by a title bar.
QList<QPoint> offsetsFrom(const QPoint &from, int step)
{
    return {from + QPoint(step, step), from + QPoint(-step, step), from + QPoint(step, -step),
            from + QPoint(-step, -step)};
}

// Another shown window of the program whose frame's corner lies within a
// title bar of the place.
const QWidget *windowNear(const QWidget *form, const QPoint &at, int step)
{
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    const auto near = std::find_if(windows.cbegin(), windows.cend(), [&](const QWidget *w) {
        const Qt::WindowType type = w->windowType();
        if (w == form || !w->isVisible() || w->isMinimized()
            || (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool))
            return false;
        const QPoint apart = frameCorner(w) - at;
        return std::abs(apart.x()) < step && std::abs(apart.y()) < step;
    });
    return near != windows.cend() ? *near : nullptr;
}

// Where a form put clear of another window would have opened alone: that
// place stays the one stored for it unless the user moves it.
class ClearOfAnother : public QObject {
public:
    ClearOfAnother(QWidget *form, const QPoint &alone, const QPoint &put) : QObject(form), alone(alone), put(put)
    {
        setObjectName(QStringLiteral("VBTools.ClearOfAnother"));
    }
    static ClearOfAnother *of(const QWidget *form)
    {
        return form->findChild<ClearOfAnother *>(QStringLiteral("VBTools.ClearOfAnother"), Qt::FindDirectChildrenOnly);
    }
    static void forget(QWidget *form) { delete of(form); }

    QPoint alone;
    QPoint put;
};

// A form whose corner would lie within a title bar of another shown window's
// opens offset from that window, as a further look-up does from the last.
// Returns the place it was put at.
QPoint offsetFromAnother(QWidget *form, const QPoint &put)
{
    const QScreen *screen = screenNear(form, put);
    const int step = titleBar(screen);
    const QWidget *near = windowNear(form, put, step);
    if (!near)
        return put;
    const QRect room = roomOn(screen);
    const QSize size = frameSize(form);
    for (const QPoint &at : offsetsFrom(frameCorner(near), step)) {
        if (movedInto(at, size, room) == at && !windowNear(form, at, step)) {
            putAt(form, at);
            return at;
        }
    }
    return put;
}

// ---- Look-ups beside their editor ----

// The look-ups placed so far, with their editors: the last one of an editor
// that is still shown is where a further one is offset from.
QList<std::pair<QPointer<QWidget>, QPointer<QWidget>>> &lookUps()
{
    static QList<std::pair<QPointer<QWidget>, QPointer<QWidget>>> list;
    return list;
}

QWidget *lastLookUp(const QWidget *editor, const QWidget *except)
{
    auto &list = lookUps();
    list.removeIf([](const auto &entry) { return !entry.first || !entry.second; });
    for (auto it = list.crbegin(); it != list.crend(); ++it)
        if (it->first == editor && it->second != except && it->second->isVisible())
            return it->second;
    return nullptr;
}

// The editor's own buttons (not those of windows it owns), on the screen.
QList<QRect> buttonsOf(QWidget *editor)
{
    QList<QRect> rects;
    for (QWidget *w : controlsOf(editor))
        if (qobject_cast<QPushButton *>(w) && w->isVisibleTo(editor))
            rects.append(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
    return rects;
}

QRect unitedRects(const QList<QRect> &rects)
{
    QRect all;
    for (const QRect &r : rects)
        all = all.united(r);
    return all;
}

// Opens the look-up where it leaves its editor's buttons visible: beside the
// editor where the screen has room, else offset from the buttons; a further
// look-up of the same editor offset from the last. A stored place is kept
// unless it covers the buttons or lies near another window (then the look-up
// opens offset from that window where it can). Returns the place put at;
// clearOfAnother tells whether a stored place was left only for such a window.
QPoint placeBesideEditor(QWidget *lookUp, QWidget *editor, bool stored, bool *clearOfAnother)
{
    const QScreen *screen = screenNear(lookUp, lookUp->frameGeometry().center());
    const QRect room = roomOn(screen);
    const int step = titleBar(screen);
    const QSize size = frameSize(lookUp);
    const QList<QRect> buttons = buttonsOf(editor);
    const QWidget *last = lastLookUp(editor, lookUp);
    const auto coversButtons = [&](const QPoint &at) {
        const QRect outer(at, size);
        return std::any_of(buttons.cbegin(), buttons.cend(), [&](const QRect &b) { return outer.intersects(b); });
    };
    const auto covers = [&](const QPoint &at) { return coversButtons(at) || windowNear(lookUp, at, step); };
    const QPoint placed = lookUp->pos();
    *clearOfAnother = false;
    lookUps().append(std::pair<QPointer<QWidget>, QPointer<QWidget>>(editor, lookUp));
    if (stored && !covers(placed))
        return placed;

    QList<QPoint> candidates;
    const QWidget *near = windowNear(lookUp, placed, step);
    *clearOfAnother = stored && near && !coversButtons(placed);
    if (*clearOfAnother)
        candidates << offsetsFrom(frameCorner(near), step);
    if (last)
        candidates << offsetsFrom(frameCorner(last), step);
    const QRect outer = editor->frameGeometry();
    const QRect row = unitedRects(buttons);
    candidates << QPoint(outer.right() + 1, outer.top()) << QPoint(outer.left() - size.width(), outer.top());
    if (!row.isEmpty())
        candidates << QPoint(outer.left() + step, row.top() - size.height())
                   << QPoint(row.left() - size.width(), outer.top() + step)
                   << QPoint(outer.left() + step, row.bottom() + 1) << QPoint(row.right() + 1, outer.top() + step);
    const auto fits = [&](const QPoint &at) { return movedInto(at, size, room) == at && !covers(at); };
    QPoint chosen = movedInto(outer.topLeft() + QPoint(step, step), size, room);
    if (const auto fitting = std::find_if(candidates.cbegin(), candidates.cend(), fits); fitting != candidates.cend()) {
        chosen = *fitting;
    } else {
        // Nowhere whole: the nearest place on the screen that still leaves
        // the buttons visible.
        for (const QPoint &at : std::as_const(candidates)) {
            if (!coversButtons(movedInto(at, size, room))) {
                chosen = movedInto(at, size, room);
                break;
            }
        }
    }
    putAt(lookUp, chosen);
    return chosen;
}

// What a form not yet shown is placed by when it is: the place asked for
// (stored, centred or beside the main window) and, for a look-up, its editor.
// Once shown it waits for the window manager's frame: a frame that sticks out
// of the screen's available area is moved in, once.
class Placement : public QObject {
public:
    enum class Kind { Stored, Centred, BesideMainWindow };

    Placement(QWidget *form, Kind kind, const QPoint &wanted) : QObject(form), m_kind(kind), m_wanted(wanted)
    {
        setObjectName(QStringLiteral("VBTools.Placement"));
        form->installEventFilter(this);
    }
    static Placement *of(const QWidget *form)
    {
        Placement *p =
            form->findChild<Placement *>(QStringLiteral("VBTools.Placement"), Qt::FindDirectChildrenOnly);
        return p && !p->m_done ? p : nullptr;
    }

    void place(QWidget *form, bool shown)
    {
        if (!isNormalState(form))
            return;
        m_placing = true;
        QPoint at = m_wanted;
        const bool moved = form->pos() != m_placedAt;
        if (shown && moved)
            at = form->pos();  // moved on purpose since: only kept on the screen
        else if (m_kind == Kind::Centred)
            at = centredOn(form, screenOf(form));
        else if (m_kind == Kind::BesideMainWindow)
            at = besideMainWindow();
        m_placedAt = placeInside(form, at);
        if (shown && !moved) {
            const QPoint alone = m_placedAt;
            bool clear = false;
            if (m_editor) {
                m_placedAt = placeBesideEditor(form, m_editor, m_kind == Kind::Stored, &clear);
            } else {
                m_placedAt = offsetFromAnother(form, alone);
                clear = m_placedAt != alone;
            }
            ClearOfAnother::forget(form);
            if (clear && m_placedAt != alone)
                new ClearOfAnother(form, alone, m_placedAt);
        }
        m_placing = false;
    }
    void setEditor(QWidget *editor) { m_editor = editor; }
    // Before the window manager has framed the form: the place asked for.
    std::optional<QPoint> awaitedFrame() const
    {
        return m_shown ? std::optional<QPoint>(m_placedAt) : std::nullopt;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != parent() || m_placing || m_done)
            return false;
        auto *form = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::Show && !m_shown) {
            place(form, true);
            m_shown = true;
            if (reportedFrame(form))
                done(form);
        } else if (m_shown && event->type() == QEvent::Resize && !reportedFrame(form)) {
            // Resized before it is framed (a form sizing itself once shown):
            // its window would ask for the place as its client's.
            m_placing = true;
            putAt(form, m_placedAt);
            m_placing = false;
        } else if (m_shown && event->type() == QEvent::Move && framedAsAsked(form)) {
            keepInside(form);
            done(form);
        } else if (m_shown && event->type() == QEvent::Hide) {
            done(form);
        }
        return false;
    }

private:
    // Whether the window manager has framed the form where it was asked to;
    // the moves it makes before (it may first move the bare window) are not
    // where it leaves it.
    bool framedAsAsked(const QWidget *form) const
    {
        const std::optional<QMargins> frame = reportedFrame(form);
        return frame && form->geometry().topLeft() - QPoint(frame->left(), frame->top()) == m_placedAt;
    }
    // The frame the window manager put around the form lies inside the
    // screen's available area, or the form is moved in.
    void keepInside(QWidget *form)
    {
        const QRect outer = form->geometry().marginsAdded(*reportedFrame(form));
        if (!isNormalState(form) || roomOn(screenNear(form, outer.center())).contains(outer))
            return;
        m_placing = true;
        const QPoint put = placeInside(form, outer.topLeft());
        if (ClearOfAnother *clear = ClearOfAnother::of(form); clear && clear->put == m_placedAt)
            clear->put = put;
        m_placedAt = put;
        m_placing = false;
    }
    void done(QWidget *form)
    {
        m_done = true;
        form->removeEventFilter(this);
        deleteLater();
    }

    Kind m_kind;
    QPoint m_wanted;
    QPoint m_placedAt;
    bool m_shown = false;
    bool m_placing = false;
    bool m_done = false;
    QPointer<QWidget> m_editor;
};

// The corner of the form's frame: until the window manager has framed a form
// placed here, the place asked for, as the frame will lie there.
QPoint frameCorner(const QWidget *form)
{
    if (const Placement *placement = Placement::of(form))
        if (const std::optional<QPoint> awaited = placement->awaitedFrame())
            return *awaited;
    if (const std::optional<QMargins> frame = reportedFrame(form))
        return form->geometry().topLeft() - QPoint(frame->left(), frame->top());
    return form->pos();
}

// The place to store: where the form lies, unless it was put clear of
// another window and not moved since: then where it would open alone.
QPoint placeToKeep(const QWidget *form)
{
    const QPoint corner = frameCorner(form);
    if (const ClearOfAnother *clear = ClearOfAnother::of(form); clear && clear->put == corner)
        return clear->alone;
    return corner;
}

void placeForm(QWidget *form, Placement::Kind kind, const QPoint &wanted)
{
    if (Placement *old = Placement::of(form)) {
        form->removeEventFilter(old);
        delete old;
    }
    ClearOfAnother::forget(form);
    auto *placement = new Placement(form, kind, wanted);
    placement->place(form, false);
    if (form->isVisible())
        delete placement;
}

}  // namespace

qint32 RestoreFormPosition(QWidget *form, bool nearMainWindow, const QString &context, bool noStyle)
{
    if (!form)
        return 0;
    if (!noStyle && g_styler)
        g_styler(form);
    const QString entry = readPosition(FormPositionKey(form, context));
    const QStringList items = entry.split(QLatin1Char(','));
    auto item = [&items](int n) { return n <= items.size() ? vb::Val(items.at(n - 1)) : 0.0; };
    const Twips t = twipsPerPixel();

    if (vb::Trim(entry).isEmpty()) {
        if (nearMainWindow)
            placeForm(form, Placement::Kind::BesideMainWindow, besideMainWindow());
        else
            CenterForm(form);
    } else if (isNormalState(form)) {
        if (takesStoredSize(form)) {
            const double height = std::max(item(3), 50.0);
            const double width = std::max(item(4), 100.0);
            form->resize(qRound(width / t.x), qRound(height / t.y));
        }
        const QPoint stored(qRound(std::max(item(2), LeastPlace) / t.x), qRound(std::max(item(1), LeastPlace) / t.y));
        placeForm(form, Placement::Kind::Stored, stored);
    }
    const double extra2 = item(7);
    return extra2 != 0 ? qint32(std::lround(item(6) * extra2)) : 0;
}

void CenterForm(QWidget *form)
{
    if (!form || form->isMinimized() || form->isMaximized())
        return;
    placeForm(form, Placement::Kind::Centred, centredOn(form, screenOf(form)));
}

void PlaceAsLookUp(QWidget *lookUp, QWidget *editor)
{
    if (!lookUp || !editor)
        return;
    Placement *placement = Placement::of(lookUp);
    if (!placement)
        placement = new Placement(lookUp, Placement::Kind::Stored, lookUp->pos());
    placement->setEditor(editor);
    if (lookUp->isVisible()) {
        placement->place(lookUp, true);
        delete placement;
    }
}

void WaitCursorOn(QWidget *control)
{
    if (control)
        control->setEnabled(false);
    ++g_waitLevel;
    if (!g_waitCursorShown && qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        g_waitCursorShown = true;
    }
}

void WaitCursorOff(QWidget *control)
{
    if (control)
        control->setEnabled(true);
    if (g_waitLevel > 0)
        --g_waitLevel;
    if (g_waitLevel == 0 && g_waitCursorShown) {
        QGuiApplication::restoreOverrideCursor();
        g_waitCursorShown = false;
    }
}

int WaitCursorLevel()
{
    return g_waitLevel;
}

// ---- Buttons of editing forms ----

void SetEditModeButtons(QWidget *form, int state, bool noDefault)
{
    if (state == 0) {
        setButton(form, "BMAccept", 1);
        setButton(form, "BMDel", 4, 1);
        setButton(form, "BMEnd", 6);
    } else if (state == 1) {
        setButton(form, "BMAccept", 29);
        if (!noDefault)
            makeDefault(form, "BMAccept");
        setButton(form, "BMDel", 4, 0);
        setButton(form, "BMEnd", 7);
    }
}

void SetEditModeButtonsNoDel(QWidget *form, int state, bool keepAcceptCaption, bool noDefault)
{
    const int acceptCaption = keepAcceptCaption ? 0 : 29;
    if (state == 0) {
        setButton(form, "BMAccept", acceptCaption, 0);
        setButton(form, "BMEnd", 6);
        makeDefault(form, "BMEnd");
    } else if (state == 1) {
        setButton(form, "BMAccept", acceptCaption, 1);
        if (!noDefault)
            makeDefault(form, "BMAccept");
        setButton(form, "BMEnd", 7);
    }
}

void SetOkCancelButtons(QWidget *form, int state, QWidget *acceptButton, QWidget *cancelButton)
{
    QWidget *accept = acceptButton ? acceptButton : controlByName(form, QStringLiteral("BMAccept"));
    QWidget *cancel = cancelButton ? cancelButton : controlByName(form, QStringLiteral("BMCancel"));
    for (auto [button, text] : {std::pair{cancel, 7}, std::pair{accept, 29}}) {
        if (!button)
            continue;
        setCaption(button, LanguageBas::GetText(text));
        if (state == 0 || state == 1)
            button->setEnabled(state == 1);
    }
}

// ---- Control groups ----

void EnableControls(QWidget *c1, QWidget *c2, QWidget *c3, QWidget *c4, QWidget *c5)
{
    forEachGiven({c1, c2, c3, c4, c5}, [](QWidget *w) { w->setEnabled(true); });
}

void DisableControls(QWidget *c1, QWidget *c2, QWidget *c3, QWidget *c4, QWidget *c5)
{
    forEachGiven({c1, c2, c3, c4, c5}, [](QWidget *w) { w->setEnabled(false); });
}

void ShowControls(QWidget *c1, QWidget *c2, QWidget *c3, QWidget *c4, QWidget *c5)
{
    forEachGiven({c1, c2, c3, c4, c5}, [](QWidget *w) { w->setVisible(true); });
}

void HideControls(QWidget *c1, QWidget *c2, QWidget *c3, QWidget *c4, QWidget *c5)
{
    forEachGiven({c1, c2, c3, c4, c5}, [](QWidget *w) { w->setVisible(false); });
}

// ---- Single controls ----

void TrimTextBoxes(QWidget *form)
{
    const QList<QWidget *> controls = controlsOf(form);
    for (QWidget *w : controls) {
        if (!isTextBox(w))
            continue;
        // Only a text that changes is written, so that no change handler runs for nothing.
        if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            const QString trimmed = vb::Trim(edit->text());
            if (trimmed != edit->text())
                edit->setText(trimmed);
        } else if (auto *plain = qobject_cast<QPlainTextEdit *>(w)) {
            const QString trimmed = vb::Trim(plain->toPlainText());
            if (trimmed != plain->toPlainText())
                plain->setPlainText(trimmed);
        }
    }
}

namespace {

// A control the program gave the focus while its window was not active (a
// form not shown yet, a window still coming back after a box): the focus
// arrives with the window's activation and still counts as entered.
class AwaitedFocus : public QObject {
public:
    static AwaitedFocus &instance()
    {
        static AwaitedFocus awaited;
        return awaited;
    }
    void await(QWidget *control)
    {
        if (m_control && m_control != control)
            m_control->removeEventFilter(this);
        m_control = control;
        if (control)
            control->installEventFilter(this);
    }
    bool arriving() const { return m_control && m_control == QApplication::focusWidget(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Installed last, this filter sees the focus before the control's
        // own filters, which ask arriving(): it ends once they have, at the
        // latest when the control loses the focus again.
        if (watched != m_control)
            return false;
        if (event->type() == QEvent::FocusIn)
            QTimer::singleShot(0, this, [this, control = m_control] {
                if (m_control == control)
                    await(nullptr);
            });
        else if (event->type() == QEvent::FocusOut)
            await(nullptr);
        return false;
    }

private:
    QPointer<QWidget> m_control;
};

}  // namespace

void SafeSetFocus(QWidget *control)
{
    if (!control || !control->isEnabled())
        return;
    control->setFocus();
    QWidget *target = control;
    while (target->focusProxy())
        target = target->focusProxy();
    if (QApplication::focusWidget() != target)
        AwaitedFocus::instance().await(target);
}

void SetTabChain(const QList<QWidget *> &controls)
{
    for (qsizetype i = 1; i < controls.size(); ++i)
        QWidget::setTabOrder(controls.at(i - 1), controls.at(i));
}

void SelectAllText(QWidget *textBox)
{
    if (auto *edit = qobject_cast<QLineEdit *>(textBox))
        edit->setSelection(0, int(edit->text().size()));
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(textBox))
        plain->selectAll();
    else if (auto *rich = qobject_cast<QTextEdit *>(textBox))
        rich->selectAll();
}

bool EnteredControl(const QEvent *event)
{
    if (event->type() != QEvent::FocusIn)
        return false;
    if (AwaitedFocus::instance().arriving())
        return true;
    const Qt::FocusReason reason = static_cast<const QFocusEvent *>(event)->reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

bool IsControlEmpty(const QWidget *control)
{
    return vb::Trim(controlText(control)).isEmpty();
}

void SetCaptionText(QWidget *control, int n)
{
    setCaption(control, LanguageBas::GetText(n));
}

void ShowPicture(QLabel *picture, const QString &file)
{
    if (!picture)
        return;
    if (!FileExists(file)) {
        picture->hide();
        return;
    }
    QImageReader reader(win::findPathNoCase(vb::Trim(file)));
    const QImage image = reader.read();
    if (image.isNull())
        LanguageBas::ShowMsgVar(22150, file, QString(), QString(), ui::OkOnly);
    else
        picture->setPixmap(QPixmap::fromImage(image));
    picture->show();
}

// ---- List boxes ----

void SelectAllListItems(QListWidget *list)
{
    if (!list)
        return;
    WaitCursorOn();
    if (IsCtrlPressed()) {
        if (list->selectionMode() == QAbstractItemView::MultiSelection
            || list->selectionMode() == QAbstractItemView::ExtendedSelection) {
            list->selectAll();
        } else {
            for (int i = 0; i < list->count(); ++i)
                list->item(i)->setSelected(true);
        }
    } else {
        list->clearSelection();
    }
    WaitCursorOff();
}

void DeselectAllListItems(QListWidget *list)
{
    if (list)
        list->clearSelection();
}

void SelectListItemsByData(QListWidget *list, const QString &numberList)
{
    if (!list)
        return;
    WaitCursorOn();
    if (vb::Trim(numberList).isEmpty()) {
        list->clearSelection();
    } else {
        // Whole entries are compared: a seven-digit number must not select the
        // six-digit number it ends with.
        QStringList entries = numberList.split(QLatin1Char('|'));
        entries.removeLast();
        const QSet<QString> wanted(entries.begin(), entries.end());
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem *item = list->item(i);
            const bool select = wanted.contains(recordNumber(ui::itemData(item)));
            if (item->isSelected() != select)
                item->setSelected(select);
        }
    }
    WaitCursorOff();
}

void ShowSelectedCount(QListWidget *list, QLabel *label)
{
    if (!list || !label)
        return;
    label->setText(vb::Format(vb::Variant(int(list->selectedItems().size())), QStringLiteral("#,##0")));
}

QString GetSelectedItemData(QListWidget *list, qint16 max)
{
    QString numbers;
    if (!list)
        return numbers;
    int selected = 0;
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem *item = list->item(i);
        if (!item->isSelected())
            continue;
        if (++selected > max) {
            if (max == 1)
                LanguageBas::ShowMsg(2544, ui::OkOnly);
            else
                LanguageBas::ShowMsgVar(22002, QString::number(max), QString(), QString(), ui::OkOnly);
            break;
        }
        numbers += recordNumber(ui::itemData(item)) + QLatin1Char('|');
    }
    return numbers;
}

qint32 GetListItemData(QListWidget *list)
{
    if (!list)
        return 0;
    const QListWidgetItem *current = list->currentItem();
    return current && current->isSelected() ? ui::itemData(current) : 0;
}

void SelectListItemByData(qint32 number, QListWidget *list)
{
    if (!list)
        return;
    if (number == 0) {
        clearListSelection(list);
        return;
    }
    const QListWidgetItem *current = list->currentItem();
    if (current && current->isSelected() && ui::itemData(current) == number)
        return;
    for (int i = 0; i < list->count(); ++i) {
        if (ui::itemData(list->item(i)) == number) {
            list->setCurrentRow(i, QItemSelectionModel::ClearAndSelect);
            return;
        }
    }
    clearListSelection(list);
}

void CopyListItems(QListWidget *source, QListWidget *target)
{
    if (!source || !target)
        return;
    target->clear();
    for (int i = 0; i < source->count(); ++i) {
        auto *copy = new QListWidgetItem(source->item(i)->text());
        ui::setItemData(copy, ui::itemData(source->item(i)));
        target->addItem(copy);
    }
}

void SelectListItemByCode(QLineEdit *textBox, QListWidget *list)
{
    if (!textBox || !list)
        return;
    const QString code = vb::UCase(textBox->text());
    if (code != textBox->text())
        textBox->setText(code);
    if (vb::Trim(code).isEmpty()) {
        clearListSelection(list);
        return;
    }
    const QString suffix = QLatin1Char('(') + vb::Trim(code) + QLatin1Char(')');
    for (int i = 0; i < list->count(); ++i) {
        if (vb::UCase(vb::Trim(list->item(i)->text())).endsWith(suffix)) {
            list->setCurrentRow(i, QItemSelectionModel::ClearAndSelect);
            return;
        }
    }
    textBox->clear();
    clearListSelection(list);
    LanguageBas::ShowMsg(22070, ui::OkOnly);
    textBox->setFocus();
}

// ---- Rights ----

bool CheckUserCanDelete(QWidget *form, bool allowed)
{
    if (GLOBAL::ProjektDefaults().UserCanDel && allowed) {
        if (GetGlobalValue(GVLoeschAbfrage).isEmpty())
            return true;
        return LanguageBas::ShowMsg(22020, ui::Question | ui::YesNo) == ui::AnswerYes;
    }
    if (QWidget *del = controlByName(form, QStringLiteral("BMDel")))
        del->setEnabled(false);
    LanguageBas::ShowMsg(22040, ui::OkOnly);
    return false;
}

bool CheckUserCanModify()
{
    return hasRight(GLOBAL::ProjektDefaults().UserCanModify, 22030);
}

bool CheckUserCanNew()
{
    return hasRight(GLOBAL::ProjektDefaults().UserCanNew, 22050);
}

// ---- Keys, colours, screen ----

bool IsCtrlPressed()
{
    return ui::KeyState::instance().isDown(Qt::Key_Control);
}

bool IsShiftPressed()
{
    return ui::KeyState::instance().isDown(Qt::Key_Shift);
}

bool IsAltPressed()
{
    return ui::KeyState::instance().isDown(Qt::Key_Alt);
}

bool IsEscPressed()
{
    return ui::KeyState::instance().isDown(Qt::Key_Escape);
}

bool IsEKeyPressed()
{
    return ui::KeyState::instance().isDown(Qt::Key_E);
}

qint32 GetSysColorSafe(qint32 index)
{
    quint32 color = 0;
    if (ui::systemColor(index, &color) && color <= 0xFFFFFFu)
        return qint32(color);
    return WindowBackgroundColorRef;
}

int GetScreenPixelsPerInch()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? qRound(screen->logicalDotsPerInchX()) : 96;
}

int NoHelpHook(QWidget *, int message, qint64, qint64)
{
    if (message == HelpRequestMessage)
        ui::MessageService::instance().show(QStringLiteral("Es ist keine Hilfe verfügbar"), LanguageBas::ProgramTitle(),
                                            ui::OkOnly);
    return message;
}

namespace {
class NoHelpFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F1
            && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
            NoHelpHook(qobject_cast<QWidget *>(watched), HelpRequestMessage, 0, 0);
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// A font's size in points, whether it was given in points or pixels.
double pointSize(const QFont &font)
{
    if (font.pointSizeF() > 0)
        return font.pointSizeF();
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    return std::abs(72.0 * font.pixelSize() / dpi);
}
}  // namespace

QObject *InstallNoHelpHook(QWidget *form)
{
    if (!form)
        return nullptr;
    auto *filter = new NoHelpFilter(form);
    form->installEventFilter(filter);
    for (QWidget *child : form->findChildren<QWidget *>())
        child->installEventFilter(filter);
    return filter;
}

SystemFontSizes ReadSystemFonts()
{
    SystemFontSizes sizes;
    sizes.caption = pointSize(QFontDatabase::systemFont(QFontDatabase::TitleFont));
    sizes.smallCaption = pointSize(QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont));
    sizes.menu = pointSize(QApplication::font("QMenu"));
    sizes.status = pointSize(QApplication::font("QStatusBar"));
    sizes.message = pointSize(QApplication::font("QMessageBox"));
    sizes.iconTitle = pointSize(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    return sizes;
}

bool IsFormLoaded(const QWidget *form)
{
    return form && QApplication::topLevelWidgets().contains(const_cast<QWidget *>(form));
}

void RefreshFrames(QWidget *form)
{
    if (!form)
        return;
    bool any = false;
    const QList<QWidget *> controls = controlsOf(form);
    for (QWidget *w : controls) {
        if (qobject_cast<QGroupBox *>(w)) {
            w->repaint();
            any = true;
        }
    }
    if (!any)
        form->repaint();
}

void AnimateForm(int mode, QWidget *form, bool toScreen)
{
    if (!form)
        return;
    const QRect formRect = form->frameGeometry();
    const QRect mouse(QCursor::pos(), QSize(1, 1));
    QRect from = formRect;
    QRect to;
    if (mode == 1) {
        from = mouse;
        to = formRect;
    } else if (toScreen) {
        const QScreen *screen = screenOf(form);
        to = screen ? screen->geometry() : formRect;
    } else {
        // The first closing animation has nothing before it: back to the pointer.
        to = g_lastAnimationEnd.value_or(mouse);
    }
    g_lastAnimationEnd = to;
    ui::OutlineAnimation::instance().run(from, to);
    if (mode == 1)
        form->show();
}

QString StripQuotes(const vb::Variant &value)
{
    const QString text = vb::Trim(value.toString());
    if (text.size() >= 3 && (text.front() == QLatin1Char('\'') || text.front() == QLatin1Char('"'))
        && text.back() == text.front())
        return text.mid(1, text.size() - 2);
    return text;
}

QString SplitIntoBlocks(const QString &text, int width, int gap)
{
    const QString trimmed = vb::Trim(text);
    // A width below 1 leaves the text in one piece instead of never ending.
    const int step = width < 1 ? std::max(int(trimmed.size()), 1) : width;
    const QString blanks(std::max(gap, 0), QLatin1Char(' '));
    QString out;
    for (int i = 0; i < trimmed.size(); i += step)
        out += trimmed.mid(i, step) + blanks;
    return out;
}

}  // namespace VBTools
