#pragma once

// The module state of the database runtime, shared by its topic files. Not
// for use outside data/DBTOOLS*.cpp.

#include <memory>

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "data/ServerDefinition.h"
#include "platform/db/Engine.h"

namespace DBTOOLS::detail {

struct State {
    // Connection
    ServerDefinition profile;
    bool profileRead = false;
    bool openMissing = false;  // the last OpenDB found no file
    qint16 dbOpenOptions = 0;
    std::unique_ptr<db::Database> currentDB;
    db::Workspace *odbcWorkspace = nullptr;  // owned by the engine
    std::unique_ptr<db::Database> odbcConnection;
    bool oneChannel = false;  // see SetOneChannel
    // Logs that closes of database files gone from their paths kept aside
    // under names of their own; message 2384 names them.
    QStringList keptLogs;

    // Last call
    qint32 lastDBError = 0;
    QString lastDBErrorText;
    // The same without the moment and the statement: what a form may show.
    QString lastDBErrorReason;
    double lastDauer = 0;
    qint32 recordsAffected = 0;
    qint16 lastChannel = 0;
    bool identityQuery = false;
    qint16 dbErrorMode = 0;
};

State &state();

// Milliseconds of the system tick count.
qint64 tickCount();
// The program's title for message boxes.
QString boxTitle();
// Connect-string passwords ("PWD=...") replaced by "*****".
QString maskPasswords(const QString &text);
// An engine error's number as it follows its text: apart from the words
// (" (Fehler 3033)"), never glued to them.
QString numberNote(int number);
// Makes the engine's error list hold one error (for failures found before
// the engine was asked, such as a missing database).
void setEngineError(int number, const QString &description);

// Reads the profile unless it has been read; False when the user declined the
// profile's question and the program is ending.
bool readProfile();

}  // namespace DBTOOLS::detail
