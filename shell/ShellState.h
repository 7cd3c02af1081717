#pragma once

// The program-wide values that the shell owns: the clinic record of the
// current clinic, the kind of the current database, the current data
// database's file name and developer mode.

#include <QString>
#include <QtGlobal>

namespace shell {

// The clinic record (MV_KLINIKDATEN), as read from the first row of table 1.
struct KlinikDatenRec {
    QString CODE;  // trimmed
    // KL_CODE as stored, blanks included: a save's condition compares with it.
    QString CODEAsStored;
    qint16 RECID = 0;
    QString BEZEICH;
    QString NAME2;
    QString STRASSE;
    QString PLZ;
    QString ORT;
    QString TEL;
    QString FAX;
    QString ARZTLEIT;
    QString LEITOARZT;
    QString HYGBEAUFTR;
    QString HFK;
    qint32 DBVERSION = 0;
    QString SETTING;
    QString INFO;
    qint16 Labor = 0;  // laboratory flag; nothing sets it
};

KlinikDatenRec &KlinikDaten();
// Publishes the clinic record's address fields and schema version to the
// other layers (util::ShellServices::clinicField).
void PublishKlinikDaten();
// KL_TYP of the current database: 1 start database, 2 exported copy.
qint16 &KlinikTyp();
// File name (without folder) of the current data database in folder 1.
QString &AktuelleDatenbank();
// Command-line tag VB = 1.
bool &Entwicklermodus();

// The application title shown in captions.
inline QString AppTitle()
{
    return QStringLiteral("Meravo  Hygieneplanung");
}

// Puts every value back to its start (tests).
void ResetShellState();

}  // namespace shell
