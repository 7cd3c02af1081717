#pragma once

// The start database as the clinic-address form needs it: the program-wide
// clinic record, the kind and file of the current data database, and the
// switch to the start database for a save and back. The shell implements it
// over its own start-up routines and installs it; tests install a fake.

#include <QHash>
#include <QString>

namespace framework {

class StartDatabase {
public:
    virtual ~StartDatabase() = default;

    // The clinic record as loaded (RECID, CODE, BEZEICH, NAME2, STRASSE, PLZ,
    // ORT, TEL, FAX, ARZTLEIT, LEITOARZT, HYGBEAUFTR, HFK, INFO, SETTING).
    // CODE is trimmed as the program uses it; CODE_AS_STORED is the code as
    // stored, blanks included.
    virtual QHash<QString, QString> KlinikDaten() const = 0;
    virtual int KlinikTyp() const = 0;
    virtual void SetKlinikTyp(int kind) = 0;
    // File name of the current data database in folder 1.
    virtual QString AktuelleDatenbank() const = 0;
    // Opens the start database exclusively as the current one (each write
    // transaction holds the file alone while it lasts; nothing is held in
    // between), the data database kept open aside meanwhile; false (after
    // its message) when it cannot be opened.
    virtual bool OpenStartDatabaseExclusive() = 0;
    // Closes the current database and makes the data database current again,
    // not exclusively; false when that fails.
    virtual bool ReopenDataDatabase() = 0;
    // Reloads the clinic record from the open start database.
    virtual bool CheckStartDB(bool reload) = 0;
    // Reads the clinic record again from the start database, where another
    // workstation may have changed it since start-up; the data database is
    // the current one again afterwards.
    virtual bool ReadKlinikDaten() = 0;

    static StartDatabase *instance();           // null until installed
    static void install(StartDatabase *start);  // not owned; nullptr removes it
};

}  // namespace framework
