#include "platform/db/SqliteBackend.h"

#include "platform/db/QueryShape.h"
#include "platform/db/ReasonKinds.h"

#include <sqlite3.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <atomic>
#include <iterator>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/db/Compact.h"
#include "platform/db/EngineState.h"
#include "platform/db/FieldValues.h"
#include "platform/db/FileSystemKind.h"
#include "platform/db/JetRewriter.h"
#include "platform/db/LiteralParameters.h"
#include "platform/db/RowRecordset.h"
#include "platform/db/SqliteMovedFiles.h"
#include "platform/db/SqliteRecordset.h"
#include "platform/db/SqliteSchema.h"
#include "platform/db/SqliteValues.h"
#include "platform/vb/Dates.h"

namespace db {

namespace {

const QString kSource = QStringLiteral("SQLite");

StatementRewriter &rewriterSlot()
{
    return engineState().rewriter;
}

using sqlite::Statement;

bool isBlank(const QString &sql)
{
    for (QChar c : sql) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

DbError blankStatementError()
{
    return DbError{err::InvalidStatement,
                   QStringLiteral("Invalid SQL statement; expected 'DELETE', 'INSERT', 'PROCEDURE', 'SELECT', or "
                                  "'UPDATE'."),
                   kSource};
}

QString fileGoneText(const QString &file, const QString &logLeft = QString())
{
    QString text = QStringLiteral("The database file %1was removed, renamed or replaced while it was open; the "
                                  "changes were not saved.")
                       .arg(file.isEmpty() ? QString() : QStringLiteral("'%1' ").arg(file));
    if (!logLeft.isEmpty())
        text += QStringLiteral(" Its log with the changes saved before was kept aside as '%1'.").arg(logLeft);
    return text;
}

QString quotedPart(const QString &message, const QString &after)
{
    const qsizetype at = message.indexOf(after);
    return at < 0 ? QString() : message.mid(at + after.size()).trimmed();
}

// A statement's columns as fields, with the conversion each needs.
struct Column {
    int kind = 0;  // field type used to convert, 0 = by the stored value
};

// Writes `text` as UTF-8 at `out` (room for three bytes per character);
// returns the end.
char *utf8Into(QStringView text, char *out)
{
    const char16_t *p = text.utf16();
    const char16_t *end = p + text.size();
    while (p < end) {
        char32_t c = *p++;
        if (c < 0x80) {
            *out++ = char(c);
            continue;
        }
        if (QChar::isHighSurrogate(c) && p < end && QChar::isLowSurrogate(*p))
            c = QChar::surrogateToUcs4(char16_t(c), *p++);
        if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            *out++ = char(0xE0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
        } else {  // four bytes for the two characters of a surrogate pair
            *out++ = char(0xF0 | (c >> 18));
            *out++ = char(0x80 | ((c >> 12) & 0x3F));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
        }
        *out++ = char(0x80 | (c & 0x3F));
    }
    return out;
}

using SqliteRecordset = RowRecordset;
using sqlite::identityOf;
using sqlite::rowidIsKey;
using sqlite::shiftColumnNumbers;
using sqlite::WriteTarget;

// Files this program holds open, by absolute path, with their connection count.
QHash<QString, int> &openFiles()
{
    return engineState().openFiles;
}

QString fileKey(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

// One open SQLite connection, shared by its database object and recordsets.
class Connection {
public:
    Connection(ErrorListPtr errors, QString path, bool exclusive, bool readOnly)
        : errors(std::move(errors)), path(std::move(path)), exclusive(exclusive), readOnly(readOnly)
    {
        engineState().sqliteConnections.insert(this);
        endStatementsWhenIdle();
    }
    ~Connection()
    {
        close();
        engineState().sqliteConnections.remove(this);
    }
    // Hooks endIdleStatements to the event loop of the application, once
    // for each application object.
    static void endStatementsWhenIdle();

    bool isOpen() const { return handle != nullptr; }
    // Closes the connection after leaving each of its files (see leaveFile);
    // what went wrong there goes to `problem`, the logs kept aside to `kept`.
    void close(DbError *problem = nullptr, QStringList *kept = nullptr);
    // Recordsets that fit their kept rows read the rest before the
    // connection writes, so what they show stays as it was.
    void beforeWrite();
    void fail(int rc, bool opening = false, bool reading = false) const
    {
        errors->set(sqliteErrorOf(handle, rc, QString::fromUtf8(sqlite3_errmsg(handle)), opening, reading));
        if (rc == SQLITE_READONLY_DBMOVED)
            noteMovedWrite();
        if (rc == SQLITE_CONSTRAINT_COMMITHOOK || rc == SQLITE_READONLY_DBMOVED)
            tellRefusedCommit();
    }
    // A failed read: a lock that refuses it is told as a refused read.
    void failRead(int rc) const { fail(rc, false, true); }
    // A file in rollback mode refuses a write itself once it is gone from
    // its path, before any commit: told as the commit hook tells it.
    void noteMovedWrite() const
    {
        QByteArray file;
        const PathLookup changed = changedFile(&file, false);
        if (changed.state == PathState::Same || !m_refusedFile.isEmpty())
            return;
        m_refusedFile = QString::fromUtf8(file);
        m_refusedError = changed.state == PathState::Unknown ? changed.error : 0;
    }
    // A commit refused because a file of the connection is gone: its log
    // goes into it first, then the error names the file and the program's
    // handler hears of it. One refused because a path can't be looked up
    // only tells why.
    void tellRefusedCommit() const;
    // Notes the log files of the connection's database files not noted yet;
    // once at the open, and again when a file is attached or detached.
    // An attached file is signed as the main file is; one whose sign can't
    // be taken is detached again, and false returned with the reason set.
    bool noteLogs();
    bool noteLogsOfNewFiles()
    {
        if (!sqlite3_db_name(handle, m_schemaCount - 1) || sqlite3_db_name(handle, m_schemaCount))
            return noteLogs();
        return true;
    }
    // The first database file of the connection whose path doesn't name it
    // now (moved) or can't be looked up (unknown; passed over when
    // `movedOnly`), with its path in `file`; Same when every path names its
    // file.
    PathLookup changedFile(QByteArray *file, bool movedOnly) const;
    void refuseCommitsOfMovedFiles() { sqlite3_commit_hook(handle, &refuseCommitOfMovedFile, this); }
    // Ends the read of every statement of the connection: what a recordset
    // shows stays, and it reads on from where it was when next moved.
    void endStatements();
    // Leaves the connection's database file `schema` before it is closed,
    // detached or told as gone. A file gone from its path gets every frame
    // of its log written into it (the file the connection has open, wherever
    // it is now), but only while no other process uses the log; after that
    // whole checkpoint the logs the connection opened are removed unless
    // another connection here has the file open too. When the checkpoint
    // can't be made whole, the logs the connection opened are moved aside
    // under names of their own (see keepLogsAside) and `keptAside` is set;
    // returns where that log is now when it holds frames. A file still at
    // its path (or one whose path can't be looked up) gets the close's
    // checkpoint when `closing`: its failure goes to `problem`.
    QString leaveFile(const char *schema, bool closing, DbError *problem = nullptr,
                      bool *keptAside = nullptr) const;
    // leaveFile for each file of the connection gone from its path, after
    // its statements have ended: the logs kept aside. A connection whose
    // logs had to be kept aside lets go of its files (it closes), so that
    // another program on the old file can make the checkpoint.
    QStringList leaveMovedFiles();
    // The device and inode of the main file the connection opened, from the
    // descriptor its sign was taken on.
    FileId mainId;
    void failClosed() const
    {
        errors->set(err::ObjectInvalid, QStringLiteral("Object invalid or no longer set."), kSource);
    }
    // Prepares one statement. A blank text, more than one statement or
    // text after the statement is an error.
    bool prepare(const QString &sql, Statement &stmt) const;
    // The prepared statement for the shape of a data-changing statement,
    // with its literal values bound; nullptr when the statement has no
    // shape of its own (see LiteralParameters.h) or it does not prepare.
    sqlite3_stmt *sharedStatement(const QString &sql);
    // The same for a statement of the file engine's dialect: its shape is
    // taken before any rewriting, so that a repeated shape is neither
    // rewritten nor prepared again. nullptr when the statement has no shape
    // of its own or its shape needs rewriting; the caller then rewrites the
    // whole text.
    sqlite3_stmt *sharedJetStatement(const QString &jetSql);
    bool run(const char *sql) const
    {
        const int rc = sqlite3_exec(handle, sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            fail(rc);
        return rc == SQLITE_OK;
    }

    ErrorListPtr errors;
    QString path;
    // The file as openFiles() counts it, taken at the open: the count goes
    // down for the same key even when the file has moved since.
    QString key;
    // This connection's share of the sign that the file is open here.
    QString openSign;
    bool exclusive;
    bool readOnly;
    sqlite3 *handle = nullptr;
    std::vector<SqliteRecordset *> recordsets;
    qint64 lastInsertId = 0;

private:
    // Refuses (rolls back) a commit that writes a database file while any
    // file of the connection is gone from its path: the rows would go into
    // a file nobody opens again, or their log to the next file of that name.
    static int refuseCommitOfMovedFile(void *connection);

    mutable QString m_refusedFile;
    mutable int m_refusedError = 0;
    // Logs removed by leaveFile are forgotten there.
    mutable std::vector<OpenLogs> m_logs;
    OpenLogs *openedAs(const char *schema, const QByteArray &file) const;
    int m_schemaCount = 0;

    // The catalogue view costs every connection a schema change, and few
    // statements read it: it is made when a statement first names it.
    bool lacksCatalogView() const;
    void makeCatalogView() const;
    mutable bool m_catalogView = false;

    // The prepared statement of the shape just split (m_shape), prepared
    // when it is new; nullptr when it does not prepare as a shape.
    sqlite3_stmt *statementOfShape();
    // Binds the values just split out of `sql`.
    void bindValues(sqlite3_stmt *stmt, const QString &sql);

    static constexpr int kSharedStatements = 64;
    QHash<QString, sqlite3_stmt *> m_shared;
    // Jet shapes seen that need rewriting: their statements take the long way.
    QSet<QString> m_rewrittenShapes;
    QByteArray m_textBuffer;
    QString m_shape;
    std::vector<LiteralValue> m_values;
};

sqlite3_stmt *Connection::statementOfShape()
{
    const auto found = m_shared.constFind(m_shape);
    if (found != m_shared.constEnd())
        return found.value();
    if (m_shared.size() >= kSharedStatements) {
        for (sqlite3_stmt *old : std::as_const(m_shared))
            sqlite3_finalize(old);
        m_shared.clear();
    }
    const QByteArray utf8 = m_shape.toUtf8();
    const char *tail = nullptr;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(handle, utf8.constData(), int(utf8.size()), &stmt, &tail) != SQLITE_OK || !stmt ||
        (tail && *tail) || sqlite3_bind_parameter_count(stmt) != int(m_values.size())) {
        sqlite3_finalize(stmt);
        return nullptr;  // the caller prepares the text itself and reports
    }
    // The key is a copy of its own, so that the next split reuses the
    // buffer of m_shape instead of allocating one.
    m_shared.insert(QString(m_shape.constData(), m_shape.size()), stmt);
    return stmt;
}

void Connection::bindValues(sqlite3_stmt *stmt, const QString &sql)
{
    // The texts are written one after the other into one buffer that stays
    // as it is until the statement is bound again.
    qsizetype room = 0;
    for (const LiteralValue &v : m_values)
        room += 3 * (v.unquoted.isNull() ? v.length : v.unquoted.size());
    if (m_textBuffer.size() < room)
        m_textBuffer.resize(room);
    char *out = m_textBuffer.data();
    for (size_t i = 0; i < m_values.size(); ++i) {
        const LiteralValue &v = m_values[i];
        const int index = int(i) + 1;
        if (v.kind == LiteralValue::Integer) {
            sqlite3_bind_int64(stmt, index, v.integer);
        } else if (v.kind == LiteralValue::Real) {
            sqlite3_bind_double(stmt, index, v.real);
        } else {
            const QStringView text = v.unquoted.isNull() ? QStringView(sql).mid(v.start, v.length)
                                                         : QStringView(v.unquoted);
            char *const begin = out;
            out = utf8Into(text, out);
            sqlite3_bind_text(stmt, index, begin, int(out - begin), SQLITE_STATIC);
        }
    }
}

sqlite3_stmt *Connection::sharedStatement(const QString &sql)
{
    if (!splitLiterals(sql, &m_shape, &m_values))
        return nullptr;
    sqlite3_stmt *stmt = statementOfShape();
    if (stmt)
        bindValues(stmt, sql);
    return stmt;
}

sqlite3_stmt *Connection::sharedJetStatement(const QString &jetSql)
{
    if (!splitLiterals(jetSql, &m_shape, &m_values))
        return nullptr;
    // Values never decide whether a statement is rewritten (numbers and
    // quoted texts are left alone), so a shape that needs nothing runs as
    // SQLite's own text with every set of values.
    const auto found = m_shared.constFind(m_shape);
    if (found != m_shared.constEnd()) {
        bindValues(found.value(), jetSql);
        return found.value();
    }
    if (m_rewrittenShapes.contains(m_shape))
        return nullptr;
    if (jetTextNeedsRewrite(m_shape)) {
        if (m_rewrittenShapes.size() >= kSharedStatements)
            m_rewrittenShapes.clear();
        m_rewrittenShapes.insert(QString(m_shape.constData(), m_shape.size()));
        return nullptr;
    }
    sqlite3_stmt *stmt = statementOfShape();
    if (stmt)
        bindValues(stmt, jetSql);
    return stmt;
}

bool Connection::lacksCatalogView() const
{
    static constexpr char kMissing[] = "no such table: ";
    const char *message = sqlite3_errmsg(handle);
    if (m_catalogView || qstrncmp(message, kMissing, sizeof kMissing - 1) != 0)
        return false;
    const char *name = message + sizeof kMissing - 1;
    if (qstrnicmp(name, "temp.", 5) == 0)
        name += 5;
    return qstricmp(name, "MSysObjects") == 0;
}

void Connection::makeCatalogView() const
{
    m_catalogView = true;
    sqlite3_exec(handle,
                 "CREATE TEMP VIEW MSysObjects AS SELECT name COLLATE JETNOCASE AS Name, "
                 "CASE type WHEN 'table' THEN 1 ELSE 5 END AS Type, 0 AS Flags, rootpage AS Id "
                 "FROM sqlite_master WHERE type IN ('table','view') AND substr(name,1,7) <> 'sqlite_'",
                 nullptr, nullptr, nullptr);
}

bool Connection::prepare(const QString &sql, Statement &stmt) const
{
    if (isBlank(sql)) {
        errors->set(blankStatementError());
        return false;
    }
    const QByteArray utf8 = sql.toUtf8();
    const char *tail = nullptr;
    int rc = sqlite3_prepare_v2(handle, utf8.constData(), int(utf8.size()), stmt.out(), &tail);
    if (rc == SQLITE_ERROR && lacksCatalogView()) {
        makeCatalogView();
        rc = sqlite3_prepare_v2(handle, utf8.constData(), int(utf8.size()), stmt.out(), &tail);
    }
    // Preparing reads the schema only.
    if (rc != SQLITE_OK) {
        failRead(rc);
        return false;
    }
    if (!stmt) {  // only comments
        errors->set(blankStatementError());
        return false;
    }
    for (const char *p = tail; p && p < utf8.constData() + utf8.size(); ++p) {
        if (*p != ';' && !QChar::isSpace(uchar(*p))) {
            errors->set(err::TextAfterStatement, QStringLiteral("Characters found after end of SQL statement."),
                        kSource);
            return false;
        }
    }
    return true;
}

void Connection::close(DbError *problem, QStringList *kept)
{
    if (!handle)
        return;
    for (SqliteRecordset *rs : std::vector<SqliteRecordset *>(recordsets))
        rs->close();
    for (sqlite3_stmt *stmt : std::as_const(m_shared))
        sqlite3_finalize(stmt);
    m_shared.clear();
    m_rewrittenShapes.clear();
    // SQLite's own close checkpoints only a file it takes as unmoved, and
    // keeps quiet about a checkpoint that fails: each file is left here.
    for (int i = 0; const char *schema = sqlite3_db_name(handle, i); ++i) {
        if (i == 1)
            continue;
        const QString log = leaveFile(schema, true, problem);
        if (kept && !log.isEmpty())
            kept->append(log);
    }
    sqlite3_close_v2(handle);
    handle = nullptr;
    releaseOpenSign(openSign);
    openSign.clear();
    for (const OpenLogs &logs : m_logs) {
        forgetOpenFile(logs.id);
        releaseOpenSign(logs.sign);
    }
    m_logs.clear();
    m_schemaCount = 0;
    if (--openFiles()[key] <= 0)
        openFiles().remove(key);
}

OpenLogs *Connection::openedAs(const char *schema, const QByteArray &file) const
{
    const auto found = std::find_if(m_logs.begin(), m_logs.end(), [&](const OpenLogs &logs) {
        return logs.schema == schema && logs.file == file;
    });
    return found == m_logs.end() ? nullptr : &*found;
}

QString Connection::leaveFile(const char *schema, bool closing, DbError *problem, bool *keptAside) const
{
    const char *name = sqlite3_db_filename(handle, schema);
    if (!name || !*name || sqlite3_db_readonly(handle, schema) != 0)
        return QString();
    const QByteArray file(name);
    OpenLogs *opened = openedAs(schema, file);
    int log = -1;
    int written = -1;
    if (lookUpPath(file, opened ? opened->id : FileId{}).state != PathState::Moved) {
        // Readers of other workstations may still need frames of the log:
        // what they hold back stays in it, beside the file.
        const int rc = closing ? sqlite3_wal_checkpoint_v2(handle, schema, SQLITE_CHECKPOINT_PASSIVE, &log, &written)
                               : SQLITE_OK;
        if (rc != SQLITE_OK && problem)
            *problem = sqliteError(rc, QString::fromUtf8(sqlite3_errmsg(handle)));
        return QString();
    }
    // SQLite's close must not delete a log at the path: it may be a new
    // file's by then.
    int persist = 1;
    sqlite3_file_control(handle, schema, SQLITE_FCNTL_PERSIST_WAL, &persist);
    // In rollback mode the connection has no log of its own.
    if (!opened || !opened->logs[kWal].exists)
        return QString();
    // The old file's log is used elsewhere while another process holds its
    // index, or while a connection here has the new file at the path open
    // and the log is still there for it to take in.
    const QByteArray walAtPath = file + kLogSuffixes[kWal];
    const FileId atPath = fileIdOf(file);
    const bool newFileReadsIt = atPath.exists && engineState().openFileIds.contains(idKey(atPath)) &&
                                fileIdOf(walAtPath) == opened->logs[kWal];
    const bool shared = newFileReadsIt || logIndexUsedElsewhere(opened->logs[kShm]);
    const int rc = shared ? SQLITE_BUSY
                          : sqlite3_wal_checkpoint_v2(handle, schema, SQLITE_CHECKPOINT_TRUNCATE, &log, &written);
    if (rc == SQLITE_OK && log == written) {
        // Another connection here on the old file goes on using the logs:
        // they leave the path all the same, and its own leaving removes them.
        if (engineState().openFileIds.value(idKey(opened->id)) > 1) {
            keepLogsAside(*opened);
            return QString();
        }
        removeLogs(*opened);
        for (FileId &id : opened->logs)
            id = {};
        return QString();
    }
    // Nothing that opens the path from now on may read the old file's log.
    const QByteArray kept = keepLogsAside(*opened);
    if (keptAside)
        *keptAside = true;
    if (!logHoldsFrames(kept))
        return QString();
    const QString left = QFile::decodeName(kept);
    if (problem)
        *problem = {err::FileNotFound, fileGoneText(QFile::decodeName(file), left), kSource};
    // At the program's end nobody may read the problem but standard error.
    if (closing)
        std::fprintf(stderr, "meravo: %s\n", fileGoneText(QFile::decodeName(file), left).toLocal8Bit().constData());
    return left;
}

QStringList Connection::leaveMovedFiles()
{
    endStatements();
    QStringList left;
    bool keptAside = false;
    for (int i = 0; const char *schema = sqlite3_db_name(handle, i); ++i) {
        if (i == 1)
            continue;
        const QString log = leaveFile(schema, false, nullptr, &keptAside);
        if (!log.isEmpty())
            left << log;
    }
    if (keptAside)
        close();
    return left;
}

void Connection::endStatementsWhenIdle()
{
    EngineState &state = engineState();
    QCoreApplication *app = QCoreApplication::instance();
    QAbstractEventDispatcher *dispatcher = app ? QAbstractEventDispatcher::instance(app->thread()) : nullptr;
    if (!dispatcher || state.idleDispatcher == dispatcher)
        return;
    QObject::disconnect(state.idleHook);
    state.idleDispatcher = dispatcher;
    state.idleHook =
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, &endIdleStatements);
}

void Connection::endStatements()
{
    if (!handle)
        return;
    for (SqliteRecordset *rs : std::vector<SqliteRecordset *>(recordsets))
        rs->pauseSource();
    for (sqlite3_stmt *stmt : std::as_const(m_shared))
        sqlite3_reset(stmt);
}

bool Connection::noteLogs()
{
    std::vector<OpenLogs> now;
    QString refused;
    int refusedNumber = err::FileInUse;
    int i = 0;
    for (const char *schema; (schema = sqlite3_db_name(handle, i)); ++i) {
        const char *file = sqlite3_db_filename(handle, schema);
        if (i == 1 || !file || !*file)
            continue;
        if (OpenLogs *known = openedAs(schema, file)) {
            now.push_back(*known);
            continue;
        }
        // The log of an attached file is opened by its first read.
        if (i > 1)
            sqlite3_exec(handle,
                         ("SELECT count(*) FROM " + quoteSqliteName(QString::fromUtf8(schema)) + ".sqlite_master")
                             .toUtf8()
                             .constData(),
                         nullptr, nullptr, nullptr);
        OpenLogs opened{schema, file, {}, {}, {}};
        opened.id = i == 0 && mainId.exists ? mainId : fileIdOf(opened.file);
        if (i > 1) {
            // Signed after the attach: the file SQLite opened must be the one
            // signed, else the path was taken by another file meanwhile.
            OpenSign sign = holdOpenSign(QFile::decodeName(opened.file));
            int moved = 0;
            if (sign.held())
                sqlite3_file_control(handle, schema, SQLITE_FCNTL_HAS_MOVED, &moved);
            if (!sign.held() || moved) {
                releaseOpenSign(sign.token);
                if (moved) {
                    sign.error = EAGAIN;
                    sign.fromLock = true;
                }
                refused = openSignRefusal(QFile::decodeName(opened.file), sign);
                refusedNumber = openSignRefusalNumber(sign);
                const QByteArray detach = "DETACH DATABASE " + quoteSqliteName(QString::fromUtf8(opened.schema)).toUtf8();
                // The next file takes this one's place in the list.
                if (sqlite3_exec(handle, detach.constData(), nullptr, nullptr, nullptr) == SQLITE_OK)
                    --i;
                continue;
            }
            opened.sign = sign.token;
            opened.id = {dev_t(sign.device), ino_t(sign.inode), true};
        }
        rememberOpenFile(opened.id);
        // The logs at the path of a file already gone are not this file's.
        if (lookUpPath(opened.file, opened.id).state == PathState::Same) {
            for (size_t n = 0; n < std::size(kLogSuffixes); ++n)
                opened.logs[n] = fileIdOf(opened.file + kLogSuffixes[n]);
        }
        now.push_back(std::move(opened));
    }
    for (const OpenLogs &logs : m_logs) {
        if (std::none_of(now.begin(), now.end(), [&](const OpenLogs &kept) {
                return kept.schema == logs.schema && kept.file == logs.file;
            })) {
            forgetOpenFile(logs.id);
            releaseOpenSign(logs.sign);
        }
    }
    m_logs = std::move(now);
    m_schemaCount = i;
    if (refused.isEmpty())
        return true;
    errors->set(refusedNumber, refused, kSource);
    return false;
}

PathLookup Connection::changedFile(QByteArray *file, bool movedOnly) const
{
    for (int i = 0; const char *schema = sqlite3_db_name(handle, i); ++i) {
        const char *name = sqlite3_db_filename(handle, schema);
        if (i == 1 || !name || !*name)
            continue;
        const OpenLogs *opened = openedAs(schema, name);
        const PathLookup now = lookUpPath(name, opened ? opened->id : FileId{});
        if (now.state == PathState::Moved || (now.state == PathState::Unknown && !movedOnly)) {
            *file = name;
            return now;
        }
    }
    return {};
}

int Connection::refuseCommitOfMovedFile(void *connection)
{
    const auto *conn = static_cast<const Connection *>(connection);
    // A commit of temporary objects alone writes no file.
    bool writesAFile = false;
    for (int i = 0; const char *schema = sqlite3_db_name(conn->handle, i); ++i)
        writesAFile = writesAFile || (i != 1 && sqlite3_txn_state(conn->handle, schema) == SQLITE_TXN_WRITE);
    if (!writesAFile)
        return 0;
    QByteArray file;
    const PathLookup changed = conn->changedFile(&file, false);
    if (changed.state == PathState::Same)
        return 0;
    conn->m_refusedFile = QString::fromUtf8(file);
    conn->m_refusedError = changed.state == PathState::Unknown ? changed.error : 0;
    return 1;
}

void Connection::tellRefusedCommit() const
{
    if (m_refusedFile.isEmpty())
        return;
    const QString file = std::exchange(m_refusedFile, QString());
    if (const int error = std::exchange(m_refusedError, 0)) {
        errors->set(err::DiskError,
                    QStringLiteral("The database file '%1' could not be looked up (%2); the changes were not saved.")
                        .arg(file, QString::fromLocal8Bit(std::strerror(error))),
                    kSource);
        return;
    }
    // The handler is told of the log of the refused file only.
    const QString wal = file + QLatin1String(kLogSuffixes[kWal]);
    QString left;
    for (const QString &log : const_cast<Connection *>(this)->leaveMovedFiles())
        if (log.startsWith(wal))
            left = log;
    errors->set(err::FileNotFound, fileGoneText(file, left), kSource);
    // A copy: the handler may end the program, and the engine's state with it.
    const DatabaseGoneHandler handler = engineState().databaseGone;
    if (handler)
        handler(path, file, left);
}

void Connection::beforeWrite()
{
    for (SqliteRecordset *rs : std::vector<SqliteRecordset *>(recordsets)) {
        rs->readKeptRows();
    }
}

class SqliteDatabase : public BackendDatabase {
public:
    explicit SqliteDatabase(std::shared_ptr<Connection> conn)
        : BackendDatabase(conn->errors), m_conn(std::move(conn))
    {
    }
    ~SqliteDatabase() override { close(); }

    QString name() const override { return m_conn->path; }
    QString connect() const override { return QString(); }
    bool isOpen() const override { return m_conn->isOpen(); }
    void close() override
    {
        m_conn->close();
        detach();
    }
    bool readOnly() const override { return m_conn->readOnly; }
    bool exclusive() const override { return m_conn->exclusive; }
    QString movedFile() const
    {
        QByteArray file;
        return m_conn->isOpen() && m_conn->changedFile(&file, true).state == PathState::Moved
                   ? QString::fromUtf8(file)
                   : QString();
    }
    QStringList leaveMovedFiles() const { return m_conn->isOpen() ? m_conn->leaveMovedFiles() : QStringList(); }
    DatabaseFileId fileId() const
    {
        const FileId &id = m_conn->mainId;
        return {quint64(id.device), quint64(id.inode), m_conn->isOpen() && id.exists};
    }
    bool detachFile(const QString &schema)
    {
        errorList().clear();
        if (!checkOpen())
            return false;
        sqlite3 *h = m_conn->handle;
        const QByteArray name = schema.toUtf8();
        if (sqlite3_db_filename(h, name.constData())) {
            DbError problem;
            m_conn->leaveFile(name.constData(), true, &problem);
            if (!execute(QStringLiteral("DETACH DATABASE %1").arg(quoteSqliteName(schema)), dbSQLPassThrough, nullptr))
                return false;
            if (problem.number != 0)
                errorList().set(problem);
        }
        return !sqlite3_db_filename(h, name.constData());
    }
    // close(), telling what leaving the files went wrong.
    DbError closeTelling(QStringList *kept)
    {
        DbError problem;
        m_conn->close(&problem, kept);
        detach();
        return problem;
    }

    bool execute(const QString &sql, int options, qint64 *recordsAffected) override
    {
        errorList().clear();
        m_recordsAffected = 0;
        if (recordsAffected)
            *recordsAffected = 0;
        if (!checkOpen())
            return false;
        // Table and index statements of the program's dialect are made as
        // table definitions, the same way as createTable and friends.
        JetDefinition definition;
        if (!(options & dbSQLPassThrough) && parseJetDefinition(sql, &definition))
            return changeSchema([&](SqliteSchema &s) { return s.apply(definition); });
        // Statements that differ only in their literal values share one
        // prepared statement; anything else is prepared for this call.
        Statement own;
        const bool jet = usesJetRewriter(options);
        sqlite3_stmt *stmt = jet ? m_conn->sharedJetStatement(sql) : nullptr;
        QString text = sql;
        if (!stmt) {
            text = dialectText(sql, options);
            // A Jet text that came back unchanged was split already.
            if (!jet || text.constData() != sql.constData())
                stmt = m_conn->sharedStatement(text);
        }
        if (!stmt) {
            if (!m_conn->prepare(text, own))
                return false;
            stmt = own.get();
        }
        m_conn->beforeWrite();
        sqlite3 *h = m_conn->handle;
        const sqlite3_int64 before = sqlite3_total_changes64(h);
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        const bool reading = sqlite3_stmt_readonly(stmt) != 0;
        if (!own)
            sqlite3_reset(stmt);
        if (rc != SQLITE_DONE) {
            m_conn->fail(rc, false, reading);
            return false;
        }
        if (!m_conn->noteLogsOfNewFiles())
            return false;
        if (sqlite3_total_changes64(h) != before)
            m_recordsAffected = sqlite3_changes64(h);
        m_conn->lastInsertId = sqlite3_last_insert_rowid(h);
        if (recordsAffected)
            *recordsAffected = m_recordsAffected;
        return true;
    }

    qint64 recordsAffected() const override { return m_recordsAffected; }

    std::unique_ptr<Recordset> openRecordset(const QString &source, int type, int options) override;

    int recordsetCount() const override { return int(m_conn->recordsets.size()); }
    qint64 lastInsertId() const override { return m_conn->lastInsertId; }
    int queryTimeout() const override { return m_timeout; }
    void setQueryTimeout(int seconds) override { m_timeout = seconds; }

    bool tableExists(const QString &table) override
    {
        Statement stmt;
        if (!catalogue(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type IN ('table','view') AND "
                                      "substr(name,1,7) <> 'sqlite_' AND name = ? COLLATE %1")
                           .arg(QLatin1String(kNoCaseCollation)),
                       table, stmt))
            return false;
        const int rc = sqlite3_step(stmt.get());
        // A read that a lock refuses is told, never taken for no such table.
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            m_conn->failRead(rc);
        return rc == SQLITE_ROW;
    }

    QStringList tableNames() override
    {
        QStringList names;
        Statement stmt;
        if (!catalogue(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND "
                                      "substr(name,1,7) <> 'sqlite_' ORDER BY name COLLATE %1")
                           .arg(QLatin1String(kNoCaseCollation)),
                       QString(), stmt))
            return names;
        int rc;
        while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW)
            names.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt.get(), 0))));
        if (rc != SQLITE_DONE) {
            m_conn->failRead(rc);
            names.clear();
        }
        return names;
    }

    QList<FieldInfo> tableFields(const QString &table) override
    {
        QList<FieldInfo> fields;
        Statement stmt;
        // The pragma itself, not its table function: that one declares a
        // virtual table on every connection that asks.
        errorList().clear();
        if (!checkOpen() ||
            !m_conn->prepare(QStringLiteral("PRAGMA table_info(%1)").arg(quoteSqliteName(table)), stmt))
            return fields;
        enum { Name = 1, Type = 2, NotNull = 3, Key = 5 };
        int keys = 0;
        int rc;
        while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
            FieldInfo f;
            f.name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt.get(), Name)));
            const QString declared =
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt.get(), Type)));
            f.type = fieldTypeFromDeclaration(declared, &f.size);
            f.required = sqlite3_column_int(stmt.get(), NotNull) != 0;
            const bool pk = sqlite3_column_int(stmt.get(), Key) != 0;
            keys += pk ? 1 : 0;
            f.autoIncrement = f.type == dbCounter ||
                              (pk && declared.trimmed().compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0);
            f.sourceTable = table;
            f.sourceField = f.name;
            fields.append(f);
        }
        if (rc != SQLITE_DONE) {
            m_conn->failRead(rc);
            return {};
        }
        for (FieldInfo &f : fields) {
            if (keys > 1 && f.type != dbCounter)
                f.autoIncrement = false;  // a key of several columns is no row id
            if (f.type == dbCounter)
                f.type = dbLong;
        }
        if (fields.isEmpty())
            errorList().set(err::TableNotFound,
                            QStringLiteral("The database engine cannot find the input table or query '%1'.")
                                .arg(table),
                            kSource);
        return fields;
    }

    QList<ColumnDef> columnDefs(const QString &table) override
    {
        errorList().clear();
        return checkOpen() ? SqliteSchema(m_conn->handle, errorList()).columnDefs(table) : QList<ColumnDef>();
    }
    QList<IndexDef> indexDefs(const QString &table) override
    {
        errorList().clear();
        return checkOpen() ? SqliteSchema(m_conn->handle, errorList()).indexDefs(table) : QList<IndexDef>();
    }
    bool createTable(const QString &table, const QList<ColumnDef> &columns) override
    {
        return changeSchema([&](SqliteSchema &s) { return s.createTable(table, columns); });
    }
    bool dropTable(const QString &table) override
    {
        return changeSchema([&](SqliteSchema &s) { return s.dropTable(table); });
    }
    bool appendColumn(const QString &table, const ColumnDef &column) override
    {
        return changeSchema([&](SqliteSchema &s) { return s.appendColumn(table, column); });
    }
    bool alterColumn(const QString &table, const QString &column, const ColumnDef &definition) override
    {
        return changeSchema([&](SqliteSchema &s) { return s.alterColumn(table, column, definition); });
    }
    bool dropColumn(const QString &table, const QString &column) override
    {
        return changeSchema([&](SqliteSchema &s) { return s.dropColumn(table, column); });
    }
    bool createIndex(const QString &table, const IndexDef &index) override
    {
        return changeSchema([&](SqliteSchema &s) { return s.createIndex(table, index); });
    }
    bool dropIndex(const QString &table, const QString &index) override
    {
        return changeSchema([&](SqliteSchema &s) { return s.dropIndex(table, index); });
    }

    bool beginTransaction(int level) override
    {
        if (!checkOpen())
            return false;
        // A connection opened exclusively holds the file alone for each of
        // its write transactions, and only while it lasts.
        if (level == 1)
            return m_conn->run(m_conn->readOnly    ? "BEGIN"
                               : m_conn->exclusive ? "BEGIN EXCLUSIVE"
                                                   : "BEGIN IMMEDIATE");
        return m_conn->run(QStringLiteral("SAVEPOINT level%1").arg(level).toUtf8().constData());
    }
    bool commitTransaction(int level) override
    {
        if (!checkOpen())
            return false;
        if (level == 1)
            return m_conn->run("COMMIT");
        return m_conn->run(QStringLiteral("RELEASE level%1").arg(level).toUtf8().constData());
    }
    bool rollbackTransaction(int level) override
    {
        if (!checkOpen())
            return false;
        // Rows already read stay readable after the rollback.
        m_conn->beforeWrite();
        // A transaction that SQLite has ended already (a commit refused, or
        // rolled back by an error) has nothing left to undo.
        if (level == 1 && sqlite3_get_autocommit(m_conn->handle))
            return true;
        if (level == 1)
            return m_conn->run("ROLLBACK");
        return m_conn->run(
            QStringLiteral("ROLLBACK TO level%1; RELEASE level%1").arg(level).toUtf8().constData());
    }

private:
    bool checkOpen() const
    {
        if (m_conn->isOpen())
            return true;
        m_conn->failClosed();
        return false;
    }

    // A change of table definitions; recordsets keep what they have read.
    bool changeSchema(const std::function<bool(SqliteSchema &)> &change)
    {
        errorList().clear();
        if (!checkOpen())
            return false;
        m_conn->beforeWrite();
        SqliteSchema schema(m_conn->handle, errorList());
        if (change(schema))
            return true;
        m_conn->tellRefusedCommit();
        return false;
    }

    // A query of the catalogue with one name (unless null) bound to it.
    bool catalogue(const QString &sql, const QString &name, Statement &stmt)
    {
        errorList().clear();
        if (!checkOpen() || !m_conn->prepare(sql, stmt))
            return false;
        if (!name.isNull())
            bindVariant(stmt.get(), 1, vb::Variant(name));
        return true;
    }

    // Whether statements go through the file engine's own rewriter, whose
    // shapes are known not to depend on literal values.
    static bool usesJetRewriter(int options)
    {
        if (options & dbSQLPassThrough)
            return false;
        const auto *fn = rewriterSlot().target<QString (*)(const QString &)>();
        return fn && *fn == &rewriteJetStatement;
    }

    static QString dialectText(const QString &sql, int options)
    {
        const StatementRewriter &rewrite = rewriterSlot();
        if ((options & dbSQLPassThrough) || !rewrite || isBlank(sql))
            return sql;
        return rewrite(sql);
    }

    std::shared_ptr<Connection> m_conn;
    qint64 m_recordsAffected = 0;
    int m_timeout = 60;
};

// What a recordset needs of its connection.
class ConnectionLink final : public sqlite::RecordsetConnection {
public:
    explicit ConnectionLink(std::shared_ptr<Connection> conn) : m_conn(std::move(conn)) {}
    const ErrorListPtr &errors() const override { return m_conn->errors; }
    sqlite3 *handle() const override { return m_conn->handle; }
    void fail(int rc) const override { m_conn->fail(rc); }
    void failRead(int rc) const override { m_conn->failRead(rc); }
    void failClosed() const override { m_conn->failClosed(); }
    bool prepare(const QString &sql, Statement &stmt) const override { return m_conn->prepare(sql, stmt); }
    void beforeWrite() override { m_conn->beforeWrite(); }
    void setLastInsertId(qint64 id) override { m_conn->lastInsertId = id; }
    void add(RowRecordset *rs) override { m_conn->recordsets.push_back(rs); }
    void remove(RowRecordset *rs) override
    {
        auto &list = m_conn->recordsets;
        list.erase(std::remove(list.begin(), list.end(), rs), list.end());
    }

private:
    std::shared_ptr<Connection> m_conn;
};

namespace {

// `sql` with `columns` put first in its select list (after its SELECT and
// an ALL, in whatever form the statement builder wrote them), prepared; its
// own ORDER BY and GROUP BY column numbers still name its own columns. False
// with `why` when that does not prepare.
bool prepareWithColumnsFirst(sqlite3 *h, const QString &sql, const QString &columns, int count, Statement &stmt,
                             QString *why)
{
    const qsizetype start = selectListStart(sql);
    if (start < 0) {
        *why = QStringLiteral("the statement is no SELECT that other columns can be put into");
        return false;
    }
    const QByteArray text =
        (sql.left(start) + columns + QStringLiteral(", ") + shiftColumnNumbers(sql.mid(start), count)).toUtf8();
    if (sqlite3_prepare_v2(h, text.constData(), int(text.size()), stmt.out(), nullptr) != SQLITE_OK || !stmt) {
        *why = QStringLiteral("the statement with its rows' row ids does not prepare (%1)")
                   .arg(QString::fromUtf8(sqlite3_errmsg(h)));
        sqlite3_finalize(stmt.release());
        return false;
    }
    return true;
}

// The rows of a join, or of one table with computed columns, are held, not
// read again; after a wait each is checked by the row ids of its tables, read
// with it as its first columns: of those tables whose row ids stay with their
// rows (counted up, or the INTEGER PRIMARY KEY; not one a VACUUM renumbers).
// Returns how many columns come before the fields; `stmt` is then the
// statement that reads them. 0 with target->unchecked telling why the rows
// cannot be checked, and a walk then ends after a wait (failsAfterWait).
int readJoinedKeys(sqlite3 *h, const QString &sql, int fields, Statement &stmt, WriteTarget *target)
{
    target->failsAfterWait = true;
    QStringList tables;
    QStringList names;
    QList<bool> optional;
    if (!joinedTablesOf(sql, &tables, &names, &optional)) {
        target->unchecked = QStringLiteral("its rows are made of other rows (grouping, DISTINCT, an aggregate, a "
                                           "union, a derived table or a view)");
        return 0;
    }
    QStringList keys;
    QStringList checked;
    for (qsizetype i = 0; i < tables.size(); ++i) {
        const char *decl = nullptr;
        const char *coll = nullptr;
        int notNull = 0;
        int pk = 0;
        int counted = 0;
        if (sqlite3_table_column_metadata(h, "main", tables[i].toUtf8().constData(), "_rowid_", &decl, &coll,
                                          &notNull, &pk, &counted) != SQLITE_OK ||
            !(counted || rowidIsKey(h, tables[i])))
            continue;
        keys.append(QStringLiteral("%1._rowid_ AS \"rowkey$%2\"").arg(names[i]).arg(checked.size()));
        checked.append(tables[i]);
        // A row the statement keeps without that table's row is not gone with it.
        target->optionalJoined.append(optional.value(i));
    }
    if (checked.isEmpty()) {
        target->unchecked = tables.size() == 1 ? QStringLiteral("its table keeps no row id with each row")
                                               : QStringLiteral("none of its tables keeps a row id with each row");
        return 0;
    }
    const int extra = int(checked.size());
    Statement withKeys;
    if (!prepareWithColumnsFirst(h, sql, keys.join(QStringLiteral(", ")), extra, withKeys, &target->unchecked))
        return 0;
    bool same = sqlite3_column_count(withKeys.get()) == fields + extra;
    for (int i = 0; i < extra && same; ++i) {
        const char *table = sqlite3_column_table_name(withKeys.get(), i);
        same = table && QString::fromUtf8(table).compare(checked[i], Qt::CaseInsensitive) == 0;
    }
    if (!same) {
        target->unchecked = QStringLiteral("the statement with its rows' row ids reads other columns");
        return 0;
    }
    target->joinedStatement = QString::fromUtf8(sqlite3_sql(withKeys.get()));
    sqlite3_finalize(stmt.release());
    *stmt.out() = withKeys.release();
    target->joined = checked;
    target->failsAfterWait = false;
    return extra;
}

}  // namespace

std::unique_ptr<Recordset> SqliteDatabase::openRecordset(const QString &source, int type, int options)
{
    errorList().clear();
    if (!checkOpen())
        return nullptr;
    if ((options & dbForwardOnly) || type == dbOpenForwardOnly)
        type = dbOpenForwardOnly;
    else if (type != dbOpenTable && type != dbOpenSnapshot)
        type = dbOpenDynaset;
    const QString src = source.trimmed();
    QString table;
    const bool named = tableNameOf(src, &table);
    if (type == dbOpenTable && !named) {
        errorList().set(err::InvalidOperation, QStringLiteral("Invalid operation."), kSource);
        return nullptr;
    }
    const QString sql = named ? QStringLiteral("SELECT * FROM ") + quoteSqliteName(table) : dialectText(src, options);

    Statement stmt;
    if (!m_conn->prepare(sql, stmt))
        return nullptr;
    if (!sqlite3_stmt_readonly(stmt.get())) {
        errorList().set(err::InvalidOperation, QStringLiteral("Invalid operation."), kSource);
        return nullptr;
    }
    sqlite3 *h = m_conn->handle;
    const int n = sqlite3_column_count(stmt.get());
    auto utf8 = [](const char *p) { return p ? QString::fromUtf8(p) : QString(); };

    QList<FieldInfo> fields;
    std::vector<int> kinds;
    QString baseTable;
    bool oneTable = n > 0;
    // No field is a column of another file's table.
    bool ownColumns = n > 0;
    for (int i = 0; i < n; ++i) {
        FieldInfo f;
        f.name = utf8(sqlite3_column_name(stmt.get(), i));
        const QString declared = utf8(sqlite3_column_decltype(stmt.get(), i));
        int kind = declared.isEmpty() ? 0 : fieldTypeFromDeclaration(declared, &f.size);
        f.type = kind == 0 ? dbText : kind;
        f.sourceTable = utf8(sqlite3_column_table_name(stmt.get(), i));
        f.sourceField = utf8(sqlite3_column_origin_name(stmt.get(), i));
        const QString dbName = utf8(sqlite3_column_database_name(stmt.get(), i));
        if (f.sourceTable.isEmpty() || dbName != QLatin1String("main") ||
            (i > 0 && f.sourceTable != baseTable))
            oneTable = false;
        if (!dbName.isEmpty() && dbName != QLatin1String("main"))
            ownColumns = false;
        baseTable = f.sourceTable;
        if (!f.sourceTable.isEmpty()) {
            const char *decl = nullptr;
            const char *coll = nullptr;
            int notNull = 0;
            int pk = 0;
            int autoinc = 0;
            if (sqlite3_table_column_metadata(h, dbName.toUtf8().constData(), f.sourceTable.toUtf8().constData(),
                                              f.sourceField.toUtf8().constData(), &decl, &coll, &notNull, &pk,
                                              &autoinc) == SQLITE_OK) {
                f.required = notNull != 0;
                f.autoIncrement = autoinc != 0 || kind == dbCounter ||
                                  (pk && decl && QString::fromUtf8(decl).trimmed().compare(
                                                     QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0);
            }
        }
        if (f.type == dbCounter) {
            f.type = dbLong;
            f.autoIncrement = true;
        }
        fields.append(f);
        kinds.push_back(kind);
    }

    // Rows of one table are found again by their row id: such rows can be
    // written back, and read again by it after the program waited.
    const bool wantUpdatable = (type == dbOpenDynaset || type == dbOpenTable) && !(options & dbReadOnly) &&
                               !m_conn->readOnly;
    bool updatable = false;
    int keyColumn = -1;
    int firstField = 0;
    WriteTarget target;
    if (oneTable && !readsDerivedRows(sql)) {
        // What the row id is to the table: the row's for good only when
        // counted up (AUTOINCREMENT); the row's key when it is the INTEGER
        // PRIMARY KEY, which a new record may take once the row is gone;
        // else it may come to name another row (a VACUUM, a new row taking a
        // freed id), and the row's identity is read with it; none in a table
        // WITHOUT ROWID.
        const QByteArray tableUtf8 = baseTable.toUtf8();
        const char *decl = nullptr;
        const char *coll = nullptr;
        int notNull = 0;
        int rowidPk = 0;
        int rowidCounted = 0;
        const bool hasRowid = sqlite3_table_column_metadata(h, "main", tableUtf8.constData(), "_rowid_", &decl, &coll,
                                                           &notNull, &rowidPk, &rowidCounted) == SQLITE_OK;
        const bool keyIsRowid = hasRowid && !rowidCounted && rowidIsKey(h, baseTable);
        // Where the key is the row id, a write after a wait compares a hash
        // of the whole row as well: a record that took the key may show the
        // same values.
        QString identity;
        if (hasRowid && !rowidCounted && (!keyIsRowid || wantUpdatable))
            identity = identityOf(h, baseTable, keyIsRowid, &target.identityOfWholeRow);
        if (hasRowid) {
            // The row id as an extra first column, then its identity.
            const int extra = identity.isEmpty() ? 1 : 2;
            Statement withKey;
            if (prepareWithColumnsFirst(h, sql,
                                        QStringLiteral("_rowid_ AS \"rowkey$\"") +
                                            (identity.isEmpty() ? QString()
                                                                : QStringLiteral(", ") + identity +
                                                                      QStringLiteral(" AS \"rowid$\"")),
                                        extra, withKey, &target.unchecked)) {
                if (sqlite3_column_count(withKey.get()) == n + extra &&
                    utf8(sqlite3_column_table_name(withKey.get(), 0)) == baseTable) {
                    sqlite3_finalize(stmt.release());
                    *stmt.out() = withKey.release();
                    keyColumn = 0;
                    firstField = extra;
                    target.identity = identity;
                } else {
                    target.unchecked = QStringLiteral("the statement with its rows' row ids reads other columns");
                }
            }
        } else {
            target.withoutRowid = wantUpdatable;
            target.unchecked = QStringLiteral("its table has no row ids (WITHOUT ROWID)");
        }
        // A row whose identity cannot be read with it is not written back.
        if (keyColumn < 0 && identity.isEmpty() && hasRowid) {
            // The row id may be among the fields.
            for (int i = 0; i < n && keyColumn < 0; ++i) {
                const char *decl = nullptr;
                const char *coll = nullptr;
                int notNull = 0;
                int pk = 0;
                int autoinc = 0;
                if (sqlite3_table_column_metadata(h, "main", baseTable.toUtf8().constData(),
                                                  fields[i].sourceField.toUtf8().constData(), &decl, &coll,
                                                  &notNull, &pk, &autoinc) == SQLITE_OK &&
                    pk && fields[i].autoIncrement)
                    keyColumn = i;
            }
        }
        if (keyColumn >= 0) {
            target.unchecked.clear();
        } else if (hasRowid) {
            // Columns of one table read through a join: the rows are checked
            // as the join's.
            QStringList tables;
            QStringList names;
            if (!joinedTablesOf(sql, &tables, &names)) {
                // Read through a derived table or a subquery.
                target.failsAfterWait = true;
                target.unchecked = QStringLiteral("its rows are read through a derived table or a subquery");
            } else if (tables.size() > 1) {
                firstField = readJoinedKeys(h, sql, n, stmt, &target);
            }
        }
        updatable = wantUpdatable && keyColumn >= 0;
        target.table = baseTable;
        if (keyColumn >= 0) {
            for (const FieldInfo &f : fields)
                target.columns.append(f.sourceField);
            // Rows of the table alone are read again by their row ids.
            QString from;
            target.keyedRows = (rowidCounted || keyIsRowid) && baseTableOf(sql, &from) &&
                               from.compare(baseTable, Qt::CaseInsensitive) == 0;
            target.rowidIsKey = keyIsRowid;
        }
    } else if (ownColumns) {
        firstField = readJoinedKeys(h, sql, n, stmt, &target);
    } else {
        target.unchecked = n > 0 ? QStringLiteral("its columns are of another file's table")
                                 : QStringLiteral("it reads no columns");
    }

    return sqlite::openRecordset(std::make_shared<ConnectionLink>(m_conn), stmt.release(), type, fields,
                                 std::move(kinds), keyColumn, firstField, updatable, std::move(target));
}

bool inWalMode(sqlite3 *h)
{
    Statement stmt;
    if (sqlite3_prepare_v2(h, "PRAGMA journal_mode", -1, stmt.out(), nullptr) != SQLITE_OK ||
        sqlite3_step(stmt.get()) != SQLITE_ROW)
        return false;
    return qstricmp(reinterpret_cast<const char *>(sqlite3_column_text(stmt.get(), 0)), "wal") == 0;
}

int quickCheck(sqlite3 *h)
{
    Statement stmt;
    int rc = sqlite3_prepare_v2(h, "PRAGMA quick_check(1)", -1, stmt.out(), nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_ROW)
        return qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(stmt.get(), 0)), "ok") == 0
                   ? SQLITE_OK
                   : SQLITE_CORRUPT;
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// The file as the check saw it: its path, identity (device and inode), size
// and modification time. A file restored, replaced or overwritten since has
// another state and is checked again.
QString fileStateKey(const QString &key)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(key).constData(), &st) != 0)
        return QString();
    return QStringLiteral("%1|%2:%3|%4|%5.%6")
        .arg(key)
        .arg(quint64(st.st_dev))
        .arg(quint64(st.st_ino))
        .arg(qint64(st.st_size))
        .arg(qint64(st.st_mtim.tv_sec))
        .arg(qint64(st.st_mtim.tv_nsec));
}

// Files checked in full in this run, by their state (fileStateKey).
QSet<QString> &checkedFiles()
{
    return engineState().checkedFiles;
}

// How often an open whose file was replaced under it begins again.
constexpr int kOpenTries = 20;

// Opens the file at the path; when the file SQLite opened is not the one
// signed (it was replaced in between), `again` is set and nothing is kept.
std::shared_ptr<Connection> openSignedConnection(const OpenRequest &request, bool *again)
{
    const QString path = request.name;
    const QFileInfo info(path);
    ErrorList &errors = *request.errors;
    const QString dir = info.absolutePath();
    if (path.trimmed().isEmpty() || !QFileInfo(dir).isDir() || info.isDir()) {
        errors.set(err::InvalidPath,
                   QStringLiteral("'%1' is not a valid path. Make sure that the path name is spelled correctly.")
                       .arg(path),
                   kSource);
        return nullptr;
    }
    if (request.create && info.exists()) {
        errors.set(err::DatabaseExists, QStringLiteral("Database '%1' already exists.").arg(path), kSource);
        return nullptr;
    }
    if (!request.create && !info.exists()) {
        errors.set(err::FileNotFound, QStringLiteral("Could not find file '%1'.").arg(path), kSource);
        return nullptr;
    }
    // An empty file is no database: opening it would make it one.
    if (!request.create && info.size() == 0) {
        errors.set(DbError{err::UnrecognizedFormat,
                           QStringLiteral("Unrecognized database format '%1': the file is empty.").arg(path), kSource,
                           reason::EmptyFile});
        return nullptr;
    }
    const bool exclusive = request.options != 0;
    auto conn = std::make_shared<Connection>(request.errors, path, exclusive, request.readOnly);
    // Without the create flag a missing file is never made.
    const int flags = request.create     ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
                      : request.readOnly ? SQLITE_OPEN_READONLY
                                         : SQLITE_OPEN_READWRITE;
    // The sign comes before the open: from then on no replacement goes over
    // the file, so the file SQLite opens is the one signed. A file made here
    // is signed once it is there.
    OpenSign sign;
    // Only a replacement that keeps the sign's byte is "in use"; a file that
    // cannot be opened is told with the system's reason, so that nobody
    // waits for a workstation that is not there.
    auto refuseUnsigned = [&] {
        errors.set(DbError{openSignRefusalNumber(sign), openSignRefusal(path, sign), kSource,
                           sign.replacing() ? 0 : sign.error});
    };
    if (!request.create && !(sign = holdOpenSign(path)).held()) {
        refuseUnsigned();
        return nullptr;
    }
    sqlite3 *opened = nullptr;
    // A connection serves the one user thread only, so SQLite need not lock
    // around every call.
    const int openResult =
        sqlite3_open_v2(QFile::encodeName(path).constData(), &opened, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (openResult == SQLITE_OK && !request.create)
        if (const OpenedHook &hook = engineState().openedHook)
            hook(path);
    if (openResult != SQLITE_OK) {
        const QString message = opened ? QString::fromUtf8(sqlite3_errmsg(opened)) : QString();
        const DbError failed = sqliteErrorOf(opened, openResult, message + QStringLiteral(": ") + path, true);
        sqlite3_close_v2(opened);
        releaseOpenSign(sign.token);
        errors.set(failed);
        return nullptr;
    }
    if (request.create) {
        shareWithFolderGroup(path);
        if (!(sign = holdOpenSign(path)).held()) {
            sqlite3_close_v2(opened);
            refuseUnsigned();
            return nullptr;
        }
    }
    conn->handle = opened;
    conn->key = fileKey(path);
    ++openFiles()[conn->key];
    conn->openSign = sign.token;
    sqlite3 *h = conn->handle;
    sqlite3_extended_result_codes(h, 1);
    sqlite3_busy_timeout(h, engineState().busyTimeout.load());
    auto failOpen = [&](int rc) {
        const QString message = (sqlite3_errcode(h) & 0xFF) == (rc & 0xFF) ? QString::fromUtf8(sqlite3_errmsg(h))
                                                                          : QString();
        errors.set(sqliteErrorOf(h, rc, message, true));
        conn->close();
        return nullptr;
    };
    auto refuseWalOnShare = [&] {
        errors.set(DbError{err::CannotOpenFile, walOnShareRefusal(path), kSource, reason::WalOnShare});
        conn->close();
        return nullptr;
    };
    // Read before anything is written: a foreign, damaged or locked file
    // fails here and stays untouched.
    int rc = SQLITE_OK;
    const bool onShare = onNetworkFileSystem(path);
    // On a share the first read holds the file alone, so that a file in WAL
    // mode is read with no shared-memory index and only while no other
    // connection has it open.
    const bool aloneFirst = onShare && !request.readOnly && !request.create;
    if (aloneFirst)
        rc = sqlite3_exec(h, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(h, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if ((rc & 0xFF) == SQLITE_BUSY && aloneFirst && headerInWalMode(path))
        return refuseWalOnShare();
    // The file SQLite opened (known by its descriptor) is the one signed, or
    // the open begins again on the file at the path now. Every commit is
    // checked against the file opened.
    if (rc == SQLITE_OK) {
        int moved = 0;
        sqlite3_file_control(h, "main", SQLITE_FCNTL_HAS_MOVED, &moved);
        if (moved) {
            conn->close();
            if (again) {
                *again = true;
                return nullptr;
            }
            errors.set(err::FileInUse, openSignRefusal(path, OpenSign{{}, 0, 0, EAGAIN, true}), kSource);
            return nullptr;
        }
        conn->mainId = {dev_t(sign.device), ino_t(sign.inode), true};
    }
    // The check reads the whole file (over the network where workstations
    // share it), so it runs once per file and run; it always runs before
    // switching the journal, which writes the file header.
    // The check compares index entries with their collation: register it first.
    if (rc == SQLITE_OK)
        rc = registerJetExtensions(h);
    const QString checkKey = fileStateKey(conn->key);
    // Only a file made here on a local file system gets WAL; a file in
    // rollback mode keeps it, and one in WAL mode on a share leaves it.
    const bool toWal = rc == SQLITE_OK && request.create && !onShare;
    const bool toRollback = rc == SQLITE_OK && aloneFirst && inWalMode(h);
    const bool madeOnShare = rc == SQLITE_OK && request.create && onShare;
    const bool switching = toWal || toRollback || madeOnShare;
    if (rc == SQLITE_OK && (switching || checkKey.isEmpty() || !checkedFiles().contains(checkKey)))
        rc = quickCheck(h);
    if (rc == SQLITE_OK && toWal)
        rc = sqlite3_exec(h, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK && toRollback)
        rc = useRollbackJournal(h, "main");
    // A file made on a share keeps the rollback journal; its header is
    // written now, as the switch to WAL writes it elsewhere, so that even a
    // database left without tables opens again.
    if (rc == SQLITE_OK && madeOnShare)
        rc = sqlite3_exec(h, "PRAGMA user_version=0", nullptr, nullptr, nullptr);
    if ((rc & 0xFF) == SQLITE_BUSY && toRollback)
        return refuseWalOnShare();
    if (rc == SQLITE_OK && aloneFirst)
        rc = sqlite3_exec(h, "PRAGMA locking_mode=NORMAL", nullptr, nullptr, nullptr);
    // Switching the journal wrote the header: the state checked is the one now.
    if (rc == SQLITE_OK)
        checkedFiles().insert(switching ? fileStateKey(conn->key) : checkKey);
    // The log is opened by the first read in WAL mode; after the switch
    // back to normal locking, the next read lets the file go.
    if (rc == SQLITE_OK && (toWal || aloneFirst))
        rc = sqlite3_exec(h, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    // An exclusive open only checks that it could have the file alone now,
    // and holds nothing afterwards, so that a workstation that waits for a
    // person never shuts the others out; each of the connection's write
    // transactions takes the file alone again. The check comes once the
    // open holds no lock: two programs that each held their read while
    // asking for the file alone would shut each other out at once.
    if (rc == SQLITE_OK && exclusive && !request.readOnly)
        rc = sqlite3_exec(h, "BEGIN EXCLUSIVE; COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return failOpen(rc);
    conn->noteLogs();
    conn->refuseCommitsOfMovedFiles();
    return conn;
}

std::shared_ptr<Connection> openConnection(const OpenRequest &request)
{
    for (int tries = 1;; ++tries) {
        bool again = false;
        std::shared_ptr<Connection> conn = openSignedConnection(request, tries < kOpenTries ? &again : nullptr);
        if (!again)
            return conn;
    }
}

class SqliteBackend : public Backend {
public:
    QString name() const override { return QStringLiteral("SQLite"); }
    bool handles(const QString &, const QString &connect) const override { return connect.trimmed().isEmpty(); }
    std::unique_ptr<BackendDatabase> open(const OpenRequest &request) override
    {
        std::shared_ptr<Connection> conn = openConnection(request);
        if (!conn)
            return nullptr;
        return std::make_unique<SqliteDatabase>(std::move(conn));
    }
};

}  // namespace

void forgetCheckedDatabaseFiles()
{
    checkedFiles().clear();
}

void setStatementRewriter(StatementRewriter rewriter)
{
    rewriterSlot() = std::move(rewriter);
}

const StatementRewriter &statementRewriter()
{
    return rewriterSlot();
}

void setDatabaseGoneHandler(DatabaseGoneHandler handler)
{
    engineState().databaseGone = std::move(handler);
}

bool databaseFileMoved(Database &database)
{
    return !movedDatabaseFile(database).isEmpty();
}

QString movedDatabaseFile(Database &database)
{
    const auto *sqlite = dynamic_cast<const SqliteDatabase *>(&database);
    return sqlite ? sqlite->movedFile() : QString();
}

QStringList leaveMovedDatabaseFiles(Database &database)
{
    const auto *sqlite = dynamic_cast<const SqliteDatabase *>(&database);
    return sqlite ? sqlite->leaveMovedFiles() : QStringList();
}

bool detachDatabaseFile(Database &database, const QString &schema)
{
    if (auto *sqlite = dynamic_cast<SqliteDatabase *>(&database))
        return sqlite->detachFile(schema);
    return database.execute(QStringLiteral("DETACH DATABASE %1").arg(quoteSqliteName(schema)), dbSQLPassThrough);
}

bool closeDatabase(Database &database, QString *why, QStringList *logsKept)
{
    auto *sqlite = dynamic_cast<SqliteDatabase *>(&database);
    if (!sqlite) {
        database.close();
        return true;
    }
    const DbError problem = sqlite->closeTelling(logsKept);
    if (problem.number != 0 && why)
        *why = problem.description.trimmed();
    return problem.number == 0;
}

DatabaseFileId databaseFileId(Database &database)
{
    const auto *sqlite = dynamic_cast<const SqliteDatabase *>(&database);
    return sqlite ? sqlite->fileId() : DatabaseFileId{};
}

bool DatabasePath::missing() const
{
    return error == ENOENT || error == ENOTDIR;
}

DatabasePath lookUpDatabasePath(const QString &path)
{
    DatabasePath now;
    struct stat st = {};
    now.error = statPath(QFile::encodeName(path), &st);
    if (now.error == 0) {
        now.file = S_ISREG(st.st_mode);
        now.id = {quint64(st.st_dev), quint64(st.st_ino), true};
    }
    return now;
}

void setPathLookupHook(PathLookupHook hook)
{
    engineState().pathLookup = std::move(hook);
}

void setOpenedHook(OpenedHook hook)
{
    engineState().openedHook = std::move(hook);
}

void setLockTablePath(const QString &path)
{
    engineState().lockTable = path;
}

bool isFileOpenHere(const QString &path)
{
    if (openFiles().value(fileKey(path)) > 0)
        return true;
    // The same file opened by another name (a link), or moved here since.
    const FileId id = fileIdOf(QFile::encodeName(path));
    return id.exists && engineState().openFileIds.value(idKey(id)) > 0;
}

void endIdleStatements()
{
    for (void *conn : std::as_const(engineState().sqliteConnections))
        static_cast<Connection *>(conn)->endStatements();
}

void setSqliteBusyTimeout(int milliseconds)
{
    engineState().busyTimeout = milliseconds;
    // Connections already open wait as long from their next statement on.
    for (void *conn : std::as_const(engineState().sqliteConnections))
        if (sqlite3 *h = static_cast<Connection *>(conn)->handle)
            sqlite3_busy_timeout(h, milliseconds);
}

int sqliteBusyTimeout()
{
    return engineState().busyTimeout;
}

std::shared_ptr<Backend> createSqliteBackend()
{
    return std::make_shared<SqliteBackend>();
}

namespace {

// Why the file at `file`, which is there, may not be written from here, as
// the file system says it: a file system mounted read-only, then the
// file's or its folder's permissions; 0 when it may be written.
int writeRefusal(const char *file)
{
    QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(file)).absolutePath());
    for (const char *at : {file, folder.constData()}) {
        struct statvfs fs = {};
        if (::statvfs(at, &fs) == 0 && (fs.f_flag & ST_RDONLY))
            return EROFS;
    }
    if (::access(file, W_OK) != 0)
        return errno;
    if (::access(folder.constData(), W_OK | X_OK) != 0)
        return errno;
    return 0;
}

}  // namespace

DbError sqliteErrorOf(sqlite3 *handle, int resultCode, const QString &message, bool opening, bool reading)
{
    DbError error = sqliteError(resultCode, message, opening, reading);
    const char *file = handle ? sqlite3_db_filename(handle, "main") : nullptr;
    const bool fileThere = file && *file && ::access(file, F_OK) == 0;
    switch (resultCode & 0xFF) {
    case SQLITE_CANTOPEN:
        // SQLite keeps the errno of its last try, which may be that of a
        // companion file (the log it could not make, "not there"): a file
        // that is there and may not be written from here tells the true
        // reason.
        error.systemError = handle ? sqlite3_system_errno(handle) : 0;
        if (fileThere)
            if (const int refused = writeRefusal(file))
                error.systemError = refused;
        break;
    case SQLITE_IOERR:
        error.systemError = handle ? sqlite3_system_errno(handle) : 0;
        break;
    case SQLITE_FULL:
        // Said only for a write that found no space.
        error.systemError = ENOSPC;
        break;
    case SQLITE_READONLY:
        // A file that SQLite could open only for reading: the file system
        // says why it may not be written.
        if (resultCode == SQLITE_READONLY_DBMOVED || !fileThere)
            break;
        error.systemError = writeRefusal(file);
        if (resultCode == SQLITE_READONLY_ROLLBACK && error.systemError == 0) {
            // A save left unfinished that a connection which only reads
            // cannot roll back, although the file may be written: the file
            // is no read-only one, and nothing of it was read.
            error = DbError{err::CannotOpenFile,
                            QStringLiteral("A save left unfinished in the file cannot be rolled back here.") +
                                (message.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(message)),
                            kSource, reason::UnfinishedSave};
        }
        break;
    default:
        break;
    }
    return error;
}

DbError sqliteError(int resultCode, const QString &message, bool opening, bool reading)
{
    auto make = [&](int number, const QString &text) { return DbError{number, text, kSource}; };
    const QString detail = message.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(message);
    switch (resultCode) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
        return make(err::DuplicateKey,
                    QStringLiteral("The changes were not successful because they would create duplicate values in "
                                   "the index, primary key, or relationship.") +
                        detail);
    case SQLITE_CONSTRAINT_NOTNULL:
        return make(err::FieldRequired, QStringLiteral("The field cannot contain a Null value.") + detail);
    case SQLITE_CONSTRAINT_FOREIGNKEY:
        return make(err::RelatedRecordRequired,
                    QStringLiteral("You cannot add or change a record because a related record is required.") +
                        detail);
    case SQLITE_CONSTRAINT_COMMITHOOK:
    case SQLITE_READONLY_DBMOVED:
        // The only commit hook refuses a commit when a database file is gone;
        // a file in rollback mode refuses the write itself.
        return make(err::FileNotFound, fileGoneText(QString()));
    case SQLITE_CONSTRAINT_CHECK:
        return make(err::ValidationRule,
                    QStringLiteral("One or more values are prohibited by the validation rule.") + detail);
    default:
        break;
    }
    switch (resultCode & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
        return make(0, message);
    case SQLITE_CONSTRAINT:
        return make(err::ValidationRule,
                    QStringLiteral("One or more values are prohibited by the validation rule.") + detail);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        // A lock says only that another connection writes the file or holds
        // it now; an open that holds nothing while idle can't tell which.
        if (opening)
            return make(err::FileInUse,
                        QStringLiteral("The database cannot be opened now: another workstation or program is "
                                       "writing to it or holds it.") +
                            detail);
        if (reading)
            return make(err::ReadLocked, QStringLiteral("Could not read; currently locked by another user.") + detail);
        return make(err::RecordLocked, QStringLiteral("Could not save; currently locked by another user.") + detail);
    case SQLITE_NOTADB:
        return make(err::UnrecognizedFormat, QStringLiteral("Unrecognized database format.") + detail);
    case SQLITE_CORRUPT:
        return make(err::CorruptDatabase,
                    QStringLiteral("Cannot open the database. It may not be a database that the program "
                                   "recognizes, or the file may be corrupt.") +
                        detail);
    case SQLITE_CANTOPEN:
        return make(err::CannotOpenFile,
                    QStringLiteral("The database file cannot be opened: it is in use or you need permission to "
                                   "view its data.") +
                        detail);
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return make(err::NoPermission, QStringLiteral("You do not have the necessary permissions.") + detail);
    case SQLITE_READONLY:
        return make(err::ReadOnly, QStringLiteral("Cannot update. Database or object is read-only.") + detail);
    case SQLITE_FULL:
        return make(err::DiskFull, QStringLiteral("Not enough space on disk.") + detail);
    case SQLITE_IOERR:
        return make(err::DiskError, QStringLiteral("Disk or network error.") + detail);
    case SQLITE_NOMEM:
        return make(err::OutOfMemory, QStringLiteral("System resource exceeded.") + detail);
    case SQLITE_TOOBIG:
        return make(err::FieldTooSmall,
                    QStringLiteral("The field is too small to accept the amount of data you attempted to add.") +
                        detail);
    case SQLITE_MISMATCH:
        return make(err::TypeMismatch, QStringLiteral("Data type mismatch in criteria expression.") + detail);
    case SQLITE_INTERRUPT:
        return make(err::OperationCancelled, QStringLiteral("Operation cancelled.") + detail);
    case SQLITE_RANGE:
        return make(err::InvalidArgument, QStringLiteral("Invalid argument.") + detail);
    default:
        break;
    }
    // SQLITE_ERROR and the rest: told apart by the message.
    if (message.startsWith(QLatin1String("no such table")) || message.startsWith(QLatin1String("no such view")))
        return make(err::TableNotFound,
                    QStringLiteral("The database engine cannot find the input table or query '%1'.")
                        .arg(quotedPart(message, QStringLiteral(":"))));
    if (message.startsWith(QLatin1String("no such column")))
        return make(err::TooFewParameters, QStringLiteral("Too few parameters. Expected 1.") + detail);
    if (message.startsWith(QLatin1String("no such function")) ||
        message.startsWith(QLatin1String("wrong number of arguments")))
        return make(err::UndefinedFunction, QStringLiteral("Undefined function in expression.") + detail);
    if (message.contains(QLatin1String("already exists"))) {
        if (message.startsWith(QLatin1String("table")))
            return make(err::TableExists, QStringLiteral("Table already exists.") + detail);
        return make(err::ObjectExists, QStringLiteral("Object already exists.") + detail);
    }
    if (message.startsWith(QLatin1String("Data type mismatch")))
        return make(err::TypeMismatch, message);
    if (message.contains(QLatin1String("syntax error")) || message.startsWith(QLatin1String("incomplete input")) ||
        message.startsWith(QLatin1String("unrecognized token")))
        return make(err::SyntaxError, QStringLiteral("Syntax error in query expression.") + detail);
    return make(err::ReservedError, message.isEmpty() ? QStringLiteral("Reserved error.") : message);
}

}  // namespace db
