#pragma once

#include <QHash>
#include <QMainWindow>
#include <QPair>
#include <QPointer>
#include <QString>

#include "framework/MainWindowService.h"
#include "platform/ui/CommonDialogs.h"
#include "shell/MainMenuCommands.h"

class QAction;
class QLabel;
class QMenu;
class QToolBar;
class QStatusBar;

namespace richtext {
class RichTextBox;
}

// The main window, the program's only top-level window. Its Tag is the first
// part of every window-position key. Start-up drives it through
// framework::MainWindowService; its six menus, the toolbar and the status bar
// run the commands of the one command table (MainMenuCommands.h).
//
// "Disabled" while a command's form is open means its menus, toolbar, status
// bar and background take no input, and no click, key or close request
// reaches the window: a click or close brings the open form forward. The
// window itself stays enabled, so the forms it owns stay usable.
class MainMenu : public QMainWindow, public framework::MainWindowService {
    Q_OBJECT
    Q_PROPERTY(QString Info READ Info WRITE setInfo)
public:
    explicit MainMenu(QWidget *parent = nullptr);
    ~MainMenu() override;

    QString Tag() const { return m_tag; }

    // framework::MainWindowService
    QWidget *widget() override { return this; }
    void load() override;
    void setMenuItemVisible(framework::MenuArray menu, int index, bool visible) override;
    bool isMenuItemVisible(framework::MenuArray menu, int index) const override;
    void setMenuItemCaption(framework::MenuArray menu, int index, const QString &caption) override;
    QString menuItemCaption(framework::MenuArray menu, int index) const override;
    void setTopMenuVisible(int index, bool visible) override;
    bool isTopMenuVisible(int index) const override;
    void setToolbarButtonVisible(int button, bool visible) override;
    bool isToolbarButtonVisible(int button) const override;
    void setStatusPanel(int panel, const QString &text) override;
    QString statusPanel(int panel) const override;
    void setCaption(const QString &caption) override;
    QString caption() const override;
    void showWindow() override;
    void setWindowEnabled(bool enabled) override;
    bool isWindowEnabled() const override { return m_enabled; }
    QLabel *importLabel() override { return ImportLab; }
    ui::CommonDialog *commonDialog() override { return &cmDialog; }
    void unload() override;
    void placeForMaintenance() override;
    framework::WindowPlacement placement() const override;
    void maximizeIfMinimized() override;

    // Before the program ends with windows open: each window with unsaved
    // work asks in turn; false when one of them stays open.
    bool confirmProgramEnd();

    // What commitData needs of the desktop session's end (QSessionManager).
    class SessionEnd {
    public:
        virtual ~SessionEnd() = default;
        virtual bool allowsInteraction() = 0;
        virtual void release() = 0;
        virtual void cancel() = 0;
    };
    // The window system's session end: the same questions, and Cancel in
    // any of them cancels the end. Agreed, the windows close without asking
    // again, but only in the close that the session's end brings; a close
    // after the end was cancelled elsewhere asks again.
    void commitData(SessionEnd &end);

    // Runs the command of a menu item, toolbar button or the status bar.
    bool runCommand(shell::CommandSource source, int index);
    // The action of a menu item or toolbar button; nullptr when there is none.
    QAction *action(shell::CommandSource source, int index) const;

    // Public members without a function.
    void GetStationsBez() {}
    QString Info() const { return QString(); }
    void setInfo(const QString &) {}

    QToolBar *Toolbar1 = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    richtext::RichTextBox *RTFKonverter = nullptr;
    ui::CommonDialog cmDialog;
    QLabel *ImportLab = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenus();
    void buildToolbar();
    void buildStatusBar();
    void showDeveloperItems();
    // While the window is disabled: the form the user worked in last comes
    // to the front; false when no form of the window is shown.
    bool bringFormForward();
    bool ownsWindow(const QWidget *window) const;
    // Nothing calls these two.
    void showPlanungAWPlain();
    void showISQL();

    // The session's end quits the program: the windows close without asking
    // again when the end was agreed and nothing was typed since.
    void sessionQuits();

    QString m_tag = QStringLiteral("Meravo");
    bool m_unloading = false;
    bool m_enabled = true;
    // The session's end was agreed; it counts only for the close it brings.
    bool m_endConfirmed = false;
    // That close runs now.
    bool m_sessionClosing = false;
    QPointer<QWidget> m_lastForm;
    QWidget *m_background = nullptr;
    QHash<QPair<int, int>, QAction *> m_actions;  // (source, index)
    QHash<int, QMenu *> m_topMenus;               // 100 ... 600
    QHash<int, QLabel *> m_panels;                // 1 ... 4
};
