#include "shell/MainMenu.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStatusBar>

#include "framework/PrintStartService.h"
#include "platform/ui/ExitService.h"
#include "util/VBToolsForms.h"
#include "util/VBToolsGlobals.h"

namespace {

// Pixels to twips on the window's screen (15 at 96 dots per inch).
double twipsPerPixel(const QWidget *w, bool vertical)
{
    const QScreen *screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return 15.0;
    const double dpi = vertical ? screen->logicalDotsPerInchY() : screen->logicalDotsPerInchX();
    return dpi > 0 ? VBTools::TwipsPerInch / dpi : 15.0;
}

}  // namespace

MainMenu::MainMenu(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainMenu"));
    setProperty("Tag", m_tag);
    setWindowTitle(QStringLiteral("Meravo 32"));
    resize(1024, 700);
}

void MainMenu::load()
{
    VBTools::SetGlobalValue(VBTools::GVEdition, vb::Variant(qint32(30)));
    VBTools::RestoreFormPosition(this, false);
}

void MainMenu::setMenuItemVisible(framework::MenuArray menu, int index, bool visible)
{
    m_menuItems.insert({int(menu), index}, visible);
}

bool MainMenu::isMenuItemVisible(framework::MenuArray menu, int index) const
{
    return m_menuItems.value({int(menu), index}, true);
}

void MainMenu::setTopMenuVisible(int index, bool visible)
{
    m_topMenus.insert(index, visible);
}

bool MainMenu::isTopMenuVisible(int index) const
{
    return m_topMenus.value(index, true);
}

void MainMenu::setToolbarButtonVisible(int button, bool visible)
{
    m_buttons.insert(button, visible);
}

bool MainMenu::isToolbarButtonVisible(int button) const
{
    return m_buttons.value(button, true);
}

void MainMenu::setStatusPanel(int panel, const QString &text)
{
    m_panels.insert(panel, text);
    QStringList shown;
    for (int p = 1; p <= 4; ++p)
        if (!m_panels.value(p).isEmpty())
            shown << m_panels.value(p);
    statusBar()->showMessage(shown.join(QStringLiteral("   |   ")));
}

QString MainMenu::statusPanel(int panel) const
{
    return m_panels.value(panel);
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
}

void MainMenu::setWindowEnabled(bool enabled)
{
    setEnabled(enabled);
}

void MainMenu::unload()
{
    if (m_unloading)
        return;
    m_unloading = true;
    VBTools::SaveFormPosition(this);
    framework::PrintStartService::instance().JobClose();
    ui::ExitService::instance().exitProgram(0);
}

void MainMenu::placeForMaintenance()
{
    setWindowState(Qt::WindowNoState);
    const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect area = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
    setGeometry(area.left() + 20, area.top() + 20, 800, 560);
}

framework::WindowPlacement MainMenu::placement() const
{
    framework::WindowPlacement p;
    const Qt::WindowStates st = windowState();
    p.state = st & Qt::WindowMinimized ? 1 : (st & Qt::WindowMaximized ? 2 : 0);
    const QRect g = geometry();
    const double tx = twipsPerPixel(this, false), ty = twipsPerPixel(this, true);
    p.top = int(g.top() * ty);
    p.left = int(g.left() * tx);
    p.height = int(g.height() * ty);
    p.width = int(g.width() * tx);
    return p;
}

void MainMenu::maximizeIfMinimized()
{
    if (windowState() & Qt::WindowMinimized)
        setWindowState(Qt::WindowMaximized);
}

void MainMenu::closeEvent(QCloseEvent *event)
{
    unload();
    event->accept();
}
