#pragma once

// Statement execution of the database runtime: every statement reaches the
// current database through OpenRS (rows) or ExecSQL (no rows, or a batch in
// one transaction). Both time the call, keep the last error, show the
// engine's errors unless silenced and write the optional SQL trace.
//
// The last error, duration and row count are valid right after the call that
// set them.

#include <memory>
#include <optional>

#include <QString>
#include <QtGlobal>

#include "platform/db/Engine.h"
#include "platform/vb/Variant.h"

namespace DBTOOLS {

// A silent argument: only True (-1) silences; 1, 2 or False let messages show.
class SilentFlag {
public:
    SilentFlag(bool silent) : m_value(silent ? -1 : 0) {}
    SilentFlag(int value) : m_value(qint16(value)) {}
    bool silences() const { return m_value == -1; }
    qint16 value() const { return m_value; }

private:
    qint16 m_value;
};

using RecordsetPtr = std::unique_ptr<db::Recordset>;

// A batch text starts with this marker and separates its statements by it.
inline const QString BatchMarker = QStringLiteral("&\\#####\\Splitt&\\#####\\;-)");
// In statements 2..n of a batch: the record id that statement 1 created.
inline const QString RecidMarker = QStringLiteral("&\\#####\\REPLACERECID\\#####\\;-)");

// ---- The current database and the direct server connection ----

// The current database; nullptr when closed.
db::Database *CurrentDB();
// Makes the database the current one (the start-database check and the
// database switch open files themselves); the previous one is closed.
void SetCurrentDB(std::unique_ptr<db::Database> database);
// Hands the current database over, still open, and leaves none current: a
// connection that must outlast a while on another database (its file stays
// open and signed) is given back with SetCurrentDB.
std::unique_ptr<db::Database> TakeCurrentDB();
// SQL Server only: the direct workspace and its connection.
db::Workspace *ODBCWorkspace();
db::Database *ODBCConnection();

// ---- Running statements ----

// Opens a recordset for a SELECT text. On failure rs is left as it was.
bool OpenRS(RecordsetPtr &rs, const QString &sql, int type = db::dbOpenDynaset, int options = 0,
            SilentFlag silent = false);
// Runs a statement that returns no rows, or a batch (text starting with
// BatchMarker; needs options). With ignoreErrors a failure counts as success
// and is neither shown nor kept.
bool ExecSQL(const QString &sql, std::optional<int> options = std::nullopt, bool ignoreErrors = false,
             SilentFlag silent = false);
// The record id of the last insert: recid when > 0, else the key the database
// gave the last inserted row (0 when none).
qint32 GetLastRecid(qint32 recid, std::optional<qint16> tabNr = std::nullopt, qint16 databaseChannel = 0,
                    SilentFlag silent = false);
// 64 (pass-through) on a server, 0 on the database file.
qint16 PassThroughMode();

// ---- Error reports ----

// Builds the DB error list from the engine's errors (and the statement) and
// shows it unless silenced or NoShowMessage is set.
void ShowDBErrors(const QString &statement = QString(), SilentFlag silent = false);
// Mode 1 shows nothing; mode 2 message 510 for 3022, 590 for 3046, else
// number + 10000; any other mode message 4.
void ShowDBErrorNr(qint32 number, qint16 mode);
// What a box says of an engine error: the language's text of its number
// (number + 10000, as ShowDBErrorNr), else the engine's own words.
QString EngineErrorText(const db::DbError &error);
// The same of the last error of `errors`; empty when there is none.
QString EngineErrorsText(const db::ErrorList &errors);
qint32 GetLastDBError();
qint32 GetLastDBErrorNr();
QString GetLastErrorText();
// The database's reason of the last error in German where it has a text,
// with its number, without the moment or the statement.
QString GetLastErrorReason();
// The driver's own words on the last failure: the entries of the engine's
// error list before the one the call raised, joined by "; ", passwords
// masked; "" when there are none.
QString GetDriverMessage();
double GetLastDauer();  // milliseconds
qint32 GetRecordsAffected();
// SQL Server: 1 when the last statement or snapshot ran on the direct connection.
qint16 GetLastChannel();

// A forced mode of the error reports; 0 = none.
void SetDBErrorMode(qint16 mode);
qint16 GetDBErrorMode();
void ApplyDBErrorMode(qint16 &mode);

// ---- SQL Anywhere isolation level ----

bool SetIsoLevel3(int options, SilentFlag silent);
bool SetIsoLevel0(SilentFlag silent);

// ---- SQL trace ----

// Acts only while ProjektDefaultsCLS::SQLDebug is set: a text value writes
// the start lines of a statement, a number the end lines (duration < 0: no
// duration line). The file is the name of SQLDebugFile inside the log
// folder; passwords of connect strings are masked.
void WriteSQLLog(const vb::Variant &value, const QString &text = QString(), double duration = -1);
void LogSQL(const vb::Variant &value);
// The file the trace is written to.
QString SQLLogFile();

// 0 for 0; on the database file n itself; on SQL Server and SQL Anywhere
// @@ERROR of the server.
qint32 GetServerErrorCode(qint32 n);

}  // namespace DBTOOLS
