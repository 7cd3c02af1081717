#pragma once

// What start-up, the login and the user forms need of the main window, which
// the shell implements (MainMenu): loading it hidden, the menu items, top-level
// menus and toolbar buttons that the rights show or hide, the status-bar
// panels, the caption, showing it, enabling it and unloading it. Items are
// addressed as the window's design numbers them: a menu array and an index
// (Extras 31), the top-level menus by 100 to 600, toolbar buttons by 1 to 14.
//
// Until the shell installs its window, instance() is null; tests install a
// FakeMainWindow, which records what it was told.

#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>

class QLabel;
class QObject;
class QWidget;

namespace ui {
class CommonDialog;
}

namespace framework {

// The menu arrays of the main window (MenuDatei ... MenuPro).
enum class MenuArray { Datei, Bearbeiten, Kataloge, Extras, Info, Pro };

// Where the window stands, in twips, and its state (0 normal, 1 minimised,
// 2 maximised), as the user's window settings keep it.
struct WindowPlacement {
    int state = 0;
    int top = 0;
    int left = 0;
    int height = 0;
    int width = 0;
};

class MainWindowService {
public:
    virtual ~MainWindowService() = default;

    // The window itself: owner of the forms it opens; may be hidden.
    virtual QWidget *widget() = 0;

    // Makes the window without showing it: its Load handler runs (the edition
    // cell, the saved position).
    virtual void load() = 0;

    virtual void setMenuItemVisible(MenuArray menu, int index, bool visible) = 0;
    virtual bool isMenuItemVisible(MenuArray menu, int index) const = 0;
    // The caption of a menu item ("&&" for an ampersand).
    virtual void setMenuItemCaption(MenuArray, int, const QString &) {}
    virtual QString menuItemCaption(MenuArray, int) const { return QString(); }
    // MenuTop 100 (Datei) to 600 (Wartung).
    virtual void setTopMenuVisible(int index, bool visible) = 0;
    virtual bool isTopMenuVisible(int index) const = 0;
    virtual void setToolbarButtonVisible(int button, bool visible) = 0;
    virtual bool isToolbarButtonVisible(int button) const = 0;

    // Status-bar panels: 3 the last user, 4 the current data database.
    virtual void setStatusPanel(int panel, const QString &text) = 0;
    virtual QString statusPanel(int panel) const = 0;

    virtual void setCaption(const QString &caption) = 0;
    virtual QString caption() const = 0;

    // Shows the window and docks the toolbar again at its left edge.
    virtual void showWindow() = 0;
    virtual void setWindowEnabled(bool enabled) = 0;
    virtual bool isWindowEnabled() const { return true; }

    // The hidden progress label of the disinfectant import (ImportLab) and
    // the program's common dialog (cmDialog); null when the window has none.
    virtual QLabel *importLabel() { return nullptr; }
    virtual ui::CommonDialog *commonDialog() { return nullptr; }

    // Asks each window with unsaved work; then saves the position, closes
    // the print job and ends the program (through the exit service). Returns
    // with the program running when a window stayed open.
    virtual void unload() = 0;

    // A command's form that keeps the window disabled until it is gone; the
    // window is enabled again then, unless another form still holds it.
    void holdUntilGone(QObject *form);
    // True while a form other than `form` holds the window.
    bool heldByOtherThan(const QObject *form) const;

    // The maintenance user's placement: normal state, near the top-left
    // corner of the screen, small.
    virtual void placeForMaintenance() = 0;
    virtual WindowPlacement placement() const = 0;
    // Minimised becomes maximised (before the placement is stored).
    virtual void maximizeIfMinimized() = 0;

    static MainWindowService *instance();            // null until installed
    static void install(MainWindowService *window);  // not owned; nullptr removes it

private:
    QList<QPointer<QObject>> m_holders;
};

// A main window for tests: remembers every setting, shows nothing unless a
// widget is given, and counts loads, shows and unloads.
class FakeMainWindow : public MainWindowService {
public:
    QWidget *window = nullptr;
    int loads = 0;
    int shows = 0;
    int unloads = 0;
    int maintenancePlacements = 0;
    bool enabled = true;
    QString title;
    WindowPlacement place;
    QHash<QPair<int, int>, bool> menuItems;  // (array, index) -> visible
    QHash<int, bool> topMenus;
    QHash<int, bool> buttons;
    QHash<int, QString> panels;
    QHash<QPair<int, int>, QString> captions;

    QWidget *widget() override { return window; }
    void load() override { ++loads; }
    void setMenuItemVisible(MenuArray menu, int index, bool visible) override
    {
        menuItems.insert({int(menu), index}, visible);
    }
    // Items never set count as visible, as in the window's design.
    bool isMenuItemVisible(MenuArray menu, int index) const override
    {
        return menuItems.value({int(menu), index}, true);
    }
    void setTopMenuVisible(int index, bool visible) override { topMenus.insert(index, visible); }
    bool isTopMenuVisible(int index) const override { return topMenus.value(index, true); }
    void setToolbarButtonVisible(int button, bool visible) override { buttons.insert(button, visible); }
    bool isToolbarButtonVisible(int button) const override { return buttons.value(button, true); }
    void setStatusPanel(int panel, const QString &text) override { panels.insert(panel, text); }
    QString statusPanel(int panel) const override { return panels.value(panel); }
    void setCaption(const QString &caption) override { title = caption; }
    QString caption() const override { return title; }
    void showWindow() override { ++shows; }
    void setWindowEnabled(bool on) override { enabled = on; }
    bool isWindowEnabled() const override { return enabled; }
    void setMenuItemCaption(MenuArray menu, int index, const QString &caption) override
    {
        captions.insert({int(menu), index}, caption);
    }
    QString menuItemCaption(MenuArray menu, int index) const override { return captions.value({int(menu), index}); }
    void unload() override { ++unloads; }
    void placeForMaintenance() override { ++maintenancePlacements; }
    WindowPlacement placement() const override { return place; }
    void maximizeIfMinimized() override
    {
        if (place.state == 1)
            place.state = 2;
    }
};

}  // namespace framework
