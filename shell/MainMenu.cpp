/*
 * Builds the main window's menus, toolbar and status bar from the shared command table and routes
 * their triggers through runCommand. An event filter on the whole application keeps input away
 * from the window while a form has it disabled, and remembers which owned form was used last so
 * that it can be brought forward. Three flags steer the end of the program: m_endConfirmed holds a
 * session end the user agreed to, m_sessionClosing marks the close that this end brings, and
 * m_unloading marks that the exit is under way. A normal close goes through closeEvent and unload,
 * a session end through commitData and then sessionQuits, and both ask the open windows by way of
 * confirmProgramEnd.
 */
#include "shell/MainMenu.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QApplication>
#include <QScreen>
#include <QSessionManager>
#include <QWindow>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "framework/ConverterBox.h"
#include "framework/HandOver.h"
#include "framework/PrintStartService.h"
#include "framework/Targets.h"
#include "framework/UnsavedWork.h"
#include "platform/richtext/RichTextBox.h"
#include "platform/ui/ExitService.h"
#include "shell/MainMenuDispatch.h"
#include "shell/ShellState.h"
#include "util/LanguageBas.h"
#include "util/ShellServices.h"
#include "util/VBToolsForms.h"
#include "util/VBToolsGlobals.h"

namespace {

using shell::CommandSource;

// Pixels to twips on the window's screen (15 at 96 dots per inch).
double twipsPerPixel(const QWidget *w, bool vertical)
{
    // A window without a screen falls back to the primary one, and with no screen at all the
    // factor for 96 dpi is used. Higher density means fewer twips per pixel: 1440 / 96 gives 15,
    // 1440 / 120 gives 12.
    const QScreen *screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return 15.0;
    const double dpi = vertical ? screen->logicalDotsPerInchY() : screen->logicalDotsPerInchX();
    return dpi > 0 ? VBTools::TwipsPerInch / dpi : 15.0;
}

CommandSource sourceOf(framework::MenuArray menu)
{
    switch (menu) {
    case framework::MenuArray::Datei:
        return CommandSource::Datei;
    case framework::MenuArray::Bearbeiten:
        return CommandSource::Bearbeiten;
    case framework::MenuArray::Kataloge:
        return CommandSource::Kataloge;
    case framework::MenuArray::Extras:
        return CommandSource::Extras;
    case framework::MenuArray::Info:
        return CommandSource::Info;
    case framework::MenuArray::Pro:
        return CommandSource::Pro;
    }
    // Reached only by a value outside the six enumerators, which then counts as Datei.
    return CommandSource::Datei;
}

// The index alone is not enough as a key: the same number may occur under two sources, so
// m_actions is keyed by both.
QPair<int, int> key(CommandSource source, int index)
{
    return {int(source), index};
}

// The main window that asks before every end of the program (the newest).
MainMenu *g_asking = nullptr;

// Adapts Qt's session manager to the interface that commitData works with. It keeps a plain
// reference, so it may live no longer than the signal handler that was given the manager.
class SessionManagerEnd : public MainMenu::SessionEnd {
public:
    explicit SessionManagerEnd(QSessionManager &manager) : m_manager(manager) {}
    bool allowsInteraction() override { return m_manager.allowsInteraction(); }
    void release() override { m_manager.release(); }
    void cancel() override { m_manager.cancel(); }

private:
    QSessionManager &m_manager;
};

}  // namespace

MainMenu::MainMenu(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainMenu"));
    setProperty("Tag", m_tag);
    setWindowTitle(QStringLiteral("Meravo 32"));
    resize(1024, 680);  // fits a 1366 x 768 screen with task and title bar
    // The smallest size, 7245 x 975 twips.
    setMinimumSize(483, 65);

    m_background = new QWidget(this);
    m_background->setObjectName(QStringLiteral("MainMenuBackground"));
    m_background->setAutoFillBackground(true);
    QPalette p = m_background->palette();
    p.setColor(QPalette::Window, palette().color(QPalette::Dark));
    m_background->setPalette(p);
    // The application-wide filter below sees these events too, and sees them first; when it
    // returns true, this second call does not happen.
    m_background->installEventFilter(this);
    setCentralWidget(m_background);

    ImportLab = new QLabel(QStringLiteral("Datensätze importiert: "), m_background);
    ImportLab->setObjectName(QStringLiteral("ImportLab"));
    ImportLab->setAlignment(Qt::AlignCenter);
    ImportLab->setAttribute(Qt::WA_TranslucentBackground);
    QFont big = ImportLab->font();
    big.setPointSize(20);
    big.setBold(true);
    ImportLab->setFont(big);
    ImportLab->hide();

    RTFKonverter = new richtext::RichTextBox(this);
    RTFKonverter->setObjectName(QStringLiteral("RTFKonverter"));
    RTFKonverter->hide();
    framework::InstallConverterBox(RTFKonverter);
    cmDialog.Owner = this;

    buildMenus();
    buildToolbar();
    buildStatusBar();
    // Input meant for this window while a form keeps it disabled, and the
    // forms' activation and showing, pass through eventFilter.
    qApp->installEventFilter(this);
    // The session manager waits for the answer while the signal is being delivered, so the slot
    // has to run directly and finish its questions before it returns.
    connect(
        qApp, &QGuiApplication::commitDataRequest, this,
        [this](QSessionManager &manager) {
            SessionManagerEnd end(manager);
            commitData(end);
        },
        Qt::DirectConnection);
    // Whoever ends the program asks the windows first, unless this window's
    // unloading (or the agreed session end) asked them already.
    g_asking = this;
    // The lambda captures nothing and looks up g_asking at each call, so it stays valid after the
    // window is destroyed; with no window left it agrees to the end.
    ui::ExitService::setEndQuestion([] {
        MainMenu *w = g_asking;
        return !w || w->m_unloading || w->m_sessionClosing || w->confirmProgramEnd();
    });
}

MainMenu::~MainMenu()
{
    // A newer main window may have taken over the role in the meantime, so the pointer is cleared
    // only if it still names this one. The same goes for the service instance below.
    if (g_asking == this)
        g_asking = nullptr;
    // RTFKonverter is a child and is deleted after this body, in the base class destructors, so
    // its registration has to go first.
    framework::InstallConverterBox(nullptr);
    if (framework::MainWindowService::instance() == this)
        framework::MainWindowService::install(nullptr);
}

void MainMenu::buildMenus()
{
    struct Top {
        int index;
        const char *caption;
        CommandSource source;
        const char *name;
    };
    const Top tops[] = {
        {100, "&Datei    ", CommandSource::Datei, "MenuDatei"},
        {200, "&Bearbeiten    ", CommandSource::Bearbeiten, "MenuBearbeiten"},
        {300, "&Kataloge    ", CommandSource::Kataloge, "MenuKataloge"},
        {400, "&Extras    ", CommandSource::Extras, "MenuExtras"},
        {500, "&Info    ", CommandSource::Info, "MenuInfo"},
        {600, "Wartung", CommandSource::Pro, "MenuPro"},
    };
    for (const Top &t : tops) {
        QMenu *menu = menuBar()->addMenu(QString::fromUtf8(t.caption));
        menu->setObjectName(QStringLiteral("MenuTop_%1").arg(t.index));
        menu->menuAction()->setObjectName(QStringLiteral("MenuTop_%1").arg(t.index));
        menu->menuAction()->setProperty("index", t.index);
        m_topMenus.insert(t.index, menu);
        // The table is walked once per top menu, so the entries of a menu appear in table order.
        for (const shell::MainCommand &c : shell::MainCommands()) {
            if (c.source != t.source)
                continue;
            QAction *a = c.how == shell::ShowKind::Separator ? menu->addSeparator() : menu->addAction(c.caption);
            a->setObjectName(shell::CommandObjectName(c.source, c.index));
            a->setProperty("index", c.index);
            // Hidden commands get an action as well, so that setMenuItemVisible can show them
            // later.
            a->setVisible(!c.hidden);
            if (c.how != shell::ShowKind::Separator) {
                // Source and index are copied, so the connection does not hold on to the table
                // entry.
                const CommandSource source = c.source;
                const int index = c.index;
                connect(a, &QAction::triggered, this, [this, source, index] { runCommand(source, index); });
            }
            // Separators are stored too and can therefore be shown or hidden by index like any
            // other item.
            m_actions.insert(key(c.source, c.index), a);
        }
    }
}

void MainMenu::buildToolbar()
{
    Toolbar1 = new QToolBar(QStringLiteral("Toolbar1"), this);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setMovable(false);
    // The buttons' pictures (MainMenuImageList) are not shipped; each button
    // shows its caption.
    Toolbar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    addToolBar(Qt::LeftToolBarArea, Toolbar1);
    for (const shell::MainCommand &c : shell::MainCommands()) {
        if (c.source != CommandSource::Toolbar)
            continue;
        QAction *a = c.how == shell::ShowKind::Separator ? Toolbar1->addSeparator() : Toolbar1->addAction(c.caption);
        a->setObjectName(shell::CommandObjectName(c.source, c.index));
        a->setProperty("index", c.index);
        if (c.how != shell::ShowKind::Separator) {
            // In a caption "&&" stands for one visible ampersand, but a tooltip shows its text as
            // it is: "A && B" has to become "A & B".
            a->setToolTip(QString(c.tooltip).replace(QStringLiteral("&&"), QStringLiteral("&")));
            const int index = c.index;
            connect(a, &QAction::triggered, this, [this, index] { runCommand(CommandSource::Toolbar, index); });
        }
        m_actions.insert(key(c.source, c.index), a);
    }
}

void MainMenu::buildStatusBar()
{
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    setStatusBar(StatusBar1);
    for (int panel = 1; panel <= 4; ++panel) {
        auto *label = new QLabel(StatusBar1);
        label->setObjectName(QStringLiteral("StatusBar1_Panel%1").arg(panel));
        label->setMinimumWidth(panel == 4 ? 220 : 120);
        label->installEventFilter(this);
        // Panel 4 has stretch 1 and takes the spare width; the others have stretch 0 and do not
        // grow with the bar.
        StatusBar1->addPermanentWidget(label, panel == 4 ? 1 : 0);
        m_panels.insert(panel, label);
    }
    StatusBar1->installEventFilter(this);
}

QAction *MainMenu::action(CommandSource source, int index) const
{
    // An unknown pair yields nullptr, which the setters and getters below rely on to ignore it or
    // to return false or an empty text.
    return m_actions.value(key(source, index));
}

bool MainMenu::runCommand(CommandSource source, int index)
{
    const shell::MainCommand *c = shell::FindMainCommand(source, index);
    // While the window is disabled, commands from Info and Pro still run; those from other sources
    // return false, as does a pair that is not in the table.
    if (!c || (!m_enabled && source != CommandSource::Info && source != CommandSource::Pro))
        return false;
    return shell::RunMainCommand(*this, *c);
}

void MainMenu::load()
{
    VBTools::SetGlobalValue(VBTools::GVEdition, vb::Variant(qint32(30)));
    VBTools::RestoreFormPosition(this, false);
}

void MainMenu::setMenuItemVisible(framework::MenuArray menu, int index, bool visible)
{
    if (QAction *a = action(sourceOf(menu), index))
        a->setVisible(visible);
}

bool MainMenu::isMenuItemVisible(framework::MenuArray menu, int index) const
{
    const QAction *a = action(sourceOf(menu), index);
    return a && a->isVisible();
}

void MainMenu::setMenuItemCaption(framework::MenuArray menu, int index, const QString &caption)
{
    if (QAction *a = action(sourceOf(menu), index))
        a->setText(caption);
}

QString MainMenu::menuItemCaption(framework::MenuArray menu, int index) const
{
    const QAction *a = action(sourceOf(menu), index);
    return a ? a->text() : QString();
}

void MainMenu::setTopMenuVisible(int index, bool visible)
{
    // Takes the index of the top menu itself, 100 to 600, not that of an item; an unknown number
    // does nothing.
    if (QMenu *menu = m_topMenus.value(index))
        menu->menuAction()->setVisible(visible);
}

bool MainMenu::isTopMenuVisible(int index) const
{
    const QMenu *menu = m_topMenus.value(index);
    return menu && menu->menuAction()->isVisible();
}

void MainMenu::setToolbarButtonVisible(int button, bool visible)
{
    if (QAction *a = action(CommandSource::Toolbar, button))
        a->setVisible(visible);
}

bool MainMenu::isToolbarButtonVisible(int button) const
{
    const QAction *a = action(CommandSource::Toolbar, button);
    return a && a->isVisible();
}

void MainMenu::setStatusPanel(int panel, const QString &text)
{
    if (QLabel *label = m_panels.value(panel))
        label->setText(text);
}

QString MainMenu::statusPanel(int panel) const
{
    const QLabel *label = m_panels.value(panel);
    return label ? label->text() : QString();
}

void MainMenu::setCaption(const QString &caption)
{
    setWindowTitle(caption);
}

QString MainMenu::caption() const
{
    return windowTitle();
}

void MainMenu::showWindow()
{
    show();
    // The toolbar already belongs to the window, so this call merely moves it to the left area.
    addToolBar(Qt::LeftToolBarArea, Toolbar1);
}

void MainMenu::setWindowEnabled(bool enabled)
{
    m_enabled = enabled;
    // A form opened after an agreed session end can gather new unsaved work, so the agreement
    // lapses here.
    if (!enabled)
        m_endConfirmed = false;
    // The parts are disabled one by one and the window itself is left alone. Input that still
    // arrives for it is swallowed in eventFilter, which tests m_enabled.
    menuBar()->setEnabled(enabled);
    Toolbar1->setEnabled(enabled);
    StatusBar1->setEnabled(enabled);
    m_background->setEnabled(enabled);
}

void MainMenu::unload()
{
    if (m_unloading)
        return;
    // On a refusal m_unloading stays false, and closeEvent reads that as the sign to ignore the
    // close. In an agreed session end the questions were already answered.
    if (!m_sessionClosing && !confirmProgramEnd())
        return;
    // Must be set before exitProgram: it makes the end question agree without asking a second
    // time, and it stops a repeated unload.
    m_unloading = true;
    VBTools::SaveFormPosition(this);
    framework::PrintStartService::instance().JobClose();
    ui::ExitService::instance().exitProgram(0);
}

void MainMenu::placeForMaintenance()
{
    // Back to the normal state first, since a maximized or minimized window would not show the
    // geometry set below.
    setWindowState(Qt::WindowNoState);
    const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect area = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
    setGeometry(area.left() + 20, area.top() + 20, 800, 560);
}

framework::WindowPlacement MainMenu::placement() const
{
    framework::WindowPlacement p;
    const Qt::WindowStates st = windowState();
    // 0 is normal, 1 minimized, 2 maximized. Minimized is tested first, so a minimized window that
    // also carries the maximized bit reports 1.
    p.state = st & Qt::WindowMinimized ? 1 : (st & Qt::WindowMaximized ? 2 : 0);
    const QRect g = geometry();
    const double tx = twipsPerPixel(this, false), ty = twipsPerPixel(this, true);
    // Position and size are those of the area inside the frame, cut to whole twips. A left edge at
    // 100 pixels gives 1500 at 96 dpi and 1200 at 120 dpi.
    p.top = int(g.top() * ty);
    p.left = int(g.left() * tx);
    p.height = int(g.height() * ty);
    p.width = int(g.width() * tx);
    return p;
}

void MainMenu::maximizeIfMinimized()
{
    // Replaces the whole state, so the window comes back maximized even if it had normal size
    // before it was minimized.
    if (windowState() & Qt::WindowMinimized)
        setWindowState(Qt::WindowMaximized);
}

void MainMenu::showDeveloperItems()
{
    // Worked out anew at each show and activation, so a change of mode takes effect without a
    // restart. It also overrides what setMenuItemVisible last set for these two items.
    const bool show = shell::Entwicklermodus() || util::ShellServices::instance().maintenanceSupervisor();
    if (QAction *a = action(CommandSource::Info, 20))
        a->setVisible(show);
    if (QAction *a = action(CommandSource::Pro, 52))
        a->setVisible(show);
}

void MainMenu::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    showDeveloperItems();
}

void MainMenu::changeEvent(QEvent *event)
{
    // ActivationChange is sent on losing activation as well, hence the test for being active.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        raise();
        showDeveloperItems();
    }
    QMainWindow::changeEvent(event);
}

bool MainMenu::ownsWindow(const QWidget *window) const
{
    const QWindow *own = windowHandle();
    const QWindow *other = window->windowHandle();
    // Follows the native windows' transient parents, so a dialog without a parent widget counts
    // once it has been made transient for this window. A widget with no native window yet does not
    // count.
    return window != this && own && other && own->isAncestorOf(other, QWindow::IncludeTransients);
}

bool MainMenu::bringFormForward()
{
    // Order of choice: an active modal window, because it blocks the others; then the form last
    // worked in, if still visible; then the last entry in the list of owned windows.
    QWidget *form = QApplication::activeModalWidget();
    if (!form && m_lastForm && m_lastForm->isVisible() && ownsWindow(m_lastForm))
        form = m_lastForm;
    if (!form) {
        for (QWidget *w : framework::OwnedWindows(this))
            form = w;
    }
    if (!form)
        return false;
    // A window manager may minimize a form without its owner.
    if (form->windowState() & Qt::WindowMinimized)
        form->setWindowState(form->windowState() & ~Qt::WindowMinimized);
    form->raise();
    form->activateWindow();
    return true;
}

bool MainMenu::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
        // Typing or clicking after an agreed session end takes the agreement back.
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress)
            m_endConfirmed = false;
        // An owned form is its own window(), so its input passes; only widgets inside this window
        // are cut off. The press alone brings the form forward, while releases, wheel and keys
        // vanish silently.
        if (!m_enabled && watched->isWidgetType() && static_cast<QWidget *>(watched)->window() == this) {
            if (event->type() == QEvent::MouseButtonPress)
                bringFormForward();
            event->accept();
            return true;
        }
        break;
    case QEvent::Quit:
        if (watched == qApp)
            sessionQuits();
        break;
    case QEvent::WindowActivate:
        if (watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow()) {
            // A box (or another modal window) stands for the form that holds
            // it: it is gone by the time the user comes back.
            auto *w = static_cast<QWidget *>(watched);
            // Climbs from a modal box to the window that holds it: for a message box opened by a
            // form, m_lastForm becomes the form. A modal window without a parent stands for
            // itself.
            while (w->isModal() && w->parentWidget())
                w = w->parentWidget()->window();
            if (ownsWindow(w))
                m_lastForm = w;
        }
        break;
    case QEvent::Show:
        // A dialog made without owner (a common dialog, a chooser) while a
        // form keeps this window disabled is made transient for it, so that
        // the window manager keeps it above. Sent before the window is mapped.
        if (!m_enabled && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            // A dialog that already has a parent widget or a transient parent keeps it.
            if (w != this && w->isWindow() && w->windowType() == Qt::Dialog && !w->parentWidget() &&
                w->windowHandle() && !w->windowHandle()->transientParent() && windowHandle() && isVisible())
                w->windowHandle()->setTransientParent(windowHandle());
        }
        break;
    default:
        break;
    }
    // From here on just the background, the status bar and labels matter. Any label of the program
    // gets through, so the panels are told apart below.
    if (watched != m_background && watched != StatusBar1 && !qobject_cast<QLabel *>(watched))
        return false;

    if (watched == m_background && event->type() == QEvent::MouseButtonDblClick) {
        VBTools::WaitCursorOff();
        return true;
    }
    if (watched == m_background && event->type() == QEvent::Resize && ImportLab->isVisible())
        ImportLab->setGeometry(27, (m_background->height() - 53) / 2, qMax(0, m_background->width() - 53), 53);
    // Panels are numbered from 1, so 0 can serve as the answer for a label that is not a panel.
    const bool onStatusBar = watched == StatusBar1 || m_panels.key(qobject_cast<QLabel *>(watched), 0) != 0;
    if (onStatusBar && event->type() == QEvent::MouseButtonRelease && m_enabled) {
        runCommand(CommandSource::StatusBar, 1);
        // Ends the delivery. Otherwise the panel's own filter, or the bar as its parent, could
        // receive the same release and run the command again.
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainMenu::closeEvent(QCloseEvent *event)
{
    if (!m_sessionClosing) {
        // Not the close of an agreed session end: that agreement is spent.
        m_endConfirmed = false;
        // A form keeps the window disabled: the request ends nothing.
        if (!m_unloading && !m_enabled && bringFormForward()) {
            event->ignore();
            return;
        }
    }
    unload();
    if (!m_unloading) {
        event->ignore();
        return;
    }
    event->accept();
}

bool MainMenu::confirmProgramEnd()
{
    return framework::ConfirmClose(framework::WindowsToConfirmAtEnd(this));
}

void MainMenu::commitData(SessionEnd &end)
{
    // An agreement from an earlier request must not carry over, not even when this one returns
    // without asking; the close that follows then asks for itself.
    m_endConfirmed = false;
    // Without leave to ask, nothing can be asked.
    if (!end.allowsInteraction())
        return;
    const bool agreed = confirmProgramEnd();
    // Interaction is handed back once the questions are over, whatever the answer, so that other
    // programs of the session get their turn.
    end.release();
    if (agreed)
        m_endConfirmed = true;
    else
        end.cancel();
}

void MainMenu::sessionQuits()
{
    // The session manager's end arrives as the application's Quit, which
    // closes every window while it is delivered.
    if (!m_endConfirmed)
        return;
    m_endConfirmed = false;
    // Lets closeEvent and unload skip their questions while Quit closes the windows; the other
    // top-level windows are told to skip theirs in the next line.
    m_sessionClosing = true;
    framework::SkipQuestionForThisClose(QApplication::topLevelWidgets());
    // Runs when control is back in the event loop, after Quit has been delivered. If the program
    // is still alive then, later closes ask again.
    QTimer::singleShot(0, this, [this] { m_sessionClosing = false; });
}

void MainMenu::showPlanungAWPlain()
{
    // Both flags are cleared before the target is opened, so that values set for an earlier call
    // do not carry over.
    framework::HandOver().IstPflegeStandard = false;
    framework::HandOver().IstHygieneplan = false;
    framework::Targets::instance().open(QStringLiteral("PlanungAW"), this);
}

void MainMenu::showISQL()
{
    framework::Targets::instance().open(QStringLiteral("ISQL"));
}
