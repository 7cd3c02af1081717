#pragma once

// The shell's routines of the main module MeravoBAS: the program's start-up,
// the folder message, the project settings of the clinic record and the
// schema upgrade of the current data database.

#include <QString>
#include <QtGlobal>

namespace MeravoBAS {

// Runs start-up from the command line to the shown main window. The main
// window (framework::MainWindowService) is installed by the caller, and
// `commandLine` is the program's arguments joined by blanks. False when
// start-up has ended the program (through the exit service).
bool Main(const QString &commandLine);

// Shows the message about a wrong folder of the INI file and ends the program.
void ZeigePfadFehler(const QString &section, const QString &keyShown, const QString &hint, qint16 folder);

// Reads the project settings from the clinic record's KL_SETTING of the open
// database into the settings table and the project defaults, and the text
// separators from the INI file. The text it read ("" when there is none).
QString LoadProjektSettings();
// The same; false (the database's error shown) when the read failed, and
// `setting` is left as it was.
bool LoadProjektSettings(QString &setting);
// The same at start-up: a read that another workstation's write refuses is
// waited for. False when the user gave up waiting and the program has been
// ended.
bool LoadProjektSettingsAtStart();

// The schema upgrade of the current data database; False after its message
// (the caller ends the program).
bool UpdateDBVersion();

// The help file that start-up found ("Meravo.chm" or "Meravo6.chm" in the
// program folder); "" when none.
QString HelpFile();

// The lock that keeps a second instance from starting; tests release it.
void ReleaseInstanceLock();

}  // namespace MeravoBAS
