// Running statements: recordsets, statements and batches, the id of the last
// insert, error reports, timing and the SQL trace.

#include <QRegularExpression>
#include "data/DBTOOLSExec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "data/DBTOOLSConnect.h"
#include "data/DBTOOLSRegistry.h"
#include "data/DBTOOLSServerInfo.h"
#include "data/DBTOOLSState.h"
#include "data/DBTOOLSTrans.h"
#include "data/SQLDefinition.h"
#include "platform/db/ReasonKinds.h"
#include "platform/db/RowRecordset.h"
#include "platform/ui/MessageService.h"
#include "platform/vb/Dates.h"
#include "platform/vb/Strings.h"
#include "platform/win/Environment.h"
#include "platform/win/Paths.h"
#include "util/Global.h"
#include "util/LanguageBas.h"
#include "util/ProjektDefaultsCLS.h"
#include "util/ReadStream.h"
#include "util/SystemReason.h"
#include "util/VBToolsProtocol.h"

namespace DBTOOLS {

namespace {

using detail::state;

// Raised by a call on a database that is not open.
constexpr int kNoDatabase = 91;
const QString kNoDatabaseText = QStringLiteral("Es ist keine Datenbank geöffnet.");
const QString kTraceName = QStringLiteral("KLSQL.LOG");

QString nowText()
{
    return vb::Variant::date(vb::fromDateTime(win::Clock::instance().now())).toString();
}

bool tracing()
{
    return GLOBAL::ProjektDefaults().SQLDebug;
}

bool isServerType(qint32 type)
{
    return type == ServerType::MSSQL || type == ServerType::Anywhere || type == ServerType::Oracle;
}

// The database a call goes to; sets the engine error when there is none.
db::Database *target(db::Database *database)
{
    if (!database)
        detail::setEngineError(kNoDatabase, kNoDatabaseText);
    return database;
}

// Execute options on the database object: consistent unless inconsistent was asked for.
int withConsistency(int options)
{
    return (options & db::dbInconsistent) ? options : (options | db::dbConsistent);
}

// SQL Server: recordsets and statements see the changes of other users.
int withSeeChanges(int options)
{
    return (options & (db::dbSQLPassThrough | db::dbSeeChanges)) ? options : (options | db::dbSeeChanges);
}

// First column of a one-row query as a whole number; 0 when it fails or is Null.
qint32 firstValue(const QString &sql, int options, SilentFlag silent)
{
    RecordsetPtr work;
    if (!OpenRS(work, sql, db::dbOpenSnapshot, options, silent))
        return 0;
    qint32 value = 0;
    if (!work->eof() && work->fieldCount() > 0 && !work->value(0).isNull())
        value = work->value(0).toLong();
    work->close();
    return value;
}

bool runBatch(const QString &sql, std::optional<int> options, bool ignoreErrors, SilentFlag silent)
{
    Transaction transaction(options.value_or(0), false);
    ReadStream items;
    items.read(sql.mid(BatchMarker.size()), BatchMarker, false);
    QString recid;
    bool failed = false;
    for (int i = 1; i <= items.LastItem; ++i) {
        QString item = items.itemText(i);
        if (item.isEmpty())
            continue;
        if (i > 1)
            item.replace(RecidMarker, recid);
        if (!ExecSQL(ReplaceTabPlaceholders(item), options, ignoreErrors, silent)) {
            failed = true;
            break;
        }
        if (i == 1)
            recid = QString::number(GetLastRecid(0, std::nullopt, 0, false));
    }
    if (failed)
        return false;
    // Without a transaction of its own the statements have run all the same.
    return !transaction.started() || transaction.commit();
}

// SQL Server: a change on one channel while a transaction is open only on
// the other would escape that transaction (committed at once, kept on its
// rollback). True, with the error set, for such a change.
bool outsideOpenTransaction(bool direct)
{
    auto &s = state();
    db::Workspace *own = direct ? s.odbcWorkspace : db::engine().workspace(0);
    db::Workspace *other = direct ? db::engine().workspace(0) : s.odbcWorkspace;
    if (!other || other->transactionLevel() == 0 || (own && own->transactionLevel() > 0))
        return false;
    detail::setEngineError(db::err::InvalidOperation,
                           direct ? QStringLiteral("Änderung über die direkte Verbindung, während nur eine "
                                                   "Transaktion des Arbeitsbereichs offen ist")
                                  : QStringLiteral("Änderung über den Arbeitsbereich, während nur eine "
                                                   "Transaktion der direkten Verbindung offen ist"));
    return true;
}

}  // namespace

namespace {

// The statement of an error a user was shown, for whoever looks into it.
void protocolStatement(const QString &reason, const QString &statement)
{
    VBTools::WriteSystemProtocol(QStringLiteral("Datenbankfehler"),
                                 reason + QStringLiteral(": ") + detail::maskPasswords(statement), false);
}

}  // namespace

// ---- Running statements ----

bool OpenRS(RecordsetPtr &rs, const QString &statement, int type, int options, SilentFlag silent)
{
    // Values quoted by SQLString into a hand-written statement carry markers.
    const QString sql = SQLDefinition::ResolveMarkers(statement, qint16(options));
    auto &s = state();
    s.lastDBErrorText.clear();
    s.lastDBErrorReason.clear();
    s.lastDBError = 0;
    if (tracing())
        WriteSQLLog(vb::Variant(sql));
    const qint64 start = detail::tickCount();
    s.lastDauer = 0;

    RecordsetPtr opened;
    const qint32 server = s.profile.SQLServerType;
    db::Database *database = s.currentDB.get();
    if (server == ServerType::MSSQL) {
        options = withSeeChanges(options);
        if ((type & db::dbOpenSnapshot) && !(s.identityQuery && s.lastChannel == 0) && !s.oneChannel) {
            database = s.odbcConnection.get();
            options = 0;
            s.lastChannel = 1;
        } else {
            s.lastChannel = 0;
        }
    } else if (server == ServerType::Anywhere || server == ServerType::Oracle) {
        for (int deny : {int(db::dbDenyRead), int(db::dbDenyWrite)}) {
            if (options & deny) {
                SetIsoLevel3(options, false);
                options &= ~deny;
            }
        }
    }
    if (target(database))
        opened = database->openRecordset(sql, type, options);
    const qint64 end = detail::tickCount();

    if (!opened) {
        const db::ErrorList &errors = db::engine().errors();
        if (isServerType(server) && errors.count() < 2) {
            if (!errors.isEmpty())
                s.lastDBErrorReason = detail::maskPasswords(EngineErrorText(errors.items().last()) +
                                                            detail::numberNote(errors.number()));
            if (!silent.silences()) {
                s.lastDBErrorText = detail::maskPasswords(EngineErrorText(errors.items().last()) +
                                                          detail::numberNote(errors.number()) +
                                                          QLatin1Char('\r') + nowText() + QStringLiteral(": ") + sql +
                                                          QLatin1Char('\r'));
                // The user reads the reason; the statement is for the protocol.
                ui::MessageService::instance().show(s.lastDBErrorReason, detail::boxTitle(),
                                                    ui::Critical | ui::OkOnly);
                protocolStatement(s.lastDBErrorReason, sql);
            }
            s.lastDBError = errors.number();
        } else {
            ShowDBErrors(sql, silent);
        }
    }
    s.lastDauer = double(end - start);
    if (tracing())
        WriteSQLLog(vb::Variant(s.lastDBError), s.lastDBErrorText, s.lastDauer);
    if (!opened)
        return false;
    rs = std::move(opened);
    return true;
}

bool ExecSQL(const QString &statement, std::optional<int> options, bool ignoreErrors, SilentFlag silent)
{
    auto &s = state();
    s.recordsAffected = 0;
    if (statement.startsWith(BatchMarker))
        return runBatch(statement, options, ignoreErrors, silent);
    const QString sql = SQLDefinition::ResolveMarkers(statement, qint16(options.value_or(0)));

    s.lastDBError = 0;
    s.lastDBErrorText.clear();
    s.lastDBErrorReason.clear();
    if (tracing())
        WriteSQLLog(vb::Variant(sql));
    const qint64 start = detail::tickCount();
    s.lastDauer = 0;

    const qint32 server = s.profile.SQLServerType;
    db::Database *database = s.currentDB.get();
    int execOptions = db::dbConsistent;
    if (!options) {
        if (server == ServerType::MSSQL)
            s.lastChannel = 0;
    } else if (server == ServerType::MSSQL) {
        const int o = withSeeChanges(*options);
        if ((o & db::dbSQLPassThrough) && !s.oneChannel) {
            database = s.odbcConnection.get();
            execOptions = 0;
            s.lastChannel = 1;
        } else {
            execOptions = withConsistency(o);
            s.lastChannel = 0;
        }
    } else {
        execOptions = withConsistency(*options);
    }
    qint64 affected = 0;
    // On one channel (the install) both kinds of statement share a connection.
    if (server == ServerType::MSSQL && database && !s.oneChannel && outsideOpenTransaction(database == s.odbcConnection.get())) {
        ShowDBErrors(sql, silent);
        s.lastDauer = double(detail::tickCount() - start);
        return false;
    }
    const bool ok = target(database) && database->execute(sql, execOptions, &affected);
    s.recordsAffected = qint32(affected);
    const qint64 end = detail::tickCount();

    bool result = true;
    if (!ok && !ignoreErrors) {
        ShowDBErrors(sql, silent);
        result = false;
    }
    s.lastDauer = double(end - start);
    if (tracing())
        WriteSQLLog(vb::Variant(s.lastDBError), s.lastDBErrorText, s.lastDauer);
    return result;
}

qint32 GetLastRecid(qint32 recid, std::optional<qint16> tabNr, qint16 databaseChannel, SilentFlag silent)
{
    if (recid > 0)
        return recid;
    auto &s = state();
    switch (s.profile.SQLServerType) {
    case ServerType::MSSQL: {
        s.identityQuery = true;
        if (databaseChannel != 0)
            s.lastChannel = 0;
        const qint32 id = firstValue(QStringLiteral("SELECT @@IDENTITY AS RECID"),
                                     db::dbSQLPassThrough | db::dbSeeChanges, silent);
        s.identityQuery = false;
        return id;
    }
    case ServerType::Anywhere:
        return firstValue(QStringLiteral("SELECT @@IDENTITY AS RECID"), db::dbSQLPassThrough, silent);
    case ServerType::Oracle: {
        const qint16 table = tabNr.value_or(GetLastTabNr());
        if (!HasAutoRecid(table))
            return 0;
        return firstValue(QStringLiteral("select ") + GetSequenceName(vb::Variant(table)) +
                              QStringLiteral(".currval from dual"),
                          db::dbSQLPassThrough, silent);
    }
    default:
        // The key of a new row comes from the insert itself.
        return s.currentDB ? qint32(s.currentDB->lastInsertId()) : 0;
    }
}

qint16 PassThroughMode()
{
    return IsServer() ? qint16(db::dbSQLPassThrough) : qint16(0);
}

// ---- Error reports ----

void ShowDBErrors(const QString &statement, SilentFlag silent)
{
    auto &s = state();
    qint16 mode = silent.value();
    ApplyDBErrorMode(mode);
    QString text = nowText() + QStringLiteral(": ");
    s.lastDBError = 0;
    const QList<db::DbError> &errors = db::engine().errors().items();
    QStringList reasons;
    for (const db::DbError &e : errors) {
        // The number stands apart from the words, never glued to them.
        text += EngineErrorText(e) + detail::numberNote(e.number) + QLatin1Char('\r');
        reasons << EngineErrorText(e) + detail::numberNote(e.number);
    }
    s.lastDBErrorReason = detail::maskPasswords(reasons.join(QLatin1Char('\n')));
    if (!errors.isEmpty())
        s.lastDBError = errors.first().number;
    text += QLatin1Char('\r');
    // The box says what the database refused; the statement is no words for
    // a user and goes to the system protocol instead.
    const QString box = detail::maskPasswords(text);
    if (!statement.isEmpty())
        text += statement + QLatin1Char('\r');
    s.lastDBErrorText = detail::maskPasswords(text);
    if (mode != -1 && !GLOBAL::ProjektDefaults().NoShowMessage) {
        ui::MessageService::instance().show(box, detail::boxTitle(), ui::Exclamation | ui::OkOnly);
        if (!statement.isEmpty())
            protocolStatement(s.lastDBErrorReason, statement);
    }
}

namespace {

// The message that tells an engine error in German: its number past 10000,
// or the number itself for an error the engine numbers among the program's
// messages.
int engineErrorMessage(qint32 number)
{
    return number == db::err::NoRowIds || number == db::err::RowsUncheckedAfterWait ? number : number + 10000;
}

}  // namespace

void ShowDBErrorNr(qint32 number, qint16 mode)
{
    state().lastDBError = number;
    if (mode == 1)
        return;
    if (mode != 2) {
        LanguageBas::ShowMsg(4, 0);
        return;
    }
    if (number == db::err::DuplicateKey)
        LanguageBas::ShowMsg(510, 0);
    else if (number == db::err::RecordLocked)
        LanguageBas::ShowMsg(590, 0);
    else
        LanguageBas::ShowMsg(engineErrorMessage(number), 0);
}

namespace {

constexpr int MsgRowsNotHeld = 9540;
// The reason for a file in WAL mode on a share that another connection
// holds: why it is refused and how it is mended.
constexpr int MsgWalOnShare = 9529;

// The files an engine text names in quotes: the German text keeps them, so
// that the user still learns which file was gone, kept aside or damaged.
// Anything else quoted (a statement, a column) stays out of the box.
QStringList quotedFiles(const QString &description)
{
    static const QRegularExpression quoted(QStringLiteral("'(/[^']+)'"));
    QStringList files;
    for (auto it = quoted.globalMatch(description); it.hasNext();) {
        const QString file = it.next().captured(1);
        if (!files.contains(file))
            files.append(file);
    }
    return files;
}

}  // namespace

QString EngineErrorText(const db::DbError &error)
{
    // What the operating system said: a read-only file system and a full
    // disk need different help, and the engine's number says neither.
    const QString system =
        error.systemError == 0 ? QString()
        : QStringLiteral(" Grund: ") +
              (error.systemError == db::reason::WalOnShare ? LanguageBas::GetMsgText(MsgWalOnShare)
                                                           : util::SystemReason(error.systemError)) +
              QLatin1Char('.');
    if (error.number == 0)
        return error.description + system;
    // Rows the temporary folder refused: which folder, and the system's reason.
    QString folder, reason;
    if (db::heldRowsRefused(error, &folder, &reason))
        return LanguageBas::GetMsgTextVar(MsgRowsNotHeld, folder,
                                          error.systemError != 0 ? util::SystemReason(error.systemError) : reason);
    QString text = LanguageBas::GetMsgText(engineErrorMessage(error.number));
    // Only a message that was found carries a symbol (each of these has one).
    if (LanguageBas::LastMessageSymbol() == 0)
        return error.description + system;
    const QStringList files = quotedFiles(error.description);
    if (!files.isEmpty())
        text += QStringLiteral(" (") + files.join(QStringLiteral("; ")) + QLatin1Char(')');
    return text + system;
}

QString EngineErrorsText(const db::ErrorList &errors)
{
    return errors.isEmpty() ? QString() : EngineErrorText(errors.items().last());
}

qint32 GetLastDBError() { return state().lastDBError; }
qint32 GetLastDBErrorNr() { return state().lastDBError; }
QString GetLastErrorText() { return state().lastDBErrorText; }
QString GetLastErrorReason() { return state().lastDBErrorReason; }
double GetLastDauer() { return state().lastDauer; }
qint32 GetRecordsAffected() { return state().recordsAffected; }
qint16 GetLastChannel() { return state().lastChannel; }
void SetDBErrorMode(qint16 mode) { state().dbErrorMode = mode; }
qint16 GetDBErrorMode() { return state().dbErrorMode; }

void ApplyDBErrorMode(qint16 &mode)
{
    if (state().dbErrorMode != 0)
        mode = state().dbErrorMode;
}

QString GetDriverMessage()
{
    const QList<db::DbError> &errors = db::engine().errors().items();
    QStringList words;
    for (qsizetype i = 0; i + 1 < errors.size(); ++i)
        words.append(errors.at(i).description.trimmed());
    return detail::maskPasswords(words.join(QStringLiteral("; ")));
}

// ---- SQL Anywhere isolation level ----

namespace {
bool anywhereBelow10()
{
    return GetServerType() == ServerType::Anywhere && vb::Val(GetDatabaseVersion()) < 10;
}
}  // namespace

bool SetIsoLevel3(int options, SilentFlag silent)
{
    if (!anywhereBelow10() || !(options & (db::dbDenyWrite | db::dbDenyRead)))
        return true;
    return ExecSQL(QStringLiteral("CALL SetIsoLevel3()"), PassThroughMode(), false, silent);
}

bool SetIsoLevel0(SilentFlag silent)
{
    if (!anywhereBelow10())
        return true;
    return ExecSQL(QStringLiteral("CALL SetIsoLevel0()"), PassThroughMode(), false, silent);
}

// ---- SQL trace ----

QString SQLLogFile()
{
    const QString configured = GLOBAL::ProjektDefaults().SQLDebugFile;
    QString name = configured.mid(win::lastSeparator(configured) + 1);
    // Only a plain name inside the log folder: the setting never points the
    // trace at another place.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = kTraceName;
    return win::logFolder() + name;
}

void WriteSQLLog(const vb::Variant &value, const QString &text, double duration)
{
    const auto &defaults = GLOBAL::ProjektDefaults();
    if (!defaults.SQLDebug || win::lastSeparator(defaults.SQLDebugFile) <= 0)
        return;
    if (!QDir().mkpath(win::logFolder()))
        return;
    QFile file(SQLLogFile());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    QString lines;
    if (value.isString()) {
        lines = QStringLiteral("\n\nSTART: ") + nowText() + QLatin1Char('\n') + value.text() + QLatin1Char('\n');
    } else {
        if (duration > 0)
            lines += QStringLiteral("Dauer = ") + vb::Variant(duration).toString() + QStringLiteral(" ms\n");
        else if (duration == 0)
            lines += QStringLiteral("Dauer = 0\n");
        lines += QLatin1Char('\n');
        const qint32 number = value.toLong();
        lines += number == 0 ? QStringLiteral("STATUS: Successful\n")
                             : QStringLiteral("STATUS: Error ") + QString::number(number) + QStringLiteral(", ") +
                                   text + QLatin1Char('\n');
    }
    file.write(detail::maskPasswords(lines).toUtf8());
}

void LogSQL(const vb::Variant &value)
{
    WriteSQLLog(value, QString(), -1);
}

qint32 GetServerErrorCode(qint32 n)
{
    if (n == 0)
        return 0;
    switch (GetServerType()) {
    case ServerType::Jet:
        return n;
    case ServerType::MSSQL:
    case ServerType::Anywhere:
        return firstValue(QStringLiteral("SELECT @@ERROR AS ERROR"), db::dbSQLPassThrough, false);
    default:
        return 0;  // no server query is defined for Oracle
    }
}

}  // namespace DBTOOLS
