#pragma once

// The operations of the multi-project edition (one start database per
// project, catalogues shared with the central database of folder 14 through
// linked tables, a lock file naming the workstation that has a project open)
// and a few operations of the main module that no command calls. The edition
// runs only while settings cell 108 holds 21; start-up sets 30.

#include <QString>
#include <QtGlobal>

namespace MeravoBAS {

// Opens project `projectNr` (folder 18 + "PLAN0000/"): its start database
// shared, the central tables linked, the caption, the lock file, the staff
// code repair, the schema upgrade, INI section "Projekt" and the project's
// clinic row. False when it cannot be opened (the message only when asked).
bool OeffneProjekt(qint32 projectNr, bool showMessage = true);
// The edition's start: the project of INI "Projekt" "ID", else the first of
// 1 to 100 that opens; False after "Es konnte kein Projekt geöffnet werden.".
bool OeffneLetztesProjekt();
// Removes the linked tables, closes the database and clears the project's
// entry in the lock file.
void SchliesseProjekt();
// Removes the linked central tables (nothing when folder 1 is folder 14).
void TrenneZentralTabellen();
// Creates the linked central tables; ends the program after ten failures.
bool VerbindeZentralTabellen();
// Reads the project's clinic row into the clinic record.
bool LadeProjektKlinik(qint32 projectNr);
// Staff code "10000" of record 10000 becomes "8888"; errors are not shown.
void KorrigierePersonalCode();
// Adds the locked maintenance user "HYGIENEWARTUNG" when missing: no password
// opens it until a supervisor sets one. True when the user exists afterwards.
bool AnlegenWartungsbenutzer();
// Whether the area has plan lines of the kind.
bool BereichHatPlaene(qint32 area, qint32 planKind);

// The lock file in folder 14 and the central database's file name.
QString ProjektLockDatei();
QString ZentralDatenbank();
// The local names of the linked central tables.
QStringList ZentralTabellen();
// The workstation named for a project folder in the lock file ("" when none).
QString ProjektBearbeiter(const QString &projectFolder);
// The designation and number of the open project (INI "Projekt").
QString AktuellesProjektName();
qint32 AktuellesProjektNr();

}  // namespace MeravoBAS
