/*
 * Runs one main window command from start to finish. RunMainCommand filters out what may not
 * start, disables the window where the source asks for it, checks the right, sets the hand-over
 * values and then opens a form or calls a routine by name. Whoever disables the window must see
 * that it is enabled again: each way out after that point either enables it or leaves that to the
 * opened form through holdUntilGone. The database check is the one larger job done here, and it
 * reports its result in a message box.
 */
#include "shell/MainMenuDispatch.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include "data/DBTOOLS.h"
#include "data/SQLDefinition.h"
#include "framework/HandlerWait.h"
#include "framework/MainWindowService.h"
#include "framework/Targets.h"
#include "platform/ui/MessageService.h"
#include "platform/win/Paths.h"
#include "shell/User.h"
#include "util/LanguageBas.h"
#include "util/VBTools.h"

namespace shell {

namespace {

constexpr int MsgNotAvailable = 9402;
constexpr int MsgSupervisorOnly = 9403;
constexpr int MsgNotLoggedIn = 9445;
// The structure check could not read an area's rows: another workstation's
// write, or another fault.
constexpr int MsgCheckLocked = 9455;
constexpr int MsgCheckIncomplete = 9456;

int showBox(const QString &text, int style)
{
    return ui::MessageService::instance().show(text, LanguageBas::ProgramTitle(), style);
}

// Reads the cell at the time of the call, so a change of rights counts from the next command on.
bool cellSet(qint16 index)
{
    return VBTools::GetGlobalValue(index).toBool();
}

// Shows the refusal itself before returning false, so the caller has only the window to enable.
bool rightGiven(const MainCommand &c)
{
    switch (c.right) {
    case Right::None:
        return true;
    case Right::Edit:
        if (cellSet(VBTools::GVBearbeiten))
            return true;
        showBox(EditRightRefusal(), ui::Critical);
        return false;
    case Right::Supervisor:
        if (cellSet(VBTools::GVSupervisor))
            return true;
        LanguageBas::ShowMsg(MsgSupervisorOnly);
        return false;
    case Right::Layout:
        if (cellSet(VBTools::GVLayout))
            return true;
        if (c.source == CommandSource::Toolbar)
            showBox(LayoutRefusalFromToolbar(), ui::OkOnly);
        else
            showBox(LayoutRefusalFromMenu(), ui::Information);
        return false;
    }
    return true;
}

// The Datei, Bearbeiten, Kataloge and Extras items and the toolbar disable
// the main window first; the Info and Wartung items do not.
bool disablesFirst(const MainCommand &c)
{
    // The status bar falls under default too and leaves the window enabled.
    switch (c.source) {
    case CommandSource::Datei:
    case CommandSource::Bearbeiten:
    case CommandSource::Kataloge:
    case CommandSource::Extras:
    case CommandSource::Toolbar:
        return true;
    default:
        return false;
    }
}

// Before a user has logged in only the program's end runs: every other
// command reads or writes the database, whatever window was left usable.
bool allowedBeforeLogin(const MainCommand &c)
{
    // Of the built-in commands, only the database check at Extras 72 needs a login, because it
    // reads the area table.
    return c.how == ShowKind::BuiltIn && !(c.source == CommandSource::Extras && c.index == 72);
}

void notAvailable(const QString &target)
{
    LanguageBas::ShowMsgVar(MsgNotAvailable, target);
}

}  // namespace

QString LayoutRefusalFromMenu()
{
    return QStringLiteral("Der aktuelle Benutzer besitzt nicht das Recht Formulare zu bearbeiten!");
}

QString LayoutRefusalFromToolbar()
{
    return QStringLiteral("Der aktuelle Buntzer besitzt nicht das Recht Formulare zu bearbeiten!");
}

QString EditRightRefusal()
{
    return QStringLiteral("Sie haben keine Berechtigung Daten zu ändern.");
}

QString DatabaseCheckLogFile()
{
    return win::nativePath(QStringLiteral("c:\\Meravo-Error.log"));
}

// Asks first, then calls the check routine with the record id of each row in table 15, and stops
// at the first failure. The variable failure decides the closing message: 0 reports the end of the
// check, a busy refusal has its own message, and other values name the log file.
void Datenbankpruefung(framework::MainWindowService &window)
{
    const QString question = QStringLiteral("Ihre Datenbank wird jetzt überprüft, mögliche Fehler finden Sie in der Datei ") +
                             DatabaseCheckLogFile() +
                             QStringLiteral("\r\n\r\nSoll die Überprüfung jetzt gestartet werden ?");
    if (showBox(question, ui::Information + ui::OkCancel) == ui::AnswerOk) {
        const QString check = QStringLiteral("StatWechsel.TestAendernPlan");
        framework::Targets &targets = framework::Targets::instance();
        VBTools::WaitCursorOn();
        SQLDefinition def;
        def.SQLRecordMode(DBTOOLS::PassThroughMode());
        def.SQLSelect(QStringLiteral("BA_RECID"));
        def.SQLFrom(qint16(15));
        DBTOOLS::RecordsetPtr rs;
        // What kept an area from being checked: the engine's error, or -1.
        int failure = 0;
        // An error number of 0 becomes -1, because failure == 0 has to keep meaning that nothing
        // went wrong.
        const auto failed = [&failure](int number) { failure = number != 0 ? number : -1; };
        if (DBTOOLS::OpenRS(rs, def.SQL(), db::dbOpenSnapshot, def.SQLRecordMode(), true) && rs) {
            // The routine is looked up only when there are rows, so an empty table ends without
            // the notice.
            if (!rs->eof() && !targets.hasRoutine(check)) {
                // The wait cursor is taken off while the message box waits for the user.
                VBTools::WaitCursorOff();
                notAvailable(check);
                VBTools::WaitCursorOn();
            } else {
                // An area that could not be checked stops the check: the
                // others would fail alike.
                for (; !rs->eof() && failure == 0; rs->moveNext()) {
                    const QVariant checked = targets.call(check, {rs->value(0).toLong(), -1});
                    // Only a valid result that converts to false counts as a failure; a routine
                    // that returns nothing does not stop the loop. The error number is fetched
                    // right away, before other database work can replace it.
                    if (checked.isValid() && !checked.toBool())
                        failed(DBTOOLS::GetLastDBError());
                }
                // The loop also ends when moving to the next row fails. Without this test a walk
                // that broke off halfway would be reported as finished.
                if (failure == 0 && rs->walkFailed())
                    failed(rs->errors().number());
            }
            rs->close();
        } else {
            failed(DBTOOLS::GetLastDBError());
        }
        VBTools::WaitCursorOff();
        // The busy case comes first, since its number is nonzero as well and would otherwise get
        // the general message.
        if (db::err::isBusyRefusal(failure))
            LanguageBas::ShowMsg(MsgCheckLocked);
        else if (failure != 0)
            LanguageBas::ShowMsgVar(MsgCheckIncomplete, DatabaseCheckLogFile());
        else
            showBox(QStringLiteral("Überprüfung beendet"), ui::Information);
    }
    // Stands outside the question, so that Cancel enables the window too.
    window.setWindowEnabled(true);
}

bool RunMainCommand(framework::MainWindowService &window, const MainCommand &c)
{
    // Items that nothing shows do nothing, should one ever be shown.
    if (c.how == ShowKind::Separator || c.hidden)
        return false;
    // No command starts inside a running task's work (a bulk tool, an
    // import, a print, a wait for another workstation).
    if (framework::RefuseDuringRun())
        return false;
    // Comes before the window is disabled, so this way out has nothing to undo.
    if (!User::LoggedIn() && !allowedBeforeLogin(c)) {
        LanguageBas::ShowMsg(MsgNotLoggedIn);
        return false;
    }
    if (c.source == CommandSource::Toolbar)
        framework::RunEvents();
    const bool disabled = disablesFirst(c) && c.how != ShowKind::NoOwner;
    if (disabled)
        window.setWindowEnabled(false);
    auto enable = [&window] { window.setWindowEnabled(true); };

    // The right is checked before the hand-over values are written, so a refused command leaves
    // them as they were.
    if (!rightGiven(c)) {
        enable();
        return false;
    }
    // Must come before the target opens, because the values are passed through shared state and
    // not as arguments.
    if (c.handOver)
        c.handOver();

    if (c.how == ShowKind::BuiltIn) {
        if (c.source == CommandSource::Extras && c.index == 72) {
            Datenbankpruefung(window);
        } else {
            // Returns only when a window with unsaved work stayed open.
            window.unload();
            enable();
        }
        return true;
    }

    framework::Targets &targets = framework::Targets::instance();
    const QString target = c.chooseTarget ? c.chooseTarget() : c.target;
    const QVariantList args = c.arguments ? c.arguments() : QVariantList();
    QWidget *owner = window.widget();

    // A break means that no target of that name is installed; it leads to the notice below the
    // switch. The branches that find their target return true themselves, even when no form came
    // back.
    switch (c.how) {
    case ShowKind::Modeless:
    case ShowKind::ModelessAtOnce:
        if (!targets.hasForm(target))
            break;
        // The window is held only if it was disabled above. Forms from the Wartung menu therefore
        // leave it usable, and a form that did not open gives it back at once.
        if (QWidget *form = targets.open(target, owner, framework::ShowAs::Modeless)) {
            if (c.how == ShowKind::ModelessAtOnce)
                enable();
            else if (disabled)
                window.holdUntilGone(form);
        } else {
            enable();
        }
        return true;
    case ShowKind::NoOwner:
        if (!targets.hasForm(target))
            break;
        targets.open(target, nullptr, framework::ShowAs::Modeless);
        return true;
    case ShowKind::Modal:
    case ShowKind::InPlace:
        // A routine takes precedence over a form of the same name, and the arguments reach only
        // the routine.
        if (targets.hasRoutine(target)) {
            targets.call(target, args);
        } else if (targets.hasForm(target)) {
            targets.open(target, owner, framework::ShowAs::Modal);
        } else {
            break;
        }
        enable();
        return true;
    case ShowKind::ShowsForm: {
        if (!targets.hasRoutine(target))
            break;
        const QVariant shown = targets.call(target, args);
        // Without a form nothing would enable the window later, so it is done here.
        if (QObject *form = shown.value<QObject *>())
            window.holdUntilGone(form);
        else
            enable();
        return true;
    }
    default:
        break;
    }
    notAvailable(target);
    enable();
    return false;
}

}  // namespace shell
