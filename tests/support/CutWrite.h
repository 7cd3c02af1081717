#pragma once

// A writer tried where a full disk cuts its new file short: the file holds
// older bytes, the writer runs in a child whose files may not grow past a
// limit, and its folder is compared with what it held before.
//
//   const auto whole = runCutWrite(path, older, RLIM_INFINITY, write);
//   const qint64 size = whole.after.value("/" + name).size();
//   for (const Cut &cut : lastPartCuts)
//       expectRefusedAndUntouched(runCutWrite(path, older, cut.limit(size), write), {path});
//
// or, for a table of writers, expectEveryCutRefused(writer) for each.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

#include "tests/support/FileSizeLimit.h"
#include "tests/support/FolderContents.h"

namespace testsupport {

// What a writer told: whether it said the writing failed, and its words (the
// reason it returned, a box's text, what went to standard error).
struct Told {
    bool failed = false;
    QString text;
};

struct CutWriteRun {
    bool finished = false;  // the child ran the writer to its end
    Told told;
    QMap<QString, QByteArray> before;  // the folder as the writer found it
    QMap<QString, QByteArray> after;   // and as it left it
};

// A cut of the new file by the bytes that do not fit. Qt's file buffer holds
// up to 16 KB until the end, so a cut within the last 16 KB is the one a
// buffered save puts in place and calls saved.
struct Cut {
    const char *name;
    qint64 missing;
    rlim_t limit(qint64 whole) const { return rlim_t(std::max<qint64>(0, whole - missing)); }
};

inline constexpr Cut lastPartCuts[] = {
    {"the last byte does not fit", 1},
    {"the last 5000 bytes do not fit", 5000},
    {"the last 16 KB do not fit", 16 * 1024},
};

// The reason a write past the size limit fails with.
inline QString cutReason()
{
    return QString::fromLocal8Bit(std::strerror(EFBIG));
}

inline bool putFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush();
}

// Puts `older` at `path`, then runs `write` in a child whose files may not
// grow past `limit` bytes (RLIM_INFINITY to learn the whole new file's size).
// `folder` is the one compared, the file's own by default.
inline CutWriteRun runCutWrite(const QString &path, const QByteArray &older, rlim_t limit,
                               const std::function<Told()> &write, QString folder = QString())
{
    if (folder.isEmpty())
        folder = QFileInfo(path).absolutePath();
    CutWriteRun run;
    if (!putFile(path, older))
        return run;
    run.before = folderContents(folder);
    const ChildRun child = runWithFileSizeLimit(limit, [&] {
        const Told told = write();
        return QByteArray(told.failed ? "F" : "S") + told.text.toUtf8();
    });
    run.finished = child.finished && !child.report.isEmpty();
    if (run.finished) {
        run.told.failed = child.report.startsWith('F');
        run.told.text = QString::fromUtf8(child.report.mid(1));
    }
    run.after = folderContents(folder);
    return run;
}

// The writer said it failed and why (naming each of `mentions`), and the
// folder is as it was: the older file keeps every byte, nothing else is left.
inline void expectRefusedAndUntouched(const CutWriteRun &run, const QStringList &mentions = {})
{
    ASSERT_TRUE(run.finished) << "the writer did not run to its end";
    EXPECT_TRUE(run.told.failed) << "told success: " << run.told.text.toStdString();
    EXPECT_FALSE(run.told.text.trimmed().isEmpty()) << "no reason told";
    EXPECT_FALSE(run.told.text.contains(QLatin1String("Unknown error"))) << run.told.text.toStdString();
    for (const QString &word : mentions)
        EXPECT_TRUE(run.told.text.contains(word))
            << run.told.text.toStdString() << "\ndoes not name: " << word.toStdString();
    EXPECT_EQ(run.after.keys(), run.before.keys()) << "files left or lost";
    for (auto it = run.before.cbegin(); it != run.before.cend(); ++it)
        EXPECT_TRUE(run.after.value(it.key()) == it.value())
            << it.key().toStdString() << " changed: " << it.value().size() << " bytes before, "
            << run.after.value(it.key()).size() << " after";
}

// One row of a table of writers: the file it replaces, what that holds
// before, and the writing.
struct CutWriter {
    const char *name;
    QString path;
    QByteArray older;
    std::function<Told()> write;
    QStringList mentions;  // what the failure names besides the reason
    // The cut's reason as the writer words it; "" for the C library's words.
    QString reason = QString();
};

// Runs the writer once unlimited to learn the size of its new file, then under
// each of the cuts of its last 16 KB: each is refused with the reason of the
// cut and leaves the folder as it was.
inline void expectEveryCutRefused(const CutWriter &writer)
{
    SCOPED_TRACE(writer.name);
    const CutWriteRun whole = runCutWrite(writer.path, writer.older, RLIM_INFINITY, writer.write);
    ASSERT_TRUE(whole.finished);
    ASSERT_FALSE(whole.told.failed) << whole.told.text.toStdString();
    const qint64 size = whole.after.value(QLatin1Char('/') + QFileInfo(writer.path).fileName()).size();
    ASSERT_GT(size, writer.older.size()) << "the new file is not written";
    for (const Cut &cut : lastPartCuts) {
        SCOPED_TRACE(cut.name);
        expectRefusedAndUntouched(runCutWrite(writer.path, writer.older, cut.limit(size), writer.write),
                                  QStringList{writer.reason.isEmpty() ? cutReason() : writer.reason} +
                                      writer.mentions);
    }
}

}  // namespace testsupport
