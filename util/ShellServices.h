#pragma once

// What the utility library needs of the application shell: the INI file name,
// the folder table, the main window and the current user. The shell installs
// its implementation at start-up; until then (and in tests) the defaults here
// answer, and tests set the public values directly.

#include <QHash>
#include <QPoint>
#include <QString>

class QWidget;

namespace util {

class ShellServices {
public:
    virtual ~ShellServices() = default;

    // Name of the program INI file: a bare name when found in the Windows
    // folder (or not found at all), else the full path in the program folder.
    virtual QString iniFileName() const { return iniFile; }
    // Entry n of the folder table, blanks trimmed; "" when never set.
    virtual QString folder(int n) const { return folders.value(n).trimmed(); }
    virtual void setFolder(int n, const QString &path) { folders.insert(n, path); }
    virtual QString startDatabaseName() const { return QStringLiteral("Meravo.mdb"); }
    // "Meravo6" while the edition cell holds 30.
    virtual QString programKey() const { return QStringLiteral("Meravo6"); }

    // The main window: the first part of every window-position key, its place,
    // and the owner of dialogs. mainWindow() may be null (tests, early start-up).
    virtual QString mainWindowTag() const { return QStringLiteral("Meravo"); }
    virtual QPoint mainWindowTopLeft() const { return mainTopLeft; }
    virtual QWidget *mainWindow() const { return mainWidget; }
    // Turns the main window's input off while a form works on its own, and
    // on again. Here the main window widget itself; the running program keeps
    // that widget enabled, since the toolkit would disable the forms it owns
    // with it.
    virtual void setMainWindowEnabled(bool enable);

    // Command-line tag VB = 1.
    virtual bool developerMode() const { return developer; }

    // The logged-in user's maintenance-supervisor flag and initials.
    virtual bool maintenanceSupervisor() const { return supervisor; }
    // Setting the flag also binds settings cell 28 to it.
    virtual void setMaintenanceSupervisor(bool on);
    virtual QString userInitials() const { return initials; }

    // Text fields of the current clinic record (BEZEICH, NAME2, STRASSE, PLZ, ORT).
    virtual QString clinicField(const QString &name) const { return clinic.value(name.toUpper()); }

    static ShellServices &instance();
    static void install(ShellServices *services);  // not owned; nullptr restores the defaults

    QString iniFile = QStringLiteral("Meravo.INI");
    QHash<int, QString> folders;
    QPoint mainTopLeft;
    QWidget *mainWidget = nullptr;
    bool developer = false;
    bool supervisor = false;
    QString initials;
    QHash<QString, QString> clinic;
};

}  // namespace util
