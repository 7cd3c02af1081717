#pragma once

// The install step: a new installation in a folder, and on request the demo
// clinic. It writes "Meravo.INI" (every folder inside the installation, the
// program folder as "system"), makes the folders, creates the start database
// "Meravo.mdb" at the current schema version with the clinic record and the
// user SUPERVISOR, and checks that "language.mdb" lies in the program folder.
// The demo adds the data database "Meravo50.mdb" with the sample clinic.
//
// SUPERVISOR's first password and the maintenance secret are settings of this
// step; only their hashes are stored. No password is built in: only the demo
// has a documented one.
//
// On a database server the installation's INI file names the data source
// (section "SQL Server"); an empty server database gets the tables, indexes
// and first rows as a start database file gets them, in one transaction, and
// a server database that holds them already is only joined.

#include <QString>
#include <QStringList>
#include <functional>

namespace shell {

// The stages of a run, in the order an installation on a database file
// reaches them; one on a server reaches LastStep before Server.
enum class InstallStage {
    Files,          // the record of the run, the folders and the site files are written
    FileMade,       // told for each copy and database: its file is made empty and recorded, not yet filled
    Unrecorded,     // told for each folder and file: it is made, its line in the record not yet written
    CopyWritten,    // told for each copy: its content is written under the run's own name, its mode not yet set
    CopyModeSet,    // told for each copy: its mode is set, it is not yet synced and moved into place
    Linked,         // told for each copy and database where a rename without replacing is refused: linked at
                    // its name, not yet unlinked at the run's own
    Moved,          // told for each copy and database: moved into place, its line not yet written
    StartDatabase,  // the start database is written, not yet closed
    DataDatabase,   // the demo's data database is written, not yet closed
    DemoFiles,      // the demo's pictures and documents are copied
    Samples,        // the sample manufacturer's database is written, not yet closed
    Server,         // the server database is opened next
    LastStep,       // the database files are made; each is opened once more next
    BeforeIni,      // every database opened again, "Meravo.INI" recorded; it is written next
    Ini,            // "Meravo.INI" is written; the record is removed next
};

struct InstallOptions {
    QString folder;             // the installation; made when missing
    QString programFolder;      // folder of the program's data (schema, language database)
    QString demoFolder;         // folder of the demo data (Demo.tsv); needed with demo
    bool demo = false;
    QString supervisorPassword;  // SUPERVISOR's first password
    // Asked for SUPERVISOR's first password when none is given, once the
    // folder is known to be one the run takes; an empty answer refuses it.
    std::function<QString()> askSupervisorPassword;
    QString maintenanceSecret;   // empty: no maintenance mode
    // Told as the run reaches each stage (a test stops the run there).
    std::function<void(InstallStage)> stageReached;
};

enum class InstallResult { Made, Kept, Failed, Joined };

// An installation whose "Meravo.INI" exists (in any letter case) is kept as it
// is when whole. A folder without it that holds a file the run would write is
// refused and left as it is. A run that fails removes what it made, and only
// that. `error` names the reason of a failure.
//
// Before its first file a run opens its record (the INI text under the name
// of UnfinishedInstallRecord) and writes each folder and file to it as it
// makes it; only its last step, after each database it made has opened as
// the program opens it, writes "Meravo.INI" whole and removes the record. A
// folder that holds a record but no INI file was left by an interrupted run:
// it is refused, naming the files the record proves that run made. A record
// beside an INI file was left after the last step: the installation is
// checked, and when whole it is Kept, the record removed and `error` says so.
InstallResult Install(const InstallOptions &options, QString *error = nullptr);

// The record of an unfinished run in `folder`; empty when there is none.
QString UnfinishedInstallRecord(const QString &folder);

// Removes what the record in `folder` proves its run made: each file that is
// still the very one it made, then each folder it made that is empty, last
// made first, then the record, and the folder itself when the run made it and
// it is empty. Nothing is reached through a link. What it removed goes to
// `removed`, what it found at recorded paths and kept, or refused from the
// record, to `kept`, each with why. With "Meravo.INI" in place nothing is
// removed. False with the reason in `error`.
bool RemoveUnfinishedInstall(const QString &folder, QStringList *removed, QStringList *kept, QString *error);

// The INI file of the installation in `folder`: "Meravo.INI" found in any
// letter case, as the program finds it; that exact name when there is none.
QString InstallationIni(const QString &folder);

// SUPERVISOR's first password in the demo, as its documentation names it.
QString DemoSupervisorPassword();

struct ServerInstallOptions {
    InstallOptions base;     // folder, program and demo folders, demo, secret;
                             // base.supervisorPassword is not used here
    QString dataSource;      // ODBC data source name
    QString database;        // database on the server
    QString user;            // role of the connection
    QString serverPassword;  // the role's password; kept only scrambled
    // Asked for the role's password when none is given, once the folder is
    // known to be one the run takes or a server installation to check.
    std::function<QString()> askServerPassword;
    // Asked only when the server database is empty and gets the first rows;
    // an empty answer refuses the installation.
    std::function<QString()> supervisorPassword;
    // Told what the installation waits for (another one on the same database).
    std::function<void(const QString &)> notice;
};

// An installation on a database server: installations on one database take
// turns, so one started while another creates the tables waits for it and
// then joins. Made when the server database was
// empty and now holds the program's tables, Joined when it held them at this
// program's version or below (the folder alone is written), Kept when the
// folder holds an INI file. A refusal (server not reached, wrong password, a
// role that does not own the database, another program's tables, a newer
// schema) writes nothing on the server and removes the folder's new files.
InstallResult InstallServer(const ServerInstallOptions &options, QString *error = nullptr);

// Takes a changed password of the server role into the installation in
// `folder`: checked against the server first, then stored scrambled in place
// of the old one; nothing else in the INI file changes, and a password the
// server refuses changes nothing. False with the reason in `error`.
bool UpdateServerPassword(const QString &folder, const QString &password, QString *error);

// Where the user's Windows folder (`windowsFolder`) holds no "Meravo.INI"
// yet, links one there to the installation's `iniFile`, so that the program
// started without arguments opens that installation. A link of that name, in
// any letter case, whose target is gone is replaced, and the line names the
// old target and the command that restores it; an existing file or link
// stays, and the line names where it points and the command that re-points
// it. Returns what was done, as a line to tell the user.
QString LinkUserIni(const QString &iniFile, const QString &windowsFolder);

// Loads the demo data file into the current database in one transaction: the
// rows of every table, the rich texts of standard texts and plan lines made
// from their plain texts, and the area relations made from each plan line's
// areas. False with the reason in `error`.
bool LoadDemoData(const QString &file, QString *error);

}  // namespace shell
