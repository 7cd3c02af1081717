#pragma once

// The main module's work on whole database files and on the plan-to-area
// table: showing the export form, the print copy, the manufacturer's database
// (import and switch) and the rework of the plan-to-area rows.
//
// A database this program has open is never renamed, replaced or copied
// over; copies are made by compacting into a new file, which replaces its
// target in one step.

#include <QString>

class QObject;

namespace db {
class ErrorList;
}

namespace MeravoBAS {

// Shows the export form modeless with the main window as owner; returns it.
QObject *ShowDBExport();
// Compacts the current data database into "DATEN/MERAVO.mdb" of a chosen folder.
void ErstelleDruckDiskette();
// Copies the manufacturer's database from "daten" of the given folder (or a
// chosen file) into the database folder.
void ImportHerstellerDB(const QString &drive);
// Adds missing plan-to-area rows and merges duplicated ones.
void UeberarbeiteDatenbank();
// Switches between the standard and the manufacturer's database file.
void WechselHerstellerDB();

// The manufacturer's database file name.
inline constexpr const char *HerstellerDB = "MERAVO_TREMMEL_SAUER.mdb";

// ---- Helpers shared by the database forms ----

// The database folder (folder 1) + name.
QString DatenbankPfad(const QString &name);
// The file of the folder whose name matches without regard to case; the
// exact name when none does.
QString FindInFolder(const QString &folder, const QString &name);
// Whether a connection of this or another workstation holds the database file.
bool IsDatabaseHeld(const QString &file);
// The message that explains why a database file could not be replaced after
// the engine's error `number`: open at a workstation, or not lockable for
// writing; 0 for any other failure.
int ReplaceRefusal(int number);
// The same after a refused copy or replacement, with its reason: also a
// save another program broke off that stays, or a damaged copy.
int ReplaceRefusal(const db::ErrorList &errors);
// Shows the message of ReplaceRefusal(errors) for `target`, with the
// engine's reason where the message has one; false when there is none.
bool ShowReplaceRefusal(const db::ErrorList &errors, const QString &target);
// What a copy is about to replace: anything but the installation's own
// files, a data file of the program, or only a print database.
enum class CopyKind { Any, DataFile, PrintDatabase };
// The mark in the header of a print database (its application id).
inline constexpr quint32 PrintDatabaseMark = 0x4D565044;
// Why a copy may not replace the file `target`, as the message to show with
// `target` and `why`: one of the installation's own databases (the start
// database, the data file that the INI file names, the current one; with
// `inFolder` also any file of the database folder and the folder itself),
// known by the file's identity whatever its name. For a data file or a
// print database also, read from the file whatever path or mount leads to
// it: a file that cannot be read (`why` gets the reason; a save a dead
// writer left unfinished is one), one that another workstation's write
// keeps from being read, no database of this program, a start database (its
// users, unless its clinic record marks an exported copy), and for the
// print database anything but one with its mark. 0 when it may.
int CopyTargetRefusal(const QString &target, bool inFolder, CopyKind kind, QString *why = nullptr);
// Shows the refusal above for `target`; false when there is none.
bool ShowCopyTargetRefusal(const QString &target, bool inFolder, CopyKind kind);
// Whether the file is a database of this program (it opens and holds the
// clinic table). Opened read-only, never changed. When it is not, `error`
// gets the engine's error of the open or the read (0 when both worked).
bool IsMeravoDatabase(const QString &file, int *error = nullptr);
// Opens the file shared as the current database; False (nothing open) when
// it does not open.
bool OpenAsCurrent(const QString &file);
// The same, and the file holds the clinic table; else nothing is open and
// `error` gets the engine's error (0 when the table is missing).
bool OpenMeravoAsCurrent(const QString &file, int *error);
// What to tell when `file` is no database of this program by `error`: that
// another workstation's write keeps it from being read, or `notOurs`.
QString NotOursText(const QString &file, int error, const QString &notOurs);
// Whether the engine's `error` of an open says the file cannot be opened at
// all (no permission, an input/output error, missing): no wait changes it.
bool IsOpenFailure(int error);
// Reopens folder 1 + AktuelleDatenbank; says so when that fails.
bool ReopenCurrent();
// Writes the new current data database's name to the INI file, the shell
// state and status-bar panel 4.
void SetAktuelleDatenbank(const QString &name);

}  // namespace MeravoBAS
