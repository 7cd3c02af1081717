#pragma once

// Processes, windows, the registry and system information of the helper
// module: the workstation's name, the search for and activation of the
// program's windows by title, starting a program and counting processes, the
// program's own registry key, and ending the program.
//
// Windows are the program's own top-level windows; processes come from the
// system's process table; the registry is the store of platform/win/Registry.

#include <QString>
#include <QtGlobal>

#include "platform/ui/ExitService.h"
#include "platform/vb/Variant.h"
#include "platform/win/Registry.h"

class QWidget;

namespace VBTools {

// Error number that the window routines report to their caller.
inline constexpr qint32 WindowErrorNumber = 9999;

// ---- Workstation and system ----

// The computer's name (COMPUTERNAME, else the system's); in a terminal-server
// session (CLIENTNAME set and not CONSOLE) the client's name, followed by the
// computer's name in brackets unless clientOnly.
QString GetWorkstationName(bool clientOnly);
// The system's host name.
QString GetComputerNameApi();
// The code of the Windows version; -1 here, as for any system that is not Windows.
qint16 GetOSVersion();
// Whether the program runs in a remote client session (CLIENTNAME set and not CONSOLE).
bool IsTerminalClient();
// The path of a shell folder by its classic folder number (0 desktop,
// 5 documents, 0x24 the Windows folder, ...); "" for a number without folder.
QString GetSpecialFolderPath(qint32 folder);
// Ends the program at once, without closing its windows, with `status` as its
// exit status; the text is not used. The end question comes first unless
// skipped: an end because the database is gone or out of reach skips it,
// since nothing could be saved into it, and ends with DatabaseGoneStatus so
// that a session script sees the failure.
inline constexpr int DatabaseGoneStatus = 1;
void EndProgram(const QString &text = QString(),
                ui::ExitService::Question question = ui::ExitService::Question::Ask, int status = 0);

// ---- Windows ----

// Looks for a visible top-level window of the program by its title (trimmed,
// without regard to case; with prefix, the window title cut to the searched
// title's length). The n-th match (n <= 1: the first) ends the search: with
// testOnly the result is True, otherwise the window is minimised, shown
// maximised and given the focus. Pending events run after every window.
bool ActivateWindowByTitle(QWidget *form, const QString &title, int n, bool testOnly, bool prefix);
// The window whose trimmed title equals the trimmed title exactly (letters
// case-sensitive); n is counted down at each match, and the match that brings
// it to 0 or below is returned. nullptr when none.
QWidget *FindWindowByTitle(const QString &title, int &n);
// Asks the window to close and lets events run for a short while. False, with
// error WindowErrorNumber's description in `error`, when there is no window or
// the request could not be posted.
bool CloseWindowAndWait(QWidget *window, QString *error = nullptr);
// Keeps the form above other windows, or stops doing so; True when the form
// is in the wanted state afterwards.
bool SetTopMost(QWidget *form, bool onTop);
// The program's icon in the system tray: message 0 adds it, 1 changes it,
// 2 removes it; icon of the form, tip trimmed to 63 characters.
void SetTrayIcon(int message, QWidget *window, QWidget *form, const QString &tip);

// ---- Processes ----

// Starts a program from its command text (program and arguments split as a
// command line is, no shell). When a window titled like the program already
// exists it is activated instead (message 1). With wait, the main form stays
// disabled until the program ends. A start that fails shows message 13, or,
// in developer mode, is reported to the caller: False with the reason in `error`.
bool ShellAndWait(const QString &command, QWidget *mainForm, bool wait, QString *error = nullptr);
// Running copies of a program: in a remote client session those of the own
// session, otherwise all.
qint32 CountInstances(const QString &programName);
// Processes named like the program (name or name + ".exe", without regard to
// case) in the session; session 0 stands for the own session. When the process
// list cannot be read, message 26014 and 0.
qint32 CountSessionInstances(const QString &programName, qint64 sessionId);
// Processes whose name ends with the program name or with it + ".exe", without
// regard to case; 0 for an empty name.
qint16 CountProcessInstances(const QString &programName);
// The zero-terminated text in Windows-1252 at the address; "" for none.
QString StringFromPointer(const char *address);
// Ends every process of the program's own name (this one last), writing each
// step to the debug log.
void TerminateProgramProcesses();
// Appends "<date and time><TAB><text>" to the day's debug file in the log folder.
void WriteDebugLog(const QString &text);
// The day's debug file.
QString DebugLogFile();

// ---- Registry ----

// A value of the program's registry key (HKEY_LOCAL_MACHINE, path
// "SOFTWARE\Norvex AG\<program key>\<sub key>"), or the default (as trimmed
// text) when it is missing or empty. A blank programKeyPath is set to that path (with its final "\").
QString GetAppRegistryValue(const QString &subKey, const QString &valueName,
                            const vb::Variant &defaultValue = vb::Variant(), QString *programKeyPath = nullptr);
// Writes the value as text under the program's key (created when missing); a
// Null value becomes "" in the caller's variable too.
void SetAppRegistryValue(const QString &subKey, const QString &valueName, vb::Variant &value);
bool RegKeyExists(win::RegistryHive hive, const QString &key);
// The value's text (an empty name: the key's default value); the caller's text
// is left alone on failure. Values of more than 511 characters fail.
bool RegReadValue(win::RegistryHive hive, const QString &key, const QString &valueName, QString &value);
// The value as text: texts as stored, expandable texts with their %VARIABLES%
// expanded, numbers in decimal. "" and False when the key or value is missing,
// longer than 1023 characters or of another type.
bool RegGetValue(win::RegistryHive hive, const QString &key, const QString &valueName, QString &text);

// ---- Files ----

// True when the file is missing, cannot be read, or another program holds a
// lock on it.
bool IsFileLocked(const QString &path);

// ---- System information that has no counterpart here ----

// The result code of the last registry call of the routines below: 0 after
// a success, 1 after a failure.
qint32 LastApiResult();
// The shell's operating-system test: there is no such test on this system.
bool TestOS(qint32 code);
bool HasNamedIsOS();
// Whether the framework's runtime can be loaded: never on this system.
bool HasDotNetRuntime();
// Whether the framework version is recorded in our registry store: a blank
// version becomes "v4" (in the caller's variable too).
bool IsDotNetInstalled(QString &version);
// Mode 2: the program is entered in the current user's run-once list of our
// registry store, named after the program's title; any other mode does nothing.
void RegisterRunOnce(qint16 mode);
// Whether the component is registered in our registry store with this
// library; nothing is ever run to register one.
bool RegisterComponent(const QString &progId, const QString &dllPath);

}  // namespace VBTools
