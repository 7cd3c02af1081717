#pragma once

// The one table of the main window's commands: for every menu item, toolbar
// button and the status bar, the hand-over values it sets, the target it
// opens by name (framework::Targets), how that target is shown and the right
// that is checked when the command runs. The main window builds its menus and
// toolbar from it and runs every command through RunMainCommand.

#include <QList>
#include <QString>
#include <QVariantList>
#include <functional>

class QWidget;

namespace shell {

// Where a command sits: the six menu arrays, the toolbar and the status bar.
enum class CommandSource { Datei, Bearbeiten, Kataloge, Extras, Info, Pro, Toolbar, StatusBar };

// How the target is shown or run.
enum class ShowKind {
    Modeless,        // a form owned by the main window, which stays disabled until the form is gone
    ModelessAtOnce,  // as Modeless, but the main window is enabled again at once
    Modal,           // a routine that shows a modal window; the main window is enabled afterwards
    NoOwner,         // a form without owner; the main window is not disabled
    InPlace,         // a routine that does its work; the main window is enabled afterwards
    ShowsForm,       // a routine that shows a form and returns it; the form enables the main window
    BuiltIn,         // the main window's own work (database check, end)
    Separator,       // a menu separator or toolbar gap
};

// The right a command needs when it runs (settings cells); Layout refuses
// with the designer's own texts.
enum class Right { None, Edit, Supervisor, Layout };

struct MainCommand {
    CommandSource source = CommandSource::Datei;
    int index = 0;
    QString caption;
    QString tooltip;  // toolbar buttons
    QString target;   // the spec name of the form or routine; empty for built-ins
    ShowKind how = ShowKind::Modeless;
    Right right = Right::None;
    bool hidden = false;  // in the design, but nothing shows it
    // Sets the hand-over values before the target opens.
    std::function<void()> handOver;
    // The routine's arguments, made when the command runs.
    std::function<QVariantList()> arguments;
    // Chooses the target at run time (Extras 31: by the supervisor right).
    std::function<QString()> chooseTarget;
};

// Every command of the main window, in menu order.
const QList<MainCommand> &MainCommands();
// The command of a source and index; nullptr when there is none.
const MainCommand *FindMainCommand(CommandSource source, int index);

// "MenuDatei" ... "MenuPro", "Toolbar1", "StatusBar1".
QString SourceName(CommandSource source);
// The objectName of an item: "MenuDatei_30", "Toolbar1_4".
QString CommandObjectName(CommandSource source, int index);

// The titles and values that the program information shows from the Info menu
// and from the status bar.
QString InfoTitlesFromMenu();
QString InfoValuesFromMenu();
QString InfoTitlesFromStatusBar();
QString InfoValuesFromStatusBar();

}  // namespace shell
