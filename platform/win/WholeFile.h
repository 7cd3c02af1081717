#pragma once

// Files written whole or not at all. A file put in place by a rename of a
// temporary file is only as whole as the writes before it: a write that a full
// disk cuts short, or one held back in a buffer until the end, would otherwise
// put a cut file in place of a whole one and call it saved. Here every write
// is checked, the rest of a short write is written again, the reason of a
// failure is taken at the write that failed, and on any failure the older file
// keeps every byte and no temporary file is left.
//
// A path that is a link is written at its target, and an existing file keeps
// its permissions (an INI that links elsewhere, a server INI readable by its
// owner only). The folder must exist.

#include <QByteArray>
#include <QIODevice>
#include <QSaveFile>
#include <QString>

#include <functional>

namespace win {

// Puts `bytes` in place of the file at `path`. False with the reason in
// `reason` when the file could not be written whole; the older file is then
// as it was. With `permissions` the file has them from its first byte (a new
// file that holds a password).
// `error` gets the system's reason code (errno) where there is one, for the
// caller to word in the program's language; 0 for a failure of no errno.
bool writeWholeFile(const QString &path, const QByteArray &bytes, QString *reason = nullptr,
                    QFileDevice::Permissions permissions = {}, int *error = nullptr);

// A write past the process's file-size limit (ulimit -f) fails with its
// reason, as on a full disk, instead of ending the process by SIGXFSZ. Each
// program sets this once at its start.
void failWritesPastTheSizeLimit();

// Copies the file `from` to `to` through a WholeFileWriter: `to` holds the
// whole copy or is as it was. False with the reason, which names the side that
// failed when it was the reading.
bool copyWholeFile(const QString &from, const QString &to, QString *reason = nullptr);

// Syncs the data of the file open at `fd` to the disk. A network share may
// tell a write error (full disk, quota, I/O) only here. False with errno set.
// `file` names the file for the test seam below.
bool syncData(int fd, const QString &file);

// Moves `from` to `to` in one step, never over anything at `to` (EEXIST
// then). Where the file system refuses the no-replace rename (NFS, some
// FUSE), the file is linked at `to` and then unlinked at `from`; `linked` is
// told in between. 0 on success, else the system's reason code.
int moveWithoutReplacing(const QString &from, const QString &to, const std::function<void()> &linked = {});

// Test seams: a sync that fails with the code `fails` gives for a file (0:
// the real sync), and renames whose no-replace flag is refused as NFS does.
void setSyncFailure(std::function<int(const QString &file)> fails);
void setNoReplaceRenameRefused(bool refused);

// The same for content that comes in parts (copies, PDF output): a write-only
// device that gathers what it is given in a buffer of its own and writes it
// out with the same checks. Nothing replaces the older file before commit();
// a writer destroyed or cancelled before it leaves the older file as it was.
class WholeFileWriter : public QIODevice {
public:
    explicit WholeFileWriter(const QString &path, QObject *parent = nullptr);
    ~WholeFileWriter() override;

    // Opens the temporary file; only a write-only mode is taken.
    bool open(OpenMode mode = WriteOnly) override;
    // Writes out what is gathered and puts the file in place. False with the
    // reason when any write failed, now or before.
    bool commit();
    // Drops what was written; the older file stays.
    void cancel();
    // Closing without commit() is a cancel.
    void close() override;
    // Once open: the permissions the file gets in place of the older file's.
    bool setPermissions(QFileDevice::Permissions permissions);

    bool failed() const { return m_failed; }
    QString reason() const { return m_reason; }
    // The system's reason code (errno) of the failure; 0 when it had none.
    int error() const { return m_error; }
    QString path() const { return m_path; }
    // Marks the writing failed with the reason the caller found (a source that
    // could not be read); commit() then fails with it.
    void fail(const QString &reason, int error = 0);

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 len) override;

private:
    bool writeOut(const char *data, qint64 len);
    bool flushBuffer();

    QString m_path;
    QSaveFile m_file;
    QByteArray m_buffer;
    QString m_reason;
    int m_error = 0;
    bool m_failed = false;
    bool m_done = false;
};

}  // namespace win
