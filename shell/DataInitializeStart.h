#pragma once

// The shell's part of the module DataInitialize: the program INI file, the
// folder table, the start database and its check at start-up, the clinic
// record, the login dispatch and the choice of the current data database.
// The folder table and the INI file name live in util::ShellServices, so the
// utility layer reads the same values.

#include <QString>
#include <QtGlobal>
#include <functional>

#include "data/DataInitialize.h"

class SQLDefinition;

namespace DataInitialize {

// ---- INI file and folders ----

void SetIniDatei(const QString &name);
// The INI file name; searched once while it is empty: "Meravo.INI" in the
// Windows folder (bare name), in the program folder (full path), then
// "Meravo6.INI" the same way; else the bare "Meravo6.INI".
QString GetIniDatei();
QString GetPfad(qint16 folder);
void SetPfad(qint16 folder, const QString &path);
QString GetStartDBName();  // "Meravo.mdb"
QString GetProgrammKennung();  // "Meravo6"

// ---- Credentials: settings of the INI file (section "SQL Server"), never built in ----

QString GetDBUser();
QString GetDBPasswort();
QString GetServerPasswort();
QString GetDruckDBPasswort();  // always empty

// Hooks that the workstation record calls around its loading; they do nothing.
void InitArbeitsplatzDaten();
void ExitArbeitsplatzDaten();

// ---- Start-up steps ----

// Reads the folder table from the INI file and checks folders 9, 1, 13, 17,
// 10, 16 and 15 (11 is only read). False after the folder message, when the
// program has been ended.
bool ReadFolders();
// Makes sure that the start database exists, taking over an older
// installation's database when it is missing. False after the message, when
// the program has been ended.
bool EnsureStartDatabase();

// Start-up waits for another workstation's write: `attempt` (0 when it
// succeeded, else the engine's error number) runs again while another
// connection's write or hold of `file` refuses it, the wait cursor and the
// gauge saying that Meravo waits for another workstation. A write not ended
// within the limit brings `question` (9429 at start-up) with the reason and
// `third` as its third value: "Wiederholen" waits again, "Abbrechen" sets
// `cancelled`. False when the attempt failed otherwise (its error is the
// engine's) or was cancelled. The wait shows as it begins: each attempt gives
// up on a held file soon.
bool WaitForOtherWorkstation(const QString &file, const std::function<int()> &attempt, bool *cancelled,
                             int question = 9429, const QString &third = QString());
// A read of the current database at start-up or at the log-in: `read`
// (silent; true when it has read) runs as WaitForOtherWorkstation's attempt.
// Read; Failed for another failure (the engine's error, not yet shown);
// Cancelled when the user gave up waiting.
enum class WaitedRead { Read, Failed, Cancelled };
WaitedRead ReadWaitingForOthers(const std::function<bool()> &read);
// The limit, a minute; tests shorten it.
void SetOtherWorkstationWaitLimit(int milliseconds);
int OtherWorkstationWaitLimit();
// Tests: runs each time the log-in has opened the data file named in the
// INI file, before its tables are read.
void SetDataFileOpenedHookForTests(std::function<void()> hook);

// Why this user cannot work in the database file at `path`, which the
// program writes whenever a user saves: the file cannot be read, or read but
// not written, or its folder, where the journal is made, cannot be written;
// in German with the system's reason. "" when it can.
QString WhyNotUsable(const QString &path);
// Tests: the access checks above ask the hook (path and R_OK/W_OK mode)
// first; a non-zero errno it returns is the check's answer.
void SetFileAccessHookForTests(std::function<int(const QString &path, int mode)> hook);

// Opens the start database exclusively at start-up (its step 12), waiting for
// another workstation's write. False after the message.
bool OpenStartDatabaseAtStart();

// Whether the start database file holds a readable clinic table and users'
// table; looked at read-only, so that a foreign file stays as it is. False
// after the wrong-start-database message, when the program has been ended.
// A file that does not open at all passes: its open reports it.
bool StartDatabaseFit(const QString &file);

// Reads the clinic record; with reloadOnly False also hashes clear passwords,
// logs the user in, loads the project settings and opens the current data
// database. Returns False when it has ended the program.
bool CheckStartDB(bool reloadOnly);

// Adds the laboratory condition to a catalogue statement; the laboratory flag
// of the clinic record is never set, so nothing changes.
void AddLaborFilter(qint16 dbid, SQLDefinition &definition, QString &whereText);

// ---- Reopening ----

// The routines below come back only to the data database's file they closed:
// found replaced at its path, or gone, it ends the program as a refused save
// into it does (message 2384 naming it), and nothing is read from or written
// to the file now at that path. A routine that closes the data database to
// open another file, and may come back, keeps it with KeepCurrentDataFile
// first. A server database is taken as it is.
void KeepCurrentDataFile();
// Opens the start database exclusively as the current database (the user
// forms), waiting for another workstation's write as start-up does. On a file
// system the current database stays until then: when it cannot (after the
// message) False, and the session goes on with the database it had. The data
// database is set aside open meanwhile (see SetDataDatabaseAside).
bool OpenStartDatabaseExclusive();
// Leaves the current database for another one. The data database's
// connection is set aside, still open: its file stays open and signed as the
// session's, so another workstation's export, print database or import
// cannot replace it, and ReopenCurrentDataDatabase takes it back with no new
// open that another workstation's write could hold up. Any other database is
// closed. A switch sets the old data database aside until it has succeeded,
// then closes it with CloseSetAsideDataDatabase.
void SetDataDatabaseAside();
void CloseSetAsideDataDatabase();
// Makes the data database current again: the connection set aside comes
// back at once. Without one, opens folder 1 + AktuelleDatenbank shared,
// waiting as above, and only then closes the one that was current; nothing
// to do when the data database is still current. When it cannot, after the
// message, the session stays on the data database's file if the current
// database is that file (True), else nothing is open (False).
bool ReopenCurrentDataDatabase();
// Runs `read` with the start database current, opened shared; the data
// database is the current one again afterwards. False when `read` or either
// open failed.
bool InStartDatabase(const std::function<bool()> &read);
// Reads the clinic record from the start database again.
bool ReadClinicRecord();

// Whether a name read from the INI file is a plain file name: no folder part,
// not "." or "..", nothing but the name itself.
bool IsPlainFileName(const QString &name);

}  // namespace DataInitialize
