#pragma once

// The install step: a new installation in a folder, and on request the demo
// clinic. It writes "Meravo.INI" (every folder inside the installation, the
// program folder as "system"), makes the folders, creates the start database
// "Meravo.mdb" at the current schema version with the clinic record and the
// user SUPERVISOR, and checks that "language.mdb" lies in the program folder.
// The demo adds the data database "Meravo50.mdb" with the sample clinic.
//
// SUPERVISOR's first password and the maintenance secret are settings of this
// step; only their hashes are stored.

#include <QString>

namespace shell {

struct InstallOptions {
    QString folder;             // the installation; made when missing
    QString programFolder;      // folder of the program's data (schema, language database)
    QString demoFolder;         // folder of the demo data (Demo.tsv); needed with demo
    bool demo = false;
    QString supervisorPassword;  // SUPERVISOR's first password; must not be empty
    QString maintenanceSecret;   // empty: no maintenance mode
};

enum class InstallResult { Made, Kept, Failed };

// An installation whose "Meravo.INI" exists is kept as it is. A run that fails
// removes what it made. `error` names the reason of a failure.
InstallResult Install(const InstallOptions &options, QString *error = nullptr);

// The default password of SUPERVISOR when the environment gives none
// (MERAVO_SUPERVISOR_PASSWORD).
QString DefaultSupervisorPassword();

// Loads the demo data file into the current database in one transaction: the
// rows of every table, the rich texts of standard texts and plan lines made
// from their plain texts, and the area relations made from each plan line's
// areas. False with the reason in `error`.
bool LoadDemoData(const QString &file, QString *error);

}  // namespace shell
