#include "platform/db/Compact.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cstdio>
#include <sqlite3.h>

#include "platform/db/SqliteBackend.h"

namespace db {

namespace {

const QString kSource = QStringLiteral("CompactDatabase");

bool sameFile(const QString &a, const QString &b)
{
    const QFileInfo fa(a), fb(b);
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return fa.absoluteFilePath() == fb.absoluteFilePath();
}

// A name beside the target that no file uses yet; the file is not kept.
QString temporaryNameBeside(const QString &target)
{
    QTemporaryFile probe(QFileInfo(target).absolutePath() + QStringLiteral("/.compact-XXXXXX.tmp"));
    if (!probe.open())
        return QString();
    const QString name = probe.fileName();
    probe.close();
    probe.remove();
    return name;
}

}  // namespace

bool compactDatabaseFile(const QString &source, const QString &target, ErrorList &errors)
{
    errors.clear();
    const QFileInfo sourceInfo(source);
    if (!sourceInfo.isFile()) {
        errors.set(err::FileNotFound, QStringLiteral("Could not find file '%1'.").arg(source), kSource);
        return false;
    }
    if (sameFile(source, target)) {
        errors.set(err::InvalidArgument, QStringLiteral("Source and target are the same file."), kSource);
        return false;
    }
    if (!QFileInfo(QFileInfo(target).absolutePath()).isDir()) {
        errors.set(err::InvalidPath, QStringLiteral("'%1' is not a valid path.").arg(target), kSource);
        return false;
    }
    if (isFileOpenHere(target)) {
        errors.set(err::FileInUse,
                   QStringLiteral("The file '%1' is already in use.").arg(QFileInfo(target).fileName()), kSource);
        return false;
    }
    const QString temporary = temporaryNameBeside(target);
    if (temporary.isEmpty()) {
        errors.set(err::DiskError, QStringLiteral("Cannot write into the folder of '%1'.").arg(target), kSource);
        return false;
    }

    sqlite3 *h = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(source).constData(), &h, SQLITE_OPEN_READONLY, nullptr);
    // The copy rebuilds the indexes, which use the program's collation.
    if (rc == SQLITE_OK)
        rc = registerJetExtensions(h);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(h, sqliteBusyTimeout());
        // The schema names the program's collation; the copy needs it too.
        registerJetExtensions(h);
        sqlite3_stmt *stmt = nullptr;
        rc = sqlite3_prepare_v2(h, "VACUUM INTO ?1", -1, &stmt, nullptr);
        if (rc == SQLITE_OK) {
            const QByteArray name = QFile::encodeName(temporary);
            sqlite3_bind_text(stmt, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE)
                rc = SQLITE_OK;
        }
        sqlite3_finalize(stmt);
    }
    if (rc != SQLITE_OK) {
        const QString message = h ? QString::fromUtf8(sqlite3_errmsg(h)) : QString();
        errors.set(sqliteError(rc, message, true));
        sqlite3_close_v2(h);
        QFile::remove(temporary);
        return false;
    }
    sqlite3_close_v2(h);

    // The copy keeps its journal as the program's files do (write-ahead log),
    // so that it opens like any database the program made.
    sqlite3 *copy = nullptr;
    rc = sqlite3_open_v2(QFile::encodeName(temporary).constData(), &copy, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK)
        rc = registerJetExtensions(copy);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(copy, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_close_v2(copy);
    if (rc != SQLITE_OK) {
        errors.set(sqliteError(rc, QStringLiteral("the copy cannot be prepared"), true));
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(temporary + QLatin1String(suffix));
        return false;
    }

    // The rename replaces the target in one step; a stale WAL of an old
    // target would otherwise be read with the new file.
    for (const char *suffix : {"-wal", "-shm"})
        QFile::remove(target + QLatin1String(suffix));
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(temporary);
        errors.set(err::DiskError, QStringLiteral("The copy could not be renamed to '%1'.").arg(target), kSource);
        return false;
    }
    return true;
}

}  // namespace db
