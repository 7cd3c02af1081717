#pragma once

#include <QHash>
#include <QMainWindow>
#include <QPair>
#include <QString>

#include "framework/MainWindowService.h"

// The main window, the program's only top-level window. Its Tag is the first
// part of every window-position key. Start-up drives it through
// framework::MainWindowService; its menus, toolbar and status bar hold the
// commands.
class MainMenu : public QMainWindow, public framework::MainWindowService {
    Q_OBJECT
public:
    explicit MainMenu(QWidget *parent = nullptr);

    QString Tag() const { return m_tag; }

    // framework::MainWindowService
    QWidget *widget() override { return this; }
    void load() override;
    void setMenuItemVisible(framework::MenuArray menu, int index, bool visible) override;
    bool isMenuItemVisible(framework::MenuArray menu, int index) const override;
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
    void unload() override;
    void placeForMaintenance() override;
    framework::WindowPlacement placement() const override;
    void maximizeIfMinimized() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QString m_tag = QStringLiteral("Meravo");
    bool m_unloading = false;
    QHash<QPair<int, int>, bool> m_menuItems;
    QHash<int, bool> m_topMenus;
    QHash<int, bool> m_buttons;
    QHash<int, QString> m_panels;
};
